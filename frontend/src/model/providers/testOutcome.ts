// The outcome of a provider key Test, the general reading of a Test's answer, and the words of every
// outcome: a short state and a sentence that tells the user what to do.

import type { ProviderDescriptor } from './catalogue';
import { answerErrorKind, answerErrorText } from './errors';

export type RefusedReason = 'key' | 'permission' | 'format' | 'account';
export type FailedReason = 'answer' | 'not-json' | 'region' | 'unavailable' | 'loading' | 'no-model';

export type TestOutcome = { status?: number } & (
  | { result: 'works'; detail?: string }
  | { result: 'refused'; reason: RefusedReason }
  | { result: 'no-credit' }
  | { result: 'rate-limited'; waitMs?: number; heldBack: boolean }
  | { result: 'unreachable'; message: string }
  | { result: 'failed'; reason: FailedReason; message?: string; model?: string }
  | { result: 'no-key' }
  | { result: 'incomplete'; setting: string }
  | { result: 'cancelled' }
);

export const TEXT_SHOWN_MAX = 200;

export function cutText200(text: string): string {
  return text.length > TEXT_SHOWN_MAX ? `${text.slice(0, TEXT_SHOWN_MAX - 1)}…` : text;
}

const NO_CREDIT =
  /credit_balance_exhausted|no prepaid credits|spend_limit_exceeded|spend_limit_reached|usage_limit_exceeded|reached your (specified )?api usage limits|blocked_api_access|budget limit exceeded|exhausted balance/i;
const REGION =
  /unsupported_country_region_territory|(country|region|territory)[^.]{0,40}(is )?not supported|not available in your country|location is not supported/i;
const PERMISSION =
  /missing_scope|insufficient[_ ]permissions|missing[_ ]permissions|permission_error|does not have permission|doesn't have the required permissions/i;

const isJson = (text: string) => {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
};

/** The general reading of a Test's answer. */
export function readTestAnswer(status: number, body: string, waitMs: number | undefined): TestOutcome {
  if (status >= 200 && status <= 299) return isJson(body) ? { result: 'works', status } : { result: 'failed', reason: 'not-json', status };
  const text = answerErrorText(body, status);
  if (NO_CREDIT.test(body)) return { result: 'no-credit', status };
  if (REGION.test(body)) return { result: 'failed', reason: 'region', message: text, status };
  const kind = answerErrorKind(status, text);
  if (kind === 'billing') return { result: 'no-credit', status };
  if ((status === 401 || status === 403) && PERMISSION.test(body)) return { result: 'refused', reason: 'permission', status };
  if (kind === 'auth') return { result: 'refused', reason: 'key', status };
  if (kind === 'rate-limited') return waitMs === undefined ? { result: 'rate-limited', heldBack: false, status } : { result: 'rate-limited', waitMs, heldBack: false, status };
  if (kind === 'unavailable') return { result: 'failed', reason: 'unavailable', status };
  return { result: 'failed', reason: 'answer', message: text, status };
}

/** "1 second", "40 seconds", "3 minutes", "5 hours", "2 days": each unit taken up, so the wait is never said short. */
export function waitWords(ms: number): string {
  const seconds = Math.max(1, Math.ceil(ms / 1000));
  if (seconds < 90) return seconds === 1 ? '1 second' : `${seconds} seconds`;
  const minutes = Math.ceil(seconds / 60);
  if (minutes < 90) return `${minutes} minutes`;
  const hours = Math.ceil(seconds / 3600);
  if (hours < 48) return `${hours} hours`;
  return `${Math.ceil(seconds / 86400)} days`;
}

/** What a provider's Test adds to the sentences. */
export interface TestExtras {
  caveat?: string;
  permissionHint?: string;
  alsoCheck?: string;
  pullHint?: string;
  /** host:port of a local server. */
  localAddress?: string;
}

export interface TestWords {
  state: string;
  sentence: string;
  works: boolean;
}

const failedState = (short: string): TestWords['state'] => `Did not work: ${short}`;

export function testWords(outcome: TestOutcome, descriptor: ProviderDescriptor, extras: TestExtras = {}): TestWords {
  const t = descriptor.title;
  const local = descriptor.connection === 'local';
  const done = (short: string, sentence: string): TestWords => ({ state: failedState(short), sentence, works: false });
  const statusPart = (status?: number) => (status === undefined ? '' : ` (HTTP ${status})`);
  switch (outcome.result) {
    case 'works': {
      const parts = [local ? `${t} is running on this computer.` : `${t} accepted the key.`, outcome.detail, extras.caveat];
      return { state: 'Works', sentence: parts.filter(Boolean).join(' '), works: true };
    }
    case 'refused':
      if (outcome.reason === 'permission') {
        const hint = extras.permissionHint ?? `Check the key's permissions on ${t}'s site.`;
        return done('the key lacks a permission', `${t} knows the key, but it lacks a permission Durira needs. ${hint}`);
      }
      if (outcome.reason === 'format') return done('the key was refused', `${t} says this is not one of its keys. Copy the key again, whole, and paste it.`);
      if (outcome.reason === 'account') return done('the account ID was not found', `${t} does not know this account ID. Copy it again from your ${t} dashboard.`);
      return done(
        'the key was refused',
        `${t} refused the key. Check that it was copied whole${extras.alsoCheck ? `, and ${extras.alsoCheck}` : ''}, or make a new one.`,
      );
    case 'no-credit':
      return done(
        'no credit left',
        `${t} says the account has no credit left, or has reached its spending limit. Add credit on ${t}'s site, then test again.`,
      );
    case 'rate-limited': {
      const wait = outcome.waitMs === undefined ? undefined : waitWords(outcome.waitMs);
      const first = outcome.heldBack ? `Durira held the Test back, to stay inside ${t}'s limits.` : `${t} says there have been too many requests.`;
      return done(
        wait ? `too many requests, try again in ${wait}` : 'too many requests',
        `${first} ${wait ? `Try again in ${wait}.` : 'Try again in a little while.'}`,
      );
    }
    case 'unreachable':
      return done(
        `could not reach ${t}`,
        local && extras.localAddress
          ? `Nothing answered at ${extras.localAddress}. Start ${t}, then test again.`
          : `Durira could not reach ${t} (${outcome.message}). Check the internet connection, then test again.`,
      );
    case 'failed':
      switch (outcome.reason) {
        case 'not-json':
          return done(
            `the answer was not ${t}'s`,
            `The answer did not come from ${t}. If this network asks you to sign in on a web page first, do that, then test again.`,
          );
        case 'region':
          return done('not offered in this country', `${t} says it does not serve this country or region: “${outcome.message ?? ''}”`);
        case 'loading':
          return done('still loading its model', `${t} is still loading its model. Test again in a moment.`);
        case 'no-model':
          return done(`${outcome.model} is not on it yet`, [`${t} is running, but ${outcome.model} is not on it yet.`, extras.pullHint].filter(Boolean).join(' '));
        case 'unavailable':
          return done(`${t} is having trouble`, `${t} could not answer just now${statusPart(outcome.status)}. Try again later.`);
        case 'answer':
          return done(
            `${t} answered with an error`,
            `${t} answered${outcome.status === undefined ? '' : ` HTTP ${outcome.status}`}: “${outcome.message ?? ''}”`,
          );
      }
      break;
    case 'no-key':
      return done('no key is saved', `No key is saved for ${t}. Paste one, then Save.`);
    case 'incomplete':
      return done(`the ${outcome.setting} is missing`, `Enter the ${outcome.setting} first.`);
    case 'cancelled':
      return done('the Test was stopped', 'The Test was stopped before it finished.');
  }
  throw new Error('unknown Test outcome');
}

// The key Test: one cheap request per provider that tells whether the key is accepted, the account has
// credit, or a local server runs with its model; every answer and failure becomes a Test outcome.

import { providerDescriptor, type ProviderDescriptor } from '../../model/providers/catalogue';
import { grouped } from '../../model/providers/ceilings';
import { readSettings, type ConnectionSettings } from '../../model/providers/connections';
import { moneyText } from '../../model/providers/pricing';
import { cutText200, readTestAnswer, type TestExtras, type TestOutcome } from '../../model/providers/testOutcome';
import { ProviderError, retryAfterMs } from '../../model/providers/errors';
import { ANTHROPIC_VERSION } from './adapters/anthropic';
import { PROFILES } from './adapters/openaiCompatible';
import type { ProviderContext } from './context';
import { JSON_CAP, type RawAnswer } from './http';
import { PEXELS_SEARCH, PIXABAY_VIDEOS } from './media/stock';

interface TestAsk {
  url: string;
  headers: Record<string, string>;
}

interface ProviderTest {
  request: (key: string, settings: ConnectionSettings) => TestAsk;
  read?: (answer: RawAnswer, body: string, json: unknown, now: number) => TestOutcome | null;
  extras?: TestExtras;
}

const ACCOUNT_CAVEAT = 'Whether the account has credit shows on its first run.';
const bearer = (key: string) => ({ authorization: `Bearer ${key}` });
const base = (id: string) => PROFILES[id].baseUrl;
const ok = (answer: RawAnswer) => answer.status >= 200 && answer.status <= 299;
const record = (json: unknown): Record<string, unknown> | null =>
  typeof json === 'object' && json !== null && !Array.isArray(json) ? (json as Record<string, unknown>) : null;

const hostPort = (address: string) => {
  const url = new URL(address);
  return `${url.hostname}:${url.port}`;
};

function modelList(json: unknown): string[] {
  const data = record(json)?.data;
  return Array.isArray(data) ? data.map((m) => (record(m)?.id as string) ?? '').filter(Boolean) : [];
}

export const PROVIDER_TESTS: Record<string, ProviderTest> = {
  gemini: {
    request: (key) => ({ url: 'https://generativelanguage.googleapis.com/v1beta/models?pageSize=1', headers: { 'x-goog-api-key': key } }),
    extras: { caveat: 'Google checks the free tier and billing only when a studio first runs.' },
  },
  groq: { request: (key) => ({ url: `${base('groq')}/models`, headers: bearer(key) }) },
  openrouter: {
    request: (key) => ({ url: `${base('openrouter')}/key`, headers: bearer(key) }),
    read: (answer, _body, json) => {
      if (answer.status !== 200 || json === undefined) return null;
      const data = record(record(json)?.data);
      if (!data) return { result: 'failed', reason: 'answer', message: 'no key data', status: 200 };
      const details: string[] = [];
      const free = record(data.free_model_daily_requests);
      if (free && typeof free.remaining === 'number' && typeof free.limit === 'number') {
        details.push(`${grouped(free.remaining)} of today's ${grouped(free.limit)} free requests are left.`);
      }
      if (typeof data.limit_remaining === 'number' && typeof data.limit === 'number') {
        details.push(`${moneyText(Math.max(0, data.limit_remaining))} of the key's ${moneyText(data.limit)} limit is left.`);
      }
      return details.length > 0 ? { result: 'works', detail: details.join(' '), status: 200 } : { result: 'works', status: 200 };
    },
  },
  mistral: { request: (key) => ({ url: `${base('mistral')}/models`, headers: bearer(key) }) },
  cloudflare: {
    request: (key, settings) => ({
      url: `https://api.cloudflare.com/client/v4/accounts/${encodeURIComponent(settings.accountId ?? '')}/ai/models/search?per_page=1`,
      headers: bearer(key),
    }),
    read: (answer, _body, json) => {
      if (answer.status === 404) return { result: 'refused', reason: 'account', status: 404 };
      if (!ok(answer) || json === undefined) return null;
      if (record(json)?.success === true) return { result: 'works', status: answer.status };
      const errors = record(json)?.errors;
      const first = Array.isArray(errors) ? record(errors[0])?.message : undefined;
      return { result: 'failed', reason: 'answer', message: typeof first === 'string' ? first : 'success was false', status: answer.status };
    },
    extras: { alsoCheck: 'that it can use Workers AI on this account ID' },
  },
  pexels: {
    request: (key) => ({ url: `${PEXELS_SEARCH}?query=nature&per_page=1`, headers: { authorization: key } }),
    read: (answer, _body, json) => {
      if (!ok(answer) || json === undefined) return null;
      const remaining = answer.headers.get('x-ratelimit-remaining');
      const limit = answer.headers.get('x-ratelimit-limit');
      const numbers = [remaining, limit].every((v) => v !== null && /^\d+$/.test(v.trim()));
      return numbers
        ? { result: 'works', detail: `${grouped(Number(remaining))} of this month's ${grouped(Number(limit))} requests are left.`, status: answer.status }
        : { result: 'works', status: answer.status };
    },
  },
  pixabay: {
    request: (key) => ({ url: `${PIXABAY_VIDEOS}?${new URLSearchParams({ key, q: 'nature', per_page: '3' })}`, headers: {} }),
    read: (answer, body) => (answer.status === 400 && /api key/i.test(body) ? { result: 'refused', reason: 'key', status: 400 } : null),
  },
  'azure-speech': {
    request: (key, settings) => ({
      url: `https://${settings.region}.tts.speech.microsoft.com/cognitiveservices/voices/list`,
      headers: { 'ocp-apim-subscription-key': key },
    }),
    extras: { alsoCheck: 'that the region is the one the Speech resource was made in' },
  },
  deepseek: {
    request: (key) => ({ url: `${base('deepseek')}/user/balance`, headers: bearer(key) }),
    read: (answer, _body, json) => {
      if (answer.status !== 200 || json === undefined) return null;
      const balance = record(json);
      if (balance?.is_available === false) return { result: 'no-credit', status: 200 };
      if (balance?.is_available !== true) return { result: 'failed', reason: 'answer', message: 'no is_available', status: 200 };
      const infos = Array.isArray(balance.balance_infos) ? balance.balance_infos.map(record).filter(Boolean) : [];
      const amounts = infos.map((info) => `${info!.total_balance} ${info!.currency}`);
      return amounts.length > 0 ? { result: 'works', detail: `Its balance is ${amounts.join(' and ')}.`, status: 200 } : { result: 'works', status: 200 };
    },
  },
  openai: {
    request: (key) => ({ url: `${base('openai')}/models`, headers: bearer(key) }),
    extras: {
      caveat: ACCOUNT_CAVEAT,
      permissionHint: "On OpenAI's API keys page, give the key All permissions, or Read for Models and Write for Model capabilities.",
    },
  },
  anthropic: {
    request: (key) => ({ url: 'https://api.anthropic.com/v1/models?limit=1', headers: { 'x-api-key': key, 'anthropic-version': ANTHROPIC_VERSION } }),
    extras: { caveat: ACCOUNT_CAVEAT },
  },
  together: { request: (key) => ({ url: `${base('together')}/models`, headers: bearer(key) }), extras: { caveat: ACCOUNT_CAVEAT } },
  bfl: {
    request: (key) => ({ url: 'https://api.bfl.ai/v1/credits', headers: { 'x-key': key } }),
    read: (answer, body, json) => {
      if (answer.status === 422 && /api key/i.test(body)) return { result: 'refused', reason: 'format', status: 422 };
      if (answer.status !== 200 || json === undefined) return null;
      const credits = record(json)?.credits;
      if (typeof credits !== 'number') return { result: 'failed', reason: 'answer', message: 'no credits', status: 200 };
      if (credits <= 0) return { result: 'no-credit', status: 200 };
      return { result: 'works', detail: `It has ${grouped(credits)} credits, about ${moneyText(credits / 100)}.`, status: 200 };
    },
  },
  replicate: {
    request: (key) => ({ url: 'https://api.replicate.com/v1/account', headers: bearer(key) }),
    read: (answer, body, json, now) => {
      if (answer.status === 429) {
        const said = /available in (\d+(?:\.\d+)?) seconds|resets in ~(\d+(?:\.\d+)?) ?s/i.exec(body);
        const waitMs = retryAfterMs(answer.headers, '', now) ?? (said ? Number(said[1] ?? said[2]) * 1000 : undefined);
        return waitMs === undefined ? { result: 'rate-limited', heldBack: false, status: 429 } : { result: 'rate-limited', waitMs, heldBack: false, status: 429 };
      }
      const username = record(json)?.username;
      if (answer.status === 200 && typeof username === 'string') return { result: 'works', detail: `The account is ${username}.`, status: 200 };
      return null;
    },
    extras: { caveat: ACCOUNT_CAVEAT },
  },
  fal: {
    request: (key) => ({
      url: 'https://queue.fal.run/fal-ai/flux/requests/00000000-0000-4000-8000-000000000000/status',
      headers: { authorization: `Key ${key}` },
    }),
    read: (answer, _body, json) => (answer.status === 404 && record(json)?.status === 'NOT_FOUND' ? { result: 'works', status: 404 } : null),
    extras: { caveat: ACCOUNT_CAVEAT },
  },
  elevenlabs: {
    request: (key) => ({ url: 'https://api.elevenlabs.io/v2/voices?page_size=1&include_total_count=false', headers: { 'xi-api-key': key } }),
    extras: { caveat: ACCOUNT_CAVEAT, permissionHint: "On ElevenLabs' API keys page, turn on Text to Speech and Voices (read) for it." },
  },
  ollama: {
    request: () => ({ url: `${base('ollama')}/models`, headers: {} }),
    read: (answer, _body, json) => {
      if (answer.status !== 200 || json === undefined) return null;
      const model = PROFILES.ollama.llm.defaultModel;
      return modelList(json).includes(model)
        ? { result: 'works', detail: `${model} is ready.`, status: 200 }
        : { result: 'failed', reason: 'no-model', model, status: 200 };
    },
    extras: { pullHint: `In a terminal, run: ollama pull ${PROFILES.ollama.llm.defaultModel}`, localAddress: hostPort(base('ollama')) },
  },
  llamacpp: {
    request: () => ({ url: `${base('llamacpp')}/models`, headers: {} }),
    read: (answer, body, json) => {
      if (answer.status === 503 && /loading/i.test(body)) return { result: 'failed', reason: 'loading', status: 503 };
      if (answer.status !== 200 || json === undefined) return null;
      const first = modelList(json)[0];
      return first ? { result: 'works', detail: `It serves ${first.split(/[\\/]/).pop()}.`, status: 200 } : { result: 'works', status: 200 };
    },
    extras: { localAddress: hostPort(base('llamacpp')) },
  },
};

export const testExtras = (provider: string): TestExtras => PROVIDER_TESTS[provider]?.extras ?? {};

const cutOutcome = (outcome: TestOutcome, context: ProviderContext): TestOutcome => {
  const cut = (text: string) => cutText200(context.redactor.redact(text));
  if ('message' in outcome && outcome.message !== undefined) return { ...outcome, message: cut(outcome.message) };
  if (outcome.result === 'works' && outcome.detail !== undefined) return { ...outcome, detail: cut(outcome.detail) };
  return outcome;
};

async function send(context: ProviderContext, descriptor: ProviderDescriptor, ask: TestAsk, signal?: AbortSignal): Promise<RawAnswer | TestOutcome> {
  if (signal?.aborted) return { result: 'cancelled' };
  let release: (() => void) | undefined;
  try {
    release = await context.limiter.acquire(descriptor.id, descriptor.ceilings, descriptor.capabilities[0], {}, signal);
  } catch (failure) {
    if (signal?.aborted) return { result: 'cancelled' };
    if (failure instanceof ProviderError && failure.kind === 'rate-limited') {
      return failure.retryAfterMs === undefined
        ? { result: 'rate-limited', heldBack: true }
        : { result: 'rate-limited', heldBack: true, waitMs: failure.retryAfterMs };
    }
    throw failure;
  }
  try {
    return await context.http.raw(descriptor.id, { url: ask.url, method: 'GET', headers: ask.headers, signal, maxBytes: JSON_CAP });
  } catch (failure) {
    if (!(failure instanceof ProviderError)) throw failure;
    if (failure.kind === 'cancelled' || signal?.aborted) return { result: 'cancelled' };
    const message = failure.message.replace(new RegExp(`^${descriptor.id}: `), '');
    if (failure.kind === 'network') return { result: 'unreachable', message };
    return { result: 'failed', reason: 'answer', message };
  } finally {
    release();
  }
}

export interface TestOptions {
  settings?: ConnectionSettings;
  signal?: AbortSignal;
}

/** Tests one provider connection. Only a vault failure while reading the key placeholder escapes. */
export async function testProvider(context: ProviderContext, provider: string, { settings = {}, signal }: TestOptions = {}): Promise<TestOutcome> {
  const test = PROVIDER_TESTS[provider];
  if (!test) throw new Error(`Durira has no Test for ${provider}`);
  const descriptor = providerDescriptor(provider);
  const outcome = cutOutcome(await run(context, descriptor, test, settings, signal), context);
  if (outcome.result === 'rate-limited' && !outcome.heldBack) {
    context.limiter.coolOff(provider, descriptor.ceilings, outcome.waitMs ?? 60000);
  }
  context.logger(outcome.result === 'works' ? 'info' : 'warn', 'PROVIDER_TEST', { provider, result: outcome.result, status: outcome.status ?? null });
  return outcome;
}

async function run(context: ProviderContext, descriptor: ProviderDescriptor, test: ProviderTest, typed: ConnectionSettings, signal?: AbortSignal): Promise<TestOutcome> {
  const { values, missing } = readSettings(descriptor.id, typed);
  if (missing) return { result: 'incomplete', setting: missing.words };
  let key = '';
  if (descriptor.keyAccount) {
    const placeholder = await context.vault.get(descriptor.keyAccount);
    if (!placeholder) return { result: 'no-key' };
    key = placeholder;
  }
  const answer = await send(context, descriptor, test.request(key, values), signal);
  if (!('bytes' in answer)) return answer;
  const body = new TextDecoder().decode(answer.bytes);
  let json: unknown;
  try {
    json = JSON.parse(body);
  } catch {
    json = undefined;
  }
  const own = test.read?.(answer, body, json, context.clock.now());
  if (own) return own;
  return readTestAnswer(answer.status, body, retryAfterMs(answer.headers, body, context.clock.now()));
}

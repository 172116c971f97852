// The script writer: a topic and a length become a narration script through the user's language
// model, lengthened while it runs short; "Write more" continues a script and "Shorter" shortens it.

import { ProviderError } from '../../model/providers/errors';
import {
  LENGTHEN_BELOW, MOST_LENGTHENINGS, NO_SCRIPT, PLANNING_TOKENS, answerTokens, cleanScript, dropRestated,
  fromOriginal, looksLikeJson, moreAsk, planSections, scriptOfAnswer, spokenSeconds, targetWords, usableContinuation, wordCount,
  wordsFor,
} from '../../model/studio/script';
import {
  PLANNING_FROM_SECONDS, SCHEMA_NAME, SCRIPT_SCHEMA, SCRIPT_SYSTEM, SHORTEN_SCHEMA, SHORTEN_SYSTEM, continuationHint, scriptUser, shortenUser, type ScriptAsk,
} from '../../model/studio/scriptPrompts';
import type { TextAdapter } from '../providers/adapters/common';
import type { TextRequest, TextResult } from '../providers/jsonCall';

/** The language model that writes: an adapter of the studio host and the chosen model, if any. */
export interface ScriptModel {
  adapter: Pick<TextAdapter, 'complete'>;
  model?: string;
}

export interface WrittenScript {
  script: string;
  estimatedSeconds: number;
}

export interface ShorterScript extends WrittenScript {
  fromOriginal: number;
}

export const STEP_STOPPED = 'The step was stopped.';
export const OWN_SUBJECT = "the script's own subject";

export const stopped = () => new DOMException(STEP_STOPPED, 'AbortError');

export function throwIfStopped(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw stopped();
}

/** A stop ends the step as an abort error; every other failure stands. */
export function asStop(failure: unknown, signal: AbortSignal | undefined): unknown {
  const cancelled = failure instanceof ProviderError && failure.kind === 'cancelled';
  const aborted = failure instanceof Error && failure.name === 'AbortError';
  return signal?.aborted || cancelled || aborted ? stopped() : failure;
}

/** Only a value that holds a script text will do; a reply that is not JSON at all is used as it stands. */
const acceptScript = (value: unknown) =>
  typeof value === 'string' || (typeof value === 'object' && value !== null && typeof (value as { script?: unknown }).script === 'string')
    ? null
    : 'the reply has no script text';

const rawReply = (text: string) => (looksLikeJson(text) ? null : text);

/** One completion of the writing model with effort "low"; a stop ends it as an abort error. */
export async function askModel(model: ScriptModel, request: Omit<TextRequest, 'model' | 'effort'>): Promise<TextResult> {
  throwIfStopped(request.signal);
  try {
    const result = await model.adapter.complete({ ...request, model: model.model, effort: 'low' });
    throwIfStopped(request.signal);
    return result;
  } catch (failure) {
    throw asStop(failure, request.signal);
  }
}

async function ask(model: ScriptModel, request: Omit<TextRequest, 'model' | 'effort' | 'schemaName' | 'accept' | 'salvage'>): Promise<string> {
  const result = await askModel(model, { ...request, schemaName: SCHEMA_NAME, accept: acceptScript, salvage: rawReply });
  return scriptOfAnswer(result.value, result.text);
}

interface ScriptRequestAsk extends ScriptAsk {
  tokenSeconds?: number;
}

/** One script request; its answer's script as the model wrote it. */
function scriptRequest(model: ScriptModel, ask_: ScriptRequestAsk, signal: AbortSignal | undefined): Promise<string> {
  const planned = ask_.sectionHint === undefined && ask_.seconds >= PLANNING_FROM_SECONDS;
  const maxTokens = answerTokens(ask_.tokenSeconds ?? ask_.seconds, ask_.language) + (planned ? PLANNING_TOKENS : 0);
  return ask(model, {
    system: SCRIPT_SYSTEM,
    user: scriptUser(ask_, targetWords(ask_.seconds), planSections(ask_.seconds)),
    jsonSchema: SCRIPT_SCHEMA,
    maxTokens,
    temperature: 0.7,
    stage: 'story.script',
    signal,
  });
}

interface Subject {
  topic: string;
  tone?: string;
  audience?: string;
  language: string;
}

/** `script` with a continuation of about `missing` seconds appended, or unchanged when too little came. */
async function continued(model: ScriptModel, subject: Subject, script: string, missing: number, signal: AbortSignal | undefined): Promise<string> {
  const more = moreAsk(missing);
  const answer = await scriptRequest(
    model,
    { ...subject, seconds: more.seconds, tokenSeconds: more.tokenSeconds, sectionHint: continuationHint(script, more.words) },
    signal,
  );
  const continuation = usableContinuation(answer, script, more.words);
  return continuation === null ? script : `${script}\n\n${continuation}`;
}

export async function writeScript(
  model: ScriptModel,
  topic: string,
  tone: string | undefined,
  audience: string | undefined,
  targetSeconds: number,
  language: string,
  signal?: AbortSignal,
): Promise<WrittenScript> {
  const subject = { topic, tone, audience, language };
  let script = dropRestated(cleanScript(await scriptRequest(model, { ...subject, seconds: targetSeconds }, signal)));
  if (wordCount(script) === 0) throw new Error(NO_SCRIPT);
  for (let round = 0; round < MOST_LENGTHENINGS; round++) {
    const estimate = spokenSeconds(script, language);
    if (estimate >= LENGTHEN_BELOW * targetSeconds) break;
    let longer: string;
    try {
      longer = await continued(model, subject, script, targetSeconds - estimate, signal);
    } catch (failure) {
      if (signal?.aborted || (failure instanceof Error && failure.name === 'AbortError')) throw stopped();
      break;
    }
    if (longer === script) break;
    script = longer;
  }
  return { script, estimatedSeconds: spokenSeconds(script, language) };
}

/** "Write more": `script` with about `extraSeconds` more appended, or unchanged when too little came. */
export async function writeMore(
  model: ScriptModel,
  topic: string,
  tone: string | undefined,
  audience: string | undefined,
  script: string,
  extraSeconds: number,
  signal?: AbortSignal,
): Promise<string> {
  const subject = { topic: topic.trim() || OWN_SUBJECT, tone, audience, language: 'en' };
  return continued(model, subject, script, Math.max(20, extraSeconds), signal);
}

export async function shortenScript(model: ScriptModel, script: string, targetSeconds: number, signal?: AbortSignal): Promise<ShorterScript> {
  const words = wordsFor(targetSeconds);
  const answer = await ask(model, {
    system: SHORTEN_SYSTEM,
    user: shortenUser(script, words, wordCount(script)),
    jsonSchema: SHORTEN_SCHEMA,
    maxTokens: answerTokens(1.5 * targetSeconds, 'en'),
    temperature: 0.3,
    stage: 'story.shorten',
    signal,
  });
  const shorter = cleanScript(answer);
  if (shorter === '') throw new Error(NO_SCRIPT);
  return { script: shorter, estimatedSeconds: spokenSeconds(shorter, 'en'), fromOriginal: fromOriginal(script, shorter) };
}

// The JSON call every text adapter runs: attempts, salvage, the checks a studio makes of the value,
// usage summed over attempts, and resending a body without the parameters a model refused.

import { ProviderError } from '../../model/providers/errors';
import type { Usage } from '../../model/providers/pricing';
import { pullJson, schemaShape, type Effort } from '../../model/providers/replies';
import type { ProviderContext, UsageMeter } from './context';

export interface TextRequest {
  system: string;
  user: string;
  images?: Uint8Array[];
  model?: string;
  effort?: Effort | string;
  maxTokens?: number;
  jsonSchema?: unknown;
  schemaName?: string;
  temperature?: number;
  attempts?: number;
  accept?: (value: unknown) => string | null;
  salvage?: (text: string) => unknown;
  salvageKey?: string;
  salvageItem?: (item: unknown) => boolean;
  signal?: AbortSignal;
  stage?: string;
  meter?: UsageMeter;
}

export interface TextResult {
  value: unknown;
  text: string;
  truncated: boolean;
  salvaged: boolean;
  calls: number;
  provider: string;
  model: string;
  usage: Usage;
  usd: number;
}

/** One call's outcome as an adapter reports it. */
export interface CallOutcome {
  text: string;
  truncated: boolean;
  refused: boolean;
  model: string;
  usage: Usage;
  usd: number;
  calls: number;
}

export type Body = Record<string, unknown>;

export interface Hint {
  name: string;
  mentions: RegExp;
  present(body: Body): boolean;
  drop(body: Body): Body;
}

export const DEFAULT_ANSWER_TOKENS = 4096;
export const SALVAGED_NOTE = 'the reply was unparseable (likely cut off at the cap); kept its complete objects';
export const TRUNCATED_NOTE = 'the reply hit the cap and was cut off; billed in full. Raise the cap for this path rather than retrying at it.';

const begins = (text: string) => text.replace(/\s+/g, ' ').trim().slice(0, 240);

export function addUsage(total: Usage, more: Usage): Usage {
  const out: Usage = { ...total };
  for (const [field, value] of Object.entries(more) as [keyof Usage, number | undefined][]) {
    if (value) out[field] = (out[field] ?? 0) + value;
  }
  return out;
}

export async function completeJson(
  context: ProviderContext,
  provider: string,
  request: TextRequest,
  callOnce: (attempt: number) => Promise<CallOutcome>,
): Promise<TextResult> {
  const attempts = Math.max(1, Math.floor(request.attempts ?? 2));
  const shape = schemaShape(request.jsonSchema);
  let usage: Usage = {};
  let usd = 0;
  let calls = 0;
  let model = request.model ?? '';
  let reason = '';
  let lastText = '';
  for (let attempt = 1; attempt <= attempts; attempt++) {
    let outcome: CallOutcome;
    try {
      outcome = await callOnce(attempt);
    } catch (failure) {
      if (failure instanceof ProviderError && failure.kind === 'unavailable' && attempt < attempts) {
        context.logger('warn', 'LLM_RETRY', { provider, model, attempt, reason: failure.message });
        continue;
      }
      throw failure;
    }
    model = outcome.model;
    usage = addUsage(usage, outcome.usage);
    usd += outcome.usd;
    calls += outcome.calls;
    lastText = outcome.text;
    if (outcome.refused) {
      const said = begins(outcome.text);
      throw context.error(provider, 'refused', `${model} declined to answer${said ? `: ${said}` : ''}`);
    }
    let pulled = pullJson(outcome.text, { shape, salvageKey: request.salvageKey, salvageItem: request.salvageItem });
    if (!pulled && request.salvage && outcome.text.trim() !== '') {
      const made = request.salvage(outcome.text);
      if (made !== undefined && made !== null) pulled = { value: made, salvaged: true };
    }
    if (pulled) {
      const refusal = request.accept ? request.accept(pulled.value) : null;
      if (refusal === null) {
        if (pulled.salvaged) context.logger('warn', 'LLM_SALVAGED', { provider, model, note: SALVAGED_NOTE, length: outcome.text.length });
        return { value: pulled.value, text: outcome.text, truncated: outcome.truncated, salvaged: pulled.salvaged, calls, provider, model, usage, usd };
      }
      reason = refusal;
      continue;
    }
    reason =
      outcome.text.trim() !== ''
        ? 'no JSON in the reply'
        : outcome.truncated
          ? 'the output cap was spent before any answer'
          : 'the model returned no text';
    context.logger('warn', 'LLM_UNUSABLE', { provider, model, attempt, of: attempts, reason, begins: outcome.text.slice(0, 240) });
  }
  const tail = lastText !== '' ? `; the reply begins: ${JSON.stringify(lastText.slice(0, 240))}` : '';
  throw context.error(provider, 'malformed', `no usable JSON from ${model} after ${attempts} attempt(s): ${reason}${tail}`);
}

export interface HintedSend<T> {
  answer: T;
  body: Body;
  sends: number;
}

/** Sends the body; a bad request that names parameters present in it is sent again without them. */
export async function sendWithHints<T>(
  context: ProviderContext,
  provider: string,
  model: string,
  body: Body,
  hints: readonly Hint[],
  send: (body: Body) => Promise<T>,
): Promise<HintedSend<T>> {
  let current = body;
  for (let sends = 1; ; sends++) {
    try {
      return { answer: await send(current), body: current, sends };
    } catch (failure) {
      if (!(failure instanceof ProviderError) || failure.kind !== 'bad-request') throw failure;
      const culprits = hints.filter((hint) => hint.present(current) && hint.mentions.test(failure.message));
      if (culprits.length === 0) throw failure;
      for (const hint of culprits) {
        context.hints.learn(provider, model, hint.name);
        current = hint.drop(current);
      }
      context.logger('info', 'LLM_HINT_DROPPED', {
        provider,
        model,
        dropped: culprits.map((hint) => hint.name).join(','),
        reason: failure.message,
      });
    }
  }
}

export function logTruncated(context: ProviderContext, provider: string, model: string, maxTokens: number): void {
  context.logger('warn', 'LLM_TRUNCATED', { provider, model, maxTokens, note: TRUNCATED_NOTE });
}

/** The request's effort when it is one of the levels, else the default (warning about a bad one). */
export function effortOf(context: ProviderContext, provider: string, asked: string | undefined, fallback: Effort): Effort | undefined {
  if (asked === undefined) return fallback;
  if (['low', 'medium', 'high', 'xhigh', 'max'].includes(asked)) return asked as Effort;
  context.logger('warn', 'LLM_EFFORT_IGNORED', { provider, effort: asked, note: 'not one of low, medium, high, xhigh, max' });
  return undefined;
}

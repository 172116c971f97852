// The messages-API adapter: cached system block, thinking and effort by model family, strict JSON
// format, and the streamed reply for large caps.

import { providerDescriptor, type Capability, type ProviderDescriptor } from '../../../model/providers/catalogue';
import type { PriceAnswer, Usage } from '../../../model/providers/pricing';
import { outputCap, parseServerEvents, strictSchema, STREAMING_CAP, STREAM_ABOVE, type Effort } from '../../../model/providers/replies';
import { anthropicPrice } from '../../../model/providers/textPrices';
import type { ProviderContext } from '../context';
import { JSON_CAP, RAW_CAP } from '../http';
import {
  addUsage, completeJson, DEFAULT_ANSWER_TOKENS, effortOf, logTruncated, sendWithHints, type Body, type CallOutcome, type Hint,
  type TextRequest, type TextResult,
} from '../jsonCall';
import { base64, nestedHint, startsWithAny, type TextAdapter } from './common';

export const ANTHROPIC_URL = 'https://api.anthropic.com/v1/messages';
export const ANTHROPIC_VERSION = '2026-10-21';
export const ANTHROPIC_DEFAULT_MODEL = 'claude-haiku-5-5';
const DEFAULT_EFFORT: Effort = 'medium';

const TAKES_EFFORT = [
  'claude-opus-5', 'claude-opus-4-6', 'claude-opus-4-7', 'claude-opus-4-8', 'claude-sonnet-5', 'claude-sonnet-4-6', 'claude-fable-5',
  'claude-mythos-5', 'claude-haiku-5',
];
const THINKS = ['claude-opus-5', 'claude-sonnet-5', 'claude-fable-5', 'claude-mythos-5', 'claude-haiku-5'];
const TAKES_FORMAT = [
  'claude-fable-5', 'claude-mythos-5', 'claude-opus-5', 'claude-opus-4-8', 'claude-sonnet-5', 'claude-haiku-5', 'claude-haiku-4-5',
  'claude-opus-4-5', 'claude-opus-4-1',
];

export const THINKING_EXHAUSTED_LOW = 'reasoning used the whole budget and returned no text; retrying once at effort=low';

export const HINTS: readonly Hint[] = [
  nestedHint('effort', /effort|output_config/i, 'output_config', 'effort'),
  nestedHint('format', /format|schema|output_config/i, 'output_config', 'format'),
];

interface Block {
  type?: string;
  text?: string;
}
interface AnthropicUsage {
  input_tokens?: number;
  output_tokens?: number;
  cache_read_input_tokens?: number;
  cache_creation_input_tokens?: number;
}

interface Reading {
  text: string;
  stop: string;
  usage: AnthropicUsage;
}

export class AnthropicAdapter implements TextAdapter {
  readonly descriptor: ProviderDescriptor = providerDescriptor('anthropic');

  constructor(private readonly context: ProviderContext) {}

  defaultModel(_capability: Capability): string {
    return ANTHROPIC_DEFAULT_MODEL;
  }

  price(_capability: Capability, model: string, usage: Usage): PriceAnswer {
    return anthropicPrice(model, usage, this.context.clock.now());
  }

  buildBody(request: TextRequest, retry = false): Body {
    const model = request.model ?? ANTHROPIC_DEFAULT_MODEL;
    const thinks = startsWithAny(model, THINKS);
    const takesEffort = startsWithAny(model, TAKES_EFFORT);
    let effort = takesEffort ? effortOf(this.context, 'anthropic', request.effort, DEFAULT_EFFORT) : undefined;
    if (retry && takesEffort) effort = 'low';
    const cap = outputCap({ answerTokens: request.maxTokens ?? DEFAULT_ANSWER_TOKENS, thinks, effort, canStream: true });
    if (retry) cap.maxTokens = Math.max(cap.maxTokens, cap.stream ? STREAMING_CAP : STREAM_ABOVE);
    const images = request.images ?? [];
    const content =
      images.length === 0
        ? request.user
        : [
            ...images.map((png) => ({ type: 'image', source: { type: 'base64', media_type: 'image/png', data: base64(png) } })),
            { type: 'text', text: request.user },
          ];
    const body: Body = {
      model,
      max_tokens: cap.maxTokens,
      system: [{ type: 'text', text: request.system, cache_control: { type: 'ephemeral' } }],
      messages: [{ role: 'user', content }],
    };
    const config: Body = {};
    if (effort !== undefined && !this.context.hints.has('anthropic', model, 'effort')) config.effort = effort;
    if (request.jsonSchema !== undefined && startsWithAny(model, TAKES_FORMAT) && !this.context.hints.has('anthropic', model, 'format')) {
      const schema = strictSchema(request.jsonSchema);
      if (schema !== null) config.format = { type: 'json_schema', schema };
    }
    if (Object.keys(config).length > 0) body.output_config = config;
    if (cap.stream) body.stream = true;
    return body;
  }

  complete(request: TextRequest): Promise<TextResult> {
    return completeJson(this.context, 'anthropic', request, () => this.callOnce(request));
  }

  private async callOnce(request: TextRequest): Promise<CallOutcome> {
    const model = request.model ?? ANTHROPIC_DEFAULT_MODEL;
    const first = await this.send(request, false);
    if (first.outcome.text !== '' || !first.outcome.truncated || !startsWithAny(model, THINKS)) return first.outcome;
    this.context.logger('warn', 'LLM_THINKING_EXHAUSTED', { provider: 'anthropic', model, note: THINKING_EXHAUSTED_LOW });
    const second = await this.send(request, true);
    const usage = addUsage(first.outcome.usage, second.outcome.usage);
    return { ...second.outcome, usage, usd: first.outcome.usd + second.outcome.usd, calls: first.outcome.calls + second.outcome.calls };
  }

  private async send(request: TextRequest, retry: boolean): Promise<{ outcome: CallOutcome }> {
    const context = this.context;
    const body = this.buildBody(request, retry);
    const model = body.model as string;
    const key = await context.key(this.descriptor);
    const headers = { 'content-type': 'application/json', 'x-api-key': key, 'anthropic-version': ANTHROPIC_VERSION };
    const sent = await sendWithHints(context, 'anthropic', model, body, HINTS, (current) =>
      context.call(this.descriptor, 'llm', {}, request.signal, async () => {
        const answer = await context.http.send('anthropic', {
          url: ANTHROPIC_URL,
          method: 'POST',
          headers,
          body: JSON.stringify(current),
          signal: request.signal,
          // a stream of 64000 tokens carries an event per piece of text, well past the JSON cap
          maxBytes: current.stream === true ? RAW_CAP : JSON_CAP,
        });
        return current.stream === true ? this.readStream(new TextDecoder().decode(answer.bytes)) : this.readWhole(context.http.parse(
          'anthropic', answer));
      }),
    );
    const reading = sent.answer;
    const usage: Usage = {
      requests: 1,
      inputTokens: reading.usage.input_tokens ?? 0,
      outputTokens: reading.usage.output_tokens ?? 0,
      cacheReadTokens: reading.usage.cache_read_input_tokens ?? 0,
      cacheWriteTokens: reading.usage.cache_creation_input_tokens ?? 0,
    };
    const record = context.record(this, 'llm', model, usage, { stage: request.stage, meter: request.meter });
    const truncated = reading.stop === 'max_tokens';
    if (truncated) logTruncated(context, 'anthropic', model, sent.body.max_tokens as number);
    return {
      outcome: { text: reading.text, truncated, refused: reading.stop === 'refusal', model, usage, usd: record.usd, calls: sent.sends },
    };
  }

  private readWhole(reply: unknown): Reading {
    const record = (typeof reply === 'object' && reply !== null ? reply : {}) as { content?: unknown; stop_reason?: unknown; usage?: AnthropicUsage };
    if (!Array.isArray(record.content)) throw this.context.error('anthropic', 'malformed', 'the reply had no content list');
    const text = (record.content as Block[]).filter((b) => b?.type === 'text' && typeof b.text === 'string').map((b) => b.text).join('').trim();
    return { text, stop: typeof record.stop_reason === 'string' ? record.stop_reason : '', usage: record.usage ?? {} };
  }

  private readStream(stream: string): Reading {
    const blocks = new Map<number, { type: string; text: string }>();
    let stop = '';
    let usage: AnthropicUsage = {};
    for (const { data } of parseServerEvents(stream)) {
      // eslint-disable-next-line @typescript-eslint/no-explicit-any -- a stream event is read field by field, each checked where it is used
      let event: Record<string, any>;
      try {
        event = JSON.parse(data);
        if (typeof event !== 'object' || event === null) throw new Error();
      } catch {
        throw this.context.error('anthropic', 'malformed', 'the reply stream carried an event that is not JSON');
      }
      switch (event.type) {
        case 'error': {
          const error = event.error ?? {};
          const kind = error.type === 'overloaded_error' || error.type === 'api_error' ? 'unavailable' : 'bad-request';
          throw this.context.error('anthropic', kind, `the stream failed: ${error.message || error.type || 'unknown error'}`);
        }
        case 'message_start':
          usage = addAnthropic(usage, event.message?.usage);
          break;
        case 'content_block_start':
          blocks.set(event.index, { type: event.content_block?.type ?? '', text: event.content_block?.text ?? '' });
          break;
        case 'content_block_delta': {
          const block = blocks.get(event.index);
          if (block && event.delta?.type === 'text_delta') block.text += event.delta.text ?? '';
          break;
        }
        case 'message_delta':
          if (typeof event.delta?.stop_reason === 'string') stop = event.delta.stop_reason;
          usage = addAnthropic(usage, event.usage);
          break;
      }
    }
    const text = [...blocks.entries()]
      .sort(([a], [b]) => a - b)
      .filter(([, block]) => block.type === 'text')
      .map(([, block]) => block.text)
      .join('')
      .trim();
    return { text, stop, usage };
  }
}

function addAnthropic(total: AnthropicUsage, more: AnthropicUsage | undefined): AnthropicUsage {
  const out = { ...total };
  for (const [name, value] of Object.entries(more ?? {}) as [keyof AnthropicUsage, unknown][]) {
    if (typeof value === 'number') out[name] = (out[name] ?? 0) + value;
  }
  return out;
}

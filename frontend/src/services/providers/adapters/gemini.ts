// The generate-content adapter of Google Gemini (text part): thinking by level or budget, the
// response schema, and reading candidates with their block and finish reasons.

import { providerDescriptor, type Capability, type ProviderDescriptor } from '../../../model/providers/catalogue';
import type { Amounts } from '../../../model/providers/ceilings';
import {
  GEMINI_TRANSCRIPTION_PRICES, GEMINI_VOICE_PRICES, geminiPicturePrice, geminiTranscriptionUsage, geminiVoiceUsage,
} from '../../../model/providers/mediaPrices';
import { lookUpPrice, type PriceAnswer, type Usage } from '../../../model/providers/pricing';
import { outputCap, STREAM_ABOVE, type Effort } from '../../../model/providers/replies';
import { GEMINI_TEXT_PRICES } from '../../../model/providers/textPrices';
import type { ProviderContext } from '../context';
import { RAW_CAP } from '../http';
import {
  addUsage, completeJson, DEFAULT_ANSWER_TOKENS, effortOf, logTruncated, sendWithHints, type Body, type CallOutcome, type Hint,
  type TextRequest, type TextResult,
} from '../jsonCall';
import { base64, levelOf, nestedHint, type TextAdapter } from './common';

export const GEMINI_BASE = 'https://generativelanguage.googleapis.com/v1beta/models/';
export const GEMINI_DEFAULT_MODELS: Partial<Record<Capability, string>> = {
  llm: 'gemini-3.8-flash',
  image: 'gemini-3.1-flash-image',
  tts: 'gemini-3.8-flash-tts',
  asr: 'gemini-2.5-flash',
};
const DEFAULT_EFFORT: Effort = 'medium';
const REFUSING_FINISHES = [
  'SAFETY', 'RECITATION', 'BLOCKLIST', 'PROHIBITED_CONTENT', 'SPII', 'IMAGE_SAFETY', 'IMAGE_PROHIBITED_CONTENT', 'IMAGE_RECITATION',
];

export const THINKING_EXHAUSTED_LEAST = 'reasoning used the whole budget and returned no text; retrying once with the least thinking';

export function geminiThinks(model: string): boolean {
  const id = model.toLowerCase();
  return (id.startsWith('gemini-2.5') || id.startsWith('gemini-3')) && !id.endsWith('-tts') && !id.includes('image') && !id.includes('banana');
}

export const HINTS: readonly Hint[] = [
  nestedHint('temperature', /temperature/i, 'generationConfig', 'temperature'),
  nestedHint('thinking', /thinking/i, 'generationConfig', 'thinkingConfig'),
  nestedHint('schema', /response_?json_?schema|schema/i, 'generationConfig', 'responseJsonSchema'),
];

function thinkingConfig(model: string, effort: Effort): Body {
  if (model.toLowerCase().startsWith('gemini-3')) return { thinkingLevel: levelOf(effort) };
  return { thinkingBudget: effort === 'low' ? 1024 : effort === 'medium' ? 8192 : 24576 };
}

interface Part {
  text?: string;
  thought?: boolean;
  inlineData?: { mimeType?: string; data?: string };
}
interface GeminiReply {
  candidates?: { content?: { parts?: Part[] }; finishReason?: string }[];
  promptFeedback?: { blockReason?: string };
  usageMetadata?: {
    promptTokenCount?: number;
    cachedContentTokenCount?: number;
    candidatesTokenCount?: number;
    thoughtsTokenCount?: number;
    promptTokensDetails?: { modality?: string; tokenCount?: number }[];
  };
}

export interface GeminiReading {
  text: string;
  inline: { mimeType: string; data: string }[];
  finish: string;
  refused: boolean;
  truncated: boolean;
  usage: Usage;
  audioTokens: number;
}

export class GeminiAdapter implements TextAdapter {
  readonly descriptor: ProviderDescriptor = providerDescriptor('gemini');

  constructor(private readonly context: ProviderContext) {}

  defaultModel(capability: Capability): string {
    return GEMINI_DEFAULT_MODELS[capability] ?? GEMINI_DEFAULT_MODELS.llm!;
  }

  price(capability: Capability, model: string, usage: Usage): PriceAnswer {
    const now = this.context.clock.now();
    if (capability === 'image') return geminiPicturePrice(model, usage);
    if (capability === 'tts') return lookUpPrice(GEMINI_VOICE_PRICES, model, geminiVoiceUsage(usage), now);
    if (capability === 'asr') return lookUpPrice(GEMINI_TRANSCRIPTION_PRICES, model, geminiTranscriptionUsage(usage), now);
    return lookUpPrice(GEMINI_TEXT_PRICES, model, usage, now);
  }

  buildBody(request: TextRequest, retry = false): Body {
    const model = request.model ?? this.defaultModel('llm');
    const thinks = geminiThinks(model);
    const effort = thinks ? effortOf(this.context, 'gemini', request.effort, DEFAULT_EFFORT) : undefined;
    const refused = (hint: string) => this.context.hints.has('gemini', model, hint);
    let { maxTokens } = outputCap({ answerTokens: request.maxTokens ?? DEFAULT_ANSWER_TOKENS, thinks, effort, canStream: false });
    if (retry) maxTokens = Math.max(maxTokens, STREAM_ABOVE);
    const config: Body = { responseMimeType: 'application/json', maxOutputTokens: maxTokens };
    if (request.jsonSchema !== undefined && !refused('schema')) config.responseJsonSchema = request.jsonSchema;
    if (request.temperature !== undefined && !refused('temperature')) config.temperature = request.temperature;
    if (thinks && effort !== undefined && !refused('thinking')) config.thinkingConfig = thinkingConfig(model, retry ? 'low' : effort);
    return {
      systemInstruction: { parts: [{ text: request.system }] },
      contents: [
        {
          role: 'user',
          parts: [...(request.images ?? []).map((png) => ({ inlineData: { mimeType: 'image/png', data: base64(png) } })), { text: request.user }],
        },
      ],
      generationConfig: config,
    };
  }

  /** Sends a generate-content body for any capability and reads its reply. */
  async generate(
    model: string,
    capability: Capability,
    body: Body,
    signal?: AbortSignal,
    amounts: Amounts = {},
  ): Promise<{ reading: GeminiReading; body: Body; sends: number }> {
    const context = this.context;
    const key = await context.key(this.descriptor);
    const sent = await sendWithHints(context, 'gemini', model, body, HINTS, (current) =>
      context.call(this.descriptor, capability, amounts, signal, () =>
        context.http.json<GeminiReply>('gemini', {
          url: `${GEMINI_BASE}${encodeURIComponent(model)}:generateContent`,
          method: 'POST',
          headers: { 'content-type': 'application/json', 'x-goog-api-key': key },
          body: JSON.stringify(current),
          signal,
          maxBytes: RAW_CAP,
        }),
      ),
    );
    return { reading: this.read(sent.answer), body: sent.body, sends: sent.sends };
  }

  complete(request: TextRequest): Promise<TextResult> {
    return completeJson(this.context, 'gemini', request, () => this.callOnce(request));
  }

  private async callOnce(request: TextRequest): Promise<CallOutcome> {
    const model = request.model ?? this.defaultModel('llm');
    const first = await this.once(request, model, false);
    if (first.text !== '' || !first.truncated || !geminiThinks(model)) return first;
    this.context.logger('warn', 'LLM_THINKING_EXHAUSTED', { provider: 'gemini', model, note: THINKING_EXHAUSTED_LEAST });
    const second = await this.once(request, model, true);
    return { ...second, usage: addUsage(first.usage, second.usage), usd: first.usd + second.usd, calls: first.calls + second.calls };
  }

  private async once(request: TextRequest, model: string, retry: boolean): Promise<CallOutcome> {
    const { reading, body, sends } = await this.generate(model, 'llm', this.buildBody(request, retry), request.signal);
    const record = this.context.record(this, 'llm', model, reading.usage, { stage: request.stage, meter: request.meter });
    if (reading.truncated) logTruncated(this.context, 'gemini', model, (body.generationConfig as Body).maxOutputTokens as number);
    return { text: reading.text, truncated: reading.truncated, refused: reading.refused, model, usage: reading.usage, usd: record.usd, calls: sends };
  }

  read(reply: GeminiReply): GeminiReading {
    const meta = reply.usageMetadata ?? {};
    const cached = meta.cachedContentTokenCount ?? 0;
    const usage: Usage = {
      requests: 1,
      inputTokens: Math.max(0, (meta.promptTokenCount ?? 0) - cached),
      cacheReadTokens: cached,
      outputTokens: (meta.candidatesTokenCount ?? 0) + (meta.thoughtsTokenCount ?? 0),
    };
    const audioTokens = (meta.promptTokensDetails ?? []).filter((d) => d.modality === 'AUDIO').reduce((sum, d) => sum + (d.tokenCount ?? 0), 0);
    const blockReason = reply.promptFeedback?.blockReason;
    const candidate = Array.isArray(reply.candidates) ? reply.candidates[0] : undefined;
    if (!candidate) {
      if (blockReason) return { text: '', inline: [], finish: '', refused: true, truncated: false, usage, audioTokens };
      throw this.context.error('gemini', 'malformed', 'the reply had no candidates');
    }
    const parts = candidate.content?.parts ?? [];
    const text = parts.filter((p) => typeof p.text === 'string' && !p.thought).map((p) => p.text).join('').trim();
    const inline = parts
      .filter((p) => p.inlineData && typeof p.inlineData.data === 'string')
      .map((p) => ({ mimeType: p.inlineData!.mimeType ?? '', data: p.inlineData!.data! }));
    const finish = candidate.finishReason ?? '';
    return {
      text,
      inline,
      finish,
      refused: REFUSING_FINISHES.includes(finish) || Boolean(blockReason),
      truncated: finish === 'MAX_TOKENS',
      usage,
      audioTokens,
    };
  }
}

// Cloud transcription: Gemini (audio sent inline, a JSON transcript back) and the OpenAI-style
// transcription endpoint of OpenAI and Groq (a multipart upload, words and segments back).

import { providerDescriptor, type Capability, type ProviderDescriptor } from '../../../model/providers/catalogue';
import type { Amounts } from '../../../model/providers/ceilings';
import { GROQ_TRANSCRIPTION_PRICES, OPENAI_TRANSCRIPTION_PRICES } from '../../../model/providers/mediaPrices';
import { lookUpPrice, type PriceAnswer, type PriceTable, type Usage } from '../../../model/providers/pricing';
import { pullJson } from '../../../model/providers/replies';
import { base64 } from '../adapters/common';
import { GeminiAdapter } from '../adapters/gemini';
import { PROFILES } from '../adapters/openaiCompatible';
import type { ProviderContext, UsageMeter } from '../context';

export interface TranscriptionRequest {
  audio: Uint8Array;
  mimeType: string;
  fileName?: string;
  language?: string;
  durationSeconds?: number;
  model?: string;
  signal?: AbortSignal;
  stage?: string;
  meter?: UsageMeter;
}

export interface TimedText {
  text: string;
  start: number;
  end: number;
}

export interface TranscriptionResult {
  text: string;
  language?: string;
  durationSeconds: number;
  words: TimedText[];
  segments: TimedText[];
  wordTimings: boolean;
  provider: string;
  model: string;
  usage: Usage;
  usd: number;
}

export interface TranscriptionAdapter {
  readonly descriptor: ProviderDescriptor;
  defaultModel(capability?: Capability): string;
  price(capability: Capability, model: string, usage: Usage): PriceAnswer;
  transcribe(request: TranscriptionRequest): Promise<TranscriptionResult>;
}

export const GEMINI_INLINE_LIMIT = 19922944;
export const GEMINI_TOO_LARGE = 'the audio is too large to send inline (Gemini takes 20 MB a request); use a shorter clip';
const TRANSCRIPT_SCHEMA = {
  type: 'object',
  properties: { text: { type: 'string' }, language: { type: 'string' } },
  required: ['text'],
};

export function geminiTranscriptionPrompt(language?: string): string {
  const speech = language ? ` The speech is in ${language}.` : '';
  return `Transcribe this audio verbatim.${speech} Reply with JSON: {"text": the transcript, "language": its ISO 639-1 code}.`;
}

export class GeminiTranscription implements TranscriptionAdapter {
  readonly descriptor = providerDescriptor('gemini');
  private readonly gemini: GeminiAdapter;

  constructor(private readonly context: ProviderContext) {
    this.gemini = new GeminiAdapter(context);
  }

  defaultModel(): string {
    return this.gemini.defaultModel('asr');
  }

  price(capability: Capability, model: string, usage: Usage): PriceAnswer {
    return this.gemini.price(capability, model, usage);
  }

  async transcribe(request: TranscriptionRequest): Promise<TranscriptionResult> {
    const model = request.model ?? this.defaultModel();
    if ((request.audio.length * 4) / 3 > GEMINI_INLINE_LIMIT) throw this.context.error('gemini', 'bad-request', GEMINI_TOO_LARGE);
    const config: Record<string, unknown> = { responseMimeType: 'application/json', responseJsonSchema: TRANSCRIPT_SCHEMA, maxOutputTokens: 16000 };
    if (model.toLowerCase().startsWith('gemini-2.5')) config.thinkingConfig = { thinkingBudget: 0 };
    const body = {
      contents: [
        {
          role: 'user',
          parts: [{ inlineData: { mimeType: request.mimeType, data: base64(request.audio) } }, { text: geminiTranscriptionPrompt(request.language) }],
        },
      ],
      generationConfig: config,
    };
    const amounts: Amounts = request.durationSeconds === undefined ? {} : { 'audio-seconds': request.durationSeconds };
    const { reading } = await this.gemini.generate(model, 'asr', body, request.signal, amounts);
    const value = pullJson(reading.text, { shape: 'object' })?.value as { text?: unknown; language?: unknown } | undefined;
    if (typeof value?.text !== 'string') {
      const why = `the transcription was not usable JSON (${reading.finish || 'no finish reason'})`;
      throw this.context.error('gemini', reading.refused ? 'refused' : 'malformed', why);
    }
    const duration = request.durationSeconds ?? reading.audioTokens / 32;
    const usage: Usage = { ...reading.usage, audioSeconds: duration };
    const record = this.context.record(this, 'asr', model, usage, { stage: request.stage, meter: request.meter, counted: amounts });
    const result: TranscriptionResult = {
      text: value.text,
      durationSeconds: duration,
      words: [],
      segments: [{ text: value.text, start: 0, end: duration }],
      wordTimings: false,
      provider: 'gemini',
      model,
      usage,
      usd: record.usd,
    };
    if (typeof value.language === 'string' && value.language !== '') result.language = value.language;
    return result;
  }
}

interface TranscriptionProfile {
  defaultModel: string;
  largestBytes: number;
  leastBilledSeconds: number;
  wordTimingModels: string[];
  prices: PriceTable;
}

export const TRANSCRIPTION_PROFILES: Record<string, TranscriptionProfile> = {
  groq: {
    defaultModel: 'whisper-large-v3-turbo',
    largestBytes: 26214400,
    leastBilledSeconds: 10,
    wordTimingModels: ['whisper-large-v3-turbo', 'whisper-large-v3'],
    prices: GROQ_TRANSCRIPTION_PRICES,
  },
  openai: {
    defaultModel: 'whisper-1',
    largestBytes: 26214400,
    leastBilledSeconds: 0,
    wordTimingModels: ['whisper-1'],
    prices: OPENAI_TRANSCRIPTION_PRICES,
  },
};

const mib = (bytes: number) => Number((bytes / 1048576).toFixed(1)).toString();

interface VerboseItem {
  word?: unknown;
  text?: unknown;
  start?: unknown;
  end?: unknown;
}

function timed(items: unknown): TimedText[] {
  if (!Array.isArray(items)) return [];
  return (items as VerboseItem[]).map((item) => ({
    text: String(typeof item.word === 'string' ? item.word : (item.text ?? '')).trim(),
    start: Number(item.start) || 0,
    end: Number(item.end) || 0,
  }));
}

export class OpenAiTranscription implements TranscriptionAdapter {
  readonly descriptor: ProviderDescriptor;
  private readonly profile: TranscriptionProfile | undefined;

  constructor(
    private readonly context: ProviderContext,
    private readonly id: string,
  ) {
    this.descriptor = providerDescriptor(id);
    this.profile = TRANSCRIPTION_PROFILES[id];
  }

  defaultModel(): string {
    return this.profile?.defaultModel ?? '';
  }

  price(_capability: Capability, model: string, usage: Usage): PriceAnswer {
    return lookUpPrice(this.profile?.prices ?? {}, model, usage, this.context.clock.now());
  }

  async transcribe(request: TranscriptionRequest): Promise<TranscriptionResult> {
    const context = this.context;
    const { profile, id } = this;
    const title = this.descriptor.title;
    if (!profile) throw context.error(id, 'bad-request', `${title} does not transcribe speech here`);
    if (request.audio.length > profile.largestBytes) {
      throw context.error(id, 'bad-request', `the audio is ${mib(request.audio.length)} MB; ${title} takes at most ${mib(profile.largestBytes)} MB per file`);
    }
    const model = request.model ?? profile.defaultModel;
    const form = new FormData();
    form.append('file', new Blob([request.audio as BlobPart], { type: request.mimeType }), request.fileName ?? 'audio');
    form.append('model', model);
    form.append('response_format', 'verbose_json');
    const wordTimings = profile.wordTimingModels.includes(model);
    if (wordTimings) {
      form.append('timestamp_granularities[]', 'word');
      form.append('timestamp_granularities[]', 'segment');
    }
    if (request.language) form.append('language', request.language);
    const billed = (seconds: number) => Math.max(seconds, profile.leastBilledSeconds);
    const amounts: Amounts = request.durationSeconds === undefined ? {} : { 'audio-seconds': billed(request.durationSeconds) };
    const key = await context.key(this.descriptor);
    const answer = await context.call(this.descriptor, 'asr', amounts, request.signal, () =>
      context.http.json<{ text?: unknown; language?: unknown; duration?: unknown; words?: unknown; segments?: unknown }>(id, {
        url: `${PROFILES[id].baseUrl}/audio/transcriptions`,
        method: 'POST',
        headers: { authorization: `Bearer ${key}` },
        body: form,
        signal: request.signal,
      }),
    );
    if (typeof answer.text !== 'string') throw context.error(id, 'malformed', 'the transcription had no text');
    const duration = typeof answer.duration === 'number' ? answer.duration : (request.durationSeconds ?? 0);
    const usage: Usage = { requests: 1, audioSeconds: billed(duration) };
    const record = context.record(this, 'asr', model, usage, { stage: request.stage, meter: request.meter, counted: amounts });
    const result: TranscriptionResult = {
      text: answer.text,
      durationSeconds: duration,
      words: timed(answer.words),
      segments: timed(answer.segments),
      wordTimings,
      provider: id,
      model,
      usage,
      usd: record.usd,
    };
    if (typeof answer.language === 'string' && answer.language !== '') result.language = answer.language;
    return result;
  }
}

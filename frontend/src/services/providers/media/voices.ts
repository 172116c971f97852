// The cloud voices: Azure Speech, ElevenLabs (with its voice list and cloning) and Gemini's prebuilt
// voices. Each cuts the text into pieces, asks for each in turn and joins the sound into one WAV take.

import { providerDescriptor, type Capability, type ProviderDescriptor } from '../../../model/providers/catalogue';
import { AZURE_SPEECH_PRICES, ELEVENLABS_PRICES } from '../../../model/providers/mediaPrices';
import { lookUpPrice, type PriceAnswer, type Usage } from '../../../model/providers/pricing';
import { GeminiAdapter } from '../adapters/gemini';
import type { ProviderContext, UsageMeter } from '../context';
import { addUsage } from '../jsonCall';
import { fromBase64 } from './pictures';
import { cutText, joinBytes, readWav, writeWav } from './speechText';

export interface SpeechRequest {
  text: string;
  voice: string;
  model?: string;
  signal?: AbortSignal;
  stage?: string;
  meter?: UsageMeter;
}

export interface SpeechResult {
  audio: Uint8Array;
  mimeType: 'audio/wav';
  sampleRate: number;
  durationSeconds: number;
  provider: string;
  model: string;
  voice: string;
  usage: Usage;
  usd: number;
}

export interface VoiceChoice {
  id: string;
  name: string;
  detail: string;
  wordsPerMinute?: number;
  locales?: string[];
}

export interface VoiceAdapter {
  readonly descriptor: ProviderDescriptor;
  defaultModel(capability?: Capability): string;
  price(capability: Capability, model: string, usage: Usage): PriceAnswer;
  speak(request: SpeechRequest): Promise<SpeechResult>;
  voices(signal?: AbortSignal): Promise<VoiceChoice[]>;
}

const RATE = 24000;
const PCM_CAP = 67108864;

interface Spoken {
  pcm: Uint8Array;
  rate: number;
  usage: Usage;
  usd: number;
}

function take(pieces: readonly Spoken[], descriptor: ProviderDescriptor, request: SpeechRequest, model: string): SpeechResult {
  const pcm = joinBytes(pieces.map((p) => p.pcm));
  const sampleRate = pieces[pieces.length - 1].rate;
  return {
    audio: writeWav(pcm, sampleRate),
    mimeType: 'audio/wav',
    sampleRate,
    durationSeconds: pcm.length / 2 / sampleRate,
    provider: descriptor.id,
    model,
    voice: request.voice,
    usage: pieces.reduce((total, p) => addUsage(total, p.usage), {} as Usage),
    usd: pieces.reduce((sum, p) => sum + p.usd, 0),
  };
}

function piecesOf(context: ProviderContext, provider: string, text: string, limit: number): string[] {
  const pieces = cutText(text, limit);
  if (pieces.length === 0) throw context.error(provider, 'bad-request', 'there is no text to speak');
  return pieces;
}

abstract class PieceVoice implements VoiceAdapter {
  abstract readonly descriptor: ProviderDescriptor;
  abstract defaultModel(): string;
  abstract price(capability: Capability, model: string, usage: Usage): PriceAnswer;
  abstract voices(signal?: AbortSignal): Promise<VoiceChoice[]>;
  protected abstract pieceLimit(model: string): number;
  protected abstract pieceRequest(piece: string, request: SpeechRequest, model: string, key: string): { url: string; headers: Record<string, string>; body: string };

  constructor(protected readonly context: ProviderContext) {}

  async speak(request: SpeechRequest): Promise<SpeechResult> {
    const context = this.context;
    const id = this.descriptor.id;
    const model = request.model ?? this.defaultModel();
    const pieces = piecesOf(context, id, request.text, this.pieceLimit(model));
    const key = await context.key(this.descriptor);
    const spoken: Spoken[] = [];
    for (const piece of pieces) {
      const ask = this.pieceRequest(piece, request, model, key);
      const answer = await context.call(this.descriptor, 'tts', { characters: piece.length }, request.signal, () =>
        context.http.send(id, { ...ask, method: 'POST', signal: request.signal, maxBytes: PCM_CAP }),
      );
      const type = (answer.headers.get('content-type') ?? '').split(';')[0].trim();
      if (/json|html|text\//i.test(type)) throw context.error(id, 'malformed', `expected audio, got ${type}`);
      if (answer.bytes.length === 0) throw context.error(id, 'malformed', 'the voice returned no audio');
      const usage: Usage = { requests: 1, characters: piece.length };
      const record = context.record(this, 'tts', model, usage, { stage: request.stage, meter: request.meter, counted: { characters: piece.length } });
      spoken.push({ pcm: answer.bytes, rate: RATE, usage, usd: record.usd });
    }
    return take(spoken, this.descriptor, request, model);
  }
}

export const AZURE_REGION = /^[a-z0-9-]+$/;

export function escapeXml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' })[c]!);
}

/** The voice id's leading language and region, else en-US. */
export function voiceLocale(voice: string): string {
  return /^([a-z]{2,3}-[A-Z]{2})(?:-|$)/.exec(voice)?.[1] ?? 'en-US';
}

interface AzureVoice {
  ShortName?: string;
  DisplayName?: string;
  Locale?: string;
  LocaleName?: string;
  Gender?: string;
  VoiceType?: string;
  Status?: string;
  WordsPerMinute?: string | number;
  SecondaryLocaleList?: string[];
}

const collator = new Intl.Collator('en');

export class AzureSpeechVoices extends PieceVoice {
  readonly descriptor = providerDescriptor('azure-speech');

  /** `region` is the connection's normalised setting. */
  constructor(
    context: ProviderContext,
    private readonly region: string,
  ) {
    super(context);
  }

  defaultModel(): string {
    return 'neural';
  }

  price(_capability: Capability, _model: string, usage: Usage): PriceAnswer {
    return lookUpPrice(AZURE_SPEECH_PRICES, 'neural', usage, this.context.clock.now());
  }

  protected pieceLimit(): number {
    return 3000;
  }

  private host(): string {
    if (!AZURE_REGION.test(this.region)) throw this.context.error('azure-speech', 'bad-request', `not an Azure region: ${this.region}`);
    return `https://${this.region}.tts.speech.microsoft.com`;
  }

  override async speak(request: SpeechRequest): Promise<SpeechResult> {
    this.host();
    return super.speak(request);
  }

  protected pieceRequest(piece: string, request: SpeechRequest, _model: string, key: string) {
    const ssml = `<speak version='1.0' xml:lang='${voiceLocale(request.voice)}'><voice name='${escapeXml(request.voice)}'>${escapeXml(piece)}</voice></speak>`;
    return {
      url: `${this.host()}/cognitiveservices/v1`,
      headers: {
        'ocp-apim-subscription-key': key,
        'content-type': 'application/ssml+xml',
        'x-microsoft-outputformat': 'raw-24khz-16bit-mono-pcm',
        'user-agent': 'Durira',
      },
      body: ssml,
    };
  }

  async voices(signal?: AbortSignal): Promise<VoiceChoice[]> {
    const url = `${this.host()}/cognitiveservices/voices/list`;
    const key = await this.context.key(this.descriptor);
    const list = await this.context.call(this.descriptor, 'tts', {}, signal, () =>
      this.context.http.json<AzureVoice[]>('azure-speech', { url, headers: { 'ocp-apim-subscription-key': key, 'user-agent': 'Durira' }, signal }),
    );
    const rows = (Array.isArray(list) ? list : [])
      .filter((v) => v.ShortName && v.Locale && v.VoiceType === 'Neural' && v.Status !== 'Deprecated')
      .map((v) => {
        const choice: VoiceChoice = {
          id: v.ShortName!,
          name: v.DisplayName || v.ShortName!,
          detail: [v.Gender, v.LocaleName].filter(Boolean).join(' · '),
          locales: [...new Set([v.Locale!, ...(v.SecondaryLocaleList ?? [])])],
        };
        const wpm = Number(v.WordsPerMinute);
        if (wpm > 0) choice.wordsPerMinute = wpm;
        return { choice, localeName: v.LocaleName ?? '', gender: v.Gender ?? '' };
      });
    rows.sort(
      (a, b) => collator.compare(a.localeName, b.localeName) || collator.compare(a.gender, b.gender) || collator.compare(a.choice.name, b.choice.name),
    );
    return rows.map((row) => row.choice);
  }
}

const ELEVEN_LIMITS: Record<string, number> = {
  eleven_flash_v2_5: 40000,
  eleven_flash_v2: 30000,
  eleven_multilingual_v2: 10000,
  eleven_v3: 3000,
};
const ELEVEN_BASE = 'https://api.elevenlabs.io';
const ELEVEN_PAGES = 5;

export interface CloneSample {
  bytes: Uint8Array;
  mimeType: string;
  name: string;
}

export interface CloneRequest {
  name: string;
  samples: CloneSample[];
  removeBackgroundNoise?: boolean;
  description?: string;
  signal?: AbortSignal;
}

interface ElevenVoice {
  voice_id?: string;
  name?: string;
  category?: string;
  labels?: Record<string, string>;
}

interface ElevenPage {
  voices?: ElevenVoice[];
  has_more?: boolean;
  next_page_token?: string | null;
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);

export class ElevenLabsVoices extends PieceVoice {
  readonly descriptor = providerDescriptor('elevenlabs');

  defaultModel(): string {
    return 'eleven_flash_v2_5';
  }

  price(_capability: Capability, model: string, usage: Usage): PriceAnswer {
    return lookUpPrice(ELEVENLABS_PRICES, model, usage, this.context.clock.now());
  }

  protected pieceLimit(model: string): number {
    return ELEVEN_LIMITS[model] ?? 3000;
  }

  protected pieceRequest(piece: string, request: SpeechRequest, model: string, key: string) {
    return {
      url: `${ELEVEN_BASE}/v1/text-to-speech/${encodeURIComponent(request.voice)}?output_format=pcm_24000`,
      headers: { 'xi-api-key': key, 'content-type': 'application/json', accept: 'audio/pcm' },
      body: JSON.stringify({ text: piece, model_id: model }),
    };
  }

  async voices(signal?: AbortSignal): Promise<VoiceChoice[]> {
    const key = await this.context.key(this.descriptor);
    const choices: VoiceChoice[] = [];
    let token: string | null = null;
    for (let page = 0; page < ELEVEN_PAGES; page++) {
      const url: string = `${ELEVEN_BASE}/v2/voices?page_size=100${token === null ? '' : `&next_page_token=${encodeURIComponent(token)}`}`;
      const answer: ElevenPage = await this.context.call(this.descriptor, 'tts', {}, signal, () =>
        this.context.http.json<ElevenPage>('elevenlabs', {
          url,
          headers: { 'xi-api-key': key },
          signal,
        }),
      );
      for (const voice of answer.voices ?? []) {
        if (!voice.voice_id) continue;
        const labels = voice.labels ?? {};
        const words = [labels.gender, labels.accent, labels.use_case].filter((w): w is string => Boolean(w)).map(capitalised);
        if (voice.category === 'cloned' || voice.category === 'generated') words.unshift('Your own');
        choices.push({ id: voice.voice_id, name: voice.name || voice.voice_id, detail: words.join(' · ') });
      }
      if (!answer.has_more || !answer.next_page_token) break;
      token = answer.next_page_token;
    }
    return choices;
  }

  async clone(request: CloneRequest): Promise<{ voiceId: string; requiresVerification: boolean }> {
    const context = this.context;
    const name = request.name.trim();
    if (name === '') throw context.error('elevenlabs', 'bad-request', 'a cloned voice needs a name');
    if (request.samples.length === 0) throw context.error('elevenlabs', 'bad-request', 'a cloned voice needs a recording of it');
    const key = await context.key(this.descriptor);
    const form = new FormData();
    form.append('name', name);
    for (const sample of request.samples) form.append('files', new Blob([sample.bytes as BlobPart], { type: sample.mimeType }), sample.name);
    if (request.removeBackgroundNoise) form.append('remove_background_noise', 'true');
    if (request.description) form.append('description', request.description);
    const answer = await context.call(this.descriptor, 'tts', {}, request.signal, () =>
      context.http.json<{ voice_id?: unknown; requires_verification?: unknown }>('elevenlabs', {
        url: `${ELEVEN_BASE}/v1/voices/add`,
        method: 'POST',
        headers: { 'xi-api-key': key },
        body: form,
        signal: request.signal,
      }),
    );
    if (typeof answer.voice_id !== 'string' || answer.voice_id === '') throw context.error('elevenlabs', 'malformed', 'the cloned voice came back with no id');
    return { voiceId: answer.voice_id, requiresVerification: answer.requires_verification === true };
  }
}

export const GEMINI_VOICES: readonly [string, string][] = [
  ['Zephyr', 'Bright'], ['Puck', 'Upbeat'], ['Charon', 'Informative'], ['Kore', 'Firm'], ['Fenrir', 'Excitable'], ['Leda', 'Youthful'],
  ['Orus', 'Firm'], ['Aoede', 'Breezy'], ['Callirrhoe', 'Easy-going'], ['Autonoe', 'Bright'], ['Enceladus', 'Breathy'],
  ['Iapetus', 'Clear'], ['Umbriel', 'Easy-going'], ['Algieba', 'Smooth'], ['Despina', 'Smooth'], ['Erinome', 'Clear'],
  ['Algenib', 'Gravelly'], ['Rasalgethi', 'Informative'], ['Laomedeia', 'Upbeat'], ['Achernar', 'Soft'], ['Alnilam', 'Firm'],
  ['Schedar', 'Even'], ['Gacrux', 'Mature'], ['Pulcherrima', 'Forward'], ['Achird', 'Friendly'], ['Zubenelgenubi', 'Casual'],
  ['Vindemiatrix', 'Gentle'], ['Sadachbia', 'Lively'], ['Sadaltager', 'Knowledgeable'], ['Sulafat', 'Warm'],
];
const GEMINI_PIECE = 4000;

/** The PCM and rate of Gemini's sound: a WAV file, or raw PCM at the type's "rate=" (24000 without one). */
export function geminiSound(mimeType: string, bytes: Uint8Array): { pcm: Uint8Array; rate: number } {
  const wav = readWav(bytes);
  if (wav && wav.sampleRate > 0) return { pcm: wav.pcm, rate: wav.sampleRate };
  const rate = Number(/rate=(\d+)/i.exec(mimeType)?.[1] ?? RATE);
  return { pcm: bytes, rate: rate > 0 ? rate : RATE };
}

export class GeminiVoices implements VoiceAdapter {
  readonly descriptor = providerDescriptor('gemini');
  private readonly gemini: GeminiAdapter;

  constructor(private readonly context: ProviderContext) {
    this.gemini = new GeminiAdapter(context);
  }

  defaultModel(): string {
    return this.gemini.defaultModel('tts');
  }

  price(capability: Capability, model: string, usage: Usage): PriceAnswer {
    return this.gemini.price(capability, model, usage);
  }

  async voices(): Promise<VoiceChoice[]> {
    return GEMINI_VOICES.map(([name, detail]) => ({ id: name, name, detail }));
  }

  async speak(request: SpeechRequest): Promise<SpeechResult> {
    const model = request.model ?? this.defaultModel();
    const spoken: Spoken[] = [];
    for (const piece of piecesOf(this.context, 'gemini', request.text, GEMINI_PIECE)) {
      const body = {
        contents: [{ role: 'user', parts: [{ text: piece }] }],
        generationConfig: { responseModalities: ['AUDIO'], speechConfig: { voiceConfig: { prebuiltVoiceConfig: { voiceName: request.voice } } } },
      };
      const { reading } = await this.gemini.generate(model, 'tts', body, request.signal, { characters: piece.length });
      if (reading.refused) throw this.context.error('gemini', 'refused', `${model} declined (${reading.finish || 'no finish reason'})`);
      const inline = reading.inline.find((part) => part.mimeType.startsWith('audio/')) ?? reading.inline[0];
      if (!inline) throw this.context.error('gemini', 'malformed', `${model} returned no audio`);
      const sound = geminiSound(inline.mimeType, fromBase64(inline.data));
      const usage: Usage = { ...reading.usage, characters: piece.length };
      const record = this.context.record(this, 'tts', model, usage, { stage: request.stage, meter: request.meter, counted: { characters: piece.length } });
      spoken.push({ pcm: sound.pcm, rate: sound.rate, usage, usd: record.usd });
    }
    return take(spoken, this.descriptor, request, model);
  }
}

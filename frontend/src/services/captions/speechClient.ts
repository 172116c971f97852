// The page's side of speech recognition for captions: the speech commands, the accounts that make
// captions (this computer, or a provider account that returns word timings), their cost, cutting a
// sequence's sound into 16 kHz parts and hearing each part.

import { createContext, useContext } from 'react';
import type { Fps, MediaRef } from '../../model/document/project';
import type { SoundEntry } from '../../model/plan/mediaPlan';
import { captionLanguage } from '../../model/captions/languages';
import { cutParts, sampleOfFrame, SPEECH_RATE, type FrameSpan, type SoundPart } from '../../model/captions/soundParts';
import type { SecondsWord } from '../../model/captions/captionClips';
import { PROVIDERS, type Connection } from '../../model/providers/catalogue';
import { withCancel } from '../ipc/cancel';
import { Channel, invoke as nativeInvoke, invokeRaw as nativeInvokeRaw } from '../ipc/client';
import type { DownloadProgress } from '../ipc/commands';
import { librarySoundOpener } from '../media/frameSources';
import { MediaLibrary } from '../media/mediaLibrary';
import type { MediaReader } from '../project/projectHost';
import { estimateCost } from '../providers/estimate';
import type { ProviderContext } from '../providers/context';
import { pageProviderContext } from '../providers/pageContext';
import { TRANSCRIPTION_PROFILES, type TranscriptionAdapter } from '../providers/media/transcription';
import { adapterFor } from '../providers/media/registry';
import { OfflineMixer } from '../sound/offlineMixer';
import { toSpeechFailure, type PackStatus } from '../voice/localVoice';

export interface CaptionAccount {
  readonly id: string;
  readonly title: string;
  readonly connection: Connection;
  readonly partSeconds?: number;
}

export const LOCAL_ACCOUNT: CaptionAccount = { id: 'local', title: 'This computer', connection: 'local', partSeconds: 60 };
export const LOCAL_COST = 'Free: it runs on this computer';
/** Groq's model for languages other than English. */
const GROQ_LANGUAGES_MODEL = 'whisper-large-v3';

export interface Heard {
  readonly text: string;
  readonly words: readonly SecondsWord[];
}

export interface PartsRequest {
  readonly fps: Fps;
  readonly segments: readonly SoundEntry[];
  readonly spans: readonly FrameSpan[];
  readonly media: MediaReader;
  readonly lookup: (mediaId: string) => MediaRef | undefined;
  readonly signal?: AbortSignal;
  readonly onMixed?: (frames: number) => void;
  readonly partSeconds?: number;
}

export interface CaptionsService {
  accounts(): Promise<CaptionAccount[]>;
  cost(account: CaptionAccount, seconds: number, parts: number, language: string): string;
  parts(request: PartsRequest): AsyncGenerator<SoundPart>;
  recognise(accountId: string, part: SoundPart, index: number, signal: AbortSignal | undefined, language: string): Promise<Heard>;
  finish(accountId: string): Promise<void>;
  pack(language: string): Promise<PackStatus>;
  downloadPack(language: string, progress: (held: number, total: number) => void, signal?: AbortSignal): Promise<void>;
}

type Invoke = typeof nativeInvoke;
type InvokeRaw = typeof nativeInvokeRaw;

/** The speech commands for caption packs. */
export function speechCommands(invoke: Invoke = nativeInvoke, invokeRaw: InvokeRaw = nativeInvokeRaw) {
  const failing = <T>(call: Promise<T>): Promise<T> =>
    call.catch((reason: unknown) => {
      throw toSpeechFailure(reason);
    });
  return {
    status: (pack: 'captions' | 'whisper'): Promise<PackStatus> =>
      failing(invoke('speech_status', { pack })).then((s) => ({ runtime: s.runtime, bytes: s.packBytes, held: s.packHeld, ready: s.packReady })),
    async download(pack: 'captions' | 'whisper', onProgress: (held: number, total: number) => void, signal?: AbortSignal): Promise<void> {
      if (signal?.aborted) throw signal.reason;
      const progress = new Channel<DownloadProgress>((message) => onProgress(message.held, message.total));
      const onAbort = () => void invoke('speech_stop_download').catch(() => {});
      signal?.addEventListener('abort', onAbort, { once: true });
      try {
        await invoke('speech_download', { pack, progress });
      } catch (reason) {
        if (signal?.aborted) throw signal.reason;
        throw toSpeechFailure(reason);
      } finally {
        signal?.removeEventListener('abort', onAbort);
      }
    },
    recognise: (wav: Uint8Array, signal: AbortSignal | undefined, pack: string, language: string): Promise<Heard> =>
      withCancel({ signal, rejectOnAbort: true, call: () => failing(invokeRaw('speech_recognise', wav, { headers: { 'x-durira-pack': pack, 'x-durira-language': language } })) }),
    end: () => failing(invoke('speech_end')).then(() => undefined),
  };
}

/** A provider that hears speech and whose default model returns word timings. */
const timedProviders = () => PROVIDERS.filter((p) => {
  const profile = TRANSCRIPTION_PROFILES[p.id];
  return p.capabilities.includes('asr') && profile !== undefined && profile.wordTimingModels.includes(profile.defaultModel);
});

/** The recognition model a provider uses for a language; none for its default. */
export const modelFor = (provider: string, language: string) => (provider === 'groq' && language !== 'en' ? GROQ_LANGUAGES_MODEL : undefined);

/** Mono 16 kHz sound of one span through its own offline mixer (a mixer renders in order without gaps). */
function spanSound(request: PartsRequest, open: ReturnType<typeof librarySoundOpener>) {
  return (span: FrameSpan) => {
    const mixer = new OfflineMixer(request.segments.filter((s) => s.to > span.from && s.from < span.to), request.fps, open, { sampleRate: SPEECH_RATE, channels: 1 });
    return {
      async render(from: number, to: number) {
        const buffer = await mixer.render(from, to);
        const length = sampleOfFrame(to, request.fps, SPEECH_RATE) - sampleOfFrame(from, request.fps, SPEECH_RATE);
        return buffer.getChannelData(0).slice(0, Math.max(0, length));
      },
      close: () => mixer.close(),
    };
  };
}

export function createCaptionsService(context: () => ProviderContext = pageProviderContext, commands = speechCommands()): CaptionsService {
  return {
    async accounts() {
      const status = await commands.status('captions').catch(() => null);
      const found: CaptionAccount[] = status?.runtime ? [LOCAL_ACCOUNT] : [];
      for (const provider of timedProviders()) {
        const usable = provider.keyAccount === null || (await context().vault.has(provider.keyAccount));
        if (usable) found.push({ id: provider.id, title: provider.title, connection: provider.connection });
      }
      return found;
    },
    cost(account, seconds, parts, language) {
      if (account.id === LOCAL_ACCOUNT.id) return LOCAL_COST;
      const adapter = adapterFor(context(), account.id, 'asr');
      return estimateCost(adapter, 'asr', { requests: parts, audioSeconds: seconds }, modelFor(account.id, language), context()).summary;
    },
    async *parts(request) {
      const library = new MediaLibrary(request.media);
      try {
        const open = librarySoundOpener(library, request.lookup);
        yield* cutParts(request.spans, request.fps, spanSound(request, open), { partSeconds: request.partSeconds, signal: request.signal, onMixed: request.onMixed });
      } finally {
        library.close();
      }
    },
    async recognise(accountId, part, index, signal, language) {
      if (accountId === LOCAL_ACCOUNT.id) return commands.recognise(part.wav, signal, captionLanguage(language).pack, captionLanguage(language).code);
      const adapter = adapterFor(context(), accountId, 'asr') as unknown as TranscriptionAdapter;
      const model = modelFor(accountId, language);
      const heard = await adapter.transcribe({
        audio: part.wav, mimeType: 'audio/wav', fileName: `durira-captions-${index + 1}.wav`, language, durationSeconds: part.seconds, signal,
        stage: 'captions', ...(model ? { model } : {}),
      });
      return { text: heard.text, words: heard.words };
    },
    finish: (accountId) => (accountId === LOCAL_ACCOUNT.id ? commands.end() : Promise.resolve()),
    pack: (language) => commands.status(captionLanguage(language).pack),
    downloadPack: (language, progress, signal) => commands.download(captionLanguage(language).pack, progress, signal),
  };
}

let shared: CaptionsService | null = null;

export function captionsService(): CaptionsService {
  shared ??= createCaptionsService();
  return shared;
}

/** A test may hand the page's components another service. */
export const CaptionsServiceContext = createContext<CaptionsService | null>(null);

export function useCaptionsService(): CaptionsService {
  return useContext(CaptionsServiceContext) ?? captionsService();
}

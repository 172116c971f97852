// The recognition host: which accounts turn speech into timed words (this computer, or a provider), what
// a run costs, cutting a sequence's sound into parts and hearing each one, and the captions speech pack.
// It stands on the captions' speech client, made once on first use and shared by the studios and tools.

import { createContext, useContext } from 'react';
import type { MediaRef, Sequence } from '../../model/document/project';
import type { SoundEntry } from '../../model/plan/mediaPlan';
import type { FrameSpan, SoundPart } from '../../model/captions/soundParts';
import { PROVIDERS } from '../../model/providers/catalogue';
import { createCaptionsService, LOCAL_ACCOUNT, LOCAL_COST, modelFor, speechCommands, type CaptionAccount, type Heard } from '../captions/speechClient';
import { invoke as nativeInvoke } from '../ipc/client';
import type { MediaReader } from '../project/projectHost';
import type { ProviderContext } from '../providers/context';
import { estimateCost } from '../providers/estimate';
import { adapterFor } from '../providers/media/registry';
import { pageProviderContext } from '../providers/pageContext';
import type { PackStatus } from '../voice/localVoice';
import { costWords } from './host';

export type RecognitionAccount = CaptionAccount;
export { LOCAL_ACCOUNT };

export interface RecognitionSound {
  readonly sequence: Pick<Sequence, 'fps'>;
  readonly segments: readonly SoundEntry[];
  readonly spans: readonly FrameSpan[];
  readonly media: MediaReader;
  readonly lookup: (mediaId: string) => MediaRef | undefined;
}

export interface PartsOptions {
  readonly signal?: AbortSignal;
  /** Frames of sound mixed so far. */
  readonly onMixed?: (frames: number) => void;
  /** The account's longest part; 600 s when not given. */
  readonly partSeconds?: number;
}

export interface RecognitionHost {
  accounts(): Promise<RecognitionAccount[]>;
  cost(account: string, audioSeconds: number, requests: number, language: string): string;
  parts(sound: RecognitionSound, options?: PartsOptions): AsyncGenerator<SoundPart>;
  recognise(account: string, part: SoundPart, index: number, signal: AbortSignal | undefined, language: string): Promise<Heard>;
  finish(account: string): Promise<void>;
  pack(language: string): Promise<PackStatus>;
  downloadPack(language: string, progress: (held: number, total: number) => void, signal?: AbortSignal): Promise<void>;
}

export interface RecognitionHostDeps {
  context?: () => ProviderContext;
  commands?: ReturnType<typeof speechCommands>;
  invoke?: typeof nativeInvoke;
}

const hearsSpeech = (provider: string) => PROVIDERS.find((p) => p.id === provider)?.capabilities.includes('asr') ?? false;

function recognitionProvider(account: string): string {
  if (!hearsSpeech(account)) throw new Error(`${account} does not make captions here`);
  return account;
}

export function createRecognitionHost(deps: RecognitionHostDeps = {}): RecognitionHost {
  const context = deps.context ?? pageProviderContext;
  const invoke = deps.invoke ?? nativeInvoke;
  const speech = createCaptionsService(context, deps.commands ?? speechCommands());
  // Asked at the first recognition through a provider; this build never names a substitute service.
  let standIn: Promise<unknown> | null = null;

  return {
    accounts: () => speech.accounts(),

    cost(account, audioSeconds, requests, language) {
      if (account === LOCAL_ACCOUNT.id) return LOCAL_COST;
      const provider = recognitionProvider(account);
      const ctx = context();
      const adapter = adapterFor(ctx, provider, 'asr');
      const usage = { requests, audioSeconds };
      const model = modelFor(provider, language);
      const estimate = estimateCost(adapter, 'asr', usage, model, ctx);
      return costWords(adapter.descriptor, estimate, adapter.price('asr', model ?? adapter.defaultModel('asr'), usage).known);
    },

    parts: (sound, options = {}) =>
      speech.parts({ fps: sound.sequence.fps, segments: sound.segments, spans: sound.spans, media: sound.media, lookup: sound.lookup, ...options }),

    async recognise(account, part, index, signal, language) {
      if (account !== LOCAL_ACCOUNT.id) {
        recognitionProvider(account);
        await (standIn ??= invoke('studio_stand_in').catch(() => null));
      }
      return speech.recognise(account, part, index, signal, language);
    },

    finish: (account) => speech.finish(account),
    pack: (language) => speech.pack(language),
    downloadPack: (language, progress, signal) => speech.downloadPack(language, progress, signal),
  };
}

let shared: RecognitionHost | null = null;

/** The page's one recognition host, made on first use. */
export function recognitionHost(): RecognitionHost {
  return (shared ??= createRecognitionHost());
}

/** A test may hand the page's components another host. */
export const RecognitionHostContext = createContext<RecognitionHost | null>(null);

export function useRecognitionHost(): RecognitionHost {
  return useContext(RecognitionHostContext) ?? recognitionHost();
}

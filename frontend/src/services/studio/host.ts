// The studio host: the one way the studios reach the user's accounts, language models, voices, stock
// clips and their drafts. Made once on first use; a component asks for it through `useStudioHost`.

import { createContext, useContext } from 'react';
import { PROVIDERS, type Capability, type Connection, type ProviderDescriptor } from '../../model/providers/catalogue';
import { moneyText, type Usage } from '../../model/providers/pricing';
import { LOCAL_COST } from '../captions/speechClient';
import { invoke as nativeInvoke, listen as nativeListen } from '../ipc/client';
import type { AppEvents, Consent, ImportedFile } from '../ipc/commands';
import { AnthropicAdapter } from '../providers/adapters/anthropic';
import type { TextAdapter } from '../providers/adapters/common';
import { GeminiAdapter } from '../providers/adapters/gemini';
import { OpenAiCompatibleAdapter, PROFILES } from '../providers/adapters/openaiCompatible';
import { makeBridgeFetch, type FetchLike } from '../providers/bridge';
import { loadSettings } from '../providers/connectionSettings';
import type { ProviderContext } from '../providers/context';
import { estimateCost } from '../providers/estimate';
import { testProvider } from '../providers/keyTest';
import { adapterFor, type CapabilityAdapter } from '../providers/media/registry';
import type { StockAdapter } from '../providers/media/stock';
import { AzureSpeechVoices, ElevenLabsVoices, GeminiVoices, type CloneRequest, type SpeechRequest, type SpeechResult, type VoiceAdapter, type VoiceChoice } from '../providers/media/voices';
import { pageProviderContext } from '../providers/pageContext';

export interface AccountEntry {
  readonly id: string;
  readonly title: string;
  readonly connection: Connection;
}

/** The usable accounts by what they do, each list in the catalogue's order. */
export interface StudioAccounts {
  readonly llm: AccountEntry[];
  readonly stock: AccountEntry[];
  readonly voice: AccountEntry[];
}

/** What `llm` builds: a text adapter, or the voice or stock adapter of a provider that has no text model. */
export type StudioAdapter = TextAdapter | VoiceAdapter | StockAdapter;

export interface CloneResult {
  voiceId: string;
  requiresVerification: boolean;
}

export interface ConsentRecord {
  account: string;
  voiceId: string;
  name: string;
  consent: Consent;
}

/** A picture's bytes and their media type, as a thumbnail came. */
export interface Picture {
  readonly bytes: Uint8Array;
  readonly type: string;
}

export type FetchProgress = (held: number, total: number | null) => void;

export interface StudioHost {
  accounts(): Promise<StudioAccounts>;
  llm(provider: string): StudioAdapter;
  stock(): Promise<StockAdapter[]>;
  voices(provider: string, signal?: AbortSignal): Promise<VoiceChoice[]>;
  speak(provider: string, request: SpeechRequest): Promise<SpeechResult>;
  clones(provider: string): boolean;
  cloneVoice(provider: string, request: CloneRequest): Promise<CloneResult>;
  keepConsent(record: ConsentRecord): Promise<null>;
  cost(provider: string, capability: Capability, usage: Usage): string;
  thumb(address: string, signal?: AbortSignal): Promise<Picture | null>;
  fetchClip(address: string, name: string, progress: FetchProgress, signal?: AbortSignal): Promise<ImportedFile>;
  readState(name?: string): Promise<string | null>;
  writeState(state: string | null, name?: string): Promise<null>;
}

export const DEFAULT_STUDIO = 'story';
export const VOICE_CACHE_PREFIX = 'durira:voices:';
export const VOICE_CACHE_MS = 86400000;
export const CLIP_MAX_BYTES = 536870912;
export const LOCAL_TEST_MS = 2000;
export const FREE_WITHIN = 'Free within your free tier';
export const FREE_OVER = 'More than your free tier allows: ';

const CLONING = new Set(['elevenlabs']);

export interface StudioHostDeps {
  context?: () => ProviderContext;
  invoke?: typeof nativeInvoke;
  listen?: (event: 'media-fetch', handler: (payload: AppEvents['media-fetch']) => void) => () => void;
  fetch?: FetchLike;
  storage?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
  now?: () => number;
  /** Whether a language model on this computer answers its connection test before the signal fires. */
  localWorks?: (provider: string, signal: AbortSignal) => Promise<boolean>;
}

function describe(provider: string): ProviderDescriptor | undefined {
  return PROVIDERS.find((p) => p.id === provider);
}

const cannotUse = (provider: string) => new Error(`the Story Studio cannot use ${provider}`);

/** Whether the adapter writes text. */
export function writes(adapter: StudioAdapter): adapter is TextAdapter {
  return 'complete' in adapter;
}

function speaks(adapter: StudioAdapter): adapter is VoiceAdapter {
  return 'speak' in adapter && 'voices' in adapter;
}

function hasClone(adapter: StudioAdapter): adapter is VoiceAdapter & { clone(request: CloneRequest): Promise<CloneResult> } {
  return 'clone' in adapter && typeof (adapter as { clone?: unknown }).clone === 'function';
}

/** A voice list as it stands in local storage, when it still counts at `now`. */
export function cachedVoices(text: string | null, now: number): VoiceChoice[] | null {
  if (text === null) return null;
  try {
    const entry: unknown = JSON.parse(text);
    if (typeof entry !== 'object' || entry === null) return null;
    const { at, voices } = entry as { at?: unknown; voices?: unknown };
    if (typeof at !== 'number' || !Array.isArray(voices) || !(now - at < VOICE_CACHE_MS)) return null;
    return voices as VoiceChoice[];
  } catch {
    return null;
  }
}

function abortError(): DOMException {
  return new DOMException('The request was cancelled.', 'AbortError');
}

/** Runs `work` with a signal that fires after `ms`; a test still running then counts as not working. */
async function withinTime(ms: number, work: (signal: AbortSignal) => Promise<boolean>): Promise<boolean> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  const late = new Promise<boolean>((resolve) => {
    timer = setTimeout(() => {
      controller.abort();
      resolve(false);
    }, ms);
  });
  try {
    return await Promise.race([work(controller.signal).catch(() => false), late]);
  } finally {
    clearTimeout(timer);
  }
}

export function createStudioHost(deps: StudioHostDeps = {}): StudioHost {
  const context = deps.context ?? pageProviderContext;
  const invoke = deps.invoke ?? nativeInvoke;
  const listen = deps.listen ?? ((event, handler) => nativeListen(event, handler));
  const fetch = deps.fetch ?? makeBridgeFetch();
  const storage = deps.storage ?? localStorage;
  const now = deps.now ?? Date.now;
  const localWorks =
    deps.localWorks ?? (async (provider: string, signal: AbortSignal) => (await testProvider(context(), provider, { signal })).result === 'works');
  let fetches = 0;

  // The substitute service is asked once; this build never names one, and a failure counts as none.
  let standIn: string | null = null;
  const standInAsked: Promise<string | null> = invoke('studio_stand_in')
    .then((answer) => (standIn = typeof answer === 'string' ? answer : null))
    .catch(() => null);

  const llm = (provider: string): StudioAdapter => {
    const ctx = context();
    switch (provider) {
      case 'anthropic':
        return new AnthropicAdapter(ctx);
      case 'gemini':
        return new GeminiAdapter(ctx);
      case 'azure-speech':
        return new AzureSpeechVoices(ctx, loadSettings(provider, storage).region ?? 'eastus');
      case 'elevenlabs':
        return new ElevenLabsVoices(ctx);
      case 'pexels':
      case 'pixabay':
        return adapterFor(ctx, provider, 'stock') as unknown as StockAdapter;
    }
    const profile = PROFILES[provider];
    if (profile) return new OpenAiCompatibleAdapter(ctx, profile);
    throw cannotUse(provider);
  };

  /** The provider's voice adapter, or null when it has none. */
  const voiceAdapter = (provider: string): VoiceAdapter | null => {
    if (provider === 'gemini') return new GeminiVoices(context());
    const adapter = llm(provider);
    return speaks(adapter) ? adapter : null;
  };

  const usable = async (descriptor: ProviderDescriptor): Promise<boolean> => {
    if (descriptor.keyAccount) return context().vault.has(descriptor.keyAccount).catch(() => false);
    if (descriptor.connection === 'local' && descriptor.capabilities.includes('llm') && standIn === null) {
      return withinTime(LOCAL_TEST_MS, (signal) => localWorks(descriptor.id, signal));
    }
    return true;
  };

  const accountsOf = async (capability: Capability): Promise<AccountEntry[]> => {
    const offered = PROVIDERS.filter((p) => p.capabilities.includes(capability));
    const kept = await Promise.all(offered.map(usable));
    return offered.filter((_, at) => kept[at]).map(({ id, title, connection }) => ({ id, title, connection }));
  };

  const cacheKey = (provider: string) => `${VOICE_CACHE_PREFIX}${provider}`;
  const readCache = (provider: string, at: number): VoiceChoice[] | null => {
    try {
      return cachedVoices(storage.getItem(cacheKey(provider)), at);
    } catch {
      return null;
    }
  };

  return {
    async accounts() {
      await standInAsked;
      const [llmAccounts, stock, voice] = await Promise.all([accountsOf('llm'), accountsOf('stock'), accountsOf('tts')]);
      return { llm: llmAccounts, stock, voice };
    },

    llm,

    async stock() {
      await standInAsked;
      const accounts = await accountsOf('stock');
      return accounts.map((account) => llm(account.id) as StockAdapter);
    },

    async voices(provider, signal) {
      const at = now();
      const cached = readCache(provider, at);
      if (cached) return cached;
      await standInAsked;
      const adapter = voiceAdapter(provider);
      if (!adapter) return [];
      const voices = await adapter.voices(signal);
      try {
        storage.setItem(cacheKey(provider), JSON.stringify({ at, voices }));
      } catch {
        // a full or refused storage only costs asking again
      }
      return voices;
    },

    async speak(provider, request) {
      await standInAsked;
      const adapter = voiceAdapter(provider);
      if (!adapter) throw new Error(`${provider} does not speak`);
      return adapter.speak(request);
    },

    clones: (provider) => CLONING.has(provider),

    async cloneVoice(provider, request) {
      await standInAsked;
      const adapter = CLONING.has(provider) ? llm(provider) : null;
      if (!adapter || !hasClone(adapter)) throw new Error(`${provider} does not clone a voice`);
      const result = await adapter.clone(request);
      try {
        storage.removeItem(cacheKey(provider));
      } catch {
        // an entry that cannot be removed ages out within a day
      }
      return result;
    },

    keepConsent: (record) => invoke('voice_clone_keep', record),

    cost(provider, capability, usage) {
      const descriptor = describe(provider);
      if (!descriptor) throw new Error(`there is no provider ${provider}`);
      if (descriptor.connection === 'local') return LOCAL_COST;
      const ctx = context();
      const adapter: CapabilityAdapter = adapterFor(ctx, provider, capability, loadSettings(provider, storage));
      const estimate = estimateCost(adapter, capability, usage, undefined, ctx);
      return costWords(descriptor, estimate, adapter.price(capability, adapter.defaultModel(capability), usage).known);
    },

    async thumb(address, signal) {
      try {
        // The bytes, not a blob: a blob is kept by the browser, and reading it back costs a round trip there.
        const answer = await fetch(address, { signal });
        return answer.ok ? { bytes: new Uint8Array(await answer.arrayBuffer()), type: answer.headers.get('content-type') ?? '' } : null;
      } catch (failure) {
        if (signal?.aborted) throw failure;
        return null;
      }
    },

    async fetchClip(address, name, progress, signal) {
      const id = ++fetches;
      if (signal?.aborted) throw abortError();
      const stop = listen('media-fetch', (payload) => {
        if (payload.id === id) progress(payload.held, payload.total);
      });
      const onAbort = () => void invoke('media_fetch_cancel', { id }).catch(() => {});
      signal?.addEventListener('abort', onAbort, { once: true });
      try {
        return await invoke('media_fetch', { id, url: address, name, maxBytes: CLIP_MAX_BYTES });
      } finally {
        signal?.removeEventListener('abort', onAbort);
        stop();
      }
    },

    readState: (name = DEFAULT_STUDIO) => invoke('studio_state_read', { name }),
    writeState: (state, name = DEFAULT_STUDIO) => invoke('studio_state_write', { name, state }),
  };
}

/** The cost estimate in the studios' words. */
export function costWords(
  descriptor: Pick<ProviderDescriptor, 'connection'>,
  estimate: { usd: number; freeTier: string; summary: string },
  priceKnown: boolean,
): string {
  if (descriptor.connection === 'local') return LOCAL_COST;
  if (descriptor.connection === 'free-tier') {
    return estimate.freeTier === 'over' ? FREE_OVER + estimate.summary.replace(/^Free tier: /, '') : FREE_WITHIN;
  }
  return `${priceKnown ? 'About' : 'Up to'} ${moneyText(estimate.usd)}`;
}

let shared: StudioHost | null = null;

/** The page's one studio host, made on first use. */
export function studioHost(): StudioHost {
  return (shared ??= createStudioHost());
}

/** A test may hand the page's components another host. */
export const StudioHostContext = createContext<StudioHost | null>(null);

export function useStudioHost(): StudioHost {
  return useContext(StudioHostContext) ?? studioHost();
}

// Which adapter serves a provider for a capability, made with the connection's settings.

import type { Capability } from '../../../model/providers/catalogue';
import type { ConnectionSettings } from '../../../model/providers/connections';
import type { PriceAnswer, Usage } from '../../../model/providers/pricing';
import { AnthropicAdapter } from '../adapters/anthropic';
import { GeminiAdapter } from '../adapters/gemini';
import { openAiCompatible } from '../adapters/openaiCompatible';
import type { PricedAdapter, ProviderContext } from '../context';
import { BflPictures, FalPictures, ReplicatePictures } from './pictureJobs';
import { CloudflarePictures, GeminiPictures, OpenAiPictures } from './pictures';
import { PexelsStock, PixabayStock } from './stock';
import { GeminiTranscription, OpenAiTranscription } from './transcription';
import { AzureSpeechVoices, ElevenLabsVoices, GeminiVoices } from './voices';

export interface CapabilityAdapter extends PricedAdapter {
  defaultModel(capability: Capability): string;
  price(capability: Capability, model: string, usage: Usage): PriceAnswer;
}

type Maker = (context: ProviderContext, settings: ConnectionSettings) => CapabilityAdapter;

const MAKERS: Record<Capability, Record<string, Maker>> = {
  llm: {},
  image: {
    gemini: (c) => new GeminiPictures(c),
    bfl: (c) => new BflPictures(c),
    replicate: (c) => new ReplicatePictures(c),
    fal: (c) => new FalPictures(c),
    cloudflare: (c, s) => new CloudflarePictures(c, s.accountId ?? ''),
    openai: (c) => new OpenAiPictures(c, 'openai'),
  },
  tts: {
    gemini: (c) => new GeminiVoices(c),
    'azure-speech': (c, s) => new AzureSpeechVoices(c, s.region ?? 'eastus'),
    elevenlabs: (c) => new ElevenLabsVoices(c),
  },
  asr: {
    gemini: (c) => new GeminiTranscription(c),
    groq: (c) => new OpenAiTranscription(c, 'groq'),
    openai: (c) => new OpenAiTranscription(c, 'openai'),
  },
  stock: { pexels: (c) => new PexelsStock(c), pixabay: (c) => new PixabayStock(c) },
};

/** The adapter of a provider for a capability it has. */
export function adapterFor(context: ProviderContext, provider: string, capability: Capability, settings: ConnectionSettings = {}): CapabilityAdapter {
  if (capability === 'llm') {
    if (provider === 'gemini') return new GeminiAdapter(context);
    if (provider === 'anthropic') return new AnthropicAdapter(context);
    return openAiCompatible(context, provider);
  }
  const make = MAKERS[capability][provider];
  if (!make) throw new Error(`${provider} has no ${capability} adapter`);
  return make(context, settings);
}

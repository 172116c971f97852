// Price tables of pictures, voices, transcriptions and stock searches, and the rules that pick an entry.

import type { PriceAnswer, PriceEntry, PriceTable, Usage } from './pricing';

const perPicture = (perImage: number, source: string): PriceEntry => ({ perImage, source });

/** Gemini picture prices per size class, in the order "512", "1K", "2K", "4K". */
export const GEMINI_PICTURE_PRICES: Record<string, readonly [number, number, number, number]> = {
  'gemini-3.1-flash-image': [0.045, 0.067, 0.101, 0.151],
  'gemini-nano-banana-2.1': [0.0336, 0.0336, 0.0504, 0.113],
};
export const GEMINI_PICTURE_DEFAULT = 'gemini-3.1-flash-image';

/** The size class of a picture's megapixels: 0 "512", 1 "1K", 2 "2K", 3 "4K". */
export function geminiSizeClassOf(megapixels: number): 0 | 1 | 2 | 3 {
  if (megapixels <= 0.3) return 0;
  if (megapixels <= 1.1) return 1;
  if (megapixels <= 4.3) return 2;
  return 3;
}

export function geminiPicturePrice(model: string, usage: Usage): PriceAnswer {
  const id = model.trim().toLowerCase();
  const known = Object.hasOwn(GEMINI_PICTURE_PRICES, id);
  const prices = GEMINI_PICTURE_PRICES[known ? id : GEMINI_PICTURE_DEFAULT];
  const pictures = usage.images ?? 0;
  const each = pictures > 0 ? (usage.megapixels ?? 0) / pictures : 0;
  return { usd: pictures * prices[geminiSizeClassOf(each)], known, sources: ['Gemini image list price'] };
}

export const BFL_PRICES: PriceTable = {
  'flux-2-klein-4b': { perFirstMegapixel: 0.014, perExtraMegapixel: 0.001, source: 'BFL list price' },
  'flux-2-pro': { perFirstMegapixel: 0.03, perExtraMegapixel: 0.03, source: 'BFL list price' },
};
export const REPLICATE_PRICES: PriceTable = { 'black-forest-labs/flux-schnell': perPicture(0.003, 'Replicate list price') };
export const FAL_PRICES: PriceTable = { 'fal-ai/flux/schnell': { perMegapixel: 0.003, source: 'fal list price' } };
export const CLOUDFLARE_PRICES: PriceTable = { '@cf/black-forest-labs/flux-1-schnell': { perKNeurons: 0.011, source: 'Workers AI list price' } };

/** OpenAI picture prices: square up to 1.1 megapixels a picture, else oblong. */
export const OPENAI_PICTURE_PRICES: Record<string, { square: number; oblong: number }> = { 'gpt-image-2': { square: 0.053, oblong: 0.041 } };

export function openAiPicturePrice(model: string, usage: Usage): PriceAnswer {
  const id = model.trim().toLowerCase();
  const pictures = usage.images ?? 0;
  const sources = ['OpenAI image list price'];
  if (!Object.hasOwn(OPENAI_PICTURE_PRICES, id)) {
    const dearest = Math.max(...Object.values(OPENAI_PICTURE_PRICES).map((p) => p.square));
    return { usd: pictures * dearest, known: false, sources };
  }
  const price = OPENAI_PICTURE_PRICES[id];
  const square = pictures > 0 && (usage.megapixels ?? 0) / pictures <= 1.1;
  return { usd: pictures * (square ? price.square : price.oblong), known: true, sources };
}

/** Cloudflare's neurons for one picture. */
export function cloudflareNeurons(width: number, height: number, steps: number): number {
  return Math.ceil(width / 512) * Math.ceil(height / 512) * 4.8 + steps * 9.6;
}

export const AZURE_SPEECH_PRICES: PriceTable = { neural: { perMChars: 16, source: 'Azure Speech neural list price' } };

const eleven = (perMChars: number): PriceEntry => ({ perMChars, source: 'ElevenLabs API list price' });
export const ELEVENLABS_PRICES: PriceTable = {
  eleven_flash_v2_5: eleven(50),
  eleven_flash_v2: eleven(50),
  eleven_turbo_v2_5: eleven(50),
  eleven_turbo_v2: eleven(50),
  eleven_multilingual_v2: eleven(100),
  eleven_v3: eleven(100),
};

const geminiTokens = (inputPerMTok: number, outputPerMTok: number, cacheReadPerMTok?: number): PriceEntry =>
  cacheReadPerMTok === undefined
    ? { inputPerMTok, outputPerMTok, source: 'Gemini list price' }
    : { inputPerMTok, outputPerMTok, cacheReadPerMTok, source: 'Gemini list price' };

export const GEMINI_VOICE_PRICES: PriceTable = {
  'gemini-3.8-flash-tts': { ...geminiTokens(0.5, 9), until: '2027-01-01T00:00:00Z', next: geminiTokens(1, 18) },
  'gemini-2.5-flash-preview-tts': geminiTokens(0.5, 10),
};
export const GEMINI_TRANSCRIPTION_PRICES: PriceTable = {
  'gemini-2.5-flash': geminiTokens(1, 2.5, 0.1),
  'gemini-2.5-flash-lite': geminiTokens(0.3, 0.4, 0.03),
  'gemini-3-flash-preview': geminiTokens(1, 3, 0.1),
};

/** Gemini speech counts tokens from the characters when the provider reported none. */
export function geminiVoiceUsage(usage: Usage): Usage {
  if ((usage.inputTokens ?? 0) > 0 || (usage.outputTokens ?? 0) > 0) return usage;
  const characters = usage.characters ?? 0;
  return { ...usage, inputTokens: characters / 4, outputTokens: (characters / 14) * 32 };
}

/** Gemini recognition counts 32 input tokens a second of audio when the provider reported none. */
export function geminiTranscriptionUsage(usage: Usage): Usage {
  if ((usage.inputTokens ?? 0) > 0 || (usage.outputTokens ?? 0) > 0) return usage;
  return { ...usage, inputTokens: (usage.audioSeconds ?? 0) * 32 };
}

const perHour = (perAudioHour: number, source: string): PriceEntry => ({ perAudioHour, source });
export const GROQ_TRANSCRIPTION_PRICES: PriceTable = {
  'whisper-large-v3-turbo': perHour(0.04, 'Groq list price'),
  'whisper-large-v3': perHour(0.111, 'Groq list price'),
};
export const OPENAI_TRANSCRIPTION_PRICES: PriceTable = {
  'whisper-1': perHour(0.36, 'OpenAI list price'),
  'gpt-transcribe': perHour(0.27, 'OpenAI list price'),
};

export const STOCK_PRICES: PriceTable = {
  'pexels-videos': { perRequest: 0, source: 'Pexels API is free' },
  'pixabay-videos': { perRequest: 0, source: 'Pixabay API is free' },
};


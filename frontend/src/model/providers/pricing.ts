// What a call costs: price entries, looking a model up in its table, the money text, and the
// estimate of a planned run against the free tier's windows.

import type { Capability, CeilingUnit, ProviderDescriptor } from './catalogue';
import { DAY_MS } from './catalogue';
import { applies, grouped, periodWord, usedIn, type UsedEntry } from './ceilings';

export interface Usage {
  requests?: number;
  inputTokens?: number;
  outputTokens?: number;
  cacheReadTokens?: number;
  cacheWriteTokens?: number;
  characters?: number;
  images?: number;
  megapixels?: number;
  audioSeconds?: number;
  neurons?: number;
}

export interface PriceEntry {
  inputPerMTok?: number;
  outputPerMTok?: number;
  cacheReadPerMTok?: number;
  cacheWritePerMTok?: number;
  perMChars?: number;
  perImage?: number;
  perMegapixel?: number;
  perFirstMegapixel?: number;
  perExtraMegapixel?: number;
  perAudioHour?: number;
  perKNeurons?: number;
  perRequest?: number;
  source: string;
  until?: string;
  next?: PriceEntry;
}

export type PriceTable = Record<string, PriceEntry>;

export interface PriceAnswer {
  usd: number;
  known: boolean;
  sources: string[];
}

const n = (value: number | undefined) => value ?? 0;

export function costOf(usage: Usage, entry: PriceEntry): number {
  let usd = 0;
  const pictures = n(usage.images);
  if (pictures > 0 && (entry.perFirstMegapixel !== undefined || entry.perExtraMegapixel !== undefined)) {
    const each = Math.max(1, Math.ceil(n(usage.megapixels) / pictures - 1e-9));
    usd += pictures * (n(entry.perFirstMegapixel) + (each - 1) * n(entry.perExtraMegapixel));
  }
  const input = n(entry.inputPerMTok);
  usd +=
    (n(usage.inputTokens) * input +
      n(usage.outputTokens) * n(entry.outputPerMTok) +
      n(usage.cacheReadTokens) * (entry.cacheReadPerMTok ?? input) +
      n(usage.cacheWriteTokens) * (entry.cacheWritePerMTok ?? input) +
      n(usage.characters) * n(entry.perMChars)) /
    1000000;
  usd +=
    pictures * n(entry.perImage) +
    n(usage.megapixels) * n(entry.perMegapixel) +
    (n(usage.audioSeconds) / 3600) * n(entry.perAudioHour) +
    (n(usage.neurons) / 1000) * n(entry.perKNeurons) +
    n(usage.requests) * n(entry.perRequest);
  return usd;
}

export function entryInForce(entry: PriceEntry, now: number): PriceEntry {
  let current = entry;
  while (current.until !== undefined && current.next && now >= Date.parse(current.until)) current = current.next;
  return current;
}

/** The table's key for a model: the exact id, else the longest key that, followed by "-", begins it. */
export function priceKey(table: PriceTable, model: string): string | null {
  const id = model.trim().toLowerCase();
  if (Object.hasOwn(table, id)) return id;
  let best: string | null = null;
  for (const key of Object.keys(table)) if (id.startsWith(`${key}-`) && (best === null || key.length > best.length)) best = key;
  return best;
}

/** A model's price; a model missing from the table is priced as the dearest entry, known false. */
export function lookUpPrice(table: PriceTable, model: string, usage: Usage, now: number): PriceAnswer {
  const key = priceKey(table, model);
  if (key !== null) {
    const entry = entryInForce(table[key], now);
    return { usd: costOf(usage, entry), known: true, sources: [entry.source] };
  }
  let dearest: PriceAnswer = { usd: 0, known: false, sources: [] };
  for (const raw of Object.values(table)) {
    const entry = entryInForce(raw, now);
    const usd = costOf(usage, entry);
    if (dearest.sources.length === 0 || usd > dearest.usd) dearest = { usd: Math.max(0, usd), known: false, sources: [entry.source] };
  }
  return dearest;
}

export const LOCAL_PRICE: PriceAnswer = { usd: 0, known: true, sources: ['runs on this computer'] };

/** Weekdays (UTC) 01:00 to 04:00 and 06:00 to 10:00. */
export function isDeepSeekPeak(now: number): boolean {
  const date = new Date(now);
  const day = date.getUTCDay();
  if (day === 0 || day === 6) return false;
  const hour = date.getUTCHours();
  return (hour >= 1 && hour < 4) || (hour >= 6 && hour < 10);
}

export function deepSeekPrice(table: PriceTable, model: string, usage: Usage, now: number): PriceAnswer {
  const price = lookUpPrice(table, model, usage, now);
  if (!isDeepSeekPeak(now)) return price;
  return { ...price, usd: price.usd * 2, sources: price.sources.map((s) => `${s} (peak hours: x2)`) };
}

export function moneyText(usd: number): string {
  if (usd === 0) return '$0';
  if (usd < 1) return `$${Number(usd.toPrecision(2))}`;
  return `$${usd.toFixed(2)}`;
}

export interface Estimate {
  usd: number;
  list: number;
  freeTier: 'n/a' | 'over' | 'within' | 'unpublished';
  summary: string;
}

const UNIT_WORDS: Record<CeilingUnit, string> = {
  requests: 'requests',
  tokens: 'tokens',
  images: 'images',
  characters: 'characters',
  'audio-seconds': 'seconds of audio',
  neurons: 'neurons',
};
const PERIOD_PHRASES = { minute: 'a minute', hour: 'an hour', day: 'a day', month: 'a month' };

export function needIn(unit: CeilingUnit, usage: Usage): number {
  switch (unit) {
    case 'requests':
      return n(usage.requests);
    case 'tokens':
      return n(usage.inputTokens) + n(usage.outputTokens);
    case 'images':
      return n(usage.images);
    case 'characters':
      return n(usage.characters);
    case 'audio-seconds':
      return n(usage.audioSeconds);
    case 'neurons':
      return n(usage.neurons);
  }
}

/** The estimate of a planned run; `entries` are the provider's amounts used so far. */
export function estimateRun(
  descriptor: ProviderDescriptor,
  capability: Capability,
  usage: Usage,
  price: PriceAnswer,
  entries: readonly UsedEntry[],
  now: number,
): Estimate {
  const title = descriptor.title;
  if (descriptor.connection === 'local') {
    return { usd: 0, list: 0, freeTier: 'n/a', summary: `Runs on this computer with ${title}: no account, no cost.` };
  }
  if (descriptor.connection === 'paid-key') {
    const money = `${price.known ? '' : 'up to '}${moneyText(price.usd)}`;
    return { usd: price.usd, list: price.usd, freeTier: 'n/a', summary: `This run ≈ ${money} on your ${title} account.` };
  }
  const windows = descriptor.ceilings.windows
    .filter((window) => window.windowMs >= DAY_MS && applies(window, capability))
    .map((window) => {
      const need = needIn(window.unit, usage);
      return { window, need, left: Math.max(0, window.limit - usedIn(entries, window, now)) };
    })
    .filter((row) => row.need > 0);
  const phrase = (row: (typeof windows)[number]) => PERIOD_PHRASES[periodWord(row.window.windowMs)];
  const over = windows.find((row) => row.need > row.left);
  if (over) {
    return {
      usd: 0,
      list: price.usd,
      freeTier: 'over',
      summary: `Free tier: this run needs about ${grouped(over.need)} ${UNIT_WORDS[over.window.unit]}, and ${grouped(over.left)} of ${grouped(over.window.limit)} are left for ${phrase(over)}.`,
    };
  }
  if (!descriptor.ceilings.published) {
    return {
      usd: 0,
      list: price.usd,
      freeTier: 'unpublished',
      summary: `Free tier on your ${title} account (no card). ${title} does not publish the daily cap; at list price this run would be ${moneyText(price.usd)}.`,
    };
  }
  const first = windows[0];
  return {
    usd: 0,
    list: price.usd,
    freeTier: 'within',
    summary: first
      ? `Free tier: about ${grouped(first.need)} of the ${grouped(first.left)} ${UNIT_WORDS[first.window.unit]} left for ${phrase(first)}. No cost.`
      : `Free tier on your ${title} account (no card). No cost.`,
  };
}

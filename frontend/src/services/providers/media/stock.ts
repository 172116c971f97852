// Stock footage: the Pexels and Pixabay video searches, how a clip's file is chosen among its
// renditions, and the search cache that lives in local storage.

import { providerDescriptor, type Capability, type ProviderDescriptor } from '../../../model/providers/catalogue';
import { STOCK_PRICES } from '../../../model/providers/mediaPrices';
import { lookUpPrice, type PriceAnswer, type Usage } from '../../../model/providers/pricing';
import type { StockClip, StockOrientation } from '../../../model/stock/clips';
import type { CacheStore, ProviderContext } from '../context';
import { JSON_CAP } from '../http';

export type { StockClip, StockOrientation };

export interface StockSearch {
  query: string;
  orientation?: StockOrientation;
  minDuration?: number;
  perPage?: number;
  signal?: AbortSignal;
}

export interface StockAdapter {
  readonly descriptor: ProviderDescriptor;
  readonly requiresAttribution: boolean;
  defaultModel(capability?: Capability): string;
  price(capability: Capability, model: string, usage: Usage): PriceAnswer;
  search(request: StockSearch): Promise<StockClip[]>;
}

export const PEXELS_SEARCH = 'https://api.pexels.com/videos/search';
export const PIXABAY_VIDEOS = 'https://pixabay.com/api/videos/';

export const STOCK_SEARCHES_KEY = 'durira:stock-searches';
export const STOCK_SEARCHES_KEPT = 120;

interface Entry {
  value: unknown;
  storedAt: number;
}

/**
 * The search cache over local storage: the newest searches, unreadable storage counting as empty. The
 * stored text is parsed again only when it changed: 120 searches of 40 clips are megabytes of JSON. A
 * change is written `later` (by default once the running task is over), so that a search's clips are
 * handed on before its entry is turned into text; until then the unwritten entries are the ones read.
 */
export class StockSearchStore implements CacheStore<unknown> {
  private seen: { text: string | null; entries: Readonly<Record<string, Entry>> } | null = null;
  private unwritten: Record<string, Entry> | null = null;

  constructor(
    private readonly storage: Pick<Storage, 'getItem' | 'setItem'> = localStorage,
    private readonly later: (write: () => void) => void = (write) => void setTimeout(write, 0),
  ) {}

  private read(): Readonly<Record<string, Entry>> {
    if (this.unwritten !== null) return this.unwritten;
    let text: string | null;
    try {
      text = this.storage.getItem(STOCK_SEARCHES_KEY);
    } catch {
      return {};
    }
    if (this.seen !== null && this.seen.text === text) return this.seen.entries;
    let entries: Record<string, Entry> = {};
    try {
      const parsed: unknown = JSON.parse(text ?? '{}');
      if (typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed)) entries = parsed as Record<string, Entry>;
    } catch {
      // unreadable: empty
    }
    this.seen = { text, entries };
    return entries;
  }

  private write(entries: Record<string, Entry>): void {
    const first = this.unwritten === null;
    this.unwritten = entries;
    if (first) this.later(() => this.flush());
  }

  private flush(): void {
    const entries = this.unwritten;
    this.unwritten = null;
    if (entries === null) return;
    try {
      const text = JSON.stringify(entries);
      this.storage.setItem(STOCK_SEARCHES_KEY, text);
      this.seen = { text, entries };
    } catch {
      // A full or refused storage only costs a repeated search.
    }
  }

  get(key: string): Entry | undefined {
    const entry = this.read()[key];
    return entry && Array.isArray(entry.value) && typeof entry.storedAt === 'number' ? entry : undefined;
  }

  set(key: string, entry: Entry): void {
    const entries = { ...this.read() };
    delete entries[key];
    entries[key] = entry;
    const newest = Object.entries(entries)
      .sort(([, a], [, b]) => (Number(b?.storedAt) || 0) - (Number(a?.storedAt) || 0))
      .slice(0, STOCK_SEARCHES_KEPT);
    this.write(Object.fromEntries(newest));
  }

  delete(key: string): void {
    const entries = { ...this.read() };
    if (!(key in entries)) return;
    delete entries[key];
    this.write(entries);
  }
}

const STOP_WORDS = new Set(
  'a an and at by for from in of on the to with video footage clip shot view free'.split(' '),
);

/** Words of the last part of a clip's page address. */
export function tagsFromPage(page: string): string[] {
  let path = page;
  try {
    path = new URL(page).pathname;
  } catch {
    // not an address: take the text as it is
  }
  const last = path.split('/').filter(Boolean).pop() ?? '';
  return last.split('-').filter((w) => w !== '' && !/^\d+$/.test(w) && !STOP_WORDS.has(w.toLowerCase()));
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, Math.round(value)));

function fitsShape(clip: StockClip, orientation: StockOrientation): boolean {
  const { width: w, height: h } = clip;
  if (orientation === 'landscape') return w > h;
  if (orientation === 'portrait') return h > w;
  if (orientation === 'square') return Math.abs(w - h) <= 0.1 * Math.min(w, h);
  return true;
}

abstract class StockSearcher implements StockAdapter {
  abstract readonly descriptor: ProviderDescriptor;
  abstract readonly requiresAttribution: boolean;
  protected abstract readonly model: string;

  constructor(protected readonly context: ProviderContext) {}

  defaultModel(): string {
    return this.model;
  }

  price(_capability: Capability, model: string, usage: Usage): PriceAnswer {
    return lookUpPrice(STOCK_PRICES, model, usage, this.context.clock.now());
  }

  protected async fetchClips(cacheKey: string, url: (key: string) => string, headers: (key: string) => Record<string, string>, request: StockSearch, read: (answer: unknown) => StockClip[]) {
    const context = this.context;
    const id = this.descriptor.id;
    const clips = (await context.stockCache.getOrLoad(`${id}|${cacheKey}`, async () => {
      const answer = await context.withKey(this.descriptor, request.signal, (key, signal) =>
        context.call(this.descriptor, 'stock', {}, signal, () => context.http.json(id, { url: url(key), headers: headers(key), signal, maxBytes: JSON_CAP })),
      );
      context.record(this, 'stock', this.model, { requests: 1 });
      return read(answer);
    })) as StockClip[];
    return clips.filter((clip) => clip.duration >= (request.minDuration ?? 2));
  }

  abstract search(request: StockSearch): Promise<StockClip[]>;
}

interface PexelsFile {
  link?: string;
  file_type?: string;
  quality?: string;
  width?: number;
  height?: number;
}
interface PexelsVideo {
  id?: number | string;
  url?: string;
  image?: string;
  duration?: number;
  width?: number;
  height?: number;
  user?: { name?: string; url?: string };
  video_files?: PexelsFile[];
  video_pictures?: { nr?: number; picture?: string }[];
}

export function pexelsFile(files: readonly PexelsFile[]): PexelsFile | undefined {
  const mp4 = files.filter((f) => typeof f.link === 'string' && (f.file_type ?? '').startsWith('video/mp4'));
  const tallest = (quality: string) =>
    mp4.filter((f) => f.quality === quality).reduce<PexelsFile | undefined>((best, f) => (!best || (f.height ?? 0) > (best.height ?? 0) ? f : best), undefined);
  return tallest('hd') ?? tallest('sd') ?? mp4[0];
}

function pexelsClip(video: PexelsVideo): StockClip | null {
  const file = pexelsFile(video.video_files ?? []);
  if (!file) return null;
  const picture = [...(video.video_pictures ?? [])].filter((p) => typeof p.picture === 'string').sort((a, b) => (a.nr ?? 0) - (b.nr ?? 0))[0];
  const page = video.url ?? '';
  const attribution: StockClip['attribution'] = {};
  if (video.user?.name) attribution.photographer = video.user.name;
  if (video.user?.url) attribution.photographerUrl = video.user.url;
  if (page) attribution.sourceUrl = page;
  return {
    provider: 'pexels',
    clipId: String(video.id ?? ''),
    previewUrl: file.link!,
    hdUrl: file.link!,
    thumbUrl: picture?.picture ?? video.image ?? '',
    duration: Number(video.duration) || 0,
    width: Math.round(file.width ?? video.width ?? 0),
    height: Math.round(file.height ?? video.height ?? 0),
    tags: tagsFromPage(page),
    attribution,
  };
}

export class PexelsStock extends StockSearcher {
  readonly descriptor = providerDescriptor('pexels');
  readonly requiresAttribution = true;
  protected readonly model = 'pexels-videos';

  search(request: StockSearch): Promise<StockClip[]> {
    const orientation = request.orientation ?? 'any';
    const perPage = clamp(request.perPage ?? 20, 1, 80);
    const params = new URLSearchParams({ query: request.query, per_page: String(perPage), page: '1' });
    if (orientation !== 'any') params.set('orientation', orientation);
    return this.fetchClips(
      `query=${request.query}|orientation=${orientation}|perPage=${perPage}`,
      () => `${PEXELS_SEARCH}?${params}`,
      (key) => ({ authorization: key }),
      request,
      (answer) => ((answer as { videos?: PexelsVideo[] }).videos ?? []).map(pexelsClip).filter((c): c is StockClip => c !== null),
    );
  }
}

interface PixabayRendition {
  url?: string;
  width?: number;
  height?: number;
  size?: number;
  thumbnail?: string;
}
interface PixabayHit {
  id?: number | string;
  pageURL?: string;
  tags?: string;
  duration?: number;
  picture_id?: string;
  user?: string;
  user_id?: number | string;
  videos?: Partial<Record<'large' | 'medium' | 'small' | 'tiny', PixabayRendition>>;
}

const RENDITIONS = ['large', 'medium', 'small', 'tiny'] as const;

export function pixabayRendition(videos: PixabayHit['videos'] = {}): PixabayRendition | undefined {
  const present = RENDITIONS.map((name) => videos[name]).filter((r): r is PixabayRendition => Boolean(r?.url));
  const small = present.filter((r) => (r.height ?? 0) <= 1100);
  return small.reduce<PixabayRendition | undefined>((best, r) => (!best || (r.height ?? 0) > (best.height ?? 0) ? r : best), undefined) ?? present[0];
}

function pixabayClip(hit: PixabayHit): StockClip | null {
  const rendition = pixabayRendition(hit.videos);
  if (!rendition) return null;
  const firstThumb = RENDITIONS.map((name) => hit.videos?.[name]?.thumbnail).find(Boolean);
  const thumbUrl = rendition.thumbnail || firstThumb || (hit.picture_id ? `https://i.vimeocdn.com/video/${hit.picture_id}_640.jpg` : '');
  const attribution: StockClip['attribution'] = {};
  if (hit.user) attribution.photographer = hit.user;
  if (hit.user && hit.user_id !== undefined && hit.user_id !== '') attribution.photographerUrl = `https://pixabay.com/users/${hit.user}-${hit.user_id}/`;
  if (hit.pageURL) attribution.sourceUrl = hit.pageURL;
  const clip: StockClip = {
    provider: 'pixabay',
    clipId: String(hit.id ?? ''),
    previewUrl: rendition.url!,
    hdUrl: rendition.url!,
    thumbUrl,
    duration: Number(hit.duration) || 0,
    width: Math.round(rendition.width ?? 0),
    height: Math.round(rendition.height ?? 0),
    tags: (hit.tags ?? '').split(',').map((t) => t.trim()).filter(Boolean),
    attribution,
  };
  if ((rendition.size ?? 0) > 0) clip.fileSizeBytes = rendition.size;
  return clip;
}

export class PixabayStock extends StockSearcher {
  readonly descriptor = providerDescriptor('pixabay');
  readonly requiresAttribution = false;
  protected readonly model = 'pixabay-videos';

  async search(request: StockSearch): Promise<StockClip[]> {
    const orientation = request.orientation ?? 'any';
    const perPage = clamp(request.perPage ?? 20, 3, 50);
    const clips = await this.fetchClips(
      `query=${request.query}|perPage=${perPage}`,
      (key) => `${PIXABAY_VIDEOS}?${new URLSearchParams({ key, q: request.query, per_page: String(perPage), safesearch: 'true' })}`,
      () => ({}),
      request,
      (answer) => ((answer as { hits?: PixabayHit[] }).hits ?? []).map(pixabayClip).filter((c): c is StockClip => c !== null),
    );
    return clips.filter((clip) => fitsShape(clip, orientation));
  }
}

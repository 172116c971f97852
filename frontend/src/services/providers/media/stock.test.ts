import { describe, expect, it } from 'vitest';
import { ProviderContext } from '../context';
import { FakeClock, MemoryVault, recordedFetch, type Reply } from '../testing';
import { PexelsStock, PixabayStock, STOCK_SEARCHES_KEY, StockSearchStore, tagsFromPage } from './stock';
import { json } from './testSetup';

class MemoryStorage {
  readonly items = new Map<string, string>();
  getItem = (key: string) => this.items.get(key) ?? null;
  setItem = (key: string, value: string) => void this.items.set(key, value);
}

function stockSetup(replies: Reply[], storage = new MemoryStorage(), clock = new FakeClock()) {
  const { fetch, sent } = recordedFetch(replies);
  const context = new ProviderContext({ vault: new MemoryVault(['pexels', 'pixabay']), fetch, clock, stockStore: new StockSearchStore(storage, (write) => write()) });
  return { context, sent, storage, clock };
}

const pexelsVideo = (id: number, files: object[], extra: object = {}) => ({
  id,
  url: `https://www.pexels.com/video/a-drone-shot-of-the-sea-at-dawn-${id}/`,
  image: `https://images.pexels.com/videos/${id}/still.jpeg`,
  duration: 12,
  width: 3840,
  height: 2160,
  user: { name: 'Ana', url: 'https://www.pexels.com/@ana' },
  video_files: files,
  video_pictures: [
    { nr: 2, picture: 'https://images.pexels.com/p2.jpg' },
    { nr: 0, picture: 'https://images.pexels.com/p0.jpg' },
  ],
  ...extra,
});
const file = (quality: string, height: number, type = 'video/mp4') => ({
  link: `https://videos.pexels.com/${quality}-${height}.mp4`, file_type: type, quality, width: Math.round((height * 16) / 9), height,
});

describe('Pexels', () => {
  it('searches with the key alone, picks the tallest hd mp4, and reads credits and tags', async () => {
    const { context, sent } = stockSetup([
      json({
        videos: [
          pexelsVideo(1, [file('hd', 720), file('hd', 1080), file('sd', 540), file('hd', 2160, 'video/webm')]),
          pexelsVideo(2, [file('sd', 360), file('sd', 540)], { video_pictures: [] }),
          pexelsVideo(3, [file('hd', 1080, 'video/quicktime')]),
          pexelsVideo(4, [file('hd', 1080)], { duration: 1 }),
        ],
      }),
    ]);
    const clips = await new PexelsStock(context).search({ query: 'sea dawn', orientation: 'landscape', perPage: 200 });
    expect(sent[0].url).toBe('https://api.pexels.com/videos/search?query=sea+dawn&per_page=80&page=1&orientation=landscape');
    expect(sent[0].headers).toEqual({ authorization: 'DURIRAKEY.pexels.DURIRAKEY' });
    expect(clips.map((c) => [c.clipId, c.hdUrl, c.height, c.thumbUrl])).toEqual([
      ['1', 'https://videos.pexels.com/hd-1080.mp4', 1080, 'https://images.pexels.com/p0.jpg'],
      ['2', 'https://videos.pexels.com/sd-540.mp4', 540, 'https://images.pexels.com/videos/2/still.jpeg'],
    ]);
    expect(clips[0]).toMatchObject({
      provider: 'pexels', previewUrl: 'https://videos.pexels.com/hd-1080.mp4', duration: 12, width: 1920,
      tags: ['drone', 'sea', 'dawn'],
      attribution: { photographer: 'Ana', photographerUrl: 'https://www.pexels.com/@ana', sourceUrl: 'https://www.pexels.com/video/a-drone-shot-of-the-sea-at-dawn-1/' },
    });
  });

  it('answers the same search from the cache for a day, and searches again for another shape', async () => {
    const answer = json({ videos: [pexelsVideo(1, [file('hd', 1080)])] });
    const { context, sent, storage, clock } = stockSetup([answer, answer, answer]);
    const pexels = new PexelsStock(context);
    await pexels.search({ query: 'sea', orientation: 'landscape' });
    await pexels.search({ query: 'sea', orientation: 'landscape' });
    expect(sent).toHaveLength(1);
    expect(Object.keys(JSON.parse(storage.getItem(STOCK_SEARCHES_KEY)!))).toEqual(['pexels|query=sea|orientation=landscape|perPage=20']);
    await pexels.search({ query: 'sea', orientation: 'portrait' });
    expect(sent).toHaveLength(2);
    clock.time += 86400000;
    await pexels.search({ query: 'sea', orientation: 'landscape' });
    expect(sent).toHaveLength(3);
  });
});

const rendition = (height: number, extra: object = {}) => ({
  url: `https://cdn.pixabay.com/video/${height}.mp4`, width: Math.round((height * 16) / 9), height, size: height * 1000, thumbnail: `https://cdn.pixabay.com/t${height}.jpg`, ...extra,
});
const hit = (id: number, videos: object, extra: object = {}) => ({
  id, pageURL: `https://pixabay.com/videos/x-${id}/`, tags: 'sea, waves , beach', duration: 8, picture_id: '', user: 'bo', user_id: 42, videos, ...extra,
});

describe('Pixabay', () => {
  it('takes the tallest rendition of at most 1100 lines, else the first, and falls back to the picture CDN', async () => {
    const { context, sent } = stockSetup([
      json({
        hits: [
          hit(1, { large: rendition(2160), medium: rendition(1080), small: rendition(720) }),
          hit(2, { large: rendition(1440), medium: { url: '' } }),
          hit(3, { large: rendition(1440, { thumbnail: '' }) }, { picture_id: '8123' }),
          hit(4, { tiny: { url: '' } }),
        ],
      }),
    ]);
    const clips = await new PixabayStock(context).search({ query: 'sea', perPage: 1 });
    expect(sent[0].url).toBe('https://pixabay.com/api/videos/?key=DURIRAKEY.pixabay.DURIRAKEY&q=sea&per_page=3&safesearch=true');
    expect(clips.map((c) => [c.clipId, c.height, c.thumbUrl, c.fileSizeBytes])).toEqual([
      ['1', 1080, 'https://cdn.pixabay.com/t1080.jpg', 1080000],
      ['2', 1440, 'https://cdn.pixabay.com/t1440.jpg', 1440000],
      ['3', 1440, 'https://i.vimeocdn.com/video/8123_640.jpg', 1440000],
    ]);
    expect(clips[0]).toMatchObject({ tags: ['sea', 'waves', 'beach'], attribution: { photographer: 'bo', photographerUrl: 'https://pixabay.com/users/bo-42/', sourceUrl: 'https://pixabay.com/videos/x-1/' } });
  });

  it('answers another shape from its cache and filters by it', async () => {
    const { context, sent } = stockSetup([
      json({
        hits: [
          hit(1, { medium: rendition(1080) }),
          hit(2, { medium: { ...rendition(1080), width: 608 } }),
          hit(3, { medium: { ...rendition(1080), width: 1150 } }),
        ],
      }),
    ]);
    const pixabay = new PixabayStock(context);
    const ids = async (orientation: 'landscape' | 'portrait' | 'square' | 'any') => (await pixabay.search({ query: 'sea', orientation })).map((c) => c.clipId);
    expect(await ids('landscape')).toEqual(['1', '3']);
    expect(await ids('portrait')).toEqual(['2']);
    expect(await ids('square')).toEqual(['3']);
    expect(await ids('any')).toEqual(['1', '2', '3']);
    expect(sent).toHaveLength(1);
  });
});

describe('the key of a search', () => {
  // The bridge fills the placeholder in, and refuses a request whose key the vault does not hold.
  const setup = (accounts: string[], fail: string | null) => {
    const vault = new MemoryVault(accounts);
    let asked = 0;
    const has = vault.has.bind(vault);
    vault.has = (account) => ((asked += 1), has(account));
    vault.get = async (account) => ((await vault.has(account)) ? `DURIRAKEY.${account}.DURIRAKEY` : null);
    const sent: string[] = [];
    const fetch = async (url: string) => {
      sent.push(url);
      if (fail !== null) throw new TypeError(fail);
      return new Response(JSON.stringify({ videos: [pexelsVideo(1, [file('hd', 720)])] }), { headers: { 'content-type': 'application/json' } });
    };
    const context = new ProviderContext({ vault, fetch, clock: new FakeClock(), stockStore: new StockSearchStore(new MemoryStorage()) });
    return { search: new PexelsStock(context).search({ query: 'sea' }), sent, asked: () => asked };
  };

  it('goes out at once, and the vault is asked only when the search failed', async () => {
    const found = setup(['pexels'], null);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(found.sent).toHaveLength(1);
    expect((await found.search).map((c) => c.clipId)).toEqual(['1']);
    expect(found.asked()).toBe(0);

    const gone = setup([], 'no pexels key is kept on this computer');
    await expect(gone.search).rejects.toMatchObject({ kind: 'no-key', provider: 'pexels' });
    expect(gone.asked()).toBe(1);

    const down = setup(['pexels'], 'connection refused');
    await expect(down.search).rejects.toMatchObject({ kind: 'network', message: expect.stringContaining('connection refused') });
    expect(down.asked()).toBe(1);
  });
});

describe('the search cache', () => {
  const now = (write: () => void) => write();

  it('keeps the 120 newest searches: the 121st drops the oldest', () => {
    const storage = new MemoryStorage();
    const store = new StockSearchStore(storage, now);
    for (let i = 0; i < 121; i++) store.set(`k${i}`, { value: [], storedAt: 1000 + i });
    const kept = Object.keys(JSON.parse(storage.getItem(STOCK_SEARCHES_KEY)!));
    expect(kept).toHaveLength(120);
    expect(store.get('k0')).toBeUndefined();
    expect(store.get('k1')).toEqual({ value: [], storedAt: 1001 });
  });

  it('counts unreadable storage as empty, skips entries of the wrong shape, and ignores a failed write', () => {
    const storage = new MemoryStorage();
    storage.setItem(STOCK_SEARCHES_KEY, '{not json');
    const store = new StockSearchStore(storage, now);
    expect(store.get('a')).toBeUndefined();
    storage.setItem(STOCK_SEARCHES_KEY, JSON.stringify({ a: { value: 'x', storedAt: 1 }, b: { value: [], storedAt: 'now' } }));
    expect([store.get('a'), store.get('b')]).toEqual([undefined, undefined]);
    storage.setItem = () => {
      throw new Error('QuotaExceededError');
    };
    expect(() => store.set('c', { value: [], storedAt: 2 })).not.toThrow();
  });

  it('answers a search at once and writes the storage later, once for the changes made meanwhile', () => {
    const storage = new MemoryStorage();
    const writes: (() => void)[] = [];
    const store = new StockSearchStore(storage, (write) => writes.push(write));
    store.set('a', { value: [1], storedAt: 1 });
    store.set('b', { value: [2], storedAt: 2 });
    store.delete('a');
    expect([store.get('a'), store.get('b'), storage.getItem(STOCK_SEARCHES_KEY)]).toEqual([undefined, { value: [2], storedAt: 2 }, null]);
    expect(writes).toHaveLength(1);
    writes[0]();
    expect(JSON.parse(storage.getItem(STOCK_SEARCHES_KEY)!)).toEqual({ b: { value: [2], storedAt: 2 } });
    expect(new StockSearchStore(storage).get('b')).toEqual({ value: [2], storedAt: 2 });
  });

  it.each([
    ['https://www.pexels.com/video/aerial-view-of-a-city-at-night-856789/', ['aerial', 'city', 'night']],
    ['https://www.pexels.com/video/free-stock-footage-4K-2020/', ['stock', '4K']],
    ['not an address', ['not an address']],
  ])('tags %s as %j', (page, tags) => {
    expect(tagsFromPage(page)).toEqual(tags);
  });
});

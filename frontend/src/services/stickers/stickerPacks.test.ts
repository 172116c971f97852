import { beforeAll, describe, expect, it } from 'vitest';
import { buildStickerPacks } from '../../../scripts/stickerPacks.mjs';
import { searchStickers, shelfStickers, type StickerIndex } from '../../model/stickers/stickers';
import { EMPTY_PACK, StickerPacks, type PackName } from './stickerPacks';

let built: Record<string, string>;
let index: StickerIndex;

beforeAll(async () => {
  built = await buildStickerPacks();
  index = await new StickerPacks(async (name) => built[name]).index();
}, 60000);

describe('the built sticker packs', () => {
  it('hold the catalogue: 6336 stickers on eleven shelves, with their tone variants', () => {
    expect(index.version).toBe(1);
    expect(index.sources).toEqual({ openmoji: '17.0.0', lucide: '1.61.0' });
    expect(index.shelves.map((s) => [s.id, s.name, s.count])).toEqual([
      ['smileys', 'Smileys', 171], ['people', 'People', 2418], ['animals', 'Animals and nature', 160], ['food', 'Food and drink', 131],
      ['travel', 'Travel and places', 219], ['activities', 'Activities', 85], ['objects', 'Objects', 266], ['symbols', 'Symbols', 224],
      ['flags', 'Flags', 270], ['more', 'More', 489], ['icons', 'Icons', 1903],
    ]);
    const stickers = index.stickers;
    expect(stickers).toHaveLength(6336);
    expect(stickers.filter((s) => s.tone === undefined)).toHaveLength(4306);
    expect(stickers.filter((s) => typeof s.tone === 'number')).toHaveLength(1650);
    expect(stickers.filter((s) => typeof s.tone === 'string')).toHaveLength(380);
    expect(stickers.filter((s) => s.shelf === 'people' && s.tone === undefined)).toHaveLength(388);
    expect(stickers.find((s) => s.id === '1F44B-1F3FB')).toMatchObject({ tone: 1, base: '1F44B', emoji: '👋🏻' });
    expect(stickers.find((s) => s.id === 'lucide:a-arrow-down')).toEqual({ id: 'lucide:a-arrow-down', name: 'a arrow down', shelf: 'icons', words: ['a', 'arrow', 'down'] });
  });

  it('search the real index by emoji and by word', () => {
    expect(searchStickers('👋', index.stickers).map((s) => s.id)).toEqual(['1F44B']);
    const waving = searchStickers('waving', index.stickers);
    expect(waving.slice(0, 3).map((s) => s.name)).toEqual(['waving hand', 'black flag', 'white flag']);
    expect(waving.every((s) => s.tone === undefined)).toBe(true);
  });

  it('show medium-tone people where variants exist with tone 3', () => {
    const people = shelfStickers('people', 3, index.stickers);
    expect(people).toHaveLength(388);
    expect(people.find((s) => s.base === '1F44B')?.id).toBe('1F44B-1F3FD');
    expect(people.filter((s) => s.tone === 3).length).toBe(330);
  });

  it('give each sticker its SVG picture', async () => {
    const packs = new StickerPacks(async (name) => built[name]);
    const hand = index.stickers.find((s) => s.id === '1F44B')!;
    expect(await packs.picture(hand)).toMatch(/^<svg[^>]*viewBox="0 0 72 72"/);
    const icon = index.stickers.find((s) => s.id === 'lucide:a-arrow-down')!;
    expect(await packs.picture(icon)).toContain('stroke="currentColor"');
    await expect(packs.picture({ ...hand, id: 'FFFFF', name: 'nothing' })).rejects.toThrow('there is no picture for nothing');
  });
});

describe('loading packs', () => {
  it('refuses unknown and empty packs, loads each once and retries a failed load', async () => {
    const asked: PackName[] = [];
    let fail = true;
    const packs = new StickerPacks(async (name) => {
      asked.push(name);
      if (name === 'flags' && fail) throw new Error('offline');
      return name === 'more' ? '' : built[name];
    });
    await expect(packs.load('emoji')).rejects.toThrow('there is no sticker pack emoji');
    await expect(packs.load('more')).rejects.toThrow(EMPTY_PACK);
    await expect(packs.shelf('flags')).rejects.toThrow('offline');
    fail = false;
    await Promise.all([packs.shelf('flags'), packs.shelf('flags'), packs.index()]);
    expect(asked).toEqual(['more', 'flags', 'flags', 'index']);
    packs.dropShelves();
    await Promise.all([packs.shelf('flags'), packs.index()]);
    expect(asked.slice(4)).toEqual(['flags']);
  });
});

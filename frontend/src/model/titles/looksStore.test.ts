import { describe, expect, it } from 'vitest';
import { newSequence, newTextClip, newTrack, DEFAULT_TEXT_STYLE } from '../document/project';
import { addTextLook, applyLookChanges, fitAnimations, lookAnimations } from './applyLook';
import { catalogueLook } from './textLooks';
import {
  readTextLooks, shelfLooks, suggestedLabel, textLooksStore, EMPTY_TEXT_LOOKS, TEXT_STORE_KEY, type KeyValueStorage,
} from './looksStore';

const template = (i: number) => ({ key: `mine:${i}`, label: `T${i}`, sample: 'Hi', style: { ...DEFAULT_TEXT_STYLE, preset: `mine:${i}` }, animations: {} });

describe('the text looks store', () => {
  it('loads the first 60 valid templates and drops favourites naming missing ones', () => {
    const stored = {
      mine: [{ key: 'bad', label: 'x', sample: '', style: DEFAULT_TEXT_STYLE }, { ...template(0), style: { ...DEFAULT_TEXT_STYLE, size: 0 } },
        ...Array.from({ length: 70 }, (_, i) => template(i + 1))],
      favourites: ['mine:5', 'mine:65', 'plain', 'nope', 'plain'],
      recent: ['kin-typewriter'],
    };
    const state = readTextLooks(JSON.stringify(stored));
    expect(state.mine).toHaveLength(60);
    expect(state.mine[0]!.key).toBe('mine:1');
    expect(state.favourites).toEqual(['mine:5', 'plain']);
    expect(state.recent).toEqual(['kin-typewriter']);
    expect(readTextLooks('{not json')).toEqual(EMPTY_TEXT_LOOKS);
  });

  it('saves a template first with its own key and seconds, and keeps working when storage fails', () => {
    const failing: KeyValueStorage = { getItem: () => { throw new Error('no'); }, setItem: () => { throw new Error('no'); } };
    const store = textLooksStore(failing);
    const saved = store.save({ label: '  Mine  ', words: 'Hello', style: DEFAULT_TEXT_STYLE, animations: { in: { type: 'fade', duration: 15, params: {} }, out: null, loop: null }, fps: 30 }, () => 'u1');
    expect(saved).toMatchObject({ key: 'mine:u1', label: 'Mine', style: { preset: 'mine:u1' }, animations: { in: { type: 'fade', seconds: 0.5 } } });
    expect(shelfLooks(store.get(), 'My templates', '').map((l) => l.key)).toEqual(['mine:u1']);
    store.forget('mine:u1');
    expect(store.get().mine).toEqual([]);
  });

  it('writes the whole store back under its key', () => {
    const data = new Map<string, string>();
    const store = textLooksStore({ getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) });
    store.toggleFavourite('neon');
    store.used('plain');
    expect(JSON.parse(data.get(TEXT_STORE_KEY)!)).toMatchObject({ favourites: ['neon'], recent: ['plain'] });
  });

  it('finds looks on shelves by every word of the query', () => {
    expect(shelfLooks(EMPTY_TEXT_LOOKS, 'All', '').length).toBe(1588);
    const found = shelfLooks(EMPTY_TEXT_LOOKS, 'Neon', 'neon pink');
    expect(found.map((l) => l.key)).toContain('neon-pink');
    expect(shelfLooks(EMPTY_TEXT_LOOKS, 'All', 'kin typewriter')).toHaveLength(0);
    expect(suggestedLabel('a'.repeat(40))).toBe(`${'a'.repeat(31)}…`);
    expect(suggestedLabel('')).toBe('My look');
  });
});

describe('applying looks', () => {
  const anims = (i: number | null, o: number | null) => ({
    in: i === null ? null : { type: 'fade', duration: i, params: {} }, out: o === null ? null : { type: 'fade', duration: o, params: {} }, loop: null,
  });
  it.each([
    [15, 12, 20, 11, 9],
    [15, 12, 25, 13, 12],
    [15, 12, 1, 1, null],
    [15, 12, 40, 15, 12],
    [15, null, 6, 6, null],
  ])('in %d and out %s fitted to %d frames give %d and %s', (i, o, d, fi, fo) => {
    const fitted = fitAnimations(anims(i, o), d);
    expect(fitted.in?.duration ?? null).toBe(fi);
    expect(fitted.out?.duration ?? null).toBe(fo);
  });

  it('keeps a clip\'s own animations for a look without any', () => {
    const clip = newTextClip({ id: 'c', start: 0, duration: 20, text: 'x' });
    expect(applyLookChanges(catalogueLook('plain')!, clip, 30)).toEqual({ style: catalogueLook('plain')!.style });
    expect(lookAnimations(catalogueLook('lt-red')!.animations, 30).in?.duration).toBe(15);
  });

  it('adds a look at the first free frame on a text track, making one when needed', () => {
    const sequence = newSequence('s', { tracks: [newTrack('v', 'video')] });
    let n = 0;
    const added = addTextLook(sequence, catalogueLook('lower-third')!, 10, null, () => `id${n++}`);
    expect(added.command).toMatchObject({ type: 'batch', label: 'Add text' });
    const insert = (added.command as unknown as { commands: { type: string; clip?: { start: number; duration: number; text: string; keyframes: unknown } }[] }).commands[1]!;
    expect(insert.clip).toMatchObject({ start: 10, duration: 90, text: 'Alex Morgan', keyframes: { position: [{ frame: 0, value: [-0.25, 0.32] }] } });
  });
});

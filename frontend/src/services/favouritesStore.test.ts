import { describe, expect, it } from 'vitest';
import { SOUND_EFFECTS } from '../model/sound/soundEffects';
import { SOUNDS_KEY, isSoundEffectKey } from '../model/sound/soundShelves';
import { FavouritesStore, type Favourites } from './favouritesStore';

function memory(initial: string | null = null): Pick<Storage, 'getItem' | 'setItem'> & { text: string | null } {
  return { text: initial, getItem() { return this.text; }, setItem(_, value) { this.text = value; } };
}

// The sound effects' store stands for every catalogue's.
describe('favourites and recent keys of a catalogue', () => {
  it('keeps favourites across a reload and drops unknown, duplicate and non-text keys', () => {
    const storage = memory(JSON.stringify({ favourites: ['pop', 'gone', 'pop', 3, 'ding'], recent: 'nonsense' }));
    const store = new FavouritesStore(SOUNDS_KEY, isSoundEffectKey, storage);
    expect(store.current).toEqual({ favourites: ['pop', 'ding'], recent: [] });
    store.toggleFavourite('pop');
    store.toggleFavourite('wind');
    expect(new FavouritesStore(SOUNDS_KEY, isSoundEffectKey, storage).current.favourites).toEqual(['ding', 'wind']);
    expect(new FavouritesStore(SOUNDS_KEY, isSoundEffectKey, memory('{not json')).current).toEqual({ favourites: [], recent: [] });
  });

  it('keeps the twelve newest effects used, moving one used again to the front', () => {
    const store = new FavouritesStore(SOUNDS_KEY, isSoundEffectKey, memory());
    SOUND_EFFECTS.slice(0, 13).forEach((e) => store.used(e.key));
    expect(store.current.recent).toHaveLength(12);
    expect(store.current.recent).not.toContain(SOUND_EFFECTS[0].key);
    store.used(SOUND_EFFECTS[5].key);
    expect(store.current.recent[0]).toBe(SOUND_EFFECTS[5].key);
    expect(store.current.recent).toHaveLength(12);
  });

  it('ignores a storage that cannot be written', () => {
    const store = new FavouritesStore(SOUNDS_KEY, isSoundEffectKey, { getItem: () => null, setItem: () => { throw new Error('full'); } });
    store.toggleFavourite('pop');
    expect(store.isFavourite('pop')).toBe(true);
  });

  it('keeps the 500 newest favourites', () => {
    const store = new FavouritesStore('durira:test', () => true, memory());
    for (let n = 0; n < 501; n += 1) store.toggleFavourite(`k${n}`);
    expect(store.current.favourites).toHaveLength(500);
    expect(store.current.favourites.at(-1)).toBe('k500');
    expect(store.isFavourite('k0')).toBe(false);
  });
});

describe('readers of a catalogue store', () => {
  it('are told of each change with the new state, and not after they stop', () => {
    const store = new FavouritesStore(SOUNDS_KEY, isSoundEffectKey, memory());
    const heard: Favourites[] = [];
    const stop = store.state.subscribe((state) => heard.push(state));
    store.toggleFavourite('pop');
    store.used('ding');
    store.toggleFavourite('not-an-effect');
    stop();
    store.toggleFavourite('pop');
    expect(heard).toEqual([{ favourites: ['pop'], recent: [] }, { favourites: ['pop'], recent: ['ding'] }]);
    expect(store.current).toEqual({ favourites: [], recent: ['ding'] });
  });
});

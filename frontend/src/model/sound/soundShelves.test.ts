import { describe, expect, it } from 'vitest';
import { FavouritesStore, SOUNDS_KEY, emptyShelfText, readSoundPayload, shownEffects, type ChoiceStorage } from './soundShelves';
import { SOUND_EFFECTS } from './soundEffects';

function memory(initial: string | null = null): ChoiceStorage & { text: string | null } {
  return { text: initial, getItem() { return this.text; }, setItem(_, value) { this.text = value; } };
}

describe('sound shelves', () => {
  it('finds Knock but not Door slam for "door wood"', () => {
    expect(shownEffects('All', 'door  WOOD', { favourites: [], recent: [] }).map((e) => e.key)).toEqual(['knock']);
    expect(shownEffects('Hits', 'drum', { favourites: [], recent: [] }).map((e) => e.key)).toEqual(['kick', 'snare', 'clap', 'crash']);
  });

  it('keeps favourites across a reload and drops unknown, duplicate and non-text keys', () => {
    const storage = memory(JSON.stringify({ favourites: ['pop', 'gone', 'pop', 3, 'ding'], recent: 'nonsense' }));
    const store = new FavouritesStore(storage);
    expect(store.value).toEqual({ favourites: ['pop', 'ding'], recent: [] });
    store.toggleFavourite('pop');
    store.toggleFavourite('wind');
    expect(new FavouritesStore(storage).value.favourites).toEqual(['ding', 'wind']);
    expect(new FavouritesStore(memory('{not json')).value).toEqual({ favourites: [], recent: [] });
  });

  it('keeps the twelve newest effects used, moving one used again to the front', () => {
    const store = new FavouritesStore(memory());
    SOUND_EFFECTS.slice(0, 13).forEach((e) => store.used(e.key));
    expect(store.value.recent).toHaveLength(12);
    expect(store.value.recent).not.toContain(SOUND_EFFECTS[0].key);
    store.used(SOUND_EFFECTS[5].key);
    expect(store.value.recent[0]).toBe(SOUND_EFFECTS[5].key);
    expect(store.value.recent).toHaveLength(12);
  });

  it('ignores a storage that cannot be written', () => {
    const store = new FavouritesStore({ getItem: () => null, setItem: () => { throw new Error('full'); } });
    store.toggleFavourite('pop');
    expect(store.isFavourite('pop')).toBe(true);
    expect(SOUNDS_KEY).toBe('durira:sounds');
  });

  it.each([
    ['Favourites', '', 'Star a sound effect to keep it here.'],
    ['Recent', '', 'The sound effects you use will show here.'],
    ['Favourites', 'pop', 'No sound effect matches that.'],
    ['All', 'kazoo', 'No sound effect matches that.'],
  ] as const)('says, for %s and "%s", %s', (shelf, query, text) => expect(emptyShelfText(shelf, query)).toBe(text));

  it.each([
    ['{"effect":"pop"}', { effect: 'pop' }],
    ['{"media":"m1"}', { media: 'm1' }],
    ['{"effect":3}', null],
    ['{"effect":"pop","media":"m1"}', null],
    ['["pop"]', null],
    ['pop', null],
  ])('reads the payload %s', (text, payload) => expect(readSoundPayload(text)).toEqual(payload));
});

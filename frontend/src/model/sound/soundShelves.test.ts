import { describe, expect, it } from 'vitest';
import { emptyShelfText, readSoundPayload, shownEffects } from './soundShelves';

describe('sound shelves', () => {
  it('finds Knock but not Door slam for "door wood"', () => {
    expect(shownEffects('All', 'door  WOOD', { favourites: [], recent: [] }).map((e) => e.key)).toEqual(['knock']);
    expect(shownEffects('Hits', 'drum', { favourites: [], recent: [] }).map((e) => e.key)).toEqual(['kick', 'snare', 'clap', 'crash']);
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

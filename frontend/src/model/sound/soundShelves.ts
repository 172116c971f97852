// What the Sound effects tab lists: the shelf choice, the search over favourites, recent effects or a
// shelf, and the drag payload of sound cards.

import { SHELVES, SOUND_EFFECTS, soundEffect, type SoundEffect } from './soundEffects';

export const SOUNDS_KEY = 'durira:sounds';
export interface SoundChoices {
  readonly favourites: readonly string[];
  readonly recent: readonly string[];
}

/** Whether a stored key names one of the sound effects. */
export const isSoundEffectKey = (key: string): boolean => soundEffect(key) !== undefined;

export type ShelfChoice = 'All' | 'Favourites' | 'Recent' | (typeof SHELVES)[number];
export const SHELF_CHOICES: readonly ShelfChoice[] = ['All', 'Favourites', 'Recent', ...SHELVES];

/** The effects a shelf choice and query show, in the shelf's order. */
export function shownEffects(shelf: ShelfChoice, query: string, choices: SoundChoices): SoundEffect[] {
  const listed = shelf === 'Favourites' ? choices.favourites.map(soundEffect) : shelf === 'Recent' ? choices.recent.map(soundEffect) : SOUND_EFFECTS.filter((e) => shelf === 'All' || e.shelf === shelf);
  const words = query.toLowerCase().split(/\s+/).filter((w) => w !== '');
  return listed.filter((e): e is SoundEffect => e !== undefined).filter((e) => {
    const text = [e.name, e.shelf, ...e.words].join(' ').toLowerCase();
    return words.every((w) => text.includes(w));
  });
}

export function emptyShelfText(shelf: ShelfChoice, query: string): string {
  if (query.trim() === '' && shelf === 'Favourites') return 'Star a sound effect to keep it here.';
  if (query.trim() === '' && shelf === 'Recent') return 'The sound effects you use will show here.';
  return 'No sound effect matches that.';
}

export type SoundPayload = { readonly effect: string } | { readonly media: string };

/** A dragged sound card's payload: exactly {effect} or {media} with a text value, else null. */
export function readSoundPayload(text: string): SoundPayload | null {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const keys = Object.keys(value);
  const record = value as Record<string, unknown>;
  if (keys.length !== 1) return null;
  if (keys[0] === 'effect' && typeof record.effect === 'string') return { effect: record.effect };
  if (keys[0] === 'media' && typeof record.media === 'string') return { media: record.media };
  return null;
}

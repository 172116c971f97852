// What the Sound effects tab lists: favourites and recent effects kept in local storage, the shelf
// choice, the search, and the drag payload of sound cards.

import { SHELVES, SOUND_EFFECTS, soundEffect, type SoundEffect } from './soundEffects';

export const SOUNDS_KEY = 'durira:sounds';
export const SOUND_DRAG_TYPE = 'application/x-durira-sound';
export const MAX_FAVOURITES = 500;
export const MAX_RECENT = 12;

export interface SoundChoices {
  readonly favourites: readonly string[];
  readonly recent: readonly string[];
}

export interface ChoiceStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function cleanList(value: unknown, limit: number): string[] {
  if (!Array.isArray(value)) return [];
  const seen = new Set<string>();
  for (const entry of value) if (typeof entry === 'string' && soundEffect(entry) !== undefined) seen.add(entry);
  return [...seen].slice(0, limit);
}

/** Favourite and recent effects in local storage; every change is written back at once. */
export class FavouritesStore {
  private choices: SoundChoices;

  constructor(private readonly storage: ChoiceStorage | null) {
    let stored: Partial<Record<keyof SoundChoices, unknown>>;
    try {
      stored = JSON.parse(storage?.getItem(SOUNDS_KEY) ?? '{}') ?? {};
    } catch {
      stored = {};
    }
    this.choices = { favourites: cleanList(stored.favourites, MAX_FAVOURITES), recent: cleanList(stored.recent, MAX_RECENT) };
  }

  get value(): SoundChoices {
    return this.choices;
  }

  isFavourite(key: string): boolean {
    return this.choices.favourites.includes(key);
  }

  toggleFavourite(key: string): void {
    const { favourites } = this.choices;
    this.write({ ...this.choices, favourites: favourites.includes(key) ? favourites.filter((k) => k !== key) : [...favourites, key].slice(0, MAX_FAVOURITES) });
  }

  used(key: string): void {
    this.write({ ...this.choices, recent: [key, ...this.choices.recent.filter((k) => k !== key)].slice(0, MAX_RECENT) });
  }

  private write(choices: SoundChoices): void {
    this.choices = choices;
    try {
      this.storage?.setItem(SOUNDS_KEY, JSON.stringify(choices));
    } catch {
      // a failing write is ignored
    }
  }
}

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

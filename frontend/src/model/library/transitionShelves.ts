// The Transitions tab's rules: its shelves, the search, the stored favourites and recent keys, and
// the clip a transition goes on.

import type { Clip, Sequence } from '../document/project';
import { clipEnd } from '../document/project';
import {
  TRANSITION_CATEGORIES, TRANSITION_PRESETS, familyByKey, legacyByKey, transitionPresetByKey, type TransitionPreset,
} from '../catalogues/transitions';

export const TRANSITIONS_STORAGE_KEY = 'durira:transitions';
export const MAX_FAVOURITES = 500;
export const MAX_RECENT = 12;

export const SHELVES: readonly string[] = ['All', 'Favourites', 'Recent', ...TRANSITION_CATEGORIES.map((c) => c.name)];

export interface TransitionMarks {
  readonly favourites: readonly string[];
  readonly recent: readonly string[];
}

const known = (key: unknown): key is string => typeof key === 'string' && (transitionPresetByKey(key) !== null || legacyByKey(key) !== null);

function keysOf(value: unknown, limit: number): string[] {
  if (!Array.isArray(value)) return [];
  return [...new Set(value.filter(known))].slice(0, limit);
}

/** The stored marks; unreadable or missing text gives empty lists, unknown keys are dropped. */
export function readMarks(text: string | null): TransitionMarks {
  let parsed: unknown;
  try {
    parsed = text === null ? null : JSON.parse(text);
  } catch {
    parsed = null;
  }
  const record = parsed !== null && typeof parsed === 'object' ? (parsed as Record<string, unknown>) : {};
  return { favourites: keysOf(record.favourites, MAX_FAVOURITES), recent: keysOf(record.recent, MAX_RECENT) };
}

export function toggleFavourite(marks: TransitionMarks, key: string): TransitionMarks {
  const favourites = marks.favourites.includes(key) ? marks.favourites.filter((k) => k !== key) : [...marks.favourites, key].slice(0, MAX_FAVOURITES);
  return { ...marks, favourites };
}

export function markUsed(marks: TransitionMarks, key: string): TransitionMarks {
  return { ...marks, recent: [key, ...marks.recent.filter((k) => k !== key)].slice(0, MAX_RECENT) };
}

const searchText = (preset: TransitionPreset) => `${preset.name} ${preset.category} ${familyByKey(preset.family)?.name ?? ''}`.toLowerCase();

/** The entries a shelf and a query show, in shelf order. */
export function shelfEntries(shelf: string, query: string, marks: TransitionMarks): TransitionPreset[] {
  const resolve = (keys: readonly string[]) => keys.map(transitionPresetByKey).filter((p): p is TransitionPreset => p !== null);
  const base = shelf === 'Favourites' ? resolve(marks.favourites)
    : shelf === 'Recent' ? resolve(marks.recent)
      : shelf === 'All' ? [...TRANSITION_PRESETS] : TRANSITION_PRESETS.filter((p) => p.category === shelf);
  const words = query.toLowerCase().split(/\s+/).filter((w) => w !== '');
  return words.length === 0 ? base : base.filter((p) => {
    const text = searchText(p);
    return words.every((w) => text.includes(w));
  });
}

export function emptyShelfText(shelf: string, query: string): string {
  if (query.trim() === '' && shelf === 'Favourites') return 'Star a transition to keep it here.';
  if (query.trim() === '' && shelf === 'Recent') return 'The transitions you use will show here.';
  return 'No transition matches that.';
}

/** Random chooses among what is shown, or the whole catalogue when nothing is. */
export function randomEntry(shown: readonly TransitionPreset[], random: () => number = Math.random): TransitionPreset {
  const pool = shown.length > 0 ? shown : TRANSITION_PRESETS;
  return pool[Math.min(pool.length - 1, Math.floor(random() * pool.length))];
}

const isSoundOnly = (clip: Clip) => clip.kind === 'media' && clip.stream === 'audio';

const distance = (clip: Clip, playhead: number) => (playhead < clip.start ? clip.start - playhead : Math.max(0, playhead - clipEnd(clip) + 1));

/**
 * The clip a transition goes on: among the selected clips, a picture clip before a sound clip and
 * then the one nearest the playhead; with none selected, the first picture clip under the playhead on
 * a visible picture track, going down the tracks.
 */
export function transitionTarget(sequence: Sequence, selection: ReadonlySet<string>, playhead: number): Clip | null {
  const clips = sequence.tracks.flatMap((t) => t.clips);
  const selected = clips.filter((c) => selection.has(c.id));
  if (selected.length > 0) {
    const rank = (c: Clip) => [isSoundOnly(c) ? 1 : 0, distance(c, playhead)];
    return selected.reduce((best, c) => {
      const [a, b] = [rank(c), rank(best)];
      return a[0] < b[0] || (a[0] === b[0] && a[1] < b[1]) ? c : best;
    });
  }
  for (const track of sequence.tracks) {
    if (track.hidden || track.kind === 'audio') continue;
    const under = track.clips.find((c) => !isSoundOnly(c) && c.start <= playhead && playhead < clipEnd(c));
    if (under !== undefined) return under;
  }
  return null;
}

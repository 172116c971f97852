// What the effects and filters pickers offer: single effects, then looks, as picks with search words
// and a preview of the effects they put on a clip; the filters as cards by shelf.

import type { ClipEffect, Clip, Sequence } from '../document/project';
import { effectByKey, offeredEffects } from './effectCatalogue';
import { appendEffect, EFFECT_CATEGORIES, newEffect, type EffectCategory } from './effects';
import { FILTER_SHELVES } from './filters/colourFilters';
import { applyLook, LOOKS } from './looks';

export interface Pick {
  readonly key: string;
  readonly name: string;
  readonly category: EffectCategory;
  readonly words: string;
  /** The effect records the pick puts on a clip. */
  readonly effects: readonly ClipEffect[];
  readonly moves: boolean;
  readonly niches: readonly string[];
  readonly look: boolean;
}

export const PICKER_CATEGORIES = EFFECT_CATEGORIES;

export const EFFECT_PICKS: readonly Pick[] = [
  ...offeredEffects().map((d) => ({
    key: d.key, name: d.name, category: d.category, words: d.key.replace(/-/g, ' '), effects: [newEffect(d, 'fx-1')], moves: d.moves, niches: [], look: false,
  })),
  ...LOOKS.map((l) => ({ key: l.key, name: l.name, category: l.category, words: l.words, effects: applyLook([], l), moves: l.moves, niches: l.niches, look: true })),
];

const pickByKey = new Map(EFFECT_PICKS.map((p) => [p.key, p]));
export const effectPick = (key: string): Pick | null => pickByKey.get(key) ?? null;

/** The clip's effect list with the pick appended: a look's parts in order, a single effect with its defaults. */
export function withPick(effects: readonly ClipEffect[], pick: Pick): ClipEffect[] {
  if (pick.look) return applyLook(effects, LOOKS.find((l) => l.key === pick.key)!);
  const definition = effectByKey(pick.key);
  return definition === null ? [...effects] : appendEffect(effects, definition);
}

/** Whether a pick answers a search: every word of the query starts a word of its name or search words. */
export function matchesSearch(text: string, query: string): boolean {
  const words = text.toLowerCase().split(/[^a-z0-9°]+/).filter((w) => w !== '');
  return query.toLowerCase().split(/\s+/).filter((w) => w !== '').every((q) => words.some((w) => w.startsWith(q)));
}

export interface FilterCard {
  readonly key: string;
  readonly name: string;
  readonly shelf: string;
  readonly words: string;
  readonly effects: readonly ClipEffect[];
  readonly niches: readonly string[];
}

export const FILTER_CARDS: readonly FilterCard[] = FILTER_SHELVES.flatMap((shelf) => shelf.filters.map((f) => ({
  key: f.key,
  name: f.name,
  shelf: shelf.name,
  words: `${f.key.replace(/-/g, ' ')} ${f.words}`,
  effects: [{ id: 'fx-1', type: 'filter', enabled: true, params: { look: f.key, strength: 1 } }],
  niches: f.niches,
})));

/**
 * The clips an effect chosen in a picker goes on: the selected clips that are not sound-only; with
 * nothing selected, going down the tracks from the top, the first such clip under the playhead.
 */
export function effectTargets(sequence: Sequence, selection: ReadonlySet<string>, playhead: number): Clip[] {
  const pictured = sequence.tracks.filter((t) => t.kind !== 'audio');
  const clips = pictured.flatMap((t) => t.clips);
  if (selection.size > 0) return clips.filter((c) => selection.has(c.id));
  for (const track of pictured) {
    const under = track.clips.find((c) => c.start <= playhead && playhead < c.start + c.duration);
    if (under !== undefined) return [under];
  }
  return [];
}

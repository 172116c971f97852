// The Filter section's look picker: the colour filters shelf by shelf, found by name, shelf and words,
// and what choosing one does to the clip's filter effect.

import type { ClipEffect } from '../document/project';
import { effectByKey } from '../render/effectCatalogue';
import { filterByKey } from '../render/filters/colourFilters';
import { FILTER_CARDS, matchesSearch, type FilterCard } from '../render/picks';
import { setGradeEffect } from './look';

export const LOOK_LABEL = 'Look';
export const NO_LOOK = 'Choose a look';
export const LOOK_HINT = 'Find a look…';
export const NO_LOOK_MATCHES = 'Nothing matches that.';

export interface LookGroup {
  readonly name: string;
  readonly cards: readonly FilterCard[];
}

const SHELVES = [...new Set(FILTER_CARDS.map((c) => c.shelf))];

/** The offered looks by shelf, in catalogue order, keeping those the query finds; empty shelves go. */
export function lookGroups(query: string): LookGroup[] {
  return SHELVES.map((name) => ({ name, cards: FILTER_CARDS.filter((c) => c.shelf === name && matchesSearch(`${c.name} ${c.shelf} ${c.words}`, query)) }))
    .filter((g) => g.cards.length > 0);
}

/** A look's name; a key the catalogue does not hold shows as it is. */
export const lookName = (key: string): string => filterByKey(key)?.name ?? key;

/** The clip's look: the filter effect's key, or null without one. */
export function presentLook(effects: readonly ClipEffect[]): string | null {
  const look = effects.find((e) => e.type === 'filter')?.params.look;
  return typeof look === 'string' ? look : null;
}

/**
 * The effects with a look chosen: the filter effect takes the key and keeps its strength (1 for a new
 * one) and is turned on. Null when the clip already wears that look, switched on.
 */
export function chooseLook(effects: readonly ClipEffect[], key: string): ClipEffect[] | null {
  const present = effects.find((e) => e.type === 'filter');
  if (present !== undefined && present.enabled && present.params.look === key) return null;
  const strength = typeof present?.params.strength === 'number' ? present.params.strength : 1;
  return setGradeEffect(effects, effectByKey('filter')!, { look: key, strength });
}

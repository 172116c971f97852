// The colour filter catalogue: hand-made and made filters by key, the shelves that offer them, and
// the 3D tables their chains are baked into (once per filter and size, for the page's life).

import { bakeLut, chainOf, type Rgb, type Step } from './colourOps';
import { HAND_MADE, HAND_MADE_INFO } from './handMade';
import { MADE_FILTERS } from './made';

export interface ColourFilter {
  readonly key: string;
  readonly name: string;
  /** The shelf it is written under. */
  readonly category: string;
  readonly steps: readonly Step[];
  readonly ops: (c: Rgb) => Rgb;
  readonly niches: readonly string[];
  readonly words: string;
  readonly retired: boolean;
  readonly made: boolean;
}

export const SHELF_ORDER = [
  'Life', 'Bright', 'Moody', 'Portrait', 'Food', 'Film', 'Cinematic', 'Vintage', 'Retro', 'Matte', 'Black and white', 'Light and shade',
  'Colour balance', 'Colour shift', 'Selective colour', 'Split tone', 'Duotone', 'Gradient map', 'Colour wash', 'Cross process', 'Stylised',
  'Seasons and holidays',
] as const;

const SHOWN_UNDER: Readonly<Record<string, string>> = { Portrait: 'Life', Bright: 'Life', Food: 'Life', Retro: 'Vintage' };

/** The shelf a filter is shown on. */
export const shelfOf = (filter: ColourFilter): string => SHOWN_UNDER[filter.category] ?? filter.category;

export const COLOUR_FILTERS: readonly ColourFilter[] = [
  ...HAND_MADE.map((h) => {
    const info = HAND_MADE_INFO.get(h.key)!;
    return { key: h.key, name: h.name, category: h.category, steps: h.steps, ops: chainOf(h.steps), niches: info.niches, words: info.words, retired: info.retired, made: false };
  }),
  ...MADE_FILTERS.map((m) => ({ key: m.key, name: m.name, category: m.category, steps: m.steps, ops: chainOf(m.steps), niches: m.niches, words: m.words, retired: false, made: true })),
];

const byKey = new Map(COLOUR_FILTERS.map((f) => [f.key, f]));

/** A filter by key, retired ones too; null for a key the catalogue does not hold. */
export function filterByKey(key: string): ColourFilter | null {
  return byKey.get(key) ?? null;
}

export interface Shelf {
  readonly name: string;
  readonly filters: readonly ColourFilter[];
}

/** The offered filters shelf by shelf: hand-made before made within a shelf, each in written order. */
export const FILTER_SHELVES: readonly Shelf[] = SHELF_ORDER.flatMap((name) => {
  const on = COLOUR_FILTERS.filter((f) => !f.retired && shelfOf(f) === name);
  const ordered = [...on.filter((f) => !f.made), ...on.filter((f) => f.made)];
  return ordered.length === 0 ? [] : [{ name, filters: ordered }];
});

export const OFFERED_FILTERS: readonly ColourFilter[] = FILTER_SHELVES.flatMap((s) => s.filters);

export interface Lut {
  readonly size: number;
  readonly data: Uint8Array;
}

const luts = new Map<string, Lut>();

/** The filter's 3D table (size³ RGBA bytes), baked on first use and kept; null for an unknown key. */
export function lutOf(key: string, size = 33): Lut | null {
  const filter = filterByKey(key);
  if (filter === null) return null;
  const cacheKey = `${key}@${size}`;
  let lut = luts.get(cacheKey);
  if (lut === undefined) {
    lut = { size, data: bakeLut(filter.steps, size) };
    luts.set(cacheKey, lut);
  }
  return lut;
}

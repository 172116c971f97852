// The effects the compositor knows, by key, in the order the picker offers them; every entry follows
// the effect record of effects.ts and writes its body in the shading subset.

import { BACKGROUNDS } from './catalogue/backgrounds';
import { BLUR, DISTORT } from './catalogue/blurDistort';
import { COLOUR, RETRO, WEATHER } from './catalogue/colourRetroWeather';
import { GLITCH, LIGHT } from './catalogue/glitchLight';
import { STYLISE } from './catalogue/stylise';
import { filterEffect, STUDIO, TOOLS } from './catalogue/tools';
import type { EffectDefinition } from './effects';
import { COLOUR_FILTERS, OFFERED_FILTERS } from './filters/colourFilters';

const filter = filterEffect(COLOUR_FILTERS.map((f) => ({ value: f.key, label: f.name })), OFFERED_FILTERS[0].key);

export const EFFECT_DEFINITIONS: readonly EffectDefinition[] = [
  ...BLUR, ...DISTORT, ...GLITCH, ...LIGHT, ...STYLISE, ...COLOUR, ...RETRO, ...WEATHER,
  TOOLS[0], filter, ...TOOLS.slice(1), ...STUDIO, ...BACKGROUNDS,
];

const byKey = new Map(EFFECT_DEFINITIONS.map((d) => [d.key, d]));

/** The definition of an effect type; null for a key the program does not know. */
export function effectByKey(key: string): EffectDefinition | null {
  return byKey.get(key) ?? null;
}

/** The effects the effect picker offers: not the colour tools, studio-only or background effects. */
export function offeredEffects(): EffectDefinition[] {
  return EFFECT_DEFINITIONS.filter((d) => d.category !== 'Colour tools' && d.category !== 'Studio' && d.category !== 'Background');
}

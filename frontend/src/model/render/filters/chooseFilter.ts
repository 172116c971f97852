// A clip wears at most one colour filter, through an effect of type "filter" placed among the colour
// tools at the head of its effect list.

import type { ClipEffect } from '../../document/project';
import { effectByKey } from '../effectCatalogue';
import { newEffect, nextEffectId } from '../effects';

export const TOOK_FILTER_OFF = 'Took the filter off';

// The colour tools in the order they stand at the head of a list.
const TOOL_ORDER = ['chroma-key', 'filter', 'adjust', 'curves', 'hsl'];

/** The effect list with the filter chosen: an existing filter effect takes the look and is switched on. */
export function withFilter(effects: readonly ClipEffect[], look: string, strength?: number): ClipEffect[] {
  const at = effects.findIndex((e) => e.type === 'filter');
  if (at >= 0) {
    const kept = effects[at].params.strength;
    const chosen = strength ?? (typeof kept === 'number' ? kept : 1);
    const changed = { ...effects[at], enabled: true, params: { ...effects[at].params, look, strength: chosen } };
    // A hand-edited list may hold more than one: the first stays, the others go.
    return effects.flatMap((e, i) => (i === at ? [changed] : e.type === 'filter' ? [] : [e]));
  }
  const record = newEffect(effectByKey('filter')!, nextEffectId(effects), { look, strength: strength ?? 1 });
  const after = effects.findIndex((e) => {
    const place = TOOL_ORDER.indexOf(e.type);
    return place < 0 || place > TOOL_ORDER.indexOf('filter');
  });
  const index = after < 0 ? effects.length : after;
  return [...effects.slice(0, index), record, ...effects.slice(index)];
}

/** The effect list without its filter ("No filter"). */
export function withoutFilter(effects: readonly ClipEffect[]): ClipEffect[] {
  return effects.filter((e) => e.type !== 'filter');
}

/** The look of the clip's filter, or null when it wears none. */
export function filterOf(effects: readonly ClipEffect[]): string | null {
  const found = effects.find((e) => e.type === 'filter');
  return found === undefined || typeof found.params.look !== 'string' ? null : found.params.look;
}

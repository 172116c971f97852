// How the grade sections lay out their catalogue parameters: Adjust in four groups, HSL by colour
// range, and the one-line summaries of Filter, HSL and Chroma key.

import type { ClipEffect } from '../document/project';
import type { EffectDefinition, EffectParam } from '../render/effects';
import { listSummary, paramValue } from './look';

export const ADJUST_GROUPS: readonly { readonly name: string; readonly keys: readonly string[] }[] = [
  { name: 'Light', keys: ['exposure', 'brightness', 'contrast', 'highlights', 'shadows', 'whites', 'blacks'] },
  { name: 'Colour', keys: ['saturation', 'vibrance', 'temperature', 'tint', 'hue'] },
  { name: 'Detail', keys: ['sharpen', 'clarity'] },
  { name: 'Finish', keys: ['vignette', 'grain', 'fade'] },
];

/** Adjust's parameters in their groups; parameters of no group are left out, empty groups too. */
export function adjustGroups(definition: EffectDefinition): { name: string; params: EffectParam[] }[] {
  return ADJUST_GROUPS.map((g) => ({ name: g.name, params: g.keys.map((k) => definition.params.find((p) => p.key === k)).filter((p) => p !== undefined) }))
    .filter((g) => g.params.length > 0);
}

const HSL_PARTS = ['hue', 'saturation', 'lightness'] as const;

/** The colour ranges of the HSL effect, in catalogue order, from its `{range}-hue` parameters. */
export function hslRanges(definition: EffectDefinition): { key: string; name: string }[] {
  return definition.params.filter((p) => p.key.endsWith('-hue')).map((p) => {
    const key = p.key.slice(0, -'-hue'.length);
    return { key, name: p.name.replace(/ hue$/i, '') };
  });
}

export const hslParams = (definition: EffectDefinition, range: string): EffectParam[] =>
  HSL_PARTS.map((part) => definition.params.find((p) => p.key === `${range}-${part}`)).filter((p) => p !== undefined);

const changed = (param: EffectParam, effect: ClipEffect): boolean => {
  const v = paramValue(param, effect.params[param.key]);
  return param.kind === 'number' ? Math.abs((v as number) - param.default) > 0.000001 : v !== param.default;
};

/** The names of the parameters that differ from their defaults. */
export const changedNames = (definition: EffectDefinition, effect: ClipEffect): string[] =>
  definition.params.filter((p) => changed(p, effect)).map((p) => p.name);

/** The HSL summary: the ranges with any change, up to 3. */
export function hslSummary(definition: EffectDefinition, effect: ClipEffect | null): string {
  if (effect === null) return 'None';
  return listSummary(hslRanges(definition).filter((r) => hslParams(definition, r.key).some((p) => changed(p, effect))).map((r) => r.name), 3);
}

/** The Filter summary: the look's name and strength as a percentage, " (off)" when switched off. */
export function filterSummary(effect: ClipEffect | null, lookName: (key: string) => string): string {
  if (effect === null || typeof effect.params.look !== 'string') return 'None';
  const strength = typeof effect.params.strength === 'number' ? effect.params.strength : 1;
  return `${lookName(effect.params.look)} ${Math.round(strength * 100)}%${effect.enabled ? '' : ' (off)'}`;
}

/** The Chroma key summary: the key colour, or "Off". */
export function chromaSummary(definition: EffectDefinition, effect: ClipEffect | null): string {
  const param = definition.params.find((p) => p.kind === 'colour');
  if (effect === null || !effect.enabled || param === undefined) return 'Off';
  return String(paramValue(param, effect.params[param.key]));
}

// The Look tab's edits: the clip's effect list (grade effects kept on top in their order, the others
// moved, switched and set), parameter texts, and switching mask shapes.

import type { ClipEffect, ClipMask, MaskType, Params, ParamValue } from '../document/project';
import { INSPECTOR_PANEL_TYPES, newEffect, nextEffectId, type EffectDefinition, type EffectParam } from '../render/effects';
import { isHexColour } from '../render/colours';
import { DEFAULT_MASK_TEXT, MASK_CATALOGUE } from '../render/masks';

export const GRADE_TYPES: readonly string[] = INSPECTOR_PANEL_TYPES;
export const isGrade = (type: string): boolean => GRADE_TYPES.includes(type);

export const EFFECTS_EMPTY = 'Add one from the Effects tab; it shows here to set.';
export const EFFECTS_LIST_LABEL = 'The clip\'s effects, drawn from the top down';
export const MASK_NOTE = 'The mask button over the preview shows it there: drag its middle to move it, its edges to size it and the handle above to turn it.';
export const MASK_WORDS_LIMIT = 80;

/** Where a new grade effect goes: before the first effect that is not a grade effect or comes later in order. */
function gradePlace(effects: readonly ClipEffect[], type: string): number {
  const rank = GRADE_TYPES.indexOf(type);
  const at = effects.findIndex((e) => !isGrade(e.type) || GRADE_TYPES.indexOf(e.type) > rank);
  return at < 0 ? effects.length : at;
}

/** Merges params into the clip's grade effect and turns it on, or adds it in its place. */
export function setGradeEffect(effects: readonly ClipEffect[], definition: EffectDefinition, params: Params): ClipEffect[] {
  const present = effects.findIndex((e) => e.type === definition.key);
  if (present >= 0) {
    return effects.map((e, i) => (i === present ? { ...e, enabled: true, params: { ...e.params, ...params } } : e));
  }
  const out = [...effects];
  out.splice(gradePlace(effects, definition.key), 0, newEffect(definition, nextEffectId(effects), params));
  return out;
}

export const removeEffect = (effects: readonly ClipEffect[], id: string): ClipEffect[] => effects.filter((e) => e.id !== id);

export const enableEffect = (effects: readonly ClipEffect[], id: string, enabled: boolean): ClipEffect[] =>
  effects.map((e) => (e.id === id ? { ...e, enabled } : e));

export const setEffectParam = (effects: readonly ClipEffect[], id: string, key: string, value: ParamValue): ClipEffect[] =>
  effects.map((e) => (e.id === id ? { ...e, params: { ...e.params, [key]: value } } : e));

/** Swaps an effect with its neighbour; the list unchanged at the ends. */
export function moveEffect(effects: readonly ClipEffect[], id: string, step: 1 | -1): ClipEffect[] {
  const at = effects.findIndex((e) => e.id === id);
  const to = at + step;
  if (at < 0 || to < 0 || to >= effects.length) return [...effects];
  const out = [...effects];
  [out[at], out[to]] = [out[to], out[at]];
  return out;
}

/** Names up to a count, then "and {n} more". */
export function listSummary(names: readonly string[], most: number, none = 'None'): string {
  if (names.length === 0) return none;
  if (names.length <= most) return names.join(', ');
  return `${names.slice(0, most).join(', ')} and ${names.length - most} more`;
}

export const effectEntryName = (effect: ClipEffect, name: string): string => (effect.enabled ? name : `${name} (off)`);

const decimalsOf = (step: number) => (step >= 1 ? 0 : step >= 0.1 ? 1 : 2);

/** A number parameter's shown value: degrees, a percentage, or 0 to 2 decimals by its step. */
export function paramText(param: Extract<EffectParam, { kind: 'number' }>, value: number): string {
  if (param.unit === '°') return `${Math.round(value)}°`;
  if (param.unit === '%') return `${Math.round(value * 100)}%`;
  return value.toFixed(decimalsOf(param.step));
}

/** A stored parameter as its control shows it: the default when missing or invalid, numbers clamped. */
export function paramValue(param: EffectParam, stored: ParamValue | undefined): number | string {
  if (param.kind === 'number') {
    const n = typeof stored === 'number' && Number.isFinite(stored) ? stored : param.default;
    return Math.min(param.max, Math.max(param.min, n));
  }
  if (param.kind === 'colour') return isHexColour(stored) ? stored : param.default;
  return typeof stored === 'string' && param.options.some((o) => o.value === stored) ? stored : param.default;
}

const KEPT = ['x', 'y', 'rotation'] as const;

/** A mask of another shape, keeping the old one's place, rotation, feather and inversion. */
export function switchMask(mask: ClipMask | null, type: MaskType | null): ClipMask | null {
  if (type === null) return null;
  if (mask?.type === type) return mask;
  const params: Record<string, number | string> = {};
  for (const p of MASK_CATALOGUE[type].params) params[p.key] = p.default;
  if (mask !== null) for (const key of KEPT) if (mask.params[key] !== undefined) params[key] = mask.params[key];
  if (type === 'text') params.text = DEFAULT_MASK_TEXT;
  return { type, params, feather: mask?.feather ?? 0, inverted: mask?.inverted ?? false };
}

/** The Mask section's closed line. */
export function maskSummary(mask: ClipMask | null): string {
  if (mask === null) return 'None';
  const name = MASK_CATALOGUE[mask.type].name;
  const words = typeof mask.params.text === 'string' && mask.params.text.trim() !== '' ? mask.params.text : 'no words';
  let out = mask.type === 'text' ? `${name}: ${words}` : name;
  if (mask.feather > 0) out += ', feathered';
  if (mask.inverted) out += ', inverted';
  return out;
}

export const FEATHER_MAX = 300;
export const featherText = (feather: number): string => `${Math.round(feather / 10)} %`;

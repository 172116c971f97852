// Effect records: definitions built into the program, their parameters, how stored values are checked
// and packed into program inputs, and the helpers that edit a clip's effect list.

import type { ClipEffect, Params, ParamValue } from '../document/project';
import { colourVector, isHexColour } from './colours';

export const EFFECT_CATEGORIES = ['Blur', 'Distort', 'Glitch', 'Light', 'Stylise', 'Colour', 'Retro', 'Weather'] as const;
export type EffectCategory = (typeof EFFECT_CATEGORIES)[number] | 'Colour tools' | 'Studio' | 'Background';

export type EffectParam =
  | { readonly kind: 'number'; readonly key: string; readonly name: string; readonly min: number; readonly max: number; readonly step: number; readonly default: number; readonly unit: string }
  | { readonly kind: 'colour'; readonly key: string; readonly name: string; readonly default: string }
  | { readonly kind: 'choice'; readonly key: string; readonly name: string; readonly options: readonly { readonly value: string; readonly label: string }[]; readonly default: string };

export type CheckedValues = Readonly<Record<string, number | string>>;
export type Vec4 = readonly [number, number, number, number];

export interface Packed {
  readonly a: Vec4;
  readonly b: Vec4;
  readonly c: Vec4;
  readonly d: Vec4;
  readonly w?: number;
}

export type EffectData = 'lut' | 'curves' | 'bands';

export interface EffectDefinition {
  readonly key: string;
  readonly name: string;
  readonly category: EffectCategory;
  readonly params: readonly EffectParam[];
  pack(values: CheckedValues): Packed;
  /** Defines `effect`(uv, e, a, b, c, d, px) in the shading subset. */
  readonly body: string;
  readonly moves: boolean;
  /** How far the effect draws outside the layer, in fractions of its shorter side. */
  reach?(values: CheckedValues): number;
  readonly data?: EffectData;
}

/** A number parameter: step 1 for degrees and 0.01 otherwise; unit "%" unless given ("" shows nothing). */
export function numberParam(key: string, name: string, min: number, max: number, fallback: number, extra: { step?: number; unit?: string } = {}): EffectParam {
  const unit = extra.unit ?? '%';
  return { kind: 'number', key, name, min, max, default: fallback, unit, step: extra.step ?? (unit === '°' ? 1 : 0.01) };
}

export function colourParam(key: string, name: string, fallback: string): EffectParam {
  return { kind: 'colour', key, name, default: fallback };
}

export function choiceParam(key: string, name: string, options: readonly [string, string][], fallback: string): EffectParam {
  return { kind: 'choice', key, name, options: options.map(([value, label]) => ({ value, label })), default: fallback };
}

function checkOne(param: EffectParam, stored: ParamValue | undefined): number | string {
  switch (param.kind) {
    case 'number': {
      const n = typeof stored === 'number' && Number.isFinite(stored) ? stored : typeof stored === 'boolean' ? (stored ? 1 : 0) : param.default;
      return Math.min(param.max, Math.max(param.min, n));
    }
    case 'colour':
      return isHexColour(stored) ? stored : param.default;
    case 'choice':
      return typeof stored === 'string' && param.options.some((o) => o.value === stored) ? stored : param.default;
  }
}

/** Every parameter's value: the stored one where it passes its kind's check, else the default. */
export function checkValues(definition: EffectDefinition, stored: Params): CheckedValues {
  const out: Record<string, number | string> = {};
  for (const param of definition.params) out[param.key] = checkOne(param, Object.hasOwn(stored, param.key) ? stored[param.key] : undefined);
  return out;
}

export const packNumber = (v: number | string | undefined): number => (typeof v === 'number' && !Number.isNaN(v) ? v : 0);
export const packColour = (v: number | string | undefined): Vec4 => colourVector(v);
export function packChoice(definition: EffectDefinition, key: string, v: number | string | undefined): number {
  const param = definition.params.find((p) => p.key === key);
  if (param?.kind !== 'choice') return 0;
  return Math.max(0, param.options.findIndex((o) => o.value === v));
}

export const ZERO: Vec4 = [0, 0, 0, 0];

/** The first four numbers of a list as a vector, zeros after. */
export function vec(...n: number[]): Vec4 {
  return [n[0] ?? 0, n[1] ?? 0, n[2] ?? 0, n[3] ?? 0];
}

/** Numbers packed in order, four to a vector. */
export function packInOrder(values: CheckedValues, keys: readonly string[]): Packed {
  const n = keys.map((k) => packNumber(values[k]));
  return { a: vec(...n.slice(0, 4)), b: vec(...n.slice(4, 8)), c: vec(...n.slice(8, 12)), d: vec(...n.slice(12, 16)) };
}

export const radians = (degrees: number): number => (degrees * Math.PI) / 180;

// Effect list editing ---------------------------------------------------------------------------

/** The types that have panels of their own in the inspector. */
export const INSPECTOR_PANEL_TYPES = ['chroma-key', 'filter', 'adjust', 'curves', 'hsl'] as const;

export function nextEffectId(effects: readonly ClipEffect[]): string {
  const used = new Set(effects.map((e) => e.id));
  let n = 1;
  while (used.has(`fx-${n}`)) n += 1;
  return `fx-${n}`;
}

export function newEffect(definition: EffectDefinition, id: string, overrides: Params = {}): ClipEffect {
  const params: Record<string, ParamValue> = {};
  for (const p of definition.params) params[p.key] = p.default;
  return { id, type: definition.key, enabled: true, params: { ...params, ...overrides } };
}

export function appendEffect(effects: readonly ClipEffect[], definition: EffectDefinition, overrides: Params = {}): ClipEffect[] {
  return [...effects, newEffect(definition, nextEffectId(effects), overrides)];
}

/** A look's parts appended in order, each with its own new id; parts of unknown types are left out. */
export function appendLookParts(effects: readonly ClipEffect[], parts: readonly { type: string; params: Params }[], lookup: (key: string) => EffectDefinition | null): ClipEffect[] {
  let out = [...effects];
  for (const part of parts) {
    const definition = lookup(part.type);
    if (definition !== null) out = appendEffect(out, definition, part.params);
  }
  return out;
}

export function firstEffectOf(effects: readonly ClipEffect[], type: string): ClipEffect | null {
  return effects.find((e) => e.type === type) ?? null;
}

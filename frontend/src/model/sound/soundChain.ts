// A clip's sound tools (voice enhance, five-band equaliser, loudness gain) as chain settings, and the processor
// that applies them to sample blocks, the same in the preview's worklet and in the offline mix.

import type { ClipEffect } from '../document/project';
import { Biquad, filterCoefficients, type Filter } from './biquad';
import { Compressor, ENHANCE_COMPRESSOR } from './compressor';

export type Bands = readonly [number, number, number, number, number];

export interface SoundChain {
  readonly enhance: boolean;
  readonly equaliser: Bands | null;
  /** dB */
  readonly gain: number;
}

export const DEFAULT_CHAIN: SoundChain = { enhance: false, equaliser: null, gain: 0 };

/** The audio worklet processor that runs a chain in the preview. */
export const SOUND_CHAIN_PROCESSOR = 'durira-sound-chain';

export const ENHANCE_TYPE = 'voice-enhance';
export const EQUALISER_TYPE = 'equaliser';
export const LOUDNESS_TYPE = 'loudness';

export const EFFECT_ID_PREFIX: Readonly<Record<string, string>> = {
  [ENHANCE_TYPE]: 'voice',
  [EQUALISER_TYPE]: 'eq',
  [LOUDNESS_TYPE]: 'loud',
};

export const BAND_LIMIT = 12;
export const LOUDNESS_TARGET = -14;
export const TRUE_PEAK_CEILING = -1.5;

export const ENHANCE_FILTER: Filter = { kind: 'highpass', frequency: 80, q: 0.707 };

export const BANDS: readonly Filter[] = [
  { kind: 'lowshelf', frequency: 100, q: Math.SQRT1_2 },
  { kind: 'peaking', frequency: 300, q: 1 },
  { kind: 'peaking', frequency: 1000, q: 1 },
  { kind: 'peaking', frequency: 3000, q: 1 },
  { kind: 'highshelf', frequency: 8000, q: Math.SQRT1_2 },
];

export interface EqualiserPreset {
  readonly key: string;
  readonly name: string;
  readonly gains: Bands;
}

export const EQUALISER_PRESETS: readonly EqualiserPreset[] = [
  { key: 'flat', name: 'Flat', gains: [0, 0, 0, 0, 0] },
  { key: 'voice-clarity', name: 'Voice clarity', gains: [-6, -2, 1, 4, 2] },
  { key: 'bass-boost', name: 'Bass boost', gains: [6, 3, 0, 0, 0] },
  { key: 'warm', name: 'Warm', gains: [3, 2, 0, -2, -3] },
  { key: 'bright', name: 'Bright', gains: [0, -1, 0, 3, 5] },
  { key: 'telephone', name: 'Telephone', gains: [-12, -6, 6, -6, -12] },
  { key: 'radio', name: 'Radio', gains: [-9, -3, 4, 2, -6] },
];

/** The key of the first preset with exactly these gains, else "custom". */
export function presetOf(gains: readonly number[]): string {
  return EQUALISER_PRESETS.find((p) => p.gains.every((g, i) => g === gains[i]))?.key ?? 'custom';
}

/** A new effect id: the type's prefix and a random 32-bit number in hexadecimal. */
export function soundEffectId(type: string, random: () => number = Math.random): string {
  const prefix = EFFECT_ID_PREFIX[type] ?? type;
  return `${prefix}-${Math.floor(random() * 0x100000000).toString(16)}`;
}

function finiteOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function band(value: unknown): number {
  return Math.min(BAND_LIMIT, Math.max(-BAND_LIMIT, finiteOr(value, 0)));
}

/** The gain in dB of a "loudness" effect: reach its target, keeping the true peak under the ceiling. */
export function loudnessGain(params: ClipEffect['params']): number {
  const { measured, peak } = params;
  if (typeof measured !== 'number' || typeof peak !== 'number') return 0;
  const target = finiteOr(params.target, LOUDNESS_TARGET);
  return Math.min(target - measured, TRUE_PEAK_CEILING - peak);
}

/** The chain settings of a clip's enabled sound effects; a later effect of a type overrides an earlier one. */
export function chainSettings(effects: readonly ClipEffect[]): SoundChain {
  let settings = DEFAULT_CHAIN;
  for (const effect of effects) {
    if (!effect.enabled) continue;
    if (effect.type === ENHANCE_TYPE) settings = { ...settings, enhance: true };
    else if (effect.type === EQUALISER_TYPE) {
      const p = effect.params;
      settings = { ...settings, equaliser: [band(p.b1), band(p.b2), band(p.b3), band(p.b4), band(p.b5)] };
    } else if (effect.type === LOUDNESS_TYPE) settings = { ...settings, gain: loudnessGain(effect.params) };
  }
  return settings;
}

/** The settings as measured by the loudness tool: the same without the loudness gain. */
export function withoutLoudness(settings: SoundChain): SoundChain {
  return { ...settings, gain: 0 };
}

function equalises(settings: SoundChain): boolean {
  return settings.equaliser !== null && settings.equaliser.some((g) => g !== 0);
}

export function isNeutral(settings: SoundChain): boolean {
  return !settings.enhance && !equalises(settings) && settings.gain === 0;
}

/** What the loudness effect remembers of the chain it was measured through. */
export function chainSignature(settings: SoundChain): string {
  return `${settings.enhance ? 'enhance' : 'plain'}|${settings.equaliser ? settings.equaliser.join(',') : 'flat'}`;
}

/** Applies chain settings to blocks of channels in place, keeping filter and detector state between blocks. */
export class SoundChainProcessor {
  private readonly highPass: Biquad;
  private compressor: Compressor;
  private readonly bands: Biquad[];

  constructor(
    private settings: SoundChain,
    private readonly sampleRate: number,
    channels: number,
  ) {
    this.highPass = new Biquad(filterCoefficients(ENHANCE_FILTER, sampleRate), channels);
    this.compressor = new Compressor(ENHANCE_COMPRESSOR, sampleRate);
    this.bands = BANDS.map((f, i) => new Biquad(filterCoefficients({ ...f, gain: settings.equaliser?.[i] ?? 0 }, sampleRate), channels));
  }

  get current(): SoundChain {
    return this.settings;
  }

  update(settings: SoundChain): void {
    if (settings.enhance && !this.settings.enhance) this.compressor = new Compressor(ENHANCE_COMPRESSOR, this.sampleRate);
    BANDS.forEach((f, i) => this.bands[i].set(filterCoefficients({ ...f, gain: settings.equaliser?.[i] ?? 0 }, this.sampleRate)));
    this.settings = settings;
  }

  process(channels: Float32Array[], start = 0, end = channels[0]?.length ?? 0): void {
    const { settings } = this;
    if (settings.enhance) {
      channels.forEach((data, c) => this.highPass.process(c, data, start, end));
      this.compressor.process(channels, start, end);
    }
    if (equalises(settings)) {
      for (const filter of this.bands) channels.forEach((data, c) => filter.process(c, data, start, end));
    }
    if (settings.gain !== 0) {
      const factor = 10 ** (settings.gain / 20);
      for (const data of channels) for (let k = start; k < end; k += 1) data[k] *= factor;
    }
  }
}

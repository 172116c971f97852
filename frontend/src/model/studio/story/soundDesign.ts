// The Story's sound design: a filtered noise sweep leading into every cue and a low thump on scene
// starts, each seeded by the cue's place so a story sounds the same every time it is made.

import { PyRandom, pyRound } from '../../py';
import type { Cue } from './timing';

export interface SoundStyle {
  readonly gain: number;
  readonly sweepSeconds: number;
  readonly low: number;
  readonly high: number;
  readonly thumpGain: number;
  /** Seconds between two cues other than scene starts. */
  readonly leastGap: number;
}

export const SOUND_STYLES: Readonly<Record<string, SoundStyle>> = {
  whoosh: { gain: 0.16, sweepSeconds: 0.45, low: 180, high: 2400, thumpGain: 0.2, leastGap: 1.6 },
  soft: { gain: 0.09, sweepSeconds: 0.38, low: 160, high: 1300, thumpGain: 0, leastGap: 2.2 },
};

export const SOUND_DESIGN_RATE = 48000;
const SCENE_GAP = 0.5;
const THUMP_SECONDS = 0.35;
const THUMP_HZ = 55;
const DAMPING = 0.16;
const PEAK_AT = 0.6;
const OTHER_CUE_SHARE = 0.7;

/** Fades the last fifth (at least 2 samples) out along half a cosine. */
function tailFade(samples: Float32Array): void {
  const m = Math.min(samples.length, Math.max(2, Math.trunc(0.2 * samples.length)));
  if (m < 2) return;
  const from = samples.length - m;
  for (let k = 0; k < m; k++) samples[from + k] *= 0.5 * (1 + Math.cos((Math.PI * k) / (m - 1)));
}

function thump(rate: number, gain: number): Float32Array {
  const out = new Float32Array(Math.trunc(THUMP_SECONDS * rate));
  for (let k = 0; k < out.length; k++) {
    const t = k / rate;
    out[k] = Math.sin(2 * Math.PI * THUMP_HZ * t) * Math.exp(-t / 0.09) * Math.min(1, t / 0.004);
  }
  tailFade(out);
  for (let k = 0; k < out.length; k++) out[k] *= gain;
  return out;
}

/** Gaussian noise in Box–Muller pairs drawn from `PyRandom(seed)`. */
function noise(length: number, seed: number): Float32Array {
  const random = new PyRandom(seed);
  const out = new Float32Array(length);
  for (let k = 0; k < length; k += 2) {
    const u1 = 1 - random.random();
    const u2 = random.random();
    const radius = Math.sqrt(-2 * Math.log(u1));
    out[k] = radius * Math.cos(2 * Math.PI * u2);
    if (k + 1 < length) out[k + 1] = radius * Math.sin(2 * Math.PI * u2);
  }
  return out;
}

/** One sweep: band-passed noise whose centre rises from the low to the high frequency and falls back. */
function sweep(rate: number, style: SoundStyle, seed: number): Float32Array {
  const length = Math.max(8, Math.trunc(rate * style.sweepSeconds));
  const input = noise(length, seed);
  const out = new Float32Array(length);
  let low = 0;
  let band = 0;
  let peak = 0;
  for (let k = 0; k < length; k++) {
    const p = k / (length - 1);
    const frequency = style.low + (style.high - style.low) * Math.sin(Math.PI * Math.min(1, 1.15 * p)) ** 2;
    const f = 2 * Math.sin((Math.PI * Math.min(frequency, 0.2 * rate)) / rate);
    low += f * band;
    const high = input[k] - low - DAMPING * band;
    band += f * high;
    out[k] = band;
    peak = Math.max(peak, Math.abs(band));
  }
  for (let k = 0; k < length; k++) {
    const p = k / (length - 1);
    const shape = p < PEAK_AT ? (p / PEAK_AT) ** 2.2 : Math.exp(-(p - PEAK_AT) / 0.12);
    out[k] = (peak > 0 ? out[k] / peak : 0) * shape;
  }
  tailFade(out);
  return out;
}

function addAt(into: Float32Array, sound: Float32Array, from: number, gain: number): void {
  for (let k = Math.max(0, -from); k < sound.length && from + k < into.length; k++) into[from + k] += sound[k] * gain;
}

/** `length` mono samples at `rate` holding a sweep into each kept cue; silence for a style not listed. */
export function soundDesign(length: number, rate: number, cues: readonly Cue[], style: string | null): Float32Array {
  const out = new Float32Array(Math.max(0, Math.trunc(length)));
  const chosen = style !== null && Object.hasOwn(SOUND_STYLES, style) ? SOUND_STYLES[style] : null;
  if (chosen === null || rate <= 0) return out;
  const boom = chosen.thumpGain > 0 ? thump(rate, chosen.thumpGain) : null;
  const sorted = [...cues].sort((a, b) => a[0] - b[0] || (a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0));
  let last: number | null = null;
  sorted.forEach(([time, kind], seed) => {
    const scene = kind === 'scene';
    if (last !== null && time - last < (scene ? SCENE_GAP : chosen.leastGap)) return;
    last = time;
    const gain = scene ? chosen.gain : chosen.gain * OTHER_CUE_SHARE;
    addAt(out, sweep(rate, chosen, seed), pyRound((time - PEAK_AT * chosen.sweepSeconds) * rate), gain);
    if (scene && boom !== null) addAt(out, boom, pyRound(time * rate), 1);
  });
  return out;
}

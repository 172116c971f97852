// Shaping curves and small hashes shared by the animation and transition catalogues.

import { cubicBezier } from '../keyframes/easing';

export const clamp = (p: number): number => Math.min(1, Math.max(0, p));
export const easeOut = (p: number): number => cubicBezier(0, 0, 0.58, 1, clamp(p));
export const easeInOut = (p: number): number => cubicBezier(0.42, 0, 0.58, 1, clamp(p));
/** Overshoots past 1 before settling. */
export const backOut = (p: number): number => cubicBezier(0.34, 1.56, 0.64, 1, clamp(p));

export function bounceOut(p: number): number {
  const t = clamp(p);
  if (t < 1 / 2.75) return 7.5625 * t * t;
  if (t < 2 / 2.75) return 7.5625 * (t - 1.5 / 2.75) ** 2 + 0.75;
  if (t < 2.5 / 2.75) return 7.5625 * (t - 2.25 / 2.75) ** 2 + 0.9375;
  return 7.5625 * (t - 2.625 / 2.75) ** 2 + 0.984375;
}

export function elasticOut(p: number): number {
  const t = clamp(p);
  if (t === 0 || t === 1) return t;
  return 2 ** (-10 * t) * Math.sin(((10 * t - 0.75) * 2 * Math.PI) / 3) + 1;
}

export const ramp = (p: number, k = 3): number => clamp(p * k);
export const decay = (p: number, n: number): number => Math.sin(clamp(p) * Math.PI * n) * (1 - clamp(p));

const GOLDEN = 2654435761 | 0;

/** One step of the mulberry32 generator from a 32-bit state: the next state and a number in [0, 1). */
function mulberry32Step(state: number): [number, number] {
  const next = (state + 0x6d2b79f5) | 0;
  let t = Math.imul(next ^ (next >>> 15), 1 | next);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return [next, ((t ^ (t >>> 14)) >>> 0) / 4294967296];
}

/** A pseudo-random number in [0, 1) from two whole numbers. */
export function hash01(a: number, b: number): number {
  const mixed = (Math.imul((a + 1) | 0, GOLDEN) + Math.imul(b | 0, 40503)) | 0;
  return mulberry32Step(Math.imul(mixed, GOLDEN))[1];
}

/** The sideways jumps of the 12 glitch bands for a seed: 0, or with odds 0.4 a value in [-1, 1]. */
export function glitchBands(seed: number): number[] {
  let state = Math.imul(seed | 0, GOLDEN);
  const bands: number[] = [];
  for (let i = 0; i < 12; i += 1) {
    const [afterA, a] = mulberry32Step(state);
    const [afterB, b] = mulberry32Step(afterA);
    state = afterB;
    bands.push(a < 0.4 ? 2 * b - 1 : 0);
  }
  return bands;
}

// Hand-drawn strokes: tapered widths along a polyline, the jitter every hand-drawn line gets from the
// board's generator, and the reading of an element's numbers.
import { pyFloat, pyStr, type PyValue } from '../../../py';
import { type Rgb, roundEven } from '../boardStyles';
import { type Pcg64Random } from '../random';

export type Pt = readonly [number, number];

const f = Math.fround;

/** One pen line: single-precision x, y pairs in canvas pixels with a taper factor per point. */
export interface Stroke {
  readonly type: 'stroke';
  readonly points: Float32Array;
  readonly width: number;
  readonly color: Rgb;
  readonly group: number;
  /** Running length at each point, summed in single precision. */
  readonly cumlen: Float32Array;
  readonly weights: Float32Array;
  /** How much faster than the pen's pace this stroke draws (figures: 1.8). */
  readonly speed: number;
}

/** An element whose numbers cannot be read; it is left out of its scene. */
export class ElementError extends Error {
  constructor(value: unknown) {
    super(`not a number: ${pyStr(value as PyValue)}`);
    this.name = 'ElementError';
  }
}

/** A number of an element: JSON numbers, booleans and numeric texts; absent or null gives the default. */
export function num(el: Readonly<Record<string, unknown>>, key: string, fallback: number): number {
  const v = el[key];
  if (v === undefined || v === null) return fallback;
  const n = typeof v === 'number' || typeof v === 'boolean' || typeof v === 'string' ? pyFloat(v) : null;
  // Infinities and NaN would run the point counts away; they are no usable numbers either.
  if (n === null || !Number.isFinite(n)) throw new ElementError(v);
  return n;
}

/** Whether the element carries a number under the key (a value that cannot be read still counts). */
export const given = (el: Readonly<Record<string, unknown>>, key: string): boolean => el[key] !== undefined && el[key] !== null;

const clamp = (v: number, lo: number, hi: number): number => (v < lo ? lo : v > hi ? hi : v);

/** Taper factors for n points: thin at both ends, with a slow swell along the line. */
export function taperWeights(n: number): Float32Array {
  const out = new Float32Array(n);
  if (n < 2) {
    out.fill(1);
    return out;
  }
  for (let i = 0; i < n; i++) {
    const u = i / (n - 1);
    const s = Math.min(clamp(u / 0.12, 0, 1), clamp((1 - u) / 0.15, 0, 1)) ** 0.6;
    out[i] = (0.52 + 0.48 * s) * (1 + 0.07 * Math.sin(2.3 * Math.PI * u + 0.7));
  }
  return out;
}

export function makeStroke(points: readonly Pt[], width: number, color: Rgb, group = 0, speed = 1): Stroke {
  const n = points.length;
  const pts = new Float32Array(n * 2);
  for (let i = 0; i < n; i++) {
    pts[2 * i] = points[i][0];
    pts[2 * i + 1] = points[i][1];
  }
  const cumlen = new Float32Array(n);
  let run = 0;
  for (let i = 1; i < n; i++) {
    run = f(run + f(Math.hypot(pts[2 * i] - pts[2 * i - 2], pts[2 * i + 1] - pts[2 * i - 1])));
    cumlen[i] = run;
  }
  return { type: 'stroke', points: pts, width, color, group, cumlen, weights: taperWeights(n), speed };
}

/** The stroke's length: its last running length. */
export const strokeLength = (s: Stroke): number => (s.cumlen.length ? s.cumlen[s.cumlen.length - 1] : 0);

/**
 * Hand wobble: 2n normals of deviation a (x then y of each point), each series smoothed by a centred moving
 * average of window k (ends damped), added three times over; the end points stay exact.
 */
export function jitter(points: readonly Pt[], amplitude: number, rng: Pcg64Random): Pt[] {
  const n = points.length;
  if (n < 3 || !(amplitude > 0)) return points.map((p) => [p[0], p[1]]);
  const ox = new Float64Array(n);
  const oy = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    ox[i] = rng.normal(0, amplitude);
    oy[i] = rng.normal(0, amplitude);
  }
  const k = Math.min(7, n % 2 === 1 ? n : n - 1);
  const sx = movingAverage(ox, k);
  const sy = movingAverage(oy, k);
  const out: Pt[] = points.map((p, i) => [p[0] + 3 * sx[i], p[1] + 3 * sy[i]]);
  out[0] = [points[0][0], points[0][1]];
  out[n - 1] = [points[n - 1][0], points[n - 1][1]];
  return out;
}

/** np.convolve(values, ones(k) / k, "same") for odd k: the window's sum over the samples there, over k. */
export function movingAverage(values: Float64Array, k: number): Float64Array {
  const n = values.length;
  const half = (k - 1) >> 1;
  const w = 1 / k;
  const out = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    let s = 0;
    for (let j = Math.max(0, i - half); j <= Math.min(n - 1, i + half); j++) s += values[j] * w;
    out[i] = s;
  }
  return out;
}

/** The most points a hand-drawn line gets, so a line far off the panel cannot exhaust memory. */
export const MAX_LINE_POINTS = 4096;

/** A straight segment cut into max(2, trunc(length / 14)) evenly spaced points. */
export function cutLine(a: Pt, b: Pt): Pt[] {
  const n = Math.min(MAX_LINE_POINTS, Math.max(2, Math.trunc(Math.hypot(b[0] - a[0], b[1] - a[1]) / 14)));
  return linspace(n, (t) => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t]);
}

/** n points at t = i / (n − 1), as np.linspace places them. */
export function linspace(n: number, at: (t: number) => Pt): Pt[] {
  const out: Pt[] = [];
  for (let i = 0; i < n; i++) out.push(at(n === 1 ? 0 : i / (n - 1)));
  return out;
}

/** n angles from a to b inclusive. */
export function angles(n: number, a: number, b: number): number[] {
  const step = (b - a) / (n - 1);
  const out: number[] = [];
  for (let i = 0; i < n; i++) out.push(i === n - 1 ? b : a + i * step);
  return out;
}

/** A jittered straight line. */
export const jitteredLine = (a: Pt, b: Pt, amplitude: number, rng: Pcg64Random): Pt[] => jitter(cutLine(a, b), amplitude, rng);

/** The base stroke width of a panel: max(2, trunc(0.006 H × width_mult)). */
export const baseWidth = (panelH: number, widthMult: number): number => Math.max(2, Math.trunc(panelH * 0.006 * widthMult));

/** The base width of a drawing in a W × H box: no thicker than 0.9 % of its shorter side. */
export const drawingWidth = (w0: number, boxW: number, boxH: number): number => Math.max(2, Math.min(w0, roundEven(0.009 * Math.min(boxW, boxH))));

/** Bounds [x0, y0, x1, y1] of a stroke, widened by half its width. */
export function strokeBounds(s: Stroke): [number, number, number, number] {
  const [x0, y0, x1, y1] = pointBounds([s]);
  const h = s.width / 2;
  return [x0 - h, y0 - h, x1 + h, y1 + h];
}

/** The bounds [x0, y0, x1, y1] of the strokes' points. */
export function pointBounds(strokes: readonly Stroke[]): [number, number, number, number] {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const s of strokes) {
    for (let i = 0; i < s.points.length; i += 2) {
      x0 = Math.min(x0, s.points[i]);
      x1 = Math.max(x1, s.points[i]);
      y0 = Math.min(y0, s.points[i + 1]);
      y1 = Math.max(y1, s.points[i + 1]);
    }
  }
  return [x0, y0, x1, y1];
}

// Speed curves of media clips: cubic Hermite speed between points, its exact integral (source
// frames played), its inverse, curve building from preset shapes, and the curve checks.

import type { SpeedCurve, SpeedPoint } from '../document/project';

export const MIN_CURVE_POINTS = 2;
export const MAX_CURVE_POINTS = 32;
export const LOWEST_SPEED = 0.1;

export interface ShapePoint {
  readonly at: number;
  readonly speed: number;
}
export type SpeedShape = readonly ShapePoint[];

export interface SpeedPreset {
  readonly key: string;
  readonly name: string;
  readonly shape: SpeedShape;
}

const shape = (...pairs: [number, number][]): SpeedShape => pairs.map(([at, speed]) => ({ at, speed }));

export const SPEED_PRESETS: readonly SpeedPreset[] = [
  { key: 'montage', name: 'Montage', shape: shape([0, 2], [0.3, 0.6], [0.55, 2.2], [0.8, 0.6], [1, 1.8]) },
  { key: 'hero', name: 'Hero', shape: shape([0, 1.6], [0.35, 1.6], [0.5, 0.2], [0.65, 1.6], [1, 1.6]) },
  { key: 'bullet', name: 'Bullet', shape: shape([0, 2.5], [0.4, 0.15], [0.6, 0.15], [1, 2.5]) },
  { key: 'jump-cut', name: 'Jump cut', shape: shape([0, 1], [0.42, 1], [0.5, 6], [0.58, 1], [1, 1]) },
  { key: 'flash-in', name: 'Flash in', shape: shape([0, 6], [0.3, 1], [1, 1]) },
  { key: 'flash-out', name: 'Flash out', shape: shape([0, 1], [0.7, 1], [1, 6]) },
];

function hermite(a: SpeedPoint, b: SpeedPoint, s: number): number {
  const h = b.frame - a.frame;
  const s2 = s * s;
  const s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * a.speed + (s3 - 2 * s2 + s) * h * a.slope +
    (-2 * s3 + 3 * s2) * b.speed + (s3 - s2) * h * b.slope;
}

/** Source frames played per clip frame at clip frame t. */
export function curveSpeedAt(curve: SpeedCurve, t: number): number {
  const first = curve[0];
  const last = curve[curve.length - 1];
  if (t <= first.frame) return first.speed;
  if (t >= last.frame) return last.speed;
  let i = 0;
  while (i + 2 < curve.length && curve[i + 1].frame <= t) i += 1;
  const a = curve[i];
  const b = curve[i + 1];
  return hermite(a, b, (t - a.frame) / (b.frame - a.frame));
}

/** The exact integral of the Hermite speed over the first fraction s of the segment a..b. */
function segmentIntegral(a: SpeedPoint, b: SpeedPoint, s: number): number {
  const h = b.frame - a.frame;
  const s2 = s * s;
  const s3 = s2 * s;
  const s4 = s3 * s;
  return h * ((s - s3 + s4 / 2) * a.speed + (s2 / 2 - (2 * s3) / 3 + s4 / 4) * h * a.slope +
    (s3 - s4 / 2) * b.speed + (s4 / 4 - s3 / 3) * h * b.slope);
}

/** Source frames played from the first point to clip frame t (negative before it). */
function played(curve: SpeedCurve, t: number): number {
  const first = curve[0];
  const last = curve[curve.length - 1];
  if (t <= first.frame) return (t - first.frame) * first.speed;
  let sum = 0;
  for (let i = 0; i + 1 < curve.length && curve[i].frame < t; i += 1) {
    const a = curve[i];
    const b = curve[i + 1];
    const end = Math.min(t, b.frame);
    sum += segmentIntegral(a, b, (end - a.frame) / (b.frame - a.frame));
  }
  if (t > last.frame) sum += (t - last.frame) * last.speed;
  return sum;
}

/** Source frames played between clip frames a and b (negative when b is before a). */
export function curveSource(curve: SpeedCurve, a: number, b: number): number {
  return played(curve, b) - played(curve, a);
}

export function curveMean(curve: SpeedCurve, duration: number): number {
  return curveSource(curve, 0, duration) / duration;
}

/** The clip frame in 0..duration by which `source` source frames have played. */
export function curveInverse(curve: SpeedCurve, source: number, duration: number): number {
  if (source <= 0) return 0;
  if (source >= curveSource(curve, 0, duration)) return duration;
  let low = 0;
  let high = duration;
  for (let step = 0; step < 64 && high - low > 1e-9; step += 1) {
    const mid = (low + high) / 2;
    if (curveSource(curve, 0, mid) < source) low = mid;
    else high = mid;
  }
  return (low + high) / 2;
}

/** The clip frame, of any sign, by which `source` source frames have played. */
export function curveInverseUnbounded(curve: SpeedCurve, source: number): number {
  if (source === 0) return 0;
  let high = source < 0 ? 0 : 1;
  let low = source < 0 ? -1 : 0;
  while (curveSource(curve, 0, high) < source) high = 2 * high + 1;
  while (curveSource(curve, 0, low) > source) low = 2 * low - 1;
  for (let step = 0; step < 80 && high - low > 1e-10 * Math.max(1, Math.abs(high)); step += 1) {
    const mid = (low + high) / 2;
    if (curveSource(curve, 0, mid) < source) low = mid;
    else high = mid;
  }
  return (low + high) / 2;
}

/** The points of the sub-clip [from, from + length), keeping the neighbours that shape it. */
export function curveSlice(curve: SpeedCurve, from: number, length: number): SpeedPoint[] {
  const count = curve.length;
  const end = from + length;
  let i = 0;
  for (let k = 0; k < count; k += 1) if (curve[k].frame <= from) i = k;
  let j = curve.findIndex((p) => p.frame >= end);
  if (j < 0) j = count - 1;
  j = Math.max(j, 1);
  const start = Math.min(i, count - 2);
  const stop = Math.max(j, start + 1);
  return curve.slice(start, stop + 1).map((p) => ({ ...p, frame: p.frame - from }));
}

/** Slopes that keep the Hermite speed from overshooting between the points. */
export function monotoneSlopes(points: readonly { frame: number; speed: number }[]): SpeedPoint[] {
  const n = points.length;
  if (n < 2) return points.map((p) => ({ frame: p.frame, speed: p.speed, slope: 0 }));
  const d: number[] = [];
  for (let k = 0; k + 1 < n; k += 1) {
    d.push((points[k + 1].speed - points[k].speed) / (points[k + 1].frame - points[k].frame));
  }
  const m: number[] = points.map((_, k) => {
    if (k === 0) return d[0];
    if (k === n - 1) return d[n - 2];
    return d[k - 1] * d[k] <= 0 ? 0 : (d[k - 1] + d[k]) / 2;
  });
  for (let k = 0; k + 1 < n; k += 1) {
    if (d[k] === 0) {
      m[k] = 0;
      m[k + 1] = 0;
      continue;
    }
    const alpha = Math.max(0, m[k] / d[k]);
    const beta = Math.max(0, m[k + 1] / d[k]);
    const tau = alpha * alpha + beta * beta;
    const factor = tau > 9 ? 3 / Math.sqrt(tau) : 1;
    m[k] = factor * alpha * d[k];
    m[k + 1] = factor * beta * d[k];
  }
  return points.map((p, k) => ({ frame: p.frame, speed: p.speed, slope: m[k] === 0 ? 0 : m[k] }));
}

/** A shape laid over a clip of `duration` frames. */
export function curveFromShape(shape: SpeedShape, duration: number): SpeedPoint[] {
  return monotoneSlopes(shape.map((p) => ({ frame: p.at * duration, speed: p.speed })));
}

const near = (a: number, b: number) => Math.abs(a - b) <= 1e-6 * Math.max(1, Math.abs(a), Math.abs(b));

/** The preset a curve is when scaled to the clip's length (every point within a relative 0.000001); null for a custom one. */
export function presetOfCurve(curve: SpeedCurve, duration: number): SpeedPreset | null {
  return SPEED_PRESETS.find((preset) => {
    const made = curveFromShape(preset.shape, duration);
    return made.length === curve.length &&
      made.every((p, i) => near(curve[i].frame, p.frame) && near(curve[i].speed, p.speed) && near(curve[i].slope, p.slope));
  }) ?? null;
}

/** The lowest and highest speed on the segment a..b. */
export function segmentSpeedRange(a: SpeedPoint, b: SpeedPoint): { low: number; high: number } {
  const h = b.frame - a.frame;
  const A = 6 * a.speed + 3 * h * a.slope - 6 * b.speed + 3 * h * b.slope;
  const B = -6 * a.speed - 4 * h * a.slope + 6 * b.speed - 2 * h * b.slope;
  const C = h * a.slope;
  const roots: number[] = [];
  if (Math.abs(A) < 1e-12) {
    if (Math.abs(B) > 1e-12) roots.push(-C / B);
  } else {
    const disc = B * B - 4 * A * C;
    if (disc >= 0) {
      const root = Math.sqrt(disc);
      roots.push((-B + root) / (2 * A), (-B - root) / (2 * A));
    }
  }
  const speeds = [a.speed, b.speed];
  for (const s of roots) if (s > 0 && s < 1) speeds.push(hermite(a, b, s));
  return { low: Math.min(...speeds), high: Math.max(...speeds) };
}

const countProblem = (count: number) => `a speed curve has ${MIN_CURVE_POINTS} to ${MAX_CURVE_POINTS} points, not ${count}`;
const speedProblem = (i: number, speed: number) => `point ${i}'s speed ${speed} is not from 0.1 to 10`;
const orderProblem = (i: number) => `point ${i} does not come after point ${i - 1}`;

export function checkShape(shape: SpeedShape): string[] {
  if (shape.length < MIN_CURVE_POINTS || shape.length > MAX_CURVE_POINTS) return [countProblem(shape.length)];
  const problems: string[] = [];
  if (shape[0].at !== 0 || shape[shape.length - 1].at !== 1) {
    problems.push("a curve's shape runs from 0 at the clip's start to 1 at its end");
  }
  shape.forEach((point, i) => {
    if (!Number.isFinite(point.at) || !Number.isFinite(point.speed)) {
      problems.push(`point ${i} needs a place and a speed`);
      return;
    }
    if (point.speed < LOWEST_SPEED || point.speed > 10) problems.push(speedProblem(i, point.speed));
    if (i > 0 && !(point.at > shape[i - 1].at)) problems.push(orderProblem(i));
  });
  return problems;
}

function isPoint(value: unknown): value is SpeedPoint {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const p = value as Record<string, unknown>;
  return [p.frame, p.speed, p.slope].every((n) => typeof n === 'number' && Number.isFinite(n));
}

/** Problems of a stored curve; takes any value. */
export function checkCurve(curve: unknown): string[] {
  if (!Array.isArray(curve)) return ['a speed curve is a list of points'];
  if (curve.length < MIN_CURVE_POINTS || curve.length > MAX_CURVE_POINTS) return [countProblem(curve.length)];
  const problems: string[] = [];
  curve.forEach((point: unknown, i) => {
    if (!isPoint(point)) {
      problems.push(`point ${i} needs a frame, a speed and a slope`);
      return;
    }
    if (point.speed < 0.099999999 || point.speed > 10.000000001) problems.push(speedProblem(i, point.speed));
    const before: unknown = curve[i - 1];
    if (i > 0 && isPoint(before) && !(point.frame > before.frame + 0.000001)) problems.push(orderProblem(i));
  });
  if (problems.length > 0) return problems;
  const points = curve as SpeedPoint[];
  for (let i = 0; i + 1 < points.length; i += 1) {
    const { low, high } = segmentSpeedRange(points[i], points[i + 1]);
    if (low < 0.099999 || high > 10.000001) {
      problems.push(
        `between points ${i} and ${i + 1} the speed runs from ${low.toFixed(3)} to ${high.toFixed(3)}, outside 0.1 to 10`,
      );
    }
  }
  return problems;
}

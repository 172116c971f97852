// The Curves section's point rules: a channel's points completed with their ends, adding on the
// present curve, moving with a gap from the neighbours, arrow keys and removing inner points.

import { curveFunction, readCurve, writeCurve, type CurvePoint } from '../render/toneCurves';

export const CURVE_CHANNELS = [
  { key: 'master', name: 'Master' },
  { key: 'red', name: 'Red' },
  { key: 'green', name: 'Green' },
  { key: 'blue', name: 'Blue' },
] as const;
export type CurveChannel = (typeof CURVE_CHANNELS)[number]['key'];

export const CURVES_HELP = 'Click the square to add a point; drag one, or move it with the arrow keys. Double-click or Delete takes a point away.';
export const CURVE_SAMPLES = 65;
const GAP = 0.01;
const STRAIGHT: CurvePoint[] = [[0, 0], [1, 1]];

const round3 = (n: number) => Math.round(n * 1000) / 1000;
const unit = (n: number) => Math.min(1, Math.max(0, n));

/** A channel's points: the straight default below 2 points, else completed with ends at in 0 and 1. */
export function channelPoints(stored: unknown): CurvePoint[] {
  const points = readCurve(stored);
  if (points.length < 2) return [...STRAIGHT];
  const out = [...points];
  if (out[0][0] !== 0) out.unshift([0, out[0][1]]);
  if (out[out.length - 1][0] !== 1) out.push([1, out[out.length - 1][1]]);
  return out;
}

export const isStraight = (points: readonly CurvePoint[]): boolean => points.every(([x, y]) => Math.abs(x - y) < 0.000001);

/** 65 samples of the curve through the points, for drawing. */
export function curveSamples(points: readonly CurvePoint[]): CurvePoint[] {
  const f = curveFunction(points);
  return Array.from({ length: CURVE_SAMPLES }, (_v, i) => {
    const x = i / (CURVE_SAMPLES - 1);
    return [x, unit(f(x))] as const;
  });
}

/** A point on the present curve at `x`; null outside 0.01 to 0.99 or too near another point. */
export function addCurvePoint(points: readonly CurvePoint[], x: number): CurvePoint[] | null {
  const at = round3(x);
  if (at < GAP || at > 1 - GAP || points.some(([px]) => Math.abs(px - at) < GAP)) return null;
  const y = round3(unit(curveFunction(points)(at)));
  return [...points, [at, y] as const].sort((a, b) => a[0] - b[0]);
}

/** Moves a point: the ends keep their in, inner points keep 0.01 from their neighbours; out clamped. */
export function moveCurvePoint(points: readonly CurvePoint[], index: number, x: number, y: number): CurvePoint[] {
  const last = points.length - 1;
  const at = index === 0 ? 0 : index === last ? 1 : Math.min(points[index + 1][0] - GAP, Math.max(points[index - 1][0] + GAP, x));
  return points.map((p, i) => (i === index ? [round3(at), round3(unit(y))] as const : p));
}

export function removeCurvePoint(points: readonly CurvePoint[], index: number): CurvePoint[] | null {
  if (index <= 0 || index >= points.length - 1) return null;
  return points.filter((_p, i) => i !== index);
}

/** Arrow Up and Down move out by 0.01, Shift with Left and Right move in; Delete and Backspace remove. */
export function keyCurvePoint(points: readonly CurvePoint[], index: number, key: string, shift: boolean): CurvePoint[] | null {
  const [x, y] = points[index];
  if (key === 'ArrowUp') return moveCurvePoint(points, index, x, y + GAP);
  if (key === 'ArrowDown') return moveCurvePoint(points, index, x, y - GAP);
  if (shift && key === 'ArrowLeft') return moveCurvePoint(points, index, x - GAP, y);
  if (shift && key === 'ArrowRight') return moveCurvePoint(points, index, x + GAP, y);
  if (key === 'Delete' || key === 'Backspace') return removeCurvePoint(points, index);
  return null;
}

export const pointText = ([x, y]: CurvePoint): string => `${Math.round(x * 100)}% in, ${Math.round(y * 100)}% out`;
export const storedCurve = writeCurve;

// The speed curve editor's rules: a clip's curve as a shape from 0 to 1, the log scale of the graph,
// and adding, moving and removing points.

import type { SpeedCurve } from '../document/project';
import { curveSpeedAt, LOWEST_SPEED, MAX_CURVE_POINTS, type ShapePoint, type SpeedShape } from '../keyframes/speedCurve';

export const GRAPH_WIDTH = 240;
export const GRAPH_HEIGHT = 120;
export const HIGHEST_SPEED = 10;
const GAP = 0.02;

export const clampSpeed = (speed: number): number => Math.min(HIGHEST_SPEED, Math.max(LOWEST_SPEED, speed));

/** Height on the graph from 0 (0.1×) to 1 (10×). */
export const speedHeight = (speed: number): number => (Math.log10(speed) + 1) / 2;
export const heightSpeed = (height: number): number => 10 ** (height * 2 - 1);

export const shapeOf = (curve: SpeedCurve, duration: number): ShapePoint[] =>
  curve.map((p) => ({ at: duration > 0 ? p.frame / duration : 0, speed: p.speed }));

/** Adds a point on the present curve at a place; null at the most points or within the gap of one. */
export function addPoint(shape: SpeedShape, curve: SpeedCurve, duration: number, at: number): ShapePoint[] | null {
  if (shape.length >= MAX_CURVE_POINTS || at <= GAP || at >= 1 - GAP || shape.some((p) => Math.abs(p.at - at) < GAP)) return null;
  const speed = clampSpeed(Math.round(curveSpeedAt(curve, at * duration) * 100) / 100);
  return [...shape, { at, speed }].sort((a, b) => a.at - b.at);
}

/** Moves a point: the ends stay at 0 and 1, inner ones keep the gap from their neighbours. */
export function movePoint(shape: SpeedShape, index: number, at: number, speed: number): ShapePoint[] {
  const out = [...shape];
  const last = shape.length - 1;
  const place = index === 0 ? 0 : index === last ? 1 : Math.min(shape[index + 1].at - GAP, Math.max(shape[index - 1].at + GAP, at));
  out[index] = { at: place, speed: clampSpeed(speed) };
  return out;
}

/** Removes an inner point while more than 2 remain; null otherwise. */
export function removePoint(shape: SpeedShape, index: number): ShapePoint[] | null {
  if (index <= 0 || index >= shape.length - 1 || shape.length <= 2) return null;
  return shape.filter((_p, i) => i !== index);
}

/** Arrow keys: Up and Down multiply or divide by 1.1, Left and Right move an inner point by the gap. */
export function keyPoint(shape: SpeedShape, index: number, key: string): ShapePoint[] | null {
  const p = shape[index];
  switch (key) {
    case 'ArrowUp': return movePoint(shape, index, p.at, p.speed * 1.1);
    case 'ArrowDown': return movePoint(shape, index, p.at, p.speed / 1.1);
    case 'ArrowLeft': return index === 0 || index === shape.length - 1 ? null : movePoint(shape, index, p.at - GAP, p.speed);
    case 'ArrowRight': return index === 0 || index === shape.length - 1 ? null : movePoint(shape, index, p.at + GAP, p.speed);
    case 'Delete':
    case 'Backspace': return removePoint(shape, index);
    default: return null;
  }
}

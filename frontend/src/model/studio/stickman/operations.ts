// Drawing operations: what figures, props and backdrops are drawn as, painted in order by the page's
// painter. Colours are RGB or RGBA (0..255); boxes are [left, top, right, bottom] in pixels.
import { pyRound } from '../../py';
import type { Rgb } from './looks';

export type Colour = readonly number[];
export type Point = readonly [number, number];
export type Box = readonly [number, number, number, number];

/** Layers of a figure drawing; "layer" is the base the others are composited over. */
export type Target = 'layer' | 'behind' | 'core' | 'front';

interface Targeted {
  target?: Target;
}

export type Operation = Targeted &
  (
    | { kind: 'line'; points: Point[]; colour: Colour; width: number; joint: 'curve' | 'mitre'; ends?: 'round' }
    | { kind: 'segments'; segments: (readonly [Point, Point])[]; colour: Colour; width: number }
    | { kind: 'polygon'; points: Point[]; fill: Colour | null; outline: Colour | null; width: number }
    | { kind: 'ellipse'; box: Box; fill: Colour | null; outline: Colour | null; width: number }
    | { kind: 'rectangle'; box: Box; fill: Colour | null; outline: Colour | null; width: number }
    | { kind: 'arc'; box: Box; start: number; end: number; colour: Colour; width: number }
    | { kind: 'gradient'; top: Colour; bottom: Colour }
    | { kind: 'fill'; colour: Colour }
    | { kind: 'composite'; target: Target }
  );

/** mix (a, b, t): a + (b − a) × t per channel, rounded half to even. */
export function mix(a: Colour, b: Colour, t: number): Rgb {
  return [0, 1, 2].map((i) => pyRound(a[i] + (b[i] - a[i]) * t)) as Rgb;
}

export function luma(c: Colour): number {
  return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

/** Keeps (1 − f) of each channel, whole parts. */
export function darken(c: Colour, f: number): Rgb {
  return [0, 1, 2].map((i) => Math.trunc(c[i] * (1 - f))) as Rgb;
}

export function withAlpha(c: Colour, alpha: number): Colour {
  return [c[0], c[1], c[2], alpha];
}

export const WHITE: Rgb = [255, 255, 255];
export const BLACK: Rgb = [0, 0, 0];
export const CLEAR: Colour = [0, 0, 0, 0];

export function disc(x: number, y: number, r: number, fill: Colour, target?: Target): Operation {
  return { kind: 'ellipse', box: [x - r, y - r, x + r, y + r], fill, outline: null, width: 0, target };
}

/** A closed ellipse as a polygon of n points. */
export function ellipsePoints(cx: number, cy: number, rx: number, ry: number, n: number, angle = 0): Point[] {
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  const points: Point[] = [];
  for (let i = 0; i < n; i++) {
    const a = (2 * Math.PI * i) / n;
    const u = rx * Math.cos(a);
    const v = ry * Math.sin(a);
    points.push([cx + u * cos - v * sin, cy + u * sin + v * cos]);
  }
  return points;
}

/** The canvas's default limit on how far a mitred corner reaches, in half widths. */
const MITRE_LIMIT = 10;

/**
 * A whole-pixel box that holds everything an operation paints, one pixel wider for smoothing: null for
 * one that fills the canvas (gradient, fill), undefined for one that paints nothing.
 */
export function operationBox(op: Operation): Box | null | undefined {
  if (op.kind === 'composite') return undefined;
  if (op.kind === 'gradient' || op.kind === 'fill') return null;
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  let grow = 0;
  if (op.kind === 'segments') {
    for (const [x, y] of op.segments.flat()) [x0, y0, x1, y1] = [Math.min(x0, x), Math.min(y0, y), Math.max(x1, x), Math.max(y1, y)];
    grow = op.width / 2;
  } else if (op.kind === 'line' || op.kind === 'polygon') {
    for (const [x, y] of op.points) [x0, y0, x1, y1] = [Math.min(x0, x), Math.min(y0, y), Math.max(x1, x), Math.max(y1, y)];
    const stroked = op.kind === 'line' || (op.outline !== null && op.width > 0);
    const mitred = op.kind === 'polygon' ? op.points.length > 2 : op.joint === 'mitre' && op.points.length > 2;
    if (stroked) grow = (op.width / 2) * (mitred ? MITRE_LIMIT : 1);
  } else {
    [x0, y0, x1, y1] = op.box;
    if (op.kind === 'rectangle') [x1, y1] = [x1 + 1, y1 + 1];
  }
  if (!(x1 >= x0 && y1 >= y0)) return undefined;
  return [Math.floor(x0 - grow) - 1, Math.floor(y0 - grow) - 1, Math.ceil(x1 + grow) + 1, Math.ceil(y1 + grow) + 1];
}

/** The boxes of each target's operations, joined (null when one of them fills the canvas). */
export function operationBounds(operations: readonly Operation[]): Map<Target, Box | null> {
  const boxes = new Map<Target, Box | null>();
  for (const op of operations) {
    const box = operationBox(op);
    if (box === undefined || op.kind === 'composite') continue;
    const target = op.target ?? 'layer';
    const known = boxes.get(target);
    if (known === null) continue;
    boxes.set(target, box === null || known === undefined ? box : [Math.min(known[0], box[0]), Math.min(known[1], box[1]), Math.max(known[2], box[2]), Math.max(known[3], box[3])]);
  }
  return boxes;
}

/**
 * Disjoint boxes that cover every given box inside `clip`: the clip cut into rows `row` high and, in
 * each row, the spans of the boxes reaching into it, joined where less than a row apart; their edges
 * fall on multiples of `snap` (the clip's own edges should already).
 */
export function coverRows(boxes: readonly Box[], clip: Box, row: number, snap = 1): Box[] {
  const down = (v: number) => Math.floor(v / snap) * snap;
  const up = (v: number) => Math.ceil(v / snap) * snap;
  const out: Box[] = [];
  for (let y = clip[1]; y < clip[3]; y += row) {
    const y1 = Math.min(clip[3], y + row);
    const spans = boxes
      .filter((b) => b[1] < y1 && b[3] > y)
      .map((b) => [Math.max(clip[0], down(b[0])), Math.min(clip[2], up(b[2]))])
      .filter(([a, b]) => b > a)
      .sort((p, q) => p[0] - q[0]);
    const joined: number[][] = [];
    for (const span of spans) {
      const last = joined.at(-1);
      if (last !== undefined && span[0] <= last[1] + row) last[1] = Math.max(last[1], span[1]);
      else joined.push([...span]);
    }
    for (const [x0, x1] of joined) out.push([x0, y, x1, y1]);
  }
  return out;
}

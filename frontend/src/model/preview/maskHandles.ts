// Moving and sizing a clip's mask on the preview canvas: the mask's own space built from the layer's
// quad and its scale, the outline of each shape, where its handles sit and what dragging them does.

import type { ClipMask, MaskType } from '../document/project';
import { MASK_CATALOGUE, maskNumbers, starPointCount } from '../render/masks';
import { normaliseDegrees, type Point, type Quad } from './canvas';

/**
 * The layer's own space: the layer is `width` × `height` pixels there (its size before the clip's scale),
 * and a point (X, Y) of it lies at origin + X/width · across + Y/height · down in the frame.
 */
export interface MaskSpace {
  readonly origin: Point;
  readonly across: Point;
  readonly down: Point;
  readonly width: number;
  readonly height: number;
}

/** The mask space of a layer drawn as `quad` with the clip's scale. */
export function maskSpace(quad: Quad, scale: readonly [number, number]): MaskSpace {
  const across = { x: quad[1].x - quad[0].x, y: quad[1].y - quad[0].y };
  const down = { x: quad[3].x - quad[0].x, y: quad[3].y - quad[0].y };
  const sx = Math.max(0.01, Math.abs(scale[0]));
  const sy = Math.max(0.01, Math.abs(scale[1]));
  return { origin: quad[0], across, down, width: Math.hypot(across.x, across.y) / sx, height: Math.hypot(down.x, down.y) / sy };
}

/** A point of the layer's own space in the frame. */
export function toFramePoint(space: MaskSpace, p: Point): Point {
  const u = space.width > 0 ? p.x / space.width : 0;
  const v = space.height > 0 ? p.y / space.height : 0;
  return { x: space.origin.x + u * space.across.x + v * space.down.x, y: space.origin.y + u * space.across.y + v * space.down.y };
}

/** A frame point in the layer's own space. */
export function fromFramePoint(space: MaskSpace, p: Point): Point {
  const { across: a, down: d } = space;
  const det = a.x * d.y - a.y * d.x;
  if (det === 0) return { x: 0, y: 0 };
  const dx = p.x - space.origin.x;
  const dy = p.y - space.origin.y;
  const u = (dx * d.y - dy * d.x) / det;
  const v = (a.x * dy - a.y * dx) / det;
  return { x: u * space.width, y: v * space.height };
}

/** The mask's centre and turn in the layer's own space. */
interface Placed {
  readonly centre: Point;
  readonly radians: number;
}

const placed = (space: MaskSpace, n: Record<string, number>): Placed => ({
  centre: { x: n.x * space.width, y: n.y * space.height },
  radians: (n.rotation * Math.PI) / 180,
});

/** A point of the mask's turned frame (about its centre) in the layer's own space. */
const outOfMask = (at: Placed, p: Point): Point => ({
  x: at.centre.x + p.x * Math.cos(at.radians) - p.y * Math.sin(at.radians),
  y: at.centre.y + p.x * Math.sin(at.radians) + p.y * Math.cos(at.radians),
});

const intoMask = (at: Placed, p: Point): Point => {
  const x = p.x - at.centre.x;
  const y = p.y - at.centre.y;
  return { x: x * Math.cos(-at.radians) - y * Math.sin(-at.radians), y: x * Math.sin(-at.radians) + y * Math.cos(-at.radians) };
};

/** A text mask's ink measured at 100 pixels, when the page could measure it. */
export interface TextInk {
  readonly width: number;
  readonly height: number;
}

/** Half the width and height of a text mask's ink box, in the layer's own pixels. */
function textHalf(n: Record<string, number>, W: number, H: number, ink: TextInk | null): { x: number; y: number } {
  let height = n.size * H;
  let width = ink !== null && ink.height > 0 ? (height * ink.width) / ink.height : height * 2;
  if (width > 0.95 * W) {
    height *= (0.95 * W) / width;
    width = 0.95 * W;
  }
  return { x: width / 2, y: height / 2 };
}

const ring = (rx: number, ry: number): Point[] =>
  Array.from({ length: 32 }, (_, i) => ({ x: rx * Math.cos((i * 2 * Math.PI) / 32), y: ry * Math.sin((i * 2 * Math.PI) / 32) }));

function cubic(p0: Point, c1: Point, c2: Point, p1: Point): Point[] {
  return Array.from({ length: 16 }, (_, i) => {
    const t = (i + 1) / 16;
    const s = 1 - t;
    return {
      x: s * s * s * p0.x + 3 * s * s * t * c1.x + 3 * s * t * t * c2.x + t * t * t * p1.x,
      y: s * s * s * p0.y + 3 * s * s * t * c1.y + 3 * s * t * t * c2.y + t * t * t * p1.y,
    };
  });
}

export interface Outline {
  readonly points: readonly Point[];
  readonly closed: boolean;
}

/** The shape's outline in the mask's turned frame, in the layer's own pixels. */
function shapeOutline(type: MaskType, n: Record<string, number>, W: number, H: number, ink: TextInk | null): Outline[] {
  const m = Math.min(W, H);
  const reach = Math.hypot(W, H);
  const rectangle = (hx: number, hy: number): Outline[] => [{ points: [{ x: -hx, y: -hy }, { x: hx, y: -hy }, { x: hx, y: hy }, { x: -hx, y: hy }], closed: true }];
  const line = (y: number): Outline => ({ points: [{ x: -reach, y }, { x: reach, y }], closed: false });
  switch (type) {
    case 'rectangle':
      return rectangle((n.width * W) / 2, (n.height * H) / 2);
    case 'text': {
      const half = textHalf(n, W, H, ink);
      return rectangle(half.x, half.y);
    }
    case 'ellipse':
      return [{ points: ring((n.width * W) / 2, (n.height * H) / 2), closed: true }];
    case 'circle':
      return [{ points: ring((n.size * m) / 2, (n.size * m) / 2), closed: true }];
    case 'star': {
      const outer = (n.size * m) / 2;
      const count = starPointCount(n.points);
      const points = Array.from({ length: 2 * count }, (_, i) => {
        const r = i % 2 === 0 ? outer : outer * 0.45;
        const angle = -Math.PI / 2 + (i * Math.PI) / count;
        return { x: r * Math.cos(angle), y: r * Math.sin(angle) };
      });
      return [{ points, closed: true }];
    }
    case 'heart': {
      const s = (n.size * m) / 2;
      const tip = { x: 0, y: 0.95 * s };
      const dip = { x: 0, y: -0.45 * s };
      const left = cubic(tip, { x: -1.6 * s, y: -0.1 * s }, { x: -0.55 * s, y: -1.15 * s }, dip);
      const right = cubic(dip, { x: 0.55 * s, y: -1.15 * s }, { x: 1.6 * s, y: -0.1 * s }, tip);
      return [{ points: [tip, ...left, ...right], closed: true }];
    }
    case 'mirror':
      return [line((-n.band * H) / 2), line((n.band * H) / 2)];
    case 'linear':
      return [line(0)];
  }
}

/** The mask's outline in frame pixels, following the layer. */
export function maskOutline(mask: ClipMask, space: MaskSpace, ink: TextInk | null = null): Outline[] {
  const n = maskNumbers(mask);
  const at = placed(space, n);
  return shapeOutline(mask.type, n, space.width, space.height, ink).map((outline) => ({
    closed: outline.closed,
    points: outline.points.map((p) => toFramePoint(space, outOfMask(at, p))),
  }));
}

export type MaskHandleKind = 'move' | 'width' | 'height' | 'size' | 'band' | 'turn';

export const MASK_HANDLE_TITLES: Readonly<Record<MaskHandleKind, string>> = {
  move: 'Drag to move the mask',
  width: 'Drag to size the mask across',
  height: 'Drag to size the mask down',
  size: 'Drag to size the mask',
  band: 'Drag to widen the band',
  turn: 'Drag to turn the mask; Shift turns by 15°',
};

export interface MaskHandle {
  readonly kind: MaskHandleKind;
  /** Where it sits, in frame pixels. */
  readonly at: Point;
}

/**
 * The handles of a mask, in frame pixels. The turn handle sits above the shape's top; `above` (in the
 * layer's own pixels) is the extra distance the panel wants it out from the shape.
 */
export function maskHandles(mask: ClipMask, space: MaskSpace, above: number, ink: TextInk | null = null): MaskHandle[] {
  const n = maskNumbers(mask);
  const at = placed(space, n);
  const W = space.width;
  const H = space.height;
  const m = Math.min(W, H);
  const here = (kind: MaskHandleKind, p: Point): MaskHandle => ({ kind, at: toFramePoint(space, outOfMask(at, p)) });
  const handles: MaskHandle[] = [here('move', { x: 0, y: 0 })];
  let top = 0;
  switch (mask.type) {
    case 'rectangle':
    case 'ellipse':
      handles.push(here('width', { x: (n.width * W) / 2, y: 0 }), here('height', { x: 0, y: (n.height * H) / 2 }));
      top = (n.height * H) / 2;
      break;
    case 'circle':
    case 'heart':
    case 'star':
      handles.push(here('size', { x: (n.size * m) / 2, y: 0 }));
      top = (n.size * m) / 2;
      break;
    case 'text':
      handles.push(here('size', { x: 0, y: (n.size * H) / 2 }));
      top = textHalf(n, W, H, ink).y;
      break;
    case 'mirror':
      handles.push(here('band', { x: 0, y: (n.band * H) / 2 }));
      top = (n.band * H) / 2;
      break;
    case 'linear':
      break;
  }
  handles.push(here('turn', { x: 0, y: -(top + above) }));
  return handles;
}

const roundTo = (value: number, places: number) => {
  const f = 10 ** places;
  return Math.round(value * f) / f;
};

function clamped(type: MaskType, key: string, value: number, places: number): number {
  const param = MASK_CATALOGUE[type].params.find((p) => p.key === key);
  const within = param === undefined ? value : Math.min(param.max, Math.max(param.min, value));
  return roundTo(within, places);
}

/**
 * The mask after dragging a handle from `from` to `to` (frame pixels): the move handle shifts the
 * centre by the drag; sizes are twice the pointer's distance from the centre over the layer's size;
 * the turn is the pointer's angle + 90°, Shift snapping to 15°. Values clamped to their ranges and
 * rounded to four places (the turn to one).
 */
export function dragMask(start: ClipMask, kind: MaskHandleKind, space: MaskSpace, from: Point, to: Point, shift: boolean): ClipMask {
  const n = maskNumbers(start);
  const at = placed(space, n);
  const pointer = fromFramePoint(space, to);
  const set = (changes: Record<string, number>): ClipMask => ({ ...start, params: { ...start.params, ...changes } });
  const W = space.width;
  const H = space.height;
  const own = intoMask(at, pointer);
  switch (kind) {
    case 'move': {
      const began = fromFramePoint(space, from);
      return set({
        x: clamped(start.type, 'x', n.x + (W > 0 ? (pointer.x - began.x) / W : 0), 4),
        y: clamped(start.type, 'y', n.y + (H > 0 ? (pointer.y - began.y) / H : 0), 4),
      });
    }
    case 'width':
      return set({ width: clamped(start.type, 'width', W > 0 ? (2 * Math.abs(own.x)) / W : n.width, 4) });
    case 'height':
      return set({ height: clamped(start.type, 'height', H > 0 ? (2 * Math.abs(own.y)) / H : n.height, 4) });
    case 'size': {
      const across = start.type === 'text' ? (H > 0 ? (2 * Math.abs(own.y)) / H : n.size) : Math.min(W, H) > 0 ? (2 * Math.hypot(own.x, own.y)) / Math.min(W, H) : n.size;
      return set({ size: clamped(start.type, 'size', across, 4) });
    }
    case 'band':
      return set({ band: clamped(start.type, 'band', H > 0 ? (2 * Math.abs(own.y)) / H : n.band, 4) });
    case 'turn': {
      let degrees = (Math.atan2(pointer.y - at.centre.y, pointer.x - at.centre.x) * 180) / Math.PI + 90;
      if (shift) degrees = Math.round(degrees / 15) * 15;
      return set({ rotation: clamped(start.type, 'rotation', normaliseDegrees(degrees), 1) });
    }
  }
}

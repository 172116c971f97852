// The preview canvas's geometry, without the page: fitting and zooming the view, snapping guides,
// picking layers by their quads, and the move, scale, turn and crop rules of canvas editing.

export interface Point {
  readonly x: number;
  readonly y: number;
}

/** Four corners: top left, top right, bottom right, bottom left. */
export type Quad = readonly [Point, Point, Point, Point];

export interface View {
  readonly scale: number;
  readonly left: number;
  readonly top: number;
}

export interface Size {
  readonly width: number;
  readonly height: number;
}

export const MIN_ZOOM = 0.05;
export const MAX_ZOOM = 8;
export const WHEEL_STEP = 1.1;
export const ZOOM_CHOICES = [0.25, 0.5, 1, 2, 4] as const;
export const SNAP_PIXELS = 6;
export const DRAG_START_PIXELS = 3;
export const GUIDES_KEY = 'durira:canvas-guides';

/** The whole frame centred in the region, inside a margin. */
export function fitView(region: Size, frame: Size): View {
  const margin = Math.min(20, Math.min(region.width, region.height) / 10);
  const scale = Math.max(0, Math.min((region.width - 2 * margin) / frame.width, (region.height - 2 * margin) / frame.height));
  return { scale, left: (region.width - frame.width * scale) / 2, top: (region.height - frame.height * scale) / 2 };
}

/** A new scale that keeps `anchor` (region pixels) on the same frame point. */
export function zoomAbout(view: View, scale: number, anchor: Point): View {
  const next = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, scale));
  const fx = (anchor.x - view.left) / view.scale;
  const fy = (anchor.y - view.top) / view.scale;
  return { scale: next, left: anchor.x - fx * next, top: anchor.y - fy * next };
}

/** One wheel notch: in for wheel up (negative delta), out for down. */
export function wheelZoom(view: View, deltaY: number, pointer: Point): View {
  if (deltaY === 0) return view;
  return zoomAbout(view, deltaY < 0 ? view.scale * WHEEL_STEP : view.scale / WHEEL_STEP, pointer);
}

export const toFrame = (view: View, point: Point): Point => ({ x: (point.x - view.left) / view.scale, y: (point.y - view.top) / view.scale });

/** The size the canvas is shown at, in CSS pixels. */
export const shownSize = (frame: Size, scale: number): Size => ({ width: Math.floor(frame.width * scale), height: Math.floor(frame.height * scale) });

export type GuideKind = 'centre' | 'edge' | 'safe' | 'layer';

export interface Guide {
  readonly axis: 'x' | 'y';
  readonly at: number;
  readonly kind: GuideKind;
}

export interface Bounds {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

export function quadBounds(quad: Quad): Bounds {
  const xs = quad.map((p) => p.x);
  const ys = quad.map((p) => p.y);
  return { left: Math.min(...xs), top: Math.min(...ys), right: Math.max(...xs), bottom: Math.max(...ys) };
}

/** Guides of the frame (centre, edges, the 5 % and 3.5 % safe lines) and of the other layers' boxes. */
export function snapGuides(frame: Size, others: readonly Quad[]): Guide[] {
  const { width: w, height: h } = frame;
  const guides: Guide[] = [
    { axis: 'x', at: w / 2, kind: 'centre' },
    { axis: 'y', at: h / 2, kind: 'centre' },
    { axis: 'x', at: 0, kind: 'edge' },
    { axis: 'x', at: w, kind: 'edge' },
    { axis: 'y', at: 0, kind: 'edge' },
    { axis: 'y', at: h, kind: 'edge' },
  ];
  for (const inset of [0.05, 0.035]) {
    guides.push(
      { axis: 'x', at: w * inset, kind: 'safe' },
      { axis: 'x', at: w * (1 - inset), kind: 'safe' },
      { axis: 'y', at: h * inset, kind: 'safe' },
      { axis: 'y', at: h * (1 - inset), kind: 'safe' },
    );
  }
  for (const quad of others) {
    const b = quadBounds(quad);
    guides.push(
      { axis: 'x', at: b.left, kind: 'layer' },
      { axis: 'x', at: (b.left + b.right) / 2, kind: 'layer' },
      { axis: 'x', at: b.right, kind: 'layer' },
      { axis: 'y', at: b.top, kind: 'layer' },
      { axis: 'y', at: (b.top + b.bottom) / 2, kind: 'layer' },
      { axis: 'y', at: b.bottom, kind: 'layer' },
    );
  }
  return guides;
}

export interface Snap {
  /** The drag after snapping, in frame pixels. */
  readonly dx: number;
  readonly dy: number;
  readonly guides: readonly Guide[];
}

/**
 * Snaps a box moved by (dx, dy): per axis, the box's three lines snap to the nearest guide within
 * `threshold` frame pixels, the smallest distance winning.
 */
export function snapMove(bounds: Bounds, dx: number, dy: number, guides: readonly Guide[], threshold: number): Snap {
  const axis = (lines: number[], which: 'x' | 'y') => {
    let best: { shift: number; guide: Guide } | null = null;
    for (const guide of guides) {
      if (guide.axis !== which) continue;
      for (const line of lines) {
        const shift = guide.at - line;
        if (Math.abs(shift) <= threshold && (best === null || Math.abs(shift) < Math.abs(best.shift))) best = { shift, guide };
      }
    }
    return best;
  };
  const across = axis([bounds.left + dx, (bounds.left + bounds.right) / 2 + dx, bounds.right + dx], 'x');
  const down = axis([bounds.top + dy, (bounds.top + bounds.bottom) / 2 + dy, bounds.bottom + dy], 'y');
  const snapped: Guide[] = [];
  if (across !== null) snapped.push(across.guide);
  if (down !== null) snapped.push(down.guide);
  return { dx: dx + (across?.shift ?? 0), dy: dy + (down?.shift ?? 0), guides: snapped };
}

/** Whether a point lies inside a convex quad; points on an edge count. */
export function inQuad(point: Point, quad: Quad): boolean {
  let sign = 0;
  for (let i = 0; i < 4; i += 1) {
    const a = quad[i];
    const b = quad[(i + 1) % 4];
    const cross = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
    if (cross === 0) continue;
    const s = Math.sign(cross);
    if (sign === 0) sign = s;
    else if (s !== sign) return false;
  }
  return true;
}

export interface PickableLayer {
  readonly clipId: string;
  readonly quad: Quad;
}

/**
 * The layer under a point, tried from the top (`layers` is bottom first). With `cycle`, the next
 * layer under the point after the selected one, wrapping round.
 */
export function pickLayer(layers: readonly PickableLayer[], point: Point, selected: string | null, cycle: boolean): string | null {
  const hits = [...layers].reverse().filter((layer) => inQuad(point, layer.quad)).map((layer) => layer.clipId);
  if (hits.length === 0) return null;
  if (!cycle || selected === null) return hits[0];
  const at = hits.indexOf(selected);
  return at === -1 ? hits[0] : hits[(at + 1) % hits.length];
}

/** Degrees normalised to [−180, 180). */
export function normaliseDegrees(degrees: number): number {
  const d = (((degrees + 180) % 360) + 360) % 360 - 180;
  return d === 180 ? -180 : d;
}

const roundTo = (value: number, places: number) => {
  const f = 10 ** places;
  return Math.round(value * f) / f;
};

/** A turn by the change of the pointer's angle about the centre; Shift snaps to 15°. */
export function turnRotation(start: number, centre: Point, from: Point, to: Point, snap: boolean): number {
  const angle = (p: Point) => (Math.atan2(p.y - centre.y, p.x - centre.x) * 180) / Math.PI;
  let rotation = start + angle(to) - angle(from);
  if (snap) rotation = Math.round(rotation / 15) * 15;
  return roundTo(normaliseDegrees(rotation), 2);
}

/** Keeps a scale factor's sign with a size of at least 0.01. */
export const keepScale = (value: number): number => (value < 0 ? -1 : 1) * Math.max(0.01, Math.abs(value));

export type Handle = 'top-left' | 'top' | 'top-right' | 'right' | 'bottom-right' | 'bottom' | 'bottom-left' | 'left';

export const HANDLE_PLACES: Readonly<Record<Handle, string>> = {
  'top-left': 'top left corner',
  top: 'top edge',
  'top-right': 'top right corner',
  right: 'right edge',
  'bottom-right': 'bottom right corner',
  bottom: 'bottom edge',
  'bottom-left': 'bottom left corner',
  left: 'left edge',
};

const isCorner = (handle: Handle) => handle.includes('-');

/**
 * A scale from a handle drag, measured in the layer's turned frame from its centre: an edge scales one
 * axis by the ratio of distances along it; a corner both by the ratio of distances from the centre,
 * or each axis by its own with `free`.
 */
export function scaleFromHandle(handle: Handle, start: readonly [number, number], centre: Point, rotation: number, from: Point, to: Point, free: boolean): [number, number] {
  const r = (-rotation * Math.PI) / 180;
  const local = (p: Point) => {
    const x = p.x - centre.x;
    const y = p.y - centre.y;
    return { x: x * Math.cos(r) - y * Math.sin(r), y: x * Math.sin(r) + y * Math.cos(r) };
  };
  const a = local(from);
  const b = local(to);
  const ratio = (n: number, d: number) => (d === 0 ? 1 : n / d);
  let sx = 1;
  let sy = 1;
  if (handle === 'left' || handle === 'right') sx = ratio(b.x, a.x);
  else if (handle === 'top' || handle === 'bottom') sy = ratio(b.y, a.y);
  else if (free) {
    sx = ratio(b.x, a.x);
    sy = ratio(b.y, a.y);
  } else {
    sx = sy = ratio(Math.hypot(b.x, b.y), Math.hypot(a.x, a.y));
  }
  return [keepScale(start[0] * sx), keepScale(start[1] * sy)];
}

export type Crop = readonly [number, number, number, number];

/**
 * A crop from a handle drag by (dx, dy) in fractions of the picture: each moved edge stays within
 * [0, 1 − the opposite edge − 0.02], rounded to four places.
 */
export function cropFromHandle(handle: Handle, start: Crop, dx: number, dy: number): Crop {
  let [left, top, right, bottom] = start;
  const clamp = (value: number, opposite: number) => roundTo(Math.min(Math.max(0, value), 1 - opposite - 0.02), 4);
  if (handle.includes('left')) left = clamp(start[0] + dx, right);
  if (handle.includes('right')) right = clamp(start[2] - dx, left);
  if (handle.startsWith('top')) top = clamp(start[1] + dy, bottom);
  if (handle.startsWith('bottom')) bottom = clamp(start[3] - dy, top);
  return [left, top, right, bottom];
}

export const handleTitle = (handle: Handle): string => `Drag the ${HANDLE_PLACES[handle]} to scale${isCorner(handle) ? '; Shift scales freely' : ''}`;
export const cropHandleTitle = (handle: Handle): string => `Drag the ${HANDLE_PLACES[handle]} to crop`;

export interface CanvasGuides {
  readonly thirds: boolean;
  readonly grid: boolean;
}

/** The stored guides; anything unreadable turns both off. */
export function readGuides(text: string | null): CanvasGuides {
  try {
    const value: unknown = text === null ? null : JSON.parse(text);
    if (typeof value === 'object' && value !== null) {
      const { thirds, grid } = value as Record<string, unknown>;
      return { thirds: thirds === true, grid: grid === true };
    }
  } catch {
    // unreadable
  }
  return { thirds: false, grid: false };
}

/** Shuttle rates: forwards doubles while playing forwards (at most 4), else starts at 1. */
export const shuttleForward = (playingForwards: boolean, rate: number): number => (playingForwards ? Math.min(4, rate * 2) : 1);
export const shuttleBackStepMs = (fps: number, rate: number): number => 1000 / (fps * rate);
export const rateText = (rate: number): string => (rate === 1 ? '' : `${rate}×`);

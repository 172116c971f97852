// One scene laid out on its panel: elements drawn in order, text kept clear of what is already placed,
// lines moved under the text they would cross, fills and entrances added, the whole scene refitted once
// when it overflows or sits too small, and strokes baked into ink runs. The board's generator is used in
// exactly this order, which is what lets a board be drawn alone.
import { type DrawingStyle } from '../boardStyles';
import { type Pcg64Random } from '../random';
import { type Box, type Drawable, type EntranceKind, type LetteringKit, type TimelineEntry } from './drawables';
import { type Element, elementDrawables, type FigureDraw, type FillRequest, isFigureName, type Placement } from './elements';
import { bakeRun } from './inkRun';
import { ElementError, num, strokeBounds } from './strokes';
import { elementWashes } from './washes';

export interface LayoutOptions {
  /** The look's entrance family. */
  readonly entrance?: string;
  /** The scene's index in the video. */
  readonly entranceSeed?: number;
  /** The part of the panel to fit the scene into, as fractions [x0, y0, x1, y1]. */
  readonly targetRect?: readonly [number, number, number, number];
  readonly bake?: boolean;
  /** Set on the second pass: no further refit. */
  readonly fitted?: boolean;
}

type Entrance = EntranceKind | 'draw';

const ENTRANCE_FAMILIES: Readonly<Record<string, readonly Entrance[]>> = {
  draw: ['draw'],
  pop: ['pop'],
  smooth: ['draw', 'fade', 'draw', 'slide'],
  crisp: ['draw', 'zoom', 'draw', 'slide'],
  lively: ['pop', 'draw', 'slide', 'zoom'],
  playful: ['pop', 'drop', 'zoom', 'pop'],
  zoom: ['zoom'],
  slide: ['slide'],
  fade: ['fade'],
  drop: ['drop'],
};

/** The entrances an entrance family gives its drawings in turn. */
export const entranceFamily = (name: unknown): readonly Entrance[] =>
  (typeof name === 'string' && Object.hasOwn(ENTRANCE_FAMILIES, name) ? ENTRANCE_FAMILIES[name] : undefined) ?? ENTRANCE_FAMILIES.draw;

const KEEP_CLEAR = new Set(['title', 'text', 'bullet', 'math', 'icon', 'sketch', 'trace', 'bubble', 'sign', 'compare']);
const FILLED = new Set(['icon', 'sketch', 'trace', 'circle', 'rect']);

// Where each kind sits when its element gives no position: the values a refit scales.
const DEFAULTS: Readonly<Record<string, Readonly<Record<string, number>>>> = {
  title: { x: 0.5, y: 0.08, size: 0.065 },
  text: { x: 0.08, y: 0.08, size: 0.042 },
  math: { x: 0.08, y: 0.08, size: 0.042 },
  bullet: { x: 0.08, y: 0.08, size: 0.04 },
  icon: { x: 0.55, y: 0.25, w: 0.2 },
  sketch: { x: 0.55, y: 0.25, w: 0.3 },
  trace: { x: 0.55, y: 0.25, w: 0.3 },
  line: { x1: 0.2, y1: 0.5, x2: 0.8, y2: 0.5 },
  underline: { x1: 0.2, y1: 0.5, x2: 0.8, y2: 0.5 },
  arrow: { x1: 0.2, y1: 0.5, x2: 0.8, y2: 0.5 },
  circle: { cx: 0.5, cy: 0.5, r: 0.1 },
  rect: { x: 0.3, y: 0.3, w: 0.4, h: 0.2 },
  bubble: { x: 0.3, y: 0.25, w: 0.34 },
  sign: { x: 0.28, y: 0.26, w: 0.42 },
  compare: { x: 0.22, y: 0.3, w: 0.56 },
};

const X_KEYS = ['x', 'x1', 'x2', 'cx'];
const Y_KEYS = ['y', 'y1', 'y2', 'cy'];
const SIZE_KEYS = ['w', 'h', 'r', 'size', 'max_w'];

/** The bounds of a drawable in panel pixels. */
export function drawableBounds(d: Drawable): Box {
  switch (d.type) {
    case 'stroke':
      return strokeBounds(d);
    case 'run':
      return [d.x, d.y, d.x + d.width, d.y + d.height];
    case 'lettering':
      return [d.x + d.ink[0], d.y + d.ink[1], d.x + d.ink[2], d.y + d.ink[3]];
    case 'wash':
      return [d.x, d.y, d.x + d.width, d.y + d.height];
  }
}

function unionOf(items: readonly Drawable[]): Box | null {
  let b: Box | null = null;
  for (const d of items) {
    const [x0, y0, x1, y1] = drawableBounds(d);
    if (!(x1 >= x0 && y1 >= y0)) continue;
    b = b ? [Math.min(b[0], x0), Math.min(b[1], y0), Math.max(b[2], x1), Math.max(b[3], y1)] : [x0, y0, x1, y1];
  }
  return b;
}

const overlap = (a0: number, a1: number, b0: number, b1: number): number => Math.min(a1, b1) - Math.max(a0, b0);

const isObject = (v: unknown): v is Element => v !== null && typeof v === 'object' && !Array.isArray(v);

/** A nearly horizontal line or an underline moved just below text it would cross. */
function movedLine(el: Element, placed: readonly Box[], W: number, H: number): Element {
  const y1 = num(el, 'y1', 0.5);
  const y2 = num(el, 'y2', el.y1 !== undefined && el.y1 !== null ? y1 : 0.5);
  if (el.type === 'line' && Math.abs(y2 - y1) > 0.01) return el;
  const xa = num(el, 'x1', 0.2) * W;
  const xb = num(el, 'x2', 0.8) * W;
  const length = Math.abs(xb - xa);
  const y = y1 * H;
  let floor = -Infinity;
  for (const [bx0, by0, bx1, by1] of placed) {
    if (overlap(Math.min(xa, xb), Math.max(xa, xb), bx0, bx1) > 0.25 * length && y >= by0 - 0.015 * H && y <= by1) floor = Math.max(floor, by1);
  }
  if (floor === -Infinity) return el;
  const ny = Math.min(0.98, (floor + Math.max(6, 0.015 * H)) / H);
  return { ...el, y1: ny, y2: ny + (y2 - y1) };
}

/** How far down an element must go to clear what is placed: the largest push, or ≤ 0 when it is clear. */
function pushOf(b: Box, placed: readonly Box[], H: number): number {
  let t = -Infinity;
  for (const p of placed) {
    const narrower = Math.min(b[2] - b[0], p[2] - p[0]);
    if (overlap(b[0], b[2], p[0], p[2]) > 0.3 * narrower && overlap(b[1], b[3], p[1], p[3]) > 0) t = Math.max(t, p[3] + Math.max(6, 0.012 * H) - b[1]);
  }
  return t;
}

/** The timeline entries of one scene on a W × H panel. */
export function layoutScene(elements: readonly unknown[], W: number, H: number, style: DrawingStyle, rng: Pcg64Random, kit: LetteringKit, options: LayoutOptions = {}): TimelineEntry[] {
  const family = entranceFamily(options.entrance);
  const seed = Math.trunc(options.entranceSeed ?? 0);
  // Each element's entries, its washes made only once the layout is kept: they draw nothing from the
  // generator, and a layout refitted is thrown away.
  const pending: (() => TimelineEntry[])[] = [];
  const placed: Box[] = [];
  let drawingsSeen = 0;
  elements.forEach((raw, group) => {
    if (!isObject(raw)) return;
    let el: Element = raw;
    const type = typeof el.type === 'string' ? el.type : '';
    let entrance: Entrance = 'draw';
    const figure = type === 'icon' && isFigureName(el.name);
    if ((type === 'icon' || type === 'art') && !figure) entrance = family[(seed + drawingsSeen++) % family.length];
    let castPlacement: Placement | undefined;
    const pose: FigureDraw = figure ? { placed: (p) => (castPlacement = p) } : {};
    try {
      if (type === 'underline' || type === 'line') el = movedLine(el, placed, W, H);
      const fills: FillRequest[] = [];
      let items = elementDrawables(el, W, H, style, rng, kit, fills, group, pose);
      if (KEEP_CLEAR.has(type) && el.fixed !== true) {
        for (let tries = 0; tries < 3; tries++) {
          const b = unionOf(items);
          if (!b) break;
          const t = pushOf(b, placed, H);
          if (!(t > 0)) break;
          const y = num(el, 'y', DEFAULTS[type]?.y ?? 0);
          const ny = Math.min(0.92, y + t / H);
          if (ny === y) break;
          el = { ...el, y: ny };
          fills.length = 0;
          items = elementDrawables(el, W, H, style, rng, kit, fills, group, pose);
        }
      }
      const b = unionOf(items);
      if (b) placed.push(b);
      const kept = el;
      const drawn = items;
      pending.push(() => {
        try {
          const washes = FILLED.has(type) || fills.length > 0 ? elementWashes(kept, type, drawn, fills, W, H, style) : [];
          const role = typeof kept.role === 'string' ? kept.role : undefined;
          return [...drawn, ...washes].map((item): TimelineEntry => {
            const speed = item.type === 'stroke' ? item.speed : 1;
            return {
              item, group, kind: type,
              ...(role !== undefined ? { role } : {}),
              ...(entrance !== 'draw' ? { entrance } : {}),
              ...(speed !== 1 ? { speedMult: speed } : {}),
              ...(figure ? { castEl: raw, ...(castPlacement !== undefined ? { castPlacement } : {}) } : {}),
            };
          });
        } catch (e) {
          if (!(e instanceof ElementError)) throw e;
          return [];
        }
      });
    } catch (e) {
      if (!(e instanceof ElementError)) throw e;
    }
  });
  if (!options.fitted) {
    const again = refitted(elements, placed, W, H, options);
    if (again) {
      try {
        return layoutScene(again, W, H, style, rng, kit, { ...options, fitted: true });
      } catch {
        // A refit that fails keeps the first layout.
      }
    }
  }
  const entries = pending.flatMap((make) => make());
  return options.bake === false ? entries : baked(entries, W, H, style, rng);
}

/**
 * A cast figure element drawn again as one variant (eyes, phase) at a placement kept from its layout, with
 * its washes and baked runs, as the scene's layout would draw it.
 */
export function layoutFigure(el: Element, W: number, H: number, style: DrawingStyle, rng: Pcg64Random, kit: LetteringKit, group: number, pose: FigureDraw): Drawable[] {
  const fills: FillRequest[] = [];
  const items = elementDrawables(el, W, H, style, rng, kit, fills, group, pose);
  const entries = [...items, ...elementWashes(el, 'icon', items, fills, W, H, style)].map((item): TimelineEntry => ({ item, group, kind: 'icon' }));
  return baked(entries, W, H, style, rng).map((e) => e.item);
}

/** The scene's elements scaled and shifted into the target, or nothing when it already fits well. */
function refitted(elements: readonly unknown[], placed: readonly Box[], W: number, H: number, options: LayoutOptions): unknown[] | null {
  if (placed.length === 0) return null;
  const [tx0, ty0, tx1, ty1] = options.targetRect ?? [0, 0, 1, 1];
  const tw = tx1 - tx0;
  const th = ty1 - ty0;
  const mx = Math.max(0.055 * tw, 0.012);
  const my = Math.max(0.075 * th, 0.016);
  const u = [tx0 + mx, ty0 + my, tx1 - mx, ty1 - my];
  const uw = u[2] - u[0];
  const uh = u[3] - u[1];
  const b = [Math.min(...placed.map((p) => p[0])) / W, Math.min(...placed.map((p) => p[1])) / H, Math.max(...placed.map((p) => p[2])) / W, Math.max(...placed.map((p) => p[3])) / H];
  const cw = b[2] - b[0];
  const ch = b[3] - b[1];
  const out = b[0] < u[0] - 0.004 || b[1] < u[1] - 0.004 || b[2] > u[2] + 0.004 || b[3] > u[3] + 0.004;
  const small = cw * ch < 0.3 * uw * uh;
  if (!out && !small) return null;
  const S = Math.max(0.72 * Math.min(tw, th), Math.min(1.2, Math.min(uw / Math.max(cw, 1e-9), uh / Math.max(ch, 1e-9))));
  const sx = (u[0] + u[2]) / 2 - S * (b[0] + b[2]) / 2;
  const sy = (u[1] + u[3]) / 2 - S * (b[1] + b[3]) / 2;
  if (Math.abs(S - 1) < 0.06 && Math.abs(sx) < 0.04 && Math.abs(sy) < 0.04) return null;
  return elements.map((raw) => (isObject(raw) ? scaledElement(raw, S, sx, sy) : raw));
}

/** An element's positions × S + shift and its sizes × S; one whose size is unreadable stays as it was. */
function scaledElement(el: Element, S: number, sx: number, sy: number): Element {
  const type = typeof el.type === 'string' ? el.type : '';
  const defaults = DEFAULTS[type] ?? {};
  const read = (key: string): number | null => {
    try {
      return el[key] === undefined || el[key] === null ? (defaults[key] ?? null) : num(el, key, 0);
    } catch {
      return null;
    }
  };
  if (el.size !== undefined && el.size !== null && read('size') === null) return el;
  const out: Record<string, unknown> = { ...el };
  for (const k of X_KEYS) {
    const v = read(k);
    if (v !== null) out[k] = v * S + sx;
  }
  for (const k of Y_KEYS) {
    const v = read(k);
    if (v !== null) out[k] = v * S + sy;
  }
  for (const k of SIZE_KEYS) {
    const v = read(k);
    if (v !== null) out[k] = k === 'size' ? Math.min(0.16, Math.max(0.018, v * S)) : v * S;
  }
  return out;
}

/** Consecutive strokes of one element, speed, entrance and colour baked into ink runs. */
function baked(entries: readonly TimelineEntry[], W: number, H: number, style: DrawingStyle, rng: Pcg64Random): TimelineEntry[] {
  const out: TimelineEntry[] = [];
  let i = 0;
  while (i < entries.length) {
    const first = entries[i];
    if (first.item.type !== 'stroke') {
      out.push(first);
      i++;
      continue;
    }
    let j = i + 1;
    const s0 = first.item;
    while (j < entries.length) {
      const e = entries[j];
      if (e.item.type !== 'stroke' || e.group !== first.group || e.item.speed !== s0.speed || e.entrance !== first.entrance || e.item.color.join() !== s0.color.join()) break;
      j++;
    }
    const run = entries.slice(i, j);
    const ink = bakeRun(run.map((e) => e.item as typeof s0), W, H, style.pen, rng);
    if (ink) out.push({ ...first, item: ink });
    else out.push(...run);
    i = j;
  }
  return out;
}

// One scene element as drawables on its panel: drawings fitted into their boxes, hand-drawn lines,
// arrows, rings and boxes, bubbles, signs and comparisons, and letterings. Every wobble comes from the
// board's generator, in element order, except the strokes of cast figures, which seed their own.
import { colourOf, type DrawingStyle, type Rgb, roundEven } from '../boardStyles';
import { crc32 } from '../crc32';
import { drawingFills, drawingName, drawingRegions, drawingSvg } from '../library';
import { Pcg64Random } from '../random';
import { drawingPolylines } from '../svg';
import { type Drawable, type LetteringKit, type Placement } from './drawables';
import { fittedText, letterBullet, letterText } from './lettering';
import {
  angles, baseWidth, cutLine, drawingWidth, given, jitter, jitteredLine, linspace, makeStroke, MAX_LINE_POINTS, num, type Pt, type Stroke,
} from './strokes';

export type Element = Readonly<Record<string, unknown>>;
export type { Placement };

/** How a cast figure is drawn: its eyes, its sway phase, and the placement of an earlier layout to keep. */
export interface FigureDraw {
  readonly eyes?: 'open' | 'closed';
  readonly phase?: number;
  readonly placement?: Placement;
  /** Told the placement the figure was drawn with. */
  readonly placed?: (placement: Placement) => void;
}

/** Colour hints of a named drawing, or a figure's coloured regions, carried into the panel. */
export type FillRequest =
  | { readonly kind: 'hints'; readonly hints: readonly (readonly [number, number, string, number?])[]; readonly strokes: readonly Stroke[] }
  | { readonly kind: 'regions'; readonly regions: readonly (readonly [string, readonly Pt[]])[]; readonly strokes: readonly Stroke[] };

export interface SvgStrokeOptions {
  /** Figures: each stroke jittered by its own generator seeded from its points. */
  readonly stable?: boolean;
  /** Reuse a placement found before (a moving figure's later phases). */
  readonly placement?: Placement;
  readonly group?: number;
  readonly speed?: number;
}

export const FIGURE_SPEED = 1.8;

const clamp = (v: number, lo: number, hi: number): number => (v < lo ? lo : v > hi ? hi : v);

/** A figure stroke's own generator: CRC-32 of its first, middle and last points (to one decimal) XOR its count. */
export function strokeSeed(points: readonly Pt[]): number {
  const n = points.length;
  const six = new Float32Array(6);
  [points[0], points[n >> 1], points[n - 1]].forEach((p, i) => {
    six[2 * i] = roundEven(p[0] * 10) / 10;
    six[2 * i + 1] = roundEven(p[1] * 10) / 10;
  });
  return (crc32(new Uint8Array(six.buffer)) ^ n) >>> 0;
}

/** SVG text as jittered strokes fitted into a box [x, y, w, h] of panel pixels. */
export function svgStrokes(svg: string, box: readonly [number, number, number, number], width: number, color: Rgb, rng: Pcg64Random, options: SvgStrokeOptions = {}): { strokes: Stroke[]; placement: Placement | null } {
  const lines = drawingPolylines(svg);
  if (lines.length === 0) return { strokes: [], placement: options.placement ?? null };
  let placement = options.placement;
  if (!placement) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (const l of lines) {
      for (const [x, y] of l.points) {
        x0 = Math.min(x0, x);
        x1 = Math.max(x1, x);
        y0 = Math.min(y0, y);
        y1 = Math.max(y1, y);
      }
    }
    const bw = Math.max(0.001, x1 - x0);
    const bh = Math.max(0.001, y1 - y0);
    const scale = Math.min(box[2] / bw, box[3] / bh);
    placement = { scale, dx: box[0] + (box[2] - bw * scale) / 2 - x0 * scale, dy: box[1] + (box[3] - bh * scale) / 2 - y0 * scale };
  }
  const { scale, dx, dy } = placement;
  const strokes: Stroke[] = [];
  for (const l of lines) {
    const pts = l.points.map(([x, y]): Pt => [x * scale + dx, y * scale + dy]);
    const gen = options.stable ? Pcg64Random.seeded(strokeSeed(pts)) : rng;
    const jittered = jitter(pts, l.weight >= 0.95 ? 0.4 : 0.18, gen);
    strokes.push(makeStroke(jittered, Math.max(1, roundEven(width * l.weight)), color, options.group ?? 0, options.speed ?? 1));
  }
  return { strokes, placement };
}

export interface ElementContext {
  readonly W: number;
  readonly H: number;
  readonly style: DrawingStyle;
  readonly rng: Pcg64Random;
  readonly kit: LetteringKit;
  readonly fills: FillRequest[];
  readonly group: number;
  readonly figure?: FigureDraw;
}

/** Whether a drawing name finds a cast figure. */
export const isFigureName = (name: unknown): boolean => typeof name === 'string' && drawingName(name).startsWith('cast:') && drawingSvg(name) !== null;

/** A named drawing (or its inline SVG) fitted into a box, with its fill hints or regions queued. */
function namedDrawing(name: unknown, svg: unknown, box: [number, number, number, number], c: ElementContext, color: Rgb, pose: FigureDraw = {}): { strokes: Stroke[]; placement: Placement | null } {
  const w = drawingWidth(baseWidth(c.H, c.style.width_mult), box[2], box[3]);
  const figure = isFigureName(name);
  const look = figure ? { eyes: pose.eyes, phase: pose.phase } : {};
  const found = typeof name === 'string' && name.trim() !== '' ? drawingSvg(name, look) : null;
  const text = found ?? (typeof svg === 'string' ? svg : null);
  if (text === null) return { strokes: [], placement: null };
  const out = svgStrokes(text, box, w, color, c.rng, { stable: figure, placement: figure ? pose.placement : undefined, group: c.group, speed: figure ? FIGURE_SPEED : 1 });
  const p = out.placement;
  if (figure && p) pose.placed?.(p);
  if (found !== null && p && out.strokes.length > 0) {
    const at = ([x, y]: readonly [number, number]): Pt => [x * p.scale + p.dx, y * p.scale + p.dy];
    const regions = figure ? drawingRegions(name, look) : null;
    if (regions) {
      c.fills.push({ kind: 'regions', regions: regions.map(([m, pts]) => [m, pts.map(at)] as const), strokes: out.strokes });
    } else {
      const hints = drawingFills(name) ?? [];
      if (hints.length > 0) {
        c.fills.push({
          kind: 'hints',
          strokes: out.strokes,
          hints: hints.map((h) => {
            const [x, y] = at([Number(h[0]), Number(h[1])]);
            return h.length > 3 ? [x, y, String(h[2]), Number(h[3])] : [x, y, String(h[2])];
          }),
        });
      }
    }
  }
  return out;
}

/** An arrow's barbs: two jittered lines from the tip at ±angle from the direction. */
function barbs(from: Pt, tip: Pt, turn: number, length: number, amplitude: number, width: number, color: Rgb, c: ElementContext): Stroke[] {
  const dir = Math.atan2(tip[1] - from[1], tip[0] - from[0]);
  return [turn, -turn].map((t) => {
    const end: Pt = [tip[0] + length * Math.cos(dir + t), tip[1] + length * Math.sin(dir + t)];
    return makeStroke(jitteredLine(tip, end, amplitude, c.rng), width, color, c.group);
  });
}

/** The element kinds that are lettered, kept clear of each other and refitted like text. */
export const TEXT_KINDS = new Set(['title', 'text', 'bullet', 'math']);

/** The drawables of one element; drawing hints of named drawings are queued on fills. */
export function elementDrawables(el: Element, W: number, H: number, style: DrawingStyle, rng: Pcg64Random, kit: LetteringKit, fills: FillRequest[], group = 0, figure: FigureDraw = {}): Drawable[] {
  const c: ElementContext = { W, H, style, rng, kit, fills, group, figure };
  const type = typeof el.type === 'string' ? el.type : '';
  const w0 = baseWidth(H, style.width_mult);
  const stroke = (pts: Pt[], color: Rgb, width = w0): Stroke => makeStroke(pts, width, color, group);
  switch (type) {
    case 'sketch':
    case 'trace': {
      const box = drawingBox(el, W, H, 0.55, 0.25, 0.3);
      return namedDrawing(null, el.svg, box, c, colourOf(el.color, style, 'ink')).strokes;
    }
    case 'icon': {
      const box = drawingBox(el, W, H, 0.55, 0.25, 0.2);
      return namedDrawing(el.name, el.svg, box, c, colourOf(el.color, style, 'ink'), figure).strokes;
    }
    case 'line':
    case 'underline':
    case 'arrow': {
      const x1 = num(el, 'x1', 0.2) * W;
      const y1f = num(el, 'y1', 0.5);
      const a: Pt = [x1, y1f * H];
      const b: Pt = [num(el, 'x2', 0.8) * W, num(el, 'y2', given(el, 'y1') ? y1f : 0.5) * H];
      const color = colourOf(el.color, style, type === 'line' ? 'ink' : 'accent');
      if (type !== 'arrow') return [stroke(jitteredLine(a, b, 1.2, rng), color)];
      return arrow(a, b, color, w0, c);
    }
    case 'circle': {
      const cx = num(el, 'cx', 0.5) * W;
      const cy = num(el, 'cy', 0.5) * H;
      const r = num(el, 'r', 0.1) * Math.min(W, H);
      const pts = angles(64, -1.35, 2 * Math.PI - 1.15).map((t): Pt => [cx + r * Math.cos(t), cy + r * Math.sin(t)]);
      return [stroke(jitter(pts, 0.9, rng), colourOf(el.color, style, 'accent'))];
    }
    case 'rect': {
      const x = num(el, 'x', 0.3) * W;
      const y = num(el, 'y', 0.3) * H;
      const w = num(el, 'w', 0.4) * W;
      const h = num(el, 'h', 0.2) * H;
      const color = colourOf(el.color, style, 'accent');
      return sides([[x, y], [x + w, y], [x + w, y + h], [x, y + h]], 1.0, color, w0, c);
    }
    case 'title':
    case 'text':
    case 'math':
      return letterText(el, type, c);
    case 'bullet':
      return letterBullet(el, c, w0);
    case 'bubble':
      return bubble(el, c, w0);
    case 'sign':
      return sign(el, c, w0);
    case 'compare':
      return compare(el, c, w0);
    default:
      return [];
  }
}

/** An element's drawing box in pixels: x, y, w as given or defaulted, h given or as tall as wide. */
function drawingBox(el: Element, W: number, H: number, x: number, y: number, w: number): [number, number, number, number] {
  const bw = num(el, 'w', w) * W;
  return [num(el, 'x', x) * W, num(el, 'y', y) * H, bw, given(el, 'h') ? num(el, 'h', 0) * H : bw];
}

/** The closed outline through the corners as four jittered sides. */
function sides(corners: Pt[], amplitude: number, color: Rgb, width: number, c: ElementContext): Stroke[] {
  return corners.map((p, i) => makeStroke(jitteredLine(p, corners[(i + 1) % corners.length], amplitude, c.rng), width, color, c.group));
}

/** A curved shaft bent to a side chosen by one draw, with two barbs. */
function arrow(a: Pt, b: Pt, color: Rgb, width: number, c: ElementContext): Stroke[] {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const L = Math.hypot(dx, dy) || 1;
  const bend = Math.min(0.02 * c.H, 0.08 * L) * (c.rng.random() < 0.5 ? 1 : -1);
  const ctl: Pt = [(a[0] + b[0]) / 2 + (-dy / L) * bend, (a[1] + b[1]) / 2 + (dx / L) * bend];
  const n = Math.min(MAX_LINE_POINTS, Math.max(8, Math.trunc(L / 12)));
  const curve = linspace(n, (t): Pt => [
    (1 - t) * (1 - t) * a[0] + 2 * (1 - t) * t * ctl[0] + t * t * b[0],
    (1 - t) * (1 - t) * a[1] + 2 * (1 - t) * t * ctl[1] + t * t * b[1],
  ]);
  const shaft = makeStroke(jitter(curve, 0.8, c.rng), width, color, c.group);
  return [shaft, ...barbs(ctl, b, 0.82 * Math.PI, Math.max(10, 0.022 * c.H), 0.6, width, color, c)];
}

/** A ring of n points from t0 to t1 radians about a centre, jittered. */
function ring(cx: number, cy: number, rx: number, ry: number, n: number, t0: number, t1: number, amplitude: number, c: ElementContext): Pt[] {
  return jitter(angles(n, t0, t1).map((t): Pt => [cx + rx * Math.cos(t), cy + ry * Math.sin(t)]), amplitude, c.rng);
}

function bubble(el: Element, c: ElementContext, w0: number): Drawable[] {
  const { W, H, style } = c;
  const bw = clamp(num(el, 'w', 0.34), 0.12, 0.9) * W;
  const bh = given(el, 'h') ? num(el, 'h', 0) * H : 0.62 * bw;
  const x = num(el, 'x', 0.3) * W;
  const y = num(el, 'y', 0.25) * H;
  const size = given(el, 'size') ? num(el, 'size', 0) : null;
  const side = el.tail === 'left' ? -1 : 1;
  const color = colourOf(el.color, style, 'ink');
  const cx = x + bw / 2;
  const cy = y + bh / 2;
  const hx = bw / 2;
  const hy = bh / 2;
  const out: Drawable[] = [];
  const thought = el.bubble === 'thought' || ['thought', 'think', 'cloud'].includes(String(el.kind));
  if (thought) {
    const pts = angles(198, 0, 2 * Math.PI).map((t): Pt => {
      const k = 1 + 0.075 * Math.cos(9 * t);
      return [cx + 0.94 * hx * k * Math.cos(t), cy + 0.9 * hy * k * Math.sin(t)];
    });
    out.push(makeStroke(jitter(pts, 0.8, c.rng), w0, color, c.group));
    for (const [ddx, ddy, r] of [[0, 0.16, 0.085], [0.1 * side, 0.34, 0.055], [0.18 * side, 0.48, 0.032]]) {
      const px = cx + side * 0.66 * hx + ddx * bw;
      const py = cy + 0.92 * hy + ddy * bh;
      out.push(makeStroke(ring(px, py, r * bw, r * bw, 30, -1.2, 2 * Math.PI - 1, 0.7, c), w0, color, c.group));
    }
  } else {
    const ts = angles(241, 0, 2 * Math.PI).slice(0, 240);
    const sq = (v: number): number => Math.sign(v) * Math.sqrt(Math.abs(v));
    const pts = ts.map((t): Pt => [cx + hx * sq(Math.cos(t)), cy + hy * sq(Math.sin(t))]);
    const lower = pts.map((p, i) => i).filter((i) => pts[i][1] > cy);
    const nearest = (tx: number): number => lower.reduce((best, i) => (Math.abs(pts[i][0] - tx) < Math.abs(pts[best][0] - tx) ? i : best), lower[0]);
    const i1 = nearest(cx + side * 0.14 * hx);
    const i2 = nearest(cx + side * 0.52 * hx);
    const [a, b] = i1 < i2 ? [i1, i2] : [i2, i1];
    const tip: Pt = [cx + side * 0.5 * hx, cy + 1.46 * hy];
    const around = [...pts.slice(b), ...pts.slice(0, a + 1)];
    const outline = [...around, ...cutLine(pts[a], tip).slice(1), ...cutLine(tip, pts[b]).slice(1)];
    out.push(makeStroke(jitter(outline, 0.7, c.rng), w0, color, c.group));
  }
  const innerH = 0.68 * bh;
  const text = fittedText(el.text, [cx - 0.38 * bw, cy - innerH / 2, 0.76 * bw, innerH], size ?? Math.min(0.075, (0.62 * innerH) / H), null, el, c);
  return [...out, ...text];
}

function sign(el: Element, c: ElementContext, w0: number): Drawable[] {
  const { W, H, style } = c;
  const sw = clamp(num(el, 'w', 0.42), 0.16, 0.96) * W;
  const sh = given(el, 'h') ? num(el, 'h', 0) * H : sw;
  const x = num(el, 'x', 0.28) * W;
  const y = num(el, 'y', 0.26) * H;
  const size = given(el, 'size') ? num(el, 'size', 0) : null;
  const color = colourOf(el.color, style, 'ink');
  const who = typeof el.who === 'string' && el.who.trim() !== '' ? el.who : 'person-presenting';
  const fills = style.fill_mode === 'mono' ? [] : c.fills;
  const person = namedDrawing(who, null, [x, y, 0.4 * sw, sh], { ...c, fills }, color).strokes;
  const px0 = x + 0.344 * sw;
  const pw = Math.max(40, x + sw - px0);
  const ph = Math.max(30, 0.34 * sh);
  const py0 = y + 0.3 * sh;
  const mx = px0 + pw / 2;
  const my = py0 + ph / 2;
  const turn = (-3.2 * Math.PI) / 180;
  const rot = ([px, py]: Pt): Pt => [mx + (px - mx) * Math.cos(turn) - (py - my) * Math.sin(turn), my + (px - mx) * Math.sin(turn) + (py - my) * Math.cos(turn)];
  const corners = ([[px0, py0], [px0 + pw, py0], [px0 + pw, py0 + ph], [px0, py0 + ph]] as Pt[]).map(rot);
  const placard = sides(corners, 1.0, color, w0, c);
  const text = fittedText(el.text, [mx - 0.43 * pw, my - 0.33 * ph, 0.86 * pw, 0.66 * ph], size ?? Math.min(0.08, (0.7 * 0.66 * ph) / H), null, el, c);
  return [...person, ...placard, ...text];
}

function compare(el: Element, c: ElementContext, w0: number): Drawable[] {
  const { W, H, style } = c;
  const cw = clamp(num(el, 'w', 0.56), 0.2, 0.96) * W;
  const x = num(el, 'x', 0.22) * W;
  const y = num(el, 'y', 0.3) * H;
  const stacked = H > 1.2 * W;
  const ch = given(el, 'h') ? num(el, 'h', 0) * H : cw * (stacked ? 1.25 : 0.62);
  const size = given(el, 'size') ? num(el, 'size', 0) : stacked ? 0.036 : 0.052;
  const rtl = el.rtl === true || el.rtl === 1;
  const part = (v: unknown): Element => (v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as Element) : {});
  const [first, second] = rtl ? [part(el.after), part(el.before)] : [part(el.before), part(el.after)];
  const color = colourOf(el.color, style, 'ink');
  const accent = colourOf(null, style, 'accent');
  const fills = style.fill_mode === 'mono' ? [] : c.fills;
  const icon = (p: Element, box: [number, number, number, number]) => namedDrawing(p.icon, null, box, { ...c, fills }, color).strokes;
  const out: Drawable[] = [];
  const shaft = (a: Pt, b: Pt): void => {
    out.push(makeStroke(jitteredLine(a, b, 0.6, c.rng), w0, accent, c.group));
    out.push(...barbs(a, b, 0.8 * Math.PI, Math.max(8, 0.3 * Math.hypot(b[0] - a[0], b[1] - a[1])), 0.6, w0, accent, c));
  };
  if (!stacked) {
    const gap = 0.16 * cw;
    const col = (cw - gap) / 2;
    const labelH = 0.3 * ch;
    const side = Math.max(10, Math.min(0.9 * col, ch - labelH - 0.05 * ch));
    const cols = [x, x + col + gap];
    [first, second].forEach((p, i) => out.push(...icon(p, [cols[i] + (col - side) / 2, y, side, side])));
    const mid = y + side / 2;
    const [ga, gb] = [x + col + 0.15 * gap, x + col + 0.85 * gap];
    shaft(rtl ? [gb, mid] : [ga, mid], rtl ? [ga, mid] : [gb, mid]);
    [first, second].forEach((p, i) => out.push(...fittedText(p.label, [cols[i], y + side + 0.05 * ch, col, labelH], size, 0.03, el, c)));
  } else {
    const gap = 0.12 * ch;
    const half = (ch - gap) / 2;
    const side = Math.max(10, Math.min(0.52 * cw, 0.96 * half));
    const ix = rtl ? x + cw - side : x;
    const lx = rtl ? x : x + side;
    [first, second].forEach((p, i) => {
      const top = y + i * (half + gap);
      out.push(...icon(p, [ix, top + (half - side) / 2, side, side]));
      out.push(...fittedText(p.label, [lx, top, cw - side, half], size, 0.024, el, c));
    });
    const ax = ix + side / 2;
    shaft([ax, y + half + 0.15 * gap], [ax, y + half + 0.85 * gap]);
  }
  return out;
}

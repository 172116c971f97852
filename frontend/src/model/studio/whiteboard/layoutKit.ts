// What every board layout shares: the frame, text and picture elements, the title block, bullets,
// visuals and facing. Positions are fractions of the frame, rounded to 4 decimals half to even.

import { pyRoundTo } from '../../py';
import { readCastName, withFacing } from './cast';

export type BoardElement = Record<string, unknown>;
/** A planned scene as the layouts read it: `layout` and its slots. */
export type SceneSlots = Readonly<Record<string, unknown>>;
export type Aspect = '16:9' | '1:1' | '9:16';

export interface Frame {
  readonly aspect: Aspect;
  readonly x0: number;
  readonly x1: number;
  readonly y0: number;
  readonly y1: number;
  readonly w: number;
  readonly h: number;
  readonly cx: number;
  readonly title: number;
  readonly head: number;
  readonly label: number;
  readonly small: number;
  readonly ratio: number;
  readonly line: number;
  /** Whether the layout is the portrait arrangement. */
  readonly tall: boolean;
}

const ROWS: Readonly<Record<Aspect, { x0: number; x1: number; top: [number, number]; bottom: [number, number]; sizes: number[]; ratio: number }>> = {
  '16:9': { x0: 0.05, x1: 0.95, top: [0.2, 0.06], bottom: [0.94, 0.8], sizes: [0.082, 0.066, 0.054, 0.044], ratio: 16 / 9 },
  '1:1': { x0: 0.06, x1: 0.94, top: [0.2, 0.06], bottom: [0.94, 0.8], sizes: [0.074, 0.06, 0.048, 0.04], ratio: 1 },
  '9:16': { x0: 0.07, x1: 0.93, top: [0.24, 0.05], bottom: [0.95, 0.76], sizes: [0.05, 0.04, 0.034, 0.028], ratio: 9 / 16 },
};

/** Scripts whose lettering needs more room: smaller sizes, taller lines. */
const TALL_SCRIPTS = new Set(['ur', 'ar', 'fa', 'ps', 'sd', 'hi', 'mr', 'ne', 'bn', 'pa', 'gu', 'si', 'my', 'th']);

export const languageRoot = (language: string): string => language.trim().toLowerCase().split(/[-_]/)[0] ?? '';

export function frameOf(aspect: string, captions: boolean, captionsAtTop: boolean, language: string): Frame {
  const a: Aspect = aspect === '9:16' || aspect === '1:1' ? aspect : '16:9';
  const row = ROWS[a];
  const y0 = captions && captionsAtTop ? row.top[0] : row.top[1];
  const y1 = captionsAtTop || !captions ? row.bottom[0] : row.bottom[1];
  const tallScript = TALL_SCRIPTS.has(languageRoot(language));
  const [title, head, label, small] = row.sizes.map((s) => (tallScript ? s * 0.84 : s));
  return {
    aspect: a, x0: row.x0, x1: row.x1, y0, y1, w: row.x1 - row.x0, h: y1 - y0, cx: (row.x0 + row.x1) / 2,
    title, head, label, small, ratio: row.ratio, line: tallScript ? 2 : 1.42, tall: a === '9:16',
  };
}

/** The width of a square whose height is `v`. */
export const sq = (f: Frame, v: number): number => v / f.ratio;

export const r4 = (v: number): number => pyRoundTo(v, 4);

const length = (text: string): number => [...text].length;

/** Lines a text takes in a box `width` wide at `size`. */
export function linesFor(f: Frame, text: string, width: number, size: number): number {
  const perLine = (width * f.ratio) / (size * 0.62);
  return Math.max(1, Math.ceil(length(text) / Math.max(1, perLine)));
}

export const str = (v: unknown): string => (typeof v === 'string' ? v.trim() : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
export const obj = (v: unknown): Readonly<Record<string, unknown>> | null =>
  typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : null;
export const list = (v: unknown): readonly unknown[] => (Array.isArray(v) ? v : []);
/** The first slot of `keys` that holds a text. */
export const first = (s: Readonly<Record<string, unknown>>, ...keys: string[]): string => {
  for (const k of keys) {
    const t = str(s[k]);
    if (t) return t;
  }
  return '';
};

export type Align = 'left' | 'center' | 'right';

export interface TextBox {
  x: number;
  y: number;
  w: number;
  h: number;
  size: number;
  align?: Align;
  valign?: 'top' | 'middle' | 'bottom';
  color?: string;
  underline?: boolean;
  role?: string;
}

/** A text element in the box; `x` is the box's left edge, its centre or its right edge as aligned. */
export function textEl(type: 'text' | 'title' | 'bullet', text: string, box: TextBox): BoardElement | null {
  const t = text.trim();
  if (!t) return null;
  const align = box.align ?? (type === 'title' ? 'center' : 'left');
  const x = align === 'center' ? box.x + box.w / 2 : align === 'right' ? box.x + box.w : box.x;
  const el: BoardElement = { type, text: t, x: r4(x), y: r4(box.y), size: r4(box.size), align, max_w: r4(box.w), h: r4(box.h) };
  if (box.valign) el.valign = box.valign;
  if (box.color) el.color = box.color;
  if (box.underline) el.underline = true;
  if (box.role) el.role = box.role;
  return el;
}

export function picEl(name: string, x: number, y: number, w: number, h: number): BoardElement | null {
  const n = name.trim().toLowerCase();
  if (!n) return null;
  return { type: 'icon', name: n, x: r4(x), y: r4(y), w: r4(Math.max(0.02, w)), h: r4(Math.max(0.02, h)) };
}

/** A picture `h` tall and at most `maxW` wide, square in the frame, centred on `cx`. */
export function squarePic(f: Frame, name: string, cx: number, y: number, maxW: number, h: number): BoardElement | null {
  const w = Math.min(maxW, sq(f, h));
  const hh = Math.min(h, w * f.ratio);
  return picEl(name, cx - w / 2, y + (h - hh) / 2, w, hh);
}

export const lineEl = (type: 'line' | 'arrow' | 'underline', x1: number, y1: number, x2: number, y2: number, color?: string): BoardElement => {
  const el: BoardElement = { type, x1: r4(x1), y1: r4(y1), x2: r4(x2), y2: r4(y2) };
  if (color) el.color = color;
  return el;
};

/** A radius `v` frame heights long as the fraction of the frame's shorter side that circles take. */
export const radiusOf = (f: Frame, v: number): number => v / Math.min(1, f.ratio);

export const circleEl = (cx: number, cy: number, r: number, color?: string, fill?: string): BoardElement => {
  const el: BoardElement = { type: 'circle', cx: r4(cx), cy: r4(cy), r: r4(r) };
  if (color) el.color = color;
  if (fill) el.fill = fill;
  return el;
};

export const rectEl = (x: number, y: number, w: number, h: number, color: string, fill?: string): BoardElement => {
  const el: BoardElement = { type: 'rect', x: r4(x), y: r4(y), w: r4(w), h: r4(h), color };
  if (fill) el.fill = fill;
  return el;
};

export interface Block {
  els: (BoardElement | null)[];
  /** Where the content below the block starts. */
  end: number;
}

/** The title over the frame width at `y`, at most two lines; an empty title takes no room. */
export function titleBlock(f: Frame, title: string, y: number, size = f.title, underline = false, role?: string): Block {
  if (!title.trim()) return { els: [], end: y };
  const n = Math.min(2, linesFor(f, title, f.w, size));
  const height = size * f.line * n + 0.25 * size;
  return { els: [textEl('title', title, { x: f.x0, y, w: f.w, h: height, size, align: 'center', underline, role })], end: y + height + 0.035 * f.h };
}

/** The height of a text block of `n` lines at `size`. */
export const blockHeight = (f: Frame, size: number, n: number, pad = 0.2): number => size * f.line * n + pad * size;

/** Up to four bullet rows filling the box. */
export function bullets(f: Frame, points: readonly string[], x: number, y: number, w: number, h: number, size: number): BoardElement[] {
  const shown = points.filter((p) => p.trim()).slice(0, 4);
  const row = h / Math.max(1, shown.length);
  const indent = (size / f.ratio) * 1.1;
  const out: BoardElement[] = [];
  shown.forEach((p, i) => {
    const el = textEl('bullet', p, { x: x + indent, y: y + i * row, w: w - indent, h: row * 0.92, size, align: 'left', valign: 'middle' });
    if (el) out.push({ ...el, x: r4(x) });
  });
  return out;
}

/** The drawing a slot names: an object's `name` or `icon`, or the text itself. */
export function visualOf(v: unknown): string {
  const o = obj(v);
  if (o) return (str(o.name) || str(o.icon)).toLowerCase();
  return str(v).toLowerCase();
}

/** A figure turned to `facing` (in `pose` when given); other drawings stand as they are. */
export function faced(name: string, facing: 'left' | 'right', pose?: string): string {
  return readCastName(name) ? withFacing(name, facing, pose) : name;
}

/** A figure turned to the other side. */
export function turned(name: string): string {
  const parts = readCastName(name);
  return parts ? withFacing(name, parts[3] === 'left' ? 'right' : 'left') : name;
}

/** The `flip` slot when given, else odd scenes are flipped. */
export const flipped = (s: SceneSlots, index: number): boolean => (typeof s.flip === 'boolean' ? s.flip : index % 2 === 1);

/** A point's text and drawing: objects give `text` or `label` and `visual`, texts give themselves. */
export function itemOf(v: unknown): { text: string; label: string; visual: string; when: string; says: string; value: string } {
  const o = obj(v);
  if (!o) return { text: str(v), label: str(v), visual: '', when: '', says: '', value: '' };
  const text = first(o, 'text', 'label', 'what');
  return {
    text, label: first(o, 'label', 'text'), visual: visualOf(o.visual ?? o.icon ?? o.name), when: first(o, 'when', 'label'),
    says: first(o, 'says', 'text'), value: str(o.value),
  };
}

export const compact = (els: readonly (BoardElement | null | undefined)[]): BoardElement[] => els.filter((e): e is BoardElement => !!e);

/** Thrown by a layout that lacks its data; the engine then draws the scene as a hero. */
export class MissingSlots extends Error {}

export const missing = (): never => {
  throw new MissingSlots();
};

// The mask catalogue, how a clip's mask record is read, and how its shape is drawn on the mask canvas.
// White erases: a plain mask is the canvas filled white with the shape cut out, an inverted one the
// shape alone in white.

import type { ClipMask, MaskType } from '../document/project';
import type { Reveal } from '../catalogues/clipAnimations';

interface NumberParam {
  readonly key: string;
  readonly name: string;
  readonly min: number;
  readonly max: number;
  readonly default: number;
  readonly step?: number;
}

const place: readonly NumberParam[] = [
  { key: 'x', name: 'Across', min: -0.5, max: 1.5, default: 0.5 },
  { key: 'y', name: 'Down', min: -0.5, max: 1.5, default: 0.5 },
  { key: 'rotation', name: 'Turn', min: -180, max: 180, default: 0, step: 1 },
];
const size = (fallback: number): NumberParam => ({ key: 'size', name: 'Size', min: 0.02, max: 2, default: fallback });
const side = (key: string, name: string): NumberParam => ({ key, name, min: 0.02, max: 2, default: 0.6 });

export const MASK_FONTS = [
  { family: 'Anton', weight: 400 },
  { family: 'Bebas Neue', weight: 400 },
  { family: 'Archivo Black', weight: 400 },
  { family: 'Oswald', weight: 700 },
  { family: 'Montserrat', weight: 800 },
] as const;

export const MASK_CATALOGUE: Readonly<Record<MaskType, { readonly name: string; readonly params: readonly NumberParam[] }>> = {
  rectangle: { name: 'Rectangle', params: [...place, side('width', 'Width'), side('height', 'Height'), { key: 'roundness', name: 'Round corners', min: 0, max: 1, default: 0 }] },
  ellipse: { name: 'Ellipse', params: [...place, side('width', 'Width'), side('height', 'Height')] },
  circle: { name: 'Circle', params: [...place, size(0.6)] },
  heart: { name: 'Heart', params: [...place, size(0.6)] },
  star: { name: 'Star', params: [...place, size(0.6), { key: 'points', name: 'Points', min: 3, max: 12, default: 5, step: 1 }] },
  linear: { name: 'Line', params: place },
  mirror: { name: 'Band', params: [...place, { key: 'band', name: 'Band', min: 0.02, max: 1, default: 0.4 }] },
  text: { name: 'Text', params: [...place, size(0.5)] },
};

export const DEFAULT_MASK_TEXT = 'TEXT';
/** The size a text mask's face is asked for and measured at. */
export const MASK_TEXT_PIXELS = 100;

/** A mask's numbers, each clamped to its range; missing or non-finite ones take their default. */
export function maskNumbers(mask: ClipMask): Record<string, number> {
  const out: Record<string, number> = {};
  for (const p of MASK_CATALOGUE[mask.type]?.params ?? []) {
    const v = mask.params[p.key];
    out[p.key] = typeof v === 'number' && Number.isFinite(v) ? Math.min(p.max, Math.max(p.min, v)) : p.default;
  }
  return out;
}

/** The text of a text mask: white space runs made single and trimmed; a missing text reads "TEXT". */
export function maskText(mask: ClipMask): string {
  const text = mask.params.text;
  return typeof text === 'string' ? text.replace(/\s+/g, ' ').trim() : DEFAULT_MASK_TEXT;
}

/** The face of a text mask: the chosen one of the five, else Anton. */
export function maskFont(mask: ClipMask): { family: string; weight: number } {
  return MASK_FONTS.find((f) => f.family === mask.params.font) ?? MASK_FONTS[0];
}

/** The mask canvas for bounds w × h drawn at `scale` device pixels a bound pixel: longer side a power of two, 64 to 1024. */
export function maskCanvasSize(w: number, h: number, scale: number): { width: number; height: number } {
  const a = Math.max(w, h) * scale;
  let longer = 64;
  while (longer < a && longer < 1024) longer *= 2;
  longer = Math.min(1024, longer);
  if (w >= h) return { width: longer, height: Math.max(1, Math.round((longer * h) / w)) };
  return { width: Math.max(1, Math.round((longer * w) / h)), height: longer };
}

/** The blur (in canvas pixels) the shape is drawn through, or 0 for none. */
export function featherBlur(feather: number, width: number, height: number): number {
  const f = (Math.min(1000, Math.max(0, Number.isFinite(feather) ? feather : 0)) / 1000) * Math.min(width, height);
  return f > 0.5 ? f / 2 : 0;
}

export function starPointCount(points: number): number {
  return Math.round(Math.min(12, Math.max(3, points)));
}

/** The part of a path-drawing context the shapes use. */
export interface ShapePath {
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  bezierCurveTo(c1x: number, c1y: number, c2x: number, c2y: number, x: number, y: number): void;
  ellipse(x: number, y: number, rx: number, ry: number, rotation: number, start: number, end: number): void;
  roundRect(x: number, y: number, w: number, h: number, radius: number): void;
  rect(x: number, y: number, w: number, h: number): void;
  closePath(): void;
}

/** Traces a non-text shape about the origin (already moved to the point and turned) on a W × H canvas. */
export function traceMaskShape(path: ShapePath, type: Exclude<MaskType, 'text'>, n: Record<string, number>, W: number, H: number): void {
  const m = Math.min(W, H);
  const D = 2 * Math.sqrt(W * W + H * H);
  path.beginPath();
  switch (type) {
    case 'rectangle': {
      const w = n.width * W;
      const h = n.height * H;
      const radius = (Math.min(1, Math.max(0, n.roundness)) * Math.min(w, h)) / 2;
      if (radius > 0) path.roundRect(-w / 2, -h / 2, w, h, radius);
      else path.rect(-w / 2, -h / 2, w, h);
      break;
    }
    case 'ellipse':
      path.ellipse(0, 0, (n.width * W) / 2, (n.height * H) / 2, 0, 0, 2 * Math.PI);
      break;
    case 'circle':
      path.ellipse(0, 0, (n.size * m) / 2, (n.size * m) / 2, 0, 0, 2 * Math.PI);
      break;
    case 'linear':
      path.rect(-D, 0, 2 * D, D);
      break;
    case 'mirror':
      path.rect(-D, (-n.band * H) / 2, 2 * D, n.band * H);
      break;
    case 'heart': {
      const s = (n.size * m) / 2;
      path.moveTo(0, 0.95 * s);
      path.bezierCurveTo(-1.6 * s, -0.1 * s, -0.55 * s, -1.15 * s, 0, -0.45 * s);
      path.bezierCurveTo(0.55 * s, -1.15 * s, 1.6 * s, -0.1 * s, 0, 0.95 * s);
      break;
    }
    case 'star': {
      const outer = (n.size * m) / 2;
      const count = starPointCount(n.points);
      for (let i = 0; i < 2 * count; i += 1) {
        const r = i % 2 === 0 ? outer : outer * 0.45;
        const angle = -Math.PI / 2 + (i * Math.PI) / count;
        if (i === 0) path.moveTo(r * Math.cos(angle), r * Math.sin(angle));
        else path.lineTo(r * Math.cos(angle), r * Math.sin(angle));
      }
      break;
    }
  }
  path.closePath();
}

/** The pixel size of a text mask's face: its ink `inkHeight` tall at 100 pixels becomes size·H tall, at most 95 % of W wide. */
export function maskTextPixels(sizeFraction: number, W: number, H: number, inkWidth: number, inkHeight: number): number {
  if (!(inkHeight > 0)) return 0;
  let pixels = (MASK_TEXT_PIXELS * sizeFraction * H) / inkHeight;
  const wide = (inkWidth * pixels) / MASK_TEXT_PIXELS;
  if (wide > 0.95 * W) pixels *= (0.95 * W) / wide;
  return pixels;
}

/** The rectangle a wipe leaves visible of bounds (bx, by, w, h), or null when the wipe covers everything. */
export function wipeRectangle(wipe: Reveal | null, bx: number, by: number, w: number, h: number): { x: number; y: number; width: number; height: number } | null {
  if (wipe === null || (wipe.left <= 0 && wipe.top <= 0 && wipe.right >= 1 && wipe.bottom >= 1)) return null;
  const x0 = bx + Math.max(0, wipe.left) * w;
  const y0 = by + Math.max(0, wipe.top) * h;
  const x1 = bx + Math.min(1, wipe.right) * w;
  const y1 = by + Math.min(1, wipe.bottom) * h;
  return { x: x0, y: y0, width: Math.max(0, x1 - x0), height: Math.max(0, y1 - y0) };
}

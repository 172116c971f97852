// Colour washes that sweep inside drawn outlines: material hints of library drawings, the coloured
// regions of cast figures, and an element's explicit fill. Each seeds its own noise generator from its
// position, so fills never move the board's generator.
import { bicubicUp } from '../boardBackground';
import { type DrawingStyle, fillColour, fillOpacity, isDark, isMid, materialsPalette, type Rgb } from '../boardStyles';
import { drawPolyline, fillPolygon } from '../image/draw';
import { blankImage, type GrayImage } from '../image/gray';
import { close, connectedComponents, dilate, erode, floodFill } from '../image/regions';
import { Pcg64Random } from '../random';
import { type Drawable, type Wash } from './drawables';
import { type Element, type FillRequest } from './elements';
import { pointBounds, type Pt, type Stroke } from './strokes';

const MAX_REGION = 4_000_000;
const MAX_FIGURE_REGION = 9_000_000;

interface Region {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  /** The median stroke width, at least 2. */
  readonly lw: number;
}

const odd = (n: number): number => (n % 2 === 0 ? n + 1 : n);

function medianWidth(strokes: readonly Stroke[]): number {
  const ws = strokes.map((s) => s.width).sort((a, b) => a - b);
  const n = ws.length;
  const m = n === 0 ? 2 : n % 2 === 1 ? ws[(n - 1) / 2] : (ws[n / 2 - 1] + ws[n / 2]) / 2;
  return Math.max(2, Math.round(m));
}

/** The strokes' bounds padded by 4 (5 on the far sides) inside the panel; none when too small or too big. */
function regionOf(strokes: readonly Stroke[], W: number, H: number, limit: number): Region | null {
  if (strokes.length === 0) return null;
  const [x0, y0, x1, y1] = pointBounds(strokes);
  const x = Math.max(0, Math.floor(x0 - 4));
  const y = Math.max(0, Math.floor(y0 - 4));
  const w = Math.min(Math.trunc(W), Math.ceil(x1 + 5)) - x;
  const h = Math.min(Math.trunc(H), Math.ceil(y1 + 5)) - y;
  if (!(w >= 12 && h >= 12) || w * h > limit) return null;
  return { x, y, w, h, lw: medianWidth(strokes) };
}

/** Every stroke drawn into a mask whose origin is (ox, oy) in the panel. */
function outline(strokes: readonly Stroke[], w: number, h: number, ox: number, oy: number, thickness: number): GrayImage {
  const img = blankImage(w, h);
  for (const s of strokes) {
    const pts: Pt[] = [];
    for (let i = 0; i < s.points.length; i += 2) pts.push([s.points[i] - ox, s.points[i + 1] - oy]);
    drawPolyline(img, pts, false, 255, thickness);
  }
  return img;
}

/** Grown under the lines on light boards, shrunk inside them on dark or mid boards. */
function settle(mask: GrayImage, lw: number, style: DrawingStyle): GrayImage {
  const light = !isDark(style.bg) && !isMid(style.bg);
  return light ? dilate(mask, 2 * Math.max(2, Math.floor((lw + 3) / 2)) + 1) : erode(mask, 2 * Math.max(1, Math.floor(lw / 3)) + 1);
}

/** Alpha noise over a window of a w × h area: normals (mean 1, deviation 0.045) on a 10-pixel grid, enlarged bicubically. */
function washNoise(w: number, h: number, seed: number, win: readonly [number, number, number, number]): Float32Array {
  const gw = Math.max(2, Math.ceil(w / 10));
  const gh = Math.max(2, Math.ceil(h / 10));
  const rng = Pcg64Random.seeded(Math.abs(Math.trunc(seed)));
  const grid = new Float32Array(gw * gh);
  for (let i = 0; i < grid.length; i++) grid[i] = rng.normal(1, 0.045);
  return bicubicUp(grid, gw, gh, w, h, win);
}

export const washMode = (style: DrawingStyle): 'normal' | 'multiply' => (isDark(style.bg) || isMid(style.bg) ? 'normal' : 'multiply');

/**
 * A mask (at panel offset ox, oy) as a wash cropped to its pixels and the panel; nothing when empty. The
 * noise lies over the whole area the mask was cut from: `area` places the mask in it (default: the mask).
 */
function washOf(mask: GrayImage, ox: number, oy: number, color: Rgb, opacity: number, noiseSeed: number | null, W: number, H: number, style: DrawingStyle, area?: { x: number; y: number; w: number; h: number }): Wash | null {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -1;
  let y1 = -1;
  // Only the part of the mask inside the panel counts.
  const xa = Math.max(0, -ox);
  const xb = Math.min(mask.width, W - ox);
  for (let y = Math.max(0, -oy); y < Math.min(mask.height, H - oy); y++) {
    const row = y * mask.width;
    let a = xa;
    while (a < xb && mask.data[row + a] === 0) a++;
    if (a === xb) continue;
    let b = xb - 1;
    while (mask.data[row + b] === 0) b--;
    if (a < x0) x0 = a;
    if (b > x1) x1 = b;
    if (y < y0) y0 = y;
    y1 = y;
  }
  if (x1 < 0) return null;
  const w = x1 - x0 + 1;
  const h = y1 - y0 + 1;
  const noise = noiseSeed === null ? null : washNoise(area?.w ?? mask.width, area?.h ?? mask.height, noiseSeed, [x0 + (area?.x ?? 0), y0 + (area?.y ?? 0), w, h]);
  const data = new Uint8Array(w * h * 4);
  const ramp = new Uint8Array(w * h);
  const across = Float64Array.from({ length: w }, (_, x) => 0.78 * (w > 1 ? x / (w - 1) : 0));
  const [r, g, b] = color;
  for (let y = 0; y < h; y++) {
    const down = 0.22 * (h > 1 ? y / (h - 1) : 0);
    const m0 = (y + y0) * mask.width + x0;
    for (let x = 0, i = y * w; x < w; x++, i++) {
      ramp[i] = Math.trunc(255 * (across[x] + down));
      data[4 * i] = r;
      data[4 * i + 1] = g;
      data[4 * i + 2] = b;
      if (mask.data[m0 + x] === 0) continue;
      const n = noise ? Math.min(1.08, Math.max(0.88, noise[i])) : 1;
      data[4 * i + 3] = Math.min(255, Math.trunc(255 * opacity * n));
    }
  }
  return { type: 'wash', width: w, height: h, image: { width: w, height: h, channels: 4, data }, ramp, x: ox + x0, y: oy + y0, mode: washMode(style) };
}

/**
 * What a flood fill from the corner does not reach, less the outline itself: the drawing's inside, which
 * the caller then grows under the lines or shrinks inside them.
 */
function interiorOf(closed: GrayImage): GrayImage {
  const fill = { width: closed.width, height: closed.height, data: closed.data.slice() };
  floodFill(fill, 0, 0, 128);
  const out = blankImage(closed.width, closed.height);
  for (let i = 0; i < out.data.length; i++) out.data[i] = fill.data[i] === 128 || closed.data[i] !== 0 ? 0 : 255;
  return out;
}

const countSet = (m: GrayImage): number => m.data.reduce((n, v) => n + (v !== 0 ? 1 : 0), 0);

function materialColour(material: string, style: DrawingStyle): Rgb {
  if (material === 'pupil') return style.ink;
  const palette = materialsPalette(style);
  return Object.hasOwn(palette, material) ? palette[material] : style.accent;
}

/** Washes of a library drawing's material hints inside its outlines. */
export function hintWashes(hints: readonly (readonly [number, number, string, number?])[], strokes: readonly Stroke[], W: number, H: number, style: DrawingStyle): Wash[] {
  const r = regionOf(strokes, W, H, MAX_REGION);
  if (!r) return [];
  const ink = outline(strokes, r.w, r.h, r.x, r.y, r.lw + 2);
  const closed = close(ink, Math.max(3, odd(r.lw)));
  const open = blankImage(r.w, r.h);
  for (let i = 0; i < open.data.length; i++) open.data[i] = closed.data[i] === 0 ? 255 : 0;
  const { labels, stats } = connectedComponents(open, 4);
  const touches = (l: number): boolean => {
    const s = stats[l];
    return s.left === 0 || s.top === 0 || s.left + s.width >= r.w || s.top + s.height >= r.h;
  };
  const radius = Math.max(2, Math.trunc(0.022 * Math.hypot(r.w, r.h)));
  const filled = new Set<number>();
  const washes: Wash[] = [];
  const opacity = fillOpacity(style);
  let area = 0;
  for (const [hx, hy, material, flag] of hints) {
    const x = Math.round(hx - r.x);
    const y = Math.round(hy - r.y);
    if (x < 0 || y < 0 || x >= r.w || y >= r.h) continue;
    const onInk = closed.data[y * r.w + x] !== 0;
    const rad = flag ? (onInk ? 2 : 0) : radius;
    const step = flag ? 1 : Math.max(2, Math.floor(rad / 2));
    const least = material === 'pupil' ? 6 : 40;
    let best = 0;
    for (let dy = -rad; dy <= rad; dy += step) {
      for (let dx = -rad; dx <= rad; dx += step) {
        const px = x + dx;
        const py = y + dy;
        if (px < 0 || py < 0 || px >= r.w || py >= r.h) continue;
        const l = labels[py * r.w + px];
        if (l === 0 || filled.has(l) || touches(l)) continue;
        const a = stats[l].area;
        if (a < least || a > 0.92 * r.w * r.h) continue;
        if (best === 0 || a > stats[best].area) best = l;
      }
    }
    if (best === 0) continue;
    filled.add(best);
    area += stats[best].area;
    // The area's box, widened by the settling window and kept inside the region, settles as the whole region would.
    const s = stats[best];
    const pad = r.lw + 4;
    const cx0 = Math.max(0, s.left - pad);
    const cy0 = Math.max(0, s.top - pad);
    const cw = Math.min(r.w, s.left + s.width + pad) - cx0;
    const ch = Math.min(r.h, s.top + s.height + pad) - cy0;
    const mask = blankImage(cw, ch);
    for (let y = 0; y < ch; y++) for (let x = 0; x < cw; x++) if (labels[(cy0 + y) * r.w + cx0 + x] === best) mask.data[y * cw + x] = 255;
    const pupil = material === 'pupil';
    const wash = washOf(settle(mask, r.lw, style), r.x + cx0, r.y + cy0, materialColour(material, style), pupil ? 1 : opacity, pupil ? null : Math.trunc(hx) * 31 + Math.trunc(hy), W, H, style, { x: cx0, y: cy0, w: r.w, h: r.h });
    if (wash) washes.push(wash);
  }
  const materials = new Set(hints.map((h) => h[2]));
  if (materials.size === 1 && hints.length > 0) {
    const inside = interiorOf(closed);
    const interior = countSet(inside);
    if (interior > 200 && area < 0.55 * interior) {
      const [material] = materials;
      const whole = washOf(settle(inside, r.lw, style), r.x, r.y, materialColour(material, style), material === 'pupil' ? 1 : opacity, material === 'pupil' ? null : r.w * 7 + r.h, W, H, style);
      return whole ? [whole] : [];
    }
  }
  return washes;
}

/** Washes of a cast figure's coloured regions, later regions over earlier ones. */
export function regionWashes(regions: readonly (readonly [string, readonly Pt[]])[], strokes: readonly Stroke[], W: number, H: number, style: DrawingStyle): Wash[] {
  const r = regionOf(strokes, W, H, MAX_FIGURE_REGION);
  if (!r || regions.length === 0) return [];
  const names: string[] = [];
  const label = blankImage(r.w, r.h);
  for (const [material, pts] of regions) {
    let k = names.indexOf(material);
    if (k < 0) k = names.push(material) - 1;
    fillPolygon(label, pts.map(([x, y]): Pt => [x - r.x, y - r.y]), k + 1);
  }
  const trim = isDark(style.bg) || isMid(style.bg);
  const opacity = fillOpacity(style);
  const washes: Wash[] = [];
  names.forEach((material, k) => {
    let mask = blankImage(r.w, r.h);
    for (let i = 0; i < label.data.length; i++) if (label.data[i] === k + 1) mask.data[i] = 255;
    if (trim) mask = erode(mask, 2 * Math.max(1, Math.floor(r.lw / 3)) + 1);
    const pupil = material === 'pupil';
    const wash = washOf(mask, r.x, r.y, materialColour(material, style), pupil ? 1 : opacity, pupil ? null : r.x * 31 + r.y * 7 + r.w, W, H, style);
    if (wash) washes.push(wash);
  });
  return washes;
}

/** One wash inside an element's closed outline in its explicit fill colour. */
export function explicitWash(color: Rgb, strokes: readonly Stroke[], W: number, H: number, style: DrawingStyle): Wash | null {
  if (strokes.length === 0) return null;
  const lw = medianWidth(strokes);
  const k = Math.max(3, odd(lw) + 2);
  const margin = k + 3;
  const [x0, y0, x1, y1] = pointBounds(strokes);
  const ox = Math.floor(x0) - margin;
  const oy = Math.floor(y0) - margin;
  const w = Math.ceil(x1) + margin - ox + 1;
  const h = Math.ceil(y1) + margin - oy + 1;
  if (w * h > MAX_REGION) return null;
  const inside = interiorOf(close(outline(strokes, w, h, ox, oy, lw + 2), k));
  if (countSet(inside) < 0.035 * w * h) return null;
  return washOf(settle(inside, lw, style), ox, oy, color, fillOpacity(style), w * 13 + h, W, H, style);
}

const FILLED = new Set(['icon', 'sketch', 'trace', 'circle', 'rect']);

/** The washes of one element drawn as `items`, from its queued fill requests and its own `fill`. */
export function elementWashes(el: Element, type: string, items: readonly Drawable[], fills: readonly FillRequest[], W: number, H: number, style: DrawingStyle): Wash[] {
  const mono = style.fill_mode === 'mono';
  const fill = typeof el.fill === 'string' ? el.fill.trim().toLowerCase() : '';
  const seriesOrTint = /^(series|tint):/.test(fill);
  const color = FILLED.has(type) && fill !== '' ? fillColour(fill, style) : null;
  if (color) {
    if (mono && !seriesOrTint) return [];
    const strokes = items.filter((d): d is Stroke => d.type === 'stroke');
    const wash = explicitWash(color, strokes, W, H, style);
    return wash ? [wash] : [];
  }
  if (mono) return [];
  const out: Wash[] = [];
  for (const f of fills) out.push(...(f.kind === 'regions' ? regionWashes(f.regions, f.strokes, W, H, style) : hintWashes(f.hints, f.strokes, W, H, style)));
  return out;
}

/** The pen units a wash takes to sweep. */
export const washLength = (w: Wash): number => 0.45 * (w.width + w.height);

/** Where the sweep's tip is at progress p, in panel pixels. */
export const washTip = (w: Wash, p: number): [number, number] => [w.x + p * w.width, w.y + 0.55 * w.height];

/**
 * Lays the pixels whose ramp lies in (trunc(from × 255), trunc(to × 255)] on an RGB board at the wash's
 * place shifted by (ox, oy); from below 0 starts the sweep. Returns the touched rectangle or nothing.
 */
export function washAt(board: { width: number; height: number; data: Uint8Array }, w: Wash, ox: number, oy: number, from: number, to: number): [number, number, number, number] | null {
  const lo = from < 0 ? -1 : Math.trunc(from * 255);
  const hi = Math.trunc(Math.min(1, to) * 255);
  if (hi <= lo) return null;
  const multiply = w.mode === 'multiply';
  const bx = Math.round(w.x + ox);
  const by = Math.round(w.y + oy);
  const img = w.image.data;
  let touched = false;
  for (let y = 0; y < w.height; y++) {
    const py = by + y;
    if (py < 0 || py >= board.height) continue;
    for (let x = 0; x < w.width; x++) {
      const px = bx + x;
      const i = y * w.width + x;
      const r = w.ramp[i];
      if (px < 0 || px >= board.width || r <= lo || r > hi) continue;
      const a = img[4 * i + 3] / 255;
      if (a === 0) continue;
      const o = 3 * (py * board.width + px);
      for (let ch = 0; ch < 3; ch++) {
        const c = board.data[o + ch];
        const v = img[4 * i + ch];
        board.data[o + ch] = Math.round(multiply ? c * (1 - a * (1 - v / 255)) : c + (v - c) * a);
      }
      touched = true;
    }
  }
  return touched ? [bx, by, bx + w.width, by + w.height] : null;
}



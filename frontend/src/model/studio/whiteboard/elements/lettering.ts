// Hand letterings: the text cleaned, sized and wrapped, drawn by the font kit at twice the size, its pen
// path traced letter by letter on the full-size mask, then reduced, textured and placed on the panel.
import { colourOf, inkGrain, inkTexture, type Rgb } from '../boardStyles';
import { findContours } from '../image/contours';
import { type ColourImage, type GrayImage, imageFits } from '../image/gray';
import { connectedComponents, distanceTransform } from '../image/regions';
import { resize } from '../image/resize';
import { type Pcg64Random } from '../random';
import { type Drawable, type Lettering, type LetteringKit, type PenMark, type PenPath } from './drawables';
import { type Element, type ElementContext } from './elements';
import { colourWithAlpha } from './inkRun';
import { candidateFamilies, FALLBACK_FAMILY, fallbackFamilies, fontFamilyList, RTL_SCRIPTS, scriptOf, TALL_SCRIPTS } from './scripts';
import { angles, given, jitter, linspace, makeStroke, num, type Pt, type Stroke } from './strokes';
import { skipTexture, type TextureSpec, textureAlpha } from './texture';

const clamp = (v: number, lo: number, hi: number): number => (v < lo ? lo : v > hi ? hi : v);

const REPLACEMENTS: readonly (readonly [RegExp, string])[] = [
  [/[→⟶➔➜⇒]/gu, ' -> '],
  [/[←⟵⇐]/gu, ' <- '],
  [/[•●◦▪‣]/gu, ''],
  [/[—–―]/gu, '-'],
  [/…/gu, '...'],
  [/[“”„‟]/gu, '"'],
  [/[‘’‚‛ʻʼ]/gu, "'"],
  [/×/gu, 'x'],
  [/÷/gu, '/'],
  [/≈/gu, '~'],
  [/≤/gu, '<='],
  [/≥/gu, '>='],
  [/≠/gu, '!='],
  [/\u00a0/gu, ' '],
  [/\u200b/gu, ''],
  // Emoji, dingbats, the remaining arrows and technical symbols.
  [/[\p{Extended_Pictographic}\u2190-\u21ff\u2300-\u23ff\u2700-\u27bf\u2b00-\u2bff]|\ufe0f|\u200d/gu, ' '],
  [/\s+/gu, ' '],
];

/** The text as the pen writes it: arrows, dashes and quotes made plain, symbols dropped, spaces folded. */
export function cleanText(text: unknown): string {
  if (typeof text !== 'string') return '';
  let t = text;
  for (const [re, to] of REPLACEMENTS) t = t.replace(re, to);
  return t.trim();
}

export type Align = 'centre' | 'left' | 'right';

/** What one lettering is asked for, in panel fractions and pixels. */
export interface LetterRequest {
  readonly text: string;
  readonly px: number;
  /** The width limit in pixels. */
  readonly limit: number;
  readonly heightLimit: number | null;
  readonly minPx: number;
  readonly align: Align;
  readonly color: Rgb;
}

/** The families of a text that the kit has, the canvas's sans-serif when none. */
export function letteringFamilies(text: string, c: Pick<ElementContext, 'style' | 'kit'>): { families: string[]; script: string | null } {
  const script = scriptOf(text, c.style.language);
  const families = [...new Set([...candidateFamilies(script, c.style), ...fallbackFamilies(text)])].filter((f) => f === FALLBACK_FAMILY || c.kit.has(f));
  return { families, script };
}

/** Optical size: fonts with small cap and x heights are drawn larger (up to 1.3 times). */
export function opticalScale(heights: { cap: number; x: number } | null): number {
  if (!heights) return 1;
  const n = (heights.cap + heights.x) / 200;
  return n > 0.05 ? clamp(0.705 / n, 1, 1.3) : 1;
}

/** A lettering at its size, placed where its caller puts it. */
interface Built {
  /** The ink's bounds inside the sprite, [x0, y0, x1, y1]. */
  readonly ink: readonly [number, number, number, number];
  placed(x: number, y: number): Lettering;
}

/** Greedy word wrap: each line no wider than the limit (a single long word stands alone). */
export function wrapWords(text: string, limit: number, measure: (t: string) => number): string[] {
  const lines: string[] = [];
  let line = '';
  for (const word of text.split(' ')) {
    const next = line === '' ? word : `${line} ${word}`;
    if (line !== '' && measure(next) > limit) {
      lines.push(line);
      line = word;
    } else line = next;
  }
  if (line !== '') lines.push(line);
  return lines;
}

const THRESHOLD = 110;
const MAX_CANVAS_SIDE = 16384;
const MIN_LETTER_PIXELS = 24;
const CONTOUR_STEP = 4;

/** A lettering drawn at one size and cropped to its ink, before its pen path and texture are made. */
interface Drawn {
  readonly crop: Uint8Array;
  readonly cw: number;
  readonly ch: number;
  readonly cy0: number;
  readonly lineH: number;
  readonly rtl: boolean;
  /** The ink's box in sprite pixels. */
  readonly ink: [number, number, number, number];
}

/** The text drawn at one size on a mask and cropped round its ink, or nothing when it leaves no ink. */
function drawn(req: LetterRequest, px: number, families: string[], script: string | null, kit: LetteringKit): Drawn | null {
  const P = 2 * px;
  const font = `${P}px ${fontFamilyList(families)}`;
  const measure = (t: string): number => kit.measure(font, t);
  const lines = wrapWords(req.text, 2 * req.limit, measure);
  if (lines.length === 0) return null;
  const lineH = P * (script && TALL_SCRIPTS.has(script) ? 2 : 1.42);
  const pad = P;
  const widths = lines.map(measure);
  const widest = Math.max(...widths);
  const w = Math.ceil(widest + 2 * pad);
  const h = Math.ceil(lines.length * lineH + 2 * pad);
  // A mask larger than any image routine takes would only fail the canvas: such text draws nothing.
  if (!(w > 0 && h > 0) || !imageFits(w, h) || w > MAX_CANVAS_SIDE || h > MAX_CANVAS_SIDE) return null;
  const rtl = script !== null && RTL_SCRIPTS.has(script);
  const origins = lines.map((_, i): [number, number] => [pad + (widest - widths[i]) / 2, pad + i * lineH]);
  const mask = kit.draw(font, lines, origins, [w, h], rtl);
  const [x0, y0, x1, y1] = inkBox(mask, w, h);
  if (x1 < 0) return null;
  const m = Math.trunc(P * 0.12) + 2;
  const cx0 = Math.max(0, x0 - m);
  const cy0 = Math.max(0, y0 - m);
  const cw = Math.min(w, x1 + 1 + m) - cx0;
  const ch = Math.min(h, y1 + 1 + m) - cy0;
  const crop = new Uint8Array(cw * ch);
  for (let y = 0; y < ch; y++) crop.set(mask.subarray((cy0 + y) * w + cx0, (cy0 + y) * w + cx0 + cw), y * cw);
  const ink: [number, number, number, number] = [(x0 - cx0) / 2, (y0 - cy0) / 2, (x1 + 1 - cx0) / 2, (y1 + 1 - cy0) / 2];
  return { crop, cw, ch, cy0, lineH, rtl, ink };
}

/** The box [x0, y0, x1, y1] (inclusive) of a mask's set pixels; x1 is −1 when there are none. */
function inkBox(mask: Uint8Array, w: number, h: number): [number, number, number, number] {
  // The first and last set pixels, found a word at a time, bound the rows with ink.
  let first = -1;
  let last = -1;
  const aligned = mask.byteOffset % 4 === 0;
  const words = aligned ? new Uint32Array(mask.buffer, mask.byteOffset, mask.length >> 2) : null;
  const tail = words ? words.length << 2 : 0;
  if (words) {
    for (let i = 0; i < words.length; i++) {
      if (words[i] !== 0) {
        first = i << 2;
        break;
      }
    }
  }
  if (first < 0) first = tail;
  while (first < mask.length && mask[first] === 0) first++;
  if (first >= mask.length) return [w, h, -1, -1];
  for (let i = mask.length - 1; i >= tail; i--) {
    if (mask[i] !== 0) {
      last = i;
      break;
    }
  }
  if (last < 0 && words) {
    for (let i = words.length - 1; i >= 0; i--) {
      if (words[i] !== 0) {
        last = (i << 2) + 3;
        break;
      }
    }
    while (mask[last] === 0) last--;
  }
  const y0 = Math.floor(first / w);
  const y1 = Math.floor(last / w);
  let x0 = w;
  let x1 = -1;
  for (let y = y0; y <= y1; y++) {
    const row = y * w;
    let a = 0;
    while (a < x0 && mask[row + a] === 0) a++;
    if (a < x0) x0 = a;
    let b = w - 1;
    while (b > x1 && mask[row + b] === 0) b--;
    if (b > x1) x1 = b;
  }
  return [x0, y0, x1, y1];
}

const spriteSize = (d: Drawn): [number, number] => [Math.max(1, Math.round(d.cw / 2)), Math.max(1, Math.round(d.ch / 2))];

const letteringTexture = (c: Pick<ElementContext, 'style'>): TextureSpec => ({ texture: inkTexture(c.style.pen), grain: inkGrain(c.style.pen), cell: 6, floor: 0.72 });

/**
 * The drawn text as a lettering. Its texture's draws are taken from the generator here, from a copy kept
 * for it; its pen path and its sprite (reduced and textured) are made when first read.
 */
function finished(d: Drawn, req: LetterRequest, px: number, c: Pick<ElementContext, 'style' | 'rng'>): Built {
  const { crop, cw, ch } = d;
  const [sw, sh] = spriteSize(d);
  const spec = letteringTexture(c);
  let own: Pcg64Random | null = c.rng.clone();
  skipTexture(sw, sh, spec, c.rng);
  let pen: PenPath | null = null;
  let sprite: ColourImage | null = null;
  const penOf = (): PenPath => (pen ??= letterPath({ width: cw, height: ch, data: crop }, d.lineH, d.cy0, d.rtl));
  const spriteOf = (): ColourImage => {
    if (sprite === null) {
      const alpha = resize({ width: cw, height: ch, channels: 1, data: crop }, sw, sh, 'lanczos').data;
      textureAlpha(alpha, sw, sh, spec, own!);
      own = null;
      sprite = colourWithAlpha(req.color, alpha, sw, sh);
    }
    return sprite;
  };
  const { ink } = d;
  const color = req.color;
  return {
    ink,
    placed: (x, y) => ({
      type: 'lettering', ink, px, color, x, y,
      get pen() {
        return penOf();
      },
      get sprite() {
        return spriteOf();
      },
    }),
  };
}

/** A size tried and set aside: the generator moves past the draws its texture would have taken. */
function discarded(d: Drawn, c: Pick<ElementContext, 'style' | 'rng'>): void {
  const [sw, sh] = spriteSize(d);
  skipTexture(sw, sh, letteringTexture(c), c.rng);
}

/**
 * The pen's way through the letters of a full-size mask: 8-connected parts of at least 24 pixels, by text
 * line, then across (right to left for right-to-left text); each traced round its longest outer border
 * from the topmost point, every 4 pixels, and shown whole at its end. All halved to the sprite's scale.
 */
export function letterPath(mask: GrayImage, lineH: number, top: number, rtl: boolean): PenPath {
  const { width: w, height: h, data } = mask;
  const bin = new Uint8Array(w * h);
  for (let i = 0; i < bin.length; i++) bin[i] = data[i] > THRESHOLD ? 255 : 0;
  const { count, labels, stats } = connectedComponents({ width: w, height: h, data: bin }, 8);
  const sums = new Float64Array(count * 2);
  for (let i = 0; i < labels.length; i++) {
    const l = labels[i];
    if (l === 0) continue;
    sums[2 * l] += i % w;
    sums[2 * l + 1] += Math.floor(i / w);
  }
  const parts: { label: number; line: number; cx: number }[] = [];
  for (let l = 1; l < count; l++) {
    const a = stats[l].area;
    if (a < MIN_LETTER_PIXELS) continue;
    parts.push({ label: l, line: Math.floor((sums[2 * l + 1] / a + top) / lineH), cx: sums[2 * l] / a });
  }
  parts.sort((p, q) => p.line - q.line || (rtl ? q.cx - p.cx : p.cx - q.cx) || p.label - q.label);
  const pts: number[] = [];
  const paint: number[] = [];
  const radii: number[] = [];
  const marks: PenMark[] = [];
  for (const { label } of parts) {
    const s = stats[label];
    const part = new Uint8Array(s.width * s.height);
    for (let y = 0; y < s.height; y++) {
      for (let x = 0; x < s.width; x++) if (labels[(s.top + y) * w + s.left + x] === label) part[y * s.width + x] = 255;
    }
    const img = { width: s.width, height: s.height, data: part };
    const contours = findContours(img, 'external', 'none');
    if (contours.length === 0) continue;
    let border = contours[0];
    for (const b of contours) if (b.length > border.length) border = b;
    let start = 0;
    border.forEach(([x, y], i) => {
      if (y < border[start][1] || (y === border[start][1] && x < border[start][0])) start = i;
    });
    const ring = [...border.slice(start), ...border.slice(0, start), border[start]].map(([x, y]): Pt => [x + s.left, y + s.top]);
    // The distance to the nearest pixel outside the letter: its box ringed with one empty pixel, since
    // the transform counts the image's own edge as far away.
    const ringed = new Uint8Array((s.width + 2) * (s.height + 2));
    for (let y = 0; y < s.height; y++) ringed.set(part.subarray(y * s.width, (y + 1) * s.width), (y + 1) * (s.width + 2) + 1);
    let far = 0;
    for (const d of distanceTransform({ width: s.width + 2, height: s.height + 2, data: ringed })) if (d > far) far = d;
    const r = Math.max(1, Math.max(1.5, Math.ceil(2 * far)) / 2);
    resampleClosed(ring, CONTOUR_STEP).forEach(([x, y], i) => {
      if (pts.length > 0) {
        paint.push(i === 0 ? 0 : 1);
        radii.push(r);
      }
      pts.push(x / 2, y / 2);
    });
    const mw = Math.max(1, Math.round(s.width / 2));
    const mh = Math.max(1, Math.round(s.height / 2));
    marks.push({ at: pts.length / 2 - 1, x: Math.floor(s.left / 2), y: Math.floor(s.top / 2), width: mw, height: mh, mask: resize({ width: s.width, height: s.height, channels: 1, data: part }, mw, mh, 'lanczos').data });
  }
  return { points: Float32Array.from(pts), paint: Uint8Array.from(paint), radii: Float32Array.from(radii), marks };
}

/** A closed ring (first point repeated at the end) at equal steps of at most `step`. */
function resampleClosed(ring: readonly Pt[], step: number): Pt[] {
  const cum = [0];
  for (let i = 1; i < ring.length; i++) cum.push(cum[i - 1] + Math.hypot(ring[i][0] - ring[i - 1][0], ring[i][1] - ring[i - 1][1]));
  const total = cum[cum.length - 1];
  if (!(total > 0)) return [ring[0]];
  const n = Math.ceil(total / step);
  const out: Pt[] = [];
  let seg = 0;
  for (let k = 0; k <= n; k++) {
    const at = (total * k) / n;
    while (seg < ring.length - 2 && cum[seg + 1] < at) seg++;
    const span = cum[seg + 1] - cum[seg];
    const t = span > 0 ? (at - cum[seg]) / span : 0;
    out.push([ring[seg][0] + (ring[seg + 1][0] - ring[seg][0]) * t, ring[seg][1] + (ring[seg + 1][1] - ring[seg][1]) * t]);
  }
  return out;
}

/** Builds at shrinking sizes (up to 9 tries) until the lettering fits its limits or reaches its minimum. */
export function letterFitting(req: LetterRequest, c: Pick<ElementContext, 'kit' | 'style' | 'rng'>): Built | null {
  const { families, script } = letteringFamilies(req.text, c);
  let px = req.px;
  for (let attempt = 0; ; attempt++) {
    const d = drawn(req, px, families, script, c.kit);
    if (!d) return null;
    const [ix0, iy0, ix1, iy1] = d.ink;
    const tooTall = req.heightLimit !== null && iy1 - iy0 > req.heightLimit;
    const tooWide = ix1 - ix0 > 1.06 * req.limit + 4;
    if (!(tooTall || tooWide) || px <= req.minPx || attempt === 8) return finished(d, req, px, c);
    discarded(d, c);
    px = Math.max(req.minPx, Math.trunc(0.9 * px));
  }
}

const isLatinLike = (script: string | null): boolean => script === null || script === 'ru' || script === 'el';

function alignOf(el: Element, kind: string): Align {
  const a = typeof el.align === 'string' ? el.align.trim().toLowerCase() : '';
  if (a === 'right') return 'right';
  if (a === 'left') return 'left';
  if (a === 'center' || a === 'centre' || a === 'middle') return 'centre';
  return kind === 'title' ? 'centre' : 'left';
}

/** A title, text or formula element as a lettering, with its underline when asked. */
export function letterText(el: Element, kind: string, c: ElementContext, defaults: { size?: number; xShift?: number } = {}): Drawable[] {
  const { W, H, style } = c;
  const title = kind === 'title';
  const text = cleanText(kind === 'math' ? (typeof el.latex === 'string' ? el.latex : el.text) : el.text);
  if (text === '') return [];
  const s = given(el, 'size') ? num(el, 'size', 0) : (defaults.size ?? (title ? 0.065 : 0.042));
  let px = Math.max(10, Math.trunc(s * H));
  const exact = el.fixed === true && given(el, 'max_w');
  if (!exact) px = Math.max(px, Math.trunc((title ? 0.058 : 0.04) * Math.min(W, H)));
  let m = num(el, 'x', title ? 0.5 : 0.08) + (defaults.xShift ?? 0);
  const align = alignOf(el, kind);
  let limit: number;
  if (exact) limit = Math.trunc(num(el, 'max_w', 0.86) * W);
  else {
    let room: number;
    if (align === 'centre') {
      m = clamp(m, 0.17, 0.83);
      room = 2 * Math.min(m, 1 - m) - 0.04;
    } else if (align === 'right') {
      m = Math.max(m, 0.33);
      room = m - 0.03;
    } else {
      m = Math.min(m, 0.67);
      room = 1 - m - 0.03;
    }
    limit = Math.trunc(Math.min(Math.max(num(el, 'max_w', 0.86), 0.3), Math.max(0.3, room)) * W);
  }
  const { families, script } = letteringFamilies(text, c);
  if (isLatinLike(script) && families[0] !== FALLBACK_FAMILY && families.length > 0) px = Math.trunc(px * opticalScale(c.kit.heights(families[0])));
  // No lettering is taller than its panel.
  px = Math.min(px, Math.max(10, Math.trunc(H)));
  const hGiven = given(el, 'h');
  const h = hGiven ? num(el, 'h', 0) : 0;
  const minPx = given(el, 'min_size') ? Math.max(10, Math.trunc(num(el, 'min_size', 0) * H)) : Math.max(10, Math.trunc(0.55 * px));
  const color = colourOf(el.color, style, 'ink');
  const built = letterFitting({ text, px, limit, heightLimit: hGiven ? 1.03 * h * H : null, minPx, align, color }, c);
  if (!built) return [];
  const [ix0, iy0, ix1, iy1] = built.ink;
  const inkW = ix1 - ix0;
  const inkH = iy1 - iy0;
  const anchor = m * W;
  let left = align === 'centre' ? anchor - inkW / 2 : align === 'right' ? anchor - inkW : anchor;
  const y = num(el, 'y', 0.08) * H;
  let top = y;
  const valign = typeof el.valign === 'string' ? el.valign.trim().toLowerCase() : '';
  if (hGiven && valign === 'middle') top = y + (h * H - inkH) / 2;
  else if (hGiven && valign === 'bottom') top = y + h * H - inkH;
  left = clamp(left, 0, Math.max(0, W - inkW));
  top = clamp(top, 0, Math.max(0, H - inkH));
  const placed = built.placed(left - ix0, top - iy0);
  const out: Drawable[] = [placed];
  if (el.underline === true || el.underline === 1) out.push(underlineOf(placed, title, c));
  return out;
}

/** A slightly bowed accent line under the ink. */
function underlineOf(l: Lettering, title: boolean, c: ElementContext): Stroke {
  const px = l.px;
  const xa = l.x + l.ink[0] - 0.1 * px;
  const xb = l.x + l.ink[2] + 0.18 * px;
  const y0 = l.y + l.ink[3] + Math.max(3, 0.16 * px);
  const amp = Math.max(2, 0.07 * px);
  const n = Math.max(8, Math.trunc((xb - xa) / 10));
  const pts = linspace(n, (t): Pt => [xa + (xb - xa) * t, y0 - amp * Math.sin(Math.PI * t) + 0.4 * amp * t]);
  const width = Math.max(2, Math.trunc(px * (title ? 0.085 : 0.075)));
  return makeStroke(jitter(pts, 0.5, c.rng), width, colourOf(null, c.style, 'accent'), c.group);
}

/** A bullet: a small ring, then its lettering beside it. */
export function letterBullet(el: Element, c: ElementContext, w0: number): Drawable[] {
  const s = (given(el, 'size') ? num(el, 'size', 0) : 0.04) * c.H;
  const right = typeof el.align === 'string' && el.align.trim().toLowerCase() === 'right';
  const x = num(el, 'x', 0.08);
  const shift = ((right ? -0.9 : 0.9) * s) / c.W;
  const text = letterText(el, 'bullet', c, { size: 0.04, xShift: shift });
  const first = text.find((d): d is Lettering => d.type === 'lettering');
  if (!first) return [];
  const inkTop = first.y + first.ink[1];
  const cy = inkTop + Math.min(first.ink[3] - first.ink[1], 0.9 * s) / 2;
  const r = 0.22 * s;
  const pts = angles(24, -0.6, 2 * Math.PI + 0.5).map((t): Pt => [x * c.W + r * Math.cos(t), cy + r * Math.sin(t)]);
  const ring = makeStroke(jitter(pts, 0.2, c.rng), Math.max(2, w0 - 1), colourOf(el.color, c.style, 'ink'), c.group);
  return [ring, ...text];
}

/**
 * Text centred in a box [x, y, w, h] of panel pixels at an exact width, shrunk by 0.88 while its ink
 * overflows (up to 9 tries), then centred on the box; nothing when it never fits.
 */
export function fittedText(value: unknown, box: readonly [number, number, number, number], size: number, minSize: number | null, el: Element, c: ElementContext): Drawable[] {
  const text = cleanText(value);
  if (text === '' || !(box[2] > 0) || !(box[3] > 0)) return [];
  const color = colourOf(el.color, c.style, 'ink');
  const { families, script } = letteringFamilies(text, c);
  const minPx = minSize !== null ? Math.max(10, Math.trunc(minSize * c.H)) : 10;
  let s = size;
  for (let attempt = 0; attempt < 9; attempt++) {
    const px = Math.max(minPx, Math.trunc(s * c.H));
    const req = { text, px, limit: Math.trunc(box[2]), heightLimit: null, minPx, align: 'centre', color } as const;
    const d = drawn(req, px, families, script, c.kit);
    if (!d) return [];
    const [ix0, iy0, ix1, iy1] = d.ink;
    if (ix1 - ix0 <= box[2] && iy1 - iy0 <= box[3]) {
      const x = box[0] + (box[2] - (ix1 - ix0)) / 2 - ix0;
      const y = box[1] + (box[3] - (iy1 - iy0)) / 2 - iy0;
      return [finished(d, req, px, c).placed(x, y)];
    }
    discarded(d, c);
    if (px <= minPx) return [];
    s *= 0.88;
  }
  return [];
}

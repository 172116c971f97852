// Ink laid on an RGB board: a pen path revealing its image, a wash swept in its ramp's order, and
// RGBA images blended on with the board's exact rounding.
import { type RgbImage } from './boardBackground';
import { type Drawable, type PenPath } from './elements';
import { drawLine } from './image/draw';
import { type ColourImage, type GrayImage, roundHalfEven } from './image/gray';

export type Rect = [number, number, number, number];

/** An image drawn over the board for one frame, at its place and size. */
export interface Overlay {
  readonly image: ColourImage;
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  readonly alpha: number;
}

/** A pen path's running lengths, one per point. */
function pathLengths(pen: PenPath): Float64Array {
  const n = pen.points.length >> 1;
  const out = new Float64Array(n);
  for (let i = 1; i < n; i++) {
    out[i] = out[i - 1] + Math.hypot(pen.points[2 * i] - pen.points[2 * i - 2], pen.points[2 * i + 1] - pen.points[2 * i - 1]);
  }
  return out;
}

/** Revealing an ink image along its pen path into the board. */
export class InkReveal {
  private readonly lengths: Float64Array;
  private readonly mask: GrayImage;
  private readonly before: Uint8Array;
  private reached = 0;
  private markAt = 0;
  private image: ColourImage | null = null;

  constructor(
    private readonly pen: PenPath, private readonly x: number, private readonly y: number,
    private readonly w: number, private readonly h: number, private readonly picture: () => ColourImage,
  ) {
    this.lengths = pathLengths(pen);
    this.mask = { width: w, height: h, data: new Uint8Array(w * h) };
    this.before = new Uint8Array(w * h);
  }

  get total(): number {
    return this.lengths.length === 0 ? 0 : this.lengths[this.lengths.length - 1];
  }

  /** The path point at a distance along it, in board pixels. */
  pointAt(distance: number): [number, number] {
    const { points } = this.pen;
    const n = this.lengths.length;
    if (n === 0) return [this.x, this.y];
    let i = 0;
    while (i < n - 2 && this.lengths[i + 1] < distance) i++;
    if (n === 1) return [this.x + points[0], this.y + points[1]];
    const a = this.lengths[i];
    const b = this.lengths[i + 1];
    const t = b > a ? Math.min(1, Math.max(0, (distance - a) / (b - a))) : 1;
    return [this.x + points[2 * i] + (points[2 * i + 2] - points[2 * i]) * t, this.y + points[2 * i + 1] + (points[2 * i + 3] - points[2 * i + 1]) * t];
  }

  /** Stamps the path up to a distance and blends what grew onto the board; the changed rectangle, if any. */
  advance(distance: number, board: RgbImage): Rect | null {
    const target = Math.min(distance, this.total);
    if (target <= this.reached && this.markAt >= this.pen.marks.length) return null;
    const { points, paint, radii, marks } = this.pen;
    this.before.set(this.mask.data);
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    const grow = (ax: number, ay: number, bx: number, by: number, r: number): void => {
      x0 = Math.min(x0, ax - r, bx - r);
      y0 = Math.min(y0, ay - r, by - r);
      x1 = Math.max(x1, ax + r, bx + r);
      y1 = Math.max(y1, ay + r, by + r);
    };
    const n = this.lengths.length;
    for (let i = 0; i + 1 < n; i++) {
      const a = this.lengths[i];
      const b = this.lengths[i + 1];
      if (b <= this.reached || a >= target) continue;
      if (!paint[i]) continue;
      const from = Math.max(a, this.reached);
      const to = Math.min(b, target);
      const t0 = b > a ? (from - a) / (b - a) : 0;
      const t1 = b > a ? (to - a) / (b - a) : 1;
      const ax = points[2 * i] + (points[2 * i + 2] - points[2 * i]) * t0;
      const ay = points[2 * i + 1] + (points[2 * i + 3] - points[2 * i + 1]) * t0;
      const bx = points[2 * i] + (points[2 * i + 2] - points[2 * i]) * t1;
      const by = points[2 * i + 1] + (points[2 * i + 3] - points[2 * i + 1]) * t1;
      const width = 2 * Math.max(1, roundHalfEven(radii[i]));
      drawLine(this.mask, [ax, ay], [bx, by], 255, width);
      grow(ax, ay, bx, by, width);
    }
    this.reached = Math.max(this.reached, target);
    const reachedPoint = this.pointIndexAt(this.reached);
    while (this.markAt < marks.length && marks[this.markAt].at <= reachedPoint) {
      const m = marks[this.markAt++];
      for (let yy = 0; yy < m.height; yy++) {
        const my = m.y + yy;
        if (my < 0 || my >= this.h) continue;
        for (let xx = 0; xx < m.width; xx++) {
          const mx = m.x + xx;
          if (mx < 0 || mx >= this.w) continue;
          const v = m.mask[yy * m.width + xx];
          const at = my * this.w + mx;
          if (v > this.mask.data[at]) this.mask.data[at] = v;
        }
      }
      grow(m.x, m.y, m.x + m.width, m.y + m.height, 0);
    }
    if (x1 < x0) return null;
    const rx0 = Math.max(0, Math.floor(x0));
    const ry0 = Math.max(0, Math.floor(y0));
    const rx1 = Math.min(this.w, Math.ceil(x1) + 1);
    const ry1 = Math.min(this.h, Math.ceil(y1) + 1);
    if (rx1 <= rx0 || ry1 <= ry0) return null;
    this.image ??= this.picture();
    const img = this.image;
    const mask = this.mask.data;
    const before = this.before;
    const bw = board.width;
    const bh = board.height;
    const data = board.data;
    for (let yy = ry0; yy < ry1; yy++) {
      const by = this.y + yy;
      if (by < 0 || by >= bh) continue;
      for (let xx = rx0; xx < rx1; xx++) {
        const i = yy * this.w + xx;
        if (mask[i] <= before[i]) continue;
        const bx = this.x + xx;
        if (bx < 0 || bx >= bw) continue;
        const s = i * 4;
        const alpha = Math.trunc((img.data[s + 3] * mask[i]) / 255);
        if (alpha === 0) continue;
        const d = (by * bw + bx) * 3;
        for (let c = 0; c < 3; c++) {
          const v = data[d + c] * (255 - alpha) + img.data[s + c] * alpha + 128;
          data[d + c] = (v + (v >> 8)) >> 8;
        }
      }
    }
    return [this.x + rx0, this.y + ry0, this.x + rx1, this.y + ry1];
  }

  private pointIndexAt(distance: number): number {
    let i = 0;
    while (i + 1 < this.lengths.length && this.lengths[i + 1] <= distance) i++;
    return distance >= this.total ? this.lengths.length : i;
  }
}

/** The board pixel an image placed at a panel position starts on. */
export const pixelAt = (origin: number, position: number): number => Math.floor(origin + position);

/** Laying a wash on the board in its ramp's order. */
export function revealWash(wash: Extract<Drawable, { type: 'wash' }>, ox: number, oy: number, from: number, to: number, board: RgbImage): Rect | null {
  if (to <= from) return null;
  const { width: w, height: h, image, ramp } = wash;
  const x = pixelAt(ox, wash.x);
  const y = pixelAt(oy, wash.y);
  const data = board.data;
  let any = false;
  for (let yy = 0; yy < h; yy++) {
    const by = y + yy;
    if (by < 0 || by >= board.height) continue;
    for (let xx = 0; xx < w; xx++) {
      const i = yy * w + xx;
      const r = ramp[i];
      if (r <= from || r > to) continue;
      const bx = x + xx;
      if (bx < 0 || bx >= board.width) continue;
      const a = image.data[4 * i + 3] / 255;
      if (a === 0) continue;
      any = true;
      const d = (by * board.width + bx) * 3;
      for (let c = 0; c < 3; c++) {
        const cw = image.data[4 * i + c];
        const cb = data[d + c];
        data[d + c] = Math.round(wash.mode === 'multiply' ? cb * (1 - a * (1 - cw / 255)) : cb + (cw - cb) * a);
      }
    }
  }
  return any ? [Math.max(0, x), Math.max(0, y), Math.min(board.width, x + w), Math.min(board.height, y + h)] : null;
}

/** A straight-alpha RGBA image over the board at an offset, with the board's exact rounding. */
export function blendOnto(board: RgbImage, image: ColourImage, x: number, y: number): Rect | null {
  const data = board.data;
  for (let yy = 0; yy < image.height; yy++) {
    const by = y + yy;
    if (by < 0 || by >= board.height) continue;
    for (let xx = 0; xx < image.width; xx++) {
      const bx = x + xx;
      if (bx < 0 || bx >= board.width) continue;
      const s = (yy * image.width + xx) * 4;
      const alpha = image.data[s + 3];
      if (alpha === 0) continue;
      const d = (by * board.width + bx) * 3;
      for (let c = 0; c < 3; c++) {
        const v = data[d + c] * (255 - alpha) + image.data[s + c] * alpha + 128;
        data[d + c] = (v + (v >> 8)) >> 8;
      }
    }
  }
  const r: Rect = [Math.max(0, x), Math.max(0, y), Math.min(board.width, x + image.width), Math.min(board.height, y + image.height)];
  return r[2] > r[0] && r[3] > r[1] ? r : null;
}

/** Straight-alpha "over" of one RGBA image into another at an offset. */
export function over(dst: ColourImage, src: ColourImage, x: number, y: number): void {
  for (let yy = 0; yy < src.height; yy++) {
    const dy = y + yy;
    if (dy < 0 || dy >= dst.height) continue;
    for (let xx = 0; xx < src.width; xx++) {
      const dx = x + xx;
      if (dx < 0 || dx >= dst.width) continue;
      const s = (yy * src.width + xx) * 4;
      const sa = src.data[s + 3] / 255;
      if (sa === 0) continue;
      const d = (dy * dst.width + dx) * 4;
      const da = dst.data[d + 3] / 255;
      const oa = sa + da * (1 - sa);
      for (let c = 0; c < 3; c++) dst.data[d + c] = Math.round((src.data[s + c] * sa + dst.data[d + c] * da * (1 - sa)) / oa);
      dst.data[d + 3] = Math.round(oa * 255);
    }
  }
}

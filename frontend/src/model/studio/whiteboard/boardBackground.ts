// The clean board every sheet starts from: the surface colour, its decoration, a soft falloff towards the
// corners and a fine grain, all in single precision and from fixed seeds, so every board of a style and
// size is the same picture.
import { type DrawingStyle, type Rgb } from './boardStyles';
import { blankImage, imageFits } from './image/gray';
import { drawLine, fillPolygon } from './image/draw';
import { Pcg64Random } from './random';

export interface RgbImage {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8Array;
}

const f = Math.fround;

/**
 * Bicubic enlargement (coefficient −0.75, edges repeated) of a gh × gw grid to h × w; given a window
 * [x, y, width, height] of the enlarged image, only that part is made, with the same values.
 */
export function bicubicUp(grid: Float32Array, gw: number, gh: number, w: number, h: number, win: readonly [number, number, number, number] = [0, 0, w, h]): Float32Array {
  const A = -0.75;
  const weights = (t: number): [number, number, number, number] => {
    const w0 = ((A * (t + 1) - 5 * A) * (t + 1) + 8 * A) * (t + 1) - 4 * A;
    const w1 = ((A + 2) * t - (A + 3)) * t * t + 1;
    const w2 = ((A + 2) * (1 - t) - (A + 3)) * (1 - t) * (1 - t) + 1;
    return [f(w0), f(w1), f(w2), f(1 - w0 - w1 - w2)];
  };
  const axis = (n: number, g: number) => {
    const idx = new Int32Array(n * 4);
    const wt = new Float32Array(n * 4);
    const scale = g / n;
    for (let i = 0; i < n; i++) {
      const fx = (i + 0.5) * scale - 0.5;
      const sx = Math.floor(fx);
      const ws = weights(f(fx - sx));
      for (let k = 0; k < 4; k++) {
        idx[i * 4 + k] = Math.min(g - 1, Math.max(0, sx - 1 + k));
        wt[i * 4 + k] = ws[k];
      }
    }
    return { idx, wt };
  };
  const ax = axis(w, gw);
  const ay = axis(h, gh);
  const [wx, wy, ww, wh] = win;
  const rows = new Float32Array(gh * ww);
  for (let y = 0; y < gh; y++) {
    for (let i = 0; i < ww; i++) {
      const x = wx + i;
      let s = 0;
      for (let k = 0; k < 4; k++) s = f(s + f(grid[y * gw + ax.idx[x * 4 + k]] * ax.wt[x * 4 + k]));
      rows[y * ww + i] = s;
    }
  }
  const out = new Float32Array(ww * wh);
  for (let j = 0; j < wh; j++) {
    const y = wy + j;
    for (let i = 0; i < ww; i++) {
      let s = 0;
      for (let k = 0; k < 4; k++) s = f(s + f(rows[ay.idx[y * 4 + k] * ww + i] * ay.wt[y * 4 + k]));
      out[j * ww + i] = s;
    }
  }
  return out;
}

/** Standard normals on a grid of cells of the given size (at least 2 × 2), enlarged smoothly. */
function smoothNoise(w: number, h: number, cell: number, seed: number): Float32Array {
  const gw = Math.max(2, Math.ceil(w / cell));
  const gh = Math.max(2, Math.ceil(h / cell));
  const rng = Pcg64Random.seeded(seed);
  const grid = new Float32Array(gw * gh);
  for (let i = 0; i < grid.length; i++) grid[i] = rng.standardNormal();
  return bicubicUp(grid, gw, gh, w, h);
}

function addToAll(px: Float32Array, add: Float32Array | number, scale = 1): void {
  for (let i = 0; i < px.length / 3; i++) {
    const v = f((typeof add === 'number' ? add : add[i]) * scale);
    px[i * 3] = f(px[i * 3] + v);
    px[i * 3 + 1] = f(px[i * 3 + 1] + v);
    px[i * 3 + 2] = f(px[i * 3 + 2] + v);
  }
}

function paintRow(px: Float32Array, w: number, y: number, c: Rgb): void {
  for (let x = 0; x < w; x++) px.set(c, (y * w + x) * 3);
}

function paintColumn(px: Float32Array, w: number, h: number, x: number, c: Rgb): void {
  for (let y = 0; y < h; y++) px.set(c, (y * w + x) * 3);
}

function lines(px: Float32Array, w: number, h: number, step: number, every: number, minor: Rgb, major: Rgb): void {
  for (let k = 0; k * step < w; k++) paintColumn(px, w, h, k * step, k % every === 0 ? major : minor);
  for (let k = 0; k * step < h; k++) paintRow(px, w, k * step, k % every === 0 ? major : minor);
}

const axisRamp = (n: number, i: number): number => (n > 1 ? f(-1 + (2 * i) / (n - 1)) : 0);

function decorate(px: Float32Array, w: number, h: number, decor: string): void {
  switch (decor) {
    case 'grid':
      lines(px, w, h, Math.max(16, Math.trunc(0.028 * h)), 5, [222, 229, 238], [203, 213, 227]);
      break;
    case 'blueprint':
      lines(px, w, h, Math.max(18, Math.trunc(0.035 * h)), 4, [34, 70, 132], [48, 88, 154]);
      break;
    case 'ruled': {
      const step = Math.max(24, Math.trunc(0.055 * h));
      for (let y = Math.trunc(0.14 * h); y < h; y += step) paintRow(px, w, y, [190, 208, 235]);
      const mx = Math.trunc(0.06 * w);
      for (let x = mx; x < Math.min(w, mx + 2); x++) paintColumn(px, w, h, x, [228, 140, 148]);
      break;
    }
    case 'vignette':
      for (let y = 0; y < h; y++) {
        const yy = axisRamp(h, y);
        for (let x = 0; x < w; x++) {
          const xx = axisRamp(w, x);
          const d = f(Math.min(1, Math.max(0, f(f(f(Math.sqrt(f(f(xx * xx) + f(yy * yy)))) - 0.72) / 0.55))) * 34);
          const i = (y * w + x) * 3;
          px[i] = f(px[i] - d);
          px[i + 1] = f(px[i + 1] - d);
          px[i + 2] = f(px[i + 2] - d);
        }
      }
      break;
    case 'fibre': {
      addToAll(px, smoothNoise(w, h, 24, 7), 5);
      const rng = Pcg64Random.seeded(7);
      const mask = blankImage(w, h);
      const count = Math.trunc((w * h) / 900);
      for (let n = 0; n < count; n++) {
        const x = rng.uniform(0, w);
        const y = rng.uniform(0, h);
        const angle = rng.uniform(0, Math.PI);
        const length = (rng.uniform(6, 26) * h) / 1080;
        const brightness = Math.trunc(rng.uniform(40, 120));
        drawLine(mask, [x, y], [x + Math.cos(angle) * length, y + Math.sin(angle) * length], brightness, 1);
      }
      const add = new Float32Array(w * h);
      for (let i = 0; i < add.length; i++) add[i] = f((mask.data[i] * 14) / 255);
      addToAll(px, add);
      break;
    }
    case 'paper':
      addToAll(px, smoothNoise(w, h, 40, 5), 3);
      break;
    case 'glass': {
      const band = blankImage(w, h);
      fillPolygon(band, [[0.55 * w, 0], [0.75 * w, 0], [0.35 * w, h], [0.15 * w, h]], 1);
      const add = new Float32Array(w * h);
      for (let i = 0; i < add.length; i++) add[i] = band.data[i] ? 18 : 0;
      addToAll(px, add);
      break;
    }
    default:
      break;
  }
}

function render(style: DrawingStyle, w: number, h: number): RgbImage {
  const px = new Float32Array(w * h * 3);
  for (let i = 0; i < w * h; i++) px.set(style.bg, i * 3);
  decorate(px, w, h, style.decor);
  if (style.decor !== 'vignette') {
    for (let y = 0; y < h; y++) {
      const yy = axisRamp(h, y);
      for (let x = 0; x < w; x++) {
        const xx = axisRamp(w, x);
        const r = Math.min(1.8, Math.max(0, f(f(f(0.88 * xx) * xx) + f(yy * yy))));
        const m = f(1 - f(0.055 * f(r ** 1.6)));
        const i = (y * w + x) * 3;
        px[i] = f(px[i] * m);
        px[i + 1] = f(px[i + 1] * m);
        px[i + 2] = f(px[i + 2] * m);
      }
    }
  }
  // Grain: one normal draw for every 2 × 2 block.
  const gw = Math.max(2, Math.ceil(w / 2));
  const gh = Math.max(2, Math.ceil(h / 2));
  const rng = Pcg64Random.seeded(11);
  const grain = new Float32Array(gw * gh);
  for (let i = 0; i < grain.length; i++) grain[i] = f(rng.normal(0, 1.6));
  const data = new Uint8Array(w * h * 3);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const g = grain[(y >> 1) * gw + (x >> 1)];
      const i = (y * w + x) * 3;
      for (let c = 0; c < 3; c++) data[i + c] = Math.trunc(Math.min(255, Math.max(0, f(px[i + c] + g))));
    }
  }
  return { width: w, height: h, data };
}

let cached: { key: string; image: RgbImage } | null = null;

/**
 * The clean board of a style at a canvas size. The last one asked is kept and handed out again, so callers
 * copy it before drawing on it; a size that cannot be made gives an empty image.
 */
export function boardBackground(style: DrawingStyle, width: number, height: number): RgbImage {
  const w = Math.trunc(width);
  const h = Math.trunc(height);
  if (!imageFits(w, h) || w === 0 || h === 0) return { width: 0, height: 0, data: new Uint8Array(0) };
  const key = JSON.stringify([style.bg, style.decor, w, h]);
  if (cached?.key !== key) cached = { key, image: render(style, w, h) };
  return cached.image;
}

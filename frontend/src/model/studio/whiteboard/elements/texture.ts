// The pen's texture and grain over an ink image's alpha: a coarse grid of normals enlarged over the image,
// then per-pixel uniform grain blurred and thresholded, all drawn from the board's generator.
import { resize } from '../image/resize';
import { align16, KernelMemory } from '../image/wasm';
import { type Pcg64Random } from '../random';
import { KERNEL_BASE64 } from './blurKernel';

const f = Math.fround;

/** The texture grid of an image: max(2, floor(h / cell)) rows by max(2, floor(w / cell)) columns. */
export const textureGrid = (w: number, h: number, cell: number): [number, number] => [Math.max(2, Math.floor(w / cell)), Math.max(2, Math.floor(h / cell))];

export interface TextureSpec {
  readonly texture: number;
  readonly grain: number;
  readonly cell: number;
  readonly floor: number;
}

/**
 * Textures alpha (w × h bytes) in place. The grid's normals (mean 1, deviation texture) are kept as
 * bytes of 128 × value, enlarged bilinearly, and scale alpha by clamp(byte / 128, floor, 1); grain is
 * one single-precision draw a pixel, blurred, normalised to 0..1 and thinning alpha where it is low.
 */
export function textureAlpha(alpha: Uint8Array, w: number, h: number, spec: TextureSpec, rng: Pcg64Random): void {
  if (w <= 0 || h <= 0) return;
  let big: Uint8Array | null = null;
  if (spec.texture > 0) {
    const [gw, gh] = textureGrid(w, h, spec.cell);
    const grid = new Uint8Array(gw * gh);
    for (let i = 0; i < grid.length; i++) {
      const v = 128 * rng.normal(1, spec.texture);
      grid[i] = v <= 0 ? 0 : v >= 255 ? 255 : Math.trunc(v);
    }
    big = resize({ width: gw, height: gh, channels: 1, data: grid }, w, h, 'bilinear').data;
  }
  const floor = spec.floor;
  const grain = spec.grain;
  if (!(grain > 0)) {
    for (let i = 0; i < alpha.length; i++) {
      const a = big ? (alpha[i] / 255) * Math.min(1, Math.max(floor, big[i] / 128)) : (alpha[i] / 255) * 1;
      alpha[i] = Math.trunc(Math.min(1, Math.max(0, a)) * 255);
    }
    return;
  }
  const noise = new Float32Array(w * h);
  rng.fillFloat32(noise);
  const { out: blurred, lo, hi } = gaussianBlurRange(noise, w, h);
  // The blur normalised to 0..1 as it is read; a flat field gives zeros.
  const span = f(hi - lo);
  const flat = !(span > 0);
  for (let i = 0; i < alpha.length; i++) {
    const r = big ? (alpha[i] / 255) * Math.min(1, Math.max(floor, big[i] / 128)) : (alpha[i] / 255) * 1;
    const g = flat ? 0 : f(f(blurred[i] - lo) / span);
    const t = (g - grain * (1 - 0.55 * r) * 0.72) / 0.22;
    const a = r * (0.18 + 0.82 * (t < 0 ? 0 : t > 1 ? 1 : t));
    alpha[i] = Math.trunc(Math.min(1, Math.max(0, a)) * 255);
  }
}

/** Moves the generator past the draws textureAlpha would take for a w × h image. */
export function skipTexture(w: number, h: number, spec: TextureSpec, rng: Pcg64Random): void {
  if (w <= 0 || h <= 0) return;
  if (spec.texture > 0) {
    const [gw, gh] = textureGrid(w, h, spec.cell);
    for (let i = gw * gh; i > 0; i--) rng.standardNormal();
  }
  if (spec.grain > 0) rng.skipUint32(w * h);
}

// The 7-tap Gaussian of deviation 0.8, normalised in doubles and kept in single precision.
const KERNEL = (() => {
  const t = [-3, -2, -1, 0, 1, 2, 3].map((x) => Math.exp((-0.5 / (0.8 * 0.8)) * x * x));
  const sum = t.reduce((a, b) => a + b, 0);
  return Float32Array.from(t, (v) => v / sum);
})();

// Mirrored at the borders without repeating the edge pixel (…2 1 | 0 1 2…).
const reflect101 = (i: number, n: number): number => {
  if (n === 1) return 0;
  while (i < 0 || i >= n) i = i < 0 ? -i : 2 * n - 2 - i;
  return i;
};

/** A separable 7-tap Gaussian blur (σ 0.8) in single precision, rows first. */
export function gaussianBlur7(src: Float32Array, w: number, h: number): Float32Array {
  return gaussianBlurRange(src, w, h).out;
}

interface Blurred {
  readonly out: Float32Array;
  readonly lo: number;
  readonly hi: number;
}

let kernel: KernelMemory | null = null;

/** gaussianBlur7 with the smallest and largest values of its result: in the WebAssembly kernel, or here when its memory cannot grow. */
function gaussianBlurRange(src: Float32Array, w: number, h: number): Blurred {
  const wasm = (kernel ??= new KernelMemory(KERNEL_BASE64, 16, 16384));
  const n = w * h;
  const srcAt = wasm.base;
  const rowsAt = align16(srcAt + 4 * n);
  const outAt = align16(rowsAt + 4 * n);
  const tapsAt = align16(outAt + 4 * n);
  const rangeAt = tapsAt + 32;
  const memory = wasm.bytes(rangeAt + 8);
  if (memory === null) return blurInScript(src, w, h);
  const floats = new Float32Array(memory.buffer);
  floats.set(src, srcAt >> 2);
  floats.set(KERNEL, tapsAt >> 2);
  (wasm.exports.blur7 as (...args: number[]) => void)(srcAt, rowsAt, outAt, w, h, tapsAt, rangeAt);
  return { out: floats.slice(outAt >> 2, (outAt >> 2) + n), lo: floats[rangeAt >> 2], hi: floats[(rangeAt >> 2) + 1] };
}

/** The blur and its range computed in script, as the kernel computes them. */
export function blurInScript(src: Float32Array, w: number, h: number): Blurred {
  const [k0, k1, k2, k3, k4, k5, k6] = KERNEL;
  // Taps summed in order, each product and sum rounded to single precision; borders mirrored.
  const tap7 = (a: number, b: number, c: number, d: number, e: number, g: number, i: number): number =>
    f(f(f(f(f(f(f(k0 * a) + f(k1 * b)) + f(k2 * c)) + f(k3 * d)) + f(k4 * e)) + f(k5 * g)) + f(k6 * i));
  const rows = new Float32Array(w * h);
  for (let y = 0; y < h; y++) {
    const o = y * w;
    for (let x = 0; x < w; x++) {
      if (x >= 3 && x + 3 < w) {
        const p = o + x;
        rows[p] = tap7(src[p - 3], src[p - 2], src[p - 1], src[p], src[p + 1], src[p + 2], src[p + 3]);
      } else {
        const at = (d: number): number => src[o + reflect101(x + d, w)];
        rows[o + x] = tap7(at(-3), at(-2), at(-1), at(0), at(1), at(2), at(3));
      }
    }
  }
  const out = new Float32Array(w * h);
  let lo = Infinity;
  let hi = -Infinity;
  for (let y = 0; y < h; y++) {
    if (y >= 3 && y + 3 < h) {
      for (let x = 0, p = y * w; x < w; x++, p++) {
        const v = tap7(rows[p - 3 * w], rows[p - 2 * w], rows[p - w], rows[p], rows[p + w], rows[p + 2 * w], rows[p + 3 * w]);
        out[p] = v;
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
    } else {
      const r = [-3, -2, -1, 0, 1, 2, 3].map((d) => reflect101(y + d, h) * w);
      for (let x = 0; x < w; x++) {
        const v = tap7(rows[r[0] + x], rows[r[1] + x], rows[r[2] + x], rows[r[3] + x], rows[r[4] + x], rows[r[5] + x], rows[r[6] + x]);
        out[y * w + x] = v;
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
    }
  }
  return { out, lo, hi };
}

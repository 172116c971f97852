// The pen's texture and grain over an ink image's alpha: a coarse grid of normals enlarged over the image,
// then per-pixel uniform grain blurred and thresholded, all drawn from the board's generator.
import { resize } from '../image/resize';
import { type Pcg64Random } from '../random';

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
  const scale = new Float64Array(w * h).fill(1);
  if (spec.texture > 0) {
    const [gw, gh] = textureGrid(w, h, spec.cell);
    const grid = new Uint8Array(gw * gh);
    for (let i = 0; i < grid.length; i++) {
      const v = 128 * rng.normal(1, spec.texture);
      grid[i] = v <= 0 ? 0 : v >= 255 ? 255 : Math.trunc(v);
    }
    const big = resize({ width: gw, height: gh, channels: 1, data: grid }, w, h, 'bilinear').data;
    for (let i = 0; i < scale.length; i++) scale[i] = Math.min(1, Math.max(spec.floor, big[i] / 128));
  }
  let g: Float32Array | null = null;
  if (spec.grain > 0) {
    const noise = new Float32Array(w * h);
    for (let i = 0; i < noise.length; i++) noise[i] = rng.randomFloat32();
    g = normalise(gaussianBlur7(noise, w, h));
  }
  for (let i = 0; i < alpha.length; i++) {
    let a = (alpha[i] / 255) * scale[i];
    if (g) {
      const r = a;
      const t = (g[i] - spec.grain * (1 - 0.55 * r) * 0.72) / 0.22;
      a = r * (0.18 + 0.82 * (t < 0 ? 0 : t > 1 ? 1 : t));
    }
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
  for (let y = 0; y < h; y++) {
    if (y >= 3 && y + 3 < h) {
      for (let x = 0, p = y * w; x < w; x++, p++) {
        out[p] = tap7(rows[p - 3 * w], rows[p - 2 * w], rows[p - w], rows[p], rows[p + w], rows[p + 2 * w], rows[p + 3 * w]);
      }
    } else {
      const r = [-3, -2, -1, 0, 1, 2, 3].map((d) => reflect101(y + d, h) * w);
      for (let x = 0; x < w; x++) out[y * w + x] = tap7(rows[r[0] + x], rows[r[1] + x], rows[r[2] + x], rows[r[3] + x], rows[r[4] + x], rows[r[5] + x], rows[r[6] + x]);
    }
  }
  return out;
}

/** (v − min) / (max − min) in single precision; a flat field gives zeros. */
function normalise(v: Float32Array): Float32Array {
  let lo = Infinity;
  let hi = -Infinity;
  for (const x of v) {
    if (x < lo) lo = x;
    if (x > hi) hi = x;
  }
  const span = f(hi - lo);
  const out = new Float32Array(v.length);
  if (!(span > 0)) return out;
  for (let i = 0; i < v.length; i++) out[i] = f(f(v[i] - lo) / span);
  return out;
}

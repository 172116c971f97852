// Image resizing with Pillow's arithmetic: nearest by affine scaling, and the bilinear, bicubic and
// Lanczos filters as two separable passes with 22-bit integer weights.
import { type ColourImage, imageFits } from './gray';

export type ResizeFilter = 'nearest' | 'bilinear' | 'bicubic' | 'lanczos';

const PRECISION_BITS = 22;

interface Kernel {
  readonly support: number;
  readonly weight: (x: number) => number;
}

const sinc = (x: number): number => {
  if (x === 0) return 1;
  const t = x * Math.PI;
  return Math.sin(t) / t;
};

const KERNELS: Record<Exclude<ResizeFilter, 'nearest'>, Kernel> = {
  bilinear: { support: 1, weight: (x) => (x < 0 ? -x : x) < 1 ? 1 - (x < 0 ? -x : x) : 0 },
  bicubic: {
    support: 2,
    weight: (x) => {
      const a = -0.5;
      const ax = x < 0 ? -x : x;
      if (ax < 1) return ((a + 2) * ax - (a + 3)) * ax * ax + 1;
      if (ax < 2) return (((ax - 5) * ax + 8) * ax - 4) * a;
      return 0;
    },
  },
  lanczos: { support: 3, weight: (x) => (x >= -3 && x < 3 ? sinc(x) * sinc(x / 3) : 0) },
};

interface Coefficients {
  readonly taps: number;
  readonly first: Int32Array;
  readonly count: Int32Array;
  readonly weights: Int32Array;
}

function coefficients(inSize: number, outSize: number, kernel: Kernel): Coefficients {
  const scale = Math.fround(inSize) / outSize;
  const filterScale = Math.max(scale, 1);
  const support = kernel.support * filterScale;
  const taps = Math.ceil(support) * 2 + 1;
  const first = new Int32Array(outSize);
  const count = new Int32Array(outSize);
  const weights = new Int32Array(outSize * taps);
  const k = new Float64Array(taps);
  const ss = 1 / filterScale;
  for (let i = 0; i < outSize; i++) {
    const centre = (i + 0.5) * scale;
    let lo = Math.trunc(centre - support + 0.5);
    if (lo < 0) lo = 0;
    let hi = Math.trunc(centre + support + 0.5);
    if (hi > inSize) hi = inSize;
    const n = hi - lo;
    let sum = 0;
    for (let t = 0; t < n; t++) {
      const w = kernel.weight((t + lo - centre + 0.5) * ss);
      k[t] = w;
      sum += w;
    }
    for (let t = 0; t < n; t++) {
      const w = sum !== 0 ? k[t] / sum : k[t];
      weights[i * taps + t] = w < 0 ? Math.trunc(-0.5 + w * (1 << PRECISION_BITS)) : Math.trunc(0.5 + w * (1 << PRECISION_BITS));
    }
    first[i] = lo;
    count[i] = n;
  }
  return { taps, first, count, weights };
}

const HALF_UNIT = 1 << (PRECISION_BITS - 1);

// Sums stay within 32 bits as the reference's do (22-bit weights of at most about 1.3 in all, times 255).
const clip8 = (v: number): number => {
  const x = v >> PRECISION_BITS;
  return x < 0 ? 0 : x > 255 ? 255 : x;
};

function horizontal(src: Uint8Array, srcW: number, rowFrom: number, rows: number, ch: number, outW: number, c: Coefficients): Uint8Array {
  const out = new Uint8Array(outW * rows * ch);
  const { taps, first, count, weights } = c;
  for (let y = 0; y < rows; y++) {
    const srow = (y + rowFrom) * srcW * ch;
    let o = y * outW * ch;
    if (ch === 4) {
      for (let x = 0; x < outW; x++) {
        let p = srow + first[x] * 4;
        const end = x * taps + count[x];
        let s0 = HALF_UNIT;
        let s1 = HALF_UNIT;
        let s2 = HALF_UNIT;
        let s3 = HALF_UNIT;
        for (let t = x * taps; t < end; t++) {
          const w = weights[t];
          s0 = (s0 + src[p] * w) | 0;
          s1 = (s1 + src[p + 1] * w) | 0;
          s2 = (s2 + src[p + 2] * w) | 0;
          s3 = (s3 + src[p + 3] * w) | 0;
          p += 4;
        }
        out[o] = clip8(s0);
        out[o + 1] = clip8(s1);
        out[o + 2] = clip8(s2);
        out[o + 3] = clip8(s3);
        o += 4;
      }
      continue;
    }
    for (let x = 0; x < outW; x++) {
      const end = x * taps + count[x];
      for (let b = 0; b < ch; b++) {
        let p = srow + first[x] * ch + b;
        let sum = HALF_UNIT;
        for (let t = x * taps; t < end; t++) {
          sum = (sum + src[p] * weights[t]) | 0;
          p += ch;
        }
        out[o++] = clip8(sum);
      }
    }
  }
  return out;
}

// Row by row of the output: each source row it reads is added whole, times its weight, to one row of sums.
function vertical(src: Uint8Array, w: number, rowShift: number, ch: number, outH: number, c: Coefficients): Uint8Array {
  const stride = w * ch;
  const out = new Uint8Array(stride * outH);
  const sums = new Int32Array(stride);
  const { taps, first, count, weights } = c;
  for (let y = 0; y < outH; y++) {
    sums.fill(HALF_UNIT);
    const lo = first[y] - rowShift;
    for (let t = 0; t < count[y]; t++) {
      const wt = weights[y * taps + t];
      const row = (lo + t) * stride;
      for (let i = 0; i < stride; i++) sums[i] = (sums[i] + src[row + i] * wt) | 0;
    }
    const o = y * stride;
    for (let i = 0; i < stride; i++) out[o + i] = clip8(sums[i]);
  }
  return out;
}

function nearest(image: ColourImage, outW: number, outH: number): Uint8Array {
  const { width, height, channels: ch, data } = image;
  const out = new Uint8Array(outW * outH * ch);
  const coord = (v: number): number => (v < 0 ? -1 : Math.trunc(v));
  const sx = width / outW;
  const sy = height / outH;
  const xin = new Int32Array(outW).fill(-1);
  let xo = sx * 0.5;
  for (let x = 0; x < outW; x++) {
    const c = coord(xo);
    if (c >= 0 && c < width) xin[x] = c;
    xo += sx;
  }
  let yo = sy * 0.5;
  for (let y = 0; y < outH; y++) {
    const yi = coord(yo);
    if (yi >= 0 && yi < height) {
      for (let x = 0; x < outW; x++) {
        if (xin[x] < 0) continue;
        const s = (yi * width + xin[x]) * ch;
        const o = (y * outW + x) * ch;
        for (let b = 0; b < ch; b++) out[o + b] = data[s + b];
      }
    }
    yo += sy;
  }
  return out;
}

/**
 * Resizes to width × height as Pillow's Image.resize with the whole image as box. Images with alpha (two
 * or four channels) are premultiplied around a convolution filter. A size that does not fit, or an empty
 * source, gives an empty image.
 */
export function resize(image: ColourImage, width: number, height: number, filter: ResizeFilter): ColourImage {
  const ch = image.channels;
  if (!imageFits(width, height) || width === 0 || height === 0 || image.width === 0 || image.height === 0) {
    return { width: 0, height: 0, channels: ch, data: new Uint8Array(0) };
  }
  if (width === image.width && height === image.height) return { ...image, data: image.data.slice() };
  if (filter === 'nearest') return { width, height, channels: ch, data: nearest(image, width, height) };
  const kernel = KERNELS[filter] ?? KERNELS.bicubic;
  const alpha = ch === 2 || ch === 4 ? ch - 1 : -1;
  let src = image.data;
  if (alpha >= 0) {
    src = src.slice();
    for (let p = 0; p < src.length; p += ch) {
      const a = src[p + alpha];
      for (let b = 0; b < alpha; b++) {
        const t = src[p + b] * a + 128;
        src[p + b] = ((t >> 8) + t) >> 8;
      }
    }
  }
  const inW = image.width;
  const inH = image.height;
  const horiz = coefficients(inW, width, kernel);
  const vert = coefficients(inH, height, kernel);
  const needH = width !== inW;
  const needV = height !== inH;
  // The horizontal pass runs first, over only the source rows the vertical pass reads.
  let w = inW;
  let shift = 0;
  let cur = src;
  if (needH) {
    const firstRow = needV ? vert.first[0] : 0;
    const lastRow = needV ? vert.first[height - 1] + vert.count[height - 1] : inH;
    cur = horizontal(src, inW, firstRow, lastRow - firstRow, ch, width, horiz);
    shift = firstRow;
    w = width;
  }
  const out = needV ? vertical(cur, w, shift, ch, height, vert) : cur;
  if (alpha >= 0) {
    for (let p = 0; p < out.length; p += ch) {
      const a = out[p + alpha];
      if (a === 0 || a === 255) continue;
      for (let b = 0; b < alpha; b++) out[p + b] = Math.min(255, Math.trunc((255 * out[p + b]) / a));
    }
  }
  return { width, height, channels: ch, data: out };
}

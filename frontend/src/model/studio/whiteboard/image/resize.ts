// Image resizing with Pillow's arithmetic: nearest by affine scaling, and the bilinear, bicubic and
// Lanczos filters as two separable passes with 22-bit integer weights, run in a WebAssembly kernel.
import { type ColourImage, imageFits } from './gray';
import { KERNEL_BASE64 } from './resampleKernel';
import { align16, KernelMemory } from './wasm';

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

// 16 pages up front; at most 1 GiB, above a source, its half-resized rows and the result at the size limit.
let kernel: KernelMemory | null = null;
const resampleKernel = (): KernelMemory => (kernel ??= new KernelMemory(KERNEL_BASE64, 16, 16384));

interface Passes {
  horizontal: (src: number, dst: number, srcW: number, rows: number, ch: number, outW: number, first: number, count: number, weights: number, taps: number) => void;
  vertical: (src: number, dst: number, stride: number, outH: number, rowShift: number, first: number, count: number, weights: number, taps: number) => void;
}

/**
 * Both passes in the WebAssembly kernel. The horizontal pass runs first, over only the source rows the
 * vertical pass reads; a pass whose size is unchanged is skipped. Null when the memory cannot grow so far.
 */
function convolve(src: Uint8Array, inW: number, inH: number, ch: number, outW: number, outH: number, kernelOf: Kernel): Uint8Array | null {
  const needH = outW !== inW;
  const needV = outH !== inH;
  const horiz = needH ? coefficients(inW, outW, kernelOf) : null;
  const vert = needV ? coefficients(inH, outH, kernelOf) : null;
  const firstRow = vert ? vert.first[0] : 0;
  const lastRow = vert ? vert.first[outH - 1] + vert.count[outH - 1] : inH;
  const wasm = resampleKernel();
  const exports = wasm.exports as unknown as Passes;
  const tables = [horiz, vert].flatMap((c) => (c ? [c.first, c.count, c.weights] : []));
  let at = wasm.base;
  const place = (bytes: number): number => {
    const start = at;
    at = align16(at + bytes);
    return start;
  };
  const srcAt = place(src.length);
  const midAt = needH && needV ? place(outW * (lastRow - firstRow) * ch) : 0;
  const dstAt = place(outW * outH * ch);
  const tableAt = tables.map((t) => place(t.byteLength));
  const memory = wasm.bytes(at);
  if (memory === null) return null;
  memory.set(src, srcAt);
  tables.forEach((t, i) => memory.set(new Uint8Array(t.buffer, t.byteOffset, t.byteLength), tableAt[i]));
  if (horiz) {
    const to = needV ? midAt : dstAt;
    exports.horizontal(srcAt + firstRow * inW * ch, to, inW, lastRow - firstRow, ch, outW, tableAt[0], tableAt[1], tableAt[2], horiz.taps);
  }
  if (vert) {
    const t = horiz ? 3 : 0;
    exports.vertical(horiz ? midAt : srcAt, dstAt, outW * ch, outH, horiz ? firstRow : 0, tableAt[t], tableAt[t + 1], tableAt[t + 2], vert.taps);
  }
  return memory.slice(dstAt, dstAt + outW * outH * ch);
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
  const inBytes = image.width * image.height * ch;
  if (!imageFits(width, height) || !imageFits(image.width, image.height) || image.data.length < inBytes || width === 0 || height === 0 || image.width === 0 || image.height === 0) {
    return { width: 0, height: 0, channels: ch, data: new Uint8Array(0) };
  }
  if (width === image.width && height === image.height) return { ...image, data: image.data.slice() };
  if (filter === 'nearest') return { width, height, channels: ch, data: nearest(image, width, height) };
  const kernel = KERNELS[filter] ?? KERNELS.bicubic;
  const alpha = ch === 2 || ch === 4 ? ch - 1 : -1;
  let src = image.data.subarray(0, inBytes);
  if (alpha >= 0) {
    src = src.slice();
    for (let p = 0; p < src.length; p += ch) {
      const a = src[p + alpha];
      if (a === 255) continue;
      for (let b = 0; b < alpha; b++) {
        const t = src[p + b] * a + 128;
        src[p + b] = ((t >> 8) + t) >> 8;
      }
    }
  }
  const out = convolve(src, image.width, image.height, ch, width, height, kernel);
  if (out === null) return { width: 0, height: 0, channels: ch, data: new Uint8Array(0) };
  if (alpha >= 0) {
    for (let p = 0; p < out.length; p += ch) {
      const a = out[p + alpha];
      if (a === 0 || a === 255) continue;
      for (let b = 0; b < alpha; b++) {
        const c = ((255 * out[p + b]) / a) | 0;
        out[p + b] = c > 255 ? 255 : c;
      }
    }
  }
  return { width, height, channels: ch, data: out };
}

// Resizing decoded pictures on the processor: planes averaged over the area each new pixel covers, YUV turned
// into RGBA, and quarter turns and mirroring of small pictures. The page's canvases draw through the GPU, which
// here is a software stand-in far slower than these loops.

/** One plane of samples: `step` apart along a row (2 for one half of interleaved chroma), rows `stride` apart. */
export interface Plane {
  readonly data: Uint8Array | Uint16Array;
  readonly offset: number;
  readonly stride: number;
  readonly step: number;
  readonly width: number;
  readonly height: number;
}

/** The eight-bit plane a scaled plane is written to. */
export interface TargetPlane {
  readonly data: Uint8Array;
  readonly offset: number;
  readonly stride: number;
  readonly step: number;
  readonly width: number;
  readonly height: number;
}

const WEIGHT_BITS = 12;

/** The source samples and their weights (summing to 1 << WEIGHT_BITS) for each target sample along one side. */
export interface Taps {
  readonly first: Int32Array;
  readonly count: Int32Array;
  readonly most: number;
  readonly weights: Int32Array;
}

const tapCache = new Map<string, Taps>();

/**
 * A target sample covers `from / to` source samples (at least one); each source sample counts by how much of it lies
 * under that span, so shrinking averages every source sample and enlarging blends the two nearest.
 */
export function tapsFor(from: number, to: number): Taps {
  const key = `${from}>${to}`;
  const known = tapCache.get(key);
  if (known !== undefined) return known;
  const ratio = from / to;
  const half = Math.max(1, ratio) / 2;
  const most = Math.max(4, Math.ceil(2 * half) + 1);
  const first = new Int32Array(to);
  const count = new Int32Array(to);
  const weights = new Int32Array(to * most);
  const unit = 1 << WEIGHT_BITS;
  for (let i = 0; i < to; i++) {
    const centre = (i + 0.5) * ratio;
    const low = centre - half;
    const high = centre + half;
    const spans: number[] = [];
    const start = Math.floor(low);
    for (let j = start; j < high; j++) spans.push(Math.max(0, Math.min(j + 1, high) - Math.max(j, low)));
    const total = spans.reduce((a, b) => a + b, 0);
    // Samples beyond the edges stand for the edge sample.
    const merged = new Map<number, number>();
    spans.forEach((span, k) => {
      const j = Math.min(from - 1, Math.max(0, start + k));
      merged.set(j, (merged.get(j) ?? 0) + span / total);
    });
    const order = [...merged.keys()].sort((a, b) => a - b);
    let given = 0;
    first[i] = order[0];
    count[i] = order.at(-1)! - order[0] + 1;
    for (let k = 0; k < count[i]; k++) {
      const w = k === count[i] - 1 ? unit - given : Math.round((merged.get(order[0] + k) ?? 0) * unit);
      weights[i * most + k] = w;
      given += w;
    }
  }
  const taps = { first, count, most, weights };
  if (tapCache.size > 64) tapCache.clear();
  tapCache.set(key, taps);
  return taps;
}

let rowSums = new Float64Array(0);

/** Weighted sums of `count` source rows from `row` on, sample by sample; one pass for up to four rows. */
function sumRows(src: Uint8Array | Uint16Array, row: number, stride: number, step: number, width: number, weights: Int32Array, w0: number, count: number, sums: Float64Array): void {
  const a = weights[w0];
  const b = count > 1 ? weights[w0 + 1] : 0;
  const c = count > 2 ? weights[w0 + 2] : 0;
  const d = count > 3 ? weights[w0 + 3] : 0;
  const r1 = count > 1 ? stride : 0;
  const r2 = count > 2 ? 2 * stride : 0;
  const r3 = count > 3 ? 3 * stride : 0;
  for (let x = 0, at = row; x < width; x++, at += step) sums[x] = src[at] * a + src[at + r1] * b + src[at + r2] * c + src[at + r3] * d;
  for (let k = 4; k < count; k++) {
    const w = weights[w0 + k];
    for (let x = 0, at = row + k * stride; x < width; x++, at += step) sums[x] += src[at] * w;
  }
}

/**
 * Scales one plane into another of any size; `shift` drops the extra bits of deeper samples (2 for 10-bit). Each
 * target row first sums its source rows along whole rows (plain loops over memory in order), then the sums are
 * spread across the row.
 */
export function scalePlane(source: Plane, target: TargetPlane, shift = 0): void {
  const { data: src, offset: so, stride: ss, step: sp, width: sw, height: sh } = source;
  const { data: dst, offset: dof, stride: ds, step: dp, width: dw, height: dh } = target;
  const { first: vf, count: vc, most: vm, weights: vw } = tapsFor(sh, dh);
  const { first: hf, count: hc, most: hm, weights: hw } = tapsFor(sw, dw);
  if (rowSums.length < sw + 4) rowSums = new Float64Array(sw + 4);
  const sums = rowSums;
  const scale = 1 / 2 ** (2 * WEIGHT_BITS + shift);
  for (let y = 0; y < dh; y++) {
    sumRows(src, so + vf[y] * ss, ss, sp, sw, vw, y * vm, vc[y], sums);
    let out = dof + y * ds;
    if (hm <= 4) {
      // Taps past a sample's count weigh 0, so four are read for every sample.
      for (let x = 0; x < dw; x++, out += dp) {
        const at = hf[x];
        const t = x * hm;
        const v = (sums[at] * hw[t] + sums[at + 1] * hw[t + 1] + sums[at + 2] * hw[t + 2] + sums[at + 3] * hw[t + 3]) * scale + 0.5;
        dst[out] = v < 0 ? 0 : v > 255 ? 255 : v;
      }
      continue;
    }
    for (let x = 0; x < dw; x++, out += dp) {
      const n = hc[x];
      const t0 = x * hm;
      let at = hf[x];
      let sum = 0;
      for (let k = 0; k < n; k++, at++) sum += sums[at] * hw[t0 + k];
      const v = sum * scale + 0.5;
      dst[out] = v < 0 ? 0 : v > 255 ? 255 : v;
    }
  }
}

/** The YUV matrices a frame may name; anything else is read as BT.709. */
export type Matrix = 'bt709' | 'bt470bg' | 'smpte170m' | 'bt2020-ncl';

const COEFFICIENTS: Record<Matrix, readonly [number, number]> = {
  bt709: [0.2126, 0.0722],
  bt470bg: [0.299, 0.114],
  smpte170m: [0.299, 0.114],
  'bt2020-ncl': [0.2627, 0.0593],
};

/** Writes RGBA (opaque) from three eight-bit planes of one size, `width × height` pixels. */
export function yuvToRgba(y: Uint8Array, u: Uint8Array, v: Uint8Array, width: number, height: number, matrix: string | null, fullRange: boolean, out: Uint8ClampedArray): void {
  const [kr, kb] = COEFFICIENTS[(matrix ?? 'bt709') as Matrix] ?? COEFFICIENTS.bt709;
  const kg = 1 - kr - kb;
  const luma = fullRange ? 1 : 255 / 219;
  const chroma = fullRange ? 1 : 255 / 224;
  const black = fullRange ? 0 : 16;
  const rv = 2 * (1 - kr) * chroma;
  const bu = 2 * (1 - kb) * chroma;
  const gu = (2 * (1 - kb) * kb / kg) * chroma;
  const gv = (2 * (1 - kr) * kr / kg) * chroma;
  for (let i = 0, o = 0; i < width * height; i++, o += 4) {
    const l = (y[i] - black) * luma;
    const cb = u[i] - 128;
    const cr = v[i] - 128;
    out[o] = l + rv * cr;
    out[o + 1] = l - gu * cb - gv * cr;
    out[o + 2] = l + bu * cb;
    out[o + 3] = 255;
  }
}

/** Turns an RGBA picture clockwise by a quarter turn count and then mirrors it, answering the new picture and size. */
export function turnRgba(pixels: Uint8ClampedArray, width: number, height: number, rotation: 0 | 90 | 180 | 270, flip: boolean): { pixels: Uint8ClampedArray; width: number; height: number } {
  if (rotation === 0 && !flip) return { pixels, width, height };
  const sideways = rotation % 180 !== 0;
  const w = sideways ? height : width;
  const h = sideways ? width : height;
  const out = new Uint8ClampedArray(w * h * 4);
  const words = new Uint32Array(pixels.buffer, pixels.byteOffset, width * height);
  const outWords = new Uint32Array(out.buffer);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let tx: number;
      let ty: number;
      if (rotation === 90) [tx, ty] = [height - 1 - y, x];
      else if (rotation === 180) [tx, ty] = [width - 1 - x, height - 1 - y];
      else if (rotation === 270) [tx, ty] = [y, width - 1 - x];
      else [tx, ty] = [x, y];
      if (flip) tx = w - 1 - tx;
      outWords[ty * w + tx] = words[y * width + x];
    }
  }
  return { pixels: out, width: w, height: h };
}

/** A frame's pixels as copied out by the decoder: its pixel format, visible size and the plane offsets and strides. */
export interface FrameLayout {
  readonly format: string;
  readonly width: number;
  readonly height: number;
  readonly planes: readonly { readonly offset: number; readonly stride: number }[];
}

const RGB_ORDER: Record<string, readonly [number, number, number]> = {
  RGBA: [0, 1, 2],
  RGBX: [0, 1, 2],
  BGRA: [2, 1, 0],
  BGRX: [2, 1, 0],
};

/** Whether `frameToRgba` reads this pixel format; others are copied out as RGBA first. */
export function readsFormat(format: string | null): boolean {
  return format !== null && (format in RGB_ORDER || /^(I4[24][04]A?(P1[02])?|NV12)$/.test(format));
}

/** The three planes of a YUV layout (or the three colours of an RGB one) with the bits to drop from each sample. */
export function planesOf(bytes: Uint8Array, layout: FrameLayout): { planes: [Plane, Plane, Plane]; shift: number; rgb: boolean } {
  const { format, width, height, planes } = layout;
  const order = RGB_ORDER[format];
  if (order !== undefined) {
    const { offset, stride } = planes[0];
    const colour = (c: number): Plane => ({ data: bytes, offset: offset + c, stride, step: 4, width, height });
    return { planes: [colour(order[0]), colour(order[1]), colour(order[2])], shift: 0, rgb: true };
  }
  const deep = /P1[02]$/.test(format);
  const shift = format.endsWith('P12') ? 4 : deep ? 2 : 0;
  const samples = deep ? new Uint16Array(bytes.buffer, bytes.byteOffset, bytes.byteLength >> 1) : bytes;
  const unit = deep ? 2 : 1;
  const across = format.startsWith('I444') ? width : Math.ceil(width / 2);
  const down = format.startsWith('I420') || format === 'NV12' ? Math.ceil(height / 2) : height;
  const plane = (i: number, w: number, h: number, step = 1, skip = 0): Plane => ({
    data: samples, offset: planes[i].offset / unit + skip, stride: planes[i].stride / unit, step, width: w, height: h,
  });
  const luma = plane(0, width, height);
  if (format === 'NV12') return { planes: [luma, plane(1, across, down, 2), plane(1, across, down, 2, 1)], shift, rgb: false };
  return { planes: [luma, plane(1, across, down), plane(2, across, down)], shift, rgb: false };
}

/** The frame averaged down (or blended up) to `width × height` RGBA. */
export function frameToRgba(bytes: Uint8Array, layout: FrameLayout, width: number, height: number, matrix: string | null, fullRange: boolean): Uint8ClampedArray {
  const { planes, shift, rgb } = planesOf(bytes, layout);
  const out = new Uint8ClampedArray(width * height * 4);
  const size = width * height;
  const scaled = [new Uint8Array(size), new Uint8Array(size), new Uint8Array(size)];
  planes.forEach((plane, i) => scalePlane(plane, { data: scaled[i], offset: 0, stride: width, step: 1, width, height }, shift));
  if (!rgb) {
    yuvToRgba(scaled[0], scaled[1], scaled[2], width, height, matrix, fullRange, out);
    return out;
  }
  for (let i = 0, o = 0; i < size; i++, o += 4) {
    out[o] = scaled[0][i];
    out[o + 1] = scaled[1][i];
    out[o + 2] = scaled[2][i];
    out[o + 3] = 255;
  }
  return out;
}

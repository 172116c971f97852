// Measurements of decoded pictures and sound: brightness and its rising edges, sound onsets, the
// fundamental of a stretch of sound, luma planes, structural similarity and exact 4:2:0 to RGBA.

export interface TimedValue {
  readonly time: number;
  readonly value: number;
}

export interface ColorSpaceLike {
  readonly primaries?: string | null;
  readonly transfer?: string | null;
  readonly matrix?: string | null;
  readonly fullRange?: boolean | null;
}

export interface PlaneLayoutLike {
  readonly offset: number;
  readonly stride: number;
}

/** A copied frame: its pixel format, visible size, bytes and their plane layout. */
export interface PlanarFrame {
  readonly format: string | null;
  readonly width: number;
  readonly height: number;
  readonly pixels: Uint8Array;
  readonly layout: readonly PlaneLayoutLike[];
  readonly colorSpace: ColorSpaceLike;
}

const WEIGHTS: Record<string, readonly [number, number, number]> = {
  bt709: [0.2126, 0.7152, 0.0722],
  bt470bg: [0.299, 0.587, 0.114],
  smpte170m: [0.299, 0.587, 0.114],
  'bt2020-ncl': [0.2627, 0.678, 0.0593],
};

export function lumaWeights(matrix: string | null | undefined): readonly [number, number, number] | null {
  return (matrix && WEIGHTS[matrix]) || null;
}

const matrixName = (space: ColorSpaceLike) => space.matrix ?? 'not given';

export function meanLuma(rgba: Uint8Array | Uint8ClampedArray): number {
  const pixels = Math.floor(rgba.length / 4);
  if (pixels === 0) return 0;
  let sum = 0;
  for (let i = 0; i < pixels * 4; i += 4) sum += 0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2];
  return sum / pixels;
}

/** Times where the value reaches the threshold from below; a first sample at or above it counts. */
export function risingEdges(samples: readonly TimedValue[], threshold: number): number[] {
  const edges: number[] = [];
  samples.forEach((sample, i) => {
    if (sample.value >= threshold && (i === 0 || samples[i - 1].value < threshold)) edges.push(sample.time);
  });
  return edges;
}

/** Sound starting after at least `quiet` seconds below `level`; the first loud sample is always one. */
export class OnsetDetector {
  readonly onsets: number[] = [];
  private readonly level: number;
  private readonly quietSamples: number;
  private counter = Infinity;

  constructor(private readonly sampleRate: number, { level = 0.1, quiet = 0.25 }: { level?: number; quiet?: number } = {}) {
    this.level = level;
    this.quietSamples = Math.round(quiet * sampleRate);
  }

  push(samples: Float32Array, startSeconds: number): void {
    for (let n = 0; n < samples.length; n += 1) {
      if (Math.abs(samples[n]) >= this.level) {
        if (this.counter >= this.quietSamples) this.onsets.push(startSeconds + n / this.sampleRate);
        this.counter = 0;
      } else {
        this.counter += 1;
      }
    }
  }
}

/** The fundamental frequency of a window of samples by autocorrelation between 60 and 2000 Hz; NaN when too short. */
export function fundamental(x: Float32Array, rate: number): number {
  const longest = Math.ceil(rate / 60);
  const n = Math.min(8192, x.length - longest - 2);
  if (n < 256) return NaN;
  const start = Math.max(0, Math.floor((x.length - n - longest) / 2));
  const corr = (lag: number) => {
    let sum = 0;
    for (let a = 0; a < n; a += 1) sum += x[start + a] * x[start + a + lag];
    return sum;
  };
  const lowest = Math.floor(rate / 2000);
  const values: number[] = [];
  for (let lag = lowest; lag <= longest + 1; lag += 1) values.push(corr(lag));
  const at = (lag: number) => values[lag - lowest];
  const largest = Math.max(...values);
  let best = longest;
  for (let lag = lowest + 1; lag <= longest; lag += 1) {
    if (at(lag) >= 0.9 * largest && at(lag) >= at(lag - 1) && at(lag) >= at(lag + 1)) {
      best = lag;
      break;
    }
  }
  // best lies above the lowest lag and at most at the highest, so both neighbours were computed.
  const u = at(best - 1);
  const d = at(best);
  const f = at(best + 1);
  const p = u - 2 * d + f;
  const lag = p === 0 ? best : best + (u - f) / (2 * p);
  return rate / lag;
}

export function lumaOf(rgba: Uint8Array | Uint8ClampedArray, colorSpace: ColorSpaceLike): Uint8Array {
  const weights = lumaWeights(colorSpace.matrix);
  if (weights === null) throw new Error(`the frame's matrix is ${matrixName(colorSpace)}, so its luma cannot be worked out`);
  const [kr, kg, kb] = weights;
  const out = new Uint8Array(Math.floor(rgba.length / 4));
  for (let i = 0; i < out.length; i += 1) {
    const y = kr * rgba[i * 4] + kg * rgba[i * 4 + 1] + kb * rgba[i * 4 + 2];
    out[i] = colorSpace.fullRange === true ? Math.round(y) : Math.round(16 + (219 * y) / 255);
  }
  return out;
}

const C1 = (0.01 * 255) ** 2;
const C2 = (0.03 * 255) ** 2;

/** Mean SSIM over whole 8×8 blocks of two luma pictures; 1 when there is no whole block. */
export function lumaSsim(a: Uint8Array, b: Uint8Array, width: number, height: number): number {
  if (a.length !== width * height || b.length !== width * height) throw new Error('the pictures are not the size given');
  let total = 0;
  let blocks = 0;
  for (let by = 0; by + 8 <= height; by += 8) {
    for (let bx = 0; bx + 8 <= width; bx += 8) {
      let sa = 0;
      let sb = 0;
      for (let y = by; y < by + 8; y += 1) {
        for (let x = bx; x < bx + 8; x += 1) {
          sa += a[y * width + x];
          sb += b[y * width + x];
        }
      }
      const ma = sa / 64;
      const mb = sb / 64;
      let va = 0;
      let vb = 0;
      let cov = 0;
      for (let y = by; y < by + 8; y += 1) {
        for (let x = bx; x < bx + 8; x += 1) {
          const da = a[y * width + x] - ma;
          const db = b[y * width + x] - mb;
          va += da * da;
          vb += db * db;
          cov += da * db;
        }
      }
      va /= 63;
      vb /= 63;
      cov /= 63;
      total += ((2 * ma * mb + C1) * (2 * cov + C2)) / ((ma * ma + mb * mb + C1) * (va + vb + C2));
      blocks += 1;
    }
  }
  return blocks === 0 ? 1 : total / blocks;
}

const clampByte = (v: number) => Math.min(255, Math.max(0, Math.round(v * 255)));

/** I420 and NV12 frames to RGBA by the frame's own matrix and range; null for other formats. */
export function rgbaOfPlanes(frame: PlanarFrame): Uint8Array | null {
  const { format, width, height, pixels, layout, colorSpace } = frame;
  if (format !== 'I420' && format !== 'NV12') return null;
  const weights = lumaWeights(colorSpace.matrix);
  if (weights === null) throw new Error(`the frame's matrix is ${matrixName(colorSpace)}, so its colours cannot be worked out`);
  const planes = format === 'I420' ? 3 : 2;
  if (layout.length < planes) throw new Error('the frame has too few planes');
  const [kr, kg, kb] = weights;
  const full = colorSpace.fullRange === true;
  const out = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const Y = pixels[layout[0].offset + y * layout[0].stride + x];
      const cx = Math.floor(x / 2);
      const cy = Math.floor(y / 2);
      let U: number;
      let V: number;
      if (format === 'I420') {
        U = pixels[layout[1].offset + cy * layout[1].stride + cx];
        V = pixels[layout[2].offset + cy * layout[2].stride + cx];
      } else {
        U = pixels[layout[1].offset + cy * layout[1].stride + cx * 2];
        V = pixels[layout[1].offset + cy * layout[1].stride + cx * 2 + 1];
      }
      const luma = full ? Y / 255 : (Y - 16) / 219;
      const cb = full ? (U - 128) / 255 : (U - 128) / 224;
      const cr = full ? (V - 128) / 255 : (V - 128) / 224;
      const r = luma + 2 * (1 - kr) * cr;
      const b = luma + 2 * (1 - kb) * cb;
      const g = (luma - kr * r - kb * b) / kg;
      const at = (y * width + x) * 4;
      out[at] = clampByte(r);
      out[at + 1] = clampByte(g);
      out[at + 2] = clampByte(b);
      out[at + 3] = 255;
    }
  }
  return out;
}

// Morphology, flood fill, connected components and the distance transform on byte images, pixel for
// pixel as OpenCV 4 computes them.
import { blankImage, type GrayImage, imageUsable, KEPT_SCRATCH } from './gray';
import { KERNEL_BASE64 } from './morphologyKernel';
import { align16, KernelMemory } from './wasm';

type MorphOp = 0 | 1 | 2; // dilate, erode, close

// 16 pages up front; at most 1 GiB, well above three images of the largest size and the scratch.
let kernel: KernelMemory | null = null;
const morphKernel = (): KernelMemory => (kernel ??= new KernelMemory(KERNEL_BASE64, 16, 16384));

// Runs in the WebAssembly kernel: the image is copied in, filtered along rows and then columns, and copied out.
function morph(mask: GrayImage, k: number, op: MorphOp): GrayImage {
  const { width, height } = mask;
  const n = width * height;
  if (!imageUsable(mask)) return blankImage(0, 0);
  if (n === 0) return { width, height, data: new Uint8Array(0) };
  // A window past twice the longer side covers every line whole wherever it is anchored.
  const size = Math.min(k, 2 * Math.max(width, height) + 1);
  if (size === 1) return { width, height, data: mask.data.slice(0, n) };
  const wasm = morphKernel();
  const exports = wasm.exports as { morph: (...args: number[]) => void; morphScratch: (w: number, h: number, k: number) => number };
  const src = wasm.base;
  const dst = src + align16(n);
  const tmp = dst + align16(n);
  const scratch = tmp + align16(n);
  const bytes = wasm.bytes(scratch + exports.morphScratch(width, height, size));
  if (bytes === null) return blankImage(0, 0);
  bytes.set(mask.data.subarray(0, n), src);
  exports.morph(src, dst, tmp, scratch, width, height, size, op);
  return { width, height, data: bytes.slice(dst, dst + n) };
}

const kernelSize = (k: number): number => Math.max(1, Math.trunc(k) || 1);

/**
 * Dilation with a k × k square of ones, anchor at its centre; outside pixels never win. An image over the
 * size limit gives the empty image.
 */
export function dilate(mask: GrayImage, k: number): GrayImage {
  return morph(mask, kernelSize(k), 0);
}

export function erode(mask: GrayImage, k: number): GrayImage {
  return morph(mask, kernelSize(k), 1);
}

/** Morphological closing: erosion of the dilation. */
export function close(mask: GrayImage, k: number): GrayImage {
  return morph(mask, kernelSize(k), 2);
}

/** Fills the 4-connected region of the seed's value with `value` in place; answers the pixels changed. */
export function floodFill(image: GrayImage, x: number, y: number, value: number): number {
  const { width, height, data } = image;
  if (!imageUsable(image)) return 0;
  if (!(x >= 0 && y >= 0 && x < width && y < height) || !Number.isInteger(x) || !Number.isInteger(y)) return 0;
  const fill = value & 0xff;
  const old = data[y * width + x];
  if (old === fill) return 0;
  let filled = 0;
  let stack = new Int32Array(1024);
  stack[0] = x;
  stack[1] = y;
  let top = 2;
  while (top > 0) {
    const py = stack[--top];
    const px = stack[--top];
    const row = py * width;
    if (data[row + px] !== old) continue;
    let left = px;
    while (left > 0 && data[row + left - 1] === old) left--;
    let right = px;
    while (right < width - 1 && data[row + right + 1] === old) right++;
    data.fill(fill, row + left, row + right + 1);
    filled += right - left + 1;
    for (let ny = py - 1; ny <= py + 1; ny += 2) {
      if (ny < 0 || ny >= height) continue;
      const nrow = ny * width;
      let inRun = false;
      for (let nx = left; nx <= right; nx++) {
        const match = data[nrow + nx] === old;
        if (match && !inRun) {
          if (top + 2 > stack.length) {
            const grown = new Int32Array(stack.length * 2);
            grown.set(stack);
            stack = grown;
          }
          stack[top++] = nx;
          stack[top++] = ny;
        }
        inRun = match;
      }
    }
  }
  return filled;
}

export interface ComponentStats {
  readonly left: number;
  readonly top: number;
  readonly width: number;
  readonly height: number;
  readonly area: number;
}

export interface Components {
  readonly count: number;
  readonly labels: Int32Array;
  readonly stats: ComponentStats[];
}

/**
 * Connected components of a mask's set pixels with their statistics. Labels follow the reference's
 * numbering: raster order of each component's first pixel with 4-connectivity, and with 8-connectivity
 * the order of first appearance in a scan of 2 × 2 blocks.
 */
export function connectedComponents(mask: GrayImage, connectivity: 4 | 8 = 8): Components {
  if (!imageUsable(mask)) return { count: 1, labels: new Int32Array(0), stats: [{ left: 0, top: 0, width: 0, height: 0, area: 0 }] };
  const { width, height, data } = mask;
  const n = width * height;
  const raw = new Int32Array(n);
  const reach = connectivity !== 4 ? 1 : 0;
  const eight = reach === 1;
  let found = 0;
  // Per component in the order found: bounding box and area, gathered run by run.
  let boxes = new Int32Array(5 * 64);
  let stack = new Int32Array(1024);
  for (let start = 0; start < n; start++) {
    if (data[start] === 0 || raw[start] !== 0) continue;
    found++;
    if (5 * (found + 1) > boxes.length) {
      const grown = new Int32Array(boxes.length * 2);
      grown.set(boxes);
      boxes = grown;
    }
    const b = 5 * found;
    boxes[b] = width;
    boxes[b + 1] = height;
    boxes[b + 2] = -1;
    boxes[b + 3] = -1;
    stack[0] = start;
    let top = 1;
    while (top > 0) {
      const p = stack[--top];
      if (raw[p] !== 0) continue;
      const y = (p / width) | 0;
      const row = y * width;
      // The run of set pixels through p is unlabelled whole: a fill labels whole runs.
      let left = p - row;
      while (left > 0 && data[row + left - 1] !== 0) left--;
      let right = p - row;
      while (right < width - 1 && data[row + right + 1] !== 0) right++;
      raw.fill(found, row + left, row + right + 1);
      if (left < boxes[b]) boxes[b] = left;
      if (y < boxes[b + 1]) boxes[b + 1] = y;
      if (right > boxes[b + 2]) boxes[b + 2] = right;
      if (y > boxes[b + 3]) boxes[b + 3] = y;
      boxes[b + 4] += right - left + 1;
      const from = left > 0 ? left - reach : 0;
      const to = right < width - 1 ? right + reach : width - 1;
      for (let ny = y - 1; ny <= y + 1; ny += 2) {
        if (ny < 0 || ny >= height) continue;
        const nrow = ny * width;
        let inRun = false;
        for (let x = from; x <= to; x++) {
          const q = nrow + x;
          const open = data[q] !== 0 && raw[q] === 0;
          if (open && !inRun) {
            if (top === stack.length) {
              const grown = new Int32Array(stack.length * 2);
              grown.set(stack);
              stack = grown;
            }
            stack[top++] = q;
          }
          inRun = open;
        }
      }
    }
  }
  // Renumber by the reference's scan order.
  const order = new Int32Array(found + 1);
  let next = 0;
  if (eight) {
    for (let by = 0; by < height; by += 2) {
      const row = by * width;
      const below = by + 1 < height;
      for (let bx = 0; bx < width; bx += 2) {
        const p = row + bx;
        let r = raw[p];
        if (r !== 0 && order[r] === 0) order[r] = ++next;
        if (bx + 1 < width) {
          r = raw[p + 1];
          if (r !== 0 && order[r] === 0) order[r] = ++next;
        }
        if (below) {
          r = raw[p + width];
          if (r !== 0 && order[r] === 0) order[r] = ++next;
          if (bx + 1 < width) {
            r = raw[p + width + 1];
            if (r !== 0 && order[r] === 0) order[r] = ++next;
          }
        }
      }
    }
  } else {
    for (let p = 0; p < n; p++) {
      const r = raw[p];
      if (r !== 0 && order[r] === 0) order[r] = ++next;
    }
  }
  const labels = raw;
  for (let p = 0; p < n; p++) if (raw[p] !== 0) labels[p] = order[raw[p]];
  const stats: ComponentStats[] = new Array<ComponentStats>(found + 1);
  stats[0] = { left: 0, top: 0, width: 0, height: 0, area: 0 };
  for (let r = 1; r <= found; r++) {
    const b = 5 * r;
    stats[order[r]] = { left: boxes[b], top: boxes[b + 1], width: boxes[b + 2] - boxes[b] + 1, height: boxes[b + 3] - boxes[b + 1] + 1, area: boxes[b + 4] };
  }
  return { count: found + 1, labels, stats };
}

// The 3 × 3 L2 mask runs in 16.16 fixed point as the reference does, then scales to single precision.
const HV_DIST = Math.round(Math.fround(0.955) * 65536);
const DIAG_DIST = Math.round(Math.fround(1.3693) * 65536);
const INIT_DIST0 = 0x7fffffff;
const DIST_MAX = INIT_DIST0 >> 2;

// Sums stay below 2^32: the start value 2^31 − 1 plus at most a step per pixel of a path across the image.
let words: Uint32Array | null = null;
function scratchWords(n: number): Uint32Array {
  if (n > KEPT_SCRATCH) return new Uint32Array(n);
  if (words === null || words.length < n) words = new Uint32Array(n);
  return words.subarray(0, n);
}

/** Distance of every set pixel to the nearest unset one (3 × 3 L2 chamfer), as float32. */
export function distanceTransform(mask: GrayImage): Float32Array {
  if (!imageUsable(mask)) return new Float32Array(0);
  const { width, height, data } = mask;
  const w = width + 2;
  const tmp = scratchWords(w * (height + 2));
  tmp.fill(INIT_DIST0);
  for (let y = 0; y < height; y++) {
    const t = (y + 1) * w + 1;
    const s = y * width;
    for (let x = 0; x < width; x++) {
      if (data[s + x] === 0) {
        tmp[t + x] = 0;
        continue;
      }
      const j = t + x;
      let t0 = tmp[j - w - 1] + DIAG_DIST;
      let t1 = tmp[j - w] + HV_DIST;
      if (t0 > t1) t0 = t1;
      t1 = tmp[j - w + 1] + DIAG_DIST;
      if (t0 > t1) t0 = t1;
      t1 = tmp[j - 1] + HV_DIST;
      if (t0 > t1) t0 = t1;
      tmp[j] = t0;
    }
  }
  const out = new Float32Array(width * height);
  const scale = Math.fround(1 / 65536);
  for (let y = height - 1; y >= 0; y--) {
    const t = (y + 1) * w + 1;
    for (let x = width - 1; x >= 0; x--) {
      const j = t + x;
      let t0 = tmp[j];
      if (t0 > HV_DIST) {
        let t1 = tmp[j + w + 1] + DIAG_DIST;
        if (t0 > t1) t0 = t1;
        t1 = tmp[j + w] + HV_DIST;
        if (t0 > t1) t0 = t1;
        t1 = tmp[j + w - 1] + DIAG_DIST;
        if (t0 > t1) t0 = t1;
        t1 = tmp[j + 1] + HV_DIST;
        if (t0 > t1) t0 = t1;
        tmp[j] = t0;
      }
      if (t0 > DIST_MAX) t0 = DIST_MAX;
      out[y * width + x] = t0 * scale;
    }
  }
  return out;
}

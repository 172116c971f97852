// Morphology, flood fill, connected components and the distance transform on byte images, pixel for
// pixel as OpenCV 4 computes them.
import { blankImage, destinationOf, type GrayImage, imageUsable, KEPT_SCRATCH } from './gray';
import { KERNEL_BASE64 } from './morphologyKernel';
import { align16, KernelMemory } from './wasm';

type MorphOp = 0 | 1 | 2; // dilate, erode, close

// 16 pages up front; at most 1 GiB, well above an image of the largest size and the scratch.
let kernel: KernelMemory | null = null;
const morphKernel = (): KernelMemory => (kernel ??= new KernelMemory(KERNEL_BASE64, 16, 16384));

// Runs in the WebAssembly kernel: the image is copied in, filtered in one sweep down it, and copied out into
// `dst` when given (it may be the mask itself), else into a new image.
function morph(mask: GrayImage, k: number, op: MorphOp, dst: GrayImage | undefined): GrayImage {
  const { width, height } = mask;
  const n = width * height;
  if (!imageUsable(mask)) return blankImage(0, 0);
  const out = dst === undefined ? undefined : destinationOf(dst, width, height);
  if (n === 0) return out ?? { width, height, data: new Uint8Array(0) };
  // A window past twice the longer side covers every line whole wherever it is anchored.
  const size = Math.min(k, 2 * Math.max(width, height) + 1);
  if (size === 1) {
    if (out === undefined) return { width, height, data: mask.data.slice(0, n) };
    if (out.data !== mask.data) out.data.set(mask.data.subarray(0, n));
    return out;
  }
  const wasm = morphKernel();
  const exports = wasm.exports as { morph: (...args: number[]) => void; morphScratch: (w: number, h: number, k: number) => number };
  // Filtered in place in the kernel's memory.
  const result = wasm.base;
  const scratch = result + align16(n);
  const bytes = wasm.bytes(scratch + exports.morphScratch(width, height, size));
  if (bytes === null) return blankImage(0, 0);
  bytes.set(mask.data.subarray(0, n), result);
  exports.morph(result, result, scratch, width, height, size, op);
  if (out === undefined) return { width, height, data: bytes.slice(result, result + n) };
  out.data.set(bytes.subarray(result, result + n));
  return out;
}

const kernelSize = (k: number): number => Math.max(1, Math.trunc(k) || 1);

/**
 * Dilation with a k × k square of ones, anchor at its centre; outside pixels never win. The result goes
 * into `dst` when given (of the mask's size, else a RangeError; it may be the mask), else into a new image.
 * An image over the size limit gives the empty image.
 */
export function dilate(mask: GrayImage, k: number, dst?: GrayImage): GrayImage {
  return morph(mask, kernelSize(k), 0, dst);
}

export function erode(mask: GrayImage, k: number, dst?: GrayImage): GrayImage {
  return morph(mask, kernelSize(k), 1, dst);
}

/** Morphological closing: erosion of the dilation. */
export function close(mask: GrayImage, k: number, dst?: GrayImage): GrayImage {
  return morph(mask, kernelSize(k), 2, dst);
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

/** Components labelled into a caller's array, their statistics five numbers a label. */
export interface ComponentTable {
  readonly count: number;
  readonly labels: Int32Array;
  /** Per label: left, top, width, height, area; label 0 is all zero. */
  readonly stats: Int32Array;
}

// Work kept between calls: the stack of seeds, and each component's runs (start and end pixel) for renumbering.
let seeds = new Int32Array(1024);
let kept = new Int32Array(1024);

/**
 * Connected components of a mask's set pixels with their statistics. Labels follow the reference's
 * numbering: raster order of each component's first pixel with 4-connectivity, and with 8-connectivity
 * the order of first appearance in a scan of 2 × 2 blocks. Given `labels` (a pixel each at least, else a
 * RangeError), the labels go there and the statistics come as one flat array.
 */
export function connectedComponents(mask: GrayImage, connectivity?: 4 | 8): Components;
export function connectedComponents(mask: GrayImage, connectivity: 4 | 8, labels: Int32Array): ComponentTable;
export function connectedComponents(mask: GrayImage, connectivity: 4 | 8 = 8, labels?: Int32Array): Components | ComponentTable {
  if (!imageUsable(mask)) {
    if (labels !== undefined) return { count: 1, labels: labels.subarray(0, 0), stats: new Int32Array(5) };
    return { count: 1, labels: new Int32Array(0), stats: [{ left: 0, top: 0, width: 0, height: 0, area: 0 }] };
  }
  const n = mask.width * mask.height;
  if (labels === undefined) {
    const table = labelComponents(mask, connectivity, new Int32Array(n));
    const stats: ComponentStats[] = new Array<ComponentStats>(table.count);
    for (let r = 0; r < table.count; r++) {
      const b = 5 * r;
      const box = table.stats;
      stats[r] = { left: box[b], top: box[b + 1], width: box[b + 2], height: box[b + 3], area: box[b + 4] };
    }
    return { count: table.count, labels: table.labels, stats };
  }
  if (labels.length < n) throw new RangeError(`the label array holds ${labels.length} pixels, not ${mask.width} × ${mask.height}`);
  const out = labels.subarray(0, n);
  out.fill(0);
  return labelComponents(mask, connectivity, out);
}

// Labels by filling each component a run at a time in raster order, gathering its box, area and first
// position in the 2 × 2 block order; with 8 neighbours the components are then renumbered by that position.
function labelComponents(mask: GrayImage, connectivity: 4 | 8, raw: Int32Array): ComponentTable {
  const { width, height, data } = mask;
  const n = width * height;
  const reach = connectivity !== 4 ? 1 : 0;
  const eight = reach === 1;
  const blockRow = 4 * ((width + 1) >> 1);
  // Four bytes at a time over the background where the mask's bytes are word-aligned.
  const words = data.byteOffset % 4 === 0 ? new Uint32Array(data.buffer, data.byteOffset, n >> 2) : null;
  let found = 0;
  // Per component in the order found: left, top, right, bottom, area, first block position, first run.
  let boxes = new Int32Array(7 * 64);
  let stack = seeds;
  let runs = kept;
  let runCount = 0;
  let start = 0;
  while (start < n) {
    if (data[start] === 0) {
      if (words !== null && (start & 3) === 0) {
        let w = start >> 2;
        while (w + 3 < words.length && (words[w] | words[w + 1] | words[w + 2] | words[w + 3]) === 0) w += 4;
        while (w < words.length && words[w] === 0) w++;
        if (w > start >> 2) {
          start = w << 2;
          continue;
        }
      }
      start++;
      continue;
    }
    if (raw[start] !== 0) {
      // Runs are labelled whole: go past this one.
      const rowEnd = start - (start % width) + width;
      if (words !== null) {
        while ((start & 3) !== 0 && start < rowEnd && data[start] !== 0) start++;
        // Four set bytes at a time: a word none of whose bytes is zero.
        while (start + 4 <= rowEnd && (start & 3) === 0) {
          const v = words[start >> 2];
          if (((v - 0x01010101) & ~v & 0x80808080) !== 0) break;
          start += 4;
        }
      }
      while (start < rowEnd && data[start] !== 0) start++;
      continue;
    }
    found++;
    if (7 * (found + 1) > boxes.length) {
      const grown = new Int32Array(boxes.length * 2);
      grown.set(boxes);
      boxes = grown;
    }
    const b = 7 * found;
    boxes[b] = width;
    boxes[b + 1] = height;
    boxes[b + 2] = -1;
    boxes[b + 3] = -1;
    boxes[b + 5] = 0x7fffffff;
    boxes[b + 6] = runCount;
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
      // A run's first position in block order is its left end's.
      const at = (y >> 1) * blockRow + 4 * (left >> 1) + 2 * (y & 1) + (left & 1);
      if (at < boxes[b + 5]) boxes[b + 5] = at;
      if (eight) {
        if (runCount + 2 > runs.length) {
          const grown = new Int32Array(runs.length * 2);
          grown.set(runs);
          runs = grown;
        }
        runs[runCount++] = row + left;
        runs[runCount++] = row + right + 1;
      }
      const from = left > 0 ? left - reach : 0;
      const to = right < width - 1 ? right + reach : width - 1;
      for (let ny = y - 1; ny <= y + 1; ny += 2) {
        if (ny < 0 || ny >= height) continue;
        const nrow = ny * width;
        // Runs are labelled whole: the first pixel of each unlabelled run in reach is a seed.
        let x = from;
        while (x <= to) {
          const q = nrow + x;
          x++;
          if (data[q] === 0) continue;
          if (raw[q] === 0) {
            if (top === stack.length) {
              const grown = new Int32Array(stack.length * 2);
              grown.set(stack);
              stack = grown;
            }
            stack[top++] = q;
          }
          while (x <= to && data[nrow + x] !== 0) x++;
        }
      }
    }
    start++;
  }
  if (stack.length <= KEPT_SCRATCH) seeds = stack;
  if (runs.length <= KEPT_SCRATCH) kept = runs;
  // Found order is raster order of first pixels; with 8 neighbours the reference numbers by block order.
  const order = new Int32Array(found + 1);
  for (let r = 1; r <= found; r++) order[r] = r;
  if (eight) {
    const byBlock = order.subarray(1).sort((p, q) => boxes[7 * p + 5] - boxes[7 * q + 5]);
    const rank = new Int32Array(found + 1);
    for (let i = 0; i < found; i++) rank[byBlock[i]] = i + 1;
    for (let r = 1; r <= found; r++) {
      order[r] = rank[r];
      if (rank[r] === r) continue;
      const last = r < found ? boxes[7 * (r + 1) + 6] : runCount;
      for (let i = boxes[7 * r + 6]; i < last; i += 2) raw.fill(rank[r], runs[i], runs[i + 1]);
    }
  }
  const stats = new Int32Array(5 * (found + 1));
  for (let r = 1; r <= found; r++) {
    const b = 7 * r;
    const s = 5 * order[r];
    stats[s] = boxes[b];
    stats[s + 1] = boxes[b + 1];
    stats[s + 2] = boxes[b + 2] - boxes[b] + 1;
    stats[s + 3] = boxes[b + 3] - boxes[b + 1] + 1;
    stats[s + 4] = boxes[b + 4];
  }
  return { count: found + 1, labels: raw, stats };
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

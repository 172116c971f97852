// Border following (Suzuki–Abe, as OpenCV 4's findContours fetches borders), contour area and the
// Douglas–Peucker approximation of a closed contour, with the reference's point order.
import { type GrayImage, imageUsable, KEPT_SCRATCH, type Point } from './gray';

// Directions 0..7: east, north-east, north, north-west, west, south-west, south, south-east.
const DX = [1, 1, 0, -1, -1, -1, 0, 1];
const DY = [0, -1, -1, -1, 0, 1, 1, 1];
const RIGHT_BORDER = -126;
const BORDER = 2;

function trace(img: Int8Array, w: number, start: number, isHole: boolean, everyPoint: boolean): Point[] {
  const deltas = new Int32Array(16);
  for (let d = 0; d < 16; d++) deltas[d] = DX[d & 7] + DY[d & 7] * w;
  const points: Point[] = [];
  let px = (start % w) - 1;
  let py = Math.floor(start / w) - 1;
  const sEnd0 = isHole ? 0 : 4;
  let s = sEnd0;
  let i1: number;
  do {
    s = (s - 1) & 7;
    i1 = start + deltas[s];
  } while (img[i1] === 0 && s !== sEnd0);
  if (s === sEnd0) {
    img[start] = RIGHT_BORDER;
    points.push([px, py]);
    return points;
  }
  let i3 = start;
  let prevS = s ^ 4;
  for (;;) {
    const sEnd = s;
    let i4 = i3;
    while (s < 15) {
      i4 = i3 + deltas[++s];
      if (img[i4] !== 0) break;
    }
    s &= 7;
    if (s - 1 >= 0 && s - 1 < sEnd) img[i3] = RIGHT_BORDER;
    else if (img[i3] === 1) img[i3] = BORDER;
    if (everyPoint || s !== prevS) {
      points.push([px, py]);
      prevS = s;
    }
    px += DX[s];
    py += DY[s];
    if (i4 === start && i3 === i1) break;
    i3 = i4;
    s = (s + 4) & 7;
  }
  return points;
}

let work: Int8Array | null = null;
function scratchImage(n: number): Int8Array {
  if (n > KEPT_SCRATCH) return new Int8Array(n);
  if (work === null || work.length < n) work = new Int8Array(n);
  const img = work.subarray(0, n);
  img.fill(0);
  return img;
}

/**
 * The borders of a mask's set regions. Mode "external" gives only outer borders of regions not inside
 * a hole; any other mode lists every border. Chain "none" keeps every border pixel; any other keeps
 * only the points where the direction changes. The last contour found comes first.
 */
export function findContours(mask: GrayImage, mode: string, chain: string): Point[][] {
  if (!imageUsable(mask)) return [];
  const { width, height, data } = mask;
  // Rows padded by a zero pixel at the left and at least one at the right, to a whole number of words.
  const w = (width + 2 + 3) & ~3;
  const h = height + 2;
  const img = scratchImage(w * h);
  const bytes = new Uint8Array(img.buffer, 0, w * h);
  for (let y = 0; y < height; y++) bytes.set(data.subarray(y * width, (y + 1) * width), (y + 1) * w + 1);
  // Set pixels become 1, four at a time: a byte's top bit is set after the sum exactly when it was not zero.
  // Each row's first and last word holding a set pixel bound its scan: tracing only re-marks set pixels.
  const words = new Int32Array(img.buffer, 0, (w * h) >> 2);
  const perRow = w >> 2;
  const firstWord = new Int32Array(h).fill(-1);
  const lastWord = new Int32Array(h);
  for (let y = 1, i = perRow; y < h - 1; y++) {
    for (let end = i + perRow; i < end; i++) {
      const v = words[i];
      if (v === 0) continue;
      words[i] = ((((v & 0x7f7f7f7f) + 0x7f7f7f7f) | v) >>> 7) & 0x01010101;
      if (firstWord[y] < 0) firstWord[y] = i - y * perRow;
      lastWord[y] = i - y * perRow;
    }
  }
  const external = mode === 'external';
  const everyPoint = chain === 'none';
  const found: Point[][] = [];
  for (let y = 1; y < h - 1; y++) {
    const row = y * w;
    let prev = 0;
    let lnbd = row;
    if (firstWord[y] < 0) continue;
    const last = Math.min(width, 4 * lastWord[y] + 4);
    for (let x = Math.max(1, 4 * firstWord[y]); x <= last; x++) {
      // Whole words of pixels like the last one seen hold no change.
      if ((x & 3) === 0) {
        const same = ((prev & 0xff) * 0x01010101) | 0;
        let i = (row + x) >> 2;
        while (x + 3 <= last && words[i] === same) {
          x += 4;
          i++;
        }
        if (x > last) break;
      }
      const p = img[row + x];
      if (p === prev) continue;
      let isHole = false;
      let traced = false;
      if (prev === 0 && p === 1) {
        traced = !external || img[lnbd] <= 0;
      } else if (p === 0 && prev >= 1) {
        isHole = true;
        traced = !external;
      }
      if (traced) {
        const start = row + x - (isHole ? 1 : 0);
        found.push(trace(img, w, start, isHole, everyPoint));
        lnbd = start;
        prev = img[row + x];
      } else {
        prev = p;
        if (prev !== 0 && prev !== 1) lnbd = row + x;
      }
    }
  }
  return found.reverse();
}

/** Area of a polygon by the shoelace sum, not oriented. */
export function contourArea(points: readonly Point[]): number {
  const n = points.length;
  if (n === 0) return 0;
  let sum = 0;
  let [xp, yp] = points[n - 1];
  for (const [x, y] of points) {
    sum += xp * y - yp * x;
    xp = x;
    yp = y;
  }
  return Math.abs(sum * 0.5);
}

/** Douglas–Peucker approximation of a closed contour with tolerance epsilon, as approxPolyDP does it. */
export function approxPolygon(points: readonly Point[], epsilon: number): Point[] {
  const count = points.length;
  if (count === 0) return [];
  const eps = epsilon * epsilon;
  const dst: Point[] = [];
  const stack: [number, number][] = [];
  let pos = 0;
  let rightStart = 0;
  let startPt = points[0];
  let leEps = false;
  for (let iter = 0; iter < 3; iter++) {
    let maxDist = 0;
    pos = (pos + rightStart) % count;
    startPt = points[pos];
    pos = (pos + 1) % count;
    for (let j = 1; j < count; j++) {
      const pt = points[pos];
      pos = (pos + 1) % count;
      const dx = pt[0] - startPt[0];
      const dy = pt[1] - startPt[1];
      const dist = dx * dx + dy * dy;
      if (dist > maxDist) {
        maxDist = dist;
        rightStart = j;
      }
    }
    leEps = maxDist <= eps;
  }
  if (!leEps) {
    const sliceStart = pos % count;
    const sliceEnd = (rightStart + sliceStart) % count;
    stack.push([sliceEnd, sliceStart]);
    stack.push([sliceStart, sliceEnd]);
  } else {
    dst.push(startPt);
  }
  while (stack.length > 0) {
    const [start, end] = stack.pop() as [number, number];
    const endPt = points[end];
    let p = start;
    const first = points[p];
    p = (p + 1) % count;
    let split = 0;
    let le = true;
    if (p !== end) {
      const dx = endPt[0] - first[0];
      const dy = endPt[1] - first[1];
      let maxDist = 0;
      while (p !== end) {
        const pt = points[p];
        p = (p + 1) % count;
        const dist = Math.abs((pt[1] - first[1]) * dx - (pt[0] - first[0]) * dy);
        if (dist > maxDist) {
          maxDist = dist;
          split = (p + count - 1) % count;
        }
      }
      le = maxDist * maxDist <= eps * (dx * dx + dy * dy);
    }
    if (le) {
      dst.push(first);
    } else {
      stack.push([split, end]);
      stack.push([start, split]);
    }
  }
  // Clean-up: drop points lying on an almost straight, slanted run between their neighbours.
  const n = dst.length;
  let newCount = n;
  let rp = n - 1;
  const read = (): Point => {
    const pt = dst[rp];
    rp = rp + 1 >= n ? 0 : rp + 1;
    return pt;
  };
  let start = read();
  let wpos = rp;
  let pt = read();
  for (let i = 0; i < n && newCount > 2; i++) {
    const end = read();
    const dx = end[0] - start[0];
    const dy = end[1] - start[1];
    const dist = Math.abs((pt[0] - start[0]) * dy - (pt[1] - start[1]) * dx);
    const inner = (pt[0] - start[0]) * (end[0] - pt[0]) + (pt[1] - start[1]) * (end[1] - pt[1]);
    if (dist * dist <= 0.5 * eps * (dx * dx + dy * dy) && dx !== 0 && dy !== 0 && inner >= 0) {
      newCount--;
      dst[wpos] = start = end;
      wpos = wpos + 1 >= n ? 0 : wpos + 1;
      pt = read();
      i++;
      continue;
    }
    dst[wpos] = start = pt;
    wpos = wpos + 1 >= n ? 0 : wpos + 1;
    pt = end;
  }
  return dst.slice(0, newCount);
}

// Decoded video pictures are uploaded as their Y, U and V planes and turned into RGB on the graphics
// device; these are the rows of that conversion for the frame's colour matrix and range.

/** Rows [kY, kU, kV, offset]: R, G, B = row · (Y, U, V) + offset, with Y, U, V read 0 to 1. */
export type YuvRows = readonly [readonly number[], readonly number[], readonly number[]];

/** Kr and Kb of the matrices decoders report; anything else is read as BT.709. */
const WEIGHTS: Readonly<Record<string, [number, number]>> = {
  bt709: [0.2126, 0.0722],
  bt470bg: [0.299, 0.114],
  smpte170m: [0.299, 0.114],
  bt2020ncl: [0.2627, 0.0593],
};

/** An untagged frame is read as BT.601 below 720 rows and BT.709 from there, as players do. */
export function yuvRows(matrix: string | null | undefined, fullRange: boolean | null | undefined, height = 1080): YuvRows {
  const [kr, kb] = WEIGHTS[matrix ?? ''] ?? (matrix == null && height < 720 ? WEIGHTS.smpte170m : WEIGHTS.bt709);
  const kg = 1 - kr - kb;
  // Limited range: Y spans 16 to 235 and U, V 16 to 240 of 255.
  const ys = fullRange === true ? 1 : 255 / 219;
  const cs = fullRange === true ? 1 : 255 / 224;
  const y0 = fullRange === true ? 0 : 16 / 255;
  const rv = 2 * (1 - kr) * cs;
  const bu = 2 * (1 - kb) * cs;
  const gu = (-bu * kb) / kg;
  const gv = (-rv * kr) / kg;
  const row = (ku: number, kv: number) => [ys, ku, kv, -ys * y0 - 0.5 * (ku + kv)];
  return [row(0, rv), row(gu, gv), row(bu, 0)];
}

/** Whether a picture of this layout can go up as planes: I420 with even sides whose chroma rows need no padding. */
export function planesFit(format: string | null, width: number, height: number): boolean {
  return format === 'I420' && width % 8 === 0 && height % 2 === 0 && width > 0 && height > 0;
}

/** Whether a picture's planes can go up at half size and still fit: each side halves to a size that fits. */
export function halvesFit(format: string | null, width: number, height: number): boolean {
  return width % 2 === 0 && height % 2 === 0 && planesFit(format, width / 2, height / 2);
}

/** The offsets of tightly packed I420 planes of this size: Y, then U and V at half size each way. */
export function tightOffsets(width: number, height: number): [number, number, number] {
  const luma = width * height;
  return [0, luma, luma + luma / 4];
}

/**
 * Halves tightly packed I420 planes of an even-sided picture into `target` (a quarter of the bytes, packed
 * the same way): each sample is the rounded mean of the 2×2 block under it. The chroma planes' sides must be
 * even too (`halvesFit`).
 */
export function halveI420(source: Uint8Array, width: number, height: number, target: Uint8Array): void {
  const [, su, sv] = tightOffsets(width, height);
  const [, tu, tv] = tightOffsets(width / 2, height / 2);
  halvePlane(source, 0, width, height, target, 0);
  halvePlane(source, su, width / 2, height / 2, target, tu);
  halvePlane(source, sv, width / 2, height / 2, target, tv);
}

function halvePlane(source: Uint8Array, from: number, width: number, height: number, target: Uint8Array, to: number): void {
  const half = width >> 1;
  for (let row = 0; row < height >> 1; row += 1) {
    let a = from + 2 * row * width;
    let b = a + width;
    let t = to + row * half;
    for (let column = 0; column < half; column += 1, a += 2, b += 2, t += 1) {
      target[t] = (source[a] + source[a + 1] + source[b] + source[b + 1] + 2) >> 2;
    }
  }
}

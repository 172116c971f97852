// Byte images the whiteboard draws into, and the limits every routine keeps to.

/** One byte a pixel, rows from the top, each row from the left; as a mask, non-zero means set. */
export interface GrayImage {
  readonly width: number;
  readonly height: number;
  readonly data: Uint8Array;
}

/** Interleaved channels (1 to 4) a pixel; four channels are red, green, blue and straight alpha. */
export interface ColourImage {
  readonly width: number;
  readonly height: number;
  readonly channels: number;
  readonly data: Uint8Array;
}

export type Point = readonly [number, number];

/** The largest image any routine makes: bigger requests give an empty image instead. */
export const MAX_IMAGE_PIXELS = 4096 * 4096;

/** Scratch of up to this many elements is kept between calls; larger work allocates its own. */
export const KEPT_SCRATCH = 1 << 22;

/** Whether an image of this size can be made: whole, non-negative sides within the pixel limit. */
export function imageFits(width: number, height: number): boolean {
  return Number.isSafeInteger(width) && Number.isSafeInteger(height) && width >= 0 && height >= 0 && width * height <= MAX_IMAGE_PIXELS;
}

/** Whether a routine can work on this image: within the size limit, with a byte for every pixel. */
export function imageUsable(image: GrayImage): boolean {
  return imageFits(image.width, image.height) && image.data.length >= image.width * image.height;
}

/** A zeroed gray image; a size that does not fit gives the empty 0 × 0 image. */
export function blankImage(width: number, height: number): GrayImage {
  if (!imageFits(width, height)) return { width: 0, height: 0, data: new Uint8Array(0) };
  return { width, height, data: new Uint8Array(width * height) };
}

/**
 * The destination a routine writes into instead of making a new image: it must have the source's size.
 * Throws a RangeError for any other.
 */
export function destinationOf(dst: GrayImage, width: number, height: number): GrayImage {
  if (dst.width !== width || dst.height !== height || dst.data.length < width * height) {
    throw new RangeError(`the destination is ${dst.width} × ${dst.height} (${dst.data.length} bytes), not ${width} × ${height}`);
  }
  return dst;
}

export function copyImage(image: GrayImage): GrayImage {
  return { width: image.width, height: image.height, data: image.data.slice() };
}

/** Ties to even, as cvRound rounds. */
export function roundHalfEven(value: number): number {
  const floor = Math.floor(value);
  const diff = value - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  return floor % 2 === 0 ? floor : floor + 1;
}

/** Whether the machine keeps the lowest byte of a word first. */
export const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

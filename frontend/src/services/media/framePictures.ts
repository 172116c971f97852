// Small pictures of decoded video frames, made on the processor: the frame's planes are copied out, averaged to
// the size wanted, turned upright and put into a canvas that lives in memory, which the JPEG encoder reads. Drawing
// a frame into a canvas goes through the GPU, which here is a slow software stand-in.

import type { VideoSample } from 'mediabunny';
import { frameToRgba, readsFormat, turnRgba } from '../../model/media/pixelScale';

export type MemoryCanvas = HTMLCanvasElement | OffscreenCanvas;

/** A canvas whose pixels stay in memory: a page canvas where there is a page, whose JPEG is made at once. */
export function memoryCanvas(width: number, height: number): { canvas: MemoryCanvas; context: CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D } {
  let canvas: MemoryCanvas;
  if (typeof document === 'undefined') canvas = new OffscreenCanvas(width, height);
  else {
    canvas = document.createElement('canvas');
    canvas.width = width;
    canvas.height = height;
  }
  const context = canvas.getContext('2d', { willReadFrequently: true }) as CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null;
  if (context === null) throw new Error('this window cannot draw pictures');
  return { canvas, context };
}

/**
 * Buffers frames are copied into, kept for the next frame: a fresh buffer of a whole frame costs more to fault into
 * memory than the copy itself. Each is lent to one copy at a time.
 */
const spareBuffers: Uint8Array[] = [];
const SPARE_BUFFERS = 2;

function borrowBuffer(size: number): Uint8Array {
  const at = spareBuffers.findIndex((b) => b.length >= size);
  return at < 0 ? new Uint8Array(size) : spareBuffers.splice(at, 1)[0];
}

function returnBuffer(buffer: Uint8Array): void {
  if (spareBuffers.length < SPARE_BUFFERS) spareBuffers.push(buffer);
}

/** The sample as an upright `width × height` picture (display size, so any pixel shape and turn are taken out). */
export async function frameImage(sample: VideoSample, width: number, height: number): Promise<ImageData> {
  const sideways = sample.rotation % 180 !== 0;
  const [across, down] = sideways ? [height, width] : [width, height];
  const format = readsFormat(sample.format) ? sample.format! : 'RGBA';
  const options: VideoFrameCopyToOptions = format === sample.format ? {} : { format: 'RGBA' };
  const size = sample.allocationSize(options);
  const buffer = borrowBuffer(size);
  let rgba: Uint8ClampedArray;
  try {
    const bytes = buffer.subarray(0, size);
    const planes = await sample.copyTo(bytes, options);
    const layout = { format, width: sample.codedWidth, height: sample.codedHeight, planes };
    const { matrix, fullRange } = sample.colorSpace;
    rgba = frameToRgba(bytes, layout, across, down, matrix, fullRange ?? false);
  } finally {
    returnBuffer(buffer);
  }
  const upright = turnRgba(rgba, across, down, sample.rotation, sample.flip);
  return new ImageData(upright.pixels as Uint8ClampedArray<ArrayBuffer>, upright.width, upright.height);
}

/** The picture in a memory canvas, for the JPEG encoder. */
export function canvasOf(image: ImageData): MemoryCanvas {
  const { canvas, context } = memoryCanvas(image.width, image.height);
  context.putImageData(image, 0, 0);
  return canvas;
}

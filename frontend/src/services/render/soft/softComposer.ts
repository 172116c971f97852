// Composes plain frames on the processor (a WebAssembly kernel with SIMD) straight into I420 video frames for
// the encoder: on a software graphics device this is several times faster than drawing the frame there and
// reading it back. The layers and their placement come from `softPlan`; pixels are read from the decoded
// frames' planes and from the stills, kept as premultiplied RGBA.

import type { SoftLayer, SoftPicture } from '../../../model/render/softPlan';
import { planesFit, tightOffsets, yuvRows } from '../../../model/render/yuv';
import type { Picture } from '../../media/mediaLibrary';
import { makeCanvas } from '../drawContext';
import { KERNEL_BASE64 } from './softComposeKernel';

export const NO_STILL_CANVAS = 'no 2D canvas to read a picture into';
export const cannotCompose = (width: number, height: number) => `a ${width}×${height} frame cannot be composed on the processor`;

interface Kernel {
  readonly memory: WebAssembly.Memory;
  readonly heapBase: number;
  compose(out: number, width: number, height: number, background: number, layers: number, count: number, matrix: number, scratch: number): number;
}

const LAYER_WORDS = 30;
const PAGE = 65536;
/** The most memory the kernel takes (a frame, its pictures and rows); a frame that needs more is the device's. */
export const KERNEL_BYTES = 256 << 20;

let loading: Promise<Kernel> | null = null;

/** The kernel's bytes, carried inside the page's script (a few kilobytes). */
function kernelBytes(): Uint8Array<ArrayBuffer> {
  const text = atob(KERNEL_BASE64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
  return bytes;
}

function loadKernel(): Promise<Kernel> {
  loading ??= (async () => {
    const memory = new WebAssembly.Memory({ initial: 64, maximum: KERNEL_BYTES / PAGE });
    const { instance } = await WebAssembly.instantiate(kernelBytes(), { env: { memory } });
    const exports = instance.exports as unknown as { compose: Kernel['compose']; __heap_base: WebAssembly.Global };
    return { memory, heapBase: Number(exports.__heap_base.value), compose: exports.compose };
  })();
  loading.catch(() => {
    loading = null;
  });
  return loading;
}

/** Whether the processor can read this picture's pixels: I420 frames that fit their planes, and stills. */
export function softReadable(picture: Picture): boolean {
  const source = picture.source;
  if (typeof VideoFrame !== 'undefined' && source instanceof VideoFrame) {
    const rect = source.visibleRect;
    return rect !== null && planesFit(source.format, rect.width, rect.height) && rect.width === picture.width && rect.height === picture.height;
  }
  return picture.width > 0 && picture.height > 0;
}

export function softPictures(pictures: ReadonlyMap<string, Picture>): Map<string, SoftPicture> {
  const shapes = new Map<string, SoftPicture>();
  for (const [id, p] of pictures) shapes.set(id, { width: p.width, height: p.height, rotation: p.rotation, flip: p.flip, readable: softReadable(p) });
  return shapes;
}

/**
 * RGB (0 to 255) to Y, U, V, rows over (R, G, B, 1) scaled by 16384: BT.709 in full range, which is what the
 * encoder makes of the device's RGB frames and writes in the stream, so that players read both kinds alike.
 */
function rgbToYuv(): Int32Array {
  const [kr, kb] = [0.2126, 0.0722];
  const kg = 1 - kr - kb;
  const s = 16384;
  const row = (k: number[], offset: number) => [...k.map((v) => Math.round(v * s)), offset * s];
  return Int32Array.from([
    ...row([kr, kg, kb], 0),
    ...row([-kr / (1 - kb) / 2, -kg / (1 - kb) / 2, 0.5], 128),
    ...row([0.5, -kg / (1 - kr) / 2, -kb / (1 - kr) / 2], 128),
  ]);
}

/** The colour of the frames made here: that of the device's frames as the encoder takes them. */
export const SOFT_COLOUR: VideoColorSpaceInit = { primaries: 'bt709', transfer: 'iec61966-2-1', matrix: 'bt709', fullRange: true };

const fixed = (v: number) => Math.round(v * 65536);

/** A picture's pixels as the kernel reads them: tight I420 planes with their colour, or premultiplied RGBA. */
export type SoftPixels =
  | { readonly kind: 'planes'; readonly width: number; readonly height: number; readonly matrix: string | null; readonly fullRange: boolean | null; fill(target: Uint8Array): Promise<void> | void }
  | { readonly kind: 'rgba'; readonly width: number; readonly height: number; readonly bytes: Uint8Array };

const align = (n: number) => (n + 15) & ~15;

export class SoftComposer {
  /** Stills read once as premultiplied RGBA, by their source. */
  private readonly stills = new WeakMap<object, Uint8Array>();
  private readonly matrix = rgbToYuv();

  private constructor(private readonly kernel: Kernel) {}

  static async create(): Promise<SoftComposer> {
    return new SoftComposer(await loadKernel());
  }

  /**
   * The frame of `plan` at the output size, as an I420 video frame; times in microseconds. `drawn` holds the
   * pixels of pictures redrawn every frame (generated clips), read as they are rather than kept.
   */
  async compose(plan: readonly SoftLayer[], pictures: ReadonlyMap<string, Picture>, width: number, height: number, timestamp: number, duration: number,
    drawn: ReadonlyMap<string, SoftPixels> = new Map()): Promise<VideoFrame> {
    const pixels = new Map<string, SoftPixels>(drawn);
    for (const layer of plan) {
      if (layer.kind !== 'picture' || pixels.has(layer.clipId)) continue;
      const picture = pictures.get(layer.clipId);
      if (picture === undefined) throw new Error('a picture of the frame is missing');
      pixels.set(layer.clipId, this.pixels(picture));
    }
    const bytes = await this.composeBytes(plan, pixels, width, height);
    return new VideoFrame(bytes, { format: 'I420', codedWidth: width, codedHeight: height, timestamp, duration, colorSpace: SOFT_COLOUR });
  }

  /** The frame of `plan` as tightly packed I420 bytes (a view into the kernel's memory, good until the next frame). */
  async composeBytes(plan: readonly SoftLayer[], pixels: ReadonlyMap<string, SoftPixels>, width: number, height: number): Promise<Uint8Array> {
    const { kernel } = this;
    const sizes = plan.map((layer) => {
      const p = layer.kind === 'picture' ? pixels.get(layer.clipId) : undefined;
      return p === undefined ? 0 : p.kind === 'planes' ? (p.width * p.height * 3) / 2 : p.width * p.height * 4;
    });
    let at = align(kernel.heapBase);
    const take = (bytes: number) => {
      const here = at;
      at = align(at + bytes);
      return here;
    };
    const matrixAt = take(this.matrix.byteLength);
    const layersAt = take(plan.length * LAYER_WORDS * 4);
    const scratchAt = take(width * 11 * 2);
    const outBytes = (width * height * 3) / 2;
    const outAt = take(outBytes);
    const pixelsAt = sizes.map(take);
    const have = kernel.memory.buffer.byteLength;
    if (at > KERNEL_BYTES) throw new Error(cannotCompose(width, height));
    if (at > have) kernel.memory.grow(Math.ceil((at - have) / PAGE));

    const heap = new Uint8Array(kernel.memory.buffer);
    new Int32Array(kernel.memory.buffer, matrixAt, this.matrix.length).set(this.matrix);
    const words = new Int32Array(kernel.memory.buffer, layersAt, plan.length * LAYER_WORDS);
    await Promise.all(plan.map(async (layer, i) => {
      const w = words.subarray(i * LAYER_WORDS, (i + 1) * LAYER_WORDS);
      w.fill(0);
      w.set([layer.kind === 'colour' ? 2 : 0, layer.x0, layer.y0, layer.x1, layer.y1], 0);
      w[13] = Math.round(layer.alpha * 256);
      if (layer.kind === 'colour') {
        w[14] = layer.rgb;
        return;
      }
      const p = pixels.get(layer.clipId);
      if (p === undefined) throw new Error('a picture of the frame is missing');
      w.set([fixed(layer.u0), fixed(layer.v0), fixed(layer.du), fixed(layer.dv), layer.crop.x0, layer.crop.y0, layer.crop.x1, layer.crop.y1], 5);
      w[17] = p.width;
      const where = pixelsAt[i];
      if (p.kind === 'rgba') {
        w[0] = 1;
        heap.set(p.bytes, where);
        w[14] = where;
        return;
      }
      const offsets = tightOffsets(p.width, p.height);
      await p.fill(heap.subarray(where, where + sizes[i]));
      w.set([where + offsets[0], where + offsets[1], where + offsets[2]], 14);
      const rows = yuvRows(p.matrix, p.fullRange, p.height);
      w.set(rows.flatMap((row) => [...[row[0], row[1], row[2]].map((k) => Math.round(k * 1024)), Math.round(row[3] * 255 * 1024)]), 18);
    }));
    if (kernel.compose(outAt, width, height, 0, layersAt, plan.length, matrixAt, scratchAt) !== 0) throw new Error(cannotCompose(width, height));
    return heap.subarray(outAt, outAt + outBytes);
  }

  private pixels(picture: Picture): SoftPixels {
    const { source, width, height } = picture;
    if (typeof VideoFrame !== 'undefined' && source instanceof VideoFrame) {
      const offsets = tightOffsets(width, height);
      return {
        kind: 'planes', width, height, matrix: source.colorSpace.matrix, fullRange: source.colorSpace.fullRange,
        fill: async (target) => {
          await source.copyTo(target, { layout: [{ offset: offsets[0], stride: width }, { offset: offsets[1], stride: width / 2 }, { offset: offsets[2], stride: width / 2 }] });
        },
      };
    }
    return { kind: 'rgba', width, height, bytes: this.still(picture) };
  }

  private still(picture: Picture): Uint8Array {
    const source = picture.source as object;
    let rgba = this.stills.get(source);
    if (rgba !== undefined && rgba.length === picture.width * picture.height * 4) return rgba;
    const canvas = makeCanvas(picture.width, picture.height);
    const g = canvas.getContext('2d', { willReadFrequently: true }) as OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null;
    if (g === null) throw new Error(NO_STILL_CANVAS);
    g.drawImage(picture.source as CanvasImageSource, 0, 0, picture.width, picture.height);
    rgba = premultiply(new Uint8Array(g.getImageData(0, 0, picture.width, picture.height).data.buffer));
    this.stills.set(source, rgba);
    return rgba;
  }
}

/** A canvas's current pixels as the kernel reads them (premultiplied RGBA). */
export function canvasPixels(g: OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D): SoftPixels {
  const { width, height } = g.canvas;
  return { kind: 'rgba', width, height, bytes: premultiply(new Uint8Array(g.getImageData(0, 0, width, height).data.buffer)) };
}

/** Straight RGBA to premultiplied, in place. */
export function premultiply(rgba: Uint8Array): Uint8Array {
  for (let i = 0; i < rgba.length; i += 4) {
    const a = rgba[i + 3];
    if (a === 255) continue;
    rgba[i] = Math.round((rgba[i] * a) / 255);
    rgba[i + 1] = Math.round((rgba[i + 1] * a) / 255);
    rgba[i + 2] = Math.round((rgba[i + 2] * a) / 255);
  }
  return rgba;
}

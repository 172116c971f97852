// Which frames can be composed on the processor, and where each of their layers lands in the output: plain
// layers only (pictures, generated clips' drawings and rectangles, upright, without effects, mask, wipe or
// transition, blended normally), placed exactly as the compositor places them, pixel centres deciding
// coverage as on the device.

import type { SequenceBackground } from '../document/project';
import type { RenderLayer } from '../plan/renderPlan';
import { readColour, shapeFill } from './colours';
import { mediaPlacement, plainPlacement, type PictureShape } from './placement';
import type { FrameSize, OutputFrame } from './resolution';

/** A picture as the plan sees it: its shape and whether its pixels can be read on the processor. */
export interface SoftPicture extends PictureShape {
  readonly readable: boolean;
}

interface Box {
  /** Output pixels drawn, ends excluded. */
  readonly x0: number;
  readonly y0: number;
  readonly x1: number;
  readonly y1: number;
  readonly alpha: number;
}

export type SoftLayer =
  | (Box & {
    readonly kind: 'picture';
    readonly clipId: string;
    /** Source position (in picture pixels, less half a pixel) of the centre of output pixel (x0, y0), and the step a pixel. */
    readonly u0: number;
    readonly v0: number;
    readonly du: number;
    readonly dv: number;
    /** The source pixels that may be read: the crop. */
    readonly crop: { readonly x0: number; readonly y0: number; readonly x1: number; readonly y1: number };
  })
  | (Box & { readonly kind: 'colour'; readonly rgb: number; /** null for the background. */ readonly clipId: string | null });

/** Pixel centres inside [from, to) along one axis: the first and one past the last pixel. */
function covered(from: number, to: number, limit: number): [number, number] {
  const [a, b] = from <= to ? [from, to] : [to, from];
  return [Math.max(0, Math.ceil(a - 0.5)), Math.min(limit, Math.ceil(b - 0.5))];
}

const upright = (degrees: number) => Math.abs(degrees % 360) < 1e-9;
const plain = (layer: RenderLayer) => layer.effects.length === 0 && layer.mask === null && layer.wipe === null
  && layer.transition === null && layer.mix === null && layer.blend === 'normal' && upright(layer.transform.rotation);

/**
 * Whether a frame of these layers can be composed on the processor, as far as the layers alone tell: the
 * pictures (their format and rotation) decide the rest when they are read.
 */
export function softLayers(layers: readonly RenderLayer[], background: SequenceBackground | null): boolean {
  if (background !== null && background.kind !== 'colour') return false;
  return layers.every((l) => plain(l) && (l.kind === 'media' || l.kind === 'generator' || (l.kind === 'shape' && l.shape !== 'ellipse')));
}

/**
 * The frame's layers for the processor, bottom first, or null when any of them needs the device. A layer the
 * compositor would not draw (a picture not there, nothing visible) is left out, as it is there. A generated
 * clip's picture is its drawing, upright and unflipped, under its clip id.
 */
export function softPlan(
  layers: readonly RenderLayer[],
  pictures: ReadonlyMap<string, SoftPicture>,
  size: FrameSize,
  output: OutputFrame,
  background: SequenceBackground | null,
): SoftLayer[] | null {
  if (background !== null && background.kind !== 'colour') return null;
  const { x: ox, y: oy, scaleX: kx, scaleY: ky } = output;
  const box = (left: number, top: number, right: number, bottom: number, alpha: number): Box => {
    const [x0, x1] = covered(ox + kx * left, ox + kx * right, output.width);
    const [y0, y1] = covered(oy + ky * top, oy + ky * bottom, output.height);
    return { x0, y0, x1, y1, alpha };
  };
  const plan: SoftLayer[] = [];
  const colour = background === null ? { rgb: 0, alpha: 1 } : readColour(background.colour);
  if (colour.rgb !== 0 && colour.alpha > 0) plan.push({ kind: 'colour', rgb: colour.rgb, clipId: null, ...box(0, 0, size.width, size.height, colour.alpha) });
  for (const layer of layers) {
    if (!plain(layer)) return null;
    if (layer.kind === 'shape') {
      if (layer.shape === 'ellipse') return null;
      const w = size.width;
      const h = layer.shape === 'line' ? Math.max(2, Math.round(size.height / 100)) : size.height;
      const p = plainPlacement(size.width, size.height, layer.transform);
      const hw = (w / 2) * p.scale.x;
      const hh = (h / 2) * p.scale.y;
      plan.push({ kind: 'colour', rgb: shapeFill(layer.fill), clipId: layer.clipId, ...box(p.position.x - hw, p.position.y - hh, p.position.x + hw, p.position.y + hh, p.alpha) });
      continue;
    }
    if (layer.kind !== 'media' && layer.kind !== 'generator') return null;
    const picture = pictures.get(layer.clipId);
    if (picture === undefined) continue;
    if (!picture.readable || picture.rotation !== 0) return null;
    const p = mediaPlacement(size.width, size.height, picture, layer.transform);
    if (p === null || p.scale.x === 0 || p.scale.y === 0) continue;
    const { visible, anchor, position, scale } = p;
    // Sequence x of a source column s: position + scale · (s − visible.x − anchor · visible width).
    const seqX = (s: number) => position.x + scale.x * (s - visible.x - anchor.x * visible.width);
    const seqY = (t: number) => position.y + scale.y * (t - visible.y - anchor.y * visible.height);
    const b = box(seqX(visible.x), seqY(visible.y), seqX(visible.x + visible.width), seqY(visible.y + visible.height), p.alpha);
    // The inverse, from an output pixel's centre to the source, less half a pixel so that integers are sample centres.
    const du = 1 / (kx * scale.x);
    const dv = 1 / (ky * scale.y);
    const sourceX = (x: number) => visible.x + anchor.x * visible.width + ((x + 0.5 - ox) / kx - position.x) / scale.x - 0.5;
    const sourceY = (y: number) => visible.y + anchor.y * visible.height + ((y + 0.5 - oy) / ky - position.y) / scale.y - 0.5;
    plan.push({
      kind: 'picture', clipId: layer.clipId, ...b, u0: sourceX(b.x0), v0: sourceY(b.y0), du, dv,
      crop: {
        x0: Math.max(0, Math.floor(visible.x + 1e-6)), y0: Math.max(0, Math.floor(visible.y + 1e-6)),
        x1: Math.min(picture.width, Math.ceil(visible.x + visible.width - 1e-6)), y1: Math.min(picture.height, Math.ceil(visible.y + visible.height - 1e-6)),
      },
    });
  }
  return plan.filter((l) => l.x1 > l.x0 && l.y1 > l.y0 && l.alpha > 0);
}

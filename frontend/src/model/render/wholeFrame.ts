// A processor frame that is one picture laid over the whole output, upright and unfaded, over the black
// background: such a frame can be handed to the encoder as the picture itself (scaled to the output when it is
// another size), without composing.

import type { SoftLayer } from './softPlan';

const CLOSE = 1e-6;

/**
 * The clip whose picture of `width` × `height` covers the whole output frame exactly, each output pixel's centre
 * on the picture point a plain scaling to the output puts it on, and whether it is scaled; else null.
 */
export function wholeFramePicture(plan: readonly SoftLayer[], output: { readonly width: number; readonly height: number }, width: number, height: number): { clipId: string; scaled: boolean } | null {
  if (plan.length !== 1) return null;
  const [layer] = plan;
  if (layer.kind !== 'picture' || layer.alpha < 1) return null;
  if (layer.x0 !== 0 || layer.y0 !== 0 || layer.x1 !== output.width || layer.y1 !== output.height) return null;
  const { crop } = layer;
  if (crop.x0 !== 0 || crop.y0 !== 0 || crop.x1 !== width || crop.y1 !== height) return null;
  const [kx, ky] = [width / output.width, height / output.height];
  if (Math.abs(layer.du - kx) > CLOSE || Math.abs(layer.dv - ky) > CLOSE) return null;
  if (Math.abs(layer.u0 - (kx / 2 - 0.5)) > CLOSE || Math.abs(layer.v0 - (ky / 2 - 0.5)) > CLOSE) return null;
  return { clipId: layer.clipId, scaled: width !== output.width || height !== output.height };
}

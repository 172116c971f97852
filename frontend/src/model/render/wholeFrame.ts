// A processor frame that is one picture laid on the output pixel for pixel, over the black background: such a
// frame can be handed to the encoder as the picture itself, without composing.

import type { SoftLayer } from './softPlan';

const CLOSE = 1e-6;

/** The clip whose picture of `width` × `height` is the whole output frame as it stands, or null. */
export function wholeFramePicture(plan: readonly SoftLayer[], output: { readonly width: number; readonly height: number }, width: number, height: number): string | null {
  if (plan.length !== 1) return null;
  const [layer] = plan;
  if (layer.kind !== 'picture' || layer.alpha < 1) return null;
  if (width !== output.width || height !== output.height) return null;
  if (layer.x0 !== 0 || layer.y0 !== 0 || layer.x1 !== width || layer.y1 !== height) return null;
  const { crop } = layer;
  if (crop.x0 !== 0 || crop.y0 !== 0 || crop.x1 !== width || crop.y1 !== height) return null;
  if (Math.abs(layer.du - 1) > CLOSE || Math.abs(layer.dv - 1) > CLOSE || Math.abs(layer.u0) > CLOSE || Math.abs(layer.v0) > CLOSE) return null;
  return layer.clipId;
}

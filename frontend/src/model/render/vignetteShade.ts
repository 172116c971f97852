// An adjustment layer that only vignettes the whole frame, as a shade of black to draw over it: over an opaque
// frame, black at 1 − f is the frame multiplied by f.

import type { RenderLayer } from '../plan/renderPlan';
import { vignetteFalloff, vignetteReach } from './catalogue/glitchLight';
import { effectByKey } from './effectCatalogue';
import { checkValues, packNumber } from './effects';

/** Texels along the shade's longer side: the falloff is smooth, so the linear sampling between them is exact to well under a level. */
export const SHADE_TEXELS = 512;

/**
 * The reaches of a layer's vignettes when it is an adjustment layer that covers the frame as it is (whole,
 * opaque, blended normally) and does nothing but vignette it; those of amount 0 are left out, so a layer that
 * changes nothing has none. Null for any other layer.
 */
export function coveringVignettes(layer: RenderLayer): number[] | null {
  if (layer.kind !== 'adjustment' || layer.transform.opacity < 1 || layer.mask !== null || layer.wipe !== null
    || layer.transition !== null || layer.mix !== null || layer.blend !== 'normal') return null;
  const definition = effectByKey('vignette');
  const enabled = layer.effects.filter((e) => e.enabled);
  if (definition === null || enabled.some((e) => e.type !== 'vignette')) return null;
  return enabled.map((e) => vignetteReach(packNumber(checkValues(definition, e.params).amount))).filter((reach) => reach > 0);
}

/** The shade's texels, premultiplied black, over a frame of `frame` (width, height) in any unit. */
export function shadePixels(reaches: readonly number[], width: number, height: number, frame: readonly [number, number]): Uint8Array {
  const bytes = new Uint8Array(width * height * 4);
  const [fw, fh] = frame;
  const half = 0.5 * Math.hypot(fw, fh);
  for (let y = 0; y < height; y += 1) {
    const dy = ((y + 0.5) / height - 0.5) * fh;
    for (let x = 0; x < width; x += 1) {
      const r = Math.hypot(((x + 0.5) / width - 0.5) * fw, dy) / half;
      let kept = 1;
      for (const reach of reaches) kept *= vignetteFalloff(reach, r);
      bytes[(y * width + x) * 4 + 3] = Math.round(255 * (1 - kept));
    }
  }
  return bytes;
}

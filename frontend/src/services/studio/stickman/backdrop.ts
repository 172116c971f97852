// The backdrop canvas of a Stickman clip, up to its props: sky, ground and scenery, darkened corners
// and the spotlight on light paper. The scene renderer then adds the props behind the figures and the
// crowds, sampling the local paper as it goes.
import { type ScenePlan, darkenCorners, paintBackdrop, spotlight } from '../../../model/studio/stickman/backdrop';
import type { Palette } from '../../../model/studio/stickman/looks';
import type { CanvasPool, Lent, PoolContext } from '../../render/canvasPool';
import { paintOperations } from './paint';

export function paintBackdropCanvas(pool: CanvasPool, plan: ScenePlan, palette: Palette, width: number, height: number): Lent {
  const [w, h] = plan.canvas;
  const lent = pool.take(w, h);
  const ctx = lent.context;
  paintOperations(ctx, paintBackdrop(plan.scene.background, palette, w, h, { horizon: plan.horizon, location: plan.scene.location }), null, { opaque: true });
  const image = ctx.getImageData(0, 0, w, h);
  darkenCorners(image.data, w, h, palette.sky_top);
  ctx.putImageData(image, 0, 0);
  if (plan.spotlight) paintSpotlight(ctx, plan, palette, width, height);
  return lent;
}

function paintSpotlight(ctx: PoolContext, plan: ScenePlan, palette: Palette, width: number, height: number): void {
  const light = spotlight(plan, palette, width, height);
  ctx.save();
  ctx.filter = `blur(${light.blur}px)`;
  ctx.fillStyle = `rgb(${light.colour.join(',')})`;
  ctx.beginPath();
  ctx.arc(light.centre[0], light.centre[1], light.radius, 0, 2 * Math.PI);
  ctx.fill();
  ctx.restore();
}

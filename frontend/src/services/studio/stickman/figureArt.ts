// The drawing of figures and backdrops as the scene player asks for them.
import type { Palette, Rgb } from '../../../model/studio/stickman/looks';
import type { Scene } from '../../../model/studio/stickman/scene';
import type { Layout } from '../../../model/studio/stickman/frame';
import { PLAIN_BACKGROUNDS } from '../../../model/studio/stickman/staging';
import type { PoolContext } from '../../render/canvasPool';

const css = (c: Rgb) => `rgb(${c[0]},${c[1]},${c[2]})`;

export function paintBackdrop(g: PoolContext, scene: Scene, palette: Palette, layout: Layout, left: number, top: number, width: number, height: number): void {
  const h = g.canvas.height;
  const sky = g.createLinearGradient(0, 0, 0, h);
  sky.addColorStop(0, css(palette.sky_top));
  sky.addColorStop(1, css(palette.sky_bottom));
  g.fillStyle = sky;
  g.fillRect(0, 0, g.canvas.width, h);
  if (PLAIN_BACKGROUNDS.has(scene.background)) return;
  g.fillStyle = css(palette.ground);
  g.fillRect(0, top + layout.floor * height, left * 2 + width, h);
}

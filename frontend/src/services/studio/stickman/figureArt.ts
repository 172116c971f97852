// The drawing of figures and backdrops as the scene player asks for them.
import { BONES } from '../../../model/studio/stickman/catalogue';
import type { FigureStyle, Palette, Rgb } from '../../../model/studio/stickman/looks';
import type { Scene } from '../../../model/studio/stickman/scene';
import type { Layout } from '../../../model/studio/stickman/frame';
import { PLAIN_BACKGROUNDS } from '../../../model/studio/stickman/staging';
import type { PoolContext } from '../../render/canvasPool';

export interface FigureLook {
  pose: Float32Array;
  x: number;
  feet: number;
  height: number;
  facing: number;
  turn: number;
  colour: Rgb;
  style: FigureStyle;
  blink: boolean;
  expression: string;
}

const css = (c: Rgb) => `rgb(${c[0]},${c[1]},${c[2]})`;
const TOTAL = 0.871 + 0.046 + 0.13;

function project(look: FigureLook): [number, number][] {
  const points: [number, number][] = [];
  const hx = look.pose[9];
  for (let j = 0; j < 18; j++) points.push([look.x + ((look.pose[j * 3] - hx) / TOTAL) * look.facing * look.height, look.feet - (look.pose[j * 3 + 1] / TOTAL) * look.height]);
  return points;
}

export function figureBounds(look: FigureLook): { x: number; y: number; w: number; h: number } {
  const points = project(look);
  const pad = look.height * 0.12 + 4;
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  const x = Math.floor(Math.min(...xs) - pad);
  const y = Math.floor(Math.min(...ys) - pad);
  return { x, y, w: Math.ceil(Math.max(...xs) + pad) - x, h: Math.ceil(Math.max(...ys) + pad) - y };
}

export function drawFigure(g: PoolContext, look: FigureLook): void {
  const points = project(look);
  const c = Math.max(1, 0.0125 * look.style.stroke_scale * look.height);
  g.strokeStyle = css(look.colour);
  g.lineWidth = c;
  g.lineCap = 'round';
  g.beginPath();
  for (const [a, b] of BONES) {
    g.moveTo(...points[a]);
    g.lineTo(...points[b]);
  }
  g.stroke();
  g.beginPath();
  g.arc(points[0][0], points[0][1], 0.065 * look.style.head_scale * look.height / 2, 0, 2 * Math.PI);
  g.stroke();
}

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

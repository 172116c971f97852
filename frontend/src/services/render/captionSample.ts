// A caption style's sample for the picker: four words planned for a 1920 × 1080 picture, fitted to
// the card by the card at 0.85 s, and drawn at any moment with its card look.

import type { CaptionStyle } from '../../model/document/project';
import { layOutCaption, type CaptionMeasure } from '../../model/captions/layout';
import { NULL_STYLE, planCaption, type CaptionPlan } from '../../model/captions/plan';
import { makeCanvas } from './drawContext';
import { captionMeasurer } from './captionNode';
import { paintCaption } from './captionPaint';
import type { Context2D } from './titleDraw';

export const SAMPLE_BACKGROUND = 'rgb(38 38 43)';
export const SAMPLE_REST = 0.85;
export const SAMPLE_LOOP = 2;

const WORDS = [['This', 0, 9], ['idea', 9, 27], ['is', 27, 33], ['fire', 33, 45]] as const;

export function samplePlan(key: string, overrides: Partial<CaptionStyle> = {}): CaptionPlan {
  return planCaption({
    words: WORDS.map(([text, start, end]) => ({ text, start, end })), text: '', duration: 60, fps: 30, preset: key, size: 'md',
    placement: 'bottom', width: 1920, height: 1080, style: { ...NULL_STYLE, ...overrides },
  });
}

export interface SampleCanvases {
  readonly measure: CaptionMeasure;
  readonly paint: Context2D;
  readonly scratch: Context2D;
}

export function sampleCanvases(): SampleCanvases | null {
  const get = (w: number, h: number) => makeCanvas(w, h).getContext('2d') as Context2D | null;
  const m = get(1, 1);
  const paint = get(256, 128);
  const scratch = get(256, 128);
  return m === null || paint === null || scratch === null ? null : { measure: captionMeasurer(m), paint, scratch };
}

/** Every font string and text the sample draws at each tenth of a second over its loop. */
export function sampleFonts(plan: CaptionPlan, measure: CaptionMeasure): [string, string][] {
  const out = new Map<string, [string, string]>();
  for (let i = 0; i <= SAMPLE_LOOP * 10; i += 1) {
    for (const pair of layOutCaption(plan, i / 10, measure)?.fonts ?? []) out.set(pair.join('\n'), [pair[0], pair[1]]);
  }
  return [...out.values()];
}

function fit(canvas: Context2D, width: number, height: number): void {
  if (canvas.canvas.width < width || canvas.canvas.height < height) {
    canvas.canvas.width = Math.max(canvas.canvas.width, Math.ceil(width / 64) * 64);
    canvas.canvas.height = Math.max(canvas.canvas.height, Math.ceil(height / 64) * 64);
  }
}

/** Draws the sample at t seconds into g, whose canvas is the card. */
export function drawSample(g: Context2D, plan: CaptionPlan, t: number, c: SampleCanvases): void {
  const W = g.canvas.width;
  const H = g.canvas.height;
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.globalAlpha = 1;
  g.filter = 'none';
  g.fillStyle = SAMPLE_BACKGROUND;
  g.fillRect(0, 0, W, H);
  const rest = layOutCaption(plan, SAMPLE_REST, c.measure);
  const card = layOutCaption(plan, t, c.measure);
  if (rest === null || card === null) return;
  const s = Math.min((0.9 * W) / rest.bounds.width, (0.8 * H) / rest.bounds.height);
  const rx = rest.bounds.x + rest.bounds.width / 2;
  const ry = rest.bounds.y + rest.bounds.height / 2;
  const w = Math.max(1, Math.ceil(card.bounds.width * s));
  const h = Math.max(1, Math.ceil(card.bounds.height * s));
  fit(c.paint, w, h);
  fit(c.scratch, w, h);
  paintCaption(c.paint, c.scratch, card, s);
  const look = card.card;
  const x = W / 2 + (card.bounds.x - rx) * s;
  const y = H / 2 + (card.bounds.y - ry) * s + look.lift * card.em * s;
  const cx = x + w / 2;
  const cy = y + h / 2;
  g.globalAlpha = look.opacity;
  g.filter = look.blur > 0 ? `blur(${look.blur * card.em * s}px)` : 'none';
  g.setTransform(look.scale, 0, 0, look.scale, cx - look.scale * cx, cy - look.scale * cy);
  g.drawImage(c.paint.canvas, 0, 0, w, h, x, y, w, h);
  g.setTransform(1, 0, 0, 1, 0, 0);
  g.filter = 'none';
  g.globalAlpha = 1;
}

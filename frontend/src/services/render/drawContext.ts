// What every node is handed to draw with: font readiness, text measuring, scales, the renderer and
// the problem sink.

import type { Renderer } from 'pixi.js';
import type { StickmanLoaded } from '../studio/stickman/assets';

export const NO_MEASURING_CANVAS = 'no 2D canvas to measure text in';

export interface Ink {
  readonly left: number;
  readonly right: number;
  readonly ascent: number;
  readonly descent: number;
}

export interface DrawContext {
  fontReady(font: string, text: string): boolean;
  ink(font: string, letterSpacing: number, text: string): Ink;
  measurer(): OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;
  readonly pixelScale: number;
  readonly globalScale: number;
  readonly renderer: Renderer;
  /** The Stickman Studio's loaded pack, or null while it loads (the frame then waits for it) or after it failed. */
  stickman(): StickmanLoaded | null;
  problem(text: string): void;
}

/** A 2D canvas of a size, offscreen where the page offers it. */
export function makeCanvas(width: number, height: number): OffscreenCanvas | HTMLCanvasElement {
  if (typeof OffscreenCanvas !== 'undefined') return new OffscreenCanvas(width, height);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
}

// Off-screen canvases lent to the studios' drawings and given back for reuse.

import { makeCanvas } from './drawContext';

export const NO_POOL_CANVAS = 'the editor could not make a canvas to draw a stickman scene on';

/** The most spare canvases a pool keeps; any further one given back is shrunk to free its pixels. */
export const POOL_SPARES = 8;

export type PoolCanvas = OffscreenCanvas | HTMLCanvasElement;
export type PoolContext = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;

export interface Lent {
  readonly canvas: PoolCanvas;
  readonly context: PoolContext;
}

function shrink(canvas: PoolCanvas): void {
  canvas.width = 1;
  canvas.height = 1;
}

export class CanvasPool {
  private readonly spares: PoolCanvas[] = [];

  /** A canvas of the size (each side at least 1) with a fresh context: a spare of that size, else the last given back, else a new one. */
  take(width: number, height: number): Lent {
    const w = Math.max(1, Math.floor(width));
    const h = Math.max(1, Math.floor(height));
    let at = this.spares.findIndex((c) => c.width === w && c.height === h);
    if (at < 0) at = this.spares.length - 1;
    const canvas = at >= 0 ? this.spares.splice(at, 1)[0] : makeCanvas(w, h);
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const context = canvas.getContext('2d') as PoolContext | null;
    if (context === null) throw new Error(NO_POOL_CANVAS);
    context.reset();
    return { canvas, context };
  }

  give(canvas: PoolCanvas): void {
    if (this.spares.includes(canvas)) return;
    if (this.spares.length < POOL_SPARES) this.spares.push(canvas);
    else shrink(canvas);
  }

  empty(): void {
    for (const canvas of this.spares) shrink(canvas);
    this.spares.length = 0;
  }

  get spareCount(): number {
    return this.spares.length;
  }
}

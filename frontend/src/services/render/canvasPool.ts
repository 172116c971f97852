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

/**
 * Makes a canvas paint what it was asked to now. A canvas records its drawing and paints it later;
 * until then it holds a snapshot of every canvas it drew from, and drawing into one of those again
 * first copies all of its pixels. Settling the canvas that drew from a pooled one before that one is
 * given back keeps the copy away.
 */
export function settle(context: PoolContext): void {
  context.getImageData(0, 0, 1, 1);
}

/**
 * Scratch canvases that live only while one drawing is painted: all one size, grown in steps to the
 * largest asked, kept apart from the pool's spares (at most as many). Every drawing then finds one of
 * the exact size, and kept tiles of other sizes never make a pool resize it (resizing reallocates the
 * pixels, which costs more than painting a figure). A drawing uses the top-left part it asked for:
 * only that part is cleared, and the context's state is put back when the canvas is given back.
 */
export class ScratchCanvases {
  private readonly spares: Lent[] = [];
  private side: [number, number] = [0, 0];

  constructor(private readonly step = 256) {}

  take(width: number, height: number): Lent {
    const w = Math.max(1, Math.ceil(width));
    const h = Math.max(1, Math.ceil(height));
    const up = (n: number) => Math.ceil(n / this.step) * this.step;
    if (w > this.side[0] || h > this.side[1]) {
      this.side = [Math.max(this.side[0], up(w)), Math.max(this.side[1], up(h))];
      this.empty(false);
    }
    let lent = this.spares.pop();
    if (lent === undefined) {
      const canvas = makeCanvas(this.side[0], this.side[1]);
      const context = canvas.getContext('2d') as PoolContext | null;
      if (context === null) throw new Error(NO_POOL_CANVAS);
      lent = { canvas, context };
    }
    lent.context.save();
    lent.context.clearRect(0, 0, w, h);
    return lent;
  }

  give(lent: Lent): void {
    if (this.spares.some((s) => s.canvas === lent.canvas)) return;
    lent.context.restore();
    if (this.spares.length < POOL_SPARES && lent.canvas.width === this.side[0] && lent.canvas.height === this.side[1]) this.spares.push(lent);
    else shrink(lent.canvas);
  }

  /** Shrinks and drops every spare. */
  empty(forget = true): void {
    for (const { canvas } of this.spares) shrink(canvas);
    this.spares.length = 0;
    if (forget) this.side = [0, 0];
  }

  get spareCount(): number {
    return this.spares.length;
  }
}

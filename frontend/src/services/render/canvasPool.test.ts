import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CanvasPool, NO_POOL_CANVAS, POOL_SPARES } from './canvasPool';

class FakeCanvas {
  static made = 0;
  static contexts = true;
  resets = 0;
  constructor(public width: number, public height: number) {
    FakeCanvas.made += 1;
  }
  getContext(): { reset(): void } | null {
    return FakeCanvas.contexts ? { reset: () => { this.resets += 1; } } : null;
  }
}

describe('CanvasPool', () => {
  beforeEach(() => {
    FakeCanvas.made = 0;
    FakeCanvas.contexts = true;
    vi.stubGlobal('OffscreenCanvas', FakeCanvas);
  });
  afterEach(() => vi.unstubAllGlobals());

  it('reuses a spare of the exact size first, else the last one given back, resized', () => {
    const pool = new CanvasPool();
    const a = pool.take(10, 20).canvas;
    const b = pool.take(30, 40).canvas;
    const c = pool.take(50, 60).canvas;
    pool.give(a);
    pool.give(b);
    pool.give(c);
    expect(pool.take(30, 40).canvas).toBe(b);
    const resized = pool.take(7, 7).canvas;
    expect(resized).toBe(c);
    expect([resized.width, resized.height]).toEqual([7, 7]);
    expect(FakeCanvas.made).toBe(3);
    expect((a as unknown as FakeCanvas).resets).toBe(1);
    expect((b as unknown as FakeCanvas).resets).toBe(2);
  });

  it('keeps at most eight spares and shrinks the rest, and empty shrinks them all', () => {
    const pool = new CanvasPool();
    const lent = Array.from({ length: POOL_SPARES + 2 }, (_, i) => pool.take(100 + i, 100).canvas);
    for (const canvas of lent) pool.give(canvas);
    expect(pool.spareCount).toBe(POOL_SPARES);
    expect(lent.slice(POOL_SPARES).map((c) => [c.width, c.height])).toEqual([[1, 1], [1, 1]]);
    expect(lent[0].width).toBe(100);
    pool.empty();
    expect(pool.spareCount).toBe(0);
    expect(lent.every((c) => c.width === 1 && c.height === 1)).toBe(true);
  });

  it('sides below one become one, and a canvas without a context is refused', () => {
    const pool = new CanvasPool();
    const { canvas } = pool.take(0, -5);
    expect([canvas.width, canvas.height]).toEqual([1, 1]);
    FakeCanvas.contexts = false;
    expect(() => pool.take(4, 4)).toThrow(NO_POOL_CANVAS);
  });
});

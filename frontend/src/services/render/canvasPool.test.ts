import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CanvasPool, NO_POOL_CANVAS, POOL_SPARES, ScratchCanvases } from './canvasPool';

class FakeCanvas {
  static made = 0;
  static contexts = true;
  resets = 0;
  constructor(public width: number, public height: number) {
    FakeCanvas.made += 1;
  }
  /** What was asked of the context, in order. */
  calls: string[] = [];
  private context = {
    reset: () => { this.resets += 1; },
    save: () => this.calls.push('save'),
    restore: () => this.calls.push('restore'),
    clearRect: (...box: number[]) => this.calls.push(`clear ${box.join(' ')}`),
  };
  getContext(): FakeCanvas['context'] | null {
    return FakeCanvas.contexts ? this.context : null;
  }
}

beforeEach(() => {
  FakeCanvas.made = 0;
  FakeCanvas.contexts = true;
  vi.stubGlobal('OffscreenCanvas', FakeCanvas);
});
afterEach(() => vi.unstubAllGlobals());

describe('CanvasPool', () => {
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

describe('ScratchCanvases', () => {
  it('lends canvases of one size, grown in steps to the largest asked, clearing only the part asked for', () => {
    const scratch = new ScratchCanvases(100);
    const a = scratch.take(120, 30);
    const b = scratch.take(50, 250);
    expect([a.canvas.width, a.canvas.height, b.canvas.width, b.canvas.height]).toEqual([200, 100, 200, 300]);
    scratch.give(a);
    expect([a.canvas.width, a.canvas.height]).toEqual([1, 1]);
    scratch.give(b);
    const again = scratch.take(10, 20);
    expect(again.canvas).toBe(b.canvas);
    expect((b.canvas as unknown as FakeCanvas).calls).toEqual(['save', 'clear 0 0 50 250', 'restore', 'save', 'clear 0 0 10 20']);
    expect([FakeCanvas.made, (b.canvas as unknown as FakeCanvas).resets]).toEqual([2, 0]);
  });

  it('keeps at most eight spares, and empty shrinks them all', () => {
    const scratch = new ScratchCanvases();
    const lent = Array.from({ length: POOL_SPARES + 1 }, () => scratch.take(10, 10));
    for (const l of lent) scratch.give(l);
    scratch.give(lent[0]);
    expect(scratch.spareCount).toBe(POOL_SPARES);
    expect(lent.at(-1)!.canvas.width).toBe(1);
    scratch.empty();
    expect(scratch.spareCount).toBe(0);
    expect(lent.every((l) => l.canvas.width === 1)).toBe(true);
  });
});

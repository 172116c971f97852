import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buildPack } from '../../../scripts/stickmanPack.mjs';
import type { RenderLayer } from '../../model/plan/renderPlan';
import { MOTION_MANIFEST, MotionPack } from '../../model/studio/stickman/motionPack';
import { readNpz } from '../../model/studio/stickman/npz';
import { IconProps } from '../../model/studio/stickman/iconProps';
import { GeneratorDrawer } from './generatorDrawer';

const pack = new MotionPack(MOTION_MANIFEST, readNpz(new Uint8Array(buildPack())));

/** A canvas whose context draws nothing and records the clears asked of it. */
class SilentCanvas {
  clears = 0;
  constructor(public width: number, public height: number) {}
  private readonly context = new Proxy({ font: '10px x' } as Record<string | symbol, unknown>, {
    get: (target, name) => {
      if (name === 'clearRect') return () => (this.clears += 1);
      if (name === 'measureText') return (text: string) => ({ width: text.length * 5 });
      if (name === 'getImageData') return (_x: number, _y: number, w: number, h: number) => ({ width: w, height: h, data: new Uint8ClampedArray(4 * w * h) });
      if (name === 'canvas') return this;
      return name in target ? target[name] : () => {};
    },
    set: (target, name, value) => ((target[name] = value), true),
  });
  getContext(): unknown {
    return this.context;
  }
}

/** Pixels as the raster kernel hands them to a canvas: `(data, width, height)` or `(width, height)`. */
class Pixels {
  readonly data: Uint8ClampedArray;
  readonly width: number;
  readonly height: number;
  constructor(a: Uint8ClampedArray | number, b: number, c?: number) {
    [this.data, this.width, this.height] = typeof a === 'number' ? [new Uint8ClampedArray(4 * a * b), a, b] : [a, b, c ?? a.length / 4 / b];
  }
}

beforeEach(() => {
  vi.stubGlobal('OffscreenCanvas', SilentCanvas);
  vi.stubGlobal('ImageData', Pixels);
});
afterEach(() => vi.unstubAllGlobals());

const layer = (time: number): RenderLayer => ({
  kind: 'generator', clipId: 'g', cacheKey: 'k', time,
  scene: {
    studio: 'stickman',
    payload: {
      schema: 'durira.stickman.scene/1', width: 64, height: 36, fps: 30, figure_style: 'classic', palette: 'paper', language: 'en', beat_seconds: 2.6,
      captions: { enabled: false, position: 'bottom', font_size: 'lg' }, cast: [['hero', [188, 78, 44]]],
      scene: { duration_seconds: 2, background: 'paper', camera: 'static', narration: '', characters: [{ id: 'hero', action: 'idle', start: 0, end: 2 }] },
    },
  },
} as unknown as RenderLayer);

const context = { fontReady: () => true, stickman: () => ({ pack, icons: new IconProps(), titles: null }), problem: (text: string) => { throw new Error(text); } };

/** The canvases four frames were drawn into, each cleared once for its frame. */
function drawFour(drawer: GeneratorDrawer): SilentCanvas[] {
  return [0, 1, 2, 3].map((n) => {
    expect(drawer.draw(layer(n / 30), context)).toBe('drawn');
    const canvas = drawer.canvas as unknown as SilentCanvas;
    expect([canvas.width, canvas.height]).toEqual([64, 36]);
    return canvas;
  });
}

describe('GeneratorDrawer', () => {
  it.each([
    ['one canvas by default', undefined, [0, 0, 0, 0]],
    ['three canvases in turn', { canvases: 3, bytes: 1 << 20 }, [0, 1, 2, 0]],
    // Three canvases of 64 × 36 would take more than the bytes allowed: two are used.
    ['as many as the bytes allow', { canvases: 3, bytes: 2 * 4 * 64 * 36 }, [0, 1, 0, 1]],
  ])('draws stickman frames into %s', (_, turns, order) => {
    const drawer = new GeneratorDrawer(undefined, undefined, turns);
    const drawn = drawFour(drawer);
    const distinct = [...new Set(drawn)];
    expect(drawn.map((c) => distinct.indexOf(c))).toEqual(order);
    for (const canvas of distinct) expect(canvas.clears).toBe(order.filter((i) => i === distinct.indexOf(canvas)).length);
    drawer.release();
    expect(drawer.canvas).toBeNull();
    for (const canvas of distinct) expect([canvas.width, canvas.height]).toEqual([1, 1]);
  });
});

import { describe, expect, it } from 'vitest';
import { CanvasPool, type PoolCanvas } from '../../render/canvasPool';
import { TILE_LIMIT, TILE_PIXELS } from '../../../model/studio/stickman/tileCache';
import { type FigureTile, figureTileCache, inkedPart } from './figureTile';

/** A tile of that size whose inked part is a tenth of it: the cache counts the tile's size. */
const canvas = (width: number, height: number): FigureTile =>
  ({ canvas: { width: width / 10, height: height / 10 } as unknown as PoolCanvas, x: 0, y: 0, w: width / 10, h: height / 10, width, height, pieces: null });

describe('the scene player\'s figure tiles', () => {
  it.each([
    ['96 small tiles, then one more', 10, 10, TILE_LIMIT],
    ['tiles of a million pixels', 1000, 1000, 8],
    ['tiles of 1920 × 1080', 1920, 1080, 4],
  ])('never hold more than 96 tiles or 8,294,400 pixels: %s', (_name, w, h, full) => {
    const pool = new CanvasPool();
    const cache = figureTileCache(pool);
    const tiles = Array.from({ length: full + 1 }, () => canvas(w, h));
    tiles.slice(0, full).forEach((t, i) => cache.keep(`k${i}`, t));
    expect([cache.size, cache.pixelCount]).toEqual([full, full * w * h]);
    expect(cache.get('k0')).toBe(tiles[0]);
    cache.keep('last', tiles[full]);
    expect(cache.size).toBeLessThanOrEqual(TILE_LIMIT);
    expect(cache.pixelCount).toBeLessThanOrEqual(TILE_PIXELS);
    expect(cache.get('last')).toBe(tiles[full]);
    expect(cache.get('k0')).toBeUndefined();
    expect(pool.spareCount).toBe(Math.min(8, full));
  });

  it('gives every tile back to the pool when cleared', () => {
    const pool = new CanvasPool();
    const cache = figureTileCache(pool);
    cache.keep('a', canvas(10, 10));
    cache.keep('a', canvas(20, 20));
    cache.keep('b', canvas(10, 10));
    expect([cache.size, cache.pixelCount]).toEqual([2, 500]);
    cache.clear();
    expect([cache.size, cache.pixelCount, pool.spareCount]).toEqual([0, 0, 3]);
  });
});

describe('the inked part of a doubled tile', () => {
  it.each([
    ['one box inside, widened to even pixels', [[3, 5, 9, 10]], [2, 4, 10, 10]],
    ['boxes joined', [[3, 5, 9, 10], [20, 1, 21, 2]], [2, 0, 22, 10]],
    ['cut at the tile', [[-7, -3, 500, 900]], [0, 0, 40, 60]],
    ['a list that fills the canvas', [null], [0, 0, 40, 60]],
    ['nothing inside', [[50, 70, 60, 80]], null],
    ['nothing at all', [], null],
  ] as const)('%s', (_name, boxes, part) => {
    expect(inkedPart(boxes, 20, 30)).toEqual(part);
  });
});

import { describe, expect, it } from 'vitest';
import { CanvasPool, type PoolCanvas } from '../../render/canvasPool';
import { MAX_TILES, MAX_TILE_PIXELS, TileCache } from './tileCache';

const canvas = (width: number, height: number) => ({ width, height }) as unknown as PoolCanvas;
const tile = (width: number, height: number) => ({ canvas: canvas(width, height), x: 0, y: 0, w: width / 2, h: height / 2 });

describe('TileCache', () => {
  it('keeps at most 96 tiles, letting go of the least recently used and giving their canvases back', () => {
    const pool = new CanvasPool();
    const cache = new TileCache(pool);
    const tiles = Array.from({ length: MAX_TILES + 4 }, () => tile(10, 10));
    tiles.slice(0, MAX_TILES).forEach((t, i) => cache.put(`k${i}`, t));
    expect(cache.get('k0')).toBe(tiles[0]);
    for (let i = MAX_TILES; i < tiles.length; i++) cache.put(`k${i}`, tiles[i]);
    expect(cache.size).toBe(MAX_TILES);
    expect(cache.get('k0')).toBe(tiles[0]);
    expect([1, 2, 3, 4].map((i) => cache.get(`k${i}`))).toEqual([undefined, undefined, undefined, undefined]);
    expect(cache.get('k5')).toBe(tiles[5]);
    expect(pool.spareCount).toBe(4);
  });

  it.each([
    ['tiles of a million pixels', 1000, 1000, 8],
    ['tiles of 1920 × 1080', 1920, 1080, 4],
    ['tiles just under the whole budget', 2880, 2880, 1],
  ])('holds no more than 8,294,400 pixels: %s', (_name, w, h, kept) => {
    const cache = new TileCache(new CanvasPool());
    for (let i = 0; i < 12; i++) cache.put(`k${i}`, tile(w, h));
    expect(cache.size).toBe(kept);
    expect(cache.pixelCount).toBe(kept * w * h);
    expect(cache.pixelCount).toBeLessThanOrEqual(MAX_TILE_PIXELS);
    expect(cache.get('k11')).toBeDefined();
  });

  it('refuses a tile larger than the whole budget and keeps the others', () => {
    const cache = new TileCache(new CanvasPool());
    cache.put('small', tile(100, 100));
    expect(cache.put('huge', tile(4000, 2100))).toBe(false);
    expect(cache.get('huge')).toBeUndefined();
    expect(cache.get('small')).toBeDefined();
  });

  it('replaces a key in place and clears everything back into the pool', () => {
    const pool = new CanvasPool();
    const cache = new TileCache(pool);
    cache.put('a', tile(10, 10));
    cache.put('a', tile(20, 20));
    expect(cache.size).toBe(1);
    expect(cache.pixelCount).toBe(400);
    cache.put('b', tile(10, 10));
    cache.clear();
    expect([cache.size, cache.pixelCount, pool.spareCount]).toEqual([0, 0, 3]);
  });
});

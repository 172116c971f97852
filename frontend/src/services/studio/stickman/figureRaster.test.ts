import { describe, expect, it } from 'vitest';
import type { Box, Operation } from '../../../model/studio/stickman/operations';
import { FigureRaster, type RasterTile } from './figureRaster';

const raster = new FigureRaster();
const RED = [200, 30, 20];
/** Paints a doubled list over the doubled part [0, 0, 2w, 2h]. */
const paint = (ops: Operation[], w = 64, h = 64, part: Box = [0, 0, 2 * w, 2 * h]): RasterTile => raster.paint(ops, part)!;
const at = (t: RasterTile, x: number, y: number) => Array.from(t.data.subarray(4 * (y * t.w + x), 4 * (y * t.w + x) + 4));
const alphaArea = (t: RasterTile) => {
  let sum = 0;
  for (let i = 3; i < t.data.length; i += 4) sum += t.data[i];
  return sum / 255;
};

describe('the figure raster', () => {
  it.each<[string, Operation, number]>([
    // areas at the tile's size: the doubled shapes' areas over four
    ['a disc', { kind: 'ellipse', box: [20, 20, 100, 100], fill: RED, outline: null, width: 0 }, (Math.PI * 40 * 40) / 4],
    ['an ellipse outline', { kind: 'ellipse', box: [10, 20, 110, 100], fill: null, outline: RED, width: 8 }, (Math.PI * (50 * 40 - 42 * 32)) / 4],
    ['a square on half pixels', { kind: 'polygon', points: [[11, 11], [71, 11], [71, 71], [11, 71]], fill: RED, outline: null, width: 0 }, (60 * 60) / 4],
    ['a slanted butt-ended line', { kind: 'line', points: [[20, 30], [100, 90]], colour: RED, width: 6, joint: 'mitre' }, (100 * 6) / 4],
    ['a round-ended line', { kind: 'line', points: [[20, 30], [100, 90]], colour: RED, width: 6, joint: 'mitre', ends: 'round' }, (100 * 6 + Math.PI * 9) / 4],
    ['a polygon outline with mitred corners', { kind: 'polygon', points: [[20, 20], [100, 20], [100, 100], [20, 100]], fill: null, outline: RED, width: 4 }, (84 * 84 - 76 * 76) / 4],
  ])('covers %s by its area', (_name, op, area) => {
    // within a percent: where two pieces of one stroke share an edge, their part-covered pixels add up
    expect(Math.abs(alphaArea(paint([op])) / area - 1)).toBeLessThan(0.01);
  });

  it('joins the pieces of one shape: an alpha colour is painted once where its segments overlap', () => {
    const trail = [10, 10, 10, 86];
    const tile = paint([{ kind: 'segments', segments: [[[20, 64], [100, 64]], [[60, 20], [60, 110]]], colour: trail, width: 16 }]);
    let most = 0;
    for (let i = 3; i < tile.data.length; i += 4) most = Math.max(most, tile.data[i]);
    expect(most).toBe(86);
    expect(at(tile, 30, 32)[3]).toBe(86);
  });

  it('erases with a clear colour and erases then paints with a part-clear one', () => {
    const square: Operation = { kind: 'polygon', points: [[0, 0], [128, 0], [128, 128], [0, 128]], fill: RED, outline: null, width: 0 };
    const hole = (alpha: number): Operation => ({ kind: 'ellipse', box: [32, 32, 96, 96], fill: [0, 0, 200, alpha], outline: null, width: 0 });
    expect(at(paint([square, hole(0)]), 32, 32)).toEqual([0, 0, 0, 0]);
    expect(at(paint([square, hole(0)]), 4, 4)).toEqual([...RED, 255]);
    const [r, g, b, a] = at(paint([square, hole(128)]), 32, 32);
    expect([r, g]).toEqual([0, 0]);
    expect(Math.abs(b - 200)).toBeLessThanOrEqual(1);
    expect(a).toBeGreaterThanOrEqual(127);
    expect(a).toBeLessThanOrEqual(129);
  });

  it('composites layers over the base in the order asked, and a layer never composited shows nothing', () => {
    const box = (x: number, colour: number[], target: Operation['target']): Operation =>
      ({ kind: 'polygon', points: [[x, 20], [x + 60, 20], [x + 60, 100], [x, 100]], fill: colour, outline: null, width: 0, target });
    const ops: Operation[] = [box(0, [0, 0, 255], 'behind'), box(40, [255, 0, 0], 'front'), box(60, [0, 255, 0], 'core'),
      { kind: 'composite', target: 'behind' }, { kind: 'composite', target: 'front' }];
    const tile = paint(ops);
    expect(at(tile, 10, 30)).toEqual([0, 0, 255, 255]);
    expect(at(tile, 25, 30)).toEqual([255, 0, 0, 255]);
    expect(at(tile, 45, 30)).toEqual([255, 0, 0, 255]);
    expect(at(tile, 55, 30)).toEqual([0, 0, 0, 0]);
  });

  it('leaves a list with a backdrop fill to the canvas painter', () => {
    expect(raster.paint([{ kind: 'fill', colour: RED }], [0, 0, 64, 64])).toBeNull();
  });

  it('paints the same pixels again after larger and smaller lists, and its pieces hold every painted pixel', () => {
    const big: Operation[] = [{ kind: 'segments', segments: [[[10, 10], [400, 700]], [[400, 10], [20, 690]]], colour: RED, width: 30 }];
    const small: Operation[] = [{ kind: 'ellipse', box: [4, 4, 60, 60], fill: [9, 9, 9], outline: RED, width: 6 }];
    const first = Array.from(paint(small, 40, 40).data);
    const once = paint(big, 220, 360);
    const bigPixels = Array.from(once.data);
    const pieces = once.pieces;
    expect(Array.from(paint(small, 40, 40).data)).toEqual(first);
    expect(Array.from(paint(big, 220, 360).data)).toEqual(bigPixels);
    let outside = 0;
    for (let y = 0; y < 360; y++)
      for (let x = 0; x < 220; x++)
        if (bigPixels[4 * (y * 220 + x) + 3] > 0 && !pieces.some(([x0, y0, x1, y1]) => x >= x0 && x < x1 && y >= y0 && y < y1)) outside++;
    expect(outside).toBe(0);
    expect(pieces.reduce((n, [x0, y0, x1, y1]) => n + (x1 - x0) * (y1 - y0), 0)).toBeLessThan(0.8 * 220 * 360);
  });

  it('paints a part away from the tile\'s corner where the part lies', () => {
    const disc: Operation = { kind: 'ellipse', box: [120, 80, 160, 120], fill: RED, outline: null, width: 0 };
    const tile = raster.paint([disc], [100, 60, 180, 140])!;
    expect([tile.w, tile.h]).toEqual([40, 40]);
    expect(at(tile, 20, 20)).toEqual([...RED, 255]);
    expect(at(tile, 2, 2)).toEqual([0, 0, 0, 0]);
  });
});

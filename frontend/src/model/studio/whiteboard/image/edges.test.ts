import { describe, expect, it } from 'vitest';
import { findContours } from './contours';
import { drawLine, fillCircle, fillPolygon } from './draw';
import { blankImage, type GrayImage } from './gray';
import { close, connectedComponents, dilate, distanceTransform, erode, floodFill } from './regions';
import { resize } from './resize';

const setPixels = (w: number, h: number, pts: [number, number][]): GrayImage => {
  const img = blankImage(w, h);
  for (const [x, y] of pts) img.data[y * w + x] = 255;
  return img;
};
const setColumns = (img: GrayImage, y: number): number[] =>
  Array.from({ length: img.width }, (_, x) => x).filter((x) => img.data[y * img.width + x] !== 0);

describe('image routine edges', () => {
  it('dilating one pixel gives a 3 × 3 square, cut at the edge', () => {
    expect(Array.from(dilate(setPixels(5, 5, [[2, 2]]), 3).data)).toEqual([
      0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0,
    ]);
    expect(Array.from(dilate(setPixels(3, 2, [[0, 0]]), 3).data)).toEqual([255, 255, 0, 255, 255, 0]);
  });

  it('flood fill from a pixel already of the new value changes nothing', () => {
    const img = setPixels(4, 4, [[1, 1]]);
    const before = img.data.slice();
    expect(floodFill(img, 0, 0, 0)).toBe(0);
    expect(img.data).toEqual(before);
    expect(floodFill(img, 0, 0, 9)).toBe(15);
  });

  it('diagonal pixels are two components with 4 neighbours and one with 8', () => {
    const img = setPixels(3, 3, [[0, 0], [1, 1]]);
    expect(connectedComponents(img, 4).count).toBe(3);
    expect(connectedComponents(img, 8).count).toBe(2);
  });

  it('8-connected labels follow the 2 × 2 block order', () => {
    // (3, 0) comes first in raster order, but (0, 1) shares the first block.
    const img = setPixels(4, 2, [[3, 0], [0, 1]]);
    const { labels } = connectedComponents(img, 8);
    expect(labels[1 * 4 + 0]).toBe(1);
    expect(labels[3]).toBe(2);
    expect(connectedComponents(img, 4).labels[3]).toBe(1);
  });

  it('a ring lists its hole first; external mode gives only the outer border', () => {
    const ring = blankImage(5, 5);
    for (let y = 0; y < 5; y++) for (let x = 0; x < 5; x++) if (x === 0 || y === 0 || x === 4 || y === 4) ring.data[y * 5 + x] = 1;
    const list = findContours(ring, 'list', 'simple');
    expect(list).toHaveLength(2);
    expect(list[0]).toContainEqual([1, 0]);
    expect(list[1][0]).toEqual([0, 0]);
    expect(findContours(ring, 'external', 'simple')).toEqual([list[1]]);
    expect(findContours(setPixels(3, 3, [[1, 1]]), 'list', 'none')).toEqual([[[1, 1]]]);
  });

  it('nearest resize of 4 × 4 to 2 × 2 takes columns and rows 1 and 3', () => {
    const data = Uint8Array.from({ length: 16 }, (_, i) => i);
    expect(Array.from(resize({ width: 4, height: 4, channels: 1, data }, 2, 2, 'nearest').data)).toEqual([5, 7, 13, 15]);
  });

  it('a fully transparent image resizes to zero bytes, colour included', () => {
    const data = new Uint8Array(6 * 6 * 4);
    for (let i = 0; i < data.length; i += 4) data.set([200, 100, 50, 0], i);
    const out = resize({ width: 6, height: 6, channels: 4, data }, 3, 4, 'lanczos');
    expect(out.data.every((v) => v === 0)).toBe(true);
  });

  it('thick vertical lines: thickness 3 fills columns 3..7 with round caps, thickness 2 columns 4..6', () => {
    const three = blankImage(12, 16);
    drawLine(three, [5, 5], [5, 10], 255, 3);
    expect(setColumns(three, 7)).toEqual([3, 4, 5, 6, 7]);
    // The caps of radius 2 reach two rows beyond each end.
    expect([2, 3, 4, 11, 12, 13].map((y) => setColumns(three, y))).toEqual([[], [5], [4, 5, 6], [4, 5, 6], [5], []]);
    const two = blankImage(12, 16);
    drawLine(two, [5, 5], [5, 10], 255, 2);
    expect(setColumns(two, 7)).toEqual([4, 5, 6]);
    expect([3, 4, 11, 12].map((y) => setColumns(two, y))).toEqual([[], [5], [5], []]);
  });

  it('empty and oversized images draw nothing and never hang', () => {
    expect(blankImage(20000, 20000)).toEqual({ width: 0, height: 0, data: new Uint8Array(0) });
    const empty = blankImage(0, 0);
    drawLine(empty, [0, 0], [10, 10], 255, 5);
    fillPolygon(empty, [[0, 0], [5, 0], [0, 5]], 255);
    fillCircle(empty, [0, 0], 3, 255);
    expect(findContours(empty, 'list', 'none')).toEqual([]);
    expect(connectedComponents(empty, 8).count).toBe(1);
    expect(dilate(empty, 23).data.length).toBe(0);
    expect(resize({ width: 0, height: 0, channels: 4, data: new Uint8Array(0) }, 10, 10, 'bicubic').width).toBe(0);
    expect(resize({ width: 2, height: 2, channels: 1, data: new Uint8Array(4) }, 20000, 20000, 'bicubic').width).toBe(0);
    const img = blankImage(8, 8);
    fillCircle(img, [4, 4], 1e12, 7);
    expect(img.data.every((v) => v === 7)).toBe(true);
    fillPolygon(img, [[-1e15, -1e15], [1e15, 0], [Number.NaN, 4]], 3);
    drawLine(img, [-1e15, 3], [1e15, 3], 9, 1e9);
    expect(img.data.includes(9)).toBe(true);
  });

  it('an image claiming 20,000 × 20,000 pixels, or sides that are not whole, is refused without allocating it', () => {
    // What a caller could hand over without the pixels: the sizes alone would ask for gigabytes.
    const claims: GrayImage[] = [
      { width: 20000, height: 20000, data: new Uint8Array(16) },
      { width: 3.5, height: 2, data: new Uint8Array(16) },
      { width: 4, height: 4, data: new Uint8Array(3) },
    ];
    for (const huge of claims) {
      for (const op of [dilate, erode, close]) expect(op(huge, 23)).toEqual({ width: 0, height: 0, data: new Uint8Array(0) });
      expect(connectedComponents(huge, 8)).toEqual({ count: 1, labels: new Int32Array(0), stats: [{ left: 0, top: 0, width: 0, height: 0, area: 0 }] });
      expect(distanceTransform(huge)).toEqual(new Float32Array(0));
      expect(findContours(huge, 'list', 'none')).toEqual([]);
      expect(floodFill(huge, 0, 0, 9)).toBe(0);
      expect(huge.data.every((v) => v === 0)).toBe(true);
    }
    const picture = { width: 20000, height: 20000, channels: 4, data: new Uint8Array(64) };
    expect(resize(picture, 100, 100, 'lanczos')).toEqual({ width: 0, height: 0, channels: 4, data: new Uint8Array(0) });
    expect(resize(picture, 100, 100, 'nearest').width).toBe(0);
  });

  it('a destination of another size is refused and left as it was', () => {
    const img = setPixels(5, 4, [[2, 2]]);
    const wrong: GrayImage[] = [blankImage(4, 5), blankImage(5, 3), { width: 5, height: 4, data: new Uint8Array(19) }];
    for (const dst of wrong) {
      for (const op of [dilate, erode, close]) expect(() => op(img, 3, dst)).toThrow(RangeError);
      expect(dst.data.every((v) => v === 0)).toBe(true);
    }
    expect(() => connectedComponents(img, 8, new Int32Array(19))).toThrow(RangeError);
  });

  it('windows of any size, even past the image or not whole, dilate as the widest window does', () => {
    const img = setPixels(7, 5, [[3, 2]]);
    const whole = dilate(img, 15).data;
    expect(whole.every((v) => v === 255)).toBe(true);
    expect(dilate(img, 1e9).data).toEqual(whole);
    expect(dilate(img, Infinity).data).toEqual(whole);
    expect(erode(img, Number.NaN).data).toEqual(img.data);
    expect(dilate(img, 3.9).data).toEqual(dilate(img, 3).data);
  });
});

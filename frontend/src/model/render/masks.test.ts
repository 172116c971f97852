import { describe, expect, test } from 'vitest';
import type { ClipMask } from '../document/project';
import { featherBlur, maskCanvasSize, maskFont, maskNumbers, maskText, starPointCount, traceMaskShape, wipeRectangle, type ShapePath } from './masks';

const mask = (type: ClipMask['type'], params: ClipMask['params'] = {}): ClipMask => ({ type, params, feather: 0, inverted: false });

describe('masks', () => {
  test('numbers are clamped and unreadable ones take their defaults', () => {
    expect(maskNumbers(mask('circle', { size: 5, x: Number.NaN, rotation: -400 }))).toEqual({ x: 0.5, y: 0.5, rotation: -180, size: 2 });
    expect(maskNumbers(mask('star', { points: '7' }))).toMatchObject({ points: 5, size: 0.6 });
  });

  test.each([
    [20, 12],
    [2.6, 3],
    [7.4, 7],
  ])('a star of %d points draws %d', (points, drawn) => {
    expect(starPointCount(points)).toBe(drawn);
    const moves: string[] = [];
    const path = new Proxy({}, { get: (_, name) => () => moves.push(String(name)) }) as ShapePath;
    traceMaskShape(path, 'star', maskNumbers(mask('star', { points })), 100, 100);
    expect(moves.filter((m) => m === 'moveTo' || m === 'lineTo')).toHaveLength(2 * drawn);
  });

  test.each([
    ['a 1920 × 1080 layer at scale 1', 1920, 1080, 1, { width: 1024, height: 576 }],
    ['a small layer', 40, 20, 1, { width: 64, height: 32 }],
    ['an upright layer at twice the density', 300, 600, 2, { width: 512, height: 1024 }],
    ['a thumbnail', 160, 90, 1, { width: 256, height: 144 }],
  ])('the mask canvas of %s', (_, w, h, scale, size) => {
    expect(maskCanvasSize(w, h, scale)).toEqual(size);
  });

  test('a feather of 1000 on a 1024 × 576 canvas blurs by 288 pixels; small ones not at all', () => {
    expect(featherBlur(1000, 1024, 576) * 2).toBe(576);
    expect(featherBlur(5000, 1024, 576)).toBe(288);
    expect(featherBlur(0.5, 1024, 576)).toBe(0);
    expect(featherBlur(-3, 1024, 576)).toBe(0);
  });

  test('the text of a text mask and its face', () => {
    expect(maskText(mask('text', { text: '  Big \n  news  ' }))).toBe('Big news');
    expect(maskText(mask('text'))).toBe('TEXT');
    expect(maskText(mask('text', { text: '' }))).toBe('');
    expect(maskFont(mask('text', { font: 'Oswald' }))).toEqual({ family: 'Oswald', weight: 700 });
    expect(maskFont(mask('text', { font: 'Comic' }))).toEqual({ family: 'Anton', weight: 400 });
  });

  test.each([
    ['no wipe', null, null],
    ['a wipe that covers everything', { left: 0, top: 0, right: 1, bottom: 1 }, null],
    ['a closed wipe', { left: 0.5, top: 0, right: 0.5, bottom: 1 }, { x: 50, y: 0, width: 0, height: 100 }],
    ['a half wipe, clamped to the bounds', { left: -1, top: 0.25, right: 0.5, bottom: 2 }, { x: 0, y: 25, width: 50, height: 75 }],
  ])('%s', (_, wipe, rect) => {
    expect(wipeRectangle(wipe, 0, 0, 100, 100)).toEqual(rect);
  });
});

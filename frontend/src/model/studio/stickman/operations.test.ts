import { describe, expect, it } from 'vitest';
import { type Box, type Operation, coverRows, operationBounds } from './operations';

describe('operationBounds', () => {
  it.each<[string, Operation[], [string, unknown][]]>([
    ['a straight line grows by half its width and a pixel', [{ kind: 'line', points: [[10, 10], [30, 20.5]], colour: [0, 0, 0], width: 4, joint: 'mitre' }], [['layer', [7, 7, 33, 24]]]],
    ['a bent mitred line may reach ten half widths out', [{ kind: 'line', points: [[10, 10], [30, 20], [10, 30]], colour: [0, 0, 0], width: 2, joint: 'mitre' }], [['layer', [-1, -1, 41, 41]]]],
    ['a rounded bend only half the width', [{ kind: 'line', points: [[10, 10], [30, 20], [10, 30]], colour: [0, 0, 0], width: 2, joint: 'curve' }], [['layer', [8, 8, 32, 32]]]],
    ['an unoutlined polygon its points', [{ kind: 'polygon', points: [[1, 2], [5, 2], [3, 9]], fill: [0, 0, 0], outline: null, width: 0, target: 'core' }], [['core', [0, 1, 6, 10]]]],
    ['ellipses and rectangles their boxes, rectangles with their last row', [
      { kind: 'ellipse', box: [0, 0, 10, 10], fill: [0, 0, 0], outline: null, width: 0, target: 'front' },
      { kind: 'rectangle', box: [20, 20, 30, 30], fill: [0, 0, 0], outline: null, width: 0, target: 'front' },
    ], [['front', [-1, -1, 32, 32]]]],
    ['a fill takes the whole canvas', [{ kind: 'ellipse', box: [0, 0, 10, 10], fill: [0, 0, 0], outline: null, width: 0 }, { kind: 'fill', colour: [1, 2, 3] }], [['layer', null]]],
  ])('%s', (_name, ops, boxes) => {
    expect([...operationBounds(ops)]).toEqual(boxes);
  });
});

describe('coverRows', () => {
  it.each<[string, Box[], Box, number, number, Box[]]>([
    ['one box in rows of the clip', [[5, 3, 9, 14]], [0, 0, 20, 20], 8, 1, [[5, 0, 9, 8], [5, 8, 9, 16]]],
    ['spans apart stay apart, near ones join', [[0, 0, 4, 4], [30, 0, 34, 4], [6, 2, 8, 6]], [0, 0, 40, 8], 8, 1, [[0, 0, 8, 8], [30, 0, 34, 8]]],
    ['cut at the clip, edges on even pixels', [[-5, 1, 7, 3]], [2, 0, 40, 4], 4, 2, [[2, 0, 8, 4]]],
    ['a box outside the clip covers nothing', [[50, 50, 60, 60]], [0, 0, 40, 40], 8, 1, []],
  ])('%s', (_name, boxes, clip, row, snap, cover) => {
    expect(coverRows(boxes, clip, row, snap)).toEqual(cover);
  });
});

import { describe, expect, it } from 'vitest';
import { type Operation, operationBounds } from './operations';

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

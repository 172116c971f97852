import { describe, expect, test } from 'vitest';
import { COLOUR_FILTERS } from './colourFilters';
import { bakeLut, chainOf, type Step } from './colourOps';

/** The table worked out colour by colour through the chain. */
function pointByPoint(steps: readonly Step[], size: number): Uint8Array {
  const run = chainOf(steps);
  const data = new Uint8Array(size ** 3 * 4);
  const top = size - 1;
  for (let g = 0, at = 0; g < size; g += 1) {
    for (let b = 0; b < size; b += 1) {
      for (let r = 0; r < size; r += 1, at += 4) {
        const c = run([r / top, g / top, b / top]);
        data.set([...c.map((v) => Math.round(v * 255)), 255], at);
      }
    }
  }
  return data;
}

/** The largest difference between two tables, and how many bytes differ. */
function apart(a: Uint8Array, b: Uint8Array): { most: number; bytes: number } {
  let most = 0;
  let bytes = 0;
  for (let i = 0; i < a.length; i += 1) {
    const d = Math.abs(a[i] - b[i]);
    if (d > 0) bytes += 1;
    most = Math.max(most, d);
  }
  return { most, bytes };
}

describe('baking a filter table', () => {
  test('every filter bakes to the chain worked out colour by colour, within one step on a rounding edge', () => {
    const off: string[] = [];
    for (const filter of COLOUR_FILTERS) {
      const { most, bytes } = apart(bakeLut(filter.steps), pointByPoint(filter.steps, 33));
      // A value read between table entries may fall on the other side of a rounding edge, seldom.
      if (most > 1 || bytes > 33 ** 3 * 0.001) off.push(`${filter.key}: ${bytes} bytes apart, by up to ${most}`);
    }
    expect(off).toEqual([]);
  }, 60000);

  test.each([
    ['steps on each channel alone, exact', [['whiteBalance', 0.4, -0.2], ['curve', [[0, 0.1], [0.6, 0.5], [1, 1]]], ['exposure', 0.7]]],
    ['channel steps after a mixing step, through tables', [['saturation', 1.6], ['exposure', -0.8], ['contrast', 0.6], ['channelCurves', [[0, 0], [1, 0.8]], null, [[0.2, 0], [1, 1]]]]],
    ['steps that push colours far out of range', [['channelMix', [3, -1, 0], [0, 2.5, -1], [-2, 0, 3]], ['exposure', 1.5], ['fade', 0.2]]],
    ['hue steps', [['hueCurve', [[0, 40], [120, -30], [240, 10]]], ['satByHue', [[60, 0.2], [200, 1.8]]], ['keepHue', 200, 30, 1]]],
  ] as [string, Step[]][])('%s, at other sizes too', (_, steps) => {
    for (const size of [2, 17, 33]) {
      const { most, bytes } = apart(bakeLut(steps, size), pointByPoint(steps, size));
      expect(most).toBeLessThanOrEqual(1);
      expect(bytes).toBeLessThanOrEqual(Math.max(2, size ** 3 * 0.001));
    }
  });
});

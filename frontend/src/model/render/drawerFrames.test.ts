import { expect, test } from 'vitest';
import { stillFrame, stripFrames } from './drawerFrames';

test.each([
  ['an effect', undefined, 6, [0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22]],
  ['an animation coming in', 'in', 9, [1, 3, 4, 6, 8, 9, 11, 13, 14, 16, 18, 19]],
  ['an animation going out', 'out', 31, [21, 23, 24, 26, 28, 29, 31, 33, 34, 36, 38, 39]],
  ['an animation throughout', 'loop', 6, [1, 3, 4, 6, 8, 9, 11, 13, 14, 16, 18, 19]],
] as const)('the thumbnail frames of %s', (_, phase, still, strip) => {
  const look = { animation: phase === undefined ? undefined : { phase } };
  expect(stillFrame(look)).toBe(still);
  expect(stripFrames(look)).toEqual(strip);
});

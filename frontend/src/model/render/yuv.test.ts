import { expect, test } from 'vitest';
import { planesFit, yuvRows } from './yuv';

const apply = (rows: ReturnType<typeof yuvRows>, y: number, u: number, v: number) => rows.map((r) => r[0] * y + r[1] * u + r[2] * v + r[3]);

test.each([
  ['limited BT.709 white', 'bt709', false, [235, 128, 128], [1, 1, 1]],
  ['limited BT.709 black', 'bt709', false, [16, 128, 128], [0, 0, 0]],
  ['limited BT.709 red', 'bt709', false, [63, 102, 240], [1, 0, 0]],
  ['full-range BT.601 blue', 'smpte170m', true, [29, 255.5, 107], [0, 0, 1]],
  ['an unknown matrix reads as BT.709', 'weird', false, [173, 42, 26], [0, 1, 0]],
  ['an untagged small frame reads as BT.601', null, false, [145, 54, 34], [0, 1, 0]],
] as const)('%s', (_, matrix, full, [y, u, v], rgb) => {
  apply(yuvRows(matrix, full, 180), y / 255, u / 255, v / 255).forEach((c, i) => expect(c).toBeCloseTo(rgb[i], 1));
});

test('only I420 with sides the planes can take goes up as planes', () => {
  expect(planesFit('I420', 1920, 1080)).toBe(true);
  expect(planesFit('NV12', 1920, 1080)).toBe(false);
  expect(planesFit('I420', 1918, 1080)).toBe(false);
  expect(planesFit('I420', 1920, 1081)).toBe(false);
});

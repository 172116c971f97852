import { expect, test } from 'vitest';
import { halveI420, halvesFit, planesFit, tightOffsets, yuvRows } from './yuv';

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

test('planes halve only when the halved sides still go up as planes', () => {
  expect(halvesFit('I420', 1920, 1080)).toBe(true);
  expect(halvesFit('I420', 1280, 720)).toBe(true);
  expect(halvesFit('I420', 1912, 1080)).toBe(false);
  expect(halvesFit('I420', 1920, 1078)).toBe(false);
  expect(halvesFit('I420', 1920, 1084)).toBe(true);
  expect(halvesFit('NV12', 1920, 1080)).toBe(false);
});

test('halving I420 averages each 2×2 block of every plane, rounded, into tight planes a quarter the size', () => {
  const [width, height] = [8, 4];
  const source = new Uint8Array((width * height * 3) / 2);
  const [, u, v] = tightOffsets(width, height);
  // Y: the column number times 10 plus the row; U: 100 + a step per column; V: 200 at the top, 250 below.
  for (let row = 0; row < height; row += 1) for (let x = 0; x < width; x += 1) source[row * width + x] = x * 10 + row;
  for (let row = 0; row < height / 2; row += 1) {
    for (let x = 0; x < width / 2; x += 1) {
      source[u + row * (width / 2) + x] = 100 + x;
      source[v + row * (width / 2) + x] = row === 0 ? 200 : 250;
    }
  }
  const target = new Uint8Array(source.length / 4).fill(7);
  halveI420(source, width, height, target);
  // Y blocks: (10x + r) over x in {2c, 2c+1}, r in {2k, 2k+1} = 20c + 5 + 2k + 0.5, rounded up.
  expect([...target.subarray(0, 8)]).toEqual([6, 26, 46, 66, 8, 28, 48, 68]);
  const [, hu, hv] = tightOffsets(width / 2, height / 2);
  expect(hu).toBe(8);
  // U blocks: (100 + 100 + 101 + 101) / 4 = 100.5 → 101, and (102 + 103) → 102.5 → 103; V: (200 + 250) / 2 = 225.
  expect([...target.subarray(hu, hv)]).toEqual([101, 103]);
  expect([...target.subarray(hv)]).toEqual([225, 225]);
});

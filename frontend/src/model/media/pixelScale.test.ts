import { describe, expect, it } from 'vitest';
import { frameToRgba, planesOf, readsFormat, scalePlane, tapsFor, turnRgba, type FrameLayout } from './pixelScale';

const scaled = (values: number[], from: [number, number], to: [number, number], shift = 0, deep = false) => {
  const data = deep ? Uint16Array.from(values) : Uint8Array.from(values);
  const out = new Uint8Array(to[0] * to[1]);
  scalePlane({ data, offset: 0, stride: from[0], step: 1, width: from[0], height: from[1] }, { data: out, offset: 0, stride: to[0], step: 1, width: to[0], height: to[1] }, shift);
  return [...out];
};

describe('area taps', () => {
  it.each([[3840, 1280], [1920, 142], [1080, 80], [1001, 720], [160, 320], [7, 3], [1, 5], [5, 1]])('%i to %i weigh 1 in all', (from, to) => {
    const { count, most, weights, first } = tapsFor(from, to);
    for (let i = 0; i < to; i++) {
      let sum = 0;
      for (let k = 0; k < most; k++) sum += weights[i * most + k];
      expect(sum).toBe(4096);
      expect(first[i]).toBeGreaterThanOrEqual(0);
      expect(first[i] + count[i]).toBeLessThanOrEqual(from);
    }
  });

  it('a third of the size averages three samples alike', () => {
    const { count, weights, most } = tapsFor(3840, 1280);
    expect(count[5]).toBe(3);
    expect([...weights.slice(5 * most, 5 * most + 3)].every((w) => Math.abs(w - 4096 / 3) <= 1)).toBe(true);
  });
});

describe('scaling a plane', () => {
  it.each([
    ['halving averages each 2×2 block', [10, 20, 30, 50, 30, 40, 70, 90], [4, 2], [2, 1], [25, 60]],
    ['a third averages each 3×1 run', [0, 3, 6, 9, 9, 9], [6, 1], [2, 1], [3, 9]],
    ['an even colour stays even when enlarged', [77, 77, 77, 77], [2, 2], [5, 3], Array(15).fill(77)],
    ['an even colour stays even when shrunk by an odd ratio', Array(7 * 5).fill(200), [7, 5], [3, 2], Array(6).fill(200)],
    ['enlarging blends the two nearest', [0, 100], [2, 1], [4, 1], [0, 25, 75, 100]],
  ])('%s', (_case, values, from, to, expected) => {
    expect(scaled(values, from as [number, number], to as [number, number])).toEqual(expected);
  });

  it('10-bit samples lose their two low bits', () => {
    expect(scaled([1023, 1023, 512, 512], [2, 2], [1, 1], 2, true)).toEqual([192]);
  });

  it('reads one half of interleaved chroma', () => {
    const out = new Uint8Array(2);
    scalePlane({ data: Uint8Array.from([1, 100, 3, 100, 5, 200, 7, 200]), offset: 1, stride: 8, step: 2, width: 4, height: 1 },
      { data: out, offset: 0, stride: 2, step: 1, width: 2, height: 1 });
    expect([...out]).toEqual([100, 200]);
  });
});

const i420 = (width: number, height: number, y: number, u: number, v: number): [Uint8Array, FrameLayout] => {
  const cw = Math.ceil(width / 2);
  const ch = Math.ceil(height / 2);
  const bytes = new Uint8Array(width * height + 2 * cw * ch);
  bytes.fill(y, 0, width * height);
  bytes.fill(u, width * height, width * height + cw * ch);
  bytes.fill(v, width * height + cw * ch);
  const planes = [{ offset: 0, stride: width }, { offset: width * height, stride: cw }, { offset: width * height + cw * ch, stride: cw }];
  return [bytes, { format: 'I420', width, height, planes }];
};

describe('frames to RGBA', () => {
  it.each([
    ['limited-range black', [16, 128, 128], 'bt709', false, [0, 0, 0]],
    ['limited-range white', [235, 128, 128], 'bt709', false, [255, 255, 255]],
    ['full-range grey', [128, 128, 128], 'smpte170m', true, [128, 128, 128]],
    ['BT.709 red', [63, 102, 240], 'bt709', false, [255, 0, 0]],
    ['BT.601 red', [81, 90, 240], 'smpte170m', false, [255, 0, 0]],
  ])('%s', (_case, [y, u, v], matrix, fullRange, rgb) => {
    const [bytes, layout] = i420(6, 4, y, u, v);
    const out = frameToRgba(bytes, layout, 3, 2, matrix as string, fullRange as boolean);
    for (let i = 0; i < 6; i++) {
      [0, 1, 2].forEach((c) => expect(Math.abs(out[i * 4 + c] - (rgb as number[])[c])).toBeLessThanOrEqual(2));
      expect(out[i * 4 + 3]).toBe(255);
    }
  });

  it('takes BGRA colours in their order', () => {
    const bytes = Uint8Array.from([10, 20, 30, 255, 10, 20, 30, 255]);
    expect([...frameToRgba(bytes, { format: 'BGRA', width: 2, height: 1, planes: [{ offset: 0, stride: 8 }] }, 1, 1, null, true)]).toEqual([30, 20, 10, 255]);
  });

  it('finds NV12 chroma interleaved in one plane', () => {
    const bytes = new Uint8Array(4 * 2 + 4);
    const { planes } = planesOf(bytes, { format: 'NV12', width: 4, height: 2, planes: [{ offset: 0, stride: 4 }, { offset: 8, stride: 4 }] });
    expect(planes.map((p) => [p.offset, p.step, p.width, p.height])).toEqual([[0, 1, 4, 2], [8, 2, 2, 1], [9, 2, 2, 1]]);
  });

  it.each([['I420', true], ['I420P10', true], ['I444AP12', true], ['NV12', true], ['BGRX', true], ['I420P16', false], [null, false]])(
    'reads %s: %s', (format, reads) => expect(readsFormat(format)).toBe(reads));
});

describe('turning pictures', () => {
  // Pixels 1 2 3 / 4 5 6 as one byte each of their RGBA words.
  const picture = () => Uint8ClampedArray.from([1, 2, 3, 4, 5, 6].flatMap((n) => [n, 0, 0, 255]));
  it.each([
    [90, false, 2, 3, [4, 1, 5, 2, 6, 3]],
    [180, false, 3, 2, [6, 5, 4, 3, 2, 1]],
    [270, false, 2, 3, [3, 6, 2, 5, 1, 4]],
    [0, true, 3, 2, [3, 2, 1, 6, 5, 4]],
  ])('a quarter turn count of %i, mirrored %s', (rotation, flip, width, height, order) => {
    const out = turnRgba(picture(), 3, 2, rotation as 0 | 90 | 180 | 270, flip as boolean);
    expect([out.width, out.height]).toEqual([width, height]);
    expect([...out.pixels].filter((_, i) => i % 4 === 0)).toEqual(order);
  });
});

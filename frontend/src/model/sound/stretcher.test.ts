import { describe, expect, test } from 'vitest';
import { Stretcher, type StretchMode } from './stretcher';

const RATE = 48000;

function sine(hz: number, seconds: number, amplitude = 0.5): Float32Array {
  return Float32Array.from({ length: Math.round(seconds * RATE) }, (_, k) => amplitude * Math.sin((2 * Math.PI * hz * k) / RATE));
}

/** Rising zero crossings per second over the samples. */
function frequency(data: Float32Array): number {
  const crossings: number[] = [];
  for (let k = 1; k < data.length; k += 1) {
    if (data[k - 1] < 0 && data[k] >= 0) crossings.push(k - 1 + data[k - 1] / (data[k - 1] - data[k]));
  }
  return ((crossings.length - 1) * RATE) / (crossings[crossings.length - 1] - crossings[0]);
}

function rms(data: Float32Array, from: number, to: number): number {
  let sum = 0;
  for (let k = from; k < to; k += 1) sum += data[k] * data[k];
  return Math.sqrt(sum / (to - from));
}

/** Feeds the source in 0.1 s pieces and takes 0.1 s pieces out until `total` output samples exist. */
function stretch(mode: StretchMode, source: Float32Array, positionAt: (n: number) => number, total: number): Float32Array {
  const s = new Stretcher(mode, RATE, 2, positionAt);
  const out = new Float32Array(total);
  const piece = RATE / 10;
  let fed = 0;
  let made = 0;
  while (made < total) {
    const n = Math.min(piece, total - made);
    const got = s.produce(n);
    if (got === null) {
      if (fed < source.length) {
        const part = source.subarray(fed, fed + piece);
        s.feed([part, part], fed);
        fed += part.length;
      } else s.end();
      continue;
    }
    if (got[0].some((x, k) => x !== got[1][k])) throw new Error('the channels were stretched apart');
    out.set(got[0], made);
    made += n;
  }
  return out;
}

describe('the stretcher', () => {
  test('constants follow the sample rate', () => {
    const s = new Stretcher('pitch', RATE, 1, (n) => n);
    expect([s.hop, s.frame, s.tolerance]).toEqual([960, 1920, 720]);
    expect(new Stretcher('pitch', 400, 1, (n) => n).hop).toBe(16);
  });

  test.each([
    // mode, speed, heard frequency of a 440 Hz tone
    ['rate', 2, 880],
    ['rate', 0.5, 220],
    ['pitch', 2, 440],
    ['pitch', 0.5, 440],
    ['pitch', 1.37, 440],
  ] as const)('%s mode at speed %d turns 440 Hz into %d Hz, evenly loud', { timeout: 30000 }, (mode, speed, heard) => {
    const source = sine(440, 2.3);
    const out = stretch(mode, source, (n) => n * speed, RATE);
    const middle = out.subarray(RATE / 10, out.length - RATE / 10);
    expect(frequency(middle)).toBeCloseTo(heard, 0);
    // 50 ms blocks keep the tone's level: no gaps, no doubled overlaps.
    for (let k = RATE / 10; k + 2400 < out.length - RATE / 10; k += 2400) expect(rms(out, k, k + 2400)).toBeCloseTo(0.5 / Math.SQRT2, 1);
  });

  test('rate mode at speed 1 gives the source back', () => {
    const source = sine(300, 1);
    const out = stretch('rate', source, (n) => n, RATE / 2);
    for (let k = 0; k < out.length; k += 97) expect(out[k]).toBeCloseTo(source[k], 6);
  });

  test('a gap in the input reads as silence and an overlap is dropped', () => {
    const s = new Stretcher('rate', RATE, 1, (n) => n);
    s.feed([new Float32Array(100).fill(1)], 0);
    s.feed([new Float32Array(100).fill(2)], 200);
    s.feed([new Float32Array(100).fill(3)], 250);
    s.end();
    const out = s.produce(400)![0];
    expect([out[50], out[150], out[250], out[320], out[360]]).toEqual([1, 0, 2, 3, 0]);
  });

  test('output waits until the input reaches far enough, unless it has ended', () => {
    const s = new Stretcher('pitch', RATE, 1, (n) => n);
    s.feed([sine(440, 0.05)], 0);
    expect(s.produce(480)).toBeNull();
    s.end();
    expect(s.produce(480)![0].length).toBe(480);
  });

  test('a long stretch keeps only what it still needs', () => {
    const s = new Stretcher('pitch', RATE, 1, (n) => n * 1.5);
    const piece = sine(440, 0.1);
    let fed = 0;
    for (let made = 0; made < 20 * RATE; ) {
      if (s.produce(4800) === null) {
        s.feed([piece], fed);
        fed += piece.length;
      } else made += 4800;
    }
    const held = (s as unknown as { held: number }).held;
    expect(held).toBeLessThan(RATE);
  });
});

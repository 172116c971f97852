import { describe, expect, test } from 'vitest';
import { MonoResampler } from './monoResampler';

const tone = (hz: number, rate: number, length: number, from = 0) => Float32Array.from({ length }, (_, k) => Math.sin((2 * Math.PI * hz * (k + from)) / rate));
const rms = (x: Float32Array) => Math.sqrt(x.reduce((s, v) => s + v * v, 0) / x.length);

function resampled(input: Float32Array, fromRate: number, toRate: number, start: number, length: number, pieces = [input.length]): Float32Array {
  const r = new MonoResampler(fromRate, toRate, start, length);
  let at = 0;
  for (let i = 0; at < input.length; i += 1) {
    const n = pieces[i % pieces.length];
    r.push(input.subarray(at, at + n));
    at += n;
  }
  return r.finish();
}

describe('taking one channel to another rate', () => {
  test.each([
    [44100, 22050, 0],
    [48000, 22050, 0],
    [44100, 22050, 1234.5],
    [32000, 22050, 77.25],
    [22050, 22050, 10],
  ])('a 1 kHz tone from %i Hz to %i Hz, from source sample %d, keeps its level and its time', (fromRate, toRate, start) => {
    const length = toRate;
    const out = resampled(tone(1000, fromRate, 2 * fromRate), fromRate, toRate, start, length);
    // Away from the ends, each kept sample is the tone at its own time.
    const want = Float32Array.from({ length }, (_, n) => Math.sin((2 * Math.PI * 1000 * (start + (n * fromRate) / toRate)) / fromRate));
    let most = 0;
    for (let n = 100; n < length - 100; n += 1) most = Math.max(most, Math.abs(out[n] - want[n]));
    expect(most).toBeLessThan(0.01);
  });

  test('sound above the new Nyquist frequency is taken out rather than folded down', () => {
    const out = resampled(tone(15000, 44100, 44100), 44100, 22050, 0, 22050);
    expect(rms(out.subarray(100, -100))).toBeLessThan(0.05 * Math.SQRT1_2);
    const kept = resampled(tone(5000, 44100, 44100), 44100, 22050, 0, 22050);
    expect(rms(kept.subarray(100, -100))).toBeGreaterThan(0.9 * Math.SQRT1_2);
  });

  test('pieces of any size give what one push gives; silence pushed is silence', () => {
    const input = tone(440, 48000, 48000);
    const whole = resampled(input, 48000, 22050, 30, 20000);
    expect(resampled(input, 48000, 22050, 30, 20000, [1, 1023, 4096, 7])).toEqual(whole);
    const r = new MonoResampler(48000, 22050, 0, 1000);
    r.pushSilence(3000);
    expect(r.finish().every((v) => v === 0)).toBe(true);
  });

  test('kept samples past the last source sample are silent, and the output has the length asked', () => {
    const out = resampled(Float32Array.from({ length: 4410 }, () => 0.5), 44100, 22050, 0, 5000);
    expect(out).toHaveLength(5000);
    expect(out[1000]).toBeCloseTo(0.5, 3);
    expect(out.subarray(2300).every((v) => v === 0)).toBe(true);
    expect(Math.max(...out.subarray(2210, 2300).map(Math.abs))).toBeLessThan(0.01);
  });
});

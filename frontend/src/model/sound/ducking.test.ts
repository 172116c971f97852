import { describe, expect, it } from 'vitest';
import type { ClipCommon } from '../document/project';
import { DUCK_RATE, DuckDetector, duckKeyframes, duckPoints } from './ducking';

const db = (v: number) => 10 ** (v / 20);

describe('duckPoints', () => {
  it('gives no points when nothing went down', () => {
    expect(duckPoints(new Float64Array(30).fill(1))).toEqual([]);
  });

  it('collapses a curve within 0.5 dB of a straight line to its ends', () => {
    const gains = Array.from({ length: 20 }, (_, i) => db(-i + (i % 2 ? 0.4 : 0)));
    expect(duckPoints(gains).map((p) => p.frame)).toEqual([0, 19]);
  });

  it('keeps the corners of a dip', () => {
    const gains = Array.from({ length: 30 }, (_, i) => (i >= 10 && i < 20 ? db(-12) : 1));
    const points = duckPoints(gains);
    expect(points.map((p) => p.frame)).toEqual([0, 9, 10, 19, 20, 29]);
    expect(points[2].gain).toBeCloseTo(db(-12), 12);
  });
});

describe('DuckDetector', () => {
  it('lowers the frames under loud sound and keeps the quiet frames at 1', () => {
    const fps = 30;
    const detector = new DuckDetector(30, 60, fps);
    const loud = new Float32Array(DUCK_RATE).map((_, k) => 0.5 * Math.sin((2 * Math.PI * 440 * k) / DUCK_RATE));
    const quiet = new Float32Array(DUCK_RATE);
    detector.push([quiet, quiet], DUCK_RATE);
    detector.push([loud, loud], 2 * DUCK_RATE);
    const points = detector.points();
    expect(points[0]).toEqual({ frame: 0, gain: 1 });
    expect(points.some((p) => p.frame >= 30 && p.gain < db(-6))).toBe(true);
    expect(points.filter((p) => p.frame < 30).every((p) => p.gain === 1)).toBe(true);
  });
});

describe('duckKeyframes', () => {
  const clip = (volume?: ClipCommon['keyframes']['volume']): Pick<ClipCommon, 'keyframes' | 'values' | 'duration'> => ({
    duration: 100,
    keyframes: volume ? { volume } : {},
    values: { volume: [0.8] },
  });

  it('multiplies the static volume by the duck gain at each point', () => {
    const keys = duckKeyframes(clip(), [
      { frame: 0, gain: 1 },
      { frame: 50, gain: 0.5 },
      { frame: 100, gain: 0.5 },
    ]);
    expect(keys).toEqual([
      { frame: 0, value: [0.8], easing: { type: 'linear' } },
      { frame: 50, value: [0.4], easing: { type: 'linear' } },
    ]);
  });

  it('keeps the frames of existing volume keyframes with their values ducked and rounded', () => {
    const keys = duckKeyframes(
      clip([
        { frame: 10, value: [1], easing: { type: 'linear' } },
        { frame: 30, value: [0.5], easing: { type: 'hold' } },
      ]),
      [
        { frame: 20, gain: 1 },
        { frame: 40, gain: 1 / 3 },
      ],
    );
    expect(keys.map((k) => [k.frame, k.value[0]])).toEqual([
      [10, 1],
      [20, 0.75],
      [30, 0.3333],
      [40, 0.1667],
    ]);
  });
});

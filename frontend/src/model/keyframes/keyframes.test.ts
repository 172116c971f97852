import { describe, expect, test } from 'vitest';
import type { Keyframe, Keyframes, SpeedCurve } from '../document/project';
import { newMediaClip } from '../document/project';
import { cubicBezier, ease } from './easing';
import { copyLanes, keyframeValue, pasteLanes, propertyAt, putKeyframe, rescaleKeyframes, sampleLane, sliceKeyframes } from './lanes';
import {
  SPEED_PRESETS, checkCurve, checkShape, curveFromShape, curveInverse, curveInverseUnbounded, curveMean, curveSlice,
  curveSource, curveSpeedAt, monotoneSlopes, segmentSpeedRange,
} from './speedCurve';
import { NOT_FORWARDS, firstFrameShowing, pictureTime, sourceFrameAt } from './sourceTime';

const linear = { type: 'linear' } as const;
const hold = { type: 'hold' } as const;
const kf = (frame: number, value: number[], easing: Keyframe['easing'] = linear): Keyframe => ({ frame, value, easing });

describe('easing', () => {
  test.each([
    [0.42, 0, 0.58, 1, 0.5, 0.5],
    [0.42, 0, 0.58, 1, 0, 0],
    [0.42, 0, 0.58, 1, 1, 1],
    [0, 0, 1, 1, 0.3, 0.3],
    [0.25, 0.1, 0.25, 1, 0.5, 0.8024033877399112],
  ])('cubicBezier(%s, %s, %s, %s, %s) ≈ %s', (x1, y1, x2, y2, p, expected) => {
    expect(cubicBezier(x1, y1, x2, y2, p)).toBeCloseTo(expected, 6);
  });

  test('handles with y outside 0..1 overshoot, and flat x tangents fall back to bisection', () => {
    expect(cubicBezier(0.5, 2, 0.5, 2, 0.5)).toBeGreaterThan(1);
    expect(cubicBezier(0.5, -1, 0.5, -1, 0.3)).toBeLessThan(0);
    expect(cubicBezier(1, 0, 0, 1, 0.5)).toBeCloseTo(0.5, 6);
    expect(cubicBezier(1, 0, 1, 1, 0.9)).toBeGreaterThan(0);
  });

  test('linear and hold', () => {
    expect(ease(linear, 0.3)).toBe(0.3);
    expect(ease(hold, 0.9)).toBe(0);
  });
});

describe('lanes', () => {
  const lane = [kf(0, [0]), kf(10, [1])];

  test('sampling before, between and after keyframes', () => {
    expect(sampleLane([], 3)).toBeNull();
    expect(sampleLane(lane, -5)).toEqual([0]);
    expect(sampleLane(lane, 5)).toEqual([0.5]);
    expect(sampleLane(lane, 10)).toEqual([1]);
    expect(sampleLane(lane, 20)).toEqual([1]);
    const held = [kf(0, [0], hold), kf(10, [1])];
    expect(sampleLane(held, 9)).toEqual([0]);
    expect(sampleLane(held, 10)).toEqual([1]);
  });

  test('putKeyframe replaces a keyframe at the same frame and keeps order', () => {
    expect(putKeyframe(lane, kf(5, [9]))).toEqual([kf(0, [0]), kf(5, [9]), kf(10, [1])]);
    expect(putKeyframe(lane, kf(10, [7]))).toEqual([kf(0, [0]), kf(10, [7])]);
  });

  test('slicing a clip in two', () => {
    const keyframes: Keyframes = { opacity: lane, scale: [kf(20, [2, 2])] };
    expect(sliceKeyframes(keyframes, 5, 20)).toEqual({ opacity: [kf(0, [0.5]), kf(5, [1])], scale: [kf(15, [2, 2])] });
    expect(sliceKeyframes(keyframes, 0, 5)).toEqual({ opacity: [kf(0, [0])] });
    const eased = sliceKeyframes({ opacity: [kf(0, [0], { type: 'bezier', handles: [0, 0, 1, 1] }), kf(10, [1])] }, 4, 3);
    expect(eased.opacity!.map((k) => [k.frame, k.easing])).toEqual([[0, linear]]);
    expect(eased.opacity![0].value[0]).toBeCloseTo(0.4, 6);
    expect(sliceKeyframes({ rotation: [kf(0, [0], hold), kf(10, [1])] }, 12, 3)).toEqual({ rotation: [kf(0, [1], linear)] });
  });

  test('rescaling moves frames in proportion and a later keyframe wins a shared frame', () => {
    expect(rescaleKeyframes({ opacity: [kf(0, [0]), kf(3, [0.3]), kf(4, [0.4]), kf(9, [1])] }, 10, 5))
      .toEqual({ opacity: [kf(0, [0]), kf(2, [0.4]), kf(4, [1])] });
  });

  test('copy and paste', () => {
    const keyframes: Keyframes = { volume: [kf(2, [1]), kf(8, [0])], position: [kf(4, [0, 0]), kf(12, [1, 1])] };
    const clipboard = copyLanes(keyframes, { from: 3, to: 8 });
    expect(clipboard).toEqual({ lanes: { position: [kf(0, [0, 0])], volume: [kf(4, [0])] } });
    expect(copyLanes(keyframes, { properties: ['volume'] })).toEqual({ lanes: { volume: [kf(0, [1]), kf(6, [0])] } });
    expect(Object.keys(pasteLanes({ volume: [kf(0, [1])] }, clipboard, 8, 10))).toEqual(['position', 'volume']);
    expect(pasteLanes({ volume: [kf(0, [1]), kf(12, [2])] }, clipboard, 8, 13)).toEqual({
      position: [kf(8, [0, 0])],
      volume: [kf(0, [1]), kf(12, [0])],
    });
    expect(pasteLanes({}, clipboard, 8, 10)).toEqual({ position: [kf(8, [0, 0])] });
  });

  test('a property comes from its lane, else its value, else its default', () => {
    const clip = { keyframes: { opacity: lane }, values: { scale: [2, 3] } };
    expect(propertyAt(clip, 'opacity', 5)).toEqual([0.5]);
    expect(propertyAt(clip, 'scale', 5)).toEqual([2, 3]);
    expect(propertyAt(clip, 'crop', 5)).toEqual([0, 0, 0, 0]);
    expect(keyframeValue(clip, 'volume', 0)).toBe(1);
  });
});

describe('speed curves', () => {
  const flat: SpeedCurve = [{ frame: 0, speed: 1, slope: 0 }, { frame: 100, speed: 1, slope: 0 }];
  const ramp: SpeedCurve = [{ frame: 0, speed: 1, slope: 0 }, { frame: 10, speed: 3, slope: 0 }];

  test('a flat curve plays exactly its duration', () => {
    expect(curveSource(flat, 0, 100)).toBe(100);
    expect(curveMean(flat, 100)).toBe(1);
  });

  test('speed and source frames of a ramp, before, inside and past its points', () => {
    expect(curveSpeedAt(ramp, -1)).toBe(1);
    expect(curveSpeedAt(ramp, 5)).toBe(2);
    expect(curveSpeedAt(ramp, 50)).toBe(3);
    expect(curveSource(ramp, 0, 10)).toBeCloseTo(20, 12);
    expect(curveSource(ramp, -2, 0)).toBe(2);
    expect(curveSource(ramp, 10, 12)).toBeCloseTo(6, 12);
    expect(curveSource(ramp, 10, 0)).toBeCloseTo(-20, 12);
    // The integral matches a fine numerical sum.
    let sum = 0;
    for (let i = 0; i < 10000; i += 1) sum += curveSpeedAt(ramp, (i + 0.5) / 1000) / 1000;
    expect(curveSource(ramp, 0, 10)).toBeCloseTo(sum, 6);
  });

  test('inverses', () => {
    expect(curveInverse(ramp, -1, 10)).toBe(0);
    expect(curveInverse(ramp, 25, 10)).toBe(10);
    expect(curveInverse(ramp, curveSource(ramp, 0, 5), 10)).toBeCloseTo(5, 7);
    expect(curveSource(ramp, 0, curveInverse(ramp, 7, 10))).toBeCloseTo(7, 7);
    expect(curveInverseUnbounded(ramp, 0)).toBe(0);
    expect(curveInverseUnbounded(ramp, 26)).toBeCloseTo(12, 8);
    expect(curveInverseUnbounded(ramp, -3)).toBeCloseTo(-3, 8);
  });

  test('slicing keeps the neighbouring points', () => {
    const three: SpeedCurve = [{ frame: 0, speed: 1, slope: 0 }, { frame: 10, speed: 2, slope: 0 }, { frame: 20, speed: 1, slope: 0 }];
    expect(curveSlice(three, 12, 5).map((p) => p.frame)).toEqual([-2, 8]);
    expect(curveSlice(three, 5, 10).map((p) => p.frame)).toEqual([-5, 5, 15]);
    expect(curveSlice(three, 25, 5).map((p) => p.frame)).toEqual([-15, -5]);
    expect(curveSlice(three, -5, 3).map((p) => p.frame)).toEqual([5, 15]);
  });

  test('monotone slopes never overshoot and turn -0 into 0', () => {
    const curve = monotoneSlopes([{ frame: 0, speed: 1 }, { frame: 10, speed: 1 }, { frame: 20, speed: 5 }, { frame: 21, speed: 5 }]);
    expect(curve.map((p) => p.slope)).toEqual([0, 0, 0, 0]);
    expect(Object.is(monotoneSlopes([{ frame: 0, speed: 2 }, { frame: 1, speed: 2 }])[0].slope, 0)).toBe(true);
    const steep = monotoneSlopes([{ frame: 0, speed: 1 }, { frame: 1, speed: 2 }, { frame: 1.1, speed: 10 }]);
    for (let i = 0; i + 1 < steep.length; i += 1) {
      const { low, high } = segmentSpeedRange(steep[i], steep[i + 1]);
      expect(low).toBeGreaterThanOrEqual(Math.min(steep[i].speed, steep[i + 1].speed) - 1e-9);
      expect(high).toBeLessThanOrEqual(Math.max(steep[i].speed, steep[i + 1].speed) + 1e-9);
    }
  });

  test('the jump-cut preset plays six times faster around the middle without overshooting', () => {
    const jump = SPEED_PRESETS.find((p) => p.key === 'jump-cut')!;
    const curve = curveFromShape(jump.shape, 100);
    [0, 42, 50, 58, 100].forEach((frame, i) => expect(curve[i].frame).toBeCloseTo(frame, 9));
    expect(curveSpeedAt(curve, 50)).toBe(6);
    for (let t = 0; t <= 100; t += 0.25) expect(curveSpeedAt(curve, t)).toBeLessThanOrEqual(6 + 1e-12);
    expect(checkCurve(curve)).toEqual([]);
    for (const preset of SPEED_PRESETS) expect(checkShape(preset.shape)).toEqual([]);
    expect(SPEED_PRESETS.map((p) => p.name)).toEqual(['Montage', 'Hero', 'Bullet', 'Jump cut', 'Flash in', 'Flash out']);
  });

  test.each([
    [[{ at: 0, speed: 1 }], ['a speed curve has 2 to 32 points, not 1']],
    [[{ at: 0.1, speed: 1 }, { at: 0.9, speed: 11 }], [
      "a curve's shape runs from 0 at the clip's start to 1 at its end", "point 1's speed 11 is not from 0.1 to 10",
    ]],
    [[{ at: 0, speed: NaN }, { at: 0.5, speed: 0.05 }, { at: 0.5, speed: 1 }, { at: 1, speed: 1 }], [
      'point 0 needs a place and a speed', "point 1's speed 0.05 is not from 0.1 to 10", 'point 2 does not come after point 1',
    ]],
  ])('checkShape %#', (shape, problems) => expect(checkShape(shape)).toEqual(problems));

  test.each([
    [{}, ['a speed curve is a list of points']],
    [new Array(33).fill({ frame: 0, speed: 1, slope: 0 }), ['a speed curve has 2 to 32 points, not 33']],
    [[{ frame: 0, speed: 1 }, { frame: 0.0000005, speed: 10.5, slope: 0 }, { frame: 1, speed: 1, slope: 0 }, { frame: 1, speed: 1, slope: 0 }], [
      'point 0 needs a frame, a speed and a slope', "point 1's speed 10.5 is not from 0.1 to 10", 'point 3 does not come after point 2',
    ]],
    [[{ frame: 0, speed: 0.2, slope: -1 }, { frame: 10, speed: 0.2, slope: 0 }], [
      'between points 0 and 1 the speed runs from -1.281 to 0.200, outside 0.1 to 10',
    ]],
  ])('checkCurve %#', (curve, problems) => expect(checkCurve(curve)).toEqual(problems));
});

describe('source time', () => {
  const fps = { numerator: 30, denominator: 1 };
  const base = newMediaClip({ id: 'c', start: 0, duration: 10, mediaId: 'm', sourceIn: 100, speed: 2 });

  test('forwards, reversed and frozen clips', () => {
    expect(sourceFrameAt(base, 3)).toBe(106);
    const reversed = { ...base, reversed: true };
    expect(sourceFrameAt(reversed, 9)).toBe(100);
    expect(sourceFrameAt(reversed, 0)).toBe(118);
    expect(sourceFrameAt({ ...base, freeze: true, speed: 1 }, 7)).toBe(100);
    expect(sourceFrameAt({ ...base, speed: 1.5, curve: [{ frame: 0, speed: 1, slope: 0 }, { frame: 10, speed: 2, slope: 0 }] }, 10)).toBeCloseTo(115, 9);
  });

  test('picture times sit a quarter frame into the source frame', () => {
    expect(pictureTime(base, 0, fps)).toBeCloseTo((100.25 / 30) + 0.000001, 12);
    expect(pictureTime({ ...base, sourceIn: 0, reversed: true, duration: 1, speed: 1 }, 0, fps)).toBeCloseTo(0.25 / 30 + 0.000001, 12);
  });

  test('the first frame showing a time', () => {
    const at = (t: number) => pictureTime(base, t, fps);
    expect(firstFrameShowing(base, at(0), fps, 0)).toBe(0);
    expect(firstFrameShowing(base, at(6) - 0.00001, fps, 0)).toBe(6);
    expect(firstFrameShowing(base, at(6), fps, 8)).toBe(8);
    expect(firstFrameShowing(base, at(6) + 1, fps, 0, 1)).toBe(6);
    expect(() => firstFrameShowing({ ...base, reversed: true }, 1, fps, 0)).toThrow(NOT_FORWARDS);
  });
});

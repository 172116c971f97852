import { describe, expect, test } from 'vitest';

import type { Keyframe } from '../../document/project';
import type { ShotLook } from './shots';
import {
  MOTION_INTENSITY, NO_VALID_CLIP, clipShots, motionKeyframes, moveView, pictureShots, placeCuts, punchTransform, shotMoves, viewToTransform,
} from './shots';

const look = (format: ShotLook['format'], motion: ShotLook['motion'], transition: ShotLook['transition'], shot_seconds: number): ShotLook => ({
  format, motion, transition, shot_seconds,
});
const spans = (shots: readonly { start: number; end: number }[]) => shots.map((s) => [s.start, s.end]);

describe('cuts on word starts', () => {
  test.each([
    ['a run shorter than 1.6 shots has no cuts', 45, 1, [], []],
    ['even targets without words', 300, 2, [], [60, 120, 180, 240]],
    ['a word at 1.9 s pulls the first cut to frame 57', 300, 2, [1.9], [57, 120, 180, 240]],
    ['of two words equally near, the earlier', 300, 2, [55 / 30, 65 / 30], [55, 120, 180, 240]],
    ['a later word only when strictly nearer', 300, 2, [55 / 30, 64 / 30], [64, 120, 180, 240]],
    ['words outside the snap window are ignored', 300, 2, [1.2, 2.8], [60, 120, 180, 240]],
    ['a target half-way between frames rounds to even', 49, 1, [], [24]],
    ['a cut too near the end is dropped', 49, 1, [35 / 30], []],
    ['words at the edges and out of order do not count', 300, 2, [10, 0, 4.1, -1], [60, 123, 180, 240]],
    ['shot seconds below 0.35 count as 0.35', 60, 0.1, [], [20, 40]],
  ])('%s', (_name, length, seconds, words, cuts) => {
    expect(placeCuts(length, seconds, words)).toEqual(cuts);
  });

  test('a cut closer than the minimum gap to the one before is skipped', () => {
    // F = 30, gap 15, window 10.5: the first target (33.3) snaps to 43; the second (66.7) to 57, 14 after it.
    expect(placeCuts(100, 1, [43 / 30, 57 / 30])).toEqual([43]);
    expect(placeCuts(100, 1, [43 / 30])).toEqual([43, 67]);
  });
});

describe('camera moves', () => {
  test.each([
    ['gentle from a seeded start', 6, 'gentle', 0, ['pan_left', 'drift', 'push_in', 'pan_right', 'pull_out', 'pan_left']],
    ['dynamic, odd seed 3: punch first, its repeat replaced', 4, 'dynamic', 3, ['punch', 'push_in', 'pan_left', 'tilt_down']],
    ['dynamic, odd seed 9: the punch before punch becomes pan_right (push_in follows)', 4, 'dynamic', 9, ['punch', 'pan_right', 'push_in', 'pan_right']],
    ['dynamic, even seed keeps its start', 3, 'dynamic', 2, ['punch', 'push_in', 'pan_right']],
    ['push', 3, 'push', 1, ['pan_right', 'pull_out', 'tilt_up']],
  ] as const)('%s', (_name, count, motion, seed, moves) => {
    expect(shotMoves(count, motion, seed)).toEqual(moves);
  });

  test('no two neighbouring shots share a move', () => {
    for (let seed = 0; seed < 40; seed++) {
      for (const motion of ['gentle', 'push', 'dynamic'] as const) {
        const moves = shotMoves(12, motion, seed);
        for (let k = 1; k < moves.length; k++) expect(moves[k], `${motion} seed ${seed} shot ${k}`).not.toBe(moves[k - 1]);
      }
    }
  });

  test.each([
    ['push_in at the start', 'push_in', 0, 1, false, 1, 0.5, 0.5],
    ['push_in at the end', 'push_in', 1, 1, false, 1.16, 0.5, 0.47],
    ['pull_out at the start', 'pull_out', 0, 1, false, 1.18, 0.5, 0.48],
    ['pan_right at the end', 'pan_right', 1, 1, false, 1.14, 0.5 + 0.45 * (1 - 1 / 1.14), 0.5],
    ['pan_left at the end', 'pan_left', 1, 1, false, 1.14, 0.5 - 0.45 * (1 - 1 / 1.14), 0.5],
    ['tilt_down half-way does not move yet', 'tilt_down', 0.5, 1, false, 1.14, 0.5, 0.5],
    ['tilt_up at the end', 'tilt_up', 1, 1, false, 1.14, 0.5, 0.5 - 0.45 * (1 - 1 / 1.14)],
    ['progress past the end holds', 'push_in', 3, 1, false, 1.16, 0.5, 0.47],
    ['a quarter through a push eases in', 'push_in', 0.25, 1, false, 1 + 0.16 * 0.15625, 0.5, 0.5 - 0.03 * 0.15625],
    ['tight punch is held at 1.45', 'punch', 1, 1, true, 1.45, 0.5, 0.45],
    ['tight push_in at the start', 'push_in', 0, 1, true, 1.16, 0.5, 0.5],
    ['drift at the start, dynamic intensity', 'drift', 0, 1.3, false, 1.06, 0.5 - 0.3 * (1 - 1 / 1.06), 0.5 + 0.25 * (1 - 1 / 1.06)],
    ['an unknown move drifts', 'spin', 1, 1, false, 1.14, 0.5 + 0.3 * (1 - 1 / 1.14), 0.5 - 0.25 * (1 - 1 / 1.14)],
  ])('%s', (_name, move, progress, intensity, tight, zoom, cx, cy) => {
    const view = moveView(move, progress, intensity, tight);
    expect(view.zoom).toBeCloseTo(zoom, 12);
    expect(view.cx).toBeCloseTo(cx, 12);
    expect(view.cy).toBeCloseTo(cy, 12);
  });

  test('pan_right at intensity 1 ends near 0.555', () => expect(moveView('pan_right', 1, 1, false).cx).toBeCloseTo(0.555, 3));

  test.each([
    ['a centred view', { zoom: 1.2, cx: 0.5, cy: 0.5 }, 1.2, 0, 0],
    ['zoom below 1 counts as 1 and the centre is pulled back', { zoom: 0.5, cx: 0.7, cy: 0.3 }, 1, 0, 0],
    ['the visible part stays inside the picture', { zoom: 2, cx: 0.9, cy: 0.1 }, 2, -960, 540],
    ['an offset within the room', { zoom: 1.25, cx: 0.55, cy: 0.5 }, 1.25, -0.05 * 1920 * 1.25, 0],
  ])('%s', (_name, view, scale, x, y) => {
    const t = viewToTransform(view, 1920, 1080);
    expect(t.scale).toBeCloseTo(scale, 12);
    expect(t.position[0]).toBeCloseTo(x, 9);
    expect(t.position[1]).toBeCloseTo(y, 9);
  });

  test('the punched-in stock frame: 22% larger at even sizes, nudged down', () => {
    const t = punchTransform(1920, 1080);
    expect(t.scale).toBeCloseTo(1318 / 1080, 12);
    expect(t.position[0]).toBe(0);
    expect(t.position[1]).toBeCloseTo(23.8, 9);
    expect(punchTransform(1080, 1920).scale).toBeCloseTo(1318 / 1080, 12);
  });
});

function at(track: readonly Keyframe[], frame: number, c: number): number {
  const next = track.findIndex((k) => k.frame >= frame);
  if (next < 0) return track[track.length - 1].value[c];
  if (track[next].frame === frame || next === 0) return track[next].value[c];
  const a = track[next - 1];
  const b = track[next];
  return a.value[c] + ((b.value[c] - a.value[c]) * (frame - a.frame)) / (b.frame - a.frame);
}

describe('keyframes of a move', () => {
  test.each([
    ['pull_out', 'pull_out', 90, 1, false],
    ['tight pan_left', 'pan_left', 60, 0.8, true],
    ['drift', 'drift', 150, 0.5, false],
    ['punch', 'punch', 40, 1.04, false],
  ])('%s: the linear keyframes stay within tolerance of every frame', (_name, move, length, intensity, tight) => {
    const { scale, position } = motionKeyframes(move, length, intensity, tight, null, 1920, 1080);
    expect(scale[0].frame).toBe(0);
    expect(position[0].frame).toBe(0);
    for (let n = 0; n < length; n++) {
      const t = viewToTransform(moveView(move, n / (length - 1), intensity, tight), 1920, 1080);
      expect(Math.abs(at(scale, n, 0) - t.scale)).toBeLessThanOrEqual(0.0005 + 1e-6);
      expect(Math.abs(at(position, n, 0) - t.position[0])).toBeLessThanOrEqual(0.25 + 1e-6);
      expect(Math.abs(at(position, n, 1) - t.position[1])).toBeLessThanOrEqual(0.25 + 1e-6);
    }
    expect(position[position.length - 1].frame).toBe(length - 1);
    for (const k of [...scale, ...position]) expect(k.easing).toEqual({ type: 'linear' });
  });

  test('a pan keeps one scale keyframe; its position is simplified to few', () => {
    const { scale, position } = motionKeyframes('pan_right', 90, 1, false, null, 1920, 1080);
    expect(scale).toEqual([{ frame: 0, value: [1.14, 1.14], easing: { type: 'linear' } }]);
    expect(position.length).toBeGreaterThan(2);
    expect(position.length).toBeLessThan(30);
  });

  test('values are rounded to 6 decimals; a one-frame shot has one keyframe', () => {
    const { scale, position } = motionKeyframes('push_in', 1, 1, false, null, 1000, 1000);
    expect(scale).toEqual([{ frame: 0, value: [1, 1], easing: { type: 'linear' } }]);
    expect(position).toHaveLength(1);
    const long = motionKeyframes('pull_out', 30, 0.75, false, null, 1001, 999);
    for (const k of [...long.scale, ...long.position]) for (const v of k.value) expect(Math.round(v * 1e6) / 1e6).toBe(v);
  });

  test('the beat pulse raises the zoom on its frames, never past 1.45', () => {
    const pulse = new Array<number>(30).fill(0);
    pulse[10] = 0.025;
    const { scale } = motionKeyframes('pan_right', 30, 1, false, pulse, 1920, 1080);
    expect(scale.find((k) => k.frame === 10)?.value[0]).toBeCloseTo(1.14 * 1.025, 6);
    const high = motionKeyframes('punch', 10, 1, true, new Array<number>(10).fill(0.5), 1920, 1080);
    expect(high.scale).toEqual([{ frame: 0, value: [1.45, 1.45], easing: { type: 'linear' } }]);
  });
});

describe('painted scenes', () => {
  test('short dynamic: reframed on one picture, flash in, smears between, tight on every other shot, a beat pulse', () => {
    const plan = pictureShots(90, 1, look('short', 'dynamic', 'flash', 1.1), [0.5], 2);
    expect(plan.intensity).toBeCloseTo(MOTION_INTENSITY.dynamic * 0.8, 12);
    expect(spans(plan.shots)).toEqual([[0, 30], [30, 60], [60, 90]]);
    expect(plan.shots.map((s) => s.picture)).toEqual([0, 0, 0]);
    expect(plan.shots.map((s) => s.tight)).toEqual([false, true, false]);
    expect(plan.shots.map((s) => s.move)).toEqual(['punch', 'push_in', 'pan_right']);
    expect(plan.shots.map((s) => s.transitionIn)).toEqual([
      { type: 'story-flash', duration: 4, params: {} },
      { type: 'story-smear', duration: 2, params: {} },
      { type: 'story-smear', duration: 2, params: {} },
    ]);
    const pulse = plan.pulse!;
    expect(pulse).toHaveLength(90);
    expect(pulse[14]).toBe(0);
    expect(pulse[15]).toBeCloseTo(0.025, 12);
    expect(pulse[18]).toBeCloseTo(0.025 * (4 / 7) ** 1.5, 12);
    expect(pulse[21]).toBeCloseTo(0.025 * (1 / 7) ** 1.5, 12);
    expect(pulse[22]).toBe(0);
  });

  test('a long story never reframes within a picture and dissolves 8 frames between pictures', () => {
    const plan = pictureShots(900, 3, look('long', 'gentle', 'dip', 3), [], 0);
    expect(plan.intensity).toBeCloseTo(0.75 * 0.5, 12);
    expect(spans(plan.shots)).toEqual([[0, 300], [300, 600], [600, 900]]);
    expect(plan.shots.map((s) => s.picture)).toEqual([0, 1, 2]);
    expect(plan.shots.map((s) => s.transitionIn)).toEqual([
      null, { type: 'dissolve', duration: 8, params: {} }, { type: 'dissolve', duration: 8, params: {} },
    ]);
    expect(plan.pulse).toBeNull();
  });

  test('medium: the scene comes in at half strength, later shots dissolve over 6 frames', () => {
    // 10 s on two pictures: each 5 s picture (at least 4 s) is reframed at min(2, 2.5) s.
    const plan = pictureShots(300, 2, look('medium', 'push', 'dip', 1.7), [], 1);
    expect(spans(plan.shots)).toEqual([[0, 75], [75, 150], [150, 225], [225, 300]]);
    expect(plan.shots.map((s) => s.picture)).toEqual([0, 0, 1, 1]);
    expect(plan.shots.map((s) => s.tight)).toEqual([false, false, false, false]);
    expect(plan.shots[0].transitionIn).toEqual({ type: 'story-dip', duration: 4, params: { strength: 0.5 } });
    expect(plan.shots[1].transitionIn).toEqual({ type: 'dissolve', duration: 6, params: {} });
    expect(pictureShots(300, 2, look('medium', 'push', 'glitch', 1.7), [], 1).shots[0].transitionIn).toEqual({
      type: 'story-glitch', duration: 3, params: {},
    });
  });

  test('pictures follow the boundaries; a scene shorter than its transition cuts it to the shot', () => {
    const short = pictureShots(3, 1, look('short', 'push', 'whip', 2), [], 0);
    expect(short.shots).toHaveLength(1);
    expect(short.shots[0].transitionIn).toEqual({ type: 'story-whip', duration: 3, params: {} });
    expect(pictureShots(90, 1, look('short', 'gentle', 'cut', 3), [], 0).shots[0].transitionIn).toBeNull();
  });

  test('a look without shot seconds reframes at 3 s painted, 4 s stock', () => {
    expect(spans(pictureShots(360, 1, look('short', 'gentle', 'cut', 0), [], 0).shots)).toEqual([[0, 90], [90, 180], [180, 270], [270, 360]]);
    expect(spans(clipShots(360, [60], look('short', 'gentle', 'cut', 0), []).shots)).toEqual([[0, 120], [120, 240], [240, 360]]);
  });

  test('a format not known counts as short', () => {
    const odd = { ...look('short', 'dynamic', 'flash', 1.1), format: 'epic' as ShotLook['format'] };
    expect(pictureShots(90, 1, odd, [0.5], 2)).toEqual(pictureShots(90, 1, look('short', 'dynamic', 'flash', 1.1), [0.5], 2));
  });
});

describe('stock scenes', () => {
  test('clips too short are skipped; shots spread over the rest from their start offsets', () => {
    const plan = clipShots(300, [0.05, 20, 10], look('medium', 'gentle', 'cut', 5), []);
    expect(plan.clips).toEqual([{ index: 1, seconds: 20 }, { index: 2, seconds: 10 }]);
    expect(spans(plan.shots)).toEqual([[0, 75], [75, 150], [150, 225], [225, 300]]);
    expect(plan.shots.map((s) => s.clip)).toEqual([0, 0, 1, 1]);
    expect(plan.shots.map((s) => s.sourceStart)).toEqual([7.5, 10, 2.5, 5]);
    expect(plan.shots.every((s) => !s.loops && !s.punch && s.transitionIn === null)).toBe(true);
  });

  test('a clip shorter than its shots loops', () => {
    const plan = clipShots(300, [3], look('medium', 'push', 'cut', 5), []);
    expect(plan.shots.map((s) => [s.sourceStart, s.loops])).toEqual([[0, true], [2, true]]);
  });

  test('seek bias places the first clip; it is held to 0…1', () => {
    const starts = (bias: number) => clipShots(300, [20], look('medium', 'push', 'cut', 5), [], bias).shots[0].sourceStart;
    expect([starts(0), starts(0.25), starts(1), starts(2), starts(-1)]).toEqual([0, 2.5, 10, 10, 0]);
  });

  test('short tempo: every other shot on a clip punches in unless gentle; the scene fades in by the look', () => {
    const plan = clipShots(90, [30], look('short', 'dynamic', 'flash', 1.3), []);
    expect(spans(plan.shots)).toEqual([[0, 45], [45, 90]]);
    expect(plan.shots.map((s) => s.punch)).toEqual([false, true]);
    expect(plan.shots.map((s) => s.transitionIn)).toEqual([{ type: 'story-fade-white', duration: 4, params: {} }, null]);
    expect(clipShots(90, [30], look('short', 'gentle', 'flash', 1.3), []).shots.map((s) => s.punch)).toEqual([false, false]);
  });

  test.each([
    ['dip', { type: 'story-fade-black', duration: 4, params: {} }],
    ['glitch', { type: 'story-fade-white', duration: 3, params: {} }],
    ['whip', { type: 'story-fade-white', duration: 3, params: {} }],
    ['cut', null],
  ] as const)('the %s look opens a stock scene with %j', (transition, first) => {
    expect(clipShots(90, [30], look('long', 'push', transition, 4), []).shots[0].transitionIn).toEqual(first);
  });

  test.each([[[]], [[0.1, 0, -3]], [[Number.NaN]]])('no usable clip in %j fails', (clips) => {
    expect(() => clipShots(90, clips, look('short', 'push', 'cut', 4), [])).toThrow(NO_VALID_CLIP);
  });
});

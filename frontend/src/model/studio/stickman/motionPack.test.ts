import { describe, expect, it } from 'vitest';
import { buildPack, clipEntries } from '../../../../scripts/stickmanPack.mjs';
import { ACTION_GROUPS, CLIP_COUNTS, JOINTS } from './catalogue';
import clipsJson from './motion/clips.json';
import { MOTION_MANIFEST, type MotionManifest, MotionPack, bodyFrame } from './motionPack';
import { type NpyArray, readNpz } from './npz';

/** A pack of one 45-frame clip whose joint 0 x is the frame number and whose root moves 0.01 a frame. */
function tinyPack(): MotionPack {
  const frames = 45;
  const j = new Int16Array(frames * 36);
  const d = new Int16Array(frames * 18);
  const r = new Int16Array(frames);
  for (let f = 0; f < frames; f++) {
    j[f * 36] = f * 100;
    d[f * 18 + 3] = -f;
    r[f] = f * 10;
  }
  const arrays = new Map<string, NpyArray>([
    ['j.c', { shape: [frames, 18, 2], data: j }], ['d.c', { shape: [frames, 18], data: d }], ['r.c', { shape: [frames, 1], data: r }],
  ]);
  const manifest: MotionManifest = {
    ...MOTION_MANIFEST,
    clips: { c: { clip: 'c', reverse: false, frames, loop_start: 21.7, loop_end: 32, loop_cost: 0, travel: 0.44, turn: 12 } },
    actions: {
      ...MOTION_MANIFEST.actions,
      stride: { description: 'x', loop: true, travels: true, aliases: [' Striding ', 'walk', ''], arms: false, clips: ['c', 'c', 'missing'] },
    },
  };
  return new MotionPack(manifest, arrays);
}

describe('MotionClip sampling', () => {
  const pack = tinyPack();
  const clip = pack.clip('c');

  it.each([
    // [seconds, loop, frame position of the pose, travel]
    [2, false, 44, 0.44],
    [10, false, 44, 0.44],
    [-1, true, 0, 0],
    [0.5, true, 15, 0.15],
    [3, true, 24, 0.24 + 6 * 0.11],
    [21 / 30, true, 21, 0.21],
    [1.1, true, 22, 0.22 + 0.11],
  ])('at %s s (loop %s) poses frame %s with travel %s', (t, loop, frame, travel) => {
    const { pose, travel: got } = clip.sample(t, loop);
    expect(pose[0]).toBeCloseTo(frame / 100, 5);
    expect(got).toBeCloseTo(travel, 5);
  });

  it('mixes neighbouring frames in 32-bit floats', () => {
    const pose = clip.poseAt(10.25);
    expect(pose[0]).toBe(Math.fround(Math.fround(Math.fround(0.1) * Math.fround(0.75)) + Math.fround(Math.fround(0.11) * Math.fround(0.25))));
    expect(pose[11]).toBeCloseTo(-0.01025, 6);
    expect(clip.duration).toBe(1.5);
    expect(clip.loopDuration).toBeCloseTo(11 / 30, 12);
  });

  it('keeps the whole parts of the loop points and caches clips', () => {
    expect(clip.loopStart).toBe(21);
    expect(pack.clip('c')).toBe(clip);
  });
});

describe('MotionPack', () => {
  const pack = tinyPack();

  it('resolves names and aliases, trimmed and lower-cased, an alias never hiding an action', () => {
    expect(pack.resolve('  STRIDING ')).toBe('stride');
    expect(pack.resolve('walk')).toBe('walk');
    expect(pack.resolve('Stroll')).toBe('walk');
    expect(pack.resolve('back away')).toBe('walk_backward');
    expect(() => pack.resolve('Teleport ')).toThrow('the motion pack has no action "Teleport "');
  });

  it('answers flags, and nothing for an unknown word where asked', () => {
    expect(pack.holdsEnd('salute')).toBe(true);
    expect(pack.holdsEnd('teleport')).toBe(false);
    expect(pack.armsAreTheAction('clap')).toBe(true);
    expect(pack.armsAreTheAction('teleport')).toBe(false);
    expect(pack.turn('teleport')).toBeNull();
    expect(pack.turn('stride')).toBe(12);
    expect(pack.turn('bow')).toBe(62);
    expect(pack.turn('walk')).toBeNull();
    expect(pack.travels('run')).toBe(true);
    expect(pack.isLoop('wave')).toBe(false);
  });

  it('picks clips by variant modulo their number, negative ones from the end', () => {
    expect(pack.pick('walk', -1)).toBe(MOTION_MANIFEST.actions.walk.clips[4]);
    expect(pack.pick('walk', 7)).toBe(MOTION_MANIFEST.actions.walk.clips[2]);
    expect(() => pack.clip(pack.pick('stride', 2))).toThrow('the motion pack has no clip "missing"');
  });

  it('refuses another format and another skeleton', () => {
    expect(() => new MotionPack({ ...MOTION_MANIFEST, format_version: 3 }, new Map())).toThrow('the motion pack is format 3, and Durira reads format 2');
    expect(() => new MotionPack({ ...MOTION_MANIFEST, joints: JOINTS.slice(0, 17) }, new Map())).toThrow('the motion pack has 17 joints, and the skeleton 18');
  });

  it('finds the body frame, and a fallback when the hips and shoulders meet', () => {
    const pose = new Float32Array(54);
    pose[10 * 3 + 2] = 0.05;
    pose[14 * 3 + 2] = -0.05;
    expect(bodyFrame(pose)).toEqual({ lateral: [0, 0, 1], forward: [1, 0, -0] });
    expect(bodyFrame(new Float32Array(54)).lateral).toEqual([1, 0, 0]);
  });
});

describe('the built motion pack', () => {
  const arrays = readNpz(new Uint8Array(buildPack()));
  const pack = new MotionPack(MOTION_MANIFEST, arrays);
  const at = (pose: Float32Array, joint: string, axis: number) => pose[JOINTS.indexOf(joint as (typeof JOINTS)[number]) * 3 + axis];

  it('matches its committed clip entries and the catalogue', () => {
    expect(clipEntries()).toEqual(clipsJson);
    expect(arrays.size).toBe(315);
    expect(Object.keys(MOTION_MANIFEST.clips)).toHaveLength(105);
    expect(Object.values(MOTION_MANIFEST.clips).filter((c) => c.synth)).toHaveLength(41);
    expect(pack.actions).toHaveLength(63);
    expect(Object.fromEntries(pack.actions.map((a) => [a, pack.clipIds(a).length]))).toEqual(CLIP_COUNTS);
    expect(Object.values(ACTION_GROUPS).flat().sort()).toEqual(pack.actions);
    for (const name of pack.actions) {
      const aliases = MOTION_MANIFEST.actions[name].aliases;
      expect(aliases.length >= 2 && aliases.length <= 7, name).toBe(true);
      for (const id of pack.clipIds(name)) {
        const clip = pack.clip(id);
        expect(clip.frames, id).toBe(MOTION_MANIFEST.clips[id].frames);
        expect(clip.frames >= 7 && clip.frames <= 919, id).toBe(true);
        expect(id.startsWith('synth_'), id).toBe(!!MOTION_MANIFEST.clips[id].synth);
      }
    }
  });

  it('walks: the feet swap places and the root moves forward, and walking backward moves back', () => {
    const walk = pack.clip(pack.pick('walk', 0));
    const gaps = [0, 0.55].map((t) => { const p = walk.sample(t, true).pose; return at(p, 'l_ankle', 0) - at(p, 'r_ankle', 0); });
    expect(gaps[0] * gaps[1]).toBeLessThan(-0.01);
    expect(pack.sample('walk', 2).travel).toBeGreaterThan(1.5);
    expect(pack.sample('walk_backward', 2).travel).toBeLessThan(-1.5);
  });

  it('sits: the hips end low with the thighs level', () => {
    const start = pack.sample('sit', 0).pose;
    const end = pack.sample('sit', 60).pose;
    expect(at(end, 'hips', 1)).toBeLessThan(at(start, 'hips', 1) * 0.6);
    expect(Math.abs(at(end, 'l_knee', 1) - at(end, 'l_hip', 1))).toBeLessThan(0.03);
  });

  it('waves: the right hand rises to the head while the left stays down', () => {
    for (const variant of [0, 1]) {
      const pose = pack.sample('wave', 1.1, { variant }).pose;
      expect(at(pose, 'r_hand', 1)).toBeGreaterThan(at(pose, 'neck', 1));
      expect(at(pose, 'l_hand', 1)).toBeLessThan(at(pose, 'hips', 1));
    }
  });

  it('stands on the ground: the lowest joint of a standing clip is at 0, a jump leaves it', () => {
    const lowest = (pose: Float32Array) => Math.min(...JOINTS.map((j) => at(pose, j, 1)));
    expect(lowest(pack.sample('idle', 1).pose)).toBeCloseTo(0, 3);
    expect(Math.max(...[0.5, 0.6, 0.7].map((t) => lowest(pack.sample('jump', t).pose)))).toBeGreaterThan(0.2);
  });
});

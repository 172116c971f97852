import { describe, expect, test } from 'vitest';

import { PyRandom, pyRound } from '../../py';
import { sceneTiming } from './timing';

const words = (n: number) => Array.from({ length: n }, (_, i) => `word${i}`).join(' ');
const scene = (narration: string, durationSeconds = 1) => ({ narration, durationSeconds });

/** `n` heard words, 0.1 s apart, with the given ends at chosen indexes. */
function heard(n: number, ends: Record<number, number>) {
  return Array.from({ length: n }, (_, i) => ({ word: `word${i}`, start: i * 0.1, end: ends[i] ?? i * 0.1 + 0.05 }));
}

describe('sceneTiming', () => {
  test.each([
    {
      name: 'scenes end where their last word is heard; the last reaches the take',
      scenes: [scene(words(10)), scene(words(20)), scene(words(30))],
      take: { durationSeconds: 25, words: heard(60, { 9: 4.1, 29: 12.0, 59: 24.9 }) },
      frames: [123, 237, 390], aligned: true,
    },
    {
      name: 'ten scenes in a ten-second take get a second each',
      scenes: Array.from({ length: 10 }, () => scene(words(3), 4)),
      take: { durationSeconds: 10, words: [] },
      frames: Array(10).fill(30), aligned: false,
    },
    {
      name: 'without heard words the planned lengths are scaled to the take',
      scenes: [scene('a b', 2), scene('c d', 4), scene('e f', 6)],
      take: { durationSeconds: 24, words: [] },
      frames: [120, 240, 360], aligned: false,
    },
    {
      name: 'fewer heard words than half the script fall back to the planned lengths',
      scenes: [scene(words(10), 1), scene(words(10), 3)],
      take: { durationSeconds: 8, words: heard(9, {}) },
      frames: [60, 180], aligned: false,
    },
    {
      name: 'punctuation is not a word, so its scene is not counted',
      scenes: [scene('one two — three', 1), scene('four !', 1)],
      take: { durationSeconds: 6, words: heard(4, { 2: 4.5, 3: 6 }) },
      frames: [135, 45], aligned: true,
    },
    {
      name: 'a scene below 1.2 s is raised and the excess taken from the longer',
      scenes: [scene('a', 0.5), scene('b', 10)],
      take: { durationSeconds: 10, words: [] },
      frames: [36, 264], aligned: false,
    },
  ])('$name', ({ scenes, take, frames, aligned }) => {
    const timing = sceneTiming(scenes, take);
    expect(timing.frames).toEqual(frames);
    expect(timing.targets).toEqual(frames.map((f) => f / 30));
    expect(timing.aligned).toBe(aligned);
    expect(timing.totalFrames).toBe(pyRound(take.durationSeconds * 30));
  });

  test('starts are running sums and every start after the first is a scene cue', () => {
    const timing = sceneTiming([scene('a', 2), scene('b', 3), scene('c', 5)], { durationSeconds: 10, words: [] });
    expect(timing.startFrames).toEqual([0, 60, 150]);
    expect(timing.starts).toEqual([0, 2, 5]);
    expect(timing.cues).toEqual([[2, 'scene'], [5, 'scene']]);
  });

  test('the rounding left over goes to the longest scene, and the frames always cover the take', () => {
    const random = new PyRandom(11);
    for (let run = 0; run < 300; run++) {
      const n = 1 + random.randrange(12);
      const scenes = Array.from({ length: n }, () => scene('x', random.random() * 8));
      const seconds = 0.5 + random.random() * 90;
      const timing = sceneTiming(scenes, { durationSeconds: seconds, words: [] });
      expect(timing.frames.every((f) => f >= 1)).toBe(true);
      if (n <= pyRound(seconds * 30)) expect(timing.totalFrames).toBe(Math.max(1, pyRound(seconds * 30)));
    }
    // A 0.75 s take over three scenes: 7.5 frames each round to 8, and the two frames too many come off the first.
    const short = sceneTiming([scene('a'), scene('b'), scene('c')], { durationSeconds: 0.75, words: [] });
    expect(short.frames).toEqual([6, 8, 8]);
    expect(short.totalFrames).toBe(22);
  });
});

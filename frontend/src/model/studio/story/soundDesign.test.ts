import { describe, expect, test } from 'vitest';

import fixture from './fixtures/sound.json';
import { soundDesign } from './soundDesign';
import type { Cue } from './timing';

interface Case {
  length: number;
  rate: number;
  style: string;
  cues: [number, string][];
  every11: number[];
  sum: number;
  sumAbs: number;
}

describe('soundDesign', () => {
  test.each((fixture as Case[]).map((c) => [`${c.style} at ${c.rate} Hz`, c] as const))('%s matches the reference', (_name, c) => {
    const out = soundDesign(c.length, c.rate, c.cues as Cue[], c.style);
    expect(out).toHaveLength(c.length);
    const worst = c.every11.reduce((w, v, i) => Math.max(w, Math.abs(out[i * 11] - v)), 0);
    // Float32 samples against the reference's doubles.
    expect(worst).toBeLessThan(1e-6);
    let sum = 0;
    let sumAbs = 0;
    for (const v of out) {
      sum += v;
      sumAbs += Math.abs(v);
    }
    expect(sum).toBeCloseTo(c.sum, 3);
    expect(sumAbs).toBeCloseTo(c.sumAbs, 3);
    expect(sumAbs).toBeGreaterThan(1);
  });

  test('a style that is not listed, or none, is silence', () => {
    for (const style of ['boom', null]) expect(soundDesign(4800, 48000, [[0.05, 'scene']], style).every((v) => v === 0)).toBe(true);
  });

  test('a cue too close after the one before adds nothing', () => {
    const one = soundDesign(48000, 16000, [[1, 'scene']], 'soft');
    const crowded = soundDesign(48000, 16000, [[1, 'scene'], [1.3, 'scene'], [2, 'beat']], 'soft');
    expect(crowded).toEqual(one);
  });
});

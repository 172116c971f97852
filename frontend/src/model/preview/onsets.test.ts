import { describe, expect, it } from 'vitest';
import { OnsetDetector } from './onsets';

describe('onset detector', () => {
  it('reports the first sound, then only sounds after a quarter second of quiet', () => {
    const rate = 400; // a quarter second is 100 samples
    const detector = new OnsetDetector(rate);
    const block = (loud: readonly number[], length = 128) => {
      const samples = new Float32Array(length);
      for (const i of loud) samples[i] = 0.5;
      return samples;
    };
    expect(detector.feed(block([3, 4, 60]), 0)).toEqual([3 / rate]);
    // 99 quiet samples after the last loud one: not an onset; 100: an onset
    expect(detector.feed(block([32]), 128)).toEqual([]);
    expect(detector.feed(block([5]), 256)).toEqual([261 / rate]);
    // a block without data counts as quiet
    expect(detector.feed(null, 384)).toEqual([]);
    expect(detector.feed(block([0]), 512)).toEqual([512 / rate]);
    // just under the level is quiet
    const level = new Float32Array(128).fill(0.049);
    expect(new OnsetDetector(rate).feed(level, 0)).toEqual([]);
    expect(new OnsetDetector(rate).feed(new Float32Array(128).fill(-0.06), 0)).toEqual([0]);
  });
});

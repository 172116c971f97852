import { describe, expect, it } from 'vitest';
import { Fft } from './fft';
import { FINISHED_PEAK, SHELVES, SOUND_EFFECTS, noSoundEffect, peaksOf, synthesise } from './soundEffects';
import { SYNTH_RATE, generator } from './synthPrimitives';

/** The power-weighted mean frequency of a channel, over 2048-sample frames. */
export function spectrumCentre(samples: Float32Array): number {
  const size = 2048;
  const fft = new Fft(size);
  let weighted = 0;
  let total = 0;
  for (let start = 0; start < samples.length; start += size) {
    const re = new Float64Array(size);
    const im = new Float64Array(size);
    re.set(samples.subarray(start, Math.min(samples.length, start + size)));
    fft.transform(re, im);
    for (let k = 1; k < size / 2; k++) {
      const power = re[k] * re[k] + im[k] * im[k];
      weighted += ((power * k) * SYNTH_RATE) / size;
      total += power;
    }
  }
  return weighted / total;
}

const NO_SEED = new Set([
  'tape-stop', 'clang', 'pop', 'bubble', 'notification', 'ding', 'chime', 'success', 'error', 'coin', 'boing',
  'slide-up', 'slide-down', 'squeak', 'wobble', 'laser', 'beep', 'power-up', 'power-down', 'heartbeat',
]);

describe('sound-effect synthesiser', () => {
  it('has 59 effects on six shelves, in shelf order, with unique keys', () => {
    expect(SOUND_EFFECTS).toHaveLength(59);
    expect(new Set(SOUND_EFFECTS.map((e) => e.key)).size).toBe(59);
    const shelfIndex = SOUND_EFFECTS.map((e) => SHELVES.indexOf(e.shelf));
    expect(shelfIndex).toEqual([...shelfIndex].sort((a, b) => a - b));
  });

  it('draws the seeded generator as specified', () => {
    const draw = generator(1);
    const first = [draw(), draw(), draw()];
    first.forEach((x) => expect(x >= -1 && x < 1).toBe(true));
    const again = generator(1);
    expect([again(), again(), again()]).toEqual(first);
    expect(generator(2)()).not.toBe(first[0]);
  });

  it.each(SOUND_EFFECTS.map((e) => [e.key, e.seconds] as const))('%s: its length, a peak of −1 dBFS, the same samples again', (key, seconds) => {
    const sound = synthesise(key);
    expect(sound.left.length).toBe(Math.max(1, Math.round(seconds * 48000)));
    expect(sound.right.length).toBe(sound.left.length);
    const peak = Math.max(...sound.peaks);
    expect(peak).toBeCloseTo(FINISHED_PEAK, 6);
    expect(sound.peaks).toEqual(peaksOf(sound.left, sound.right));
    const again = synthesise(key);
    expect(again.left).toEqual(sound.left);
    const other = synthesise(key, 9);
    if (NO_SEED.has(key)) expect(other.left).toEqual(sound.left);
    else expect(other.left).not.toEqual(sound.left);
  }, 60000);

  it.each([
    // key, lowest and highest spectrum centre in Hz
    ['beep', 950, 1100],
    ['kick', 40, 400],
    ['boom', 30, 300],
    ['swish', 2500, 8000],
    ['whoosh', 500, 4500],
    ['laser', 500, 4000],
    ['ding', 900, 4000],
    ['tick-tock', 2000, 4500],
  ] as const)('%s has its spectrum centre between %d and %d Hz', (key, low, high) => {
    const centre = spectrumCentre(synthesise(key).left);
    expect(centre).toBeGreaterThan(low);
    expect(centre).toBeLessThan(high);
  }, 60000);

  it('fades a 0.05 s click over 96 samples at each end', () => {
    const { left } = synthesise('click');
    expect(left.length).toBe(2400);
    expect(Math.abs(left[0])).toBe(0);
    expect(Math.abs(left[2399])).toBe(0);
    expect(Math.abs(left[48])).toBeGreaterThan(0);
  });

  it('refuses an unknown key', () => {
    expect(() => synthesise('kazoo')).toThrow(noSoundEffect('kazoo'));
  });
});

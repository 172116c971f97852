import { describe, expect, it } from 'vitest';
import { isSilent, soundSeconds } from './recordingLevel';

const RATE = 16000;
/** `seconds` of a 220 Hz tone at `dbfs` peak, then `quiet` seconds at `floorDbfs` of noise. */
function sound(seconds: number, dbfs: number, quiet = 0, floorDbfs = -90): Float32Array {
  const out = new Float32Array(Math.round((seconds + quiet) * RATE));
  const peak = 10 ** (dbfs / 20);
  const floor = 10 ** (floorDbfs / 20);
  let seed = 7;
  for (let i = 0; i < out.length; i += 1) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    out[i] = i < seconds * RATE ? peak * Math.sin((2 * Math.PI * 220 * i) / RATE) : floor * (seed / 1073741824 - 1);
  }
  return out;
}

describe('how much of a recording is sound', () => {
  it.each([
    ['digital silence', [new Float32Array(12 * RATE)], 0, true],
    ['room hiss at -55 dBFS', [sound(0, 0, 12, -55)], 0, true],
    ['one click of 30 ms among silence', [(() => { const s = new Float32Array(12 * RATE); s.fill(0.9, RATE, RATE + 480); return s; })()], 0.05, true],
    ['half a second of speech-loud tone', [sound(0.5, -20, 11.5)], 0.5, true],
    ['12 s of a -20 dBFS tone', [sound(12, -20)], 12, false],
    ['a quiet -40 dBFS tone for 2 s', [sound(2, -40, 10)], 2, false],
    ['sound in one channel of two', [sound(3, -20, 9), new Float32Array(12 * RATE)], 3, false],
    ['no samples', [new Float32Array(0)], 0, true],
    ['no channels', [], 0, true],
  ] as const)('%s', (_, channels, seconds, silent) => {
    const decoded = { channels: channels as readonly Float32Array[], sampleRate: RATE };
    expect(soundSeconds(decoded)).toBeCloseTo(seconds, 1);
    expect(isSilent(decoded)).toBe(silent);
  });
});

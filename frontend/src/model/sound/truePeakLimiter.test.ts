import { describe, expect, it } from 'vitest';
import { LoudnessMeter } from './loudness';
import { TruePeakLimiter } from './truePeakLimiter';

const RATE = 48000;

function sine(seconds: number, hz: number, amplitude: number): Float32Array {
  const out = new Float32Array(Math.round(seconds * RATE));
  for (let k = 0; k < out.length; k += 1) out[k] = amplitude * Math.sin((2 * Math.PI * hz * k) / RATE);
  return out;
}

/** Everything the limiter gives for the input pushed in uneven pieces, then its flush. */
function limit(limiter: TruePeakLimiter, input: Float32Array): Float32Array {
  const pieces: Float32Array[] = [];
  for (let at = 0, piece = 1000; at < input.length; at += piece, piece = piece === 1000 ? 4801 : 1000) {
    const part = input.subarray(at, Math.min(input.length, at + piece));
    pieces.push(limiter.push([part, part])[0]);
  }
  pieces.push(limiter.flush()[0]);
  const out = new Float32Array(pieces.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const piece of pieces) {
    out.set(piece, at);
    at += piece.length;
  }
  return out;
}

describe('TruePeakLimiter', () => {
  it('gives back exactly as many samples as it took, in step, untouched when quiet', () => {
    const input = sine(1, 440, 0.1);
    const limiter = new TruePeakLimiter(RATE, 2, 6);
    const out = limit(limiter, input);
    expect(out.length).toBe(input.length);
    expect(limiter.delay).toBe(240 + limiter.taps - 1);
    let difference = 0;
    for (let k = 0; k < input.length; k += 1) difference = Math.max(difference, Math.abs(out[k] - input[k] * 10 ** (6 / 20)));
    expect(difference).toBeLessThan(1e-6);
  });

  it('holds the true peak of a loud mix under the ceiling', () => {
    // A sine near a quarter of the rate peaks between samples: a sample peak meter would miss it.
    const input = sine(2, 11025, 0.9);
    const out = limit(new TruePeakLimiter(RATE, 2, 12), input);
    const meter = new LoudnessMeter(RATE, 2);
    meter.push([out, out]);
    const { truePeak } = meter.result();
    expect(truePeak).toBeLessThanOrEqual(-1.5 + 0.1);
    expect(truePeak).toBeGreaterThan(-3);
  });

  it('leaves silence silent', () => {
    const out = limit(new TruePeakLimiter(RATE, 2, 0), new Float32Array(RATE));
    expect(out.length).toBe(RATE);
    expect(out.every((v) => v === 0)).toBe(true);
  });
});

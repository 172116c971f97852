import { describe, expect, it } from 'vitest';
import { LoudnessMeter, kWeighting, loudnessCorrection, truePeakFactor } from './loudness';

const RATE = 48000;

/** A sine of the given amplitude in dBFS; sections are [seconds, dBFS]. */
function sine(sections: readonly [number, number][], frequency: number, rate = RATE, phase = 0): Float32Array {
  const total = sections.reduce((n, [s]) => n + Math.round(s * rate), 0);
  const data = new Float32Array(total);
  let k = 0;
  for (const [seconds, db] of sections) {
    const amplitude = 10 ** (db / 20);
    for (let end = k + Math.round(seconds * rate); k < end; k += 1) data[k] = amplitude * Math.sin((2 * Math.PI * frequency * k) / rate + phase);
  }
  return data;
}

function measure(channels: Float32Array[], rate = RATE, step = 4800) {
  const meter = new LoudnessMeter(rate, channels.length);
  for (let k = 0; k < channels[0].length; k += step) meter.push(channels, k, Math.min(channels[0].length, k + step));
  return meter.result();
}

describe('LoudnessMeter', () => {
  it('K-weights with the 48 kHz coefficient tables', () => {
    const [shelf, pass] = kWeighting(48000);
    expect(shelf.b0).toBeCloseTo(1.53512485958697, 10);
    expect(shelf.b1).toBeCloseTo(-2.69169618940638, 10);
    expect(shelf.b2).toBeCloseTo(1.19839281085285, 10);
    expect(shelf.a1).toBeCloseTo(-1.69065929318241, 10);
    expect(shelf.a2).toBeCloseTo(0.73248077421585, 10);
    expect(pass.a1).toBeCloseTo(-1.99004745483398, 10);
    expect(pass.a2).toBeCloseTo(0.99007225036621, 10);
  });

  it('reads a full-scale 997 Hz sine in one channel as -3.01 LUFS', () => {
    const left = sine([[5, 0]], 997);
    expect(measure([left, new Float32Array(left.length)]).integrated).toBeCloseTo(-3.01, 2);
  });

  it.each([
    ['a stereo -23 dBFS tone', [[10, -23]], -23],
    ['a stereo -33 dBFS tone', [[10, -33]], -33],
    ['quiet parts under the relative gate', [[2, -36], [12, -23], [2, -36]], -23],
    ['silence-like parts under the absolute gate', [[2, -72], [2, -36], [12, -23], [2, -36], [2, -72]], -23],
  ] as [string, [number, number][], number][])('gates %s to its figure', (_, sections, lufs) => {
    const tone = sine(sections, 1000);
    expect(Math.abs(measure([tone, tone]).integrated - lufs)).toBeLessThanOrEqual(0.1);
  }, 30000);

  it.each([
    ['shorter than one block', sine([[0.39, 0]], 1000)],
    ['silent', new Float32Array(RATE * 2)],
    ['below the absolute gate', sine([[3, -80]], 1000)],
  ])('measures minus infinity when %s', (_, data) => {
    expect(measure([data, data]).integrated).toBe(-Infinity);
  });

  it('does not count a trailing sub-block or depend on how the samples are pushed', () => {
    const tone = sine([[1.05, -20]], 1000);
    const whole = measure([tone], RATE, tone.length);
    const pieces = measure([tone], RATE, 777);
    expect(pieces.integrated).toBeCloseTo(whole.integrated, 9);
    expect(pieces.truePeak).toBe(whole.truePeak);
    expect(measure([tone.subarray(0, RATE)], RATE, 777).integrated).toBeCloseTo(whole.integrated, 9);
  });

  it('finds the inter-sample peak of a quarter-rate sine above its sample peak', () => {
    const tone = sine([[1, 0]], RATE / 4, RATE, Math.PI / 4);
    const result = measure([tone]);
    expect(result.samplePeak).toBeCloseTo(-3.01, 2);
    expect(Math.abs(result.truePeak)).toBeLessThan(0.2);
  });

  it.each([
    [44100, 4],
    [48000, 4],
    [96000, 2],
    [176400, 2],
    [192000, 1],
  ])('oversamples %i Hz by %i', (rate, factor) => {
    expect(truePeakFactor(rate)).toBe(factor);
  });

  it('reads true peak as sample peak without oversampling', () => {
    const tone = sine([[0.5, -6]], 1000, 192000, 0.3);
    const result = measure([tone], 192000);
    expect(result.truePeak).toBe(result.samplePeak);
  });
});

describe('loudnessCorrection', () => {
  it.each([
    [-20, -3, 1.5],
    [-10, -3, -4],
    [-30, -20, 16],
    [-Infinity, -Infinity, 0],
  ])('measured %d LUFS with peak %d dBTP gives %d dB', (integrated, truePeak, gain) => {
    expect(loudnessCorrection({ integrated, truePeak })).toBe(gain);
  });
});

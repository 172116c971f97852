import { describe, expect, it } from 'vitest';
import type { ClipEffect } from '../document/project';
import { Biquad, filterCoefficients } from './biquad';
import { Compressor, DEFAULT_COMPRESSOR, DUCK_COMPRESSOR, ENHANCE_COMPRESSOR, type CompressorSettings } from './compressor';
import {
  BANDS,
  DEFAULT_CHAIN,
  ENHANCE_FILTER,
  SoundChainProcessor,
  chainSettings,
  chainSignature,
  isNeutral,
  presetOf,
  soundEffectId,
  withoutLoudness,
  type SoundChain,
} from './soundChain';

const effect = (type: string, params: ClipEffect['params'] = {}, enabled = true): ClipEffect => ({ id: `${type}-1`, type, enabled, params });
const eq = (b1: unknown, b2: unknown, b3: unknown, b4: unknown, b5: unknown) => effect('equaliser', { preset: 'custom', b1, b2, b3, b4, b5 } as ClipEffect['params']);

describe('chainSettings', () => {
  it.each<[string, ClipEffect[], SoundChain]>([
    ['no effects', [], DEFAULT_CHAIN],
    ['voice enhance', [effect('voice-enhance')], { enhance: true, equaliser: null, gain: 0 }],
    ['a disabled effect', [effect('voice-enhance', {}, false)], DEFAULT_CHAIN],
    ['bands clamped, missing and non-numbers as 0', [eq(20, -30, 'x', undefined, 3.5)], { enhance: false, equaliser: [12, -12, 0, 0, 3.5], gain: 0 }],
    ['the later equaliser', [eq(1, 1, 1, 1, 1), eq(2, 2, 2, 2, 2)], { enhance: false, equaliser: [2, 2, 2, 2, 2], gain: 0 }],
    ['a measured loudness capped by the peak', [effect('loudness', { target: -14, measured: -20, peak: -3 })], { ...DEFAULT_CHAIN, gain: 1.5 }],
    ['a loud clip brought down', [effect('loudness', { target: -14, measured: -10, peak: -3 })], { ...DEFAULT_CHAIN, gain: -4 }],
    ['a non-numeric target as -14', [effect('loudness', { target: 'x', measured: -30, peak: -20 })], { ...DEFAULT_CHAIN, gain: 16 }],
    ['a silent clip without a measurement', [effect('loudness', { target: -14, chain: 'plain|flat' })], DEFAULT_CHAIN],
    ['unknown effects', [effect('blur', { amount: 3 })], DEFAULT_CHAIN],
  ])('reads %s', (_, effects, settings) => {
    expect(chainSettings(effects)).toEqual(settings);
  });

  it('drops only the loudness gain for measuring', () => {
    const settings = chainSettings([effect('voice-enhance'), eq(1, 0, 0, 0, 0), effect('loudness', { measured: -20, peak: -10 })]);
    expect(withoutLoudness(settings)).toEqual({ enhance: true, equaliser: [1, 0, 0, 0, 0], gain: 0 });
  });
});

describe('chain rules', () => {
  it.each<[SoundChain, boolean, string]>([
    [DEFAULT_CHAIN, true, 'plain|flat'],
    [{ enhance: false, equaliser: [0, 0, 0, 0, 0], gain: 0 }, true, 'plain|0,0,0,0,0'],
    [{ enhance: true, equaliser: [-6, -2, 1, 4, 2], gain: 0 }, false, 'enhance|-6,-2,1,4,2'],
    [{ enhance: false, equaliser: null, gain: 0.5 }, false, 'plain|flat'],
  ])('%j is neutral: %s, signature %s', (settings, neutral, signature) => {
    expect(isNeutral(settings)).toBe(neutral);
    expect(chainSignature(settings)).toBe(signature);
  });

  it.each([
    [[0, 0, 0, 0, 0], 'flat'],
    [[-6, -2, 1, 4, 2], 'voice-clarity'],
    [[-12, -6, 6, -6, -12], 'telephone'],
    [[-6, -2, 1, 4, 3], 'custom'],
  ])('names the preset of %j %s', (gains, key) => {
    expect(presetOf(gains)).toBe(key);
  });

  it('makes effect ids from the prefix and a 32-bit hex number', () => {
    expect(soundEffectId('voice-enhance', () => 0.5)).toBe('voice-80000000');
    expect(soundEffectId('equaliser', () => 0)).toBe('eq-0');
    expect(soundEffectId('loudness')).toMatch(/^loud-[0-9a-f]{1,8}$/);
  });

  it('holds a band above 0.4999 of the sample rate at that limit', () => {
    expect(filterCoefficients({ kind: 'peaking', frequency: 30000, q: 1, gain: 6 }, 48000)).toEqual(
      filterCoefficients({ kind: 'peaking', frequency: 0.4999 * 48000, q: 1, gain: 6 }, 48000),
    );
  });

  it('gives flat coefficients for a zero-gain peaking band', () => {
    const c = filterCoefficients({ ...BANDS[2], gain: 0 }, 48000);
    expect(c.b0).toBeCloseTo(1, 12);
    expect(c.b1).toBeCloseTo(c.a1, 12);
    expect(c.b2).toBeCloseTo(c.a2, 12);
  });
});

function noise(length: number, seed = 1, amplitude = 0.5): Float32Array {
  let s = seed;
  return new Float32Array(length).map(() => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return amplitude * (s / 1073741824 - 1);
  });
}

function run(processor: SoundChainProcessor, ...blocks: Float32Array[][]): Float32Array[][] {
  return blocks.map((block) => {
    const copy = block.map((c) => c.slice());
    processor.process(copy);
    return copy;
  });
}

describe('SoundChainProcessor', () => {
  const block = () => [noise(4800, 1), noise(4800, 2)];

  it('leaves the samples untouched with an all-zero equaliser', () => {
    const input = block();
    const [out] = run(new SoundChainProcessor({ enhance: false, equaliser: [0, 0, 0, 0, 0], gain: 0 }, 48000, 2), input);
    expect(out).toEqual(input);
  });

  it('applies the gain in dB', () => {
    const input = block();
    const [out] = run(new SoundChainProcessor({ ...DEFAULT_CHAIN, gain: 6 }, 48000, 2), input);
    expect(out[1][100]).toBeCloseTo(input[1][100] * 10 ** (6 / 20), 6);
  });

  it('filters every channel with the equaliser', () => {
    const input = block();
    const [out] = run(new SoundChainProcessor({ enhance: false, equaliser: [-12, -6, 6, -6, -12], gain: 0 }, 48000, 2), input);
    expect(out[0]).not.toEqual(input[0]);
    expect(out[1]).not.toEqual(input[1]);
  });

  it('keeps every filter state when only the equaliser gains change', () => {
    const settings: SoundChain = { enhance: true, equaliser: [3, 0, -3, 0, 3], gain: 0 };
    const [a, b] = [block(), [noise(4800, 3), noise(4800, 4)]];
    const whole = run(new SoundChainProcessor(settings, 48000, 2), a, b);
    const updated = new SoundChainProcessor(settings, 48000, 2);
    const first = run(updated, a);
    updated.update({ ...settings, equaliser: [3, 0, -3, 0, 3] });
    expect([...first, ...run(updated, b)]).toEqual(whole);
  });

  it('starts the compressor afresh when enhance is turned on anew, keeping the high-pass state', () => {
    const on: SoundChain = { enhance: true, equaliser: null, gain: 0 };
    const loud = [noise(48000, 5, 0.9), noise(48000, 6, 0.9)];
    const probe = [noise(4800, 7), noise(4800, 8)];
    const highPass = new Biquad(filterCoefficients(ENHANCE_FILTER, 48000), 2);
    const expected = [...loud.map((c) => c.slice()), ...probe.map((c) => c.slice())];
    expected.forEach((data, i) => highPass.process(i % 2, data));
    const tail = expected.slice(2);
    new Compressor(ENHANCE_COMPRESSOR, 48000).process(tail, 0, 4800);
    const again = new SoundChainProcessor(on, 48000, 2);
    run(again, loud);
    again.update({ ...on, enhance: false });
    again.update(on);
    const [out] = run(again, probe);
    expect(out).toEqual(tail);
    const [warm] = run(new SoundChainProcessor(on, 48000, 2), loud, probe).slice(1);
    expect(warm).not.toEqual(tail);
  });

  it('lifts a quiet voice by the enhance makeup and compresses a loud one', () => {
    const quiet = [noise(48000, 9, 0.01)];
    const loud = [noise(48000, 9, 0.9)];
    const rms = (d: Float32Array) => Math.sqrt(d.reduce((s, x) => s + x * x, 0) / d.length);
    const [q] = run(new SoundChainProcessor({ ...DEFAULT_CHAIN, enhance: true }, 48000, 1), quiet);
    const [l] = run(new SoundChainProcessor({ ...DEFAULT_CHAIN, enhance: true }, 48000, 1), loud);
    expect(rms(q[0].subarray(24000)) / rms(quiet[0].subarray(24000))).toBeGreaterThan(1.8);
    expect(rms(l[0].subarray(24000)) / rms(loud[0].subarray(24000))).toBeLessThan(1);
  });
});

describe('Compressor', () => {
  /** The gain for an rms detector value v, straight from the soft-knee curve. */
  const curveGain = ({ threshold, ratio, knee }: CompressorSettings, v: number) => {
    const thres = Math.log(threshold);
    const kneeStart = Math.log(threshold / Math.sqrt(knee));
    const kneeStop = Math.log(threshold * Math.sqrt(knee));
    if (!(v > (threshold / Math.sqrt(knee)) ** 2)) return 1;
    const i = Math.log(v) / 2;
    if (i >= kneeStop) return Math.exp((i - thres) / ratio + thres - i);
    const s = kneeStop - kneeStart;
    const [y0, y1, m0, m1] = [kneeStart, (kneeStop - thres) / ratio + thres, s, s / ratio];
    const t = (i - kneeStart) / s;
    return Math.exp((2 * y0 + m0 - 2 * y1 + m1) * t ** 3 + (-3 * y0 - 2 * m0 + 3 * y1 - m1) * t ** 2 + m0 * t + y0 - i);
  };

  it.each([
    ['enhance', ENHANCE_COMPRESSOR],
    ['default', DEFAULT_COMPRESSOR],
    ['duck', DUCK_COMPRESSOR],
  ])('follows the soft-knee curve below, through and above the knee (%s)', (_, settings) => {
    const compressor = new Compressor(settings, 48000);
    for (let db = -80; db <= 6; db += 0.25) {
      const v = 10 ** (db / 10);
      expect(compressor.gainOf(v)).toBeCloseTo(curveGain(settings, v), 12);
    }
  });
});

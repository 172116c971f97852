import { describe, expect, it } from 'vitest';
import { partWav } from '../captions/soundParts';
import { writeWav } from '../sound/wav';
import { cutSpans, fadeLength, NO_SOUND, NOT_PCM16, NOT_WAV, readTakeWav, resampleLinear, shiftWords, type HeardWord } from './takeSound';

describe('cutting spans out of the sound', () => {
  it('removes the span with 12 ms fades: 288 samples at 24000 Hz', () => {
    const rate = 24000;
    expect(fadeLength(rate)).toBe(288);
    const samples = new Float32Array(rate).fill(0.5);
    const { samples: cut, removedSeconds } = cutSpans(samples, rate, [{ start: 0.28, end: 0.62 }]);
    expect(removedSeconds).toBeCloseTo(0.34, 9);
    expect(cut.length).toBe(rate - 8160);
    // The piece before fades out to silence over its last 288 samples; the last piece fades in.
    const joint = Math.round(0.28 * rate);
    expect(cut[joint - 289]).toBe(0.5);
    expect(cut[joint - 288]).toBe(0.5);
    expect(cut[joint - 144]).toBeCloseTo(0.5 * (143 / 287), 6);
    expect(cut[joint - 1]).toBe(0);
    expect(cut[joint]).toBe(0);
    expect(cut[joint + 287]).toBe(0.5);
    expect(cut[joint + 288]).toBe(0.5);
  });

  it('merges overlapping spans, clamps them and fades only pieces long enough', () => {
    const samples = new Float32Array(1000).fill(1);
    const { samples: cut, removedSeconds } = cutSpans(samples, 1000, [{ start: 0.5, end: 0.7 }, { start: 0.6, end: 2 }]);
    expect(removedSeconds).toBeCloseTo(0.5, 9);
    expect(cut.length).toBe(500);
    expect(cut[499]).toBe(0);
    expect(cutSpans(samples, 1000, []).samples).toBe(samples);
    // A piece shorter than the fade is kept as it is.
    const short = cutSpans(new Float32Array(100).fill(1), 1000, [{ start: 0.005, end: 0.095 }]).samples;
    expect([...short]).toEqual([1, 1, 1, 1, 1, 1, 1, 1, 1, 1]);
  });

  it('moves the heard words by the spans before them and drops those inside a span', () => {
    const heard: HeardWord[] = [
      { word: 'a', start: 0.1, end: 0.5 },
      { word: 'um', start: 0.6, end: 0.9 },
      { word: 'b', start: 1.0, end: 1.2345 },
      { word: 'edge', start: 0.55, end: 0.7 },
      { word: 'untimed', start: Number.NaN, end: Number.NaN },
    ];
    const out = shiftWords(heard, [{ start: 0.58, end: 0.92 }]);
    expect(out.map((w) => w.word)).toEqual(['a', 'b', 'untimed']);
    expect(out[0]).toEqual({ word: 'a', start: 0.1, end: 0.5 });
    // 1.2345 − 0.34 rounded to three decimals, half to even.
    expect(out[1]).toEqual({ word: 'b', start: 0.66, end: 0.894 });
  });
});

describe('reading the voice\'s WAV', () => {
  const ascii = (text: string) => new TextEncoder().encode(text);
  const join = (...parts: Uint8Array[]) => {
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let at = 0;
    for (const p of parts) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  };
  const stereo = () => {
    const frames = 4;
    const pcm = new Uint8Array(frames * 4);
    const view = new DataView(pcm.buffer);
    for (let i = 0; i < frames; i += 1) {
      view.setInt16(4 * i, 1000 * (i + 1), true);
      view.setInt16(4 * i + 2, -5000, true);
    }
    const wav = writeWav(pcm, 24000);
    const header = new DataView(wav.buffer);
    header.setUint16(22, 2, true);
    header.setUint16(32, 4, true);
    return wav;
  };

  it('takes the first channel of a stereo WAV at its own rate', () => {
    const { samples, rate } = readTakeWav(stereo());
    expect(rate).toBe(24000);
    expect([...samples]).toEqual([1000, 2000, 3000, 4000].map((v) => v / 32768));
  });

  it('reads no further than the bytes there are when the data chunk says more', () => {
    const wav = partWav(new Float32Array([0.5, -0.5, 0.25]), 16000);
    new DataView(wav.buffer).setUint32(40, 1 << 30, true);
    expect(readTakeWav(wav.subarray(0, 44 + 5)).samples.length).toBe(2);
  });

  it('walks past other chunks, padded to an even size', () => {
    const wav = partWav(new Float32Array([0.5]), 16000);
    const list = join(ascii('LIST'), new Uint8Array([3, 0, 0, 0, 1, 2, 3, 0]));
    const moved = join(wav.subarray(0, 36), list, wav.subarray(36));
    expect(readTakeWav(moved).samples.length).toBe(1);
  });

  it.each([
    ['eleven bytes', ascii('RIFF0000WAV'), NOT_WAV],
    ['an MP3', join(ascii('ID3'), new Uint8Array(200)), NOT_WAV],
    ['a RIFF that is not WAVE', join(ascii('RIFF\0\0\0\0AVI '), new Uint8Array(40)), NOT_WAV],
    ['8-bit sound', (() => { const w = stereo(); new DataView(w.buffer).setUint16(34, 8, true); return w; })(), NOT_PCM16],
    ['a rate of 0', (() => { const w = stereo(); new DataView(w.buffer).setUint32(24, 0, true); return w; })(), NOT_PCM16],
    ['no data chunk', stereo().subarray(0, 36), NO_SOUND],
    ['a chunk size past the end', (() => { const w = stereo().subarray(0, 36); new DataView(w.buffer).setUint32(16, 0xffffffff, true); return w; })(), NO_SOUND],
  ])('refuses %s', (_, bytes, message) => {
    expect(() => readTakeWav(bytes)).toThrow(message);
  });
});

describe('linear resampling', () => {
  it('is unchanged at the same rate and interpolates between samples otherwise', () => {
    const samples = new Float32Array([0, 1, 0, -1]);
    expect(resampleLinear(samples, 16000, 16000)).toBe(samples);
    expect([...resampleLinear(samples, 8000, 16000)]).toEqual([0, 0.5, 1, 0.5, 0, -0.5, -1, -1]);
    expect(resampleLinear(new Float32Array(24000), 24000, 16000).length).toBe(16000);
    expect(resampleLinear(new Float32Array(0), 24000, 16000).length).toBe(1);
  });
});


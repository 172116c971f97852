// The sound of a narration take: reading the voice's WAV, taking it to the recogniser's rate, cutting
// stray words out of it with short fades, and moving the heard words to the sound that is left.

import { pyRoundTo } from '../py';

export const NOT_WAV = 'the voice did not come back as a WAV file';
export const NOT_PCM16 = "the voice's WAV is not 16-bit PCM";
export const NO_SOUND = "the voice's WAV holds no sound";

/** One heard word, in seconds from the start of the take. */
export interface HeardWord {
  readonly word: string;
  readonly start: number;
  readonly end: number;
}

/** A stretch of the take in seconds. */
export interface Span {
  readonly start: number;
  readonly end: number;
}

export interface TakeSound {
  readonly samples: Float32Array;
  readonly rate: number;
}

const tag = (bytes: Uint8Array, at: number) => String.fromCharCode(...bytes.subarray(at, at + 4));

/** The first channel of a 16-bit PCM WAV as samples of −1…1, with its rate. */
export function readTakeWav(bytes: Uint8Array): TakeSound {
  if (bytes.length < 12 || tag(bytes, 0) !== 'RIFF' || tag(bytes, 8) !== 'WAVE') throw new Error(NOT_WAV);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let channels = 1;
  let rate = 0;
  let bits = 0;
  for (let at = 12; at + 8 <= bytes.length; ) {
    const name = tag(bytes, at);
    const size = view.getUint32(at + 4, true);
    const body = at + 8;
    if (name === 'fmt ' && at + 24 <= bytes.length) {
      channels = Math.max(1, view.getUint16(body + 2, true));
      rate = view.getUint32(body + 4, true);
      bits = view.getUint16(body + 14, true);
    }
    if (name === 'data') {
      if (bits !== 16 || rate <= 0) throw new Error(NOT_PCM16);
      const held = Math.min(size, bytes.length - body);
      const frames = Math.floor(held / (2 * channels));
      const samples = new Float32Array(frames);
      for (let i = 0; i < frames; i += 1) samples[i] = view.getInt16(body + 2 * channels * i, true) / 32768;
      return { samples, rate };
    }
    at = body + size + (size % 2);
  }
  throw new Error(NO_SOUND);
}

/** How many samples the sound has at `toRate`: at least 1. */
export function resampledLength(length: number, rate: number, toRate: number): number {
  return Math.max(1, Math.round((length * toRate) / rate));
}

/** Linear interpolation to `toRate`: output i lies at source position i · rate ÷ toRate. */
export function resampleLinear(samples: Float32Array, rate: number, toRate: number): Float32Array {
  if (rate === toRate) return samples;
  const n = resampledLength(samples.length, rate, toRate);
  const out = new Float32Array(n);
  const last = samples.length - 1;
  for (let i = 0; i < n; i += 1) {
    const x = (i * rate) / toRate;
    const at = Math.floor(x);
    if (at > last) {
      out[i] = last >= 0 ? samples[last] : 0;
      continue;
    }
    const a = samples[at];
    const b = at + 1 <= last ? samples[at + 1] : a;
    out[i] = a + (b - a) * (x - at);
  }
  return out;
}

/** Spans sorted and merged where they overlap. */
export function mergeSpans(spans: readonly Span[]): Span[] {
  const merged: Span[] = [];
  for (const span of [...spans].sort((a, b) => a.start - b.start || a.end - b.end)) {
    const previous = merged.at(-1);
    if (previous !== undefined && span.start <= previous.end) merged[merged.length - 1] = { start: previous.start, end: Math.max(previous.end, span.end) };
    else merged.push(span);
  }
  return merged;
}

/** Samples of each fade: 12 ms, at least one. */
export const fadeLength = (rate: number) => Math.max(1, Math.floor(0.012 * rate));

/**
 * The samples with the spans taken out. The piece before each span fades out over its last samples and
 * the piece after the last span fades in over its first, each fade 12 ms long and only on a piece that long.
 */
export function cutSpans(samples: Float32Array, rate: number, spans: readonly Span[]): { samples: Float32Array; removedSeconds: number } {
  const cuts = mergeSpans(
    spans
      .map((s) => ({ start: Math.min(samples.length, Math.max(0, Math.round(s.start * rate))), end: Math.min(samples.length, Math.max(0, Math.round(s.end * rate))) }))
      .filter((s) => s.end > s.start),
  );
  if (cuts.length === 0) return { samples, removedSeconds: 0 };
  const fade = fadeLength(rate);
  const gain = (k: number) => (fade === 1 ? 1 : k / (fade - 1));
  const pieces: Float32Array[] = [];
  let from = 0;
  for (const cut of cuts) {
    const piece = samples.slice(from, cut.start);
    if (piece.length >= fade) for (let k = 0; k < fade; k += 1) piece[piece.length - fade + k] *= gain(fade - 1 - k);
    pieces.push(piece);
    from = cut.end;
  }
  const last = samples.slice(from);
  if (last.length >= fade) for (let k = 0; k < fade; k += 1) last[k] *= gain(k);
  pieces.push(last);
  const out = new Float32Array(pieces.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const piece of pieces) {
    out.set(piece, at);
    at += piece.length;
  }
  return { samples: out, removedSeconds: (samples.length - out.length) / rate };
}

/**
 * The heard words after the spans are cut: a word that starts or ends inside a span is dropped, every
 * other word moves earlier by the spans that end at or before its start. Words without times stay.
 */
export function shiftWords(words: readonly HeardWord[], spans: readonly Span[]): HeardWord[] {
  const cuts = mergeSpans(spans);
  const inside = (t: number) => cuts.some((s) => t > s.start && t < s.end);
  const out: HeardWord[] = [];
  for (const word of words) {
    if (!Number.isFinite(word.start) || !Number.isFinite(word.end)) {
      out.push(word);
      continue;
    }
    if (inside(word.start) || inside(word.end)) continue;
    const shift = cuts.filter((s) => s.end <= word.start).reduce((sum, s) => sum + (s.end - s.start), 0);
    out.push({ word: word.word, start: pyRoundTo(word.start - shift, 3), end: pyRoundTo(word.end - shift, 3) });
  }
  return out;
}

// Beat detection on a mono signal at 22050 Hz: an onset envelope from a mel spectrogram, the tempo by
// autocorrelation weighted towards 120 BPM, the beats by dynamic programming over the envelope; and the
// clip markers put on them.

import type { Clip, Marker } from '../document/project';
import type { EditCommand } from '../edit';
import { Fft } from './fft';

export const BEAT_RATE = 22050;
export const FFT_SIZE = 1024;
export const HOP = 256;
export const MEL_BANDS = 40;
export const MIN_BPM = 40;
export const MAX_BPM = 240;
const TIGHTNESS = 100;
const MIN_PEAK = 0.1;
const HALF_SHARE = 0.9;
const SMOOTHING = [0.054, 0.242, 0.399, 0.242, 0.054];

export const ENVELOPE_RATE = BEAT_RATE / HOP;
export const BEATS_LABEL = 'Mark the beats';
export const BEAT_COLOUR = 'info';

export interface BeatResult {
  /** 0 when no steady beat was found. */
  readonly bpm: number;
  /** Seconds from the clip's start, increasing; empty when bpm is 0. */
  readonly beats: number[];
}

export const NO_BEAT: BeatResult = { bpm: 0, beats: [] };

const mel = (f: number) => 2595 * Math.log10(1 + f / 700);
const hz = (m: number) => 700 * (10 ** (m / 2595) - 1);

interface Band {
  readonly first: number;
  readonly weights: Float64Array;
}

function melBands(rate: number): Band[] {
  const low = mel(30);
  const high = mel(Math.min(8000, rate / 2));
  const edges = Array.from({ length: MEL_BANDS + 2 }, (_, i) => hz(low + ((high - low) * i) / (MEL_BANDS + 1)));
  const width = rate / FFT_SIZE;
  return Array.from({ length: MEL_BANDS }, (_, t) => {
    const [a, b, c] = [edges[t], edges[t + 1], edges[t + 2]];
    const first = Math.floor(a / width);
    const last = Math.min(FFT_SIZE / 2, Math.ceil(c / width));
    const weights = new Float64Array(Math.max(0, last - first + 1));
    for (let k = first; k <= last; k++) {
      const f = k * width;
      const w = f <= b ? (f - a) / (b - a) : (c - f) / (c - b);
      weights[k - first] = w > 0 ? w : 0;
    }
    return { first, weights };
  });
}

/** The onset strength per hop, divided by its standard deviation. */
export function onsetEnvelope(samples: Float32Array, rate = BEAT_RATE): Float64Array {
  const bands = melBands(rate);
  const fft = new Fft(FFT_SIZE);
  const window = Float64Array.from({ length: FFT_SIZE }, (_, i) => 0.5 - 0.5 * Math.cos((2 * Math.PI * i) / FFT_SIZE));
  const frames = Math.floor(samples.length / HOP) + 1;
  const re = new Float64Array(FFT_SIZE);
  const im = new Float64Array(FFT_SIZE);
  const powers = [new Float64Array(FFT_SIZE / 2 + 1), new Float64Array(FFT_SIZE / 2 + 1)];
  let previous = new Float64Array(MEL_BANDS);
  let levels = new Float64Array(MEL_BANDS);
  const envelope = new Float64Array(frames);
  const windowed = (j: number, into: Float64Array) => {
    const start = j * HOP - FFT_SIZE / 2;
    for (let i = 0; i < FFT_SIZE; i++) {
      const at = start + i;
      into[i] = j < frames && at >= 0 && at < samples.length ? samples[at] * window[i] : 0;
    }
  };
  // Two frames a transform, one as the real part and one as the imaginary: both inputs are real, so
  // each spectrum is the even or odd part of the one transform.
  for (let j = 0; j < frames; j += 2) {
    windowed(j, re);
    windowed(j + 1, im);
    fft.transform(re, im);
    const [a, b] = powers;
    for (let k = 0; k <= FFT_SIZE / 2; k++) {
      const m = (FFT_SIZE - k) % FFT_SIZE;
      const [ar, ai] = [re[k] + re[m], im[k] - im[m]];
      const [br, bi] = [im[k] + im[m], re[m] - re[k]];
      a[k] = 0.25 * (ar * ar + ai * ai);
      b[k] = 0.25 * (br * br + bi * bi);
    }
    for (let f = j; f < Math.min(frames, j + 2); f++) {
      const power = powers[f - j];
      bands.forEach((band, t) => {
        let energy = 0;
        for (let k = 0; k < band.weights.length; k++) energy += band.weights[k] * power[band.first + k];
        levels[t] = Math.log(1 + 1000 * energy);
      });
      if (f > 0) {
        let sum = 0;
        for (let t = 0; t < MEL_BANDS; t++) sum += Math.max(0, levels[t] - previous[t]);
        envelope[f] = sum / MEL_BANDS;
      }
      [previous, levels] = [levels, previous];
    }
  }
  const mean = envelope.reduce((s, x) => s + x, 0) / frames;
  const deviation = Math.sqrt(envelope.reduce((s, x) => s + (x - mean) ** 2, 0) / frames);
  return deviation > 0 ? envelope.map((x) => x / deviation) : envelope;
}

export function lagRange(rate = ENVELOPE_RATE): { shortest: number; longest: number } {
  return { shortest: Math.floor((rate * 60) / MAX_BPM), longest: Math.ceil((rate * 60) / MIN_BPM) };
}

/** The parabola through y(t−1), y(t), y(t+1): its top when it opens downwards, else t. */
function refine(y: (lag: number) => number, t: number): number {
  const d = y(t - 1) - 2 * y(t) + y(t + 1);
  return d < 0 ? t + (0.5 * (y(t - 1) - y(t + 1))) / d : t;
}

/** The beat period in envelope frames (possibly fractional), or null when there is no tempo. */
export function beatPeriod(envelope: Float64Array, rate = ENVELOPE_RATE): number | null {
  const { shortest, longest } = lagRange(rate);
  const n = envelope.length;
  if (n < 2 * longest) return null;
  const smooth = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    let sum = 0;
    for (let k = -2; k <= 2; k++) if (i + k >= 0 && i + k < n) sum += SMOOTHING[k + 2] * envelope[i + k];
    smooth[i] = sum;
  }
  const mean = smooth.reduce((s, x) => s + x, 0) / n;
  const a = smooth.map((x) => x - mean);
  const energy = a.reduce((s, x) => s + x * x, 0);
  if (energy === 0) return null;
  const ac = new Map<number, number>();
  const weighted = new Map<number, number>();
  for (let lag = shortest - 1; lag <= longest + 1; lag++) {
    let sum = 0;
    for (let t = 0; t + lag < n; t++) sum += a[t] * a[t + lag];
    const c = sum / energy;
    const bpm = (60 * rate) / lag;
    ac.set(lag, c);
    weighted.set(lag, Math.max(0, c) * Math.exp(-0.5 * Math.log2(bpm / 120) ** 2));
  }
  let topAc = -Infinity;
  let chosen = shortest;
  for (let lag = shortest; lag <= longest; lag++) {
    topAc = Math.max(topAc, ac.get(lag) as number);
    if ((weighted.get(lag) as number) > (weighted.get(chosen) as number)) chosen = lag;
  }
  if (topAc < MIN_PEAK || (weighted.get(chosen) as number) <= 0) return null;
  const acOf = (lag: number) => ac.get(lag) as number;
  let half: number | null = null;
  const middle = Math.round(chosen / 2);
  for (const lag of [middle - 1, middle, middle + 1]) {
    if (lag < shortest || lag > longest) continue;
    if (half === null || acOf(lag) > acOf(half)) half = lag;
  }
  if (half !== null && acOf(half) >= HALF_SHARE * acOf(chosen)) return refine(acOf, half);
  return refine((lag) => weighted.get(lag) as number, chosen);
}

/** Beat frames of the envelope for a period, by dynamic programming, trimmed at weak and uneven ends. */
export function trackBeats(envelope: Float64Array, period: number): number[] {
  const n = envelope.length;
  const radius = Math.round(period);
  const local = new Float64Array(n);
  for (let i = 0; i < n; i++) {
    let sum = 0;
    for (let k = -radius; k <= radius; k++) {
      if (i + k >= 0 && i + k < n) sum += envelope[i + k] * Math.exp(-0.5 * ((k * 32) / period) ** 2);
    }
    local[i] = sum;
  }
  const score = new Float64Array(n);
  const back = new Int32Array(n).fill(-1);
  const [nearest, farthest] = [Math.round(period / 2), Math.round(2 * period)];
  for (let i = 0; i < n; i++) {
    let best = -Infinity;
    for (let g = nearest; g <= farthest && i - g >= 0; g++) {
      const candidate = score[i - g] - TIGHTNESS * Math.log(g / period) ** 2;
      if (candidate > best) {
        best = candidate;
        back[i] = i - g;
      }
    }
    score[i] = back[i] < 0 ? local[i] : local[i] + best;
  }
  const peaks: number[] = [];
  for (let i = 1; i < n - 1; i++) if (score[i] > score[i - 1] && score[i] >= score[i + 1]) peaks.push(i);
  if (peaks.length === 0) return [];
  const median = peaks.map((p) => score[p]).sort((x, y) => x - y)[Math.floor(peaks.length / 2)];
  let end = peaks[peaks.length - 1];
  for (let p = peaks.length - 1; p >= 0; p--) {
    if (score[peaks[p]] >= 0.5 * median) {
      end = peaks[p];
      break;
    }
  }
  const beats: number[] = [];
  for (let at = end; at >= 0; at = back[at]) beats.push(at);
  beats.reverse();
  const h = Math.sqrt(beats.reduce((s, b) => s + local[b] ** 2, 0) / beats.length);
  while (beats.length > 0 && local[beats[0]] < 0.5 * h) beats.shift();
  while (beats.length > 0 && local[beats[beats.length - 1]] < 0.5 * h) beats.pop();
  const uneven = (a: number, b: number) => Math.abs(b - a - period) > 0.1 * period;
  while (beats.length > 2 && uneven(beats[beats.length - 2], beats[beats.length - 1])) beats.pop();
  while (beats.length > 2 && uneven(beats[0], beats[1])) beats.shift();
  return beats;
}

/** The tempo and beat times of a mono signal at 22050 Hz. */
export function detectBeats(samples: Float32Array): BeatResult {
  const envelope = onsetEnvelope(samples);
  const period = beatPeriod(envelope);
  if (period === null) return NO_BEAT;
  const frames = trackBeats(envelope, period);
  if (frames.length === 0) return NO_BEAT;
  return { bpm: (60 * ENVELOPE_RATE) / period, beats: frames.map((f) => (f * HOP) / BEAT_RATE) };
}

/** Clip frames of every beat (every = 1) or every bar (every = 4), without duplicates, inside the clip. */
export function beatFrames(beats: readonly number[], every: 1 | 4, fps: number, duration: number): number[] {
  const frames = new Set<number>();
  beats.forEach((seconds, index) => {
    if (index % every !== 0) return;
    const frame = Math.round(seconds * fps);
    if (frame >= 0 && frame < duration) frames.add(frame);
  });
  return [...frames];
}

export const isBeatMarker = (marker: Marker) => (marker.label === 'Beat' || marker.label === 'Bar') && marker.colour === BEAT_COLOUR;

/** One batch replacing the clip's earlier beat and bar markers with markers on these frames. */
export function beatMarkerCommand(sequenceId: string, clip: Clip, frames: readonly number[], every: 1 | 4, newId: () => string): EditCommand {
  const label = every === 4 ? 'Bar' : 'Beat';
  const commands: EditCommand[] = [
    ...clip.markers.filter(isBeatMarker).map((m): EditCommand => ({ type: 'removeMarker', sequenceId, clipId: clip.id, markerId: m.id })),
    ...frames.map((frame): EditCommand => ({ type: 'addMarker', sequenceId, clipId: clip.id, marker: { id: newId(), frame, label, colour: BEAT_COLOUR } })),
  ];
  return { type: 'batch', label: BEATS_LABEL, commands };
}

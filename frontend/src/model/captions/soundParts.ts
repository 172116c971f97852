// Which stretches of a sequence hold sound, and how that sound is cut into 16 kHz mono WAV parts for
// recognition: each cut at the quietest frame shortly before the part's limit.

import type { Fps } from '../document/project';
import { readWav, writeWav } from '../sound/wav';

export const SPEECH_RATE = 16000;
/** A provider gets parts of at most ten minutes. */
export const PROVIDER_PART_SECONDS = 600;
const GAP_SECONDS = 2;
const WINDOW_SECONDS = 30;
const REACH_SECONDS = 20;
const QUIET_HALF_SECONDS = 0.125;

const rateOf = (fps: Fps) => fps.numerator / fps.denominator;

/** What the plan needs of a sound-plan segment. */
export interface PlanSegment {
  readonly clipId: string;
  readonly clip: { readonly linkGroup: string | null };
  readonly from: number;
  readonly to: number;
}

export interface FrameSpan {
  readonly from: number;
  readonly to: number;
}

export interface CaptionSoundPlan<S extends PlanSegment = PlanSegment> {
  readonly segments: readonly S[];
  readonly spans: readonly FrameSpan[];
  readonly seconds: number;
  readonly parts: number;
}

/** The selected clips' ids and the link groups among them. */
export interface CaptionSelection {
  readonly clipIds: ReadonlySet<string>;
  readonly linkGroups: ReadonlySet<string>;
}

export function captionSoundPlan<S extends PlanSegment>(all: readonly S[], fps: Fps, selection: CaptionSelection | null = null): CaptionSoundPlan<S> {
  const segments = selection === null
    ? all
    : all.filter((s) => selection.clipIds.has(s.clipId) || (s.clip.linkGroup !== null && selection.linkGroups.has(s.clip.linkGroup)));
  const ranges = segments
    .map((s) => ({ from: Math.max(0, s.from), to: s.to }))
    .filter((r) => r.to > r.from)
    .sort((a, b) => a.from - b.from || a.to - b.to);
  const gap = Math.round(GAP_SECONDS * rateOf(fps));
  const spans: { from: number; to: number }[] = [];
  for (const range of ranges) {
    const last = spans.at(-1);
    if (last !== undefined && range.from - last.to < gap) last.to = Math.max(last.to, range.to);
    else spans.push({ ...range });
  }
  const frames = spans.reduce((n, s) => n + (s.to - s.from), 0);
  const parts = spans.reduce((n, s) => n + Math.max(1, Math.ceil((s.to - s.from) / rateOf(fps) / PROVIDER_PART_SECONDS)), 0);
  return { segments, spans, seconds: frames / rateOf(fps), parts };
}

export interface SoundPart {
  readonly from: number;
  readonly to: number;
  readonly seconds: number;
  readonly wav: Uint8Array;
}

/** Mono samples of one span, rendered in order, window after window. */
export interface SpanSound {
  render(from: number, to: number): Promise<Float32Array>;
  close(): Promise<void>;
}

export interface CutOptions {
  readonly partSeconds?: number;
  readonly sampleRate?: number;
  readonly signal?: AbortSignal;
  /** Frames of sound rendered, after each window. */
  readonly onMixed?: (frames: number) => void;
}

/** A growing run of samples whose beginning can be let go. */
class SampleRun {
  private data = new Float32Array(0);
  private length = 0;
  /** The absolute index of data[0]. */
  first: number;

  constructor(first: number) {
    this.first = first;
  }

  get end(): number {
    return this.first + this.length;
  }

  append(samples: Float32Array): void {
    if (this.length + samples.length > this.data.length) {
      const grown = new Float32Array(Math.max(this.length + samples.length, this.data.length * 2));
      grown.set(this.data.subarray(0, this.length));
      this.data = grown;
    }
    this.data.set(samples, this.length);
    this.length += samples.length;
  }

  slice(from: number, to: number): Float32Array {
    return this.data.slice(Math.max(0, from - this.first), Math.max(0, Math.min(this.length, to - this.first)));
  }

  /** Mean square of the samples in [from, to), clipped to what is held. */
  meanSquare(from: number, to: number): number {
    const low = Math.max(0, from - this.first);
    const high = Math.min(this.length, to - this.first);
    if (high <= low) return 0;
    let sum = 0;
    for (let k = low; k < high; k += 1) sum += this.data[k] * this.data[k];
    return sum / (high - low);
  }

  dropBefore(at: number): void {
    const n = Math.min(this.length, Math.max(0, at - this.first));
    this.data.copyWithin(0, n, this.length);
    this.length -= n;
    this.first += n;
  }
}

export function sampleOfFrame(frame: number, fps: Fps, rate: number): number {
  return Math.round((frame * rate * fps.denominator) / fps.numerator);
}

/**
 * The parts of the spans, each as it is cut. A part ends at its limit (partSeconds) or, when its span
 * goes on, at the quietest frame within the reach before that limit.
 */
export async function* cutParts(spans: readonly FrameSpan[], fps: Fps, open: (span: FrameSpan) => SpanSound, options: CutOptions = {}): AsyncGenerator<SoundPart> {
  const rate = options.sampleRate ?? SPEECH_RATE;
  const partSeconds = options.partSeconds ?? PROVIDER_PART_SECONDS;
  const perSecond = rateOf(fps);
  const length = Math.max(1, Math.floor(partSeconds * perSecond));
  const reach = Math.max(1, Math.round(Math.min(REACH_SECONDS, partSeconds / 3) * perSecond));
  const window = Math.max(1, Math.round(WINDOW_SECONDS * perSecond));
  const half = Math.round(QUIET_HALF_SECONDS * rate);
  const lookAhead = Math.ceil(QUIET_HALF_SECONDS * perSecond) + 1;
  const sample = (frame: number) => sampleOfFrame(frame, fps, rate);

  for (const span of spans) {
    const sound = open(span);
    try {
      const run = new SampleRun(sample(span.from));
      let rendered = span.from;
      const renderTo = async (limit: number) => {
        while (rendered < Math.min(span.to, limit)) {
          options.signal?.throwIfAborted();
          const to = Math.min(span.to, rendered + window);
          run.append(await sound.render(rendered, to));
          options.onMixed?.(to - rendered);
          rendered = to;
        }
      };
      let start = span.from;
      while (start < span.to) {
        const end = Math.min(span.to, start + length);
        let cut = end;
        if (span.to > end) {
          await renderTo(end + lookAhead);
          let quietest = Infinity;
          for (let frame = end - 1; frame >= Math.max(start + 1, end - reach); frame -= 1) {
            const at = sample(frame);
            const energy = run.meanSquare(at - half, at + half);
            if (energy < quietest) {
              quietest = energy;
              cut = frame;
            }
          }
        } else {
          await renderTo(span.to);
        }
        const samples = run.slice(sample(start), sample(cut));
        run.dropBefore(sample(cut));
        yield { from: start, to: cut, seconds: (cut - start) / perSecond, wav: partWav(samples, rate) };
        start = cut;
      }
    } finally {
      await sound.close();
    }
  }
}

/** 16-bit mono PCM WAV of the samples, each clamped to −1…1. */
export function partWav(samples: Float32Array, rate: number): Uint8Array {
  const pcm = new Uint8Array(2 * samples.length);
  const view = new DataView(pcm.buffer);
  for (let i = 0; i < samples.length; i += 1) {
    const s = Math.max(-1, Math.min(1, samples[i]));
    view.setInt16(2 * i, Math.round(s < 0 ? s * 32768 : s * 32767), true);
  }
  return writeWav(pcm, rate);
}

export interface WavFacts {
  readonly sampleRate: number;
  readonly channels: number;
  readonly bytes: number;
  readonly rms: number;
  readonly peak: number;
}

/** What a part's WAV holds, read back from its header and samples. */
export function readPartWav(wav: Uint8Array): WavFacts {
  const read = readWav(wav);
  const pcm = read?.pcm ?? new Uint8Array(0);
  const view = new DataView(pcm.buffer, pcm.byteOffset, pcm.byteLength);
  const count = Math.floor(pcm.length / 2);
  let sum = 0;
  let peak = 0;
  for (let i = 0; i < count; i += 1) {
    const v = view.getInt16(2 * i, true) / 32768;
    sum += v * v;
    peak = Math.max(peak, Math.abs(v));
  }
  const channels = wav.length >= 24 ? new DataView(wav.buffer, wav.byteOffset, wav.byteLength).getUint16(22, true) : 0;
  return { sampleRate: read?.sampleRate ?? 0, channels, bytes: wav.length, rms: count > 0 ? Math.sqrt(sum / count) : 0, peak };
}

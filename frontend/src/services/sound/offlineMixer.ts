// Mixing sound segments offline, window by window, faster than real time: segments without sound tools
// are mixed by one offline context; a segment with tools renders in a context of its own, goes through
// its chain in the page and is added under its gain curve. On top of it: rendering a span in one-second
// steps, a sequence's whole mix with its loudness, a clip's loudness, and the duck points of a clip.

import type { Fps } from '../../model/document/project';
import type { SoundEntry } from '../../model/plan/mediaPlan';
import { soundPlan } from '../../model/plan/mediaPlan';
import { sequenceEnd, type ResolvedSequence } from '../../model/plan/timeline';
import { DuckDetector, DUCK_RATE, type DuckPoint } from '../../model/sound/ducking';
import { LoudnessMeter, type LoudnessResult } from '../../model/sound/loudness';
import { SoundChainProcessor, chainSettings, isNeutral, withoutLoudness, type SoundChain } from '../../model/sound/soundChain';
import { automation, chunkSpan, contextTimeOf, gainPoints, placeChunk, rateOf, type Chunk, type Cue, type Placement } from '../../model/sound/soundTime';
import type { SoundOpener } from '../media/frameSources';
import { mediaClipOf, segmentReader, type ChunkReader, type SoundSource } from './chunkReader';

export const MIX_RATE = 48000;
export const MIX_CHANNELS = 2;
export const MIXER_CLOSED = 'the mix has been closed';
export const OUT_OF_ORDER = 'the mix is rendered in order, one window after the other';

export type ContextMaker = (channels: number, length: number, sampleRate: number) => OfflineAudioContext;

export interface OfflineMixerOptions {
  readonly sampleRate?: number;
  readonly channels?: number;
  readonly makeContext?: ContextMaker;
  /** A segment's chain settings; by default its clip's. */
  readonly settingsOf?: (segment: SoundEntry) => SoundChain;
  /** Every segment at gain 1, without its gain automation. */
  readonly unity?: boolean;
}

/** A clip's sound that could not be read, with the clip it belongs to. */
export class MixError extends Error {
  constructor(
    readonly clipId: string,
    cause: unknown,
  ) {
    super(`A clip's sound could not be mixed (${cause instanceof Error ? cause.message : String(cause)}).`, { cause });
    this.name = 'MixError';
  }
}

/** How far from a whole sample a copied chunk may start and still count as on it. */
const WHOLE = 1e-6;

/** How many taken-back window buffers the mixer keeps. */
const SPARE_WINDOWS = 2;

interface Window {
  readonly from: number;
  readonly to: number;
  readonly length: number;
  readonly cue: Cue;
  /** The context of the chunks without a chain that had to be played, made when the first is. */
  shared: OfflineAudioContext | null;
}

/** One voice's part of a window: chunks copied into it, and the context that plays the others. */
interface Lane {
  readonly segment: SoundEntry;
  readonly voice: MixerVoice;
  copied: Float32Array[] | null;
  context: OfflineAudioContext | null;
  gain: GainNode | null;
}

/** Adds the source into the target over [low, high), times the curve when there is one. */
function addInto(target: Float32Array[], source: readonly Float32Array[], curve: Float32Array | null, low: number, high: number): void {
  target.forEach((out, c) => {
    const data = source[c];
    if (curve === null) for (let k = low; k < high; k += 1) out[k] += data[k];
    else for (let k = low; k < high; k += 1) out[k] += data[k] * curve[k];
  });
}

interface MixerVoice {
  readonly source: SoundSource;
  readonly chunks: ChunkReader;
  carry: Chunk<AudioBuffer> | null;
  done: boolean;
  readonly chain: SoundChainProcessor | null;
}

const defaultContext: ContextMaker = (channels, length, sampleRate) => new OfflineAudioContext(channels, length, sampleRate);

function contextOf(make: ContextMaker, channels: number, length: number, sampleRate: number): OfflineAudioContext {
  try {
    return make(channels, length, sampleRate);
  } catch (error) {
    throw new Error(`Sound cannot be mixed at ${sampleRate} Hz (${error instanceof Error ? error.message : String(error)}).`, { cause: error });
  }
}

export class OfflineMixer {
  readonly sampleRate: number;
  readonly channels: number;
  /** Clip id to its voice, or null once it opened without sound or has finished. */
  private readonly voices = new Map<string, MixerVoice | null>();
  private readonly maker: OfflineAudioContext;
  private readonly makeContext: ContextMaker;
  private readonly settingsOf: (segment: SoundEntry) => SoundChain;
  private readonly unity: boolean;
  private next: number | null = null;
  private closed = false;
  /** Sample arrays of finished windows, by length, for the next windows to reuse. */
  private readonly spare = new Map<number, Float32Array<ArrayBuffer>[]>();
  private lent: Float32Array<ArrayBuffer>[] = [];
  /** Buffers handed to a context to play, which are never given back to their source. */
  private readonly played = new WeakSet<AudioBuffer>();
  /** Window buffers the caller has finished with, to mix the next windows into. */
  private returned: AudioBuffer[] = [];

  constructor(
    readonly segments: readonly SoundEntry[],
    readonly fps: Fps,
    private readonly open: SoundOpener,
    options: OfflineMixerOptions = {},
  ) {
    this.sampleRate = options.sampleRate ?? MIX_RATE;
    this.channels = options.channels ?? MIX_CHANNELS;
    this.makeContext = options.makeContext ?? defaultContext;
    this.settingsOf = options.settingsOf ?? ((segment) => chainSettings(segment.clip.effects));
    this.unity = options.unity ?? false;
    this.maker = contextOf(this.makeContext, this.channels, 1, this.sampleRate);
  }

  sampleOf(frame: number): number {
    return Math.round((frame * this.sampleRate * this.fps.denominator) / this.fps.numerator);
  }

  /** An empty buffer of the mixer's channels and rate, at least one sample long. */
  buffer(samples: number): AudioBuffer {
    return this.maker.createBuffer(this.channels, Math.max(1, samples), this.sampleRate);
  }

  /**
   * Takes back a window's buffer that nothing reads any more, so that a later window is mixed into it
   * rather than into fresh memory.
   */
  reuse(buffer: AudioBuffer): void {
    if (buffer.numberOfChannels === this.channels && buffer.sampleRate === this.sampleRate && this.returned.length < SPARE_WINDOWS) this.returned.push(buffer);
  }

  /** A silent buffer of this length: one taken back when there is one, else a new one. */
  private blank(length: number): AudioBuffer {
    const at = this.returned.findIndex((b) => b.length === length);
    if (at < 0) return this.buffer(length);
    const [buffer] = this.returned.splice(at, 1);
    for (let c = 0; c < this.channels; c += 1) buffer.getChannelData(c).fill(0);
    return buffer;
  }

  /** The mix over [sampleOf(from), sampleOf(to)); windows follow each other without gaps. */
  async render(from: number, to: number): Promise<AudioBuffer> {
    if (this.closed) throw new Error(MIXER_CLOSED);
    if (this.next !== null && from !== this.next) throw new Error(OUT_OF_ORDER);
    this.next = to;
    const n = this.sampleOf(from);
    const length = Math.max(1, this.sampleOf(to) - n);
    const rate = this.sampleRate;
    const cue: Cue = { startFrame: (n * rateOf(this.fps)) / rate, startTime: 0, rate: 1, fps: this.fps };
    const window: Window = { from, to, length, cue, shared: null };
    const lanes: Lane[] = [];
    for (const segment of this.segments) {
      if (segment.from >= to || segment.to <= from) continue;
      const voice = await this.voiceOf(segment, from);
      if (voice === null) continue;
      const lane: Lane = { segment, voice, copied: null, context: null, gain: null };
      await this.placeVoice(lane, window);
      lanes.push(lane);
    }

    const own = lanes.filter((lane) => lane.voice.chain !== null && lane.context !== null);
    const [mix, ...rendered] = await Promise.all([
      window.shared === null ? this.blank(length) : window.shared.startRendering(),
      ...own.map((lane) => lane.context!.startRendering()),
    ]);
    const out = Array.from({ length: this.channels }, (_, c) => mix.getChannelData(c));
    for (const lane of lanes) {
      const { segment, voice } = lane;
      const curve = () => (this.unity ? null : automation(gainPoints(segment, from, to), cue, length, rate, this.borrow(length)));
      if (voice.chain === null) {
        if (lane.copied !== null) addInto(out, lane.copied, curve(), 0, length);
        continue;
      }
      const index = own.indexOf(lane);
      const channels = index >= 0 ? Array.from({ length: this.channels }, (_, c) => rendered[index].getChannelData(c)) : (lane.copied ?? this.silence(length));
      if (index >= 0 && lane.copied !== null) addInto(channels, lane.copied, null, 0, length);
      voice.chain.process(channels);
      const low = Math.max(0, this.sampleOf(segment.from) - n);
      const high = Math.min(length, this.sampleOf(segment.to) - n);
      addInto(out, channels, curve(), low, high);
    }

    this.giveBack();
    for (const segment of this.segments) if (segment.to <= to) await this.finish(segment.clipId);
    return mix;
  }

  /** Finishes every voice. */
  async close(): Promise<void> {
    if (this.closed) return;
    this.closed = true;
    await Promise.all([...this.voices.keys()].map((id) => this.finish(id)));
  }

  private async voiceOf(segment: SoundEntry, from: number): Promise<MixerVoice | null> {
    const known = this.voices.get(segment.clipId);
    if (known !== undefined) return known;
    let source: SoundSource | null;
    try {
      source = await this.open(mediaClipOf(segment));
    } catch (error) {
      throw new MixError(segment.clipId, error);
    }
    if (source === null) {
      this.voices.set(segment.clipId, null);
      return null;
    }
    const settings = this.settingsOf(segment);
    const voice: MixerVoice = {
      source,
      chunks: segmentReader(source, segment, {
        fps: this.fps,
        from: Math.max(from, segment.from),
        makeBuffer: (channels, length, rate) => this.maker.createBuffer(channels, length, rate),
      }),
      carry: null,
      done: false,
      chain: isNeutral(settings) ? null : new SoundChainProcessor(settings, this.sampleRate, this.channels),
    };
    this.voices.set(segment.clipId, voice);
    return voice;
  }

  /** Places the voice's chunks of this window; a chunk reaching past it is carried on to the next. */
  private async placeVoice(lane: Lane, window: Window): Promise<void> {
    const { segment, voice } = lane;
    const clip = mediaClipOf(segment);
    const end = window.length / this.sampleRate;
    while (!voice.done) {
      let chunk = voice.carry;
      voice.carry = null;
      if (chunk === null) {
        try {
          chunk = await voice.chunks.next();
        } catch (error) {
          throw new MixError(segment.clipId, error);
        }
      }
      if (chunk === null) {
        voice.done = true;
        return;
      }
      const placed = placeChunk(chunk, { from: segment.from, to: segment.to, clip }, voice.source.origin, window.cue, window.cue.startFrame);
      if (placed !== null && placed.when < end && !this.copy(lane, chunk.buffer, placed, window)) {
        this.play(lane, chunk.buffer, placed, window);
        this.played.add(chunk.buffer);
      }
      if (chunkSpan(chunk, clip, voice.source.origin, this.fps).end > window.to) {
        voice.carry = chunk;
        return;
      }
      // Copied out whole: the source may fill it again.
      if (!this.played.has(chunk.buffer)) voice.source.recycle?.(chunk.buffer);
    }
  }

  /** Plays a placed chunk through an offline context: the window's shared one, or the lane's own for a chain. */
  private play(lane: Lane, buffer: AudioBuffer, placed: Placement, window: Window): void {
    if (lane.gain === null) {
      const rate = this.sampleRate;
      const context = lane.voice.chain !== null
        ? contextOf(this.makeContext, this.channels, window.length, rate)
        : (window.shared ??= contextOf(this.makeContext, this.channels, window.length, rate));
      const gain = context.createGain();
      gain.connect(context.destination);
      if (lane.voice.chain === null && !this.unity) {
        gainPoints(lane.segment, window.from, window.to).forEach((p, i) => {
          const time = Math.max(0, contextTimeOf(window.cue, p.frame));
          if (i === 0) gain.gain.setValueAtTime(p.gain, time);
          else gain.gain.linearRampToValueAtTime(p.gain, time);
        });
      }
      lane.context = context;
      lane.gain = gain;
    }
    const skipped = Math.max(0, -placed.when);
    const node = new AudioBufferSourceNode(lane.context!, { buffer, playbackRate: placed.playbackRate });
    node.connect(lane.gain);
    node.start(Math.max(0, placed.when), placed.offset + skipped * placed.playbackRate, Math.max(0, placed.duration - skipped * placed.playbackRate));
  }

  /**
   * Copies a placed chunk sample for sample when that is what the context would play: the mixer's rate,
   * played at rate 1, starting on whole samples, mono or the mixer's channels. False when it cannot.
   */
  private copy(lane: Lane, buffer: AudioBuffer, placed: Placement, window: Window): boolean {
    const rate = this.sampleRate;
    const channels = buffer.numberOfChannels;
    if (buffer.sampleRate !== rate || placed.playbackRate !== 1 || (channels !== 1 && channels !== this.channels)) return false;
    const skipped = Math.max(0, -placed.when);
    const start = Math.max(0, placed.when) * rate;
    const offset = (placed.offset + skipped) * rate;
    const count = (placed.duration - skipped) * rate;
    const at = Math.round(start);
    const from = Math.round(offset);
    const samples = Math.round(count);
    if (Math.abs(start - at) > WHOLE || Math.abs(offset - from) > WHOLE || Math.abs(count - samples) > WHOLE) return false;
    const take = Math.min(samples, window.length - at, buffer.length - from);
    if (take <= 0) return true;
    lane.copied ??= this.silence(window.length);
    for (let c = 0; c < this.channels; c += 1) {
      const source = buffer.getChannelData(channels === 1 ? 0 : c);
      const target = lane.copied[c];
      for (let k = 0; k < take; k += 1) target[at + k] += source[from + k];
    }
    return true;
  }

  private silence(length: number): Float32Array[] {
    return Array.from({ length: this.channels }, () => this.borrow(length).fill(0));
  }

  /** A sample array of this length for the window being rendered, its samples left as they were. */
  private borrow(length: number): Float32Array<ArrayBuffer> {
    const array = this.spare.get(length)?.pop() ?? new Float32Array(length);
    this.lent.push(array);
    return array;
  }

  /** Takes back every array lent for the window. */
  private giveBack(): void {
    for (const array of this.lent) {
      const list = this.spare.get(array.length);
      if (list === undefined) this.spare.set(array.length, [array]);
      else list.push(array);
    }
    this.lent = [];
  }

  private async finish(clipId: string): Promise<void> {
    const voice = this.voices.get(clipId);
    this.voices.set(clipId, null);
    if (voice === undefined || voice === null) return;
    try {
      await voice.chunks.close();
    } finally {
      voice.source.release();
    }
  }
}

export interface StepOptions {
  readonly signal?: AbortSignal;
  /** The share of the span done, after each step. */
  readonly onProgress?: (fraction: number) => void;
}

/**
 * Renders [from, to) in one-second steps, handing each step's buffer and its first sample index to the
 * consumer; the signal is checked before each step, and the mixer is closed at the end in every case.
 */
export async function renderSteps(
  mixer: OfflineMixer,
  from: number,
  to: number,
  consume: (buffer: AudioBuffer, firstSample: number) => void | Promise<void>,
  options: StepOptions = {},
): Promise<void> {
  const step = Math.max(1, Math.round(rateOf(mixer.fps)));
  try {
    for (let at = from; at < to; at += step) {
      options.signal?.throwIfAborted();
      const end = Math.min(to, at + step);
      await consume(await mixer.render(at, end), mixer.sampleOf(at));
      options.onProgress?.((end - from) / (to - from));
    }
  } finally {
    await mixer.close();
  }
}

export interface SequenceMixOptions extends StepOptions, Pick<OfflineMixerOptions, 'makeContext'> {
  /** Frames of the sequence to mix; the whole sequence by default. */
  readonly from?: number;
  readonly to?: number;
  readonly sampleRate?: number;
}

export interface SequenceMix {
  readonly sampleRate: number;
  /** Planar samples, one array per channel (two). */
  readonly channels: Float32Array[];
  readonly loudness: LoudnessResult;
}

const spanOf = (sequence: ResolvedSequence, options: SequenceMixOptions) => ({ from: options.from ?? 0, to: options.to ?? sequenceEnd(sequence) });

/**
 * A sequence's finished sound: planar two-channel float samples at 48 kHz (unless told), with the
 * integrated loudness, true peak and sample peak of that mix.
 */
export async function mixSequence(sequence: ResolvedSequence, open: SoundOpener, options: SequenceMixOptions = {}): Promise<SequenceMix> {
  const { from, to } = spanOf(sequence, options);
  const mixer = new OfflineMixer(soundPlan(sequence), sequence.fps, open, { sampleRate: options.sampleRate, makeContext: options.makeContext });
  const total = Math.max(0, mixer.sampleOf(to) - mixer.sampleOf(from));
  const channels = Array.from({ length: MIX_CHANNELS }, () => new Float32Array(total));
  const meter = new LoudnessMeter(mixer.sampleRate, MIX_CHANNELS);
  const first = mixer.sampleOf(from);
  await renderSteps(mixer, from, to, (buffer, at) => {
    const data = channels.map((_, c) => buffer.getChannelData(c));
    meter.push(data);
    data.forEach((d, c) => channels[c].set(d.subarray(0, Math.min(d.length, total - (at - first))), at - first));
    mixer.reuse(buffer);
  }, options);
  return { sampleRate: mixer.sampleRate, channels, loudness: meter.result() };
}

/** The loudness of a sequence's mix without keeping its samples (the export's loudness pre-pass). */
export async function measureSequence(sequence: ResolvedSequence, open: SoundOpener, options: SequenceMixOptions = {}): Promise<LoudnessResult> {
  const { from, to } = spanOf(sequence, options);
  const mixer = new OfflineMixer(soundPlan(sequence), sequence.fps, open, { sampleRate: options.sampleRate, makeContext: options.makeContext });
  const meter = new LoudnessMeter(mixer.sampleRate, MIX_CHANNELS);
  await renderSteps(mixer, from, to, (buffer) => measured(mixer, meter, buffer), options);
  return meter.result();
}

/** Meters a step's buffer and gives it back to the mixer. */
function measured(mixer: OfflineMixer, meter: LoudnessMeter, buffer: AudioBuffer): void {
  meter.push([buffer.getChannelData(0), buffer.getChannelData(1)]);
  mixer.reuse(buffer);
}

/** The platform loudness gain in dB: up or down to −14 LUFS, 0 dB for silence; peaks are the limiter's. */
export function platformGain(loudness: Pick<LoudnessResult, 'integrated'>): number {
  return Number.isFinite(loudness.integrated) ? -14 - loudness.integrated : 0;
}

/** The one segment of a clip from its start to its end, without transitions. */
export function wholeClipSegment(segment: SoundEntry): SoundEntry {
  const { clip } = segment;
  return { clipId: segment.clipId, trackId: segment.trackId, mediaId: segment.mediaId, clip, from: clip.start, to: clip.start + clip.duration, cutIn: null, cutOut: null };
}

/** A clip's loudness through its enhance and equaliser, without its volume, fades or loudness gain. */
export async function measureClip(segment: SoundEntry, fps: Fps, open: SoundOpener, options: StepOptions & Pick<OfflineMixerOptions, 'makeContext'> = {}): Promise<LoudnessResult> {
  const whole = wholeClipSegment(segment);
  const mixer = new OfflineMixer([whole], fps, open, {
    sampleRate: MIX_RATE,
    channels: MIX_CHANNELS,
    unity: true,
    makeContext: options.makeContext,
    settingsOf: (s) => withoutLoudness(chainSettings(s.clip.effects)),
  });
  const meter = new LoudnessMeter(MIX_RATE, MIX_CHANNELS);
  await renderSteps(mixer, whole.from, whole.to, (buffer) => measured(mixer, meter, buffer), options);
  return meter.result();
}

/** How far a clip must go down under the other sounds of the plan, as duck points; none when nothing overlaps. */
export async function duckUnder(segments: readonly SoundEntry[], segment: SoundEntry, fps: Fps, open: SoundOpener, options: StepOptions & Pick<OfflineMixerOptions, 'makeContext'> = {}): Promise<DuckPoint[]> {
  const { clip } = segment;
  if (clip.kind !== 'media') return [];
  const start = clip.start;
  const end = clip.start + clip.duration;
  const others = segments.filter((s) => s.clipId !== segment.clipId && s.from < end && s.to > start);
  if (others.length === 0) return [];
  const mixer = new OfflineMixer(others, fps, open, { sampleRate: DUCK_RATE, channels: MIX_CHANNELS, makeContext: options.makeContext });
  const detector = new DuckDetector(start, clip.duration, rateOf(fps));
  await renderSteps(mixer, start, end, (buffer, at) => {
    detector.push([buffer.getChannelData(0), buffer.getChannelData(1)], at);
    mixer.reuse(buffer);
  }, options);
  return detector.points();
}

// The frame loop of an export: each frame's pictures read in order per clip, drawn by the export renderer and
// handed to the encoder, with the sound mixed one second at a time one to two seconds ahead of the pictures.

import type { Fps, MediaClip, SequenceBackground } from '../../model/document/project';
import { layersAt, mediaLayers, sequenceEnd, soundSegments, videoSpans, type RenderLayer, type ResolvedSequence, type SoundEntry } from '../../model/plan';
import { LoudnessMeter } from '../../model/sound/loudness';
import { TruePeakLimiter } from '../../model/sound/truePeakLimiter';
import type { FrameReader, FrameSource, FramedPicture, SoundOpener } from '../media/frameSources';
import type { Picture } from '../media/mediaLibrary';
import type { DrawnBy } from '../render/compositor';

export const EMPTY_TIMELINE = 'the timeline is empty: there is nothing to export';
export const BACKDROP_KEY = '\0backdrop';
export const PLATFORM_LOUDNESS = -14;

export class ExportCancelled extends Error {
  constructor() {
    super('the export was cancelled');
    this.name = 'ExportCancelled';
  }
}

/** What draws an export's frames, one after another. */
export interface FrameDrawer {
  render(layers: readonly RenderLayer[], pictures: ReadonlyMap<string, Picture>, background: SequenceBackground): void;
  /** Readies a frame's pictures for drawing (decoded frames' planes copied out); optional. */
  prepare?(pictures: ReadonlyMap<string, Picture>, layers: readonly RenderLayer[], background: SequenceBackground): Promise<void>;
  /** A promise while something the last frame needs (a font) is still loading, else null. */
  whenReady(): Promise<unknown> | null;
  takeProblems(): string[];
}

/** What draws the frames of an export into its canvas at the output size. */
export interface ExportRenderer extends FrameDrawer {
  readonly canvas: HTMLCanvasElement | OffscreenCanvas;
  /** Settles with a reason when the graphics device is lost; never settles otherwise. */
  readonly lost: Promise<string>;
  /** The drawn frame as a video frame for the encoder (times in microseconds); by default read off the canvas. */
  takeFrame?(timestamp: number, duration: number): Promise<VideoFrame>;
  /** Which device drew the frames taken, and how many were composed on the processor instead. */
  drawnBy?(): DrawnBy;
  /** Whether the graphics device draws on the processor (a software device). */
  readonly software?: boolean;
  destroy(): void;
}

/** The sequence's mixed sound, rendered window after window in order. */
export interface ExportMixer {
  readonly sampleRate: number;
  readonly channels: number;
  render(from: number, to: number): Promise<AudioBuffer>;
  buffer(samples: number): AudioBuffer;
  close(): void | Promise<void>;
}

export type ContextMaker = (channels: number, length: number, sampleRate: number) => OfflineAudioContext;
export type MixerMaker = (
  segments: readonly SoundEntry[],
  fps: Fps,
  open: SoundOpener,
  options: { sampleRate: number; makeContext?: ContextMaker },
) => ExportMixer;

/** Pictures of the export: stills, and sequential frame sources of video clips. */
export interface ExportPictures {
  isStill(mediaId: string): boolean;
  still(mediaId: string): Promise<Picture>;
  videoSource(clip: MediaClip, rate: Fps, endFrame: number): Promise<FrameSource | null>;
}

export interface ExportTimings {
  pictures: number;
  drawing: number;
  encoding: number;
  sound: number;
  waiting: number;
  finishing: number;
}

export interface ExportProgress {
  readonly frame: number;
  readonly frames: number;
  readonly seconds: number;
  readonly remaining: number | null;
}

export interface ExportEncoders {
  addFrame(seconds: number, durationSeconds: number): Promise<void>;
  addSound(buffer: AudioBuffer, seconds: number): Promise<void>;
}

export interface RenderExportOptions {
  readonly sequence: ResolvedSequence;
  readonly media: ExportPictures;
  readonly sound: SoundOpener;
  readonly mixer: MixerMaker;
  readonly renderer: FrameDrawer;
  readonly withSound: boolean;
  readonly sampleRate: number;
  readonly encoders: ExportEncoders;
  readonly makeAudioContext?: ContextMaker;
  readonly loudness?: 'mixed' | 'platform';
  readonly onMeasure?: (fraction: number) => void;
  readonly signal?: AbortSignal;
  readonly yieldTo?: () => Promise<void>;
  readonly onProgress?: (progress: ExportProgress) => void;
  readonly now?: () => number;
  /** Only these frames, [from, to), are drawn (a run of a parallel export); all of them by default. */
  readonly range?: { readonly from: number; readonly to: number };
}

const clock = () => performance.now() / 1000;

/** One clip's frames in order: the current and the next, read as the asked frame moves on. */
export class SequentialPictures {
  private readonly stream: FrameReader;
  private current: FramedPicture | null = null;
  private next: FramedPicture | null = null;
  private started = false;
  private ended = false;

  constructor(
    private readonly source: FrameSource,
    first: number,
  ) {
    this.stream = source.open(first);
  }

  async at(local: number): Promise<Picture | null> {
    if (!this.started) {
      this.started = true;
      this.current = await this.read();
      this.next = await this.read();
    }
    while (this.next !== null && this.next.local <= local) {
      if (this.current !== null) this.source.release(this.current.frame);
      this.current = this.next;
      this.next = await this.read();
    }
    return this.current?.frame ?? null;
  }

  async close(): Promise<void> {
    for (const held of [this.current, this.next]) if (held !== null) this.source.release(held.frame);
    this.current = this.next = null;
    this.ended = true;
    try {
      await this.stream.close();
    } finally {
      this.source.dispose();
    }
  }

  private async read(): Promise<FramedPicture | null> {
    if (this.ended) return null;
    const entry = await this.stream.next();
    if (entry === null) this.ended = true;
    return entry;
  }
}

function check(signal: AbortSignal | undefined): void {
  if (signal?.aborted) throw new ExportCancelled();
}

/** The gain in dB that brings the whole mix to the platform loudness; 0 for silence. */
export async function platformGainDb(options: RenderExportOptions, frames: number): Promise<number> {
  const { sequence, signal } = options;
  const mixer = options.mixer(soundSegments(sequence), sequence.fps, options.sound, { sampleRate: options.sampleRate, makeContext: options.makeAudioContext });
  try {
    const meter = new LoudnessMeter(mixer.sampleRate, mixer.channels);
    const block = Math.max(1, Math.round(sequence.fps.numerator / sequence.fps.denominator));
    for (let at = 0; at < frames; at += block) {
      check(signal);
      const buffer = await mixer.render(at, Math.min(frames, at + block));
      meter.push(Array.from({ length: mixer.channels }, (_, c) => buffer.getChannelData(c)));
      options.onMeasure?.(Math.min(frames, at + block) / frames);
    }
    const { integrated } = meter.result();
    return Number.isFinite(integrated) ? PLATFORM_LOUDNESS - integrated : 0;
  } finally {
    await mixer.close();
  }
}

/** The sequence's sound on its way to the encoder: mixed one block (a second) at a time, in order. */
export interface ExportSound {
  /** Mixes and hands over the sound up to this frame. */
  mixUpTo(frame: number): Promise<void>;
  /** Mixes the rest and hands over what the limiter still holds. */
  finish(): Promise<void>;
  close(): Promise<void>;
}

/** Opens the sound of an export of `frames` frames: with platform loudness, after its pre-pass. */
export async function openExportSound(options: RenderExportOptions, frames: number): Promise<ExportSound> {
  const { sequence, encoders } = options;
  let limiter: TruePeakLimiter | null = null;
  if (options.loudness === 'platform') {
    const gain = await platformGainDb(options, frames);
    limiter = new TruePeakLimiter(options.sampleRate, 2, gain);
  }
  const mixer = options.mixer(soundSegments(sequence), sequence.fps, options.sound, { sampleRate: options.sampleRate, makeContext: options.makeAudioContext });
  const block = Math.max(1, Math.round(sequence.fps.numerator / sequence.fps.denominator));
  let mixed = 0;
  let samples = 0;
  const handOver = async (channels: Float32Array[]) => {
    if (channels[0].length === 0) return;
    const buffer = mixer.buffer(channels[0].length);
    for (let c = 0; c < mixer.channels; c += 1) buffer.copyToChannel(channels[Math.min(c, channels.length - 1)] as Float32Array<ArrayBuffer>, c);
    await encoders.addSound(buffer, samples / mixer.sampleRate);
    samples += channels[0].length;
  };
  const mixUpTo = async (frame: number) => {
    while (mixed < Math.min(frames, frame)) {
      const to = Math.min(frames, mixed + block);
      const buffer = await mixer.render(mixed, to);
      if (limiter === null) {
        await encoders.addSound(buffer, samples / mixer.sampleRate);
        samples += buffer.length;
      } else {
        await handOver(limiter.push(Array.from({ length: mixer.channels }, (_, c) => buffer.getChannelData(c))));
      }
      mixed = to;
    }
  };
  return {
    mixUpTo,
    finish: async () => {
      await mixUpTo(frames);
      if (limiter !== null) await handOver(limiter.flush());
    },
    close: async () => {
      await mixer.close();
    },
  };
}

export async function renderExport(options: RenderExportOptions): Promise<{ frames: number; timings: ExportTimings }> {
  const { sequence, media, renderer, encoders, signal } = options;
  const now = options.now ?? clock;
  const frames = sequenceEnd(sequence);
  if (frames === 0) throw new Error(EMPTY_TIMELINE);
  const { numerator, denominator } = sequence.fps;
  const timings: ExportTimings = { pictures: 0, drawing: 0, encoding: 0, sound: 0, waiting: 0, finishing: 0 };
  const spans = videoSpans(sequence);
  const open = new Map<string, SequentialPictures>();
  const stills = new Map<string, Picture>();
  let backdrop: Picture | null = null;
  let sound: ExportSound | null = null;
  try {
    if (sequence.background.kind === 'image') backdrop = await media.still(sequence.background.mediaId);
    if (options.withSound) sound = await openExportSound(options, frames);
    const block = Math.max(1, Math.round(numerator / denominator));

    const loopStart = now();
    let lastReport = -Infinity;
    const from = options.range?.from ?? 0;
    const to = Math.min(frames, options.range?.to ?? frames);
    for (let p = from; p < to; p += 1) {
      check(signal);
      let t = now();
      await options.yieldTo?.();
      timings.waiting += now() - t;
      check(signal);

      t = now();
      for (const span of spans) {
        const id = span.clip.id;
        const clip = span.clip as MediaClip;
        if (p < span.from || p >= span.to) {
          const pictures = open.get(id);
          if (pictures !== undefined) {
            open.delete(id);
            await pictures.close();
          }
          const still = stills.get(id);
          if (still !== undefined && p >= span.to) {
            stills.delete(id);
            still.release();
          }
          continue;
        }
        if (media.isStill(clip.mediaId)) {
          if (!stills.has(id)) stills.set(id, await media.still(clip.mediaId));
        } else if (!open.has(id)) {
          const source = await media.videoSource(clip, sequence.fps, span.to - clip.start);
          if (source !== null) open.set(id, new SequentialPictures(source, p - clip.start));
        }
      }
      const layers = layersAt(sequence, p);
      const pictures = new Map<string, Picture>();
      for (const layer of mediaLayers(layers)) {
        const picture = stills.get(layer.clipId) ?? (await open.get(layer.clipId)?.at(layer.local)) ?? null;
        if (picture !== null) pictures.set(layer.clipId, picture);
      }
      if (backdrop !== null) pictures.set(BACKDROP_KEY, backdrop);
      timings.pictures += now() - t;

      t = now();
      await renderer.prepare?.(pictures, layers, sequence.background);
      renderer.render(layers, pictures, sequence.background);
      for (let ready = renderer.whenReady(); ready !== null; ready = renderer.whenReady()) {
        await ready;
        renderer.render(layers, pictures, sequence.background);
      }
      const problems = renderer.takeProblems();
      if (problems.length > 0) throw new Error(problems.join(' '));
      timings.drawing += now() - t;

      t = now();
      await encoders.addFrame((p * denominator) / numerator, denominator / numerator);
      timings.encoding += now() - t;

      t = now();
      await sound?.mixUpTo(p + 1 + block);
      timings.sound += now() - t;

      const elapsed = now() - loopStart;
      if (elapsed - lastReport >= 0.25 || p === to - 1) {
        lastReport = elapsed;
        const done = p + 1 - from;
        const remaining = done >= Math.min(30, to - from) ? (elapsed / done) * (to - from - done) : null;
        options.onProgress?.({ frame: done, frames: to - from, seconds: elapsed, remaining });
      }
    }
    const t = now();
    await sound?.finish();
    timings.sound += now() - t;
    return { frames: to - from, timings };
  } finally {
    for (const pictures of open.values()) await pictures.close().catch(() => {});
    for (const still of stills.values()) still.release();
    backdrop?.release();
    await sound?.close();
  }
}

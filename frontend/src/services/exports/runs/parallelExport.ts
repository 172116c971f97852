// The video of an export drawn as runs in parallel (see runPool) and joined into the file's one video track in
// order, with the sound mixed beside them.

import { EncodedPacket, type EncodedVideoPacketSource } from 'mediabunny';
import type { Fps, MediaRef } from '../../../model/document/project';
import { KEY_FRAME_SECONDS } from '../../../model/export/presets';
import { planRuns, runFrames, type ExportRun } from '../../../model/export/runs';
import { avcCodecString, inbandParameterSets, joined, sameDecoderConfig } from '../../../model/export/avcConfig';
import { layersAt, sequenceEnd, type ResolvedSequence } from '../../../model/plan';
import { softLayers } from '../../../model/render/softPlan';
import type { OutputFrame } from '../../../model/render/resolution';
import type { MediaReader } from '../../project/projectHost';
import type { DrawnBy } from '../../render/compositor';
import type { FrameGrabber } from '../../render/frameGrabber';
import { ExportCancelled, openExportSound, renderExport, type ExportRenderer, type ExportSound, type ExportTimings, type RenderExportOptions } from '../renderExport';
import { RunEncoder } from './runEncoder';
import type { RunChunk, RunJob } from './runMessages';
import { RunPool, type DeviceRun, type PoolReport, type WorkerMaker } from './runPool';

/** What a run in parallel needs beyond the export itself. */
export interface ParallelParts {
  readonly spawn: WorkerMaker;
  readonly workers: number;
  /** The project's media bytes, which the workers read through the page. */
  readonly reader: MediaReader;
  readonly media: readonly MediaRef[];
  readonly stallMs?: number;
}

/**
 * What the workers did, how many runs' encoders set their streams up otherwise than the first, and the seconds
 * the page waited for the next frame in order.
 */
export type RunsReport = PoolReport & { readonly differingConfigs: number; readonly awaiting: number };

export interface ParallelVideo {
  readonly parts: ParallelParts;
  readonly job: RunJob;
  readonly runs: readonly ExportRun[];
  /** How far past the frame being written runs may be drawn, in frames. */
  readonly ahead: number;
  /** The pool drawing the runs and the joiner of their frames, once they are made. */
  attach(pool: RunPool, joiner: TrackJoiner): void;
  /** Adds to the seconds the page waited for the next frame in order. */
  awaited(seconds: number): void;
  drawnBy(device: DrawnBy | null): DrawnBy | null;
  report(): RunsReport | null;
  close(): void;
}

/**
 * The runs of a parallel export, or null when it would draw nothing on the processor or the platform cannot
 * encode at the output size with an encoder of its own.
 */
export async function parallelVideo(parts: ParallelParts, sequence: ResolvedSequence, output: OutputFrame, bitrate: number, fps: number, frames: number): Promise<ParallelVideo | null> {
  if (parts.workers < 1 || typeof VideoEncoder === 'undefined') return null;
  const groupFrames = Math.max(1, Math.round(KEY_FRAME_SECONDS * fps));
  const encoder: VideoEncoderConfig = {
    codec: avcCodecString(output.width, output.height, bitrate), width: output.width, height: output.height, bitrate, framerate: fps, latencyMode: 'quality',
    avc: { format: 'avc' },
  };
  const supported = await VideoEncoder.isConfigSupported(encoder).catch(() => ({ supported: false }));
  if (supported.supported !== true) return null;
  const longest = runFrames(frames, groupFrames, parts.workers, bitrate, fps);
  const runs = planRuns(frames, groupFrames, longest, (p) => softLayers(layersAt(sequence, p), sequence.background));
  if (!runs.some((run) => run.onProcessor)) return null;
  let pool: RunPool | null = null;
  let joiner: TrackJoiner | null = null;
  let awaiting = 0;
  return {
    parts,
    job: { sequence, media: parts.media, output, encoder, groupFrames, base: globalThis.location?.href ?? '' },
    runs,
    ahead: 2 * parts.workers * longest,
    attach: (made, joining) => {
      pool = made;
      joiner = joining;
    },
    awaited: (seconds) => {
      awaiting += seconds;
    },
    drawnBy: (device) => {
      if (pool === null) return device;
      const report = pool.report();
      return { device: device?.device ?? 'unknown', deviceFrames: device?.deviceFrames ?? 0, processorFrames: report.processorFrames + (device?.processorFrames ?? 0) };
    },
    report: () => (pool === null ? null : { ...pool.report(), differingConfigs: joiner?.differing ?? 0, awaiting }),
    close: () => pool?.close(),
  };
}

/**
 * Turns the runs' encoded frames, in order, into the packets of one video track: the first run's decoder
 * configuration is the track's; a run whose encoder set its stream up otherwise has its own parameter sets
 * carried in its key frames.
 */
export class TrackJoiner {
  private track: VideoDecoderConfig | null = null;
  private inband: Uint8Array | null = null;
  /** Runs whose configuration differed from the track's. */
  differing = 0;

  constructor(
    private readonly fps: Fps,
    private readonly onCodec: (codec: string) => void = () => {},
  ) {}

  packet(chunk: RunChunk): { packet: EncodedPacket; meta: EncodedVideoChunkMetadata | undefined } {
    let meta: EncodedVideoChunkMetadata | undefined;
    if (chunk.config !== null) {
      if (this.track === null) {
        this.track = chunk.config;
        meta = { decoderConfig: chunk.config };
        this.onCodec(chunk.config.codec);
      } else {
        this.inband = sameDecoderConfig(this.track, chunk.config) ? null : inbandParameterSets(chunk.config.description);
        if (this.inband !== null) this.differing += 1;
      }
    }
    const { numerator, denominator } = this.fps;
    const data = chunk.key && this.inband !== null ? joined(this.inband, chunk.data) : chunk.data;
    return { packet: new EncodedPacket(data, chunk.key ? 'key' : 'delta', (chunk.frame * denominator) / numerator, denominator / numerator), meta };
  }
}

const zero = (): ExportTimings => ({ pictures: 0, drawing: 0, encoding: 0, sound: 0, waiting: 0, finishing: 0 });

/** Draws, encodes and writes every frame through the runs, and the sound beside them. */
export async function renderRuns(
  options: RenderExportOptions & { readonly renderer: ExportRenderer },
  video: ParallelVideo,
  packets: EncodedVideoPacketSource,
  grabber: FrameGrabber,
  onCodec: (codec: string) => void,
): Promise<{ frames: number; timings: ExportTimings }> {
  const { sequence, renderer, signal } = options;
  const frames = sequenceEnd(sequence);
  const { numerator, denominator } = sequence.fps;
  const second = Math.max(1, Math.round(numerator / denominator));
  const now = () => performance.now() / 1000;
  const timings = zero();

  const device: DeviceRun = async (from, to, chunk) => {
    const encoder = new RunEncoder(video.job.encoder, sequence.fps, video.job.groupFrames, from, chunk);
    let at = from;
    try {
      const done = await renderExport({
        ...options,
        withSound: false,
        range: { from, to },
        encoders: {
          addFrame: async (t, d) => {
            const [timestamp, duration] = [Math.round(t * 1e6), Math.round(d * 1e6)];
            await encoder.add(renderer.takeFrame === undefined ? grabber.read(timestamp, duration) : await renderer.takeFrame(timestamp, duration), at);
            at += 1;
          },
          addSound: () => Promise.reject(new Error('a run has no sound')),
        },
        onProgress: undefined,
      });
      await encoder.finish();
      return done.timings;
    } finally {
      encoder.close();
    }
  };

  const pool = new RunPool({ ...video.parts, job: video.job, runs: video.runs, ahead: video.ahead, device });
  const joiner = new TrackJoiner(sequence.fps, onCodec);
  video.attach(pool, joiner);
  // The page and the sound share one pause while the preview plays.
  let pausing: Promise<void> | null = null;
  const pause = () => (pausing ??= (async () => {
    try {
      await options.yieldTo?.();
    } finally {
      pausing = null;
    }
  })());
  let sound: ExportSound | null = null;
  let mixing: Promise<void> = Promise.resolve();
  /** The block being mixed: the mixer is closed only once it is done. */
  let block: Promise<void> = Promise.resolve();
  let soundFailure = null as { error: unknown } | null;
  let stopped = false;
  try {
    // The workers draw while the sound's loudness is measured, and the sound is mixed beside the frames' writing.
    if (options.withSound) {
      sound = await openExportSound(options, frames);
      const opened = sound;
      mixing = (async () => {
        const began = now();
        try {
          for (let at = 0; at < frames; at += second) {
            await pause();
            if (stopped) return;
            if (signal?.aborted) throw new ExportCancelled();
            await (block = opened.mixUpTo(at + second));
          }
          if (!stopped) await (block = opened.finish());
        } catch (error) {
          soundFailure ??= { error };
        } finally {
          timings.sound = now() - began;
        }
      })();
    }
    let written = 0;
    const loopStart = now();
    let lastReport = -Infinity;
    const ordered = pool.chunks();
    for (;;) {
      let t = now();
      const next = await ordered.next();
      video.awaited(now() - t);
      if (next.done === true) break;
      const chunk = next.value;
      if (signal?.aborted) throw new ExportCancelled();
      t = now();
      await pause();
      timings.waiting += now() - t;
      if (signal?.aborted) throw new ExportCancelled();
      if (soundFailure !== null) throw soundFailure.error;

      t = now();
      const { packet, meta } = joiner.packet(chunk);
      await packets.add(packet, meta);
      timings.encoding += now() - t;
      written += 1;

      const elapsed = now() - loopStart;
      if (elapsed - lastReport >= 0.25 || written === frames) {
        lastReport = elapsed;
        const remaining = written >= Math.min(30, frames) ? (elapsed / written) * (frames - written) : null;
        options.onProgress?.({ frame: written, frames, seconds: elapsed, remaining });
      }
    }
    await mixing;
    if (soundFailure !== null) throw soundFailure.error;
    const drawn = pool.report().timings;
    return { frames: written, timings: { ...timings, pictures: drawn.pictures, drawing: drawn.drawing } };
  } finally {
    stopped = true;
    pool.close();
    await block.catch(() => {});
    await sound?.close();
  }
}

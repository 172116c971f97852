// The video of an export drawn as runs in parallel (see runPool) and joined into the file's one video track in
// order, with the sound mixed as the pictures are written, one to two seconds ahead of them.

import { EncodedPacket, type EncodedVideoPacketSource } from 'mediabunny';
import type { MediaRef } from '../../../model/document/project';
import { KEY_FRAME_SECONDS } from '../../../model/export/presets';
import { planRuns, runFrames, type ExportRun } from '../../../model/export/runs';
import { avcCodecString, inbandParameterSets, joined, sameDecoderConfig } from '../../../model/export/avcConfig';
import { layersAt, sequenceEnd, type ResolvedSequence } from '../../../model/plan';
import { softLayers } from '../../../model/render/softPlan';
import type { OutputFrame } from '../../../model/render/resolution';
import type { MediaReader } from '../../project/projectHost';
import type { DrawnBy } from '../../render/compositor';
import type { FrameGrabber } from '../../render/frameGrabber';
import { ExportCancelled, openExportSound, renderExport, type ExportRenderer, type ExportTimings, type RenderExportOptions } from '../renderExport';
import { RunEncoder } from './runEncoder';
import type { RunJob } from './runMessages';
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

export interface ParallelVideo {
  readonly parts: ParallelParts;
  readonly job: RunJob;
  readonly runs: readonly ExportRun[];
  /** How far past the frame being written runs may be drawn, in frames. */
  readonly ahead: number;
  /** The pool drawing the runs, once it is made. */
  attach(pool: RunPool): void;
  drawnBy(device: DrawnBy | null): DrawnBy | null;
  report(): PoolReport | null;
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
  return {
    parts,
    job: { sequence, media: parts.media, output, encoder, groupFrames },
    runs,
    ahead: 2 * parts.workers * longest,
    attach: (made) => {
      pool = made;
    },
    drawnBy: (device) => {
      if (pool === null) return device;
      const report = pool.report();
      return { device: device?.device ?? 'unknown', deviceFrames: device?.deviceFrames ?? 0, processorFrames: report.processorFrames + (device?.processorFrames ?? 0) };
    },
    report: () => pool?.report() ?? null,
    close: () => pool?.close(),
  };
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
  const block = Math.max(1, Math.round(numerator / denominator));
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

  const sound = options.withSound ? await openExportSound(options, frames) : null;
  const pool = new RunPool({ ...video.parts, job: video.job, runs: video.runs, ahead: video.ahead, device });
  video.attach(pool);
  try {
    let track: VideoDecoderConfig | null = null;
    let inband: Uint8Array | null = null;
    let written = 0;
    const loopStart = now();
    let lastReport = -Infinity;
    for await (const chunk of pool.chunks()) {
      if (signal?.aborted) throw new ExportCancelled();
      let t = now();
      await options.yieldTo?.();
      timings.waiting += now() - t;
      if (signal?.aborted) throw new ExportCancelled();

      let meta: EncodedVideoChunkMetadata | undefined;
      if (chunk.config !== null) {
        if (track === null) {
          track = chunk.config;
          meta = { decoderConfig: track };
          onCodec(track.codec);
        } else {
          // An encoder that set its stream up otherwise than the first one: its key frames carry their own.
          inband = sameDecoderConfig(track, chunk.config) ? null : inbandParameterSets(chunk.config.description);
        }
      }
      t = now();
      const data = chunk.key && inband !== null ? joined(inband, chunk.data) : chunk.data;
      await packets.add(new EncodedPacket(data, chunk.key ? 'key' : 'delta', (chunk.frame * denominator) / numerator, denominator / numerator), meta);
      timings.encoding += now() - t;
      written += 1;

      t = now();
      await sound?.mixUpTo(written + block);
      timings.sound += now() - t;

      const elapsed = now() - loopStart;
      if (elapsed - lastReport >= 0.25 || written === frames) {
        lastReport = elapsed;
        const remaining = written >= Math.min(30, frames) ? (elapsed / written) * (frames - written) : null;
        options.onProgress?.({ frame: written, frames, seconds: elapsed, remaining });
      }
    }
    const t = now();
    await sound?.finish();
    timings.sound += now() - t;
    const drawn = pool.report().timings;
    return { frames: written, timings: { ...timings, pictures: drawn.pictures, drawing: drawn.drawing } };
  } finally {
    pool.close();
    await sound?.close();
  }
}

// The encoders and the muxer of an export: H.264 from the renderer's canvas and AAC from the mix, muxed into MP4
// with the index reserved at the start, streamed in 4 MiB chunks at their byte positions.

import {
  AudioSample, AudioSampleSource, EncodedVideoPacketSource, Mp4OutputFormat, Output, StreamTarget, VideoSample, VideoSampleSource, canEncodeAudio,
  canEncodeVideo, type StreamTargetChunk,
} from 'mediabunny';
import { registerAacEncoder } from '@mediabunny/aac-encoder';
import {
  AAC_FRAME_SAMPLES, EXPORT_CHANNELS, EXPORT_CHUNK_BYTES, EXPORT_SAMPLE_RATE, KEY_FRAME_SECONDS, hasSound, outputFrame, outputSize, videoBitrate, type ExportPreset,
} from '../../model/export/presets';
import { sequenceEnd } from '../../model/plan';
import { FrameGrabber } from '../render/frameGrabber';
import type { DrawnBy } from '../render/compositor';
import { renderExport, type ExportRenderer, type ExportTimings, type RenderExportOptions } from './renderExport';
import { parallelVideo, renderRuns, type ParallelParts, type RunsReport } from './runs/parallelExport';

/** The export cannot be made on this computer or drive; the message says why. */
export class ExportRefusal extends Error {
  constructor(reason: string) {
    super(reason);
    this.name = 'ExportRefusal';
  }
}

export const CANNOT_ENCODE_AAC = 'this computer cannot encode AAC sound';
export const cannotEncodeH264 = (width: number, height: number) => `this computer cannot encode H.264 video at ${width}×${height}`;

export interface MuxResult {
  readonly frames: number;
  readonly seconds: number;
  readonly bytes: number;
  readonly wallSeconds: number;
  readonly speed: number;
  readonly width: number;
  readonly height: number;
  readonly videoCodec: string | null;
  readonly audio: boolean;
  readonly timings: ExportTimings;
  /** Which device drew the frames, and how many were composed on the processor; null when the renderer does not say. */
  readonly drawnBy: DrawnBy | null;
  /** The workers' part, when runs of frames were drawn in parallel; null otherwise. */
  readonly runs: RunsReport | null;
}

export type ExportMp4Options = Omit<RenderExportOptions, 'withSound' | 'sampleRate' | 'encoders' | 'renderer'> & {
  readonly renderer: ExportRenderer;
  readonly preset: ExportPreset;
  readonly write: (position: number, bytes: Uint8Array) => Promise<void>;
  /** Workers for runs of frames on the processor, used when the graphics device is a software one. */
  readonly parallel?: ParallelParts;
};

let aacReady: Promise<void> | null = null;

/** Chromium on Linux has no AAC encoder of its own: the WebAssembly one stands in, registered once. */
function ensureAacEncoder(): Promise<void> {
  aacReady ??= canEncodeAudio('aac').then((native) => {
    if (!native) registerAacEncoder();
  });
  return aacReady;
}

export async function canEncodeAt(width: number, height: number, bitrate: number): Promise<boolean> {
  return canEncodeVideo('avc', { width, height, bitrate });
}

export async function exportMp4(options: ExportMp4Options): Promise<MuxResult> {
  const { sequence, preset, renderer, write } = options;
  const fps = sequence.fps.numerator / sequence.fps.denominator;
  const frames = sequenceEnd(sequence);
  const seconds = frames / fps;
  const { width, height } = outputSize(sequence, preset);
  const bitrate = videoBitrate(preset, fps);
  if (!(await canEncodeAt(width, height, bitrate))) throw new ExportRefusal(cannotEncodeH264(width, height));
  const withSound = hasSound(sequence);
  if (withSound) {
    await ensureAacEncoder();
    const aac = await canEncodeAudio('aac', { numberOfChannels: EXPORT_CHANNELS, sampleRate: EXPORT_SAMPLE_RATE, bitrate: preset.audioBitrate });
    if (!aac) throw new ExportRefusal(CANNOT_ENCODE_AAC);
  }

  let bytes = 0;
  const stream = new WritableStream<StreamTargetChunk>({
    write: async (chunk) => {
      await write(chunk.position, chunk.data);
      bytes = Math.max(bytes, chunk.position + chunk.data.byteLength);
    },
  });
  const output = new Output({
    format: new Mp4OutputFormat({ fastStart: 'reserve' }),
    target: new StreamTarget(stream, { chunked: true, chunkSize: EXPORT_CHUNK_BYTES }),
  });
  let videoCodec: string | null = null;
  const grabber = new FrameGrabber(renderer.canvas);
  const runs = options.parallel !== undefined && renderer.software === true && frames > 0
    ? await parallelVideo(options.parallel, sequence, outputFrame(sequence, preset), bitrate, fps, frames)
    : null;
  const packets = runs === null ? null : new EncodedVideoPacketSource('avc');
  const video = packets ?? new VideoSampleSource({
    codec: 'avc',
    bitrate,
    keyFrameInterval: KEY_FRAME_SECONDS,
    latencyMode: 'quality',
    onEncoderConfig: (config) => {
      videoCodec = config.codec;
    },
  });
  output.addVideoTrack(video, { frameRate: fps, maximumPacketCount: frames + 16 });
  let audio: AudioSampleSource | null = null;
  if (withSound) {
    audio = new AudioSampleSource({ codec: 'aac', bitrate: preset.audioBitrate });
    output.addAudioTrack(audio, { maximumPacketCount: Math.ceil((seconds * EXPORT_SAMPLE_RATE) / AAC_FRAME_SAMPLES) + 64 });
  }

  const started = performance.now();
  await output.start();
  try {
    const addSound = async (buffer: AudioBuffer, t: number) => {
      for (const sample of AudioSample.fromAudioBuffer(buffer, t)) {
        try {
          await audio!.add(sample);
        } finally {
          sample.close();
        }
      }
    };
    const addFrame = async (t: number, d: number) => {
      const [timestamp, duration] = [Math.round(t * 1e6), Math.round(d * 1e6)];
      const frame = renderer.takeFrame === undefined ? grabber.read(timestamp, duration) : await renderer.takeFrame(timestamp, duration);
      const sample = new VideoSample(frame, { timestamp: t, duration: d });
      try {
        await (video as VideoSampleSource).add(sample);
      } finally {
        sample.close();
      }
    };
    const rendered = runs !== null && packets !== null
      ? await renderRuns({ ...options, withSound, sampleRate: EXPORT_SAMPLE_RATE, encoders: { addFrame, addSound } }, runs, packets, grabber, (codec) => {
        videoCodec = codec;
      })
      : await renderExport({ ...options, withSound, sampleRate: EXPORT_SAMPLE_RATE, encoders: { addFrame, addSound } });
    const finishing = performance.now();
    await output.finalize();
    const ended = performance.now();
    rendered.timings.finishing = (ended - finishing) / 1000;
    const wallSeconds = (ended - started) / 1000;
    return {
      frames: rendered.frames,
      seconds: rendered.frames / fps,
      bytes,
      wallSeconds,
      speed: rendered.frames / fps / wallSeconds,
      width,
      height,
      videoCodec,
      audio: withSound,
      timings: rendered.timings,
      drawnBy: runs === null ? (renderer.drawnBy?.() ?? null) : runs.drawnBy(renderer.drawnBy?.() ?? null),
      runs: runs?.report() ?? null,
    };
  } catch (error) {
    await output.cancel().catch(() => {});
    throw error;
  } finally {
    runs?.close();
  }
}

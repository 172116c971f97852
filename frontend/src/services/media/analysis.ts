// Measurements of a media file read through a project reader: flashes and sound onsets, the pitch of
// a stretch of sound, a frame's luma plane, description and pixels. Frames are decoded in software so
// their pixels are the decoder's exact output. Nothing is written.

import { AudioBufferSink, VideoSampleSink, type InputAudioTrack, type InputVideoTrack, type VideoSample } from 'mediabunny';
import {
  OnsetDetector, fundamental, meanLuma, rgbaOfPlanes, risingEdges, type ColorSpaceLike, type PlaneLayoutLike, type TimedValue,
} from '../../model/media/analysis';
import { LoudnessMeter, type LoudnessResult } from '../../model/sound/loudness';
import type { MediaReader } from '../project/projectHost';
import { withInput } from './mediaInput';

export interface FlashesAndSounds {
  readonly flashes: number[];
  readonly onsets: number[];
  readonly frames: number;
}

export interface PitchResult {
  readonly hz: number;
  readonly heardFrom: number;
  readonly heardTo: number;
}

export interface LumaFrame {
  readonly width: number;
  readonly height: number;
  readonly luma: Uint8Array;
  readonly colorSpace: ColorSpaceLike;
  readonly timestamp: number;
}

export interface FrameDescription {
  readonly format: string | null;
  readonly codedWidth: number;
  readonly codedHeight: number;
  readonly visibleRect: { left: number; top: number; width: number; height: number };
  readonly colorSpace: ColorSpaceLike;
  readonly layout: PlaneLayoutLike[];
}

export interface RgbaPicture {
  readonly width: number;
  readonly height: number;
  readonly rgba: Uint8Array;
}

const FLASH_LEVEL = 128;
const HEARD_LEVEL = 0.02;
const LUMA_FORMATS = new Set(['I420', 'I420A', 'I422', 'I422A', 'I444', 'I444A', 'NV12']);
const decoding = { hardwareAcceleration: 'prefer-software' } as const;

function canvas2d(width: number, height: number, missing: string): OffscreenCanvasRenderingContext2D {
  const context = new OffscreenCanvas(width, height).getContext('2d', { willReadFrequently: true });
  if (context === null) throw new Error(missing);
  return context;
}

async function videoTrack(reader: MediaReader, path: string, body: (track: InputVideoTrack) => Promise<unknown>) {
  return withInput(reader, path, async (input) => {
    const track = await input.getPrimaryVideoTrack();
    return track === null ? null : body(track);
  });
}

/** The decoded sample at `seconds`, closed after `body` whatever happens. */
async function atFrame<T>(reader: MediaReader, path: string, seconds: number, body: (sample: VideoSample) => Promise<T>): Promise<T | null> {
  return (await videoTrack(reader, path, async (track) => {
    const sample = await new VideoSampleSink(track, decoding).getSample(seconds);
    if (sample === null) return null;
    try {
      return await body(sample);
    } finally {
      sample.close();
    }
  })) as T | null;
}

export async function findFlashesAndSounds(reader: MediaReader, path: string): Promise<FlashesAndSounds> {
  return withInput(reader, path, async (input) => {
    const [video, audio] = await Promise.all([input.getPrimaryVideoTrack(), input.getPrimaryAudioTrack()]);
    const brightness: TimedValue[] = [];
    if (video !== null) {
      const context = canvas2d(64, 36, 'no 2D canvas to measure the frames in');
      for await (const sample of new VideoSampleSink(video, decoding).samples()) {
        try {
          sample.draw(context, 0, 0, 64, 36);
          brightness.push({ time: sample.timestamp, value: meanLuma(context.getImageData(0, 0, 64, 36).data) });
        } finally {
          sample.close();
        }
      }
    }
    let detector: OnsetDetector | null = null;
    if (audio !== null) {
      detector = new OnsetDetector(audio.sampleRate);
      for await (const { buffer, timestamp } of new AudioBufferSink(audio).buffers()) detector.push(buffer.getChannelData(0), timestamp);
    }
    return { flashes: risingEdges(brightness, FLASH_LEVEL), onsets: detector?.onsets ?? [], frames: brightness.length };
  });
}

/** The sound track's loudness (BS.1770) over every decoded buffer, or null without a sound track. */
export async function soundLoudness(reader: MediaReader, path: string): Promise<LoudnessResult | null> {
  return withInput(reader, path, async (input) => {
    const track = await input.getPrimaryAudioTrack();
    if (track === null) return null;
    let meter: LoudnessMeter | null = null;
    for await (const { buffer } of new AudioBufferSink(track).buffers()) {
      meter ??= new LoudnessMeter(buffer.sampleRate, buffer.numberOfChannels);
      meter.push(Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c)));
    }
    return (meter ?? new LoudnessMeter(track.sampleRate, track.numberOfChannels)).result();
  });
}

export async function soundPitch(reader: MediaReader, path: string, from: number, to: number): Promise<PitchResult | null> {
  return withInput(reader, path, async (input) => {
    const track: InputAudioTrack | null = await input.getPrimaryAudioTrack();
    if (track === null) return null;
    const rate = track.sampleRate;
    const window = new Float32Array(Math.max(0, Math.round((to - from) * rate)));
    let heardFrom = Infinity;
    let heardTo = -Infinity;
    for await (const { buffer, timestamp, duration } of new AudioBufferSink(track).buffers()) {
      const samples = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; i += 1) {
        if (Math.abs(samples[i]) <= HEARD_LEVEL) continue;
        const time = timestamp + i / buffer.sampleRate;
        heardFrom = Math.min(heardFrom, time);
        heardTo = Math.max(heardTo, time);
      }
      if (timestamp + duration <= from || timestamp >= to) continue;
      const at = Math.round((timestamp - from) * rate);
      for (let i = 0; i < samples.length; i += 1) {
        if (at + i >= 0 && at + i < window.length) window[at + i] = samples[i];
      }
    }
    return { hz: fundamental(window, rate), heardFrom, heardTo };
  });
}

const spaceOf = (sample: VideoSample): ColorSpaceLike => ({
  primaries: sample.colorSpace.primaries, transfer: sample.colorSpace.transfer, matrix: sample.colorSpace.matrix, fullRange: sample.colorSpace.fullRange,
});

/** The visible rectangle's bytes and their plane layout. */
async function copyVisible(sample: VideoSample): Promise<{ pixels: Uint8Array; layout: PlaneLayoutLike[] }> {
  const rect = sample.visibleRect;
  const options = { rect: { x: rect.left, y: rect.top, width: rect.width, height: rect.height } };
  const pixels = new Uint8Array(sample.allocationSize(options));
  const layout = await sample.copyTo(pixels, options);
  return { pixels, layout: layout.map((plane) => ({ offset: plane.offset, stride: plane.stride })) };
}

export async function frameLuma(reader: MediaReader, path: string, seconds: number): Promise<LumaFrame | null> {
  return atFrame(reader, path, seconds, async (sample) => {
    if (sample.format === null || !LUMA_FORMATS.has(sample.format)) {
      throw new Error(`the frame's pixels are ${sample.format ?? 'in a form that cannot be read'}`);
    }
    const { pixels, layout } = await copyVisible(sample);
    if (layout.length === 0) throw new Error('the frame has no planes');
    const { width, height } = sample.visibleRect;
    const luma = new Uint8Array(width * height);
    for (let y = 0; y < height; y += 1) luma.set(pixels.subarray(layout[0].offset + y * layout[0].stride, layout[0].offset + y * layout[0].stride + width), y * width);
    return { width, height, luma, colorSpace: spaceOf(sample), timestamp: sample.timestamp };
  });
}

export async function describeFrame(reader: MediaReader, path: string, seconds: number): Promise<FrameDescription | null> {
  return atFrame(reader, path, seconds, async (sample) => {
    const { left, top, width, height } = sample.visibleRect;
    const layout = sample.format === null ? [] : (await copyVisible(sample)).layout;
    return { format: sample.format, codedWidth: sample.codedWidth, codedHeight: sample.codedHeight, visibleRect: { left, top, width, height }, colorSpace: spaceOf(sample), layout };
  });
}

export async function frameImage(reader: MediaReader, path: string, seconds: number): Promise<RgbaPicture | null> {
  return atFrame(reader, path, seconds, async (sample) => {
    const { width, height } = sample.visibleRect;
    const plain = sample.format !== null && sample.rotation === 0 && sample.displayWidth === width && sample.displayHeight === height;
    if (plain) {
      const { pixels, layout } = await copyVisible(sample);
      const rgba = rgbaOfPlanes({ format: sample.format, width, height, pixels, layout, colorSpace: spaceOf(sample) });
      if (rgba !== null) return { width, height, rgba };
    }
    const context = canvas2d(sample.displayWidth, sample.displayHeight, 'no 2D canvas to draw the frame in');
    sample.draw(context, 0, 0, sample.displayWidth, sample.displayHeight);
    const data = context.getImageData(0, 0, sample.displayWidth, sample.displayHeight).data;
    return { width: sample.displayWidth, height: sample.displayHeight, rgba: new Uint8Array(data.buffer, data.byteOffset, data.length) };
  });
}

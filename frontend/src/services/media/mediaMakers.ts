// What the media cache decodes: the 320-pixel thumbnail, filmstrip frames of a given height and the
// peaks of a file's sound, each over the project's byte reads.

import { AudioSampleSink, EncodedPacketSink, VideoSampleSink, type InputVideoTrack, type VideoSample } from 'mediabunny';
import { encodePeak, filmstripTimes, peakRate } from '../../model/media/cacheRules';
import type { MediaRef } from '../../model/document/project';
import type { MakeThumbnail, MediaProbe } from '../project/mediaProbe';
import type { MediaReader, Peaks } from '../project/projectHost';
import { canvasOf, frameImage, memoryCanvas } from './framePictures';
import { openInput, withInput } from './mediaInput';
import { originOf, readPicture } from './probeMedia';

export const NO_JPEG = 'no JPEG';
export const THUMB_QUALITY = 0.82;
export const FRAME_QUALITY = 0.72;

type AnyCanvas = HTMLCanvasElement | OffscreenCanvas;

/** Long work calls this after each decoded piece: it waits while the editor is busy and yields. */
export interface Pacing {
  pause(): Promise<void>;
  stopped(): boolean;
}

/** The reason long work ended because its cache stopped. */
export class CacheStopped extends Error {
  constructor() {
    super('the media cache is stopped');
    this.name = 'CacheStopped';
  }
}

/** The canvas as a JPEG; a page canvas is encoded at once, without waiting for another thread. */
export async function encodeJpeg(canvas: AnyCanvas, quality = THUMB_QUALITY): Promise<Uint8Array> {
  if (!('convertToBlob' in canvas)) {
    const url = canvas.toDataURL('image/jpeg', quality);
    const comma = url.indexOf(',');
    if (!url.startsWith('data:image/jpeg') || comma < 0 || comma === url.length - 1) throw new Error(NO_JPEG);
    return Uint8Array.from(atob(url.slice(comma + 1)), (c) => c.charCodeAt(0));
  }
  const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality });
  if (blob.size === 0) throw new Error(NO_JPEG);
  return new Uint8Array(await blob.arrayBuffer());
}

async function pictureJpeg(
  reader: MediaReader, path: string, width: (p: ImageBitmap) => number, height: (p: ImageBitmap) => number, quality: number,
): Promise<Uint8Array> {
  const picture = await readPicture(reader, path);
  try {
    const { canvas, context } = memoryCanvas(width(picture), height(picture));
    context.imageSmoothingQuality = 'high';
    context.drawImage(picture, 0, 0, canvas.width, canvas.height);
    return await encodeJpeg(canvas, quality);
  } finally {
    picture.close();
  }
}

/** A JPEG of the decoded sample at the given display size; the sample is closed. */
async function sampleJpeg(sample: VideoSample, width: number, height: number, quality: number): Promise<Uint8Array> {
  try {
    return await encodeJpeg(canvasOf(await frameImage(sample, width, height)), quality);
  } finally {
    sample.close();
  }
}

const aspectOf = (track: InputVideoTrack) => track.displayWidth / track.displayHeight;

/** One JPEG 320 (or `width`) wide: a picture scaled, a video's frame at a tenth of its length; none for sounds. */
export const makeThumbnail: MakeThumbnail = async (reader, media: MediaRef, probe: MediaProbe, width) => {
  if (probe.kind === 'audio') return null;
  if (probe.kind === 'image') {
    return pictureJpeg(reader, media.path, () => width, (p) => Math.max(1, Math.round((p.height / p.width) * width)), THUMB_QUALITY);
  }
  return withInput(reader, media.path, async (input) => {
    const track = await input.getPrimaryVideoTrack();
    if (track === null) return null;
    const sink = new VideoSampleSink(track);
    const origin = originOf(await input.getFirstTimestamp());
    const at = origin + (probe.durationSeconds ?? 0) / 10;
    const sample = (await sink.getSample(at)) ?? (await sink.getSample(await track.getFirstTimestamp()));
    return sample === null ? null : sampleJpeg(sample, width, Math.max(1, Math.round(width / aspectOf(track))), THUMB_QUALITY);
  });
};

/**
 * Decoders that make one filmstrip at once: six for videos up to 1080p (measured faster than three on eight cores),
 * three for larger ones, whose decoders each hold far more memory.
 */
export function frameDecoders(width: number, height: number): number {
  return width * height <= 1920 * 1088 ? 6 : 3;
}

/**
 * The sample showing at each of the ascending times. Times that share a key frame (`keys`, one per time) make a run,
 * decoded from that key frame up to the run's last time and no further; the runs are dealt in turn to up to `lanes`
 * decoders working at once, so that while one decoder drains between runs the others go on. Samples come back in
 * the order of the times.
 */
export async function* samplesInLanes(
  sink: Pick<VideoSampleSink, 'samplesAtTimestamps'>, times: readonly number[], keys: readonly number[], lanes: number,
): AsyncGenerator<VideoSample | null> {
  const laneOf: number[] = [];
  let run = -1;
  times.forEach((_, i) => {
    if (i === 0 || keys[i] !== keys[i - 1]) run += 1;
    laneOf.push(run % Math.max(1, lanes));
  });
  const used = Math.min(Math.max(1, lanes), run + 1);
  const decoders = Array.from({ length: used }, (_, lane) => sink.samplesAtTimestamps(times.filter((_, i) => laneOf[i] === lane)));
  try {
    for (const lane of laneOf) {
      const next = await decoders[lane].next();
      yield next.done === true ? null : next.value;
    }
  } finally {
    await Promise.all(decoders.map((decoder) => decoder.return()));
  }
}

export interface MadeFrame {
  readonly ms: number;
  readonly jpeg: Uint8Array;
}

export type FrameMaker = (reader: MediaReader, path: string, probe: MediaProbe, times: readonly number[], height: number, pacing: Pacing) => AsyncIterable<MadeFrame>;

/** Filmstrip frames of the given height at the given times, ascending; nothing for sounds. */
export const makeFrames: FrameMaker = async function* (reader, path, probe, times, height, pacing) {
  const wanted = filmstripTimes(times);
  if (wanted.length === 0 || probe.kind === 'audio') return;
  if (probe.kind === 'image') {
    const jpeg = await pictureJpeg(reader, path, (p) => Math.max(1, Math.round((p.width / p.height) * height)), () => height, FRAME_QUALITY);
    for (const ms of wanted) yield { ms, jpeg };
    return;
  }
  const input = openInput(reader, path, 'onward');
  try {
    const track = await input.getPrimaryVideoTrack();
    if (track === null) return;
    const origin = originOf(await input.getFirstTimestamp());
    const width = Math.max(1, Math.round(height * aspectOf(track)));
    const at = wanted.map((ms) => origin + ms / 1000 + 0.0005);
    const packets = new EncodedPacketSink(track);
    const keys = await Promise.all(at.map(async (t) => (await packets.getKeyPacket(t, { metadataOnly: true }))?.sequenceNumber ?? -1));
    let index = 0;
    for await (const sample of samplesInLanes(new VideoSampleSink(track), at, keys, frameDecoders(track.codedWidth, track.codedHeight))) {
      const ms = wanted[index++];
      if (sample !== null) yield { ms, jpeg: await sampleJpeg(sample, width, height, FRAME_QUALITY) };
      if (pacing.stopped()) throw new CacheStopped();
      await pacing.pause();
    }
  } finally {
    input.dispose();
  }
};

/** Folds decoded sound into the lowest and highest value of each window. */
export class PeaksBuilder {
  readonly perSecond: number;
  private readonly low: Float32Array;
  private readonly high: Float32Array;

  constructor(lengthSeconds: number) {
    const { perSecond, windows } = peakRate(lengthSeconds);
    this.perSecond = perSecond;
    this.low = new Float32Array(windows);
    this.high = new Float32Array(windows);
  }

  get windows(): number {
    return this.low.length;
  }

  /** One piece: its channels as float planes of `frames` values, starting `offsetSeconds` after the first timestamp. */
  add(planes: readonly Float32Array[], frames: number, sampleRate: number, offsetSeconds: number): void {
    const step = this.perSecond / sampleRate;
    const start = offsetSeconds * this.perSecond;
    const last = this.low.length;
    for (let k = 0; k < frames; k++) {
      const window = Math.floor(start + k * step);
      if (window < 0) continue;
      if (window >= last) break;
      let low = this.low[window];
      let high = this.high[window];
      for (const plane of planes) {
        const v = plane[k];
        if (v < low) low = v;
        if (v > high) high = v;
      }
      this.low[window] = low;
      this.high[window] = high;
    }
  }

  finish(): Peaks {
    const data = new Uint8Array(this.low.length * 2);
    for (let i = 0; i < this.low.length; i++) {
      data[2 * i] = encodePeak(this.low[i]);
      data[2 * i + 1] = encodePeak(this.high[i]);
    }
    return { perSecond: this.perSecond, data };
  }
}

export type PeaksMeasurer = (reader: MediaReader, path: string, probe: MediaProbe, pacing: Pacing) => Promise<Peaks | null>;

/** The peaks of a file's primary sound track; null when it has no sound that can be decoded. */
export const measurePeaks: PeaksMeasurer = async (reader, path, probe, pacing) => {
  if (!probe.hasAudio || probe.durationSeconds === null) return null;
  const length = probe.durationSeconds;
  return withInput(reader, path, async (input) => {
    const track = await input.getPrimaryAudioTrack();
    if (track === null || !(await track.canDecode())) return null;
    const origin = originOf(await input.getFirstTimestamp());
    const builder = new PeaksBuilder(length);
    let planes: Float32Array[] = [];
    for await (const sample of new AudioSampleSink(track).samples()) {
      try {
        const frames = sample.numberOfFrames;
        if (planes.length !== sample.numberOfChannels || planes[0].length < frames) {
          planes = Array.from({ length: sample.numberOfChannels }, () => new Float32Array(frames));
        }
        for (let c = 0; c < planes.length; c++) sample.copyTo(planes[c], { planeIndex: c, format: 'f32-planar', frameCount: frames });
        builder.add(planes, frames, sample.sampleRate, sample.timestamp - origin);
      } finally {
        sample.close();
      }
      if (pacing.stopped()) throw new CacheStopped();
      await pacing.pause();
    }
    return builder.finish();
  }, 'onward');
};

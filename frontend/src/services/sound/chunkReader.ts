// Reading a sound segment's decoded sound in play order: forwards as the decoder gives it, backwards in
// windows that are turned round, and through the stretcher when the clip's speed must keep its pitch or
// follows a curve.

import type { Fps, MediaClip } from '../../model/document/project';
import type { SoundEntry } from '../../model/plan/mediaPlan';
import { Stretcher } from '../../model/sound/stretcher';
import {
  needsStretch, rateOf, sourceTimeOf, type Chunk, type DecodedChunk, type SoundBuffer, type StretchedChunk,
} from '../../model/sound/soundTime';

/** What an opener gives for a segment: the media's first time stamp and its decoded sound. */
export interface SoundSource<B extends SoundBuffer = AudioBuffer> {
  readonly origin: number;
  buffers(from: number, to: number): AsyncIterable<DecodedChunk<B>>;
  release(): void;
  /** Takes back a buffer it handed out that nothing reads any more, to fill again. */
  recycle?(buffer: B): void;
}

export interface ChunkReader<B extends SoundBuffer = AudioBuffer> {
  next(): Promise<Chunk<B> | null>;
  close(): Promise<void>;
}

export type BufferMaker<B extends SoundBuffer = AudioBuffer> = (channels: number, length: number, sampleRate: number) => B;

export interface ReaderOptions<B extends SoundBuffer> {
  readonly fps: Fps;
  /** The first frame to read from (clamped to the segment). */
  readonly from: number;
  readonly makeBuffer: BufferMaker<B>;
  /** Seconds per backwards read. */
  readonly window?: number;
}

export const mediaClipOf = (segment: SoundEntry): MediaClip => segment.clip as MediaClip;

/** The reader a voice uses: the decoded chunks, through a stretch reader when the clip needs one. */
export function segmentReader<B extends SoundBuffer>(source: SoundSource<B>, segment: SoundEntry, options: ReaderOptions<B>): ChunkReader<B> {
  const chunks = chunkReader(source, segment, options);
  return needsStretch(mediaClipOf(segment)) ? stretchReader(chunks, source, segment, options) : chunks;
}

export function chunkReader<B extends SoundBuffer>(source: SoundSource<B>, segment: SoundEntry, options: ReaderOptions<B>): ChunkReader<B> {
  const clip = mediaClipOf(segment);
  const at = (frame: number) => sourceTimeOf(clip, source.origin, options.fps, frame);
  const start = at(Math.max(options.from, segment.from));
  const end = at(segment.to);
  const steps = clip.reversed ? backwards(source, Math.max(0, end), start, options) : forwards(source, start, end);
  return {
    next: async () => {
      const step = await steps.next();
      return step.done === true ? null : step.value;
    },
    close: async () => {
      await steps.return(undefined);
    },
  };
}

async function* forwards<B extends SoundBuffer>(source: SoundSource<B>, start: number, end: number): AsyncGenerator<DecodedChunk<B>, void> {
  const iterator = source.buffers(start, end)[Symbol.asyncIterator]();
  try {
    for (;;) {
      const step = await iterator.next();
      if (step.done === true) return;
      yield step.value;
    }
  } finally {
    await iterator.return?.();
  }
}

async function* backwards<B extends SoundBuffer>(source: SoundSource<B>, floor: number, upper: number, options: ReaderOptions<B>): AsyncGenerator<DecodedChunk<B>, void> {
  const window = options.window ?? 1;
  while (upper - floor > 1e-9) {
    const from = Math.max(floor, upper - window);
    const chunk = await turnedWindow(source, from, upper, options.makeBuffer);
    upper = from;
    if (chunk !== null) yield chunk;
  }
}

/** The decoded sound of [from, to) as one chunk with every channel reversed; null when nothing decodes. */
export async function turnedWindow<B extends SoundBuffer>(source: SoundSource<B>, from: number, to: number, makeBuffer: BufferMaker<B>): Promise<DecodedChunk<B> | null> {
  const pieces: DecodedChunk<B>[] = [];
  for await (const piece of source.buffers(from, to)) pieces.push(piece);
  if (pieces.length === 0) return null;
  const { sampleRate, numberOfChannels } = pieces[0].buffer;
  const length = Math.round((to - from) * sampleRate);
  if (length <= 0) return null;
  const buffer = makeBuffer(numberOfChannels, length, sampleRate);
  const out = Array.from({ length: numberOfChannels }, (_, c) => buffer.getChannelData(c));
  for (const piece of pieces) {
    const at = Math.round((piece.timestamp - from) * sampleRate);
    const skip = Math.max(0, -at);
    const count = Math.min(piece.buffer.length, length - at) - skip;
    if (count <= 0) continue;
    for (let c = 0; c < numberOfChannels; c += 1) {
      const data = piece.buffer.getChannelData(Math.min(c, piece.buffer.numberOfChannels - 1));
      out[c].set(data.subarray(skip, skip + count), at + skip);
    }
  }
  for (const channel of out) channel.reverse();
  return { buffer, timestamp: from, duration: length / sampleRate };
}

/** Hands out the segment's sound stretched to its frames, 100 ms at a time. */
export function stretchReader<B extends SoundBuffer>(chunks: ChunkReader<B>, source: SoundSource<B>, segment: SoundEntry, options: ReaderOptions<B>): ChunkReader<B> {
  const clip = mediaClipOf(segment);
  const fps = rateOf(options.fps);
  const from = Math.max(options.from, segment.from);
  const sign = clip.reversed ? -1 : 1;
  let stretcher: Stretcher | null = null;
  let sampleRate = 0;
  let total = 0;
  let produced = 0;
  let closed = false;

  const feed = async (): Promise<boolean> => {
    const chunk = await chunks.next();
    if (chunk === null) return false;
    const { buffer } = chunk;
    if (stretcher === null) {
      sampleRate = buffer.sampleRate;
      total = Math.max(0, Math.round(((segment.to - from) / fps) * sampleRate));
      const mode = clip.keepPitch ? 'pitch' : 'rate';
      const positionAt = (n: number) => sign * sampleRate * sourceTimeOf(clip, source.origin, options.fps, from + (n * fps) / sampleRate);
      stretcher = new Stretcher(mode, sampleRate, buffer.numberOfChannels, positionAt);
    }
    const data = Array.from({ length: buffer.numberOfChannels }, (_, c) => buffer.getChannelData(c));
    const position = clip.reversed ? -(chunk.timestamp + chunk.duration) * sampleRate + 1 : chunk.timestamp * sampleRate;
    stretcher.feed(data, position);
    return true;
  };

  return {
    next: async (): Promise<StretchedChunk<B> | null> => {
      if (closed) return null;
      if (stretcher === null && !(await feed())) return null;
      const s = stretcher!;
      if (produced >= total) return null;
      const count = Math.min(Math.round(0.1 * sampleRate), total - produced);
      let samples = s.produce(count);
      while (samples === null) {
        if (!s.inputEnded && !(await feed())) s.end();
        if (closed) return null;
        samples = s.produce(count);
      }
      const buffer = options.makeBuffer(s.channels, count, sampleRate);
      samples.forEach((data, c) => buffer.getChannelData(c).set(data));
      const startFrame = from + (produced * fps) / sampleRate;
      produced += count;
      return { buffer, startFrame, timestamp: startFrame / fps, duration: count / sampleRate };
    },
    close: async () => {
      closed = true;
      await chunks.close();
    },
  };
}

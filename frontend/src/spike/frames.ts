// The clip's video as the measuring page takes it: a frame queue per preview layer, decoded ahead,
// and a frame cursor per export layer, advanced frame by frame. Each decoded frame's pixels are copied
// out as RGBA at once and the frame closed, so the decoders never run short of frame buffers and the
// stage uploads plain pixels (a frame handed to the software graphics device costs far more).

import { VideoSampleSink, type InputVideoTrack, type VideoSample } from 'mediabunny';
import { DUE_SLACK } from '../model/spike/spikeRules';

/** How many decoded frames a queue holds before its decoding pauses. */
export const QUEUE_FRAMES = 6;

/** One decoded frame's pixels, timed from its layer's offset. */
export interface Picture {
  readonly pixels: Uint8Array;
  readonly width: number;
  readonly height: number;
  readonly time: number;
  readonly end: number;
}

/** Buffers of pictures no longer shown, kept for the next frames of the same size. */
export class PixelPool {
  private readonly spare: Uint8Array[] = [];
  take(size: number): Uint8Array {
    const index = this.spare.findIndex((b) => b.length === size);
    return index >= 0 ? this.spare.splice(index, 1)[0] : new Uint8Array(size);
  }
  give(picture: Picture | null): void {
    if (picture !== null && this.spare.length < 2 * QUEUE_FRAMES) this.spare.push(picture.pixels);
  }
}

async function pictureOf(sample: VideoSample, offset: number, pool: PixelPool): Promise<Picture> {
  const frame = sample.toVideoFrame();
  try {
    const width = frame.displayWidth;
    const height = frame.displayHeight;
    const pixels = pool.take(width * height * 4);
    await frame.copyTo(pixels, { format: 'RGBA', colorSpace: 'srgb' });
    const time = sample.timestamp - offset;
    return { pixels, width, height, time, end: time + sample.duration };
  } finally {
    frame.close();
    sample.close();
  }
}

/** Frames of the clip from `offset` to `offset + seconds`. */
export class FrameQueue {
  dropped = 0;
  behind = 0;
  private waiting: Picture[] = [];
  private ended = false;
  private failure: { error: unknown } | null = null;
  private stopped = false;
  private wake: (() => void) | null = null;
  private lastEnd = 0;

  constructor(track: InputVideoTrack, private readonly offset: number, seconds: number, private readonly pool: PixelPool) {
    void this.pump(new VideoSampleSink(track).samples(offset, offset + seconds));
  }

  /** A frame waits, or decoding is over. */
  get ready(): boolean {
    return this.waiting.length > 0 || this.ended;
  }

  /** Throws the decoding's error, if it failed. */
  check(): void {
    if (this.failure) throw this.failure.error;
  }

  /** The latest waiting frame due at t, the earlier ones dropped; none when none is due. */
  take(t: number): Picture | null {
    this.check();
    let due = 0;
    while (due < this.waiting.length && this.waiting[due].time <= t + DUE_SLACK) due++;
    if (due === 0) {
      if (!this.ended && t > this.lastEnd + DUE_SLACK) this.behind++;
      return null;
    }
    const taken = this.waiting.splice(0, due);
    for (const early of taken.slice(0, -1)) this.pool.give(early);
    this.dropped += due - 1;
    const last = taken[taken.length - 1];
    this.lastEnd = last.end;
    this.resume();
    return last;
  }

  stop(): void {
    this.stopped = true;
    this.waiting = [];
    this.resume();
  }

  private resume(): void {
    const wake = this.wake;
    this.wake = null;
    wake?.();
  }

  private async pump(samples: AsyncGenerator<VideoSample>): Promise<void> {
    try {
      for await (const sample of samples) {
        if (this.stopped) {
          sample.close();
          break;
        }
        this.waiting.push(await pictureOf(sample, this.offset, this.pool));
        while (this.waiting.length >= QUEUE_FRAMES && !this.stopped) await new Promise<void>((resolve) => (this.wake = resolve));
        if (this.stopped) break;
      }
    } catch (error) {
      if (!this.stopped) this.failure = { error };
    } finally {
      this.ended = true;
    }
  }
}

/** A frame-by-frame walk over the clip from `offset`: the frame shown at each time asked for, in order. */
export class FrameCursor {
  current: Picture | null = null;
  private next: Promise<Picture | null> | null = null;
  private readonly samples: AsyncGenerator<VideoSample>;

  constructor(track: InputVideoTrack, private readonly offset: number, seconds: number, private readonly pool: PixelPool) {
    this.samples = new VideoSampleSink(track).samples(offset, offset + seconds);
  }

  /** Advances while the next frame's time is at most t; true when the current frame changed. */
  async moveTo(t: number): Promise<boolean> {
    let changed = false;
    for (;;) {
      this.next ??= this.pull();
      const next = await this.next;
      if (next === null || next.time > t + DUE_SLACK) return changed;
      this.pool.give(this.current);
      this.current = next;
      this.next = null;
      changed = true;
    }
  }

  async stop(): Promise<void> {
    await this.next?.catch(() => null);
    this.current = null;
    this.next = null;
    await this.samples.return(undefined);
  }

  private async pull(): Promise<Picture | null> {
    const { value, done } = await this.samples.next();
    return done ? null : pictureOf(value, this.offset, this.pool);
  }
}

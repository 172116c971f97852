// The proxy's conversion: decoded frames go to the H.264 encoder at their own size, and the encoder makes them
// smaller itself on its own thread; its packets go to the MP4 writer. It pauses at a signal between frames and
// continues where it was.

import { EncodedPacket, EncodedVideoPacketSource, VideoSampleSink, type InputVideoTrack, type Output, type VideoSample } from 'mediabunny';
import { avcCodecString } from '../../model/media/cacheRules';
import type { PausableConversion } from './proxyMaker';

/** Frames handed to the encoder and not yet encoded, at most. */
const ENCODER_QUEUE = 8;

export interface ProxyConversionOptions {
  readonly track: InputVideoTrack;
  readonly output: Output;
  /** The encoded size, in the track's stored orientation (the turn stays in the file's metadata). */
  readonly width: number;
  readonly height: number;
  readonly bitrate: number;
  readonly frameRate: number;
  readonly keyFrameSeconds: number;
  readonly lengthSeconds: number;
  readonly onProgress: (share: number) => void;
}

export class ProxyConversion implements PausableConversion {
  state: 'idle' | 'running' | 'paused' | 'done' | 'canceled' = 'idle';
  /** Frames given to the encoder; with none at the end, nothing is written and the output is cancelled. */
  framesEncoded = 0;
  private samples: AsyncGenerator<VideoSample, void, unknown> | null = null;
  private held: VideoSample | null = null;
  private encoder: VideoEncoder | null = null;
  private readonly source = new EncodedVideoPacketSource('avc');
  private writing: Promise<void> = Promise.resolve();
  private failure: unknown = null;
  private lastKey = -Infinity;
  private wake: (() => void) | null = null;

  constructor(private readonly options: ProxyConversionOptions) {
    options.output.addVideoTrack(this.source, { rotation: options.track.rotation, frameRate: options.frameRate });
  }

  async execute({ pauseSignal }: { pauseSignal: AbortSignal }): Promise<void> {
    if (this.state === 'done' || this.state === 'canceled') return;
    if (this.samples === null) await this.start();
    this.state = 'running';
    while (!pauseSignal.aborted && this.state === 'running') {
      this.check();
      const sample = this.held ?? (await this.nextSample());
      this.held = null;
      if (sample === null) return this.finish();
      if (pauseSignal.aborted) {
        this.held = sample;
        break;
      }
      await this.encode(sample);
    }
    if (this.state === 'running') this.state = 'paused';
  }

  async cancel(): Promise<void> {
    if (this.state === 'done' || this.state === 'canceled') return;
    this.state = 'canceled';
    this.held?.close();
    this.held = null;
    await this.samples?.return();
    if (this.encoder !== null && this.encoder.state !== 'closed') this.encoder.close();
    await this.options.output.cancel();
  }

  private async start(): Promise<void> {
    const { output, width, height, bitrate, frameRate } = this.options;
    this.encoder = new VideoEncoder({
      output: (chunk, meta) => {
        const packet = EncodedPacket.fromEncodedChunk(chunk);
        this.writing = this.writing.then(() => this.source.add(packet, meta)).catch((error: unknown) => this.fail(error));
      },
      error: (error) => this.fail(error),
    });
    this.encoder.configure({
      codec: avcCodecString(width, height, bitrate, frameRate), width, height, bitrate, framerate: frameRate,
      latencyMode: 'quality', avc: { format: 'avc' },
    });
    await output.start();
    this.samples = new VideoSampleSink(this.options.track).samples(0);
  }

  private async nextSample(): Promise<VideoSample | null> {
    for (;;) {
      const next = await this.samples!.next();
      if (next.done === true) return null;
      if (next.value.timestamp + next.value.duration > 0) return next.value;
      next.value.close();
    }
  }

  private async encode(sample: VideoSample): Promise<void> {
    const encoder = this.encoder!;
    const at = Math.max(0, sample.timestamp);
    const keyFrame = at - this.lastKey >= this.options.keyFrameSeconds - 1e-6;
    if (keyFrame) this.lastKey = at;
    try {
      sample.setTimestamp(at);
      const frame = sample.toVideoFrame();
      encoder.encode(frame, { keyFrame });
      frame.close();
      this.framesEncoded += 1;
    } finally {
      sample.close();
    }
    this.options.onProgress(Math.min(1, (at + sample.duration) / Math.max(this.options.lengthSeconds, 1e-6)));
    while (encoder.encodeQueueSize > ENCODER_QUEUE && this.failure === null) {
      await new Promise<void>((resolve) => {
        this.wake = resolve;
        encoder.addEventListener('dequeue', () => resolve(), { once: true });
      });
    }
  }

  private async finish(): Promise<void> {
    await this.encoder!.flush();
    await this.writing;
    this.check();
    this.encoder!.close();
    this.source.close();
    if (this.framesEncoded === 0) await this.options.output.cancel();
    else await this.options.output.finalize();
    this.state = 'done';
  }

  private fail(error: unknown): void {
    this.failure ??= error;
    this.wake?.();
  }

  private check(): void {
    if (this.failure !== null) throw this.failure instanceof Error ? this.failure : new Error(String(this.failure));
  }
}

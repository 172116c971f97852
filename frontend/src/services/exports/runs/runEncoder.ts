// The H.264 encoder of one run of an export's frames: a key frame first and at the start of every key-frame
// group, each encoded frame handed over with its frame number, the first with its decoder configuration.

import type { Fps } from '../../../model/document/project';
import type { RunChunk } from './runMessages';

/** Frames queued in the encoder before the next is drawn. */
export const DEPTH = 3;

export class RunEncoder {
  private readonly encoder: VideoEncoder;
  private failure: unknown = null;
  private first = true;

  constructor(
    config: VideoEncoderConfig,
    fps: Fps,
    private readonly groupFrames: number,
    private readonly from: number,
    chunk: (chunk: RunChunk, transfer: ArrayBuffer) => void,
  ) {
    this.encoder = new VideoEncoder({
      output: (encoded, meta) => {
        const data = new Uint8Array(encoded.byteLength);
        encoded.copyTo(data);
        const frame = Math.round((encoded.timestamp * fps.numerator) / (fps.denominator * 1e6));
        chunk({ frame, key: encoded.type === 'key', data, config: this.first ? (meta?.decoderConfig ?? null) : null }, data.buffer);
        this.first = false;
      },
      error: (error) => {
        this.failure = error;
      },
    });
    this.encoder.configure(config);
  }

  /** Encodes frame `at` (and closes it), then waits while the encoder is full. */
  async add(frame: VideoFrame, at: number): Promise<void> {
    try {
      if (this.failure !== null) throw this.failure;
      this.encoder.encode(frame, { keyFrame: at === this.from || at % this.groupFrames === 0 });
    } finally {
      frame.close();
    }
    while (this.encoder.encodeQueueSize > DEPTH && this.failure === null) {
      await new Promise((go) => this.encoder.addEventListener('dequeue', go, { once: true }));
    }
  }

  /** Hands over every frame still in the encoder. */
  async finish(): Promise<void> {
    if (this.failure === null) await this.encoder.flush().catch((error: unknown) => (this.failure ??= error));
    this.close();
    if (this.failure !== null) throw this.failure;
  }

  close(): void {
    if (this.encoder.state !== 'closed') this.encoder.close();
  }
}

// A microphone take written as it is recorded: a 24-bit mono WAV made file whose header is written last,
// its writes chained in order; an empty or failed take leaves no file.

import { pcmBytes, wavHeader, WAV_HEADER_BYTES, type MadeMediaProject } from '../media/madeMedia';
import type { MadeWriter } from '../project/projectHost';

const BITS = 24;

export interface TakeResult<M> {
  readonly media: M | null;
  readonly seconds: number;
}

export class RecordingTake<M> {
  written = 0;
  position = WAV_HEADER_BYTES;
  private trim: number;
  private writes: Promise<void> = Promise.resolve();
  private failed: unknown = null;
  private over = false;

  private constructor(
    private readonly project: MadeMediaProject<M>,
    private readonly writer: MadeWriter,
    readonly rate: number,
    latency: number,
  ) {
    this.trim = Math.max(0, Math.round(latency * rate));
    this.chain(0, new Uint8Array(WAV_HEADER_BYTES));
  }

  static async begin<M>(project: MadeMediaProject<M>, name: string, rate: number, latency: number): Promise<RecordingTake<M>> {
    return new RecordingTake(project, await project.host.media.beginMade(name), rate, latency);
  }

  get seconds(): number {
    return this.written / this.rate;
  }

  push(block: Float32Array): void {
    if (this.over) return;
    const dropped = Math.min(this.trim, block.length);
    this.trim -= dropped;
    const kept = block.subarray(dropped);
    if (kept.length === 0) return;
    const bytes = pcmBytes([kept], BITS, 0, kept.length);
    this.chain(this.position, bytes);
    this.position += bytes.length;
    this.written += kept.length;
  }

  private chain(position: number, bytes: Uint8Array): void {
    this.writes = this.writes.then(() => this.writer.write(position, bytes)).catch((error: unknown) => {
      this.failed ??= error;
    });
  }

  /** The take as imported media (null when the import refused it), or no media for an empty take. */
  async end(): Promise<TakeResult<M>> {
    this.over = true;
    await this.writes;
    if (this.failed !== null || this.written === 0) {
      await this.writer.discard().catch(() => undefined);
      if (this.failed !== null) throw this.failed;
      return { media: null, seconds: 0 };
    }
    await this.writer.write(0, wavHeader(1, this.rate, BITS, this.written));
    const kept = await this.writer.finish();
    const [outcome] = await this.project.addImported([kept]);
    const media = outcome && (outcome.kind === 'added' || outcome.kind === 'already') ? outcome.media : null;
    return { media, seconds: this.seconds };
  }

  async discard(): Promise<void> {
    this.over = true;
    await this.writes;
    await this.writer.discard().catch(() => undefined);
  }
}

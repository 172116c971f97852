// The device lane's encoding: one encoder per key-frame group, several groups encoding at once while the page
// draws on, their frames handed over in order. One encoder of a software device is slower than the page draws, so
// groups drawn one after another are encoded side by side.

import type { Fps } from '../../../model/document/project';
import { RunEncoder } from './runEncoder';
import type { RunChunk } from './runMessages';

interface Group {
  readonly encoder: RunEncoder;
  readonly chunks: RunChunk[];
  finished: Promise<void> | null;
  done: boolean;
}

/** The encoders of the device lane: at most `most` at work at once, each holding at most one group's frames. */
export class GroupEncoders {
  private readonly waiting: (() => void)[] = [];
  private working = 0;
  private readonly made = new Set<RunEncoder>();

  constructor(
    private readonly config: VideoEncoderConfig,
    private readonly fps: Fps,
    readonly groupFrames: number,
    readonly most: number,
  ) {}

  /** The encoding of a run of frames starting at `from`, its frames handed to `out` in order. */
  run(from: number, out: (chunk: RunChunk) => void): GroupRun {
    return new GroupRun(this, from, out);
  }

  async acquire(): Promise<void> {
    while (this.working >= this.most) await new Promise<void>((go) => this.waiting.push(go));
    this.working += 1;
  }

  release(): void {
    this.working -= 1;
    this.waiting.shift()?.();
  }

  make(from: number, chunk: (chunk: RunChunk) => void): RunEncoder {
    const encoder = new RunEncoder(this.config, this.fps, this.groupFrames, from, chunk, this.groupFrames);
    this.made.add(encoder);
    return encoder;
  }

  close(): void {
    for (const encoder of this.made) encoder.close();
    this.made.clear();
  }
}

export class GroupRun {
  private readonly groups: Group[] = [];
  private emitted = 0;
  private failure: { error: unknown } | null = null;

  constructor(
    private readonly encoders: GroupEncoders,
    private readonly from: number,
    private readonly out: (chunk: RunChunk) => void,
  ) {}

  /** Encodes frame `at` (and closes it): a new group's encoder at the run's start and at every group's. */
  async add(frame: VideoFrame, at: number): Promise<void> {
    try {
      if (this.failure !== null) throw this.failure.error;
      if (this.groups.length === 0 || (at !== this.from && at % this.encoders.groupFrames === 0)) {
        this.settle(this.groups[this.groups.length - 1]);
        await this.encoders.acquire();
        const chunks: RunChunk[] = [];
        const encoder = this.encoders.make(at, (chunk) => {
          chunks.push(chunk);
          this.pump();
        });
        this.groups.push({ encoder, chunks, finished: null, done: false });
      }
    } catch (error) {
      frame.close();
      throw error;
    }
    await this.groups[this.groups.length - 1].encoder.add(frame, at);
  }

  /** Waits for every group's frames and hands them over; throws the first encoder's failure. */
  async end(): Promise<void> {
    this.settle(this.groups[this.groups.length - 1]);
    await Promise.all(this.groups.map((group) => group.finished));
    if (this.failure !== null) throw this.failure.error;
    this.pump();
  }

  private settle(group: Group | undefined): void {
    if (group === undefined || group.finished !== null) return;
    group.finished = group.encoder.finish().then(
      () => {
        group.done = true;
      },
      (error: unknown) => {
        this.failure ??= { error };
      },
    ).finally(() => {
      this.encoders.release();
      this.pump();
    });
  }

  /** Hands over the frames of the earliest groups, stopping at the first still encoding. */
  private pump(): void {
    while (this.emitted < this.groups.length) {
      const group = this.groups[this.emitted];
      for (let chunk = group.chunks.shift(); chunk !== undefined; chunk = group.chunks.shift()) this.out(chunk);
      if (!group.done) return;
      this.emitted += 1;
    }
  }
}

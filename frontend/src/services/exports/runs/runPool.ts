// Draws an export's video as runs of whole key-frame groups in parallel: runs on the processor go to workers,
// each with a decoder, the frame kernel and an encoder of its own; runs that need the graphics device are drawn
// here, one after another. The encoded frames come out in order, run after run, as they are ready.
//
// A run that meets a frame the processor cannot draw, or whose worker fails, ends at the last frame handed
// back; the rest of it is drawn by the device. A worker that dies or falls silent is let go, and its run goes
// on in another worker (or on the device when none is left).

import type { MediaReader } from '../../project/projectHost';
import type { ExportRun } from '../../../model/export/runs';
import type { ExportTimings } from '../renderExport';
import type { FromWorker, RunChunk, RunJob, ToWorker } from './runMessages';

/** A worker that has said nothing this long while drawing a run is taken for dead. */
export const STALL_MS = 60000;

export type WorkerMaker = () => Worker;

/** Draws frames [from, to) on the graphics device, handing each encoded frame over in order. */
export type DeviceRun = (from: number, to: number, chunk: (chunk: RunChunk) => void) => Promise<ExportTimings>;

export interface PoolOptions {
  readonly spawn: WorkerMaker;
  readonly workers: number;
  readonly reader: MediaReader;
  readonly job: RunJob;
  readonly runs: readonly ExportRun[];
  /** How far past the frame being written runs may be drawn ahead, in frames. */
  readonly ahead: number;
  readonly device: DeviceRun;
  readonly stallMs?: number;
}

interface Piece {
  readonly from: number;
  to: number;
  readonly onProcessor: boolean;
  readonly chunks: RunChunk[];
  /** The frame after the last one handed back. */
  next: number;
  ended: boolean;
}

interface Helper {
  readonly worker: Worker;
  piece: Piece | null;
  heard: number;
  /** When its run was handed over, and the seconds it has spent on runs. */
  since: number;
  busy: number;
}

/** What the pool did: frames drawn by the workers and by the device, and the workers' troubles. */
export interface PoolReport {
  readonly processorFrames: number;
  readonly deviceFrames: number;
  /** Workers started for the export. */
  readonly workers: number;
  /** Workers lost or failed, and frames the processor could not draw, in words. */
  readonly fallbacks: string[];
  /** Summed over the workers and the device lane. */
  readonly timings: ExportTimings;
  /** Seconds each worker spent drawing runs, in the order they were started. */
  readonly busy: number[];
  /** Media reads served for the workers: how many, their bytes, and the seconds they took. */
  readonly reads: { count: number; bytes: number; seconds: number };
}

const addTimings = (into: ExportTimings, more: ExportTimings) => {
  for (const key of Object.keys(into) as (keyof ExportTimings)[]) into[key] += more[key];
};

export class RunPool {
  private readonly pieces = new Map<number, Piece>();
  private readonly forWorkers: Piece[] = [];
  private readonly forDevice: Piece[] = [];
  private readonly helpers: Helper[] = [];
  private written = 0;
  private fatal: { error: unknown } | null = null;
  private wake: (() => void) | null = null;
  private deviceWake: (() => void) | null = null;
  private closed = false;
  private watch: ReturnType<typeof setInterval> | null = null;
  private readonly fallbacks: string[] = [];
  private processorFrames = 0;
  private deviceFrames = 0;
  private readonly timings: ExportTimings = { pictures: 0, drawing: 0, encoding: 0, sound: 0, waiting: 0, finishing: 0 };
  private readonly frames: number;
  private hired = 0;
  private readonly busy: Helper[] = [];
  private readonly reads = { count: 0, bytes: 0, seconds: 0 };

  constructor(private readonly options: PoolOptions) {
    for (const run of options.runs) {
      const piece: Piece = { ...run, chunks: [], next: run.from, ended: false };
      this.pieces.set(run.from, piece);
      (run.onProcessor ? this.forWorkers : this.forDevice).push(piece);
    }
    this.frames = options.runs.length === 0 ? 0 : options.runs[options.runs.length - 1].to;
    for (let i = 0; i < options.workers && this.forWorkers.length > 0; i += 1) {
      try {
        this.helpers.push(this.hire(options.spawn()));
        this.hired += 1;
      } catch {
        this.fallbacks.push('an export worker could not be started');
        break;
      }
    }
    if (this.helpers.length === 0) this.forDevice.push(...this.forWorkers.splice(0));
    const stall = options.stallMs ?? STALL_MS;
    this.watch = setInterval(() => {
      const now = performance.now();
      for (const helper of [...this.helpers]) if (helper.piece !== null && now - helper.heard > stall) this.lose(helper, 'an export worker stopped answering');
    }, Math.min(1000, stall / 2));
    this.assign();
    void this.deviceLane();
  }

  /** The encoded frames of every run, in order; throws the first failure that cannot be drawn around. */
  async *chunks(): AsyncGenerator<RunChunk, void> {
    while (this.written < this.frames) {
      const piece = this.pieces.get(this.written);
      if (piece === undefined) throw new Error(`no run of the export starts at frame ${this.written}`);
      for (;;) {
        if (this.fatal !== null) throw this.fatal.error;
        const chunk = piece.chunks.shift();
        if (chunk !== undefined) {
          yield chunk;
          continue;
        }
        if (piece.ended) break;
        await new Promise<void>((go) => {
          this.wake = go;
        });
      }
      // A piece cut before it handed anything back has given its place to the rest of it.
      if (this.pieces.get(piece.from) === piece) this.pieces.delete(piece.from);
      this.written = piece.to;
      this.assign();
    }
  }

  report(): PoolReport {
    return {
      workers: this.hired, processorFrames: this.processorFrames, deviceFrames: this.deviceFrames, fallbacks: [...this.fallbacks], timings: { ...this.timings },
      busy: this.busy.map((helper) => helper.busy), reads: { ...this.reads },
    };
  }

  close(): void {
    this.closed = true;
    if (this.watch !== null) clearInterval(this.watch);
    for (const helper of this.helpers.splice(0)) helper.worker.terminate();
    this.deviceWake?.();
    this.wake?.();
  }

  private hire(worker: Worker): Helper {
    const helper: Helper = { worker, piece: null, heard: performance.now(), since: 0, busy: 0 };
    this.busy.push(helper);
    const post = (message: ToWorker) => worker.postMessage(message);
    worker.onmessage = ({ data }: MessageEvent<FromWorker>) => {
      helper.heard = performance.now();
      void this.heard(helper, data, post);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      this.lose(helper, `an export worker failed (${event.message || 'no reason given'})`);
    };
    worker.onmessageerror = () => this.lose(helper, 'an export worker sent what could not be read');
    post({ type: 'job', job: this.options.job });
    return helper;
  }

  private async heard(helper: Helper, data: FromWorker, post: (message: ToWorker) => void): Promise<void> {
    const piece = helper.piece;
    switch (data.type) {
      case 'read':
      case 'size': {
        const { reader } = this.options;
        const started = performance.now();
        try {
          if (data.type === 'size') post({ type: 'bytes', id: data.id, size: await reader.size(data.path) });
          else {
            const bytes = await reader.read(data.path, data.start, data.end);
            this.reads.bytes += bytes.byteLength;
            post({ type: 'bytes', id: data.id, bytes });
          }
        } catch (error) {
          post({ type: 'bytes', id: data.id, error: error instanceof Error ? error.message : String(error) });
        }
        this.reads.count += 1;
        this.reads.seconds += (performance.now() - started) / 1000;
        return;
      }
      case 'chunk':
        if (piece === null) return;
        if (data.chunk.frame !== piece.next) {
          this.lose(helper, `an export worker handed back frame ${data.chunk.frame} for frame ${piece.next}`);
          return;
        }
        piece.chunks.push(data.chunk);
        piece.next += 1;
        this.processorFrames += 1;
        this.wake?.();
        return;
      case 'ended':
        if (piece === null) return;
        addTimings(this.timings, data.timings);
        helper.busy += (performance.now() - helper.since) / 1000;
        if (data.device) this.fallbacks.push(`frame ${piece.next} needs the graphics device`);
        helper.piece = null;
        this.cut(piece, this.forDevice);
        this.assign();
        return;
      case 'problems':
        this.fatal ??= { error: new Error(data.texts.join(' ')) };
        this.wake?.();
        return;
      case 'failed':
        if (piece === null) return;
        this.fallbacks.push(`an export worker failed (${data.message})`);
        helper.busy += (performance.now() - helper.since) / 1000;
        helper.piece = null;
        this.cut(piece, this.forDevice);
        this.assign();
        return;
    }
  }

  /** Ends a piece at the frames handed back; the rest becomes a piece of its own, drawn by `rest`'s lane. */
  private cut(piece: Piece, rest: Piece[]): void {
    if (piece.next < piece.to) {
      const after: Piece = { from: piece.next, to: piece.to, onProcessor: rest === this.forWorkers, chunks: [], next: piece.next, ended: false };
      this.pieces.set(after.from, after);
      rest.push(after);
      rest.sort((a, b) => a.from - b.from);
      piece.to = piece.next;
      if (rest === this.forDevice) this.deviceWake?.();
    }
    piece.ended = true;
    this.wake?.();
  }

  private lose(helper: Helper, why: string): void {
    const at = this.helpers.indexOf(helper);
    if (at < 0) return;
    this.helpers.splice(at, 1);
    helper.worker.terminate();
    this.fallbacks.push(why);
    const piece = helper.piece;
    helper.piece = null;
    if (this.helpers.length === 0) {
      this.forDevice.push(...this.forWorkers.splice(0));
      this.forDevice.sort((a, b) => a.from - b.from);
      this.deviceWake?.();
    }
    if (piece !== null) this.cut(piece, this.helpers.length > 0 ? this.forWorkers : this.forDevice);
    this.assign();
  }

  /** Hands waiting runs to idle workers, the earliest first, while they are not too far ahead. */
  private assign(): void {
    if (this.closed) return;
    for (const helper of this.helpers) {
      if (helper.piece !== null) continue;
      const piece = this.forWorkers[0];
      if (piece === undefined || piece.from >= this.written + this.options.ahead) return;
      this.forWorkers.shift();
      helper.piece = piece;
      helper.heard = helper.since = performance.now();
      helper.worker.postMessage({ type: 'run', from: piece.from, to: piece.to } satisfies ToWorker);
    }
  }

  /** Draws the runs that need the device, the earliest first. */
  private async deviceLane(): Promise<void> {
    try {
      while (!this.closed && this.written < this.frames) {
        const piece = this.forDevice.shift();
        if (piece === undefined) {
          await new Promise<void>((go) => {
            this.deviceWake = go;
          });
          continue;
        }
        const timings = await this.options.device(piece.from, piece.to, (chunk) => {
          piece.chunks.push(chunk);
          piece.next += 1;
          this.deviceFrames += 1;
          this.wake?.();
        });
        addTimings(this.timings, timings);
        piece.ended = true;
        this.wake?.();
      }
    } catch (error) {
      this.fatal ??= { error };
      this.wake?.();
    }
  }
}

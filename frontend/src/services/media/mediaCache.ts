// The open project's thumbnails, filmstrip frames and sound peaks: answered from memory, read back from
// the project index first, and made in the background, newest request first, one job at a time and
// never while the preview plays or an export is queued or running.

import {
  FILMSTRIP_HEIGHT, FRAME_BUDGET, FRAMES_PER_PASS, frameKey, jobKey, type CacheJobKind,
} from '../../model/media/cacheRules';
import type { MediaProbe } from '../project/mediaProbe';
import type { MediaReader, Peaks } from '../project/projectHost';
import { Emitter, type Event } from '../../base/lifecycle';
import type { BusySignal } from './conversionQueue';
import { CacheStopped, makeFrames, measurePeaks, type FrameMaker, type Pacing, type PeaksMeasurer } from './mediaMakers';

const PACE_MS = 12;

/** The open project's reads and cached-record commands the cache uses. */
export interface CacheMedia extends MediaReader {
  peaks(path: string): Promise<Peaks | null>;
  putPeaks(path: string, peaks: Peaks): Promise<void>;
  frame(path: string, ms: number, height: number): Promise<Uint8Array | null>;
  putFrame(path: string, ms: number, height: number, jpeg: Uint8Array): Promise<void>;
}

export interface MediaCacheOptions {
  readonly media: CacheMedia;
  readonly probe: (path: string) => MediaProbe | undefined;
  readonly busy: BusySignal;
  readonly ensureThumbnail?: (path: string) => Promise<void>;
  readonly measurePeaks?: PeaksMeasurer;
  readonly makeFrames?: FrameMaker;
  readonly decodeJpeg?: (jpeg: Uint8Array) => Promise<ImageBitmap>;
  readonly frameBudget?: number;
  readonly breather?: () => Promise<void>;
  readonly schedule?: (run: () => void) => void;
  readonly clock?: () => number;
}

interface Job {
  readonly kind: CacheJobKind;
  readonly path: string;
  readonly height: number;
  stamp: number;
  /** Frame jobs: time in ms → the stamp of its latest request. */
  readonly times: Map<number, number>;
}

const decodeJpegBitmap = (jpeg: Uint8Array) => createImageBitmap(new Blob([jpeg as Uint8Array<ArrayBuffer>], { type: 'image/jpeg' }));
const zeroTimer = () => new Promise<void>((resolve) => setTimeout(resolve, 0));
const nextFrame = (run: () => void) => {
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => run());
  else setTimeout(run, 16);
};

export class MediaCache {
  private readonly peaksByPath = new Map<string, Peaks | null>();
  /** Least recently used first. */
  private readonly frames = new Map<string, ImageBitmap>();
  private readonly failedFrames = new Set<string>();
  private readonly settled = new Set<string>();
  private readonly pending = new Map<string, Job>();
  private readonly parked = new Map<string, Job>();
  private readonly inProgress = new Set<string>();
  private foreground = 0;
  private backgroundCount = 0;
  private readonly changed = new Emitter();
  private readonly waiters = new Set<() => void>();
  private notifying = false;
  private looping = false;
  private stopped = false;
  private lastPause: number;
  private readonly options: MediaCacheOptions;
  private readonly budget: number;
  private readonly clock: () => number;

  /** What long work calls after each decoded piece. */
  readonly pacing: Pacing = {
    pause: async () => {
      if (this.options.busy.now() || this.clock() - this.lastPause > PACE_MS) {
        await this.untilFree();
        this.lastPause = this.clock();
      }
    },
    stopped: () => this.stopped,
  };

  constructor(options: MediaCacheOptions) {
    this.options = options;
    this.budget = options.frameBudget ?? FRAME_BUDGET;
    this.clock = options.clock ?? (() => performance.now());
    this.lastPause = this.clock();
  }

  /** Fires, at most once a frame, after peaks or frames arrive. */
  readonly onChange: Event<void> = this.changed.event;

  /** The peaks, null when the file has none, or undefined while not known. */
  peaks(path: string): Peaks | null | undefined {
    return this.peaksByPath.get(path);
  }

  frame(path: string, ms: number, height = FILMSTRIP_HEIGHT): ImageBitmap | undefined {
    return this.frames.get(frameKey(Math.max(0, Math.round(ms)), height, path));
  }

  /** Frames held now; the budget bounds it. */
  get heldFrames(): number {
    return this.frames.size;
  }

  wantPeaks(path: string): void {
    if (this.stopped || this.peaksByPath.has(path)) return;
    this.ask('peaks', path, 0, ++this.foreground);
  }

  wantFrames(path: string, times: readonly number[], height = FILMSTRIP_HEIGHT): void {
    if (this.stopped || this.settled.has(jobKey('frames', height, path))) return;
    const stamp = ++this.foreground;
    const wanted = new Map<number, number>();
    for (const time of times) {
      const ms = Math.max(0, Math.round(time));
      const key = frameKey(ms, height, path);
      const held = this.frames.get(key);
      if (held !== undefined) {
        this.frames.delete(key);
        this.frames.set(key, held);
      } else if (!this.failedFrames.has(key) && !this.inProgress.has(key)) {
        wanted.set(ms, stamp);
      }
    }
    if (wanted.size > 0) this.ask('frames', path, height, stamp, wanted);
  }

  /** Thumbnails and peaks of every path, after every foreground request and in the order given. */
  background(paths: readonly string[]): void {
    if (this.stopped) return;
    for (const path of paths) {
      if (this.options.ensureThumbnail !== undefined) this.ask('thumb', path, 0, -++this.backgroundCount);
      if (!this.peaksByPath.has(path)) this.ask('peaks', path, 0, -++this.backgroundCount);
    }
  }

  /** Records may have arrived: parked jobs go back to work. */
  probesChanged(): void {
    if (this.stopped || this.parked.size === 0) return;
    const parked = [...this.parked.values()];
    this.parked.clear();
    for (const job of parked) this.merge(this.pending, job);
    this.start();
  }

  stop(): void {
    this.stopped = true;
    for (const wake of [...this.waiters]) wake();
    this.waiters.clear();
    this.pending.clear();
    this.parked.clear();
    for (const frame of this.frames.values()) frame.close();
    this.frames.clear();
    this.changed.dispose();
  }

  private ask(kind: CacheJobKind, path: string, height: number, stamp: number, times = new Map<number, number>()): void {
    const key = jobKey(kind, height, path);
    if (kind !== 'frames' && (this.settled.has(key) || this.inProgress.has(key))) return;
    const job: Job = { kind, path, height, stamp, times };
    if (this.parked.has(key)) this.merge(this.parked, job);
    else this.merge(this.pending, job);
    this.start();
  }

  /** Into `into`: a new job, or the one of the same key with the higher stamp and both jobs' times. */
  private merge(into: Map<string, Job>, job: Job): void {
    const key = jobKey(job.kind, job.height, job.path);
    const held = into.get(key);
    if (held === undefined) {
      into.set(key, job);
      return;
    }
    held.stamp = Math.max(held.stamp, job.stamp);
    for (const [ms, stamp] of job.times) held.times.set(ms, Math.max(stamp, held.times.get(ms) ?? stamp));
  }

  private start(): void {
    if (this.looping || this.stopped) return;
    this.looping = true;
    queueMicrotask(() => void this.loop());
  }

  private async loop(): Promise<void> {
    try {
      for (let job = this.next(); job !== undefined && !this.stopped; job = this.next()) {
        try {
          await this.run(job);
        } catch (error) {
          if (error instanceof CacheStopped || this.stopped) return;
          this.fail(job);
        }
      }
    } finally {
      this.looping = false;
      if (!this.stopped && this.pending.size > 0) this.start();
    }
  }

  /** The pending job with the highest stamp; the earliest added wins a tie. */
  private next(): Job | undefined {
    let best: Job | undefined;
    for (const job of this.pending.values()) if (best === undefined || job.stamp > best.stamp) best = job;
    return best;
  }

  private run(job: Job): Promise<void> {
    if (job.kind === 'peaks') return this.runPeaks(job);
    if (job.kind === 'thumb') return this.runThumb(job);
    return this.runFrames(job);
  }

  private async runPeaks(job: Job): Promise<void> {
    const key = jobKey('peaks', 0, job.path);
    this.pending.delete(key);
    this.inProgress.add(key);
    try {
      const { media } = this.options;
      const stored = await media.peaks(job.path).catch(() => null);
      this.checkStopped();
      if (stored !== null) {
        this.settle(key);
        this.peaksByPath.set(job.path, stored);
        this.notify();
        return;
      }
      const probe = this.options.probe(job.path);
      if (probe === undefined) {
        this.parked.set(key, job);
        return;
      }
      await this.untilFree();
      const peaks = await (this.options.measurePeaks ?? measurePeaks)(media, job.path, probe, this.pacing);
      this.checkStopped();
      if (peaks !== null) await media.putPeaks(job.path, peaks).catch(() => {});
      this.settle(key);
      this.peaksByPath.set(job.path, peaks);
      this.notify();
    } finally {
      this.inProgress.delete(key);
    }
  }

  private async runThumb(job: Job): Promise<void> {
    const key = jobKey('thumb', 0, job.path);
    this.pending.delete(key);
    this.inProgress.add(key);
    this.settle(key);
    try {
      if (this.options.probe(job.path) === undefined) {
        this.settled.delete(key);
        this.parked.set(key, job);
        return;
      }
      await this.untilFree();
      await this.options.ensureThumbnail?.(job.path);
    } finally {
      this.inProgress.delete(key);
    }
  }

  private async runFrames(job: Job): Promise<void> {
    const key = jobKey('frames', job.height, job.path);
    const taken = [...job.times].sort((a, b) => b[1] - a[1]).slice(0, FRAMES_PER_PASS);
    for (const [ms] of taken) job.times.delete(ms);
    if (job.times.size === 0) this.pending.delete(key);
    const keyOf = (ms: number) => frameKey(ms, job.height, job.path);
    for (const [ms] of taken) this.inProgress.add(keyOf(ms));
    try {
      const { media } = this.options;
      const missing: [number, number][] = [];
      for (const [ms, stamp] of taken) {
        if (this.frames.has(keyOf(ms))) continue;
        const stored = await media.frame(job.path, ms, job.height).catch(() => null);
        this.checkStopped();
        if (stored !== null) await this.keep(keyOf(ms), stored);
        else missing.push([ms, stamp]);
      }
      if (missing.length === 0) return;
      const probe = this.options.probe(job.path);
      if (probe === undefined) {
        this.merge(this.parked, { ...job, times: new Map(missing) });
        return;
      }
      await this.untilFree();
      const made = new Set<number>();
      const maker = this.options.makeFrames ?? makeFrames;
      for await (const frame of maker(media, job.path, probe, missing.map(([ms]) => ms), job.height, this.pacing)) {
        this.checkStopped();
        await media.putFrame(job.path, frame.ms, job.height, frame.jpeg).catch(() => {});
        await this.keep(keyOf(frame.ms), frame.jpeg);
        made.add(frame.ms);
      }
      for (const [ms] of missing) if (!made.has(ms)) this.failedFrames.add(keyOf(ms));
    } finally {
      for (const [ms] of taken) this.inProgress.delete(keyOf(ms));
    }
  }

  private async keep(key: string, jpeg: Uint8Array): Promise<void> {
    const bitmap = await (this.options.decodeJpeg ?? decodeJpegBitmap)(jpeg);
    if (this.stopped) {
      bitmap.close();
      throw new CacheStopped();
    }
    this.frames.get(key)?.close();
    this.frames.delete(key);
    this.frames.set(key, bitmap);
    for (const [oldest, frame] of this.frames) {
      if (this.frames.size <= this.budget) break;
      frame.close();
      this.frames.delete(oldest);
    }
    this.notify();
  }

  private fail(job: Job): void {
    const key = jobKey(job.kind, job.height, job.path);
    this.pending.delete(key);
    this.settle(key);
    if (job.kind === 'peaks') this.peaksByPath.set(job.path, null);
    this.notify();
  }

  private settle(key: string): void {
    this.settled.add(key);
  }

  private checkStopped(): void {
    if (this.stopped) throw new CacheStopped();
  }

  /** Yields once, then waits while the editor is busy; a stop ends the wait with `CacheStopped`. */
  private async untilFree(): Promise<void> {
    await (this.options.breather ?? zeroTimer)();
    const { busy } = this.options;
    while (busy.now() && !this.stopped) {
      await new Promise<void>((resolve) => {
        const done = () => {
          stopWatching();
          this.waiters.delete(done);
          resolve();
        };
        const stopWatching = busy.onChange(() => {
          if (!busy.now()) done();
        });
        this.waiters.add(done);
      });
    }
    this.checkStopped();
  }

  private notify(): void {
    if (this.notifying || this.stopped) return;
    this.notifying = true;
    (this.options.schedule ?? nextFrame)(() => {
      this.notifying = false;
      if (this.stopped) return;
      this.changed.fire();
    });
  }
}

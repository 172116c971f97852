// Decoding ahead while the preview plays: one `ClipFeed` per video clip near the playhead holds its
// decoder stream and a short queue of frames; the `FeedScheduler` decides which feeds may decode one
// more frame, within a look-ahead and a byte budget, and makes a feed that fell behind jump ahead to a
// key frame instead of decoding every frame it missed.

import type { FramedPicture, FrameReader, FrameSource } from '../media/frameSources';
import type { Picture } from '../media/mediaLibrary';

export const MIB = 1048576;

export interface FeedBudgets {
  readonly maxLookAhead: number;
  readonly byteBudget: number;
  readonly slack: number;
  readonly skipLate: number;
  readonly skipLead: number;
}

/** Frames in `seconds` at `fps`, at least one; halves round up. */
const framesIn = (seconds: number, fps: number) => Math.max(1, Math.round(seconds * fps));

export function feedBudgets(fps: number, lite: boolean): FeedBudgets {
  return lite
    ? { maxLookAhead: Math.min(8, framesIn(0.3, fps)), byteBudget: 48 * MIB, slack: framesIn(0.05, fps), skipLate: framesIn(0.25, fps), skipLead: framesIn(0.25, fps) }
    : { maxLookAhead: Math.min(24, framesIn(0.8, fps)), byteBudget: 160 * MIB, slack: framesIn(0.05, fps), skipLate: framesIn(0.2, fps), skipLead: framesIn(0.2, fps) };
}

export interface FeedCounts {
  readonly shown: number;
  readonly dropped: number;
  readonly superseded: number;
  readonly skips: number;
}

export class ClipFeed {
  private readonly queue: FramedPicture[] = [];
  private stream: FrameReader | null = null;
  private pulling = false;
  private generation = 0;
  private from: number;
  private newest: number | null = null;
  private ended: boolean;
  private stopped = false;
  error: unknown = null;
  private counts = { shown: 0, dropped: 0, superseded: 0, skips: 0 };

  constructor(
    readonly clipId: string,
    readonly origin: number,
    readonly end: number,
    readonly source: FrameSource,
    from: number,
  ) {
    this.from = from;
    this.ended = from >= end;
  }

  get frameBytes(): number {
    return this.source.frameBytes;
  }
  get steady(): boolean {
    return this.source.steady;
  }
  get queued(): number {
    return this.queue.length;
  }
  get isPulling(): boolean {
    return this.pulling;
  }
  get isEnded(): boolean {
    return this.ended;
  }
  get isStopped(): boolean {
    return this.stopped;
  }
  get hasPicture(): boolean {
    return this.queue.length > 0;
  }
  get newestLocal(): number | null {
    return this.newest;
  }
  get stats(): FeedCounts {
    return { ...this.counts };
  }

  /** Frames decoded ahead of a sequence frame; infinite once the feed has ended. */
  lookAhead(playhead: number): number {
    if (this.ended) return Infinity;
    return this.origin + (this.newest ?? this.from - 1) - playhead;
  }

  /** Decodes one frame into the queue; null when nothing was added. */
  async pull(): Promise<Picture | null> {
    if (this.pulling || this.ended || this.stopped) return null;
    this.pulling = true;
    const generation = this.generation;
    try {
      this.stream ??= this.source.open(this.from);
      let next: FramedPicture | null;
      try {
        next = await this.stream.next();
      } catch (error) {
        // A stream that a restart or stop already replaced has nothing left to say.
        if (generation !== this.generation) return null;
        throw error;
      }
      if (generation !== this.generation) {
        if (next !== null) this.source.release(next.frame);
        return null;
      }
      if (next === null || next.local >= this.end) {
        if (next !== null) this.source.release(next.frame);
        this.ended = true;
        this.closeStream();
        return null;
      }
      while (this.queue.length > 0 && this.queue[this.queue.length - 1].local >= next.local) {
        this.source.release(this.queue.pop()!.frame);
        this.counts.superseded += 1;
      }
      this.queue.push(next);
      this.newest = next.local;
      return next.frame;
    } finally {
      if (generation === this.generation) this.pulling = false;
    }
  }

  /** The frame to show at a local frame: the newest queued at or before it; older ones are dropped. */
  take(local: number): Picture | null {
    let shown: FramedPicture | null = null;
    while (this.queue.length > 0 && this.queue[0].local <= local) {
      const head = this.queue.shift()!;
      if (shown !== null) {
        this.source.release(shown.frame);
        this.counts.dropped += 1;
      }
      shown = head;
    }
    if (shown === null) return null;
    this.counts.shown += 1;
    return shown.frame;
  }

  restart(from: number): void {
    if (this.stopped) return;
    this.generation += 1;
    this.pulling = false;
    this.closeStream();
    this.releaseQueue();
    this.from = from;
    this.newest = null;
    this.ended = from >= this.end;
    this.counts.skips += 1;
  }

  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    this.generation += 1;
    this.pulling = false;
    this.releaseQueue();
    this.closeStream();
    this.source.dispose();
  }

  restartPoint(local: number): Promise<number | null> {
    return this.source.restartPoint(local);
  }

  private releaseQueue(): void {
    for (const item of this.queue.splice(0)) this.source.release(item.frame);
  }

  private closeStream(): void {
    const stream = this.stream;
    this.stream = null;
    if (stream !== null) void stream.close().catch(() => {});
  }
}

export type FeedError = (feed: ClipFeed, error: unknown) => void;

export class FeedScheduler {
  private readonly feeds = new Set<ClipFeed>();
  private readonly jumping = new Set<ClipFeed>();
  private playhead = 0;

  constructor(
    readonly budgets: FeedBudgets,
    private readonly onError: FeedError = () => {},
  ) {}

  get all(): readonly ClipFeed[] {
    return [...this.feeds];
  }

  add(feed: ClipFeed): void {
    this.feeds.add(feed);
    this.pump();
  }

  remove(feed: ClipFeed): void {
    this.feeds.delete(feed);
    this.jumping.delete(feed);
    feed.stop();
  }

  clear(): void {
    for (const feed of [...this.feeds]) this.remove(feed);
  }

  setPlayhead(frame: number): void {
    this.playhead = frame;
    this.pump();
  }

  /** Bytes of decoded frames held by every feed, counting a frame being decoded. */
  heldBytes(): number {
    let bytes = 0;
    for (const feed of this.feeds) bytes += (feed.queued + (feed.isPulling ? 1 : 0)) * feed.frameBytes;
    return bytes;
  }

  private pump(): void {
    const { maxLookAhead, byteBudget, slack, skipLate } = this.budgets;
    const active = [...this.feeds].filter((feed) => !feed.isEnded && !feed.isStopped);
    let floor = Infinity;
    for (const feed of active) if (feed.steady) floor = Math.min(floor, feed.lookAhead(this.playhead));
    const limit = Math.max(-skipLate, floor);
    const candidates = active
      .filter((feed) => !feed.isPulling && !this.jumping.has(feed))
      .map((feed) => ({ feed, ahead: feed.lookAhead(this.playhead) }))
      .sort((a, b) => a.ahead - b.ahead);
    let held = this.heldBytes();
    for (const { feed, ahead } of candidates) {
      // Only steady feeds keep pace with each other; a reversed or frozen clip is neither held back nor holds back.
      const tooFarAhead = feed.steady && ahead > limit + slack;
      if (feed.hasPicture && (ahead >= maxLookAhead || tooFarAhead || held + feed.frameBytes > byteBudget)) continue;
      held += feed.frameBytes;
      this.startPull(feed);
    }
  }

  private startPull(feed: ClipFeed): void {
    feed.pull().then(
      (frame) => {
        if (frame !== null && this.feeds.has(feed)) {
          const local = feed.newestLocal!;
          if (feed.origin + local < this.playhead - this.budgets.skipLate) this.jump(feed);
        }
        this.pump();
      },
      (error: unknown) => this.fail(feed, error),
    );
  }

  private jump(feed: ClipFeed): void {
    if (this.jumping.has(feed)) return;
    this.jumping.add(feed);
    const target = this.playhead + this.budgets.skipLead - feed.origin;
    feed.restartPoint(target).then(
      (point) => {
        this.jumping.delete(feed);
        if (!this.feeds.has(feed)) return;
        const newest = feed.newestLocal;
        if (point !== null && point < feed.end && (newest === null || point > newest)) feed.restart(point);
        this.pump();
      },
      (error: unknown) => {
        this.jumping.delete(feed);
        this.fail(feed, error);
      },
    );
  }

  private fail(feed: ClipFeed, error: unknown): void {
    if (!this.feeds.has(feed)) return;
    feed.error = error;
    this.remove(feed);
    this.onError(feed, error);
    this.pump();
  }
}

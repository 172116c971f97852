// The preview's player: which frame to show and when. While paused it fetches one picture per clip for
// the current frame; while playing it follows the sound engine's heard time (the system clock when
// there is no sound), takes decoded frames out of the clip feeds and paints on every animation frame.

import type { Fps, SequenceBackground } from '../../model/document/project';
import { sourceSeconds } from '../../model/keyframes/sourceTime';
import { layersAt, mediaLayers, soundSegments, videoSpans, type RenderLayer, type ResolvedSequence, type SoundEntry, type VideoSpan } from '../../model/plan';
import { sequenceEnd } from '../../model/plan/timeline';
import type { MediaClip } from '../../model/document/project';
import type { Cue } from '../../model/sound/soundTime';
import type { PlayerMedia } from '../media/frameSources';
import type { Picture } from '../media/mediaLibrary';
import { ClipFeed, FeedScheduler, feedBudgets, type FeedCounts } from './clipFeeds';

export const BACKDROP_KEY = '\0backdrop';
export const SOUND_CANNOT_PLAY = 'The sound cannot play on this computer now; the picture plays without it.';

export type PlayerStatus = 'paused' | 'starting' | 'playing';

export type { Cue };

/** What the player needs of the sound engine. */
export interface PlayerAudio {
  readonly context: { readonly currentTime: number };
  readonly playing: number;
  prepare(segments: readonly SoundEntry[], from: number, fps: Fps): Promise<void>;
  start(cue: Cue): void;
  stop(): void;
  resume(): Promise<boolean>;
  heardTime(): number;
}

export interface RenderOutcome {
  /** Settles when fonts the frame asked for have loaded; null when nothing is awaited. */
  readonly waiting: Promise<void> | null;
}

export type PlayerRender = (layers: readonly RenderLayer[], pictures: ReadonlyMap<string, Picture>, background: SequenceBackground | null) => RenderOutcome;

export interface PlayerOptions {
  readonly sequence: ResolvedSequence;
  readonly media: PlayerMedia;
  readonly render: PlayerRender;
  readonly audio?: PlayerAudio | null;
  readonly lite?: boolean;
  readonly startWait?: number;
  readonly systemClock?: () => number;
  readonly requestFrame?: (callback: () => void) => number;
  readonly cancelFrame?: (handle: number) => void;
  readonly onFrame?: (frame: number) => void;
  readonly onState?: (status: PlayerStatus) => void;
  readonly onProblem?: (text: string) => void;
  readonly onPaint?: (frame: number, time: number) => void;
}

export interface LayerStats {
  readonly clipId: string;
  readonly fps: number;
  readonly shown: number;
  readonly dropped: number;
  readonly skips: number;
}

export interface PlayerStats {
  readonly clock: 'audio' | 'system';
  readonly voices: number;
  readonly seconds: number;
  readonly paintsPerSecond: number;
  readonly layers: readonly LayerStats[];
  readonly renderMs95: number;
  /** The largest distance between a painted frame's time and the clock's time it was painted for, milliseconds. */
  readonly syncMs: number;
}

interface Shown {
  readonly picture: Picture;
  readonly key: string;
}

interface Wanted {
  key: string;
  inFlight: boolean;
  failedKey: string | null;
}

const fpsOf = (fps: Fps) => fps.numerator / fps.denominator;
const GAPS_KEPT = 120;
const RENDERS_KEPT = 2000;
const START_POLL_MS = 5;
const START_LEAD = 0.06;

export const percentile95 = (values: readonly number[]): number => {
  if (values.length === 0) return 0;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(0.95 * sorted.length))];
};

const median = (values: readonly number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 === 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const reason = (error: unknown) => (error instanceof Error ? error.message : String(error));

export class Player {
  private sequence: ResolvedSequence;
  private spans = new Map<string, VideoSpan>();
  private status: PlayerStatus = 'paused';
  private current = 0;
  private rate = 1;
  private loop: { from: number; to: number } | null = null;
  private generation = 0;
  private readonly shown = new Map<string, Shown>();
  private readonly wanted = new Map<string, Wanted>();
  private pictureSources = 0;
  private fontWait: Promise<void> | null = null;
  private drawn = false;
  private backdrop: { mediaId: string; picture: Picture | null } | null = null;
  private scheduler: FeedScheduler | null = null;
  private readonly feeds = new Map<string, ClipFeed>();
  private readonly opening = new Set<string>();
  private cue: Cue | null = null;
  private clock: () => number;
  private clockKind: 'audio' | 'system' = 'system';
  private frameHandle: number | null = null;
  private lastPaint: number | null = null;
  private gaps: number[] = [];
  private renders: number[] = [];
  private paints = 0;
  /** The frame and picture keys of the last paint that drew; a paint that would draw the same again does not. */
  private paintedKey: string | null = null;
  private syncMs = 0;
  private playStart: number | null = null;
  private playStop: number | null = null;
  private finished: { clipId: string; counts: FeedCounts }[] = [];
  private painted = new Map<string, { first: number; last: number }>();
  private readonly systemClock: () => number;
  private readonly requestFrame: (callback: () => void) => number;
  private readonly cancelFrame: (handle: number) => void;
  private destroyed = false;

  constructor(private readonly options: PlayerOptions) {
    this.sequence = options.sequence;
    this.systemClock = options.systemClock ?? (() => performance.now() / 1000);
    this.requestFrame = options.requestFrame ?? ((callback) => requestAnimationFrame(callback));
    this.cancelFrame = options.cancelFrame ?? ((handle) => cancelAnimationFrame(handle));
    this.clock = this.systemClock;
    this.indexSpans();
  }

  get frame(): number {
    return this.current;
  }
  get state(): PlayerStatus {
    return this.status;
  }
  get fps(): number {
    return fpsOf(this.sequence.fps);
  }
  get length(): number {
    return sequenceEnd(this.sequence);
  }
  get loopRange(): { from: number; to: number } | null {
    return this.loop;
  }

  /** Paused, fonts ready, drawn once, and every wanted picture shown with its key or failed for it. */
  get settled(): boolean {
    if (this.status !== 'paused' || this.fontWait !== null || !this.drawn) return false;
    for (const [clipId, want] of this.wanted) {
      if (want.failedKey === want.key) continue;
      if (this.shown.get(clipId)?.key !== want.key) return false;
    }
    return true;
  }

  seek(frame: number): void {
    const target = Math.max(0, Math.round(frame));
    if (this.status !== 'paused') {
      const rate = this.rate;
      this.current = target;
      void this.start(target, rate);
      return;
    }
    this.setCurrent(target);
    this.drawPaused();
  }

  play(rate = 1): void {
    if (this.destroyed) return;
    const length = this.length;
    if (length === 0) return;
    if (this.status !== 'paused' && rate === this.rate) return;
    let from = this.current;
    if (this.status === 'paused' && from >= length - 1) from = this.loop?.from ?? 0;
    void this.start(from, rate);
  }

  pause(): void {
    this.stop();
    this.setStatus('paused');
    this.drawPaused();
  }

  redraw(): void {
    if (this.status === 'paused') this.drawPaused();
  }

  /** Proxies changed: picture keys change, so paused pictures are fetched again. */
  picturesChanged(): void {
    this.pictureSources += 1;
    this.redraw();
  }

  setSequence(sequence: ResolvedSequence): void {
    this.sequence = sequence;
    this.indexSpans();
    if (this.status === 'paused') this.drawPaused();
    else void this.start(this.current, this.rate);
  }

  setLoop(loop: { from: number; to: number } | null): void {
    this.loop = loop === null || loop.to <= loop.from ? null : { from: loop.from, to: loop.to };
  }

  stats(): PlayerStats {
    const fps = this.fps;
    const end = this.playStop ?? (this.playStart === null ? null : this.systemClock());
    const seconds = this.playStart === null || end === null ? 0 : Math.max(0, end - this.playStart);
    const live = [...this.feeds.values()].map((feed) => ({ clipId: feed.clipId, counts: feed.stats }));
    const layers = [...this.finished, ...live].map(({ clipId, counts }) => {
      const range = this.painted.get(clipId);
      const played = range === undefined ? 0 : range.last - range.first + 1;
      return {
        clipId,
        fps: played > 0 ? counts.shown / (played / fps) : 0,
        shown: counts.shown,
        dropped: counts.dropped,
        skips: counts.skips,
      };
    });
    return {
      clock: this.clockKind,
      voices: this.options.audio?.playing ?? 0,
      seconds,
      paintsPerSecond: seconds > 0 ? this.paints / seconds : 0,
      layers,
      renderMs95: percentile95(this.renders),
      syncMs: this.syncMs,
    };
  }

  destroy(): void {
    if (this.destroyed) return;
    this.stop();
    this.destroyed = true;
    for (const shown of this.shown.values()) shown.picture.release();
    this.shown.clear();
    this.backdrop?.picture?.release();
    this.backdrop = null;
  }

  // ---- paused drawing

  private drawPaused(): void {
    if (this.destroyed || this.status !== 'paused') return;
    const layers = layersAt(this.sequence, this.current);
    const present = new Set<string>();
    for (const layer of mediaLayers(layers)) {
      const span = this.spans.get(layer.clipId);
      if (span === undefined || span.clip.kind !== 'media') continue;
      const clip = span.clip;
      present.add(layer.clipId);
      const key = this.pausedKey(clip, layer.local);
      let want = this.wanted.get(layer.clipId);
      if (want === undefined) {
        want = { key, inFlight: false, failedKey: null };
        this.wanted.set(layer.clipId, want);
      } else {
        want.key = key;
      }
      if (want.inFlight || this.shown.get(layer.clipId)?.key === key || want.failedKey === key) continue;
      this.fetchPaused(layer.clipId, clip, layer.local, key, want);
    }
    for (const clipId of [...this.wanted.keys()]) if (!present.has(clipId)) this.wanted.delete(clipId);
    this.forgetShown(present);
    this.draw(layers);
  }

  private pausedKey(clip: MediaClip, local: number): string {
    if (this.options.media.isStill(clip.mediaId)) return `still:${clip.mediaId}`;
    return `${clip.mediaId}@${sourceSeconds(clip, local, this.sequence.fps)}#${this.pictureSources}`;
  }

  private fetchPaused(clipId: string, clip: MediaClip, local: number, key: string, want: Wanted): void {
    want.inFlight = true;
    const generation = this.generation;
    const media = this.options.media;
    const fetch = media.isStill(clip.mediaId) ? media.still(clip.mediaId) : media.pictureAt(clip, local, this.sequence.fps);
    fetch
      .then(
        (picture) => {
          if (generation !== this.generation || this.status !== 'paused' || this.destroyed) {
            picture?.release();
            return;
          }
          if (picture === null) {
            want.failedKey = key;
            return;
          }
          const current = this.wanted.get(clipId);
          const shown = this.shown.get(clipId);
          // An answer for an older key is shown only while nothing better is.
          if (current === undefined || (current.key !== key && shown?.key === current.key)) {
            picture.release();
            return;
          }
          shown?.picture.release();
          this.shown.set(clipId, { picture, key });
        },
        (error: unknown) => {
          if (generation !== this.generation) return;
          want.failedKey = key;
          this.problem(`A picture could not be decoded: ${reason(error)}`);
        },
      )
      .finally(() => {
        want.inFlight = false;
        if (generation === this.generation && this.status === 'paused') this.drawPaused();
      });
  }

  private forgetShown(keep: ReadonlySet<string>): void {
    for (const [clipId, shown] of this.shown) {
      if (keep.has(clipId)) continue;
      shown.picture.release();
      this.shown.delete(clipId);
    }
  }

  private draw(layers: readonly RenderLayer[]): void {
    this.paintedKey = null;
    const pictures = new Map<string, Picture>();
    for (const [clipId, shown] of this.shown) pictures.set(clipId, shown.picture);
    const background = this.sequence.background;
    if (background.kind === 'image') {
      const picture = this.backdropPicture(background.mediaId);
      if (picture !== null) pictures.set(BACKDROP_KEY, picture);
    }
    const started = this.systemClock();
    const outcome = this.options.render(layers, pictures, background);
    this.renders.push((this.systemClock() - started) * 1000);
    if (this.renders.length > RENDERS_KEPT) this.renders.shift();
    this.drawn = true;
    const waiting = outcome.waiting;
    if (waiting !== null && this.fontWait !== waiting) {
      this.fontWait = waiting;
      const generation = this.generation;
      void waiting.finally(() => {
        if (this.fontWait !== waiting) return;
        this.fontWait = null;
        if (generation === this.generation) this.redraw();
      });
    } else if (waiting === null) {
      this.fontWait = null;
    }
  }

  private backdropPicture(mediaId: string): Picture | null {
    if (this.backdrop?.mediaId === mediaId) return this.backdrop.picture;
    this.backdrop?.picture?.release();
    const entry: { mediaId: string; picture: Picture | null } = { mediaId, picture: null };
    this.backdrop = entry;
    this.options.media.still(mediaId).then(
      (picture) => {
        if (this.backdrop !== entry || this.destroyed) {
          picture.release();
          return;
        }
        entry.picture = picture;
        this.redraw();
      },
      (error: unknown) => this.problem(`The background picture could not be decoded: ${reason(error)}`),
    );
    return null;
  }

  // ---- playing

  private async start(from: number, rate: number): Promise<void> {
    this.stop();
    const generation = this.generation;
    this.rate = rate;
    this.setCurrent(from);
    this.setStatus('starting');
    const fps = this.fps;
    this.scheduler = new FeedScheduler(feedBudgets(fps, this.options.lite === true), (feed, error) => {
      this.problem(`A video could not be decoded: ${reason(error)}`);
      this.keepStats(feed);
      this.feeds.delete(feed.clipId);
    });
    this.scheduler.setPlayhead(from);
    this.manageFeeds(from);
    const audio = this.options.audio ?? null;
    const sound = audio === null
      ? Promise.resolve()
      : audio.prepare(soundSegments(this.sequence), from, this.sequence.fps).catch((error: unknown) => {
        if (generation === this.generation) this.problem(`The sound could not be played: ${reason(error)}`);
      });
    await Promise.all([sound, this.firstPictures(from, generation)]);
    if (generation !== this.generation) return;
    let soundRuns = false;
    if (audio !== null) {
      soundRuns = await audio.resume().catch(() => false);
      if (generation !== this.generation) return;
      if (!soundRuns) this.problem(SOUND_CANNOT_PLAY);
    }
    this.clockKind = soundRuns ? 'audio' : 'system';
    this.clock = soundRuns && audio !== null ? () => audio.heardTime() : this.systemClock;
    const startTime = (soundRuns && audio !== null ? audio.context.currentTime : this.clock()) + START_LEAD;
    this.cue = { startFrame: from, startTime, rate, fps: this.sequence.fps };
    if (soundRuns && audio !== null) audio.start(this.cue);
    else audio?.stop();
    this.gaps = [];
    this.renders = [];
    this.paints = 0;
    this.syncMs = 0;
    this.lastPaint = null;
    this.finished = [];
    this.painted = new Map();
    this.playStart = this.systemClock();
    this.playStop = null;
    this.setStatus('playing');
    this.frameHandle = this.requestFrame(() => this.paint(generation));
  }

  /** Waits until every media layer at the frame has a picture to show, or `startWait` has passed. */
  private async firstPictures(frame: number, generation: number): Promise<void> {
    const deadline = this.systemClock() + (this.options.startWait ?? 1.5);
    const layers = mediaLayers(layersAt(this.sequence, frame));
    while (generation === this.generation && this.systemClock() < deadline) {
      const ready = layers.every((layer) => {
        const feed = this.feeds.get(layer.clipId);
        if (feed !== undefined) return feed.hasPicture || feed.isEnded || feed.isStopped;
        return !this.opening.has(layer.clipId);
      });
      if (ready) return;
      await new Promise((resolve) => setTimeout(resolve, START_POLL_MS));
    }
  }

  private paint(generation: number): void {
    if (generation !== this.generation || this.status !== 'playing' || this.cue === null) return;
    this.frameHandle = null;
    const wall = this.systemClock();
    if (this.lastPaint !== null) {
      this.gaps.push((wall - this.lastPaint) * 1000);
      if (this.gaps.length > GAPS_KEPT) this.gaps.shift();
    }
    this.lastPaint = wall;
    const lead = this.gaps.length === 0 ? 1 / 60 : Math.min(0.05, median(this.gaps) / 1000);
    const target = this.clock() + lead;
    const cue = this.cue;
    const fps = fpsOf(cue.fps);
    const frame = Math.max(cue.startFrame, Math.floor(cue.startFrame + (target - cue.startTime) * fps * cue.rate + 1e-6));
    if (this.loop !== null && frame >= this.loop.to) {
      void this.start(this.loop.from, this.rate);
      return;
    }
    const length = this.length;
    if (frame >= length) {
      this.stop();
      this.setCurrent(Math.max(0, length - 1));
      this.setStatus('paused');
      this.drawPaused();
      return;
    }
    this.scheduler?.setPlayhead(frame);
    this.manageFeeds(frame);
    const layers = layersAt(this.sequence, frame);
    const present = new Set<string>();
    for (const layer of mediaLayers(layers)) {
      present.add(layer.clipId);
      const feed = this.feeds.get(layer.clipId);
      if (feed !== undefined) {
        const range = this.painted.get(layer.clipId);
        if (range === undefined) this.painted.set(layer.clipId, { first: frame, last: frame });
        else range.last = frame;
        const picture = feed.take(frame - feed.origin);
        if (picture !== null) {
          this.shown.get(layer.clipId)?.picture.release();
          this.shown.set(layer.clipId, { picture, key: `${layer.clipId}#${frame - feed.origin}` });
        }
      } else if (!this.shown.has(layer.clipId) && this.options.media.isStill(layer.mediaId) && !this.opening.has(layer.clipId)) {
        this.fetchStill(layer.clipId, layer.mediaId, generation);
      }
    }
    this.forgetShown(present);
    const key = `${frame}|${[...this.shown.values()].map((shown) => shown.key).join('|')}`;
    if (key !== this.paintedKey) {
      this.draw(layers);
      this.paintedKey = key;
      this.paints += 1;
    }
    const painted = cue.startTime + (frame - cue.startFrame) / (fps * cue.rate);
    // Until the clock reaches the start, the start frame stays up while the sound begins: no distance from the clock.
    if (target >= cue.startTime) this.syncMs = Math.max(this.syncMs, Math.abs(target - painted) * 1000);
    this.options.onPaint?.(frame, target);
    this.setCurrent(frame);
    this.frameHandle = this.requestFrame(() => this.paint(generation));
  }

  private fetchStill(clipId: string, mediaId: string, generation: number): void {
    this.opening.add(clipId);
    this.options.media.still(mediaId).then(
      (picture) => {
        this.opening.delete(clipId);
        if (generation !== this.generation || this.destroyed) picture.release();
        else this.shown.set(clipId, { picture, key: `still:${mediaId}` });
      },
      (error: unknown) => {
        this.opening.delete(clipId);
        if (generation === this.generation) this.problem(`A picture could not be decoded: ${reason(error)}`);
      },
    );
  }

  /** Opens feeds for the video spans within a second ahead and stops those no longer wanted. */
  private manageFeeds(frame: number): void {
    const scheduler = this.scheduler;
    if (scheduler === null) return;
    const horizon = frame + Math.round(this.fps);
    const wanted = new Set<string>();
    for (const span of this.spans.values()) {
      if (span.to <= frame || span.from > horizon || span.clip.kind !== 'media') continue;
      const clip = span.clip;
      if (this.options.media.isStill(clip.mediaId)) continue;
      wanted.add(clip.id);
      if (this.feeds.has(clip.id) || this.opening.has(clip.id)) continue;
      this.openFeed(span, clip, Math.max(frame, span.from));
    }
    for (const [clipId, feed] of this.feeds) {
      if (wanted.has(clipId)) continue;
      this.keepStats(feed);
      scheduler.remove(feed);
      this.feeds.delete(clipId);
    }
  }

  private openFeed(span: VideoSpan, clip: MediaClip, from: number): void {
    const generation = this.generation;
    this.opening.add(clip.id);
    this.options.media.videoSource(clip, this.sequence.fps, span.to - clip.start).then(
      (source) => {
        this.opening.delete(clip.id);
        if (source === null) return;
        if (generation !== this.generation || this.scheduler === null) {
          source.dispose();
          return;
        }
        const feed = new ClipFeed(clip.id, clip.start, span.to - clip.start, source, from - clip.start);
        this.feeds.set(clip.id, feed);
        this.scheduler.add(feed);
      },
      (error: unknown) => {
        this.opening.delete(clip.id);
        if (generation === this.generation) this.problem(`A video could not be opened: ${reason(error)}`);
      },
    );
  }

  private keepStats(feed: ClipFeed): void {
    this.finished.push({ clipId: feed.clipId, counts: feed.stats });
  }

  private stop(): void {
    this.generation += 1;
    if (this.playStart !== null && this.playStop === null) this.playStop = this.systemClock();
    if (this.frameHandle !== null) this.cancelFrame(this.frameHandle);
    this.frameHandle = null;
    this.options.audio?.stop();
    for (const feed of this.feeds.values()) this.keepStats(feed);
    this.scheduler?.clear();
    this.scheduler = null;
    this.feeds.clear();
    this.opening.clear();
    this.cue = null;
    this.wanted.clear();
  }

  // ---- helpers

  private indexSpans(): void {
    this.spans = new Map(videoSpans(this.sequence).map((span) => [span.clip.id, span]));
  }

  private setCurrent(frame: number): void {
    if (frame === this.current) return;
    this.current = frame;
    this.options.onFrame?.(frame);
  }

  private setStatus(status: PlayerStatus): void {
    if (status === this.status) return;
    this.status = status;
    this.options.onState?.(status);
  }

  private problem(text: string): void {
    this.options.onProblem?.(text);
  }
}

// The preview's sound: one voice per sound segment, each reading its clip's decoded sound a second ahead,
// placing the pieces end to end on the audio context's clock, shaped by the clip's gain and, when the clip
// has sound tools, run through its chain node. It also tells the heard time, the preview's clock.

import type { Fps } from '../../model/document/project';
import type { SoundEntry } from '../../model/plan/mediaPlan';
import { chainSettings, isNeutral, type SoundChain } from '../../model/sound/soundChain';
import { contextTimeOf, frameAtTime, gainPoints, placeChunk, rateOf, type Chunk, type Cue } from '../../model/sound/soundTime';
import type { SoundOpener } from '../media/frameSources';
import { mediaClipOf, segmentReader, type ChunkReader, type SoundSource } from './chunkReader';
import type { ChainNode } from './soundChainNode';

export const NOT_STARTED = 'a voice is scheduled only after it starts';
const JOIN = 0.001;

export type ChainFactory = (context: BaseAudioContext, settings: SoundChain) => Promise<ChainNode>;

export interface SoundFailure {
  readonly clipId: string;
  /** "open": the sound could not be opened; "chain": its tools could not be put on; "read": decoding failed. */
  readonly what: 'open' | 'chain' | 'read';
  readonly error: unknown;
}

export interface SoundEngineOptions {
  readonly open: SoundOpener;
  readonly chainFactory?: ChainFactory | null;
  readonly onFailure?: (failure: SoundFailure) => void;
  readonly settingsOf?: (segment: SoundEntry) => SoundChain;
  /** Seconds scheduled ahead. */
  readonly horizon?: number;
  /** Seconds per backwards read. */
  readonly window?: number;
  /** Milliseconds between scheduling rounds. */
  readonly interval?: number;
}

export class SoundVoice {
  readonly gain: GainNode;
  readonly entry: AudioNode;
  readonly nodes = new Set<AudioBufferSourceNode>();
  private readonly chunks: ChunkReader | null;
  private ahead: Chunk<AudioBuffer> | null = null;
  private cue: Cue | null = null;
  scheduledUntil = -Infinity;
  lastEnd: number | null = null;
  private filling: Promise<void> | null = null;
  done = false;
  stopped = false;

  constructor(
    readonly segment: SoundEntry,
    private readonly engine: SoundEngine,
    private readonly source: SoundSource | null,
    private readonly chain: ChainNode | null,
    private readonly fps: Fps,
    private readonly from: number,
  ) {
    const context = engine.context;
    this.gain = context.createGain();
    this.gain.connect(engine.master);
    chain?.output.connect(this.gain);
    this.entry = chain?.input ?? this.gain;
    this.chunks = source === null ? null : segmentReader(source, segment, {
      fps,
      from: Math.max(from, segment.from),
      window: engine.window,
      makeBuffer: (channels, length, rate) => context.createBuffer(channels, length, rate),
    });
    if (this.chunks === null) this.done = true;
  }

  /** Reads the first chunk before play starts. */
  async prime(): Promise<void> {
    if (this.done || this.stopped || this.ahead !== null) return;
    const chunk = await this.read();
    if (this.stopped) return;
    if (chunk === null) this.done = true;
    else this.ahead = chunk;
  }

  start(cue: Cue): void {
    this.cue = cue;
    const { segment } = this;
    const now = this.engine.context.currentTime;
    const at = (frame: number) => Math.max(now, contextTimeOf(cue, frame));
    gainPoints(segment, Math.max(this.from, segment.from), segment.to).forEach((p, i) => {
      if (i === 0) this.gain.gain.setValueAtTime(p.gain, at(p.frame));
      else this.gain.gain.linearRampToValueAtTime(p.gain, at(p.frame));
    });
    // What rings on in the chain is cut at the segment's end.
    if (this.chain !== null) this.gain.gain.setValueAtTime(0, at(segment.to));
  }

  /** Schedules chunks until `until` (context seconds); a request while one runs joins it. */
  fill(until: number): Promise<void> {
    if (this.filling !== null) return this.filling;
    const run = async () => {
      while (!this.done && !this.stopped && this.scheduledUntil < until) {
        const chunk = this.ahead ?? (await this.read());
        this.ahead = null;
        if (this.stopped) return;
        if (chunk === null) {
          this.done = true;
          return;
        }
        this.schedule(chunk);
      }
    };
    this.filling = run().finally(() => {
      this.filling = null;
    });
    return this.filling;
  }

  schedule(chunk: Chunk<AudioBuffer>): void {
    const cue = this.cue;
    if (cue === null) throw new Error(NOT_STARTED);
    const placed = placeChunk(chunk, { from: this.segment.from, to: this.segment.to, clip: mediaClipOf(this.segment) }, this.source!.origin, cue, this.from);
    if (placed === null) return;
    const rate = placed.playbackRate;
    let { when, offset, duration } = placed;
    if (this.lastEnd !== null && Math.abs(when - this.lastEnd) <= JOIN) when = this.lastEnd;
    const now = this.engine.context.currentTime;
    if (when < now) {
      const missed = (now - when) * rate;
      offset += missed;
      duration -= missed;
      when = now;
    }
    const end = when + duration / rate;
    this.lastEnd = end;
    this.scheduledUntil = end;
    if (duration <= 0) return;
    const node = new AudioBufferSourceNode(this.engine.context, { buffer: chunk.buffer, playbackRate: rate });
    node.connect(this.entry);
    node.onended = () => {
      node.disconnect();
      this.nodes.delete(node);
    };
    node.start(when, offset, duration);
    this.nodes.add(node);
  }

  stop(): void {
    if (this.stopped) return;
    this.stopped = true;
    for (const node of this.nodes) {
      node.onended = null;
      try {
        node.stop();
      } catch {
        // never started or already ended
      }
      node.disconnect();
    }
    this.nodes.clear();
    this.chain?.disconnect();
    this.gain.disconnect();
    const source = this.source;
    const closing = this.chunks?.close() ?? Promise.resolve();
    void closing.catch(() => {}).finally(() => source?.release());
  }

  /** The next chunk; a decoding failure is told once and ends the voice. */
  private async read(): Promise<Chunk<AudioBuffer> | null> {
    try {
      return (await this.chunks?.next()) ?? null;
    } catch (error) {
      if (!this.stopped) this.engine.fail({ clipId: this.segment.clipId, what: 'read', error });
      return null;
    }
  }
}

export class SoundEngine {
  readonly master: GainNode;
  readonly horizon: number;
  readonly window: number;
  readonly interval: number;
  readonly voices = new Map<string, SoundVoice>();
  readonly failures: SoundFailure[] = [];
  private readonly pending = new Map<string, Promise<void>>();
  private readonly open: SoundOpener;
  private readonly chainFactory: ChainFactory | null;
  private readonly onFailure: ((failure: SoundFailure) => void) | null;
  private readonly settingsOf: (segment: SoundEntry) => SoundChain;
  private readonly told = new Set<string>();
  private segments: readonly SoundEntry[] = [];
  private fps: Fps = { numerator: 30, denominator: 1 };
  private cue: Cue | null = null;
  private from = 0;
  private timer: ReturnType<typeof setInterval> | null = null;
  generation = 0;

  constructor(
    readonly context: AudioContext,
    options: SoundEngineOptions,
  ) {
    this.open = options.open;
    this.chainFactory = options.chainFactory ?? null;
    this.onFailure = options.onFailure ?? null;
    this.settingsOf = options.settingsOf ?? ((segment) => chainSettings(segment.clip.effects));
    this.horizon = options.horizon ?? 1;
    this.window = options.window ?? 1;
    this.interval = options.interval ?? 100;
    this.master = context.createGain();
    this.master.connect(context.destination);
  }

  /** Live voices. */
  get playing(): number {
    return this.voices.size;
  }

  /** Buffer sources now scheduled, over every voice. */
  get scheduled(): number {
    let count = 0;
    for (const voice of this.voices.values()) count += voice.nodes.size;
    return count;
  }

  get currentCue(): Cue | null {
    return this.cue;
  }

  /** Context seconds now coming out of the speakers. */
  heardTime(): number {
    const context = this.context;
    const stamp = typeof context.getOutputTimestamp === 'function' ? context.getOutputTimestamp() : null;
    const contextTime = stamp?.contextTime ?? 0;
    const performanceTime = stamp?.performanceTime ?? 0;
    if (contextTime > 0 && performanceTime > 0) return contextTime + (performance.now() - performanceTime) / 1000;
    return context.currentTime - (context.outputLatency ?? context.baseLatency ?? 0);
  }

  /** The sequence frame now being heard, or null while nothing plays. */
  heardFrame(): number | null {
    return this.cue === null ? null : frameAtTime(this.cue, this.heardTime());
  }

  async prepare(segments: readonly SoundEntry[], from: number, fps: Fps): Promise<void> {
    this.stop();
    const generation = this.generation;
    this.segments = segments;
    this.from = from;
    this.fps = fps;
    const end = from + this.horizon * rateOf(fps);
    await Promise.all(segments.filter((s) => s.from < end && s.to > from).map((s) => this.openVoice(s, fps, generation)));
    if (generation !== this.generation) return;
    await Promise.all([...this.voices.values()].map((voice) => voice.prime()));
  }

  start(cue: Cue): void {
    this.cue = cue;
    for (const voice of this.voices.values()) voice.start(cue);
    this.round();
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = setInterval(() => this.round(), this.interval);
  }

  /** One scheduling pass: voices heard out go, voices within the horizon are filled or opened. */
  round(): void {
    const cue = this.cue;
    if (cue === null) return;
    const now = this.context.currentTime;
    const end = now + this.horizon;
    for (const segment of this.segments) {
      if (segment.to <= this.from) continue;
      const voice = this.voices.get(segment.clipId);
      if (contextTimeOf(cue, segment.to) < now) {
        if (voice !== undefined) {
          voice.stop();
          this.voices.delete(segment.clipId);
        }
      } else if (contextTimeOf(cue, Math.max(segment.from, this.from)) > end) {
        continue;
      } else if (voice !== undefined) {
        void voice.fill(end);
      } else {
        void this.openVoice(segment, this.fps, this.generation);
      }
    }
  }

  openVoice(segment: SoundEntry, fps: Fps, generation: number): Promise<void> {
    const id = segment.clipId;
    if (this.voices.has(id)) return Promise.resolve();
    const already = this.pending.get(id);
    if (already !== undefined) return already;
    const opening = (async () => {
      let source: SoundSource | null = null;
      try {
        source = await this.open(mediaClipOf(segment));
      } catch (error) {
        this.fail({ clipId: id, what: 'open', error });
      }
      const chain = await this.chainFor(segment);
      if (generation !== this.generation) {
        chain?.disconnect();
        source?.release();
        return;
      }
      const voice = new SoundVoice(segment, this, source, chain, fps, this.from);
      this.voices.set(id, voice);
      if (this.cue !== null) voice.start(this.cue);
    })().finally(() => {
      if (this.pending.get(id) === opening) this.pending.delete(id);
    });
    this.pending.set(id, opening);
    return opening;
  }

  /** The clip's chain node, or null when it needs none or cannot have one (told as a failure). */
  async chainFor(segment: SoundEntry): Promise<ChainNode | null> {
    const settings = this.settingsOf(segment);
    if (this.chainFactory === null || isNeutral(settings)) return null;
    try {
      return await this.chainFactory(this.context, settings);
    } catch (error) {
      this.fail({ clipId: segment.clipId, what: 'chain', error });
      return null;
    }
  }

  stop(): void {
    this.generation += 1;
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
    for (const voice of this.voices.values()) voice.stop();
    this.voices.clear();
    this.pending.clear();
    this.cue = null;
  }

  /** Asks a context that is not running to run; whether it runs afterwards. */
  async resume(): Promise<boolean> {
    if (this.context.state !== 'running') {
      try {
        await this.context.resume();
      } catch {
        return false;
      }
    }
    return this.context.state === 'running';
  }

  /** Keeps a failure and tells it, once for each clip, kind and message. */
  fail(failure: SoundFailure): void {
    const message = failure.error instanceof Error ? failure.error.message : String(failure.error);
    const key = `${failure.clipId}\n${failure.what}\n${message}`;
    if (this.told.has(key)) return;
    this.told.add(key);
    this.failures.push(failure);
    this.onFailure?.(failure);
  }
}

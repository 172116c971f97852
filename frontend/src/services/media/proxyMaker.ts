// Smaller H.264 copies of large videos for the preview, made in the page one at a time and streamed
// into the project; a making pauses, and continues where it was, while the editor is busy.

import { Mp4OutputFormat, Output, StreamTarget, canEncodeVideo, type StreamTargetChunk } from 'mediabunny';
import {
  PROXY_CHUNK_BYTES, PROXY_KEYFRAME_SECONDS, proxyBitrate, proxySize, wantsProxy, type ProxyState,
} from '../../model/media/cacheRules';
import { Emitter, type Event } from '../../base/lifecycle';
import { errorMessage } from '../ipc/errors';
import type { MediaProbe } from '../project/mediaProbe';
import type { MediaReader, ProxyRow, ProxyWriter } from '../project/projectHost';
import type { BusySignal } from './conversionQueue';
import { openInput } from './mediaInput';
import { ProxyConversion } from './proxyConversion';

export const NO_VIDEO = 'it has no video to make a proxy of';
export const CANNOT_DECODE = 'this computer cannot decode its video';
export const NO_FRAMES = 'its video has no frames that can be decoded';
export const cannotEncodeAt = (width: number, height: number) => `this computer cannot encode H.264 at ${width}×${height}`;
export const proxyFailedLog = (reason: string) => `a proxy could not be made: ${reason}`;
const FRAME_RATE_PACKETS = 100;

/** The video cannot be made into a proxy; the message is the reason. */
export class ProxyRefusal extends Error {
  constructor(reason: string) {
    super(reason);
    this.name = 'ProxyRefusal';
  }
}

export class ProxyCancelled extends Error {
  constructor() {
    super('the proxy was stopped');
    this.name = 'ProxyCancelled';
  }
}

export interface MakeProxyOptions {
  readonly reader: MediaReader;
  readonly path: string;
  readonly write: (position: number, bytes: Uint8Array) => Promise<void>;
  readonly busy: BusySignal;
  readonly signal: AbortSignal;
  readonly onProgress: (share: number) => void;
}

export type MakeProxy = (options: MakeProxyOptions) => Promise<{ width: number; height: number }>;

/** What `runWhileFree` drives: a conversion that can be paused at a signal, resumed and cancelled. */
export interface PausableConversion {
  readonly state: string;
  execute(options: { pauseSignal: AbortSignal }): Promise<void>;
  cancel(): Promise<void>;
}

/** Waits until not busy; rejects with `ProxyCancelled` when the signal aborts first. */
function whenFree(busy: BusySignal, signal: AbortSignal): Promise<void> {
  if (signal.aborted) return Promise.reject(new ProxyCancelled());
  if (!busy.now()) return Promise.resolve();
  return new Promise((resolve, reject) => {
    const end = (then: () => void) => {
      stopWatching();
      signal.removeEventListener('abort', onAbort);
      then();
    };
    const onAbort = () => end(() => reject(new ProxyCancelled()));
    const stopWatching = busy.onChange(() => {
      if (!busy.now()) end(resolve);
    });
    signal.addEventListener('abort', onAbort);
  });
}

/** Runs the conversion to its end, pausing it whenever the editor becomes busy. */
export async function runWhileFree(conversion: PausableConversion, busy: BusySignal, signal: AbortSignal): Promise<void> {
  const onAbort = () => void conversion.cancel().catch(() => {});
  signal.addEventListener('abort', onAbort);
  try {
    while (conversion.state !== 'done') {
      await whenFree(busy, signal);
      const pause = new AbortController();
      const stopWatching = busy.onChange(() => {
        if (busy.now()) pause.abort();
      });
      try {
        await conversion.execute({ pauseSignal: pause.signal });
      } finally {
        stopWatching();
      }
      if (signal.aborted) throw new ProxyCancelled();
    }
  } catch (error) {
    if (signal.aborted) throw new ProxyCancelled();
    throw error;
  } finally {
    signal.removeEventListener('abort', onAbort);
  }
}

/** Writes the output in chunks at their byte positions, one write at a time. */
function positionalStream(write: MakeProxyOptions['write']): WritableStream<StreamTargetChunk> {
  return new WritableStream({ write: (chunk) => write(chunk.position, chunk.data) });
}

export const makeProxy: MakeProxy = async ({ reader, path, write, busy, signal, onProgress }) => {
  const input = openInput(reader, path, 'onward');
  try {
    const track = await input.getPrimaryVideoTrack();
    if (track === null) throw new ProxyRefusal(NO_VIDEO);
    if (!(await track.canDecode())) throw new ProxyRefusal(CANNOT_DECODE);
    const size = proxySize(track.displayWidth, track.displayHeight);
    const rate = (await track.computePacketStats(FRAME_RATE_PACKETS)).averagePacketRate;
    const frameRate = Number.isFinite(rate) && rate > 0 ? rate : 30;
    const bitrate = proxyBitrate(size.width, size.height, frameRate);
    if (!(await canEncodeVideo('avc', { width: size.width, height: size.height, bitrate }))) {
      throw new ProxyRefusal(cannotEncodeAt(size.width, size.height));
    }
    const output = new Output({
      format: new Mp4OutputFormat(),
      target: new StreamTarget(positionalStream(write), { chunked: true, chunkSize: PROXY_CHUNK_BYTES }),
    });
    // Frames are encoded as stored; a turned video keeps its turn in the proxy's metadata.
    const sideways = track.rotation % 180 !== 0;
    const conversion = new ProxyConversion({
      track, output,
      width: sideways ? size.height : size.width,
      height: sideways ? size.width : size.height,
      bitrate, frameRate, keyFrameSeconds: PROXY_KEYFRAME_SECONDS,
      lengthSeconds: await input.computeDuration(),
      onProgress,
    });
    await runWhileFree(conversion, busy, signal);
    if (conversion.framesEncoded === 0) throw new ProxyRefusal(NO_FRAMES);
    return size;
  } finally {
    input.dispose();
  }
};

/** The open project's proxy commands the maker uses. */
export interface ProxyMedia extends MediaReader {
  beginProxy(path: string): Promise<ProxyWriter>;
  proxies(): Promise<ProxyRow[]>;
}

export interface ProxyMakerOptions {
  readonly media: ProxyMedia;
  readonly probe: (path: string) => MediaProbe | undefined;
  readonly lite: () => boolean;
  readonly busy: BusySignal;
  readonly makeProxy?: MakeProxy;
  readonly onFailure?: (reason: string) => void;
}

export class ProxyMaker {
  private readonly states = new Map<string, ProxyState>();
  private readonly queue: string[] = [];
  private readonly loaded: Promise<void>;
  private readonly abort = new AbortController();
  private current: string | null = null;
  private stopped = false;
  private readonly changed = new Emitter();

  /** Fires after any path's state changes. */
  readonly onChange: Event<void> = this.changed.event;

  constructor(private readonly options: ProxyMakerOptions) {
    this.loaded = options.media.proxies().then(
      (rows) => {
        if (this.stopped) return;
        for (const row of rows) this.states.set(row.path, { kind: 'ready', file: row.file, width: row.width, height: row.height });
        this.notify();
      },
      () => {},
    );
  }

  stateOf(path: string): ProxyState | undefined {
    return this.states.get(path);
  }

  /** The proxy file to show in place of the file, while it still qualifies. */
  pictureFor(path: string): string | null {
    const state = this.states.get(path);
    if (state?.kind !== 'ready' || !wantsProxy(this.options.probe(path), this.options.lite())) return null;
    return state.file;
  }

  /** Every qualifying path without a state joins the queue, in the order given. */
  async want(paths: readonly string[]): Promise<void> {
    await this.loaded;
    if (this.stopped) return;
    const lite = this.options.lite();
    let added = false;
    for (const path of paths) {
      if (this.states.has(path) || !wantsProxy(this.options.probe(path), lite)) continue;
      this.states.set(path, { kind: 'waiting' });
      this.queue.push(path);
      added = true;
    }
    if (added) this.notify();
    this.startNext();
  }

  stop(): void {
    this.stopped = true;
    this.queue.length = 0;
    this.abort.abort();
    for (const [path, state] of this.states) if (state.kind !== 'ready') this.states.delete(path);
  }

  private startNext(): void {
    if (this.current !== null || this.stopped) return;
    const path = this.queue.shift();
    if (path === undefined) return;
    this.current = path;
    void this.makeOne(path).finally(() => {
      this.current = null;
      this.startNext();
    });
  }

  private async makeOne(path: string): Promise<void> {
    const { media, busy } = this.options;
    this.set(path, { kind: 'making', share: 0 });
    let writer: ProxyWriter | null = null;
    try {
      writer = await media.beginProxy(path);
      const open = writer;
      let percent = 0;
      const size = await (this.options.makeProxy ?? makeProxy)({
        reader: media,
        path,
        write: (position, bytes) => open.write(position, bytes),
        busy,
        signal: this.abort.signal,
        onProgress: (share) => {
          const whole = Math.floor(share * 100);
          if (whole === percent) return;
          percent = whole;
          this.set(path, { kind: 'making', share });
        },
      });
      if (this.abort.signal.aborted) throw new ProxyCancelled();
      const row = await open.finish(size.width, size.height);
      writer = null;
      this.states.set(path, { kind: 'ready', file: row.file, width: row.width, height: row.height });
      this.notify();
    } catch (error) {
      if (writer !== null) await writer.discard().catch(() => {});
      if (this.stopped || error instanceof ProxyCancelled) {
        this.states.delete(path);
        this.notify();
        return;
      }
      const reason = error instanceof ProxyRefusal ? error.message : `it could not be made (${typeof error === 'string' ? error : errorMessage(error)})`;
      this.set(path, { kind: 'failed', reason });
      this.options.onFailure?.(reason);
    }
  }

  private set(path: string, state: ProxyState): void {
    if (this.stopped) return;
    this.states.set(path, state);
    this.notify();
  }

  private notify(): void {
    if (this.stopped) return;
    this.changed.fire();
  }
}

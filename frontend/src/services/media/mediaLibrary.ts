// The page's pool of open media files and decoded stills over a project reader, shared per path: a few
// idle files and up to a byte budget of idle stills are kept for reuse, the rest are closed.

import { EncodedPacketSink, VideoSampleSink, WAVE, type InputAudioTrack, type InputVideoTrack } from 'mediabunny';
import type { MediaReader } from '../project/projectHost';
import { ReadAhead, openInput, readRange } from './mediaInput';
import { findWaveData, isPcmFormat, type WaveData } from './pcmSound';
import { MAX_PICTURE_BYTES, PICTURE_TOO_LARGE, originOf } from './probeMedia';
import { MediaRefusal } from '../project/mediaProbe';

export const LIBRARY_CLOSED = 'the media library is closed';
export const IDLE_FILES = 8;
export const IDLE_STILL_BYTES = 201326592;
export const LONGEST_STILL_SIDE = 4096;

/** A decoded picture handed to an engine; whoever receives it releases it. */
export interface Picture {
  readonly source: VideoFrame | ImageBitmap;
  readonly width: number;
  readonly height: number;
  readonly rotation: 0 | 90 | 180 | 270;
  readonly flip: boolean;
  release(): void;
}

export interface OpenVideo {
  readonly track: InputVideoTrack;
  readonly samples: VideoSampleSink;
  readonly packets: EncodedPacketSink;
  readonly origin: number;
  readonly firstTimestamp: number;
  readonly frameBytes: number;
}

export interface OpenFile {
  readonly video: OpenVideo | null;
  readonly audio: InputAudioTrack | null;
  /** A WAVE file's sample data, read straight rather than packet by packet. */
  readonly wave?: WaveData | null;
  readonly origin: number;
  dispose(): void;
}

export interface Still {
  readonly source: ImageBitmap;
  readonly width: number;
  readonly height: number;
  close(): void;
}

export interface Held<T> {
  readonly value: T;
  release(): void;
}

export type FileOpener = (reader: MediaReader, path: string) => Promise<OpenFile>;
export type StillDecoder = (reader: MediaReader, path: string) => Promise<Still>;

/** Opens a file with both primary tracks; a track that cannot be decoded counts as absent. */
export const openMediaFile: FileOpener = async (reader, path) => {
  const input = openInput(reader, path);
  try {
    const [videoTrack, audioTrack] = await Promise.all([input.getPrimaryVideoTrack(), input.getPrimaryAudioTrack()]);
    const video = videoTrack !== null && (await videoTrack.canDecode()) ? videoTrack : null;
    const audio = audioTrack !== null && (await audioTrack.canDecode()) ? audioTrack : null;
    const origin = originOf(await input.getFirstTimestamp());
    // A WAVE file's samples are read through blocks of their own, which start at the samples and are kept as
    // the input keeps its own.
    let wave: WaveData | null = null;
    let samples: ReadAhead | null = null;
    if (audio !== null && isPcmFormat(audio.codec) && (await input.getFormat()) === WAVE) {
      const size = await input.source.getSize();
      const layout = await findWaveData(audio, size, (start, end) => readRange(reader, path, start, end));
      if (layout !== null) {
        const blocks = new ReadAhead(reader, path, size);
        samples = blocks;
        wave = { ...layout, read: (start, end) => blocks.view(start, end) };
      }
    }
    return {
      video: video === null ? null : {
        track: video,
        samples: new VideoSampleSink(video),
        packets: new EncodedPacketSink(video),
        origin,
        firstTimestamp: await video.getFirstTimestamp(),
        frameBytes: Math.ceil(video.codedWidth * video.codedHeight * 1.5),
      },
      audio,
      wave,
      origin,
      dispose: () => {
        samples?.dispose();
        input.dispose();
      },
    };
  } catch (error) {
    input.dispose();
    throw error;
  }
};

/** The still's size: the longer side brought down to 4096 pixels, never up. */
export function stillSize(width: number, height: number): { width: number; height: number } {
  const longer = Math.max(width, height);
  if (longer <= LONGEST_STILL_SIDE) return { width, height };
  const side = (n: number) => Math.max(1, Math.round((n * LONGEST_STILL_SIDE) / longer));
  return { width: side(width), height: side(height) };
}

export const decodeStillBitmap: StillDecoder = async (reader, path) => {
  const size = await reader.size(path);
  if (size > MAX_PICTURE_BYTES) throw new MediaRefusal(PICTURE_TOO_LARGE);
  const bytes = await reader.read(path, 0, size);
  const full = await createImageBitmap(new Blob([bytes as Uint8Array<ArrayBuffer>]));
  const wanted = stillSize(full.width, full.height);
  let bitmap = full;
  if (wanted.width !== full.width || wanted.height !== full.height) {
    try {
      bitmap = await createImageBitmap(full, { resizeWidth: wanted.width, resizeHeight: wanted.height, resizeQuality: 'high' });
    } finally {
      full.close();
    }
  }
  return { source: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close() };
};

interface Entry<T> {
  opening: Promise<T>;
  value: T | null;
  users: number;
  lastUsed: number;
}

export interface MediaLibraryOptions {
  readonly idleFiles?: number;
  readonly idleStillBytes?: number;
  readonly open?: FileOpener;
  readonly decodeStill?: StillDecoder;
}

export class MediaLibrary {
  private readonly files = new Map<string, Entry<OpenFile>>();
  private readonly stills = new Map<string, Entry<Still>>();
  private tick = 0;
  private closed = false;
  private readonly idleFiles: number;
  private readonly idleStillBytes: number;
  private readonly open: FileOpener;
  private readonly decodeStill: StillDecoder;

  constructor(private readonly reader: MediaReader, options: MediaLibraryOptions = {}) {
    this.idleFiles = options.idleFiles ?? IDLE_FILES;
    this.idleStillBytes = options.idleStillBytes ?? IDLE_STILL_BYTES;
    this.open = options.open ?? openMediaFile;
    this.decodeStill = options.decodeStill ?? decodeStillBitmap;
  }

  get openFiles(): number {
    return this.files.size;
  }

  async file(path: string): Promise<Held<OpenFile>> {
    const value = await this.use(this.files, path, () => this.open(this.reader, path));
    return { value, release: this.releaser(this.files, path, () => this.evictFiles()) };
  }

  async still(path: string): Promise<Picture> {
    const still = await this.use(this.stills, path, () => this.decodeStill(this.reader, path));
    const release = this.releaser(this.stills, path, () => this.evictStills());
    return { source: still.source, width: still.width, height: still.height, rotation: 0, flip: false, release };
  }

  close(): void {
    this.closed = true;
    for (const entry of this.files.values()) this.dispose(entry, (file) => file.dispose());
    for (const entry of this.stills.values()) this.dispose(entry, (still) => still.close());
    this.files.clear();
    this.stills.clear();
  }

  /** Shares one opening per path, counts a user and stamps the use; a failed opening is forgotten. */
  private async use<T>(pool: Map<string, Entry<T>>, path: string, make: () => Promise<T>): Promise<T> {
    if (this.closed) throw new Error(LIBRARY_CLOSED);
    let entry = pool.get(path);
    if (entry === undefined) {
      const made: Entry<T> = { opening: make(), value: null, users: 0, lastUsed: 0 };
      entry = made;
      pool.set(path, made);
      made.opening.then(
        (value) => {
          made.value = value;
        },
        () => {
          if (pool.get(path) === made) pool.delete(path);
        },
      );
    }
    entry.users += 1;
    entry.lastUsed = ++this.tick;
    try {
      return await entry.opening;
    } catch (error) {
      entry.users -= 1;
      throw error;
    }
  }

  private releaser<T>(pool: Map<string, Entry<T>>, path: string, evict: () => void): () => void {
    const entry = pool.get(path);
    let released = false;
    return () => {
      if (released || entry === undefined) return;
      released = true;
      entry.users -= 1;
      entry.lastUsed = ++this.tick;
      evict();
    };
  }

  private idle<T>(pool: Map<string, Entry<T>>): [string, Entry<T>][] {
    return [...pool].filter(([, e]) => e.users === 0).sort((a, b) => a[1].lastUsed - b[1].lastUsed);
  }

  private evictFiles(): void {
    const idle = this.idle(this.files);
    while (idle.length > this.idleFiles) {
      const [path, entry] = idle.shift()!;
      this.files.delete(path);
      this.dispose(entry, (file) => file.dispose());
    }
  }

  private evictStills(): void {
    const idle = this.idle(this.stills);
    const bytes = (e: Entry<Still>) => (e.value === null ? 0 : e.value.width * e.value.height * 4);
    let total = idle.reduce((sum, [, e]) => sum + bytes(e), 0);
    while (total > this.idleStillBytes && idle.length > 0) {
      const [path, entry] = idle.shift()!;
      this.stills.delete(path);
      total -= bytes(entry);
      this.dispose(entry, (still) => still.close());
    }
  }

  /** Ends an entry now, or when its opening finishes. */
  private dispose<T>(entry: Entry<T>, end: (value: T) => void): void {
    if (entry.value !== null) end(entry.value);
    else entry.opening.then(end, () => {});
  }
}

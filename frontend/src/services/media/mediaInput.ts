// Opening a project media file with the container library over the project's byte reads.

import { ALL_FORMATS, CustomSource, Input } from 'mediabunny';
import type { MediaReader } from '../project/projectHost';

/** The native side serves at most this many bytes per read. */
const MAX_READ = 32 << 20;
/** The first block read at a new place, and the largest a run of reads in order grows to. */
export const FIRST_BLOCK = 256 << 10;
export const LARGEST_BLOCK = 4 << 20;

/** Native reads the inputs have under way at once: more at a time come through slower in all than one by one. */
export const READS_AT_ONCE = 2;
let reading = 0;
const queued: (() => void)[] = [];

/** Runs the read when one of the places is free; a finished read hands its place to the next in line. */
async function inTurn<T>(read: () => Promise<T>): Promise<T> {
  if (reading < READS_AT_ONCE) reading += 1;
  else await new Promise<void>((go) => queued.push(go));
  try {
    return await read();
  } finally {
    const next = queued.shift();
    if (next === undefined) reading -= 1;
    else next();
  }
}

/** Reads [start, end) of the path in reads of at most what the native side serves, each in turn. */
export async function readRange(reader: MediaReader, path: string, start: number, end: number): Promise<Uint8Array> {
  const piece = (from: number, to: number) => inTurn(() => reader.read(path, from, to));
  if (end - start <= MAX_READ) return piece(start, end);
  const out = new Uint8Array(end - start);
  for (let at = start; at < end; at += MAX_READ) out.set(await piece(at, Math.min(end, at + MAX_READ)), at - start);
  return out;
}

interface Block {
  readonly start: number;
  readonly end: number;
  /** The length this block was asked for; the block after it asks for twice as much. */
  readonly asked: number;
  readonly bytes: Promise<Uint8Array>;
  /** The bytes once they are in. */
  ready: Uint8Array | null;
}

/**
 * Serves the container library's many small reads from fewer larger ones: each call to the native side is a round
 * trip, so a read that follows on from a block asks for twice that block's length, up to `LARGEST_BLOCK`, and the
 * block after it is asked for while the current one is read from; a read elsewhere starts again at `FIRST_BLOCK`.
 * Blocks are held up to `KEPT_BYTES`, the least recently read let go first, so a file read again (a clip of a
 * sound used twice) comes from memory when it fits.
 */
export class ReadAhead {
  static readonly KEPT_BYTES = 16 << 20;
  /** Least recently read first. */
  private blocks: Block[] = [];

  constructor(
    private readonly reader: MediaReader,
    private readonly path: string,
    private readonly size: number,
  ) {}

  /** A copy of [start, end), for a reader that may keep or change what it is given. */
  read(start: number, end: number): Promise<Uint8Array> {
    return this.serve(start, end, true);
  }

  /** [start, end) as a view into a held block where one holds it all: for bytes only read, and at once. */
  view(start: number, end: number): Promise<Uint8Array> {
    return this.serve(start, end, false);
  }

  private async serve(start: number, end: number, copy: boolean): Promise<Uint8Array> {
    const piece = (bytes: Uint8Array, from: number, to: number) => (copy ? bytes.slice(from, to) : bytes.subarray(from, to));
    const last = this.blocks[this.blocks.length - 1];
    // Most reads follow on inside the block read last.
    if (last !== undefined && last.ready !== null && start >= last.start && end - last.start <= last.ready.length) {
      this.used(last, end);
      return piece(last.ready, start - last.start, end - last.start);
    }
    const parts = this.covering(start, end);
    if (parts !== null) {
      const held = await Promise.all(parts.map((b) => b.bytes.catch(() => null)));
      const whole = (b: Block, i: number) => held[i] !== null && Math.min(end, b.end) - b.start <= held[i].length;
      if (parts.every(whole)) {
        parts.forEach((b) => this.used(b, Math.min(end, b.end)));
        if (parts.length === 1) return piece(held[0]!, start - parts[0].start, end - parts[0].start);
        const out = new Uint8Array(end - start);
        parts.forEach((b, i) => {
          const from = Math.max(start, b.start);
          out.set(held[i]!.subarray(from - b.start, Math.min(end, b.end) - b.start), from - start);
        });
        return out;
      }
      this.blocks = this.blocks.filter((b) => !parts.some((p, i) => p === b && !whole(p, i)));
    }
    // No block holds the range: this read's failure is the answer.
    const before = this.blocks.find((b) => start >= b.start && start <= b.end + b.asked);
    const asked = before === undefined ? FIRST_BLOCK : Math.min(LARGEST_BLOCK, before.asked * 2);
    const fresh = this.fetch(start, Math.max(end, start + asked), asked);
    const bytes = await fresh.bytes;
    if (end - start > bytes.length) throw new Error(`could not read ${this.path}: the file is shorter than it was a moment ago`);
    this.used(fresh, end);
    return piece(bytes, 0, end - start);
  }

  /** The held blocks that together hold [start, end), one after the other; null when there are none such. */
  private covering(start: number, end: number): Block[] | null {
    const parts: Block[] = [];
    for (let at = start; at < end; ) {
      const block = this.blocks.find((b) => at >= b.start && at < b.end);
      if (block === undefined) return null;
      parts.push(block);
      at = block.end;
    }
    return parts.length === 0 ? null : parts;
  }

  dispose(): void {
    this.blocks = [];
  }

  /** Marks the block as read last, and asks for the block after it once reads pass its middle. */
  private used(block: Block, end: number): void {
    const at = this.blocks.indexOf(block);
    if (at >= 0 && at !== this.blocks.length - 1) this.blocks.push(...this.blocks.splice(at, 1));
    if (end < block.start + (block.end - block.start) / 2 || block.end >= this.size) return;
    if (this.blocks.some((b) => b.start === block.end)) return;
    this.fetch(block.end, block.end + Math.min(LARGEST_BLOCK, block.asked * 2), Math.min(LARGEST_BLOCK, block.asked * 2));
  }

  private fetch(start: number, end: number, asked: number): Block {
    const stop = Math.min(end, this.size);
    const bytes = readRange(this.reader, this.path, start, stop);
    const block: Block = { start, end: stop, asked, bytes, ready: null };
    bytes.then((got) => (block.ready = got), () => {});
    this.blocks.push(block);
    let held = this.blocks.reduce((sum, b) => sum + (b.end - b.start), 0);
    while (held > ReadAhead.KEPT_BYTES && this.blocks.length > 1) {
      const oldest = this.blocks.shift()!;
      held -= oldest.end - oldest.start;
    }
    return block;
  }
}

/**
 * How an input reads: `seeking` for a player, whose reads jump about, through a `ReadAhead`; `onward` for work that
 * reads most of a file in order (filmstrips, proxies, peaks), where the container library grows each run of reads
 * itself and serves packets straight out of the pieces it holds, without copying each packet.
 */
export type ReadPattern = 'seeking' | 'onward';

/** What an `onward` input holds of the file at most. */
export const ONWARD_CACHE_BYTES = 32 << 20;

/** An input over the reader's size and reads of one path. */
export function openInput(reader: MediaReader, path: string, pattern: ReadPattern = 'seeking'): Input {
  if (pattern === 'onward') {
    const source = new CustomSource({
      getSize: () => reader.size(path),
      read: (start, end) => readRange(reader, path, start, end),
      maxCacheSize: ONWARD_CACHE_BYTES,
      prefetchProfile: 'network',
    });
    return new Input({ formats: ALL_FORMATS, source });
  }
  let reads: ReadAhead | null = null;
  const source = new CustomSource({
    getSize: async () => {
      const size = await reader.size(path);
      reads = new ReadAhead(reader, path, size);
      return size;
    },
    read: (start, end) => (reads === null ? readRange(reader, path, start, end) : reads.read(start, end)),
    dispose: () => reads?.dispose(),
    prefetchProfile: 'none',
  });
  return new Input({ formats: ALL_FORMATS, source });
}

/** Runs `body` on the opened input and disposes the input whatever happens. */
export async function withInput<T>(reader: MediaReader, path: string, body: (input: Input) => Promise<T>, pattern: ReadPattern = 'seeking'): Promise<T> {
  const input = openInput(reader, path, pattern);
  try {
    return await body(input);
  } finally {
    input.dispose();
  }
}

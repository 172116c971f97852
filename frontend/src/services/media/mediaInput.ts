// Opening a project media file with the container library over the project's byte reads.

import { ALL_FORMATS, CustomSource, Input } from 'mediabunny';
import type { MediaReader } from '../project/projectHost';

/** The native side serves at most this many bytes per read. */
const MAX_READ = 32 << 20;
/** The first block read at a new place, and the largest a run of reads in order grows to. */
export const FIRST_BLOCK = 256 << 10;
export const LARGEST_BLOCK = 4 << 20;

async function readRange(reader: MediaReader, path: string, start: number, end: number): Promise<Uint8Array> {
  if (end - start <= MAX_READ) return reader.read(path, start, end);
  const out = new Uint8Array(end - start);
  for (let at = start; at < end; at += MAX_READ) out.set(await reader.read(path, at, Math.min(end, at + MAX_READ)), at - start);
  return out;
}

interface Block {
  readonly start: number;
  readonly end: number;
  /** The length this block was asked for; the block after it asks for twice as much. */
  readonly asked: number;
  readonly bytes: Promise<Uint8Array>;
}

/**
 * Serves the container library's many small reads from fewer larger ones: each call to the native side is a round
 * trip, so a read that follows on from a block asks for twice that block's length, up to `LARGEST_BLOCK`, and the
 * block after it is asked for while the current one is read from; a read elsewhere starts again at `FIRST_BLOCK`.
 * At most `KEPT_BLOCKS` blocks are held, and a block is let go once reads have moved on to the one after it.
 */
export class ReadAhead {
  static readonly KEPT_BLOCKS = 3;
  private blocks: Block[] = [];

  constructor(
    private readonly reader: MediaReader,
    private readonly path: string,
    private readonly size: number,
  ) {}

  async read(start: number, end: number): Promise<Uint8Array> {
    const block = this.blocks.find((b) => start >= b.start && end <= b.end);
    if (block !== undefined) {
      const bytes = await block.bytes.catch(() => null);
      if (bytes !== null && end - block.start <= bytes.length) {
        this.used(block, end);
        return bytes.slice(start - block.start, end - block.start);
      }
      this.blocks = this.blocks.filter((b) => b !== block);
    }
    // No block holds the range: this read's failure is the answer.
    const before = this.blocks.find((b) => start >= b.start && start <= b.end + b.asked);
    const asked = before === undefined ? FIRST_BLOCK : Math.min(LARGEST_BLOCK, before.asked * 2);
    const fresh = this.fetch(start, Math.max(end, start + asked), asked);
    const bytes = await fresh.bytes;
    if (end - start > bytes.length) throw new Error(`could not read ${this.path}: the file is shorter than it was a moment ago`);
    this.used(fresh, end);
    return bytes.slice(0, end - start);
  }

  dispose(): void {
    this.blocks = [];
  }

  /** Lets go of the block before this one, and asks for the block after it once reads pass its middle. */
  private used(block: Block, end: number): void {
    this.blocks = this.blocks.filter((b) => b.end !== block.start);
    if (end < block.start + (block.end - block.start) / 2 || block.end >= this.size) return;
    if (this.blocks.some((b) => b.start === block.end)) return;
    this.fetch(block.end, block.end + Math.min(LARGEST_BLOCK, block.asked * 2), Math.min(LARGEST_BLOCK, block.asked * 2));
  }

  private fetch(start: number, end: number, asked: number): Block {
    const stop = Math.min(end, this.size);
    const bytes = readRange(this.reader, this.path, start, stop);
    bytes.catch(() => {});
    const block = { start, end: stop, asked, bytes };
    this.blocks.push(block);
    if (this.blocks.length > ReadAhead.KEPT_BLOCKS) this.blocks.shift();
    return block;
  }
}

/** An input over the reader's size and reads of one path, with the file-system read-ahead profile. */
export function openInput(reader: MediaReader, path: string): Input {
  let reads: ReadAhead | null = null;
  const source = new CustomSource({
    getSize: async () => {
      const size = await reader.size(path);
      reads = new ReadAhead(reader, path, size);
      return size;
    },
    read: (start, end) => (reads === null ? readRange(reader, path, start, end) : reads.read(start, end)),
    dispose: () => reads?.dispose(),
    prefetchProfile: 'fileSystem',
  });
  return new Input({ formats: ALL_FORMATS, source });
}

/** Runs `body` on the opened input and disposes the input whatever happens. */
export async function withInput<T>(reader: MediaReader, path: string, body: (input: Input) => Promise<T>): Promise<T> {
  const input = openInput(reader, path);
  try {
    return await body(input);
  } finally {
    input.dispose();
  }
}

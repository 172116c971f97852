// Opening a project media file with the container library over the project's byte reads.

import { ALL_FORMATS, CustomSource, Input } from 'mediabunny';
import type { MediaReader } from '../project/projectHost';

/** The native side serves at most this many bytes per read. */
const MAX_READ = 32 << 20;

async function readRange(reader: MediaReader, path: string, start: number, end: number): Promise<Uint8Array> {
  if (end - start <= MAX_READ) return reader.read(path, start, end);
  const out = new Uint8Array(end - start);
  for (let at = start; at < end; at += MAX_READ) out.set(await reader.read(path, at, Math.min(end, at + MAX_READ)), at - start);
  return out;
}

/** An input over the reader's size and reads of one path, with the file-system read-ahead profile. */
export function openInput(reader: MediaReader, path: string): Input {
  const source = new CustomSource({
    getSize: () => reader.size(path),
    read: (start, end) => readRange(reader, path, start, end),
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

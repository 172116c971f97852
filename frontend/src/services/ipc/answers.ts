// One HTTP exchange of an IPC call and the reading of its answer; runs on the page and in the answer worker.

export const NO_ANSWER = 'Durira did not answer';
export const CHANNEL_COUNTS = 'x-durira-channel-counts';

/** What came back for a call: its status, its answer read, and the channel counts it carried. */
export interface Exchange {
  readonly status: number;
  readonly answer: unknown;
  readonly channelCounts: string | null;
}

export type Fetcher = (url: string, init: RequestInit) => Promise<Response>;

/** Sends the call and reads the whole answer; a failed fetch rejects with the "did not answer" sentence. */
export async function exchange(fetcher: Fetcher, url: string, init: RequestInit): Promise<Exchange> {
  let response: Response;
  try {
    response = await fetcher(url, init);
  } catch (error) {
    throw `${NO_ANSWER}: ${error instanceof Error ? error.message : String(error)}`;
  }
  const answer = await readAnswer(response);
  return { status: response.status, answer, channelCounts: response.headers.get(CHANNEL_COUNTS) };
}

/**
 * A raw answer of a known length, read straight into one buffer of that length: collecting the body and joining it
 * afterwards, as `arrayBuffer` does, makes the page allocate and copy a large answer twice.
 */
async function readBytes(response: Response): Promise<Uint8Array> {
  const length = Number(response.headers.get('content-length') ?? NaN);
  let reader: ReadableStreamBYOBReader | null = null;
  if (Number.isSafeInteger(length) && length > 0 && response.body !== null) {
    try {
      reader = response.body.getReader({ mode: 'byob' });
    } catch {
      reader = null;
    }
  }
  if (reader === null) return new Uint8Array(await response.arrayBuffer());
  let buffer = new ArrayBuffer(length);
  let filled = 0;
  try {
    while (filled < length) {
      const { done, value } = await reader.read(new Uint8Array(buffer, filled, length - filled));
      if (done || value === undefined) break;
      filled += value.byteLength;
      buffer = value.buffer;
    }
  } finally {
    reader.releaseLock();
  }
  if (filled < length) throw `${NO_ANSWER}: the answer ended after ${filled} of ${length} bytes`;
  return new Uint8Array(buffer);
}

async function readAnswer(response: Response): Promise<unknown> {
  const type = response.headers.get('content-type') ?? '';
  if (type.startsWith('application/octet-stream')) return readBytes(response);
  const text = await response.text();
  if (text === '') return null;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

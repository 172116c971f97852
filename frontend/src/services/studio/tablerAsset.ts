// Fills the whiteboard's Tabler set once from the page asset tabler.json.gz. A set that cannot be filled
// stays empty: "tb:" names then draw nothing and free names end as made-up "gen:" names.
import { tablerSet } from '../../model/studio/whiteboard/library';
import { appLogger } from '../logging/logger';

let filling: Promise<void> | null = null;

/** Reads gzip-compressed text, or plain text when the server already unpacked it. */
export async function readGzipText(bytes: Uint8Array): Promise<string> {
  if (bytes.length >= 2 && bytes[0] === 0x1f && bytes[1] === 0x8b) {
    const stream = new Blob([new Uint8Array(bytes)]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(stream).text();
  }
  return new TextDecoder().decode(bytes);
}

/** Reads gzip-compressed JSON, or plain JSON when the server already unpacked it. */
export async function readGzipJson(bytes: Uint8Array): Promise<unknown> {
  return JSON.parse(await readGzipText(bytes));
}

/** Fills the set before its first use; later calls wait for the same filling. */
export function fillTablerSet(fetchBytes: () => Promise<Uint8Array> = fetchAsset): Promise<void> {
  filling ??= (async () => {
    try {
      tablerSet.fill(await readGzipJson(await fetchBytes()));
    } catch (error) {
      tablerSet.fill(null);
      appLogger().log('warn', `TABLER_SET_UNREADABLE ${JSON.stringify({ error: String(error) })}`).catch(() => {});
    }
  })();
  return filling;
}

async function fetchAsset(): Promise<Uint8Array> {
  const response = await fetch('/assets/tabler.json.gz');
  if (!response.ok) throw new Error(`the pictogram set could not be read (${response.status})`);
  return new Uint8Array(await response.arrayBuffer());
}

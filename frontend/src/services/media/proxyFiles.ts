// Proxies the page encodes, streamed into the project's proxy folder and recorded in its index.

import { ipc } from '../ipc/client';
import { wholeHeader } from '../ipc/headers';
import type { MediaCaller } from './madeMedia';

/** A recorded proxy: the media path it stands in for and its project-relative file. */
export interface ProxyRow {
  path: string;
  file: string;
  width: number;
  height: number;
}

export interface ProxyWriter {
  write(position: number, bytes: Uint8Array): Promise<void>;
  finish(width: number, height: number): Promise<ProxyRow>;
  discard(): Promise<void>;
}

/** Starts the proxy of a media path (a file under media/). */
export async function beginProxy(path: string, caller: MediaCaller = ipc()): Promise<ProxyWriter> {
  const id = await caller.invoke<number>('media_proxy_begin', { path });
  return {
    async write(position, bytes) {
      await caller.invokeRaw('media_proxy_write', bytes, {
        headers: { 'x-proxy': wholeHeader(id), 'x-position': wholeHeader(position) },
      });
    },
    finish: (width, height) => caller.invoke<ProxyRow>('media_proxy_finish', { id, width, height }),
    async discard() {
      await caller.invoke('media_proxy_discard', { id });
    },
  };
}

/** Every proxy recorded in the open project. */
export function proxies(caller: MediaCaller = ipc()): Promise<ProxyRow[]> {
  return caller.invoke<ProxyRow[]>('media_proxies');
}

// The page's fetch over the network bridge: one binary frame to `net_fetch`, a web `Response` back.

import { ResponseTooLargeError } from '../../model/providers/errors';
import { ipc } from '../ipc/client';
import type { AnswerOf, ArgsOf } from '../ipc/commands';

/** The commands of the network bridge and the key vault that the provider code calls. */
export type ProviderCommand = 'net_cancel' | 'vault_has' | 'vault_set' | 'vault_delete' | 'app_open_link';

/** The IPC calls the bridge and vault clients make; the page's own client by default. */
export interface BridgeIpc {
  invoke<K extends ProviderCommand>(name: K, args: ArgsOf<K>): Promise<AnswerOf<K>>;
  invokeRaw(name: 'net_fetch', bytes: Uint8Array): Promise<AnswerOf<'net_fetch'>>;
}

/** The page's own IPC client. */
export const pageIpc: BridgeIpc = {
  invoke: (name, args) => ipc().invoke(name, args),
  invokeRaw: (name, bytes) => ipc().invokeRaw(name, bytes),
};

export interface BridgeInit {
  method?: string;
  headers?: HeadersInit;
  body?: BodyInit | null;
  signal?: AbortSignal | null;
  /** The largest answer body accepted, in bytes. */
  maxBytes?: number;
}

export type FetchLike = (address: string, init?: BridgeInit) => Promise<Response>;

export class BridgeError extends TypeError {
  override readonly name = 'BridgeError';
  readonly kind: string;
  constructor(kind: string, message: string) {
    super(message);
    this.kind = kind;
  }
}

export const CUT_SHORT = "the network bridge's answer was cut short";
export const NO_ANSWER = 'the network bridge did not answer';

export function abortError(): DOMException {
  return new DOMException('The request was cancelled.', 'AbortError');
}

export function requestId(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

interface Head {
  id: string;
  method: string;
  url: string;
  headers: [string, string][];
  maxBytes?: number;
}

export function requestFrame(head: Head, body: Uint8Array): Uint8Array {
  const text = new TextEncoder().encode(JSON.stringify(head));
  const frame = new Uint8Array(4 + text.length + body.length);
  new DataView(frame.buffer).setUint32(0, text.length, true);
  frame.set(text, 4);
  frame.set(body, 4 + text.length);
  return frame;
}

function readAnswer(bytes: Uint8Array): Response {
  if (bytes.length < 4) throw new BridgeError('network', CUT_SHORT);
  const length = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(0, true);
  if (4 + length > bytes.length) throw new BridgeError('network', CUT_SHORT);
  let head: { status?: unknown; headers?: unknown };
  try {
    head = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + length)));
  } catch {
    throw new BridgeError('network', CUT_SHORT);
  }
  const status = typeof head.status === 'number' ? head.status : 0;
  if (status < 200 || status > 599) throw new BridgeError('network', `the provider answered with HTTP ${status}`);
  const headers = new Headers();
  for (const pair of Array.isArray(head.headers) ? head.headers : []) {
    if (Array.isArray(pair) && pair.length === 2) {
      try {
        headers.append(String(pair[0]), String(pair[1]));
      } catch {
        // a header the web platform will not hold is left out
      }
    }
  }
  const empty = status === 204 || status === 205 || status === 304;
  return new Response(empty ? null : bytes.slice(4 + length), { status, headers });
}

function mapFailure(failure: unknown): Error {
  if (typeof failure === 'object' && failure !== null) {
    const { kind, message, limit } = failure as { kind?: unknown; message?: unknown; limit?: unknown };
    if (typeof kind === 'string' && typeof message === 'string') {
      if (kind === 'cancelled') return abortError();
      if (kind === 'too-large' && typeof limit === 'number') return new ResponseTooLargeError(limit);
      return new BridgeError(kind, message);
    }
  }
  return new BridgeError('network', NO_ANSWER);
}

/** A fetch over `net_fetch` and `net_cancel`. */
export function makeBridgeFetch(ipc: BridgeIpc = pageIpc): FetchLike {
  return async (address, init = {}) => {
    const signal = init.signal ?? undefined;
    if (signal?.aborted) throw abortError();
    const headers = new Headers(init.headers);
    let body = new Uint8Array(0);
    if (init.body !== undefined && init.body !== null) {
      const reader = new Request('http://localhost/', { method: 'POST', body: init.body });
      body = new Uint8Array(await reader.arrayBuffer());
      const type = reader.headers.get('content-type');
      if (type !== null && !headers.has('content-type')) headers.set('content-type', type);
    }
    const head: Head = {
      id: requestId(),
      method: (init.method ?? 'GET').toUpperCase(),
      url: address,
      headers: [...headers.entries()],
    };
    const { maxBytes } = init;
    if (typeof maxBytes === 'number' && Number.isSafeInteger(maxBytes) && maxBytes >= 0) head.maxBytes = maxBytes;
    if (signal?.aborted) throw abortError();
    const pending = ipc.invokeRaw('net_fetch', requestFrame(head, body));
    let answer: unknown;
    try {
      answer = await (signal ? raceAbort(pending, signal, () => ipc.invoke('net_cancel', { id: head.id })) : pending);
    } catch (failure) {
      throw failure instanceof DOMException && failure.name === 'AbortError' ? failure : mapFailure(failure);
    }
    if (!(answer instanceof Uint8Array)) throw new BridgeError('network', CUT_SHORT);
    return readAnswer(answer);
  };
}

function raceAbort<T>(pending: Promise<T>, signal: AbortSignal, cancel: () => Promise<unknown>): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => {
      cancel().catch(() => {});
      reject(abortError());
    };
    signal.addEventListener('abort', onAbort, { once: true });
    pending.then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        resolve(value);
      },
      (reason) => {
        signal.removeEventListener('abort', onAbort);
        reject(reason);
      },
    );
  });
}

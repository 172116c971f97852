// The page's side of the IPC bridge: one POST a call, one WebSocket for channel messages and app events.

import { Emitter } from '../../base/lifecycle';
import { exchange, NO_ANSWER, type Exchange } from './answers';
import type { AnswerOf, AppEvent, AppEvents, ArgsParam, JsonCommand, RawCommand, RawParam } from './commands';
import { answerWorker } from './offThread';

export { NO_ANSWER };
export const LOST_CONNECTION = 'the connection to Durira was lost before the call ended';
export const REFUSED = 'Durira refused the call';

/** The error value of a name the native side has no command for. */
export function unhandledSentence(name: string): string {
  return `Durira has no command named ${name}`;
}

/** A progress channel: created by the page, passed as an argument, its handler gets messages in order. */
export class Channel<T = unknown> {
  onmessage: (message: T) => void;
  id = 0;
  received = 0;
  constructor(onmessage: (message: T) => void = () => {}) {
    this.onmessage = onmessage;
  }
}

/** What the client needs of a WebSocket. */
export interface SocketLike {
  readyState: number;
  onopen: ((ev: unknown) => void) | null;
  onclose: ((ev: unknown) => void) | null;
  onerror: ((ev: unknown) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  close(): void;
}

export interface IpcTransport {
  fetch: (url: string, init: RequestInit) => Promise<Response>;
  openSocket: () => SocketLike;
  reconnectMs?: number;
  /** The same exchange run off the page's main thread, for the calls in `OFF_THREAD`; absent where none can run. */
  offThread?: ((url: string, init: RequestInit) => Promise<Exchange>) | null;
}

/**
 * Calls whose answers are large byte reads: their answers are read off the main thread when the transport can, as
 * the page's thread reading a large answer into fresh memory is what a filmstrip or a mix waits on.
 */
const OFF_THREAD: ReadonlySet<string> = new Set(['media_read']);


interface Waiter {
  channels: Channel[];
  counts: Map<number, number>;
  resolve: () => void;
  reject: (reason: unknown) => void;
}

/** Parses `id=n,id=n`; malformed parts are skipped. */
export function parseChannelCounts(header: string | null): Map<number, number> {
  const counts = new Map<number, number>();
  if (!header) return counts;
  for (const part of header.split(',')) {
    const match = /^\s*(\d+)\s*=\s*(\d+)\s*$/.exec(part);
    if (match) counts.set(Number(match[1]), Number(match[2]));
  }
  return counts;
}

export class IpcClient {
  private readonly transport: IpcTransport;
  private socket: SocketLike | null = null;
  private socketReady: Promise<void> | null = null;
  private nextChannel = 1;
  private readonly channels = new Map<number, Channel>();
  private readonly waiters = new Set<Waiter>();
  /** One emitter per app event that has listeners. */
  private readonly listeners = new Map<string, Emitter<unknown>>();
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private failures = 0;

  constructor(transport: IpcTransport) {
    this.transport = transport;
  }

  /** A JSON call: the arguments as camelCase keys, channels anywhere among them. */
  async invoke<K extends JsonCommand>(name: K, ...[args = {}]: ArgsParam<K>): Promise<AnswerOf<K>> {
    const used: Channel[] = [];
    const body = JSON.stringify(args, (_key, value: unknown) => {
      if (value instanceof Channel) {
        if (!used.includes(value)) {
          if (value.id === 0) value.id = this.nextChannel++;
          value.received = 0;
          this.channels.set(value.id, value);
          used.push(value);
        }
        return { __channel: value.id };
      }
      return value;
    });
    try {
      if (used.length > 0) await this.connect();
      return await this.send<AnswerOf<K>>(name, { 'Content-Type': 'application/json' }, body, used);
    } finally {
      for (const channel of used) this.channels.delete(channel.id);
    }
  }

  /** A raw-body call: the bytes as they are, parameters in text headers. */
  invokeRaw<K extends RawCommand>(name: K, bytes: Uint8Array | ArrayBuffer, ...[options = {}]: RawParam<K>): Promise<AnswerOf<K>> {
    const headers = { ...options.headers, 'Content-Type': 'application/octet-stream' };
    return this.send<AnswerOf<K>>(name, headers, bytes as BodyInit, []);
  }

  /** Listens for an app event; the returned function ends the subscription. */
  listen<E extends AppEvent>(event: E, handler: (payload: AppEvents[E]) => void): () => void {
    let emitter = this.listeners.get(event);
    if (!emitter) this.listeners.set(event, (emitter = new Emitter<unknown>()));
    const stop = emitter.event(handler as (payload: unknown) => void);
    this.connect().catch(() => this.scheduleReconnect());
    return () => {
      stop();
      if (!emitter.hasListeners && this.listeners.get(event) === emitter) this.listeners.delete(event);
    };
  }

  private async send<T>(name: string, headers: Record<string, string>, body: BodyInit, used: Channel[]): Promise<T> {
    const url = `/ipc/${encodeURIComponent(name)}`;
    const init: RequestInit = { method: 'POST', headers, body, credentials: 'same-origin' };
    const offThread = used.length === 0 && OFF_THREAD.has(name) ? this.transport.offThread : null;
    const { status, answer, channelCounts } = await (offThread ? offThread(url, init) : exchange(this.transport.fetch, url, init));
    if (used.length > 0) await this.awaitChannels(used, parseChannelCounts(channelCounts));
    if (status === 200) return answer as T;
    if (status === 404 && isUnhandled(answer)) throw unhandledSentence(name);
    if (status === 403) throw REFUSED;
    throw answer;
  }

  private awaitChannels(used: Channel[], counts: Map<number, number>): Promise<void> {
    return new Promise((resolve, reject) => {
      const waiter: Waiter = { channels: used, counts, resolve, reject };
      if (this.settled(waiter)) return resolve();
      this.waiters.add(waiter);
    });
  }

  private settled(waiter: Waiter): boolean {
    return waiter.channels.every((channel) => channel.received >= (waiter.counts.get(channel.id) ?? 0));
  }

  private connect(): Promise<void> {
    if (this.socketReady) return this.socketReady;
    const socket = this.transport.openSocket();
    this.socket = socket;
    this.socketReady = new Promise<void>((resolve, reject) => {
      socket.onopen = () => {
        this.failures = 0;
        resolve();
      };
      socket.onerror = () => reject(LOST_CONNECTION);
      socket.onclose = () => {
        reject(LOST_CONNECTION);
        this.dropSocket(socket);
      };
    });
    socket.onmessage = (event) => this.receive(event.data);
    return this.socketReady;
  }

  private dropSocket(socket: SocketLike): void {
    if (this.socket !== socket) return;
    this.socket = null;
    this.socketReady = null;
    for (const waiter of this.waiters) waiter.reject(LOST_CONNECTION);
    this.waiters.clear();
    if (this.listeners.size > 0) this.scheduleReconnect();
  }

  private scheduleReconnect(): void {
    if (this.reconnectTimer !== null) return;
    // Waits twice as long after each failure in a row, up to half a minute.
    const wait = Math.min((this.transport.reconnectMs ?? 1000) * 2 ** this.failures, 30000);
    this.failures++;
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      if (this.listeners.size > 0) this.connect().catch(() => this.scheduleReconnect());
    }, wait);
  }

  private receive(data: unknown): void {
    if (typeof data !== 'string') return;
    let message: unknown;
    try {
      message = JSON.parse(data);
    } catch {
      return;
    }
    if (typeof message !== 'object' || message === null) return;
    const record = message as Record<string, unknown>;
    if (typeof record.channel === 'number') {
      const channel = this.channels.get(record.channel);
      if (!channel) return;
      channel.received++;
      try {
        channel.onmessage(record.message);
      } finally {
        for (const waiter of this.waiters) {
          if (waiter.channels.includes(channel) && this.settled(waiter)) {
            this.waiters.delete(waiter);
            waiter.resolve();
          }
        }
      }
    } else if (typeof record.event === 'string') {
      this.listeners.get(record.event)?.fire(record.payload ?? null);
    }
  }
}

function isUnhandled(answer: unknown): boolean {
  return typeof answer === 'object' && answer !== null && typeof (answer as { unhandled?: unknown }).unhandled === 'string';
}

function browserTransport(): IpcTransport {
  return {
    fetch: (url, init) => fetch(url, init),
    offThread: answerWorker((url, init) => exchange((to, how) => fetch(to, how), url, init)),
    openSocket: () => {
      const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
      return new WebSocket(`${scheme}//${location.host}/ws`) as unknown as SocketLike;
    },
  };
}

let shared: IpcClient | null = null;

/** The page's one client, made on first use. */
export function ipc(): IpcClient {
  return (shared ??= new IpcClient(browserTransport()));
}

export function invoke<K extends JsonCommand>(name: K, ...args: ArgsParam<K>): Promise<AnswerOf<K>> {
  return ipc().invoke(name, ...args);
}

export function invokeRaw<K extends RawCommand>(name: K, bytes: Uint8Array | ArrayBuffer, ...options: RawParam<K>): Promise<AnswerOf<K>> {
  return ipc().invokeRaw(name, bytes, ...options);
}

export function listen<E extends AppEvent>(event: E, handler: (payload: AppEvents[E]) => void): () => void {
  return ipc().listen(event, handler);
}

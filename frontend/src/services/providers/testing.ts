// Test stand-ins for the provider code: a clock whose sleeps move time on, a vault, and a fetch that
// answers from recorded replies.

import type { BridgeInit, FetchLike } from './bridge';
import type { Clock } from './http';
import { keyPlaceholder, type KeyVault } from './vault';

export class FakeClock implements Clock {
  sleeps: number[] = [];
  constructor(public time = Date.parse('2026-12-16T12:00:00Z')) {}
  now = () => this.time;
  sleep = async (ms: number, signal?: AbortSignal) => {
    if (signal?.aborted) throw signal.reason;
    this.sleeps.push(ms);
    this.time += ms;
  };
}

/** Keeps keys in a map; hands out placeholders like the real vault. */
export class MemoryVault implements KeyVault {
  readonly keys = new Map<string, string>();
  constructor(accounts: string[] = []) {
    for (const account of accounts) this.keys.set(account, `secret-${account}-0123456789abcdef`);
  }
  async get(account: string) {
    return this.keys.has(account) ? keyPlaceholder(account) : null;
  }
  async set(account: string, secret: string) {
    this.keys.set(account, secret);
  }
  async delete(account: string) {
    this.keys.delete(account);
  }
  async has(account: string) {
    return this.keys.has(account);
  }
}

export interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: string;
  form?: FormData;
}

export type Reply = { status?: number; headers?: Record<string, string>; body: string | Uint8Array };

/** A fetch that records what it was sent and gives the next recorded reply. */
export function recordedFetch(replies: (Reply | ((sent: Sent) => Reply))[]): { fetch: FetchLike; sent: Sent[] } {
  const sent: Sent[] = [];
  const fetch: FetchLike = async (url: string, init: BridgeInit = {}) => {
    const request: Sent = {
      url,
      method: init.method ?? 'GET',
      headers: Object.fromEntries(new Headers(init.headers).entries()),
      body: typeof init.body === 'string' ? init.body : '',
    };
    if (init.body instanceof FormData) request.form = init.body;
    sent.push(request);
    const next = replies.shift();
    if (!next) throw new Error('no recorded reply left');
    const reply = typeof next === 'function' ? next(request) : next;
    return new Response(reply.body as BodyInit, { status: reply.status ?? 200, headers: reply.headers ?? { 'content-type': 'application/json' } });
  };
  return { fetch, sent };
}

// The provider HTTP layer over the bridge fetch: answer caps, JSON reading, transport failures and
// unsuccessful answers as `ProviderError`s; polling a provider's job; checking an address it hands back.

import {
  ProviderError, ResponseTooLargeError, answerErrorKind, answerErrorText, retryAfterMs,
  type ProviderErrorFields, type ProviderErrorKind,
} from '../../model/providers/errors';
import type { Redactor } from '../../model/providers/redact';
import type { FetchLike } from './bridge';

export const JSON_CAP = 5242880;
export const RAW_CAP = 67108864;

export interface RawAnswer {
  status: number;
  headers: Headers;
  bytes: Uint8Array;
}

export interface HttpRequest {
  url: string;
  method?: string;
  headers?: Record<string, string>;
  body?: BodyInit | null;
  signal?: AbortSignal;
  maxBytes?: number;
}

export interface Clock {
  now(): number;
  sleep(ms: number, signal?: AbortSignal): Promise<void>;
}

export const realClock: Clock = {
  now: () => Date.now(),
  sleep: (ms, signal) =>
    new Promise<void>((resolve, reject) => {
      if (signal?.aborted) return reject(signal.reason);
      const timer = setTimeout(() => {
        signal?.removeEventListener('abort', onAbort);
        resolve();
      }, ms);
      const onAbort = () => {
        clearTimeout(timer);
        reject(signal?.reason);
      };
      signal?.addEventListener('abort', onAbort, { once: true });
    }),
};

const isAbort = (failure: unknown) => failure instanceof Error && failure.name === 'AbortError';

export class ProviderHttp {
  constructor(
    private readonly fetch: FetchLike,
    private readonly redactor: Redactor,
    private readonly clock: Clock,
  ) {}

  error(provider: string, kind: ProviderErrorKind, message: string, fields: ProviderErrorFields = {}): ProviderError {
    return new ProviderError(provider, kind, this.redactor.redact(`${provider}: ${message}`), fields);
  }

  fromResponse(provider: string, answer: RawAnswer): ProviderError {
    const body = new TextDecoder().decode(answer.bytes);
    const text = answerErrorText(body, answer.status);
    const kind = answerErrorKind(answer.status, text);
    const fields: ProviderErrorFields = { status: answer.status };
    if (kind === 'rate-limited') {
      const wait = retryAfterMs(answer.headers, body, this.clock.now());
      if (wait !== undefined) fields.retryAfterMs = wait;
    }
    return this.error(provider, kind, `${text} (HTTP ${answer.status})`, fields);
  }

  async raw(provider: string, request: HttpRequest): Promise<RawAnswer> {
    const cap = request.maxBytes ?? RAW_CAP;
    const hasBody = request.body !== undefined && request.body !== null;
    let response: Response;
    try {
      response = await this.fetch(request.url, {
        method: request.method ?? (hasBody ? 'POST' : 'GET'),
        headers: request.headers ?? {},
        body: request.body ?? null,
        signal: request.signal ?? null,
        maxBytes: cap,
      });
    } catch (failure) {
      if (request.signal?.aborted || isAbort(failure)) throw this.error(provider, 'cancelled', 'the request was cancelled');
      if (failure instanceof ResponseTooLargeError) {
        throw this.error(provider, 'malformed', `response too large (over ${failure.limit} bytes)`);
      }
      const message = failure instanceof Error ? failure.message : String(failure);
      throw this.error(provider, 'network', `the connection failed: ${message}`);
    }
    const announced = Number(response.headers.get('content-length') ?? NaN);
    if (Number.isFinite(announced) && announced > cap) {
      await response.body?.cancel().catch(() => {});
      throw this.error(provider, 'malformed', `response too large (${announced} bytes)`, { status: response.status });
    }
    let bytes: Uint8Array;
    try {
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (failure) {
      if (request.signal?.aborted || isAbort(failure)) throw this.error(provider, 'cancelled', 'the request was cancelled');
      throw this.error(provider, 'network', `the connection failed: ${failure instanceof Error ? failure.message : String(failure)}`);
    }
    if (bytes.length > cap) {
      throw this.error(provider, 'malformed', `response too large (${bytes.length} bytes)`, { status: response.status });
    }
    return { status: response.status, headers: response.headers, bytes };
  }

  async send(provider: string, request: HttpRequest): Promise<RawAnswer> {
    const answer = await this.raw(provider, request);
    if (answer.status < 200 || answer.status > 299) throw this.fromResponse(provider, answer);
    return answer;
  }

  async json<T = unknown>(provider: string, request: HttpRequest): Promise<T> {
    return this.parse<T>(provider, await this.send(provider, { ...request, maxBytes: request.maxBytes ?? JSON_CAP }));
  }

  parse<T = unknown>(provider: string, answer: RawAnswer): T {
    const text = new TextDecoder().decode(answer.bytes);
    try {
      return JSON.parse(text) as T;
    } catch {
      const begins = JSON.stringify(text.slice(0, 120).replace(/\s+/g, ' ').trim());
      throw this.error(provider, 'malformed', `returned non-JSON (begins: ${begins})`, { status: answer.status });
    }
  }
}

export interface PollResult<T> {
  done: boolean;
  value?: T;
  status?: string;
}

export interface PollOptions {
  giveUpAfterMs?: number;
  firstDelayMs?: number;
  maxDelayMs?: number;
  signal?: AbortSignal;
}

interface PollContext {
  clock: Clock;
  http: ProviderHttp;
}

/** Polls a provider's job until it ends, slowing down when the provider asks. */
export async function pollJob<T>(
  context: PollContext,
  descriptor: { id: string; title: string },
  poll: () => Promise<PollResult<T>>,
  { giveUpAfterMs = 900000, firstDelayMs = 1000, maxDelayMs = 5000, signal }: PollOptions = {},
): Promise<T> {
  const started = context.clock.now();
  let shown = 'submitted';
  let delay = firstDelayMs;
  let failuresInRow = 0;
  for (;;) {
    try {
      const result = await poll();
      failuresInRow = 0;
      if (result.done) return result.value as T;
      if (result.status !== undefined) shown = result.status;
    } catch (failure) {
      if (!(failure instanceof ProviderError)) throw failure;
      if (failure.kind === 'rate-limited') {
        if (!shown.endsWith(' (polling slowed by a 429)')) shown += ' (polling slowed by a 429)';
        delay = Math.max(delay, failure.retryAfterMs ?? 5000);
      } else if ((failure.kind === 'network' || failure.kind === 'unavailable') && failuresInRow < 3) {
        failuresInRow++;
      } else {
        throw failure;
      }
    }
    if (context.clock.now() - started >= giveUpAfterMs) {
      throw context.http.error(
        descriptor.id,
        'unavailable',
        `the job is still "${shown}" after ${Math.round(giveUpAfterMs / 60000)} minutes; ${descriptor.title} has not failed it, so it may finish later`,
      );
    }
    await context.clock.sleep(delay, signal);
    delay = Math.min(maxDelayMs, Math.ceil(delay * 1.5));
  }
}

/** The address a provider handed back, when it is HTTPS on one of its domains. */
export function checkProviderAddress(
  context: PollContext,
  descriptor: { id: string },
  address: string,
  domains?: readonly string[],
): string {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    throw context.http.error(descriptor.id, 'malformed', 'the provider returned a URL that is not one');
  }
  const host = url.hostname.toLowerCase();
  const inDomains = !domains || domains.some((domain) => host === domain || host.endsWith(`.${domain}`));
  if (url.protocol !== 'https:' || !inDomains) {
    throw context.http.error(
      descriptor.id,
      'malformed',
      `the provider pointed at an unexpected address (${url.protocol}//${host}); not following it`,
    );
  }
  return url.href;
}

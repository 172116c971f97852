import { describe, expect, it } from 'vitest';
import { providerDescriptor, type Ceilings } from '../../model/providers/catalogue';
import { ProviderError, ResponseTooLargeError } from '../../model/providers/errors';
import { Redactor } from '../../model/providers/redact';
import type { FetchLike } from './bridge';
import { Limiter } from './broker';
import { ProviderContext, TimedCache } from './context';
import { checkProviderAddress, pollJob } from './http';
import { FakeClock, MemoryVault, recordedFetch } from './testing';

const groq = providerDescriptor('groq');

describe('the broker', () => {
  it('lets the 31st Groq call of a minute wait until the oldest leaves, or refuses when that is too long', async () => {
    const clock = new FakeClock();
    const limiter = new Limiter(clock, 60000);
    const start = clock.time;
    for (let i = 0; i < 30; i++) {
      (await limiter.acquire('groq', groq.ceilings, 'llm', {}))();
      clock.time += 1000;
    }
    (await limiter.acquire('groq', groq.ceilings, 'llm', {}))();
    expect(clock.sleeps).toEqual([start + 60000 - (start + 30000)]);
    expect(clock.time).toBe(start + 60000);

    const impatient = new Limiter(new FakeClock(), 5000);
    for (let i = 0; i < 30; i++) (await impatient.acquire('groq', groq.ceilings, 'llm', {}))();
    await expect(impatient.acquire('groq', groq.ceilings, 'llm', {})).rejects.toMatchObject({
      kind: 'rate-limited',
      message: "groq: the free tier's 30 requests per minute is used up; try again in 60 s",
      retryAfterMs: 60000,
    });
  });

  it('never lets calls made together pass a window or a concurrency of one', async () => {
    const clock = new FakeClock();
    const limiter = new Limiter(clock, 60000);
    for (let i = 0; i < 29; i++) (await limiter.acquire('groq', groq.ceilings, 'llm', {}))();
    await Promise.all([limiter.acquire('groq', groq.ceilings, 'llm', {}), limiter.acquire('groq', groq.ceilings, 'llm', {})]);
    expect(clock.sleeps).toEqual([60000]);

    const single: Ceilings = { windows: [], concurrency: 1, published: true, source: '' };
    const started: number[] = [];
    const first = limiter.acquire('local', single, 'llm', {}).then((release) => (started.push(1), release));
    const second = limiter.acquire('local', single, 'llm', {}).then((release) => (started.push(2), release));
    const releaseFirst = await first;
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(started).toEqual([1]);
    releaseFirst();
    (await second)();
    expect(started).toEqual([1, 2]);
    expect(limiter.inFlight('local')).toBe(0);
  });

  it('never lets recorded tokens pass a window', async () => {
    const clock = new FakeClock();
    const limiter = new Limiter(clock, 60000);
    limiter.record('groq', groq.ceilings, 'llm', { tokens: 7000 });
    clock.time += 10000;
    await limiter.acquire('groq', groq.ceilings, 'llm', { tokens: 1500 });
    expect(clock.sleeps).toEqual([50000]);
  });

  it('refuses a request larger than the per-request cap or a whole window at once', async () => {
    const limiter = new Limiter(new FakeClock());
    const azure = providerDescriptor('azure-speech');
    await expect(limiter.acquire('azure-speech', azure.ceilings, 'tts', { characters: 3200 })).rejects.toMatchObject({
      kind: 'bad-request',
      message: 'azure-speech: one request may carry at most 3,000 characters; this one has 3,200',
    });
    await expect(limiter.acquire('groq', groq.ceilings, 'llm', { tokens: 9000 })).rejects.toMatchObject({
      kind: 'rate-limited',
      message: "groq: this request needs more than the free tier's 8,000 tokens per minute",
      retryAfterMs: 60000,
    });
  });

  it('keeps a provider back after a 429 without a wait, and says it asked us to slow down', async () => {
    const clock = new FakeClock();
    const { fetch } = recordedFetch([{ status: 429, body: '{"error":{"message":"Too many requests"}}' }]);
    const context = new ProviderContext({ vault: new MemoryVault(), fetch, clock, longestWaitMs: 5000 });
    const descriptor = providerDescriptor('deepseek');
    const work = () => context.http.json('deepseek', { url: 'https://api.deepseek.com/chat/completions', body: '{}' });
    await expect(context.call(descriptor, 'llm', {}, undefined, work)).rejects.toMatchObject({ kind: 'rate-limited', status: 429 });
    clock.time += 30000;
    await expect(context.call(descriptor, 'llm', {}, undefined, work)).rejects.toMatchObject({
      message: 'deepseek: the provider asked us to slow down; try again in 30 s',
      retryAfterMs: 30000,
    });
  });

  it('starts a third call only when one of two releases, and an abort takes a waiting call out of the queue', async () => {
    const limiter = new Limiter(new FakeClock());
    const ceilings: Ceilings = { windows: [], concurrency: 2, published: true, source: '' };
    const first = await limiter.acquire('x', ceilings, 'llm', {});
    await limiter.acquire('x', ceilings, 'llm', {});
    const controller = new AbortController();
    const aborted = limiter.acquire('x', ceilings, 'llm', {}, controller.signal);
    let fourthStarted = false;
    const fourth = limiter.acquire('x', ceilings, 'llm', {}).then((release) => ((fourthStarted = true), release));
    controller.abort(new DOMException('stop', 'AbortError'));
    await expect(aborted).rejects.toMatchObject({ name: 'AbortError' });
    await Promise.resolve();
    expect(fourthStarted).toBe(false);
    first();
    first();
    (await fourth)();
    expect(fourthStarted).toBe(true);
    expect(limiter.inFlight('x')).toBe(1);
  });
});

describe('the redactor', () => {
  const key = 'sk-proj-AbCdEf0123456789xyz/+=';
  const redactor = new Redactor();
  redactor.add(`  ${key}  `);
  redactor.add('short12');

  it.each([
    ['a stored key', `failed with ${key} in it`, 'failed with [redacted] in it'],
    ['its percent-encoded form', `url?x=${encodeURIComponent(key)}`, 'url?x=[redacted]'],
    ['a 10-character piece of it', 'the key began AbCdEf0123 and then', 'the key began [redacted] and then'],
    ['a query key of any provider', 'GET /v1/models?alpha=1&KEY=AIzaSyXXXXXXXX&b=2', 'GET /v1/models?alpha=1&KEY=[redacted]&b=2'],
    ['an authorization header text', 'Authorization: Bearer abc.def.ghi', 'Authorization: Bearer [redacted]'],
    ['a quoted x-api-key', '"x-api-key":"sk-ant-xyz"', '"x-api-key":"[redacted]"'],
    ['a 7-character key is not known', 'short12 stays', 'short12 stays'],
  ])('hides %s', (_name, text, expected) => {
    expect(redactor.redact(text)).toBe(expected);
  });

  it('walks values: header members, errors, cycles and bytes', () => {
    const value: Record<string, unknown> = { headers: { Authorization: `Bearer ${key}` }, note: key, bytes: new Uint8Array([1]) };
    value.self = value;
    expect(redactor.redactValue({ ...value, error: new Error(`bad ${key}`) })).toEqual({
      headers: { Authorization: '[redacted]' },
      note: '[redacted]',
      bytes: new Uint8Array([1]),
      self: { headers: { Authorization: '[redacted]' }, note: '[redacted]', bytes: new Uint8Array([1]), self: '[cycle]' },
      error: 'Error: bad [redacted]',
    });
    expect(redactor.leaks(`x ${key}`)).toBe(true);
    expect(redactor.leaks('nothing here')).toBe(false);
  });
});

describe('the provider context', () => {
  it('gives the key placeholder, learns it as a secret, and fails without a key', async () => {
    const context = new ProviderContext({ vault: new MemoryVault(['openai', 'deepseek']), fetch: recordedFetch([]).fetch });
    expect(await context.key(providerDescriptor('openai'))).toBe('DURIRAKEY.openai.DURIRAKEY');
    expect(context.redactor.redact('echo DURIRAKEY.openai.DURIRAKEY')).toBe('echo [redacted]');
    await context.key(providerDescriptor('deepseek'));
    expect(context.redactor.redact('deepseek: DURIRAKEY.deepseek.DURIRAKEY refused')).toBe('deepseek: [redacted] refused');
    expect(await context.key(providerDescriptor('ollama'))).toBe('');
    await expect(context.key(providerDescriptor('groq'))).rejects.toMatchObject({
      kind: 'no-key',
      message: 'groq: no key for Groq: connect the account first',
    });
    await context.vault.set('groq', 'gsk_typed_by_the_user_123');
    expect(context.error('groq', 'auth', 'key gsk_typed_by_the_user_123 refused').message).toBe('groq: key [redacted] refused');
  });

  it('joins a running load of the timed cache and forgets values after a day', async () => {
    const clock = new FakeClock();
    const cache = new TimedCache<number>(clock);
    let loads = 0;
    const load = async () => ++loads;
    const [a, b] = await Promise.all([cache.getOrLoad('k', load), cache.getOrLoad('k', load)]);
    expect([a, b, loads]).toEqual([1, 1, 1]);
    clock.time += 86400000;
    expect(cache.get('k')).toBeUndefined();
    await expect(cache.getOrLoad('k', () => Promise.reject(new Error('down')))).rejects.toThrow('down');
    expect(cache.get('k')).toBeUndefined();
  });
});

describe('the provider HTTP layer', () => {
  const context = (fetch: FetchLike, clock = new FakeClock()) => new ProviderContext({ vault: new MemoryVault(), fetch, clock });

  it('turns unsuccessful answers into provider errors', async () => {
    const { fetch } = recordedFetch([
      { status: 400, body: '{"error":{"type":"invalid_request_error","message":"temperature is not supported"}}' },
      { status: 429, headers: { 'retry-after': '7' }, body: 'slow' },
      { status: 502, headers: { 'content-type': 'text/html' }, body: '<html><body><h1>502 Bad Gateway</h1><hr>nginx</body></html>' },
    ]);
    const http = context(fetch).http;
    const request = { url: 'https://api.openai.com/v1/chat/completions', body: '{}' };
    await expect(http.json('openai', request)).rejects.toMatchObject({
      kind: 'bad-request', status: 400, message: 'openai: invalid_request_error: temperature is not supported (HTTP 400)',
    });
    const limited = (await http.json('openai', request).catch((e) => e)) as ProviderError;
    expect([limited.kind, limited.retryAfterMs, limited.retryable]).toEqual(['rate-limited', 7000, true]);
    await expect(http.json('openai', request)).rejects.toMatchObject({ kind: 'unavailable', message: 'openai: 502 Bad Gateway nginx (HTTP 502)' });
  });

  it('refuses answers past the cap, announced or real, and answers that are not JSON', async () => {
    const big = new Uint8Array(6 * 1024 * 1024).fill(0x20);
    const { fetch } = recordedFetch([
      { headers: { 'content-length': String(10 * 1024 * 1024) }, body: '{}' },
      { body: big },
      { headers: { 'content-type': 'text/html' }, body: '<!doctype html>\n<html>  sign in  </html>' },
    ]);
    const http = context(fetch).http;
    const request = { url: 'https://api.openai.com/x' };
    await expect(http.json('openai', request)).rejects.toMatchObject({ kind: 'malformed', message: 'openai: response too large (10485760 bytes)' });
    await expect(http.json('openai', request)).rejects.toMatchObject({ kind: 'malformed', message: 'openai: response too large (6291456 bytes)' });
    await expect(http.json('openai', request)).rejects.toMatchObject({
      kind: 'malformed', message: 'openai: returned non-JSON (begins: "<!doctype html> <html> sign in </html>")',
    });
  });

  it.each([
    ['an abort', new DOMException('The request was cancelled.', 'AbortError'), 'cancelled', 'openai: the request was cancelled'],
    ['a too-large answer', new ResponseTooLargeError(5242880), 'malformed', 'openai: response too large (over 5242880 bytes)'],
    ['a bridge failure', new TypeError('no connection could be made to http://localhost:8080'), 'network', 'openai: the connection failed: no connection could be made to http://localhost:8080'],
  ])('maps %s of the transport', async (_name, failure, kind, message) => {
    const http = context(async () => Promise.reject(failure)).http;
    await expect(http.raw('openai', { url: 'https://api.openai.com/' })).rejects.toMatchObject({ kind, message });
  });

  it('polls a job until it ends, tolerating three network failures in a row, and gives up after 15 minutes', async () => {
    const clock = new FakeClock();
    const ctx = context(recordedFetch([]).fetch, clock);
    const descriptor = providerDescriptor('replicate');
    const net = () => ctx.error('replicate', 'network', 'down');
    let polls = 0;
    const done = await pollJob(ctx, descriptor, async () => {
      polls++;
      if (polls <= 3) throw net();
      return polls < 6 ? { done: false, status: 'processing' } : { done: true, value: 'ok' };
    });
    expect(done).toBe('ok');
    expect(clock.sleeps).toEqual([1000, 1500, 2250, 3375, 5000]);
    let failures = 0;
    await expect(pollJob(ctx, descriptor, async () => (failures++ < 4 ? Promise.reject(net()) : { done: true }))).rejects.toMatchObject({
      kind: 'network',
    });
    await expect(pollJob(ctx, descriptor, async () => ({ done: false, status: 'starting' }))).rejects.toMatchObject({
      kind: 'unavailable',
      message: 'replicate: the job is still "starting" after 15 minutes; Replicate has not failed it, so it may finish later',
    });
  });

  it('follows only HTTPS addresses on the provider domains', () => {
    const ctx = context(recordedFetch([]).fetch);
    const descriptor = providerDescriptor('replicate');
    expect(checkProviderAddress(ctx, descriptor, 'https://x.replicate.delivery/a.png', ['replicate.delivery'])).toBe('https://x.replicate.delivery/a.png');
    expect(() => checkProviderAddress(ctx, descriptor, 'http://replicate.delivery/a', ['replicate.delivery'])).toThrow(
      'replicate: the provider pointed at an unexpected address (http://replicate.delivery); not following it',
    );
    expect(() => checkProviderAddress(ctx, descriptor, 'https://evilreplicate.delivery/', ['replicate.delivery'])).toThrow(/unexpected address/);
    expect(() => checkProviderAddress(ctx, descriptor, 'not a url')).toThrow('replicate: the provider returned a URL that is not one');
  });
});

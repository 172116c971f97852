import { describe, expect, it } from 'vitest';
import { answerErrorKind, answerErrorText, durationMs, retryAfterMs } from './errors';

describe('the failure text of an answer body', () => {
  it.each([
    ['a text error field', '{"error":"model not found"}', 404, 'model not found'],
    [
      'an error object led by its type',
      '{"error":{"type":"invalid_request_error","message":"max_tokens is too large"}}',
      400,
      'invalid_request_error: max_tokens is too large',
    ],
    ['a code already in the message is not repeated', '{"error":{"code":"rate_limit","message":"rate_limit reached"}}', 429, 'rate_limit reached'],
    ['a numeric code is not a lead', '{"error":{"code":400,"message":"bad thing"}}', 400, 'bad thing'],
    ['a detail text', '{"detail":"Not authenticated"}', 401, 'Not authenticated'],
    ['the first of an errors list', '{"errors":[{"message":"first"},{"message":"second"}]}', 400, 'first'],
    ['a top-level message', '{"message":"  spaced\\n\\tout  "}', 500, 'spaced out'],
    ['a detail object without message as JSON', '{"detail":[{"loc":["body"],"msg":"field required"}]}', 422, '[{"loc":["body"],"msg":"field required"}]'],
    ['an HTML page by its words', '<html><head><title>502 Bad Gateway</title></head><body><h1>Bad</h1></body></html>', 502, '502 Bad Gateway Bad'],
    ['an empty body', '', 503, 'HTTP 503'],
    ['JSON without any field', '{"ok":false}', 500, 'HTTP 500'],
  ])('%s', (_name, body, status, text) => {
    expect(answerErrorText(body, status)).toBe(text);
  });

  it('is cut to 300 characters', () => {
    expect(answerErrorText(`<p>${'word '.repeat(200)}</p>`, 500)).toHaveLength(300);
  });
});

describe('the kind of an answer', () => {
  it.each([
    [400, 'insufficient_quota: You exceeded your current quota', 'billing'],
    [400, 'Your credit balance is too low', 'billing'],
    [402, 'whatever', 'billing'],
    [429, 'Insufficient Balance', 'billing'],
    [403, 'forbidden', 'auth'],
    [401, 'who are you', 'auth'],
    [400, 'API key not valid. Please pass a valid API key.', 'auth'],
    [429, 'slow down', 'rate-limited'],
    [400, 'rejected by content_policy', 'refused'],
    [400, 'flagged by the safety system', 'refused'],
    [500, 'content_policy service failed', 'unavailable'],
    [408, 'timeout', 'unavailable'],
    [503, 'overloaded', 'unavailable'],
    [404, 'no such model', 'bad-request'],
  ] as const)('%i %s is %s', (status, text, kind) => {
    expect(answerErrorKind(status, text)).toBe(kind);
  });
});

describe('the wait of a rate-limited answer', () => {
  const now = Date.parse('2026-12-17T00:00:00Z');
  const h = (pairs: Record<string, string>) => new Headers(pairs);
  it.each([
    ['retry-after-ms', h({ 'retry-after-ms': '250' }), '', 250],
    ['retry-after in seconds', h({ 'retry-after': '7' }), '', 7000],
    ['retry-after as a date', h({ 'retry-after': 'Thu, 17 Dec 2026 00:00:30 GMT' }), '', 30000],
    ['retry-after as a past date', h({ 'retry-after': 'Wed, 16 Dec 2026 23:00:00 GMT' }), '', 0],
    ['x-ratelimit-reset-requests as a duration', h({ 'x-ratelimit-reset-requests': '1m30s' }), '', 90000],
    ['x-ratelimit-reset-tokens in ms', h({ 'x-ratelimit-reset-tokens': '250ms' }), '', 250],
    ['x-ratelimit-reset as a Unix time', h({ 'x-ratelimit-reset': String(now / 1000 + 42) }), '', 42000],
    ['x-ratelimit-reset in seconds', h({ 'x-ratelimit-reset': '3' }), '', 3000],
    ['the body retryDelay', h({}), '{"error":{"details":[{"retryDelay": "12s"}]}}', 12000],
    ['an odd retry-after falls through to the body', h({ 'retry-after': 'soon' }), '{"retryDelay":"2.5s"}', 2500],
    ['nothing said', h({ 'retry-after': 'later' }), '{}', undefined],
  ])('%s', (_name, headers, body, wait) => {
    expect(retryAfterMs(headers, body, now)).toBe(wait);
  });

  it('reads durations of several units', () => {
    expect(durationMs('1h2m3.5s')).toBe(3723500);
    expect(durationMs('20s')).toBe(20000);
    expect(durationMs('2 minutes')).toBeNull();
  });
});

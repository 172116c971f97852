// The one error of every provider call, and the rules that turn an HTTP answer into one.

export type ProviderErrorKind =
  | 'rate-limited'
  | 'unavailable'
  | 'network'
  | 'malformed'
  | 'cancelled'
  | 'bad-request'
  | 'billing'
  | 'auth'
  | 'refused'
  | 'no-key';

export interface ProviderErrorFields {
  status?: number;
  retryAfterMs?: number;
}

export class ProviderError extends Error {
  override readonly name = 'ProviderError';
  readonly kind: ProviderErrorKind;
  readonly provider: string;
  readonly status?: number;
  readonly retryAfterMs?: number;

  /** `text` is the failure without the provider; the caller redacts the whole message first. */
  constructor(provider: string, kind: ProviderErrorKind, message: string, fields: ProviderErrorFields = {}) {
    super(message);
    this.provider = provider;
    this.kind = kind;
    if (fields.status !== undefined) this.status = fields.status;
    if (fields.retryAfterMs !== undefined) this.retryAfterMs = fields.retryAfterMs;
  }

  get retryable(): boolean {
    return this.kind === 'rate-limited' || this.kind === 'unavailable' || this.kind === 'network';
  }
}

export function isProviderError(value: unknown): value is ProviderError {
  return value instanceof ProviderError;
}

export class ResponseTooLargeError extends Error {
  override readonly name = 'ResponseTooLargeError';
  readonly limit: number;
  constructor(limit: number) {
    super(`the answer is longer than ${limit} bytes`);
    this.limit = limit;
  }
}

export const ERROR_TEXT_MAX = 300;

const collapse = (text: string) => text.replace(/\s+/g, ' ').trim();

function messageOf(field: unknown): string | null {
  if (typeof field === 'string') return field === '' ? null : field;
  if (typeof field !== 'object' || field === null || Array.isArray(field)) return null;
  const record = field as Record<string, unknown>;
  if (typeof record.message !== 'string' || record.message === '') return null;
  const code = [record.code, record.status, record.type].find((v) => typeof v === 'string' && /^[A-Za-z_]+$/.test(v)) as
    | string
    | undefined;
  return code && !record.message.includes(code) ? `${code}: ${record.message}` : record.message;
}

/** The readable failure of an answer body, at most 300 characters. */
export function answerErrorText(body: string, status: number): string {
  let text: string;
  let parsed: unknown;
  let isJson = true;
  try {
    parsed = JSON.parse(body);
  } catch {
    isJson = false;
  }
  if (isJson) {
    const record = typeof parsed === 'object' && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
    const errors = Array.isArray(record.errors) ? record.errors[0] : undefined;
    const found = [record.error, record.detail, errors, record.message].map(messageOf).find((m) => m !== null);
    if (found) text = found;
    else if (typeof record.detail === 'object' && record.detail !== null) text = JSON.stringify(record.detail);
    else text = '';
  } else {
    text = body.replace(/<[^>]*>/g, ' ');
  }
  text = collapse(text).slice(0, ERROR_TEXT_MAX);
  return text === '' ? `HTTP ${status}` : text;
}

const BILLING =
  /insufficient[_ ]quota|insufficient[_ ]balance|\bcredits?\b|insufficient[_ ]funds|credit[_ ]balance|quota[_ ]exceeded|payment[_ ]required|out[_ ]of[_ ]credits/i;
const AUTH = /api[_ ]key[_ ]not[_ ]valid|invalid[_ ]api[_ ]key|incorrect[_ ]api[_ ]key|api_key_invalid/i;
const REFUSED = /content[_ ]policy|safety[_ ]system|moderation|nsfw/i;

export function answerErrorKind(status: number, text: string): ProviderErrorKind {
  if (status === 402 || BILLING.test(text)) return 'billing';
  if (status === 401 || status === 403 || AUTH.test(text)) return 'auth';
  if (status === 429) return 'rate-limited';
  if (status < 500 && REFUSED.test(text)) return 'refused';
  if (status === 408 || status >= 500) return 'unavailable';
  return 'bad-request';
}

/** A duration such as 1h2m3.5s, 20s or 250ms in milliseconds, or null. */
export function durationMs(text: string): number | null {
  const trimmed = text.trim();
  if (!/^(\d+(\.\d+)?(ms|h|m|s))+$/.test(trimmed)) return null;
  const unit: Record<string, number> = { h: 3600000, m: 60000, s: 1000, ms: 1 };
  let total = 0;
  for (const [, amount, name] of trimmed.matchAll(/(\d+(?:\.\d+)?)(ms|h|m|s)/g)) total += Number(amount) * unit[name];
  return total;
}

const numberText = (text: string | null): number | null =>
  text !== null && /^\s*\d+(\.\d+)?\s*$/.test(text) ? Number(text) : null;

/** The wait a rate-limited answer asks for, in milliseconds, when it says. */
export function retryAfterMs(headers: Headers, body: string, now: number): number | undefined {
  const ms = numberText(headers.get('retry-after-ms'));
  if (ms !== null) return ms;
  const after = headers.get('retry-after');
  if (after !== null) {
    const seconds = numberText(after);
    if (seconds !== null) return seconds * 1000;
    const date = Date.parse(after);
    if (!Number.isNaN(date)) return Math.max(0, date - now);
  }
  for (const name of ['x-ratelimit-reset-requests', 'x-ratelimit-reset-tokens', 'x-ratelimit-reset']) {
    const value = headers.get(name);
    if (value === null) continue;
    const duration = durationMs(value);
    if (duration !== null) return duration;
    const number = numberText(value);
    if (number !== null) return number > 1e9 ? Math.max(0, number * 1000 - now) : number * 1000;
    break;
  }
  const delay = /"retryDelay"\s*:\s*"([^"]*)"/.exec(body);
  if (delay) {
    const duration = durationMs(delay[1]);
    if (duration !== null) return duration;
  }
  return undefined;
}

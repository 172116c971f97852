// The provider context every adapter receives: key placeholders, the broker around each call, usage
// records with their cost, the hint memory, and a redactor in front of everything logged or thrown.

import type { Capability, ProviderDescriptor } from '../../model/providers/catalogue';
import type { Amounts } from '../../model/providers/ceilings';
import { ProviderError, type ProviderErrorFields, type ProviderErrorKind } from '../../model/providers/errors';
import type { PriceAnswer, Usage } from '../../model/providers/pricing';
import { Redactor } from '../../model/providers/redact';
import type { FetchLike } from './bridge';
import { DEFAULT_COOL_OFF_MS, DEFAULT_LONGEST_WAIT_MS, Limiter } from './broker';
import { ProviderHttp, realClock, type Clock } from './http';
import { keyPlaceholder, type KeyVault } from './vault';

export type LogLevel = 'info' | 'warn';

/** A page log line of the provider code: an upper-case event word and its details. */
export type ProviderLogger = (level: LogLevel, event: string, details: Record<string, unknown>) => void;

export const silentLogger: ProviderLogger = () => {};

export interface UsageRecord {
  provider: string;
  capability: Capability;
  model: string;
  usage: Usage;
  usd: number;
  priceKnown: boolean;
  stage: string;
  at: number;
}

const USAGE_FIELDS = [
  'requests', 'inputTokens', 'outputTokens', 'cacheReadTokens', 'cacheWriteTokens', 'characters', 'images', 'megapixels',
  'audioSeconds', 'neurons',
] as const;

export class UsageMeter {
  readonly records: UsageRecord[] = [];

  add(record: UsageRecord): void {
    this.records.push(record);
  }

  totalUsd(): number {
    return this.records.reduce((sum, r) => sum + r.usd, 0);
  }

  totalUsage(): Usage {
    const total: Usage = {};
    for (const record of this.records) {
      for (const field of USAGE_FIELDS) {
        const value = record.usage[field];
        if (value) total[field] = (total[field] ?? 0) + value;
      }
    }
    return total;
  }
}

export interface CacheStore<T> {
  get(key: string): { value: T; storedAt: number } | undefined;
  set(key: string, entry: { value: T; storedAt: number }): void;
  delete(key: string): void;
}

export const CACHE_LIFETIME_MS = 86400000;

export class TimedCache<T> {
  private readonly loading = new Map<string, Promise<T>>();

  constructor(
    private readonly clock: Clock,
    private readonly store: CacheStore<T> = new Map(),
    private readonly lifetimeMs = CACHE_LIFETIME_MS,
  ) {}

  get(key: string): T | undefined {
    const entry = this.store.get(key);
    if (!entry) return undefined;
    if (this.clock.now() - entry.storedAt >= this.lifetimeMs) {
      this.store.delete(key);
      return undefined;
    }
    return entry.value;
  }

  set(key: string, value: T): void {
    this.store.set(key, { value, storedAt: this.clock.now() });
  }

  getOrLoad(key: string, load: () => Promise<T>): Promise<T> {
    const cached = this.get(key);
    if (cached !== undefined) return Promise.resolve(cached);
    let running = this.loading.get(key);
    if (!running) {
      running = load().then(
        (value) => {
          this.loading.delete(key);
          this.set(key, value);
          return value;
        },
        (failure: unknown) => {
          this.loading.delete(key);
          throw failure;
        },
      );
      this.loading.set(key, running);
    }
    return running;
  }
}

/** Per provider and model, the request parameters the model refused while the page is open. */
export class HintMemory {
  private readonly refused = new Map<string, Set<string>>();

  private static key(provider: string, model: string): string {
    return `${provider}\n${model.trim().toLowerCase()}`;
  }

  has(provider: string, model: string, hint: string): boolean {
    return this.refused.get(HintMemory.key(provider, model))?.has(hint) ?? false;
  }

  learn(provider: string, model: string, hint: string): void {
    const key = HintMemory.key(provider, model);
    let set = this.refused.get(key);
    if (!set) this.refused.set(key, (set = new Set()));
    set.add(hint);
  }
}

/** What `record` needs of an adapter. */
export interface PricedAdapter {
  descriptor: ProviderDescriptor;
  price(capability: Capability, model: string, usage: Usage): PriceAnswer;
}

export interface RecordOptions {
  stage?: string;
  meter?: UsageMeter;
  counted?: Amounts;
}

/** The vault as the context hands it out: every answer and every stored key is known to the redactor. */
class RedactingVault implements KeyVault {
  constructor(
    private readonly inner: KeyVault,
    private readonly redactor: Redactor,
  ) {}
  async get(account: string) {
    const answer = await this.inner.get(account);
    if (answer) this.redactor.add(answer);
    return answer;
  }
  set(account: string, secret: string) {
    this.redactor.add(secret);
    return this.inner.set(account, secret);
  }
  delete(account: string) {
    return this.inner.delete(account);
  }
  has(account: string) {
    return this.inner.has(account);
  }
  toJSON() {
    return 'KeyVault';
  }
}

export interface ContextOptions {
  vault: KeyVault;
  fetch: FetchLike;
  logger?: ProviderLogger;
  clock?: Clock;
  longestWaitMs?: number;
  meter?: UsageMeter;
  stockStore?: CacheStore<unknown>;
}

export class ProviderContext {
  readonly redactor = new Redactor();
  readonly vault: KeyVault;
  readonly clock: Clock;
  readonly http: ProviderHttp;
  readonly limiter: Limiter;
  readonly meter: UsageMeter;
  readonly hints = new HintMemory();
  readonly stockCache: TimedCache<unknown>;
  private readonly logSink: ProviderLogger;

  constructor(options: ContextOptions) {
    this.vault = new RedactingVault(options.vault, this.redactor);
    this.clock = options.clock ?? realClock;
    this.logSink = options.logger ?? silentLogger;
    this.http = new ProviderHttp(options.fetch, this.redactor, this.clock);
    this.limiter = new Limiter(this.clock, options.longestWaitMs ?? DEFAULT_LONGEST_WAIT_MS);
    this.meter = options.meter ?? new UsageMeter();
    this.stockCache = new TimedCache(this.clock, options.stockStore);
  }

  /** Logs through the redactor. */
  readonly logger: ProviderLogger = (level, event, details) => {
    this.logSink(level, event, this.redactor.redactValue(details) as Record<string, unknown>);
  };

  error(provider: string, kind: ProviderErrorKind, message: string, fields?: ProviderErrorFields): ProviderError {
    return this.http.error(provider, kind, message, fields);
  }

  async key(descriptor: ProviderDescriptor): Promise<string> {
    if (!descriptor.keyAccount) return '';
    const answer = (await this.vault.get(descriptor.keyAccount))?.trim();
    if (!answer) throw this.error(descriptor.id, 'no-key', `no key for ${descriptor.title}: connect the account first`);
    return answer;
  }

  /**
   * Runs `work` with the key's placeholder at once: the bridge fills it in, and refuses the request when the
   * vault holds no key. The vault is asked only when the work failed, as a missing key explains that best.
   */
  async withKey<T>(descriptor: ProviderDescriptor, signal: AbortSignal | undefined, work: (key: string, signal: AbortSignal) => Promise<T>): Promise<T> {
    const live = signal ?? new AbortController().signal;
    if (!descriptor.keyAccount) return work('', live);
    try {
      return await work(keyPlaceholder(descriptor.keyAccount), live);
    } catch (failure) {
      if (!live.aborted) await this.key(descriptor);
      throw failure;
    }
  }

  async call<T>(
    descriptor: ProviderDescriptor,
    capability: Capability,
    amounts: Amounts,
    signal: AbortSignal | undefined,
    work: () => Promise<T>,
  ): Promise<T> {
    const release = await this.limiter.acquire(descriptor.id, descriptor.ceilings, capability, amounts, signal);
    try {
      return await work();
    } catch (failure) {
      if (failure instanceof ProviderError && failure.kind === 'rate-limited') {
        this.limiter.coolOff(descriptor.id, descriptor.ceilings, failure.retryAfterMs ?? DEFAULT_COOL_OFF_MS);
      }
      throw failure;
    } finally {
      release();
    }
  }

  record(adapter: PricedAdapter, capability: Capability, model: string, usage: Usage, options: RecordOptions = {}): UsageRecord {
    const { descriptor } = adapter;
    const local = descriptor.connection === 'local';
    const price = adapter.price(capability, model, usage);
    const record: UsageRecord = {
      provider: descriptor.id,
      capability,
      model,
      usage,
      usd: local ? 0 : price.usd,
      priceKnown: price.known,
      stage: options.stage ?? '',
      at: this.clock.now(),
    };
    options.meter?.add(record);
    if (options.meter !== this.meter) this.meter.add(record);
    const counted = options.counted ?? {};
    const less = (value: number, unit: keyof Amounts) => Math.max(0, value - (counted[unit] ?? 0));
    this.limiter.record(descriptor.id, descriptor.ceilings, capability, {
      tokens: less((usage.inputTokens ?? 0) + (usage.outputTokens ?? 0), 'tokens'),
      'audio-seconds': less(usage.audioSeconds ?? 0, 'audio-seconds'),
      characters: less(usage.characters ?? 0, 'characters'),
      neurons: less(usage.neurons ?? 0, 'neurons'),
      images: less(usage.images ?? 0, 'images'),
    });
    const details: Record<string, unknown> = { provider: descriptor.id, capability, model, ...usage, usd: record.usd.toFixed(6) };
    if (!price.known) details.note = 'unknown model, priced as the dearest';
    details.stage = record.stage;
    this.logger('info', 'PROVIDER_USAGE', details);
    return record;
  }
}

export function makeProviderContext(options: ContextOptions): ProviderContext {
  return new ProviderContext(options);
}

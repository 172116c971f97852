// The broker: keeps each provider inside its rate windows and concurrency, and holds it back after it
// asked us to slow down.

import type { Capability, Ceilings } from '../../model/providers/catalogue';
import { grouped, longestWindowMs, waitBefore, windowText, type Amounts, type UsedEntry, type Wait } from '../../model/providers/ceilings';
import { ProviderError } from '../../model/providers/errors';
import type { Clock } from './http';

export const DEFAULT_LONGEST_WAIT_MS = 60000;
export const INTERACTIVE_LONGEST_WAIT_MS = 5000;
export const DEFAULT_COOL_OFF_MS = 60000;

interface ProviderState {
  ceilings: Ceilings;
  entries: UsedEntry[];
  coolOffUntil: number;
  inFlight: number;
  waiting: (() => void)[];
}

export class Limiter {
  private readonly states = new Map<string, ProviderState>();

  constructor(
    private readonly clock: Clock,
    private readonly longestWaitMs = DEFAULT_LONGEST_WAIT_MS,
  ) {}

  entries(provider: string): readonly UsedEntry[] {
    return this.states.get(provider)?.entries ?? [];
  }

  inFlight(provider: string): number {
    return this.states.get(provider)?.inFlight ?? 0;
  }

  async acquire(provider: string, ceilings: Ceilings, capability: Capability, amounts: Amounts, signal?: AbortSignal): Promise<() => void> {
    const state = this.state(provider, ceilings);
    for (const [unit, amount] of Object.entries(amounts)) {
      const cap = ceilings.perRequest?.[unit as keyof Amounts];
      if (cap !== undefined && amount !== undefined && amount > cap) {
        throw new ProviderError(provider, 'bad-request', `${provider}: one request may carry at most ${grouped(cap)} ${unit}; this one has ${grouped(amount)}`);
      }
    }
    const asked: Amounts = { ...amounts, requests: (amounts.requests ?? 0) + 1 };
    // Every check below and the entries it is judged on are settled without a pause between the last
    // check and taking the slot, so calls that interleave never pass a ceiling together.
    let handedOver = false;
    try {
      for (;;) {
        const wait = waitBefore(state.entries, ceilings, state.coolOffUntil, capability, asked, this.clock.now());
        if (wait.ms > 0) {
          this.refuseLongWait(provider, wait);
          await this.clock.sleep(wait.ms, signal);
          continue;
        }
        const full = ceilings.concurrency !== undefined && (state.inFlight >= ceilings.concurrency || state.waiting.length > 0);
        if (!handedOver && full) {
          await this.queue(state, signal);
          handedOver = true;
          continue;
        }
        break;
      }
    } catch (failure) {
      if (handedOver) this.handOn(state);
      throw failure;
    }
    if (!handedOver) state.inFlight++;
    this.add(state, capability, asked);
    let released = false;
    return () => {
      if (released) return;
      released = true;
      this.handOn(state);
    };
  }

  private refuseLongWait(provider: string, wait: Wait): void {
    if (wait.forever && wait.window) {
      throw new ProviderError(provider, 'rate-limited', `${provider}: this request needs more than the free tier's ${windowText(wait.window)}`, {
        retryAfterMs: wait.window.windowMs,
      });
    }
    if (wait.ms > this.longestWaitMs) {
      const seconds = Math.ceil(wait.ms / 1000);
      const text =
        wait.fromCoolOff || !wait.window
          ? `the provider asked us to slow down; try again in ${seconds} s`
          : `the free tier's ${windowText(wait.window)} is used up; try again in ${seconds} s`;
      throw new ProviderError(provider, 'rate-limited', `${provider}: ${text}`, { retryAfterMs: wait.ms });
    }
  }

  /** A waiting call takes the slot over, so no newer call can slip in before it; else the slot is free. */
  private handOn(state: ProviderState): void {
    const next = state.waiting.shift();
    if (next) next();
    else state.inFlight--;
  }

  record(provider: string, ceilings: Ceilings, capability: Capability, amounts: Amounts): void {
    this.add(this.state(provider, ceilings), capability, amounts);
  }

  coolOff(provider: string, ceilings: Ceilings, ms: number): void {
    const state = this.state(provider, ceilings);
    state.coolOffUntil = Math.max(state.coolOffUntil, this.clock.now() + ms);
  }

  private state(provider: string, ceilings: Ceilings): ProviderState {
    let state = this.states.get(provider);
    if (!state) this.states.set(provider, (state = { ceilings, entries: [], coolOffUntil: 0, inFlight: 0, waiting: [] }));
    return state;
  }

  /** Waits until a released call hands its slot over. */
  private queue(state: ProviderState, signal?: AbortSignal): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      if (signal?.aborted) return reject(signal.reason);
      const wake = () => {
        signal?.removeEventListener('abort', onAbort);
        resolve();
      };
      const onAbort = () => {
        const at = state.waiting.indexOf(wake);
        if (at >= 0) state.waiting.splice(at, 1);
        reject(signal?.reason);
      };
      signal?.addEventListener('abort', onAbort, { once: true });
      state.waiting.push(wake);
    });
  }

  private add(state: ProviderState, capability: Capability, amounts: Amounts): void {
    const now = this.clock.now();
    for (const [unit, amount] of Object.entries(amounts)) {
      if (amount) state.entries.push({ at: now, amount, capability, unit: unit as UsedEntry['unit'] });
    }
    const oldest = now - longestWindowMs(state.ceilings);
    state.entries = state.entries.filter((entry) => entry.at > oldest);
  }
}

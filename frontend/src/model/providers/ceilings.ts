// How long a call must wait to stay inside a provider's rate windows, and how a window reads.

import { DAY_MS, HOUR_MS, MINUTE_MS, type Capability, type CeilingUnit, type CeilingWindow, type Ceilings } from './catalogue';

export type Amounts = Partial<Record<CeilingUnit, number>>;

export interface UsedEntry {
  at: number;
  amount: number;
  capability: Capability;
  unit: CeilingUnit;
}

export const grouped = (n: number) => n.toLocaleString('en-US', { maximumFractionDigits: 20 });

export function periodWord(windowMs: number): 'minute' | 'hour' | 'day' | 'month' {
  if (windowMs <= MINUTE_MS) return 'minute';
  if (windowMs <= HOUR_MS) return 'hour';
  if (windowMs <= DAY_MS) return 'day';
  return 'month';
}

/** "50 requests per day". */
export function windowText(window: CeilingWindow): string {
  return `${grouped(window.limit)} ${window.unit} per ${periodWord(window.windowMs)}`;
}

export const applies = (window: CeilingWindow, capability: Capability) => !window.capability || window.capability === capability;

const inWindow = (entry: UsedEntry, window: CeilingWindow, now: number) =>
  entry.unit === window.unit && entry.at > now - window.windowMs && (!window.capability || entry.capability === window.capability);

export function usedIn(entries: readonly UsedEntry[], window: CeilingWindow, now: number): number {
  let sum = 0;
  for (const entry of entries) if (inWindow(entry, window, now)) sum += entry.amount;
  return sum;
}

export interface Wait {
  ms: number;
  forever: boolean;
  window?: CeilingWindow;
  fromCoolOff: boolean;
}

/** The wait before a call of these amounts (one request included) may start. */
export function waitBefore(
  entries: readonly UsedEntry[],
  ceilings: Ceilings,
  coolOffUntil: number,
  capability: Capability,
  amounts: Amounts,
  now: number,
): Wait {
  let wait: Wait = { ms: Math.max(0, coolOffUntil - now), forever: false, fromCoolOff: coolOffUntil > now };
  for (const window of ceilings.windows) {
    if (!applies(window, capability)) continue;
    const c = amounts[window.unit] ?? 0;
    if (c > window.limit) return { ms: Infinity, forever: true, window, fromCoolOff: false };
    const taken = entries.filter((e) => inWindow(e, window, now)).sort((a, b) => a.at - b.at);
    let u = taken.reduce((sum, e) => sum + e.amount, 0);
    const fine = () => u + c <= window.limit && u < window.limit;
    if (fine()) continue;
    let ms = 0;
    for (const entry of taken) {
      u -= entry.amount;
      ms = entry.at + window.windowMs - now;
      if (fine()) break;
    }
    if (ms > wait.ms) wait = { ms, forever: false, window, fromCoolOff: false };
  }
  return wait;
}

export function longestWindowMs(ceilings: Ceilings): number {
  return ceilings.windows.reduce((longest, window) => Math.max(longest, window.windowMs), 0);
}

// How a chart writes its numbers: big values shortened, thousands commas, the unit placed before or
// after, and a pie's shares as whole percentages that add up to 100.

import { pyFormatFixed, pyRound } from '../../py';

const CURRENCIES = new Set(['$', '€', '£', '₹', '¥', 'Rs', 'PKR', 'USD', 'EUR', 'GBP']);
const ATTACHED = new Set(['%', 'x', 'k', 'K', 'M', 'B', 'bn', 'm']);
const SCALED = new Set(['K', 'k', 'M', 'B', 'bn']);

const commas = (digits: string): string => digits.replace(/\B(?=(\d{3})+(?!\d))/g, ',');

function plain(v: number): string {
  if (Number.isInteger(v)) {
    const sign = v < 0 ? '-' : '';
    return sign + commas(pyFormatFixed(Math.abs(v), 0));
  }
  return pyFormatFixed(v, 1);
}

function shortened(v: number): string {
  const a = Math.abs(v);
  const [d, suffix] = a >= 1e9 ? [v / 1e9, 'B'] : a >= 1e6 ? [v / 1e6, 'M'] : [v / 1e3, 'K'];
  const whole = Math.abs(d) >= 100 || Math.abs(d - pyRound(d)) < 0.05;
  return (whole ? pyFormatFixed(pyRound(d), 0) : pyFormatFixed(d, 1)) + suffix;
}

/** A chart value as written on the board with its unit. */
export function formatValue(v: number, unit = ''): string {
  const u = unit.trim();
  const number = Math.abs(v) >= 100000 && !SCALED.has(u) ? shortened(v) : plain(v);
  if (!u) return number;
  if (CURRENCIES.has(u)) return [...u].length === 1 ? u + number : `${u} ${number}`;
  if (ATTACHED.has(u)) return number + u;
  return `${number} ${u}`;
}

/** Whole percentages of positive values by largest remainder, ties to the earlier value. */
export function pieShares(values: readonly number[]): number[] {
  const total = values.reduce((a, b) => a + b, 0);
  if (!(total > 0)) return values.map(() => 0);
  const raw = values.map((v) => (v / total) * 100);
  const shares = raw.map(Math.floor);
  let left = 100 - shares.reduce((a, b) => a + b, 0);
  const order = raw.map((r, i) => [r - Math.floor(r), i] as const).sort((a, b) => b[0] - a[0] || a[1] - b[1]);
  for (const [, i] of order) {
    if (left <= 0) break;
    shares[i] += 1;
    left--;
  }
  return shares;
}

/** The text of each pie wedge's share: its percentage, or its own value when the unit is %. */
export function pieShareTexts(values: readonly number[], unit: string): string[] {
  if (unit.trim() === '%') return values.map((v) => formatValue(v, '%'));
  return pieShares(values).map((s) => `${s}%`);
}

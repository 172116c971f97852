import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import { describe, expect, test } from 'vitest';
import { fromBits, mismatches, sameDouble } from './fixtures/tables';
import { PyRandom } from './index';

interface Stream {
  seed: string;
  random: string[];
  bits: [number[], number[]];
  randrange: [number[], number[]];
  mixed: [string, number | null, string | number][];
}
const streams = JSON.parse(gunzipSync(readFileSync(new URL('./fixtures/random.json.gz', import.meta.url))).toString()) as Stream[];
// Integer seeds are written in decimal, fractional ones as x and the bits of the double.
const seedOf = (seed: string) => (seed.startsWith('x') ? fromBits(seed.slice(1)) : Number(seed));

describe('PyRandom against random.Random', () => {
  test('random() streams for small, huge, negative and fractional seeds', () => {
    expect(mismatches(streams, (s) => {
      const r = new PyRandom(seedOf(s.seed));
      for (const [index, expected] of s.random.entries()) {
        const problem = sameDouble(r.random(), fromBits(expected));
        if (problem) return `draw ${index}: ${problem}`;
      }
      return null;
    })).toEqual([]);
  });

  test('getrandbits(k) and randrange(n) streams', () => {
    expect(mismatches(streams, (s) => {
      let r = new PyRandom(seedOf(s.seed));
      const bits = s.bits[0].map((k) => r.getrandbits(k));
      if (bits.join() !== s.bits[1].join()) return `getrandbits gave ${bits.join()}`;
      r = new PyRandom(seedOf(s.seed));
      const ranges = s.randrange[0].map((n) => r.randrange(n));
      return ranges.join() === s.randrange[1].join() ? null : `randrange gave ${ranges.join()}`;
    })).toEqual([]);
  });

  test('the three draws interleaved on one generator', () => {
    expect(mismatches(streams, (s) => {
      const r = new PyRandom(seedOf(s.seed));
      for (const [index, [kind, arg, expected]] of s.mixed.entries()) {
        const got = kind === 'random' ? r.random() : kind === 'getrandbits' ? r.getrandbits(arg!) : r.randrange(arg!);
        if (kind === 'random' ? sameDouble(got, fromBits(expected as string)) : got !== expected) return `step ${index} (${kind}) gave ${got}`;
      }
      return null;
    })).toEqual([]);
  });

  test('seed 42 starts as the reference does; the sign and fraction of a seed do not count', () => {
    expect(new PyRandom(42).random()).toBe(0.6394267984578837);
    const draws = (seed: number) => Array.from({ length: 5 }, ((r) => () => r.random())(new PyRandom(seed)));
    expect(draws(-5)).toEqual(draws(5));
    expect(draws(2.9)).toEqual(draws(2));
  });

  test('an empty range throws the reference message', () => {
    expect(() => new PyRandom(1).randrange(0)).toThrow('empty range for randrange()');
    expect(() => new PyRandom(1).randrange(-3)).toThrow('empty range for randrange()');
  });
});

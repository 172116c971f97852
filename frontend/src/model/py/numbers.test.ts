import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import { describe, expect, test } from 'vitest';
import { fromBits, mismatches, sameDouble } from './fixtures/tables';
import {
  PyFloat, isPyNumberLike, pyFloat, pyFloorDiv, pyFormatFixed, pyInt, pyMax, pyMin, pyRound, pyRoundTo, pySum, pyToNumber,
} from './index';

type Bits = string;
const table = JSON.parse(gunzipSync(readFileSync(new URL('./fixtures/numbers.json.gz', import.meta.url))).toString()) as {
  round: [Bits, Bits][];
  roundTo: [Bits, number, Bits | null][];
  fixed: [Bits, number, string][];
  floorDiv: [Bits, Bits, Bits | string][];
  sum: [Bits[], Bits][];
  conversions: [string, Bits | null, string | null][];
};

describe('rounding against Python', () => {
  test('round(x) ties to even', () => {
    expect(mismatches(table.round, ([x, expected]) => sameDouble(pyRound(fromBits(x)), fromBits(expected)))).toEqual([]);
  });

  test('round(x, n) rounds the exact binary value, for n from -330 to 340', () => {
    // Python overflows on a few huge values rounded to tens; the page gets an infinity there.
    const rows = table.roundTo.filter((row) => row[2] !== null);
    expect(mismatches(rows, ([x, n, expected]) => sameDouble(pyRoundTo(fromBits(x), n), fromBits(expected!)))).toEqual([]);
  });

  test.each([
    [2.5, 2], [3.5, 4], [-2.5, -2], [-0.5, 0], [0.49999999999999994, 0],
  ])('round(%s) is %s', (x, expected) => {
    expect(pyRound(x)).toBe(expected);
  });

  test.each([
    [2.675, 2, 2.67], [0.125, 2, 0.12], [0.375, 2, 0.38], [1234.5, -1, 1230], [-0.001, 2, -0], [Infinity, 2, Infinity],
  ])('round(%s, %s) is %s', (x, n, expected) => {
    expect(pyRoundTo(x, n)).toBe(expected);
  });

  test('rounding reads float markers and leaves non-finite values alone', () => {
    expect(pyRound(new PyFloat(4.5))).toBe(4);
    expect(pyRoundTo(new PyFloat(0.125), 2)).toBe(0.12);
    expect(pyRound(NaN)).toBeNaN();
    expect(pyRoundTo(NaN, 3)).toBeNaN();
  });
});

describe('fixed-point formatting against Python', () => {
  test("'%.nf' % x, ties to even on the exact value", () => {
    expect(mismatches(table.fixed, ([x, n, expected]) => {
      const ours = pyFormatFixed(fromBits(x), n);
      return ours === expected ? null : `got ${ours}`;
    })).toEqual([]);
  });

  test.each([
    [0.125, 2, '0.12'], [0.375, 2, '0.38'], [-0, 2, '-0.00'], [2.5, 0, '2'], [1e21, 1, '1000000000000000000000.0'],
  ])('%s with %s decimals is %s', (x, n, expected) => {
    expect(pyFormatFixed(x, n)).toBe(expected);
  });
});

describe('arithmetic against Python 3.12', () => {
  test('a // b, and division by zero throws', () => {
    expect(mismatches(table.floorDiv, ([a, b, expected]) => {
      if (expected.length !== 16) {
        try {
          pyFloorDiv(fromBits(a), fromBits(b));
          return 'did not throw';
        } catch (error) {
          return (error as Error).message === expected ? null : `threw ${(error as Error).message}`;
        }
      }
      return sameDouble(pyFloorDiv(fromBits(a), fromBits(b)), fromBits(expected));
    })).toEqual([]);
  });

  // Python 3.11 sums floats plainly: these expected values follow 3.12's compensated step, and the
  // first rows are 3.12's own documented results.
  test('sum() with the compensated step', () => {
    expect(mismatches(table.sum, ([values, expected]) => sameDouble(pySum(values.map(fromBits)), fromBits(expected)))).toEqual([]);
    expect(pySum(Array(10).fill(0.1))).toBe(1);
    expect(pySum([1e100, 1, -1e100])).toBe(1);
    expect(pySum([new PyFloat(1), 2])).toBe(3);
  });

  test('max and min keep the first of equal values and answer with what they were given', () => {
    const one = new PyFloat(1);
    expect(pyMax(one, 1)).toBe(one);
    expect(pyMax(1, one)).toBe(1);
    expect(pyMin(2, new PyFloat(-0.5))).toEqual(new PyFloat(-0.5));
    expect(pyMax(NaN, 1)).toBeNaN();
    expect(pyMax(1, NaN)).toBe(1);
    expect(pyMin(-0, 0)).toBe(-0);
  });
});

describe('float() and int() against Python', () => {
  test('strings: signs, underscores, Unicode digits and spaces, inf and nan', () => {
    expect(mismatches(table.conversions, ([text, float, int]) => {
      const f = pyFloat(text);
      const i = pyInt(text);
      if (float === null ? f !== null : f === null || sameDouble(f, fromBits(float)) !== null) return `float gave ${f}`;
      if (int === null ? i !== null : i !== Number(int)) return `int gave ${i}`;
      return null;
    })).toEqual([]);
  });

  test.each([
    [true, 1, 1], [false, 0, 0], [2.9, 2.9, 2], [-2.9, -2.9, -2], [-0.5, -0.5, 0], [new PyFloat(3), 3, 3],
    [Infinity, Infinity, null], [NaN, NaN, null], [null, null, null], [[1], null, null], [{}, null, null],
  ])('%j converts to float %s and int %s', (value, float, int) => {
    expect(pyFloat(value)).toBe(float);
    expect(pyInt(value)).toBe(int);
  });

  test('number-like values and their doubles', () => {
    expect([1, new PyFloat(1), true, '1', null].map((v) => isPyNumberLike(v))).toEqual([true, true, false, false, false]);
    expect(isPyNumberLike(false, true)).toBe(true);
    expect([2, new PyFloat(-0), true, false].map(pyToNumber)).toEqual([2, -0, 1, 0]);
  });
});

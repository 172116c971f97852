import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import { describe, expect, test } from 'vitest';
import { fromBits, mismatches } from './fixtures/tables';
import {
  PyFloat, type PyValue, isPyDict, pyCompare, pyGet, pyJoinSplit, pyLen, pyLstrip, pyOr, pyOrd, pyRepr, pyReprFloat,
  pyReprStr, pyRstrip, pySlice, pySplit, pyStr, pyStrOrEmpty, pyStrip, pyTruthy, splitWords,
} from './index';

type Tagged = null | boolean | number | string | { f: string } | { d: [string, Tagged][] } | Tagged[];
interface TextCase {
  t: string;
  r: string;
  chars: string | null;
  strip: [string, string, string];
  split: string[];
  len: number;
  slice: [number | null, number | null, string];
  other: string;
  cmp: number;
  ord: number | null;
}
const table = JSON.parse(gunzipSync(readFileSync(new URL('./fixtures/text.json.gz', import.meta.url))).toString()) as {
  floatRepr: [string, string][];
  values: [Tagged, string, string, boolean][];
  texts: TextCase[];
};

/** Python's floats as the page carries them: integral and non-finite ones in a marker. */
function untag(value: Tagged): PyValue {
  if (Array.isArray(value)) return value.map(untag);
  if (value !== null && typeof value === 'object') {
    if ('f' in value) {
      const x = fromBits(value.f);
      return Number.isInteger(x) || !Number.isFinite(x) ? new PyFloat(x) : x;
    }
    return Object.fromEntries(value.d.map(([key, v]) => [key, untag(v)]));
  }
  return value;
}

describe('repr and str against Python', () => {
  test('repr(float): shortest digits, positional from 1e-4 to 1e16', () => {
    expect(mismatches(table.floatRepr, ([x, expected]) => {
      const ours = pyReprFloat(fromBits(x));
      return ours === expected ? null : `got ${ours}`;
    })).toEqual([]);
  });

  test('repr(str): quotes, escapes, categories C and Z, astral characters', () => {
    expect(mismatches(table.texts, (c) => (pyReprStr(c.t) === c.r ? null : `got ${pyReprStr(c.t)}`))).toEqual([]);
  });

  test('repr(), str() and bool() of nested values', () => {
    expect(mismatches(table.values, ([tagged, repr, str, truthy]) => {
      const value = untag(tagged);
      if (pyRepr(value) !== repr) return `repr ${pyRepr(value)}`;
      if (pyStr(value) !== str) return `str ${pyStr(value)}`;
      return pyTruthy(value) === truthy ? null : `bool ${pyTruthy(value)}`;
    })).toEqual([]);
  });

  test.each([
    [1e16, '1e+16'], [1.5e-5, '1.5e-05'], [100, '100.0'], [1e15, '1000000000000000.0'], [-0, '-0.0'], [NaN, 'nan'],
  ])('repr(%s) is %s', (x, expected) => {
    expect(pyReprFloat(x)).toBe(expected);
  });

  test('texts with an apostrophe and no double quote take double quotes; lone surrogates are escaped', () => {
    expect(pyReprStr("it's")).toBe('"it\'s"');
    expect(pyReprStr('it\'s "x"')).toBe("'it\\'s \"x\"'");
    expect(pyReprStr('\ud800a\udfff')).toBe("'\\ud800a\\udfff'");
  });

  test('integral numbers are ints, markers are floats; undefined reads as None', () => {
    expect(pyRepr([1, new PyFloat(1), 1e21, new PyFloat(1e21), -0, 2.5])).toBe('[1, 1.0, 1000000000000000000000, 1e+21, 0, 2.5]');
    expect(pyRepr(undefined)).toBe('None');
    expect(pyStrOrEmpty(0)).toBe('');
    expect(pyStrOrEmpty(new PyFloat(2))).toBe('2.0');
    expect(pyStrOrEmpty('x')).toBe('x');
  });
});

describe('truthiness and dictionaries', () => {
  test.each([
    [null, false], [undefined, false], [0, false], [-0, false], [NaN, true], [new PyFloat(0), false], [new PyFloat(-1), true],
    ['', false], [' ', true], [[], false], [[0], true], [{}, false], [{ a: null }, true],
  ])('bool(%j) is %s', (value, expected) => {
    expect(pyTruthy(value)).toBe(expected);
  });

  test('a or b, dictionary test and get', () => {
    expect(pyOr(0, 'x')).toBe('x');
    expect(pyOr([1], 'x')).toEqual([1]);
    expect([{}, [], new PyFloat(1), null, 'a'].map(isPyDict)).toEqual([true, false, false, false, false]);
    const dict = JSON.parse('{"a": 1, "__proto__": 2}');
    expect([pyGet(dict, 'a'), pyGet(dict, 'b'), pyGet(dict, '__proto__'), pyGet(dict, 'toString'), pyGet([1], '0')]).toEqual([1, undefined, 2, undefined, undefined]);
  });
});

describe('strip, split, length, slicing and order against Python', () => {
  test('strip, lstrip and rstrip with Python whitespace or a set of code points', () => {
    expect(mismatches(table.texts, (c) => {
      const ours = [pyStrip(c.t, c.chars), pyLstrip(c.t, c.chars), pyRstrip(c.t, c.chars)];
      return JSON.stringify(ours) === JSON.stringify(c.strip) ? null : `got ${JSON.stringify(ours)}`;
    })).toEqual([]);
  });

  test('split() and the join of its words', () => {
    expect(mismatches(table.texts, (c) => {
      if (JSON.stringify(pySplit(c.t)) !== JSON.stringify(c.split)) return `got ${JSON.stringify(pySplit(c.t))}`;
      return pyJoinSplit(c.t) === c.split.join(' ') ? null : 'join differs';
    })).toEqual([]);
  });

  test('len, slices, comparison and ord by code point', () => {
    expect(mismatches(table.texts, (c) => {
      if (pyLen(c.t) !== c.len) return `len ${pyLen(c.t)}`;
      const [start, end, slice] = c.slice;
      if (pySlice(c.t, start, end) !== slice) return `slice ${JSON.stringify(pySlice(c.t, start, end))}`;
      if (Math.sign(pyCompare(c.t, c.other)) !== c.cmp) return `compare ${pyCompare(c.t, c.other)}`;
      return (c.ord === null ? Number.isNaN(pyOrd(c.t)) : pyOrd(c.t) === c.ord) ? null : `ord ${pyOrd(c.t)}`;
    })).toEqual([]);
  });

  test('the simple split trims with the host and has no words for a blank text', () => {
    expect(splitWords('  one\u00a0two\n three ')).toEqual(['one', 'two', 'three']);
    expect(splitWords(' \t ')).toEqual([]);
  });
});

import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import { describe, expect, test } from 'vitest';
import { fromBits, mismatches, sameDouble } from './fixtures/tables';
import { PySequenceMatcher } from './index';

interface Pair {
  a: string | string[];
  b: string | string[];
  blocks: [number, number, number][];
  opcodes: [string, number, number, number, number][];
  ratio: string;
  longest: [number, number, number, number, [number, number, number]][];
}
const pairs = JSON.parse(gunzipSync(readFileSync(new URL('./fixtures/matcher.json.gz', import.meta.url))).toString()) as Pair[];

describe('PySequenceMatcher against difflib (autojunk off)', () => {
  test('matching blocks, opcodes and ratio of texts (by code point) and word lists', () => {
    expect(mismatches(pairs, (pair) => {
      const matcher = new PySequenceMatcher(pair.a, pair.b);
      const blocks = matcher.getMatchingBlocks().map((m) => [m.a, m.b, m.size]);
      if (JSON.stringify(blocks) !== JSON.stringify(pair.blocks)) return `blocks ${JSON.stringify(blocks)}`;
      if (JSON.stringify(matcher.getOpcodes()) !== JSON.stringify(pair.opcodes)) return `opcodes ${JSON.stringify(matcher.getOpcodes())}`;
      return sameDouble(matcher.ratio(), fromBits(pair.ratio));
    })).toEqual([]);
  });

  test('longest matches inside sub-ranges', () => {
    expect(mismatches(pairs, (pair) => {
      const matcher = new PySequenceMatcher(pair.a, pair.b);
      for (const [alo, ahi, blo, bhi, expected] of pair.longest) {
        const m = matcher.findLongestMatch(alo, ahi, blo, bhi);
        if ([m.a, m.b, m.size].join() !== expected.join()) return `(${alo}, ${ahi}, ${blo}, ${bhi}) gave ${[m.a, m.b, m.size]}`;
      }
      return null;
    })).toEqual([]);
  });

  test('nothing in common gives the sentinel alone; two empty sequences are alike', () => {
    const apart = new PySequenceMatcher('abc', 'xyz');
    expect(apart.getMatchingBlocks()).toEqual([{ a: 3, b: 3, size: 0 }]);
    expect(apart.ratio()).toBe(0);
    expect(new PySequenceMatcher([], []).ratio()).toBe(1);
    expect(new PySequenceMatcher([], []).getOpcodes()).toEqual([]);
  });
});

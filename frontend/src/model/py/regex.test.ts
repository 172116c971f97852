import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import { describe, expect, test } from 'vitest';
import { mismatches } from './fixtures/tables';
import { PyTester, pyRegex } from './index';

const table = JSON.parse(gunzipSync(readFileSync(new URL('./fixtures/json.json.gz', import.meta.url))).toString()) as {
  regex: [string, string, [number, number][]][];
};

describe('Python patterns on the page', () => {
  test('matches of Unicode \\w, \\d, \\s, \\b and their negations, classes, named groups and escapes as re.finditer finds them', () => {
    expect(mismatches(table.regex, ([pattern, text, spans]) => {
      const ours = [...text.matchAll(pyRegex(pattern, 'g'))].map((m) => [m.index, m.index + m[0].length]);
      return JSON.stringify(ours) === JSON.stringify(spans) ? null : `got ${JSON.stringify(ours)}`;
    })).toEqual([]);
  });

  test('a tester finds a match where re.search does, on ASCII texts and any other', () => {
    const ascii = (text: string) => [...text].every((ch) => ch.charCodeAt(0) < 0x80);
    expect(table.regex.some(([, text]) => ascii(text))).toBe(true);
    expect(table.regex.some(([, text]) => !ascii(text))).toBe(true);
    expect(mismatches(table.regex, ([pattern, text, spans]) => {
      const found = new PyTester(pattern).test(text);
      return found === spans.length > 0 ? null : `found ${found}`;
    })).toEqual([]);
  });

  test.each([
    ['\\bcaf\\b', 'a café', false], ['\\bcaf\\b', 'a CAF.', true], ['\\bhi\\b', 'Hi_there', false], ['\\bhi\\b', 'oh, HI!', true],
    ['x\\B', 'xé', true], ['x\\B', 'x.', false], ['\\w+ \\W', 'é !', true], ['[\\w]\\d', '_7', true],
  ])('case-insensitively, %s is in %j: %s', (pattern, text, found) => {
    expect(new PyTester(pattern, 'i').test(text)).toBe(found);
    expect(pyRegex(pattern, 'i').test(text)).toBe(found);
  });

  test('flags are kept and Unicode mode is added', () => {
    const regex = pyRegex('^\\w+$', 'im');
    expect(regex.flags).toBe('imu');
    expect('x\nÉté'.match(new RegExp(regex.source, 'gmu'))).toEqual(['x', 'Été']);
    expect(pyRegex('a', 'u').flags).toBe('u');
  });
});

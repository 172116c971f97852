import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import { describe, expect, test } from 'vitest';
import { mismatches } from './fixtures/tables';
import { pyRegex } from './index';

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

  test('flags are kept and Unicode mode is added', () => {
    const regex = pyRegex('^\\w+$', 'im');
    expect(regex.flags).toBe('imu');
    expect('x\nÉté'.match(new RegExp(regex.source, 'gmu'))).toEqual(['x', 'Été']);
    expect(pyRegex('a', 'u').flags).toBe('u');
  });
});

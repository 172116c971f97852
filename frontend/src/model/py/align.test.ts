import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import { describe, expect, test } from 'vitest';
import { mismatches } from './fixtures/tables';
import { alignWindowed, isNoSpaceLanguage, tokenKey, tokenize } from './index';

const table = JSON.parse(gunzipSync(readFileSync(new URL('./fixtures/align.json.gz', import.meta.url))).toString()) as {
  tokens: [string, string | null, boolean, [number, number, string][]][];
  vocab: string[];
  alignments: [string, string, number[]][];
};
const words = (letters: string) => Array.from(letters, (ch) => table.vocab[ch.charCodeAt(0) - 97]!);

describe('word keys and tokens against the routine written out in Python', () => {
  test('no-space test and tokens with their UTF-16 offsets and keys', () => {
    expect(mismatches(table.tokens, ([text, language, noSpace, tokens]) => {
      if (isNoSpaceLanguage(language, text) !== noSpace) return `no-space ${!noSpace}`;
      const ours = tokenize(text, language).map((t) => [t.start, t.end, t.key]);
      return JSON.stringify(ours) === JSON.stringify(tokens) ? null : `got ${JSON.stringify(ours)}`;
    })).toEqual([]);
  });

  test.each([
    ['Straße', 'strasse'], ['ΟΔΟΣ', 'οδοσ'], ['naïve!', 'naive'], ['ﬁne', 'fine'], ['Ｆｕｌｌ', 'full'], ['—', ''], ['x_y', 'x_y'],
  ])('the key of %s is %s', (word, key) => {
    expect(tokenKey(word)).toBe(key);
  });

  test.each([
    ['zh-TW', '', true], [' JA ', '', true], ['en', 'hello', false], [null, '東京タワー is tall', true], [null, '東 is a word', false],
    [undefined, '   ', false],
  ])('language %j with %j is no-space: %s', (language, text, expected) => {
    expect(isNoSpaceLanguage(language, text)).toBe(expected);
  });
});

describe('windowed alignment', () => {
  test('pairs of random scripts and hearings, one window to several, as the routine in Python gives them', () => {
    expect(mismatches(table.alignments, ([a, b, flat]) => {
      const ours = alignWindowed(words(a), words(b)).flat();
      return ours.join() === flat.join() ? null : `got ${ours.slice(0, 40).join()}…`;
    }, 4)).toEqual([]);
  });

  test('a lone match of a short word is not paired; inside a longer block it is', () => {
    expect(alignWindowed(['we', 'narration'], ['on', 'we', 'x'])).toEqual([]);
    expect(alignWindowed(['we', 'go'], ['we', 'go'])).toEqual([[0, 0], [1, 1]]);
    expect(alignWindowed([], ['a'])).toEqual([]);
  });
});

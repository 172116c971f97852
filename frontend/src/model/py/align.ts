// Word keys, tokens and a windowed alignment of two key sequences on the sequence matcher, for pairing
// a script's words with the words heard in its narration.

import { PySequenceMatcher } from './sequenceMatcher';

/** Languages written without spaces between words. */
const NO_SPACE_LANGUAGES = new Set(['zh', 'zh-cn', 'zh-tw', 'zh-hk', 'yue', 'ja', 'th', 'lo', 'km', 'my']);
const NO_SPACE_SCRIPT = /[\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\u0e00-\u0e7f\u0e80-\u0eff\u1780-\u17ff\u1000-\u109f]/u;
const SAMPLE_CODE_POINTS = 400;
const NO_SPACE_SHARE = 0.3;

/** Whether words are single characters: by the language code, else by the script of the text's start. */
export function isNoSpaceLanguage(language?: string | null, text?: string | null): boolean {
  const code = (language ?? '').trim().toLowerCase();
  if (code && (NO_SPACE_LANGUAGES.has(code) || NO_SPACE_LANGUAGES.has(code.split('-')[0]!))) return true;
  if (!text) return false;
  const sample = Array.from(text).slice(0, SAMPLE_CODE_POINTS).filter((ch) => !/\s/u.test(ch));
  if (sample.length === 0) return false;
  return sample.filter((ch) => NO_SPACE_SCRIPT.test(ch)).length > sample.length * NO_SPACE_SHARE;
}

/** The form words are matched in: compatibility-decomposed, no marks, letters, digits and _ only, lower case. */
export function tokenKey(word: string): string {
  return word.normalize('NFKD').replace(/\p{M}/gu, '').replace(/[^\p{L}\p{N}_]/gu, '').toLowerCase()
    .replaceAll('ß', 'ss').replaceAll('ς', 'σ');
}

export interface Token {
  /** UTF-16 offsets into the text. */
  start: number;
  end: number;
  key: string;
}

/** The text's words (each character in a no-space text), without those whose key is empty. */
export function tokenize(text: string, language?: string | null): Token[] {
  const tokens: Token[] = [];
  const pattern = isNoSpaceLanguage(language, text) ? /[^]/gu : /\S+/gu;
  for (const match of text.matchAll(pattern)) {
    const key = tokenKey(match[0]);
    if (key) tokens.push({ start: match.index, end: match.index + match[0].length, key });
  }
  return tokens;
}

const WINDOW = 320;

/** Pairs [index in a, index in b] of equal keys, increasing in both, found window by window. */
export function alignWindowed(a: readonly string[], b: readonly string[]): [number, number][] {
  const r = a.length;
  const i = b.length;
  if (r === 0 || i === 0) return [];
  const ratio = i / r;
  let pairs: [number, number][] = [];
  let s = 0;
  let c = 0;
  while (s < r && c < i) {
    const l = Math.min(r, s + WINDOW);
    const u = Math.trunc((l - s) * ratio * 1.35) + 48;
    const d = Math.min(i, c + u);
    const matcher = new PySequenceMatcher(a.slice(s, l), b.slice(c, d));
    let added: [number, number] | null = null;
    for (const block of matcher.getMatchingBlocks()) {
      if (block.size === 0) continue;
      // A lone match of a short word is too likely to be chance.
      if (block.size === 1 && Array.from(a[s + block.a]!).length < 4) continue;
      for (let k = 0; k < block.size; k += 1) {
        const pair: [number, number] = [s + block.a + k, c + block.b + k];
        const last = pairs[pairs.length - 1];
        if (!last || (pair[0] > last[0] && pair[1] > last[1])) {
          pairs.push(pair);
          added = pair;
        }
      }
    }
    if (l >= r) break;
    if (!added) {
      c = Math.min(i, c + Math.trunc((l - s) * ratio));
      s = l;
      continue;
    }
    const [p, m] = added;
    const h = Math.min(24, Math.floor((l - s) / 4));
    const g = Math.max(p + 1, l - h);
    const e = m + 1 + Math.trunc((g - p - 1) * ratio);
    pairs = pairs.filter((pair) => pair[0] < g);
    s = g;
    const kept = pairs[pairs.length - 1];
    c = Math.min(i, Math.max(e, kept ? kept[1] + 1 : 0));
  }
  return pairs;
}

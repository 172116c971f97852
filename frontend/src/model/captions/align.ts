// Aligning a text with timed words: the text carries punctuation and capitals, the timed words carry
// the times. An edit-distance walk pairs them; unpaired text words share the time around them.

import type { SecondsWord } from './captionClips';

/** The form words are compared in: compatibility-decomposed, lower case, letters and digits only. */
export function normalForm(word: string): string {
  return word.normalize('NFKD').toLowerCase().replace(/[^\p{L}\p{N}]/gu, '');
}

type Step = { kind: 'pair'; word: number; token: number } | { kind: 'word'; word: number } | { kind: 'token'; token: number };

function steps(words: readonly string[], tokens: readonly string[]): Step[] {
  const w = words.length;
  const t = tokens.length;
  const cost = (i: number, j: number) => (words[i] === tokens[j] ? 0 : 1);
  const table: Uint32Array[] = Array.from({ length: w + 1 }, () => new Uint32Array(t + 1));
  for (let i = 0; i <= w; i += 1) table[i]![0] = i;
  for (let j = 0; j <= t; j += 1) table[0]![j] = j;
  for (let i = 1; i <= w; i += 1) {
    for (let j = 1; j <= t; j += 1) {
      table[i]![j] = Math.min(table[i - 1]![j - 1]! + cost(i - 1, j - 1), table[i - 1]![j]! + 1, table[i]![j - 1]! + 1);
    }
  }
  const out: Step[] = [];
  let i = w;
  let j = t;
  while (i > 0 || j > 0) {
    const here = table[i]![j]!;
    if (i > 0 && j > 0 && here === table[i - 1]![j - 1]! + cost(i - 1, j - 1)) {
      out.push({ kind: 'pair', word: i - 1, token: j - 1 });
      i -= 1;
      j -= 1;
    } else if (i > 0 && here === table[i - 1]![j]! + 1) {
      out.push({ kind: 'word', word: i - 1 });
      i -= 1;
    } else {
      out.push({ kind: 'token', token: j - 1 });
      j -= 1;
    }
  }
  return out.reverse();
}

const LEADING = /^[^\p{L}\p{N}]*/u;
const TRAILING = /[^\p{L}\p{N}]*$/u;

/** The text's words at the timed words' times, in seconds. */
export function alignText(text: string, timed: readonly SecondsWord[]): SecondsWord[] {
  const words = timed.map((w) => ({ ...w, text: w.text.trim() })).filter((w) => w.text !== '');
  const tokens = text.split(/\s+/u).filter((t) => t !== '');
  const out: { text: string; start: number; end: number }[] = [];
  const waiting: string[] = [];
  let prefix = '';

  const emit = (wordText: string, start: number, end: number) => {
    out.push({ text: prefix + wordText, start, end });
    prefix = '';
  };
  const placeWaiting = (until: number) => {
    if (waiting.length === 0) return;
    const from = out.length === 0 ? until : out.at(-1)!.end;
    const each = Math.max(0, until - from) / waiting.length;
    waiting.forEach((token, k) => emit(token, from + k * each, from + (k + 1) * each));
    waiting.length = 0;
  };
  const timedOut = (wordText: string, w: SecondsWord) => {
    placeWaiting(w.start);
    emit(wordText, w.start, w.end);
  };

  for (const step of steps(words.map((w) => normalForm(w.text)), tokens.map(normalForm))) {
    if (step.kind === 'pair') {
      const token = tokens[step.token]!;
      const w = words[step.word]!;
      const same = normalForm(token) === normalForm(w.text);
      timedOut(same ? token : LEADING.exec(token)![0] + w.text + TRAILING.exec(token)![0], w);
    } else if (step.kind === 'word') {
      const w = words[step.word]!;
      timedOut(w.text, w);
    } else {
      const token = tokens[step.token]!;
      if (normalForm(token) !== '') waiting.push(token);
      else if (waiting.length > 0) waiting[waiting.length - 1] += token;
      else if (out.length > 0) out.at(-1)!.text += token;
      else prefix += token;
    }
  }
  const last = out.at(-1)?.end ?? 0;
  for (const token of waiting) emit(token, last, last);
  return out;
}

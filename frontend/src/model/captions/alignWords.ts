// Aligning recognised text (with its punctuation and capitals) to the recogniser's timed words (with
// their times), by the edit distance between the two in a normal form.

export interface TimedWord {
  readonly text: string;
  readonly start: number;
  readonly end: number;
}

/** A part as it was heard: where it starts in the sequence (seconds), its text and its timed words. */
export interface RecognisedPart {
  readonly offset: number;
  readonly text: string;
  readonly words: readonly TimedWord[];
}

/** Compatibility decomposition, lower case, letters and digits only. */
export const normalForm = (text: string) => text.normalize('NFKD').toLowerCase().replace(/[^\p{L}\p{N}]/gu, '');

const LEADING = /^[^\p{L}\p{N}]*/u;
const TRAILING = /[^\p{L}\p{N}]*$/u;

type Step = 'match' | 'swap' | 'word' | 'token';

function steps(tokens: readonly string[], words: readonly string[]): Step[] {
  const n = tokens.length;
  const m = words.length;
  const table = Array.from({ length: n + 1 }, (_, i) => Int32Array.from({ length: m + 1 }, (_, j) => (i === 0 ? j : j === 0 ? i : 0)));
  const cost = (i: number, j: number) => (tokens[i] === words[j] ? 0 : 1);
  for (let i = 1; i <= n; i += 1) {
    for (let j = 1; j <= m; j += 1) {
      table[i][j] = Math.min(table[i - 1][j - 1] + cost(i - 1, j - 1), table[i][j - 1] + 1, table[i - 1][j] + 1);
    }
  }
  const out: Step[] = [];
  let i = n;
  let j = m;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && table[i][j] === table[i - 1][j - 1] + cost(i - 1, j - 1)) {
      out.push(cost(i - 1, j - 1) === 0 ? 'match' : 'swap');
      i -= 1;
      j -= 1;
    } else if (j > 0 && table[i][j] === table[i][j - 1] + 1) {
      out.push('word');
      j -= 1;
    } else {
      out.push('token');
      i -= 1;
    }
  }
  return out.reverse();
}

/** The text's tokens at the timed words' times; words and times in seconds within the part. */
export function alignWords(text: string, timed: readonly TimedWord[]): TimedWord[] {
  const words = timed.map((w) => ({ ...w, text: w.text.trim() })).filter((w) => w.text !== '');
  const tokens = text.split(/\s+/).filter((t) => t !== '');
  const out: { text: string; start: number; end: number }[] = [];
  const waiting: string[] = [];
  let prefix = '';
  const emit = (word: string, start: number, end: number) => {
    out.push({ text: prefix + word, start, end });
    prefix = '';
  };
  /** Places the waiting tokens evenly in the time before the next timed word. */
  const placeWaiting = (before: number) => {
    if (waiting.length === 0) return;
    const from = out.length > 0 ? out[out.length - 1].end : before;
    const share = Math.max(0, before - from) / waiting.length;
    waiting.forEach((token, k) => emit(token, from + k * share, from + (k + 1) * share));
    waiting.length = 0;
  };
  let i = 0;
  let j = 0;
  const normalTokens = tokens.map(normalForm);
  for (const step of steps(normalTokens, words.map((w) => normalForm(w.text)))) {
    if (step === 'token') {
      const token = tokens[i];
      if (normalTokens[i] === '') {
        if (waiting.length > 0) waiting[waiting.length - 1] += token;
        else if (out.length > 0) out[out.length - 1].text += token;
        else prefix += token;
      } else {
        waiting.push(token);
      }
      i += 1;
      continue;
    }
    const word = words[j];
    placeWaiting(word.start);
    if (step === 'match') emit(tokens[i], word.start, word.end);
    else if (step === 'swap') emit(LEADING.exec(tokens[i])![0] + word.text + TRAILING.exec(tokens[i])![0], word.start, word.end);
    else emit(word.text, word.start, word.end);
    if (step !== 'word') i += 1;
    j += 1;
  }
  const last = out.length > 0 ? out[out.length - 1].end : 0;
  for (const token of waiting) emit(token, last, last);
  return out;
}

/** Every part aligned and moved to sequence seconds, in an order that never goes back in time. */
export function placeRecognised(parts: readonly RecognisedPart[]): TimedWord[] {
  const placed: TimedWord[] = [];
  for (const part of parts) {
    for (const word of alignWords(part.text, part.words)) {
      const previous = placed.at(-1);
      let start = Math.max(0, word.start) + part.offset;
      if (previous !== undefined) start = Math.max(start, previous.start);
      const end = Math.max(Math.max(0, word.end) + part.offset, start);
      placed.push({ text: word.text, start, end });
    }
  }
  return placed;
}

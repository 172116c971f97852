// Splitting timed words into on-screen cards: a few words each, closed at sentence ends, kept under
// a character and time budget, and broken after a clause where that reads better.

export interface TimedWord {
  readonly text: string;
  /** Seconds within the clip. */
  readonly start: number;
  readonly end: number;
}

export interface Card {
  readonly words: readonly TimedWord[];
  readonly start: number;
  readonly end: number;
}

const CLOSERS = /["')\]}”’]+$/u;
const SENTENCE_ENDS = new Set(['.', '!', '?', '۔', '؟', '।', '。', '！', '？', '…']);
const CLAUSE_ENDS = new Set([',', ';', ':', '،', '؛', '、', '，', '—', '–']);
const ABBREVIATIONS = new Set(['mr', 'mrs', 'ms', 'dr', 'prof', 'st', 'vs', 'etc', 'inc', 'ltd', 'co', 'jr', 'sr', 'approx', 'est', 'fig', 'no', 'vol']);

const trimmed = (word: string) => word.replace(CLOSERS, '');
const lastChar = (text: string) => Array.from(text).at(-1) ?? '';

export function endsSentence(word: string): boolean {
  const w = trimmed(word);
  const last = lastChar(w);
  if (!SENTENCE_ENDS.has(last)) return false;
  if (last !== '.') return true;
  const bare = w.replace(/\.+$/, '');
  return !(bare === '' || bare.includes('.') || Array.from(bare).length === 1 || ABBREVIATIONS.has(bare.toLowerCase()));
}

export const endsClause = (word: string) => CLAUSE_ENDS.has(lastChar(trimmed(word)));

const chars = (text: string) => Array.from(text).length;
const cardLength = (words: readonly TimedWord[]) => words.reduce((n, w) => n + chars(w.text) + 1, 0);

function card(words: readonly TimedWord[]): Card {
  return { words, start: words[0]!.start, end: Math.max(...words.map((w) => w.end)) };
}

/** Cards of at most n words and about m characters, each at most 2.5 seconds where the words allow. */
export function splitCards(words: readonly TimedWord[], n: number, mChars: number): Card[] {
  const m = n === 1 ? 999 : mChars;
  const cards: TimedWord[][] = [];
  let current: TimedWord[] = [];
  const close = () => {
    if (current.length > 0) cards.push(current);
    current = [];
  };
  for (const word of words) {
    if (current.length > 0 && cardLength(current) + chars(word.text) > m) close();
    current.push(word);
    if (endsSentence(word.text)) {
      close();
      continue;
    }
    const long = current.at(-1)!.end - current[0]!.start >= 2.5;
    if (current.length >= n || long || (cardLength(current) >= m && current.length > 1)) {
      const k = current.length;
      if (k > 2 && !endsClause(current[k - 1]!.text) && endsClause(current[k - 2]!.text)) {
        const last = current.pop()!;
        close();
        current = [last];
      }
      close();
    }
  }
  close();
  const k = cards.length;
  if (k >= 2) {
    const last = cards[k - 1]!;
    const before = cards[k - 2]!;
    const joined = `${before.map((w) => w.text).join(' ')} ${last[0]!.text}`;
    if (last.length === 1 && before.length < n && !endsSentence(before.at(-1)!.text) && chars(joined) <= m + 6) {
      cards.splice(k - 2, 2, [...before, ...last]);
    }
  }
  return cards.map(card);
}

// Judging a narration take by ear: how much of the script was heard, whether the take runs far too
// long or short, which short stray words the voice added; the paragraph that tells the user; and the
// time left of a running step.

import { alignWindowed, pyFormatFixed, pyRound, PySequenceMatcher, tokenize, tokenKey } from '../py';
import { spokenSeconds } from './script';
import { durationText } from '../sound/recording';
import { mergeSpans, type HeardWord, type Span } from './takeSound';

export type Verdict = 'good' | 'missing-words' | 'too-long' | 'too-short';

export interface TakeCheck {
  readonly verdict: Verdict;
  /** Share of the script's words heard, 0…1. */
  readonly heard: number;
  readonly seconds: number;
  readonly expectedSeconds: number;
  /** Stray words the voice added, widened a little and merged. */
  readonly phantoms: readonly Span[];
}

/** A phrase an own recording says that the script does not. */
export interface ExtraPhrase {
  readonly text: string;
  readonly start: number;
  readonly end: number;
}

/** The narration take a studio keeps in its draft. */
export interface Take {
  readonly mediaId: string;
  readonly seconds: number;
  readonly words: readonly HeardWord[];
  readonly verdict: Verdict;
  readonly heard: number;
  readonly expectedSeconds: number;
  readonly cutSeconds: number;
  readonly tries: 1 | 2;
  readonly guessed?: readonly string[];
  readonly extra?: readonly ExtraPhrase[];
}

export interface CheckRequest {
  readonly script: string;
  readonly words: readonly HeardWord[];
  readonly seconds: number;
  readonly language?: string;
  readonly expectedSeconds?: number;
}

/** The keys the script and the heard words are compared by; numbers are left out, as a voice may read them either way. */
export function wordKeys(text: string, language?: string): string[] {
  return tokenize(text, language).map((t) => t.key).filter((key) => !/^\p{Nd}+$/u.test(key));
}

/** Lower case, letters, digits and underscores only. */
const plain = (word: string) => word.toLowerCase().replace(/[^\p{L}\p{N}_]/gu, '');

/** A phantom may be at most this many words… */
const PHANTOM_WORDS = 2;
/** …of at most this many letters… */
const PHANTOM_LETTERS = 10;
/** …lasting at most this long (seconds)… */
const PHANTOM_SECONDS = 1.2;
/** …between two matching runs of at least this many words. */
const PHANTOM_RUN = 2;
/** A script word this similar to it nearby means it is the script's word misheard, not a stray one. */
const SIMILAR = 0.6;
/** Below this many heard or script words nothing is taken for a stray word. */
const PHANTOM_LEAST = 8;
/** Seconds a cut reaches past a stray word on each side. */
export const PHANTOM_MARGIN = 0.02;

/** Short stray words the voice added between runs of the script, as widened and merged spans. */
export function findPhantoms(script: string, words: readonly HeardWord[]): Span[] {
  const heard = words
    .filter((w) => Number.isFinite(w.start) && Number.isFinite(w.end))
    .map((w) => ({ key: plain(w.word), start: w.start, end: w.end }))
    .filter((w) => w.key !== '');
  const said = script.split(/\s+/u).map(plain).filter((w) => w !== '');
  if (heard.length < PHANTOM_LEAST || said.length < PHANTOM_LEAST) return [];
  const codes = new PySequenceMatcher(heard.map((w) => w.key), said).getOpcodes();
  const spans: Span[] = [];
  codes.forEach(([tag, i1, i2, j1], k) => {
    if (tag !== 'delete' || i2 - i1 > PHANTOM_WORDS) return;
    const letters = heard.slice(i1, i2).map((w) => w.key).join('');
    if (letters.length < 1 || letters.length > PHANTOM_LETTERS || /\p{N}/u.test(letters)) return;
    const start = heard[i1].start;
    const end = heard[i2 - 1].end;
    if (!(end - start > 0 && end - start <= PHANTOM_SECONDS)) return;
    const run = (code: (typeof codes)[number] | undefined) => code !== undefined && code[0] === 'equal' && code[2] - code[1] >= PHANTOM_RUN;
    if (!run(codes[k - 1]) || !run(codes[k + 1])) return;
    const near = said.slice(Math.max(0, j1 - 2), j1 + 2);
    if (near.some((w) => new PySequenceMatcher(letters, w).ratio() >= SIMILAR)) return;
    spans.push({ start: Math.max(0, start - PHANTOM_MARGIN), end: end + PHANTOM_MARGIN });
  });
  return mergeSpans(spans);
}

/** How a take compares with its script. */
export function checkTake({ script, words, seconds, language = 'en', expectedSeconds }: CheckRequest): TakeCheck {
  const expected = expectedSeconds ?? spokenSeconds(script, language);
  const scriptKeys = wordKeys(script, language);
  const heardKeys = wordKeys(words.map((w) => w.word).join(' '), language);
  const heard = scriptKeys.length === 0 ? 1 : alignWindowed(scriptKeys, heardKeys).length / scriptKeys.length;
  const verdict: Verdict =
    seconds > 2.2 * expected + 0.8 ? 'too-long' : seconds < 0.4 * expected ? 'too-short' : heard < 0.85 ? 'missing-words' : 'good';
  return { verdict, heard, seconds, expectedSeconds: expected, phantoms: findPhantoms(script, words) };
}

/**
 * The phrases an own recording says between two script words: wherever consecutive script keys were
 * heard more than one word apart, the heard words between them.
 */
export function extraPhrases(script: string, words: readonly HeardWord[], language = 'en'): ExtraPhrase[] {
  const heard = words.map((word) => ({ key: tokenKey(word.word), word })).filter((h) => h.key !== '');
  const pairs = alignWindowed(tokenize(script, language).map((t) => t.key), heard.map((h) => h.key));
  const extra: ExtraPhrase[] = [];
  for (let k = 1; k < pairs.length; k += 1) {
    const [a0, b0] = pairs[k - 1];
    const [a1, b1] = pairs[k];
    if (a1 !== a0 + 1 || b1 - b0 <= 1) continue;
    const between = heard.slice(b0 + 1, b1).map((h) => h.word);
    extra.push({ text: between.map((w) => w.word).join(' '), start: between[0].start, end: between.at(-1)!.end });
  }
  return extra;
}

const AGAIN = 'Listen to it in the project before you use it, or make it again.';

const percent = (share: number) => `${pyRound(share * 100)}%`;

/** One paragraph on a take for the user; `thing` is what was read, "script" unless given. */
export function takeSummary(take: Take, thing = 'script'): string {
  const length = durationText(take.seconds);
  const twice = take.tries === 2 ? ', made twice' : '';
  let text: string;
  switch (take.verdict) {
    case 'good':
      text = `Heard ${percent(take.heard)} of the ${thing} in the take, ${length} long${twice}.`;
      if (take.cutSeconds >= 0.05) text += ` The voice added words the ${thing} does not have: ${pyFormatFixed(take.cutSeconds, 1)} s of them were cut out.`;
      break;
    case 'missing-words':
      text = `The take missed part of the ${thing}${twice}: ${percent(take.heard)} of it was heard. ${AGAIN}`;
      break;
    case 'too-long':
      text = `The take runs ${length}${twice}, far longer than the ${thing}'s ${durationText(take.expectedSeconds)}: the voice may have run on past it. ${AGAIN}`;
      break;
    case 'too-short':
      text = `The take is only ${length}${twice}, far shorter than the ${thing}'s ${durationText(take.expectedSeconds)}: part of it may be missing. ${AGAIN}`;
      break;
  }
  const guessed = [...new Set(take.guessed ?? [])];
  if (guessed.length > 0) {
    const more = guessed.length > 5 ? `, and ${guessed.length - 5} more` : '';
    text += ` It guessed how to say ${guessed.slice(0, 5).join(', ')}${more}: listen to ${guessed.length === 1 ? 'it' : 'them'}, and if one sounds wrong, write it as it sounds.`;
  }
  const extra = take.extra ?? [];
  if (extra.length > 0) {
    const shown = extra.slice(0, 3).map((e) => `“${e.text}” at ${durationText(e.start)}`).join(', ');
    const more = extra.length > 3 ? `, and ${extra.length - 3} more` : '';
    text += ` The recording also says what the ${thing} does not: ${shown}${more}. The scenes are timed by the ${thing}'s words around them.`;
  }
  return text;
}

/** Seconds left of a step from its elapsed seconds and share done; none until the share and time say enough. */
export function timeLeft(elapsed: number, share: number | null | undefined): number | null {
  if (share === null || share === undefined || !(share >= 0.05 && share < 1) || !(elapsed >= 3)) return null;
  return (elapsed * (1 - share)) / share;
}

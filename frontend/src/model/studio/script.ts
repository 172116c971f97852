// The script writer's own rules: how long a text takes to say, how many tokens its answer needs,
// cleaning what a model wrote into words a narrator can read, dropping what it said twice, and the
// check of a pasted script.

import { PySequenceMatcher, alignWindowed, pyRound, splitWords, tokenize } from '../py';

export const WORDS_PER_SECOND = 2.3;

const firstPart = (language: string) => language.split('-')[0].toLowerCase();

/** Chinese, Japanese and Korean: measured by characters, not words. */
export function measuredByCharacters(language: string): boolean {
  const code = language.toLowerCase();
  return code.startsWith('zh') || code.startsWith('ja') || code.startsWith('ko');
}

export function wordCount(text: string): number {
  return splitWords(text).length;
}

/** Estimated seconds of speech of a text. */
export function spokenSeconds(text: string, language = 'en'): number {
  const words = splitWords(text);
  if (words.length === 0) return 0;
  if (measuredByCharacters(language)) {
    let characters = 0;
    for (const word of words) characters += [...word].length;
    return Math.max(1, Math.floor(characters / 5));
  }
  return Math.max(1, pyRound(words.length / WORDS_PER_SECOND));
}

/** Words a request of `seconds` asks for. */
export function targetWords(seconds: number): number {
  return Math.max(20, Math.floor(seconds * WORDS_PER_SECOND));
}

/** Words of `seconds` of speech, as a continuation or a shortening asks for them. */
export function wordsFor(seconds: number): number {
  return Math.max(12, pyRound(seconds * WORDS_PER_SECOND));
}

const COMPACT_LANGUAGES = new Set(
  'en es fr de it pt nl tr id ms pl ro sv da no nb fi cs sk hu hr sl et lv lt sw tl fil ca eu gl af sq is ga cy vi uz az so ha yo ig zu xh mt lb jv'.split(' '),
);

/** Tokens the answer of `seconds` of speech in `language` needs. */
export function answerTokens(seconds: number, language: string): number {
  const perSecond = COMPACT_LANGUAGES.has(firstPart(language)) ? 3.5 : 9;
  return Math.min(64000, Math.max(256, Math.floor(seconds * perSecond) + 200));
}

export const PLANNING_TOKENS = 1500;

/** Sections the plan of a long script asks for. */
export function planSections(seconds: number): number {
  return Math.max(3, Math.min(24, pyRound(seconds / 75)));
}

// ---- What the model answered ----

const SCRIPT_BLOCK = /<script>([\s\S]*?)(?:<\/script>|$)/i;
const OUTLINE_BLOCK = /<outline>[\s\S]*?<\/outline>/gi;
const STRAY_TAGS = /<\/?(?:script|outline)>/gi;

/** The script of an answer: its `script` text, else what the raw reply holds. */
export function scriptOfAnswer(value: unknown, text: string): string {
  if (typeof value === 'object' && value !== null && typeof (value as { script?: unknown }).script === 'string') {
    return (value as { script: string }).script;
  }
  const block = SCRIPT_BLOCK.exec(text);
  if (block) return block[1];
  return text.replace(OUTLINE_BLOCK, '').replace(STRAY_TAGS, '');
}

/** Whether a reply that held no whole JSON value set out to be one (cut off, or broken). */
export function looksLikeJson(text: string): boolean {
  const body = text.trim().replace(/^```(?:json)?\s*/i, '');
  return body.startsWith('{') || body.startsWith('[');
}

// ---- Cleaning ----

const TAG = /<\/?[A-Za-z][^>\n]{0,60}>/g;
const LINE_MARKS = /^[^\S\n]*(?:#{1,6}[^\S\n]*|(?:>[^\S\n]*)+|(?:[-*•]|\d{1,3}[.)])[^\S\n]+)/gm;
const EMPHASIS = /(\*{1,3}|_{1,3})([^\n]+?)\1/g;
const NOTES = /\[[^\]\n]{1,80}\]|\([^)\n]{1,80}\)/g;
const MARK_RUNS = /[*_#~]+/g;
const LABEL = /^(?:script|narration|voice[- ]?over|section\s*\d+)\s*:\s*/i;
const QUOTE_PAIRS: [string, string][] = [
  ['"', '"'],
  ['“', '”'],
  ['„', '“'],
  ['«', '»'],
];

/** The words of a model's script as a narrator should read them. */
export function cleanScript(text: string): string {
  let out = text.replace(/\r\n?/g, '\n').replace(/`/g, '').replace(TAG, '').replace(LINE_MARKS, '');
  for (let i = 0; i < 3; i++) {
    const unwrapped = out.replace(EMPHASIS, '$2');
    if (unwrapped === out) break;
    out = unwrapped;
  }
  out = out.replace(NOTES, '').replace(MARK_RUNS, '').replace(/[^\S\n]+/g, ' ').trim();
  out = out.replace(LABEL, '');
  for (const [open, close] of QUOTE_PAIRS) {
    if (out.length >= 2 && out.startsWith(open) && out.endsWith(close)) {
      out = out.slice(open.length, -close.length);
      break;
    }
  }
  return out.replace(NOTES, '').replace(/\s{2,}/g, ' ').trim();
}

// ---- Sentences ----

const STOPS = '.!?…。！？؟۔।॥';
const CLOSERS = '"\'”’»)\\]';
const SENTENCE_END = new RegExp(`(?<=[${STOPS}]|[.!?…][${CLOSERS}])\\s+`, 'u');
const ENDS_WHOLE = new RegExp(`(?:[${STOPS}]|[${CLOSERS}])$`, 'u');

export function sentences(text: string): string[] {
  return text
    .split(SENTENCE_END)
    .map((sentence) => sentence.trim())
    .filter(Boolean);
}

/** A sentence as it is compared: lower case, only letters, digits, underscores and single blanks. */
export function normalised(sentence: string): string {
  return sentence
    .toLowerCase()
    .replace(/[^\p{L}\p{N}_\s]/gu, '')
    .replace(/\s+/gu, ' ')
    .trim();
}

const FILLER = new Set(
  (
    'a an the this that these those it its it\'s is are was were be been being am do does did so very really just actually ' +
    'truly simply even still also too quite rather pretty literally basically honestly your you you\'re my our their his her ' +
    'them they we i me us of to in on at for with and or but then now here there what which who how when why all every each ' +
    'some any more most much many one ever never not no can will would could should may might must'
  ).split(' '),
);

const trigrams = (words: string[]) => {
  const out = new Set<string>();
  for (let i = 0; i + 3 <= words.length; i++) out.add(`${words[i]} ${words[i + 1]} ${words[i + 2]}`);
  return out;
};

interface Remembered {
  text: string;
  words: string[];
  trigrams: Set<string>;
}

/** Whether `words` says again what `earlier` said, apart from filler words. */
function restates(earlier: Remembered, words: string[], grams: Set<string>): boolean {
  let shared = false;
  for (const gram of grams) {
    if (earlier.trigrams.has(gram)) {
      shared = true;
      break;
    }
  }
  if (!shared) return false;
  const matcher = new PySequenceMatcher(earlier.words, words);
  if (matcher.ratio() < 0.75) return false;
  for (const [tag, i1, i2, j1, j2] of matcher.getOpcodes()) {
    if (tag === 'equal') continue;
    if (!earlier.words.slice(i1, i2).every((w) => FILLER.has(w))) return false;
    if (!words.slice(j1, j2).every((w) => FILLER.has(w))) return false;
  }
  return true;
}

class Memory {
  private readonly seen: Remembered[] = [];
  private readonly texts = new Set<string>();

  /** Whether the sentence stays; a sentence that stays is remembered. */
  keep(sentence: string): boolean {
    const text = normalised(sentence);
    const words = text === '' ? [] : text.split(' ');
    if (words.length < 4) return true;
    if (this.texts.has(text)) return false;
    const grams = trigrams(words);
    if (words.length >= 6 && this.seen.some((earlier) => restates(earlier, words, grams))) return false;
    this.seen.push({ text, words, trigrams: grams });
    this.texts.add(text);
    return true;
  }
}

const paragraphsOf = (text: string) => text.split(/\n[^\S\n]*\n\s*/);

/**
 * Drops the sentences that say again what an earlier one said. With `before`, its sentences count
 * as said already (a continuation is judged against the script it continues).
 */
export function dropRestated(text: string, before = ''): string {
  const memory = new Memory();
  for (const sentence of paragraphsOf(before).flatMap(sentences)) memory.keep(sentence);
  let dropped = false;
  const kept = paragraphsOf(text).map((paragraph) =>
    sentences(paragraph).filter((sentence) => {
      const stays = memory.keep(sentence);
      if (!stays) dropped = true;
      return stays;
    }),
  );
  if (!dropped) return text;
  return kept
    .filter((paragraph) => paragraph.length > 0)
    .map((paragraph) => paragraph.join(' '))
    .join('\n\n');
}

export const REPEAT_TAIL_CHARACTERS = 2500;
const MOST_LEADING_REPEATS = 12;

/** Drops a continuation's first sentences while they repeat the end of the script. */
export function dropLeadingRepeats(continuation: string, script: string): string {
  const tail = normalised(script.slice(-REPEAT_TAIL_CHARACTERS));
  const tailPoints = [...tail];
  const parts = sentences(continuation);
  let from = 0;
  while (from < parts.length && from < MOST_LEADING_REPEATS && repeats(normalised(parts[from]), tail, tailPoints)) from++;
  if (from === 0) return continuation;
  return parts.slice(from).join(' ');
}

function repeats(sentence: string, tail: string, tailPoints: string[]): boolean {
  if (sentence === '') return true;
  const words = sentence.split(' ').length;
  if (tail.includes(sentence) && (sentence.length >= 12 || words >= 3)) return true;
  if (words < 3) return false;
  const points = [...sentence];
  const longest = new PySequenceMatcher(points, tailPoints).findLongestMatch(0, points.length, 0, tailPoints.length);
  return longest.size >= 0.6 * points.length;
}

/** Whole sentences from the start within `n` words; an unfinished last sentence goes. */
export function trimToWords(text: string, n: number): string {
  const parts = sentences(text);
  if (parts.length > 1 && !ENDS_WHOLE.test(parts[parts.length - 1])) parts.pop();
  const kept: string[] = [];
  let words = 0;
  for (const part of parts) {
    const count = wordCount(part);
    if (kept.length > 0 && words + count > n) break;
    kept.push(part);
    words += count;
  }
  return kept.join(' ');
}

/** Words a continuation of `words` asked-for words may keep. */
export function continuationLimit(words: number): number {
  return Math.floor(1.3 * words) + 10;
}

export const LEAST_CONTINUATION_WORDS = 12;

/** A continuation as it is appended: cleaned, without repeats, trimmed; null when too little is left. */
export function usableContinuation(answer: string, script: string, words: number): string | null {
  let more = cleanScript(answer);
  more = dropLeadingRepeats(more, script);
  more = dropRestated(more, script);
  more = trimToWords(more, continuationLimit(words));
  return wordCount(more) < LEAST_CONTINUATION_WORDS ? null : more;
}

// ---- Lengthening and shortening ----

export const LENGTHEN_BELOW = 0.92;
export const MOST_LENGTHENINGS = 3;

export interface MoreAsk {
  /** Target seconds of the continuation request. */
  seconds: number;
  /** Seconds its answer tokens are counted for. */
  tokenSeconds: number;
  /** Words the continuation hint asks for. */
  words: number;
}

/** The continuation request for `missing` seconds of speech. */
export function moreAsk(missing: number): MoreAsk {
  const whole = Math.floor(missing);
  return { seconds: Math.max(20, whole), tokenSeconds: Math.max(90, 3 * whole), words: wordsFor(missing) };
}

/** Extra seconds "Write more" asks for, for a draft of `draftSeconds`. */
export function moreSeconds(draftSeconds: number, script: string, language = 'en'): number {
  return Math.max(20, draftSeconds - spokenSeconds(script, language));
}

/** The length the Story studio asks "Shorter" for. */
export function shorterSeconds(draftSeconds: number, script: string, language = 'en'): number {
  return Math.max(10, Math.min(draftSeconds, 0.75 * spokenSeconds(script, language)));
}

export const KEPT_FROM_ORIGINAL = 0.7;
export const SAYS_MORE = 'The shorter script says things yours did not: read it through.';
export const NO_SCRIPT = 'the model sent back no script';

/** The share of the new script's word keys found, in order, in the old script's. */
export function fromOriginal(original: string, shorter: string): number {
  const fresh = tokenize(shorter).map((token) => token.key);
  if (fresh.length === 0) return 0;
  const old = tokenize(original).map((token) => token.key);
  return alignWindowed(fresh, old).length / fresh.length;
}

// ---- A pasted script ----

export const LEAST_SCRIPT_SECONDS = 15;

const IMAGE_PROMPT_PHRASES = [
  '8k', '4k', '16k', 'ultra realistic', 'ultra detailed', 'ultra-detailed', 'hyper realistic', 'hyperrealistic',
  'photorealistic', 'photo realism', 'photo-realistic', 'octane', 'unreal engine', 'cinematic lighting', 'trending on',
  'artstation', '--ar ', '--v ', 'depth of field', 'bokeh', 'studio lighting', 'volumetric', 'ray traced', 'raytraced',
  'masterpiece',
];

export const NO_WORDS = 'Paste the words the narrator should say.';
export const IMAGE_PROMPT =
  'This looks like an image prompt rather than something to be read aloud: a list of descriptions with no sentences. Paste the words the narrator should say, or switch to Topic mode and describe the video instead.';

function looksLikeImagePrompt(text: string, words: number): boolean {
  const lower = text.toLowerCase();
  if (IMAGE_PROMPT_PHRASES.filter((phrase) => lower.includes(phrase)).length >= 2) return true;
  const stops = [...text].filter((c) => STOPS.includes(c)).length;
  const commas = [...text].filter((c) => c === ',').length;
  return words >= 20 && stops <= 1 && commas >= 6;
}

/** What is wrong with a pasted script, or null. */
export function checkScript(text: string, language = 'en', minimumSeconds = LEAST_SCRIPT_SECONDS, kind = 'story'): string | null {
  const words = wordCount(text);
  if (words === 0) return NO_WORDS;
  const seconds = spokenSeconds(text, language);
  if (seconds < minimumSeconds) {
    return `Your script is ${words} words, about ${Math.max(1, seconds)} seconds of speech. A ${kind} video needs at least ${minimumSeconds} seconds (about ${pyRound(minimumSeconds * WORDS_PER_SECOND)} words). Add more to the script, or switch to Topic mode and the narration is written for you.`;
  }
  if (looksLikeImagePrompt(text, words)) return IMAGE_PROMPT;
  return null;
}

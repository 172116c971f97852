// SubRip and WebVTT: reading a file's cues (with per-word times where the file has them), grouping
// caption words into readable cues, and writing them out.

import type { SecondsWord } from './captionClips';

export type SubtitleFormat = 'srt' | 'vtt';

export interface CueWord {
  readonly text: string;
  /** Milliseconds. */
  readonly start: number;
  readonly end: number;
}

export interface Cue {
  readonly start: number;
  readonly end: number;
  readonly text: string;
  readonly words?: readonly CueWord[];
  readonly id?: string;
  readonly settings?: string;
}

export interface Skipped {
  /** 1-based line number of the block's first line. */
  readonly line: number;
  readonly reason: string;
}

export interface ReadSubtitles {
  readonly cues: Cue[];
  readonly skipped: Skipped[];
  readonly format: SubtitleFormat;
}

export const NO_TIMING_LINE = 'no `start --> end` timing line';
export const MISSING_HEADER = 'missing WEBVTT header';

export const CUE_CHARACTERS = 84;
export const CUE_WORDS = 14;
export const CUE_SPAN_SECONDS = 6;
export const CUE_PAUSE_SECONDS = 0.65;
export const CUE_MIN_SECONDS = 1;
const SENTENCE_ENDS = new Set(['.', '!', '?', '۔', '।', '…']);

// ---- times

/** Milliseconds as SubRip ("," before the milliseconds) or WebVTT (".") time text. */
export function timeText(ms: number, format: SubtitleFormat): string {
  const whole = Number.isFinite(ms) && ms > 0 ? Math.floor(ms) : 0;
  const two = (n: number) => String(n).padStart(2, '0');
  const hours = Math.floor(whole / 3600000);
  const minutes = Math.floor(whole / 60000) % 60;
  const seconds = Math.floor(whole / 1000) % 60;
  return `${two(hours)}:${two(minutes)}:${two(seconds)}${format === 'srt' ? ',' : '.'}${String(whole % 1000).padStart(3, '0')}`;
}

const TIME = /^(?:(\d+):)?(\d{1,2}):(\d{1,2})[,.](\d{1,3})$/;

/** Milliseconds of a time text, or null when it cannot be read. */
export function readTime(text: string): number | null {
  const m = TIME.exec(text.trim());
  if (m === null) return null;
  const minutes = Number(m[2]);
  const seconds = Number(m[3]);
  if (minutes > 59 || seconds > 59) return null;
  const ms = Number(m[4]!.padEnd(3, '0'));
  return ((Number(m[1] ?? 0) * 60 + minutes) * 60 + seconds) * 1000 + ms;
}

// ---- blocks

interface Block {
  readonly line: number;
  readonly lines: string[];
}

// The settings take the rest of the line and are trimmed after: a lazy settings group before a
// trailing-blanks group would rescan a long run of blanks from each of its places.
const TIMING = /^\s*(\S+)[ \t]+-->[ \t]+(\S+)(?:[ \t]+([\s\S]*))?\s*$/;
const isTimingLine = (line: string) => line.includes('-->');

/** A line that reads as a whole timing line: where a cue begins even without the blank line before it. */
function opensCue(line: string): boolean {
  const m = TIMING.exec(line);
  return m !== null && readTime(m[1]!) !== null && readTime(m[2]!) !== null;
}

/**
 * The text cut at empty lines. A block that runs on into a further readable timing line (a blank
 * line missing between cues) is cut there too, with a number line just before it going along.
 */
export function blocks(text: string): Block[] {
  const lines = text.replace(/^\uFEFF/, '').replace(/\r\n?/g, '\n').split('\n');
  const out: Block[] = [];
  let current: Block | null = null;
  lines.forEach((line, i) => {
    if (line.trim() === '') {
      current = null;
      return;
    }
    if (current !== null && current.lines.length >= 2 && opensCue(line)) {
      const carried = /^\d+$/.test(current.lines.at(-1)!.trim()) && current.lines.length >= 3 ? current.lines.pop()! : null;
      current = { line: carried === null ? i + 1 : i, lines: carried === null ? [] : [carried] };
      out.push(current);
    } else if (current === null) {
      current = { line: i + 1, lines: [] };
      out.push(current);
    }
    current.lines.push(line);
  });
  return out;
}

// ---- cue text

/**
 * Every match of `pattern` taken out. A match must end with `close`, so only the text up to the
 * last `close` can hold one: searching the rest would rescan it from each opening in it, which
 * takes minutes on a long line full of openings that never close.
 */
function dropClosed(text: string, pattern: RegExp, close: string): string {
  const end = text.lastIndexOf(close) + 1;
  return text.slice(0, end).replace(pattern, '') + text.slice(end);
}

const isBlank = (c: string) => c === ' ' || c === '\t';

/** Spaces and tabs before each line break dropped, the last line's kept; one pass over each line. */
function dropBlanksBeforeBreaks(text: string): string {
  const lines = text.split('\n');
  return lines.map((line, i) => {
    if (i === lines.length - 1) return line;
    let end = line.length;
    while (end > 0 && isBlank(line[end - 1]!)) end -= 1;
    return line.slice(0, end);
  }).join('\n');
}

/** Markup tags and brace override blocks taken out, and spaces before a line break dropped. */
export function cleanCueText(text: string): string {
  return dropBlanksBeforeBreaks(dropClosed(dropClosed(text, /<\/?[A-Za-z][^>]*>/g, '>'), /\{\\[^}]*\}/g, '}'));
}

const NAMED: Readonly<Record<string, string>> = {
  amp: '&', lt: '<', gt: '>', nbsp: '\u00a0', lrm: '\u200e', rlm: '\u200f', quot: '"', apos: "'",
};

/** WebVTT character references decoded; unknown names stay as written. */
export function decodeReferences(text: string): string {
  return text.replace(/&(#[xX][0-9a-fA-F]+|#\d+|[A-Za-z]+);/g, (whole, ref: string) => {
    if (ref.startsWith('#')) {
      const code = ref[1] === 'x' || ref[1] === 'X' ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10);
      return code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff) ? String.fromCodePoint(code) : whole;
    }
    return NAMED[ref] ?? whole;
  });
}

const chars = (text: string) => Array.from(text).length;

/** Words sharing [start, end) by their characters, the last ending at `end`. */
export function spreadWords(text: string, start: number, end: number): CueWord[] {
  const texts = text.split(/\s+/u).filter((w) => w !== '');
  const total = texts.reduce((n, w) => n + chars(w), 0);
  let sofar = 0;
  let previous = start;
  return texts.map((w, i) => {
    sofar += chars(w);
    const to = i === texts.length - 1 ? end : start + Math.round(((end - start) * sofar) / total);
    const word = { text: w, start: previous, end: to };
    previous = to;
    return word;
  });
}

// ---- reading

type Timed = { cue: Pick<Cue, 'start' | 'end' | 'settings'>; at: number } | Skipped;

function readTiming(block: Block): Timed {
  const at = block.lines.slice(0, 2).findIndex(isTimingLine);
  if (at < 0) return { line: block.line, reason: NO_TIMING_LINE };
  const line = block.lines[at]!;
  const m = TIMING.exec(line);
  const start = m === null ? null : readTime(m[1]!);
  const end = m === null ? null : readTime(m[2]!);
  if (start === null || end === null) return { line: block.line, reason: `unreadable timing ${JSON.stringify(line)}` };
  if (end < start) return { line: block.line, reason: `cue ends before it starts: ${JSON.stringify(line)}` };
  const settings = m![3]?.trim();
  return { cue: { start, end, ...(settings ? { settings } : {}) }, at };
}

const isSkipped = (t: Timed): t is Skipped => 'reason' in t;

function readSrt(text: string): ReadSubtitles {
  const cues: Cue[] = [];
  const skipped: Skipped[] = [];
  for (const block of blocks(text)) {
    const timed = readTiming(block);
    if (isSkipped(timed)) {
      skipped.push(timed);
      continue;
    }
    const body = cleanCueText(block.lines.slice(timed.at + 1).join('\n')).trim();
    cues.push({ start: timed.cue.start, end: timed.cue.end, text: body });
  }
  return { cues, skipped, format: 'srt' };
}

const INLINE_TIME = /<((?:\d+:)?\d{1,2}:\d{1,2}\.\d{1,3})>/g;
const HEADER = /^WEBVTT(?:[ \t].*)?$/;
const PASSED_OVER = /^(?:NOTE|STYLE|REGION)(?:\s|$)/;

const vttText = (piece: string) => decodeReferences(cleanCueText(piece));

/** A VTT cue body: its text, and its words when it carries inline timestamps. */
function vttBody(body: string, start: number, end: number): Pick<Cue, 'text' | 'words'> {
  const pieces: string[] = [];
  const times: number[] = [];
  let last = 0;
  for (const m of body.matchAll(INLINE_TIME)) {
    const at = readTime(m[1]!);
    if (at === null) continue;
    pieces.push(body.slice(last, m.index));
    times.push(at);
    last = m.index + m[0].length;
  }
  pieces.push(body.slice(last));
  const text = vttText(pieces.join('')).trim();
  if (times.length === 0) return { text };
  const words = pieces.flatMap((piece, k) => spreadWords(vttText(piece), k === 0 ? start : times[k - 1]!, k < times.length ? times[k]! : end));
  return { text, words };
}

export function readVtt(text: string): ReadSubtitles {
  const cues: Cue[] = [];
  const skipped: Skipped[] = [];
  blocks(text).forEach((block, k) => {
    if (k === 0) {
      if (HEADER.test(block.lines[0]!)) return;
      skipped.push({ line: 1, reason: MISSING_HEADER });
    }
    if (PASSED_OVER.test(block.lines[0]!)) return;
    const timed = readTiming(block);
    if (isSkipped(timed)) {
      skipped.push(timed);
      return;
    }
    const body = vttBody(block.lines.slice(timed.at + 1).join('\n'), timed.cue.start, timed.cue.end);
    cues.push({ ...timed.cue, ...body, ...(timed.at === 1 ? { id: block.lines[0]! } : {}) });
  });
  return { cues, skipped, format: 'vtt' };
}

/** WEBVTT at the very start (after a byte-order mark) makes a file WebVTT; anything else is read as SubRip. */
export function subtitleFormat(text: string): SubtitleFormat {
  return /^\uFEFF?WEBVTT(?:[ \t\r\n]|$)/.test(text) ? 'vtt' : 'srt';
}

export function readSubtitles(text: string): ReadSubtitles {
  return subtitleFormat(text) === 'vtt' ? readVtt(text) : readSrt(text);
}

/** A cue's words: its own, or its text spread over it. */
export function cueWords(cue: Cue): CueWord[] {
  return cue.words !== undefined && cue.words.length > 0 ? [...cue.words] : spreadWords(cue.text, cue.start, cue.end);
}

// ---- writing

const nonEmptyLines = (text: string) => text.split(/\r\n?|\n/).filter((l) => l.trim() !== '');
const escapeVtt = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

export function writeSrt(cues: readonly Cue[]): string {
  const lines: string[] = [];
  cues.forEach((cue, i) => {
    lines.push(String(i + 1), `${timeText(cue.start, 'srt')} --> ${timeText(cue.end, 'srt')}`, ...nonEmptyLines(cue.text), '');
  });
  return lines.join('\n');
}

function timedLine(cue: Cue, words: readonly CueWord[]): string {
  let previous = cue.start;
  const stamp = (t: number) => {
    previous = Math.max(previous, Math.min(cue.end, t));
    return `<${timeText(previous, 'vtt')}>`;
  };
  return words.map((w, i) => {
    const next = i + 1 < words.length ? words[i + 1]!.start : cue.end;
    const word = stamp(w.start) + escapeVtt(w.text);
    return w.end < next ? word + stamp(w.end) : word;
  }).join(' ');
}

export function writeVtt(cues: readonly Cue[]): string {
  const lines = ['WEBVTT', ''];
  for (const cue of cues) {
    if (cue.id !== undefined && cue.id !== '') lines.push(cue.id);
    const timing = `${timeText(cue.start, 'vtt')} --> ${timeText(cue.end, 'vtt')}`;
    lines.push(cue.settings ? `${timing} ${cue.settings}` : timing);
    if (cue.words !== undefined && cue.words.length > 0) lines.push(timedLine(cue, cue.words));
    else lines.push(...nonEmptyLines(cue.text).map(escapeVtt));
    lines.push('');
  }
  return lines.join('\n');
}

export const writeSubtitles = (cues: readonly Cue[], format: SubtitleFormat) => (format === 'srt' ? writeSrt(cues) : writeVtt(cues));

// ---- grouping caption words into cues

export interface SecondsCue {
  readonly start: number;
  readonly end: number;
  readonly text: string;
  readonly words: readonly SecondsWord[];
}

const endsSentence = (text: string) => SENTENCE_ENDS.has(Array.from(text.trim()).at(-1) ?? '');

/** Caption words (seconds) as readable cues: short, unbroken by pauses, closed at sentence ends. */
export function groupCues(words: readonly SecondsWord[]): SecondsCue[] {
  const cues: SecondsCue[] = [];
  let current: SecondsWord[] = [];
  let length = 0;
  const close = () => {
    if (current.length === 0) return;
    const start = current[0]!.start;
    const end = current.at(-1)!.end;
    cues.push({ start, end: end - start < CUE_MIN_SECONDS ? start + CUE_MIN_SECONDS : end, text: current.map((w) => w.text).join(' '), words: current });
    current = [];
    length = 0;
  };
  for (const raw of words) {
    const text = raw.text.trim();
    if (text === '') continue;
    const word = { ...raw, text };
    if (current.length > 0 && (
      length + chars(text) > CUE_CHARACTERS || current.length >= CUE_WORDS ||
      word.start - current[0]!.start > CUE_SPAN_SECONDS || word.start - current.at(-1)!.end > CUE_PAUSE_SECONDS
    )) close();
    current.push(word);
    length += chars(text) + 1;
    if (endsSentence(text)) close();
  }
  close();
  return cues.map((cue, i) => {
    const next = cues[i + 1];
    return next !== undefined && cue.end > next.start ? { ...cue, end: Math.max(cue.start + 0.2, next.start - 0.02) } : cue;
  });
}

/** Second-timed cues as whole-millisecond cues that keep their words. */
export function millisecondCues(cues: readonly SecondsCue[]): Cue[] {
  const ms = (s: number) => Math.round(s * 1000);
  return cues.map((c) => ({
    start: ms(c.start), end: ms(c.end), text: c.text, words: c.words.map((w) => ({ text: w.text, start: ms(w.start), end: ms(w.end) })),
  }));
}

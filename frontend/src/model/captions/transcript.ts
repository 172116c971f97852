// The transcript of a sequence's captions: one line per on-screen card, and the edits made from it:
// correcting words, splitting, merging, nudging, and find and replace.

import { clipEnd, type CaptionClip, type CaptionWord, type Sequence } from '../document/project';
import type { EditCommand } from '../edit/commands';
import { findClip, type BuildContext, type Edit } from '../timeline/builders';
import { CaptionEditError, rateOf, retimed, wordsOf } from './captionClips';
import { planCaption } from './plan';

export const LINE_GONE = 'that caption is no longer on the timeline';

export interface TranscriptLine {
  readonly clipId: string;
  readonly trackId: string;
  /** Index of the line's first word in its clip. */
  readonly first: number;
  readonly count: number;
  readonly text: string;
  /** Sequence frames. */
  readonly start: number;
  readonly end: number;
  readonly clipFirst: boolean;
  readonly clipLast: boolean;
}

export const lineKey = (line: Pick<TranscriptLine, 'clipId' | 'first'>) => `${line.clipId}:${line.first}`;

/** Word counts of the cards the caption renderer makes of the clip, or null when they miss a word. */
function cardSizes(clip: CaptionClip, sequence: Sequence): number[] | null {
  const plan = planCaption({
    words: clip.words, text: clip.text, duration: clip.duration, fps: rateOf(sequence), preset: clip.preset, size: clip.size,
    placement: clip.placement, width: sequence.width, height: sequence.height, style: clip.style,
  });
  const sizes = plan.cards.map((c) => c.words.length);
  return clip.words.length > 0 && sizes.reduce((a, b) => a + b, 0) === clip.words.length ? sizes : null;
}

function clipLines(clip: CaptionClip, trackId: string, sequence: Sequence): TranscriptLine[] {
  const sizes = cardSizes(clip, sequence) ?? [clip.words.length];
  const lines: TranscriptLine[] = [];
  let first = 0;
  sizes.forEach((count, k) => {
    const words = clip.words.slice(first, first + count);
    lines.push({
      clipId: clip.id, trackId, first, count,
      text: words.length === 0 ? clip.text : words.map((w) => w.text).join(' '),
      start: clip.start + (words[0]?.start ?? 0),
      end: clip.start + (words.at(-1)?.end ?? clip.duration),
      clipFirst: k === 0, clipLast: k === sizes.length - 1,
    });
    first += count;
  });
  return lines;
}

/** Every caption clip's lines, by start, then track order, then first word. */
export function transcriptLines(sequence: Sequence): TranscriptLine[] {
  const order = new Map(sequence.tracks.map((t, i) => [t.id, i]));
  const lines = sequence.tracks.flatMap((track) =>
    track.clips.flatMap((clip) => (clip.kind === 'caption' ? clipLines(clip, track.id, sequence) : [])));
  return lines.sort((a, b) => a.start - b.start || order.get(a.trackId)! - order.get(b.trackId)! || a.first - b.first);
}

/** A line's time: minutes, a colon and seconds with one decimal, as 1:01.5. */
export function lineTime(frames: number, fps: number): string {
  const tenths = Math.floor((frames / fps) * 10 + 1e-6);
  const minutes = Math.floor(tenths / 600);
  const seconds = ((tenths % 600) / 10).toFixed(1).padStart(4, '0');
  return `${minutes}:${seconds}`;
}

/** The line whose [start, end) holds the frame; the last such line when several do. */
export function spokenLine(lines: readonly TranscriptLine[], frame: number): TranscriptLine | null {
  let found: TranscriptLine | null = null;
  for (const line of lines) if (line.start <= frame && frame < line.end) found = line;
  return found;
}

/** The number of whole words that end at or before the cursor. */
export function cursorWord(text: string, cursor: number): number {
  let count = 0;
  for (const m of text.matchAll(/\S+/gu)) if (m.index + m[0].length <= cursor) count += 1;
  return count;
}

function lineClip(sequence: Sequence, line: Pick<TranscriptLine, 'clipId'>) {
  const found = findClip(sequence, line.clipId);
  if (found === null || found.clip.kind !== 'caption') throw new CaptionEditError(LINE_GONE);
  return { clip: found.clip, track: found.track };
}

/** The clip's edit once its words are these: an update, or a deletion when none are left. */
function wordsEdit(sequence: Sequence, clip: CaptionClip, words: readonly CaptionWord[]): EditCommand {
  if (words.length === 0) return { type: 'deleteClips', sequenceId: sequence.id, clipIds: [clip.id] };
  return { type: 'updateClip', sequenceId: sequence.id, clipId: clip.id, changes: { words, text: words.map((w) => w.text).join(' ') } };
}

/** Words in place of clip words [first, first + count): the same number keeps their frames, others share the span. */
function replaceWords(clip: CaptionClip, first: number, count: number, texts: readonly string[]): CaptionWord[] {
  const old = clip.words.slice(first, first + count);
  const from = old[0]?.start ?? 0;
  const to = old.at(-1)?.end ?? clip.duration;
  const made = retimed(old, texts, from, to, (span) => `${texts.length} words need at least ${texts.length} frames; they have ${span}`);
  return [...clip.words.slice(0, first), ...made, ...clip.words.slice(first + count)];
}

/** A corrected line: null when its words did not change. */
export function editLine(sequence: Sequence, line: TranscriptLine, text: string): EditCommand | null {
  const { clip } = lineClip(sequence, line);
  const texts = wordsOf(text);
  if (texts.join(' ') === line.text) return null;
  return wordsEdit(sequence, clip, replaceWords(clip, line.first, line.count, texts));
}

/** Whether the line can be split before the cursor's word. */
export function canSplit(line: TranscriptLine, word: number): boolean {
  return line.first + word > 0 && word < line.count;
}

/** The clip split where the cursor's word starts, the right part under a new id. */
export function splitLine(ctx: BuildContext, line: TranscriptLine, word: number): Edit | null {
  const { clip } = lineClip(ctx.sequence, line);
  if (!canSplit(line, word)) return null;
  const at = clip.words[line.first + word];
  if (at === undefined) return null;
  const right = ctx.newId();
  return {
    command: { type: 'split', sequenceId: ctx.sequence.id, clipId: clip.id, frame: clip.start + at.start, newIds: { [clip.id]: right } },
    select: [clip.id],
  };
}

/** The caption clip after this one on its track: the earliest starting at or after its end. */
export function nextCaption(sequence: Sequence, line: Pick<TranscriptLine, 'clipId'>): CaptionClip | null {
  const found = findClip(sequence, line.clipId);
  if (found === null) return null;
  const end = clipEnd(found.clip);
  let next: CaptionClip | null = null;
  for (const c of found.track.clips) {
    if (c.kind === 'caption' && c.start >= end && (next === null || c.start < next.start)) next = c;
  }
  return next;
}

/** "Merge captions": the next caption's words joined onto this clip, which grows to its end. */
export function mergeLine(sequence: Sequence, line: TranscriptLine): EditCommand | null {
  const { clip } = lineClip(sequence, line);
  const next = nextCaption(sequence, line);
  if (next === null || !line.clipLast) return null;
  const shift = next.start - clip.start;
  const words = [...clip.words, ...next.words.map((w) => ({ ...w, start: w.start + shift, end: w.end + shift }))];
  return {
    type: 'batch', label: 'Merge captions', commands: [
      { type: 'deleteClips', sequenceId: sequence.id, clipIds: [next.id] },
      { type: 'trimOut', sequenceId: sequence.id, clipId: clip.id, frame: clipEnd(next) },
      { type: 'updateClip', sequenceId: sequence.id, clipId: clip.id, changes: { words, text: words.map((w) => w.text).join(' ') } },
    ],
  };
}

/** The frames a nudge of a tenth of a second moves a line. */
export const nudgeFrames = (sequence: Sequence) => Math.max(1, Math.round(0.1 * rateOf(sequence)));

/** The line's words moved by d frames, kept between the words around them; null when they cannot move. */
export function shiftLine(sequence: Sequence, line: TranscriptLine, d: number): EditCommand | null {
  const { clip } = lineClip(sequence, line);
  if (line.count === 0) return null;
  const last = line.first + line.count - 1;
  const previousEnd = line.first > 0 ? clip.words[line.first - 1]!.end : 0;
  const nextStart = last < clip.words.length - 1 ? clip.words[last + 1]!.start : clip.duration;
  const c = Math.max(previousEnd - clip.words[line.first]!.start, Math.min(nextStart - clip.words[last]!.end, Math.round(d)));
  if (c === 0) return null;
  const words = clip.words.map((w, i) => (i >= line.first && i <= last ? { ...w, start: w.start + c, end: w.end + c } : w));
  return { type: 'updateClip', sequenceId: sequence.id, clipId: clip.id, changes: { words } };
}

const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const finder = (query: string) => new RegExp(escaped(query.trim()), 'giu');

const captionClips = (sequence: Sequence) =>
  sequence.tracks.flatMap((t) => t.clips.filter((c): c is CaptionClip => c.kind === 'caption'));

const joinedWords = (clip: CaptionClip) => clip.words.map((w) => w.text).join(' ');

/** How many times the search text occurs in the captions, ignoring case. */
export function countMatches(sequence: Sequence, query: string): number {
  if (query.trim() === '') return 0;
  return captionClips(sequence).reduce((n, clip) => n + [...joinedWords(clip).matchAll(finder(query))].length, 0);
}

/** The count as the find field shows it: blank for an empty search. */
export function matchText(query: string, count: number): string {
  if (query.trim() === '') return '';
  return count === 1 ? '1 match' : `${count} matches`;
}

/** Word ranges [from, to) touched by the matches, overlapping or touching ranges merged. */
function matchedRanges(clip: CaptionClip, re: RegExp): { from: number; to: number; matches: number }[] {
  const bounds: [number, number][] = [];
  let at = 0;
  for (const w of clip.words) {
    bounds.push([at, at + w.text.length]);
    at += w.text.length + 1;
  }
  const ranges: { from: number; to: number; matches: number }[] = [];
  for (const m of joinedWords(clip).matchAll(re)) {
    const end = m.index + m[0].length;
    const touched = bounds.flatMap(([s, e], i) => (s < end && e > m.index ? [i] : []));
    if (touched.length === 0) continue;
    const range = { from: touched[0]!, to: touched.at(-1)! + 1, matches: 1 };
    const previous = ranges.at(-1);
    if (previous !== undefined && range.from <= previous.to) {
      previous.to = Math.max(previous.to, range.to);
      previous.matches += 1;
    } else {
      ranges.push(range);
    }
  }
  return ranges;
}

export interface Replaced {
  readonly command: EditCommand | null;
  readonly count: number;
  readonly message: string;
}

/** "Replace all": every match rewritten, each touched run of words keeping or sharing its frames. */
export function replaceInCaptions(sequence: Sequence, query: string, replacement: string): Replaced {
  const commands: EditCommand[] = [];
  let count = 0;
  if (query.trim() !== '') {
    for (const clip of captionClips(sequence)) {
      const ranges = matchedRanges(clip, finder(query));
      if (ranges.length === 0) continue;
      let edited: CaptionClip = clip;
      for (const range of [...ranges].reverse()) {
        const text = edited.words.slice(range.from, range.to).map((w) => w.text).join(' ');
        const rewritten = text.replace(finder(query), () => replacement);
        count += range.matches;
        edited = { ...edited, words: replaceWords(edited, range.from, range.to - range.from, wordsOf(rewritten)) };
      }
      const before = joinedWords(clip);
      if (joinedWords(edited) !== before || edited.words.length !== clip.words.length) commands.push(wordsEdit(sequence, clip, edited.words));
    }
  }
  const command = commands.length === 0 ? null : commands.length === 1 ? commands[0]! : { type: 'batch' as const, label: 'Replace in captions', commands };
  return { command, count, message: `${count} replaced.` };
}

// Caption clips: the rules that keep word timings valid, and the edits that add captions, typed at
// the playhead or placed from timed words (recognised speech, an imported subtitle file).

import {
  clipEnd, newCaptionClip, newTrack, type CaptionClip, type CaptionWord, type Sequence, type Track,
} from '../document/project';
import type { EditCommand } from '../edit/commands';
import type { BuildContext, Edit } from '../timeline/builders';
import { spreadWords } from './subtitles';

export const CAPTION_TRACK_NAME = 'Captions';
export const TYPED_CAPTION_TEXT = 'Type your captions here';
/** The style of captions made from speech or files. */
export const SPOKEN_STYLE = 'trend-clean';
export const NO_WORDS_TO_CAPTION = 'there are no words to caption';
export const NO_ROOM_FOR_CAPTION = 'there is no room on the captions track after the playhead';
const MAX_PLACE_STEPS = 100000;

/** A refused caption edit; its message is shown as a sentence and the document stays as it was. */
export class CaptionEditError extends Error {
  override readonly name = 'CaptionEditError';
}

/** A message as the status line shows it: a capital first letter and a full stop. */
export function asSentence(message: string): string {
  const text = message.trim();
  if (text === '') return text;
  const capital = text.charAt(0).toUpperCase() + text.slice(1);
  return /[.!?…]$/u.test(capital) ? capital : `${capital}.`;
}

/** A caught failure as a sentence: caption refusals in their own words, anything else by its text. */
export function failureSentence(error: unknown): string {
  return asSentence(error instanceof Error ? error.message : String(error));
}

/** Seconds per frame of the sequence's rate, as a rate. */
export const rateOf = (sequence: Pick<Sequence, 'fps'>) => sequence.fps.numerator / sequence.fps.denominator;

export const wordsOf = (text: string): string[] => text.split(/\s+/u).filter((w) => w !== '');

/** Word frames made valid for a clip of `frames`: in order, each at least a frame, all inside the clip. */
export function validTimings(words: readonly CaptionWord[], frames: number): CaptionWord[] {
  if (words.length > frames) {
    throw new CaptionEditError(`${words.length} words need at least ${words.length} frames; the caption has ${frames}`);
  }
  const out = words.map((w) => ({ ...w }));
  let previousEnd = 0;
  for (const w of out) {
    w.start = Math.max(w.start, previousEnd);
    w.end = Math.max(w.end, w.start + 1);
    previousEnd = w.end;
  }
  let limit = frames;
  for (let i = out.length - 1; i >= 0; i -= 1) {
    const w = out[i]!;
    w.end = Math.min(w.end, limit);
    w.start = Math.min(w.start, w.end - 1);
    limit = w.start;
  }
  return out;
}

/** The words of a text over `frames`, each taking a share by its characters. */
export function spreadText(text: string | readonly string[], frames: number): CaptionWord[] {
  return validTimings(spreadWords(typeof text === 'string' ? text : text.join(' '), 0, frames), frames);
}

/** New words for old frames: the same number keeps them, otherwise they are spread over [from, to). */
export function retimed(old: readonly CaptionWord[], texts: readonly string[], from: number, to: number, tooMany: (span: number) => string): CaptionWord[] {
  if (texts.length === old.length) return old.map((w, i) => ({ ...w, text: texts[i]! }));
  if (texts.length > to - from) throw new CaptionEditError(tooMany(to - from));
  return spreadText(texts, to - from).map((w) => ({ ...w, start: w.start + from, end: w.end + from }));
}

/** The changes that give a caption new words, or null when its text would not change. */
export function captionTextChange(clip: CaptionClip, text: string): Pick<CaptionClip, 'text' | 'words'> | null {
  const texts = wordsOf(text);
  const joined = texts.join(' ');
  if (joined === clip.text && texts.length === clip.words.length) return null;
  if (texts.length === clip.words.length) return { text: joined, words: clip.words.map((w, i) => ({ ...w, text: texts[i]! })) };
  return { text: joined, words: spreadText(texts, clip.duration) };
}

function captionTrackCommand(ctx: BuildContext): { track: Track; command: EditCommand } {
  const track = newTrack(ctx.newId(), 'caption', CAPTION_TRACK_NAME);
  return { track, command: { type: 'addTrack', sequenceId: ctx.sequence.id, track, index: 0 } };
}

const firstFreeCaptionTrack = (sequence: Sequence) => sequence.tracks.find((t) => t.kind === 'caption' && !t.locked);

function placed(ctx: BuildContext, label: string, added: EditCommand | null, trackId: string, clip: CaptionClip): Edit {
  const insert: EditCommand = { type: 'insertClip', sequenceId: ctx.sequence.id, trackId, clip };
  const command: EditCommand = added === null ? insert : { type: 'batch', label, commands: [added, insert] };
  return { command, select: [clip.id] };
}

/** The first frame at or after `from` where the track is free for `length` frames. */
export function freeStart(track: Pick<Track, 'clips'>, from: number, length: number): number {
  let start = Math.max(0, Math.round(from));
  for (let step = 0; step < MAX_PLACE_STEPS; step += 1) {
    const blocking = track.clips.find((c) => c.start < start + length && clipEnd(c) > start);
    if (blocking === undefined) return start;
    start = clipEnd(blocking);
  }
  throw new CaptionEditError(NO_ROOM_FOR_CAPTION);
}

/** "Add captions": a three-second typed caption in the style at the first free place from the playhead. */
export function addCaptionAtPlayhead(ctx: BuildContext, preset: string): Edit {
  const existing = firstFreeCaptionTrack(ctx.sequence);
  const made = existing === undefined ? captionTrackCommand(ctx) : null;
  const track = existing ?? made!.track;
  const duration = Math.max(1, Math.round(3 * rateOf(ctx.sequence)));
  const start = freeStart(track, ctx.playhead, duration);
  const clip = newCaptionClip({
    id: ctx.newId(), start, duration, preset, text: TYPED_CAPTION_TEXT, words: spreadText(TYPED_CAPTION_TEXT, duration),
  });
  return placed(ctx, 'Add captions', made?.command ?? null, track.id, clip);
}

/** Words with times in seconds. */
export interface SecondsWord {
  readonly text: string;
  readonly start: number;
  readonly end: number;
}

export interface PlaceWordsOptions {
  readonly preset: string;
  readonly label: string;
  /** A time in seconds the clip must reach even when the last word ends before it. */
  readonly reach?: number;
}

/** Timed words as one caption clip: on the first unlocked captions track when it is free there, else on a new one. */
export function placeTimedWords(ctx: BuildContext, words: readonly SecondsWord[], options: PlaceWordsOptions): Edit {
  if (words.length === 0) throw new CaptionEditError(NO_WORDS_TO_CAPTION);
  const fps = rateOf(ctx.sequence);
  // Loops, not spreads: an imported file can hold more words than a call takes arguments.
  let earliest = Infinity;
  let latest = options.reach ?? -Infinity;
  for (const w of words) {
    earliest = Math.min(earliest, w.start);
    latest = Math.max(latest, w.end);
  }
  const start = Math.max(0, Math.floor(earliest * fps + 1e-9));
  const duration = Math.max(words.length, Math.ceil(latest * fps - 1e-9) - start, 1);
  const frames = words.map((w) => ({
    text: w.text, start: Math.max(0, Math.round(w.start * fps) - start), end: Math.max(0, Math.round(w.end * fps) - start),
  }));
  const timed = validTimings(frames, duration);
  const existing = firstFreeCaptionTrack(ctx.sequence);
  const free = existing !== undefined && !existing.clips.some((c) => c.start < start + duration && clipEnd(c) > start);
  const made = free ? null : captionTrackCommand(ctx);
  const trackId = free ? existing.id : made!.track.id;
  const clip = newCaptionClip({
    id: ctx.newId(), start, duration, preset: options.preset, text: timed.map((w) => w.text).join(' '), words: timed,
  });
  return placed(ctx, options.label, made?.command ?? null, trackId, clip);
}

/** Every caption word of the sequence's shown caption tracks, in seconds, by start then end. */
export function captionWordsOf(sequence: Sequence): SecondsWord[] {
  const fps = rateOf(sequence);
  const words: SecondsWord[] = [];
  for (const track of sequence.tracks) {
    if (track.kind !== 'caption' || track.hidden) continue;
    for (const clip of track.clips) {
      if (clip.kind !== 'caption') continue;
      for (const w of clip.words) words.push({ text: w.text, start: (clip.start + w.start) / fps, end: (clip.start + w.end) / fps });
    }
  }
  return words.sort((a, b) => a.start - b.start || a.end - b.end);
}

/** Whether the sequence has a caption clip anywhere. */
export const hasCaptionClip = (sequence: Sequence) => sequence.tracks.some((t) => t.clips.some((c) => c.kind === 'caption'));

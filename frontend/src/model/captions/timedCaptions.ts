// Timed words (seconds) placed as one caption clip on a caption track, with word timings kept valid.

import { newCaptionClip, newTrack, type CaptionWord, type Sequence, type Track } from '../document/project';
import type { EditCommand } from '../edit/commands';
import type { TimedWord } from './alignWords';

export const NO_WORDS = 'there are no words to caption';
export const CAPTION_TRACK_NAME = 'Captions';

const rateOf = (sequence: Sequence) => sequence.fps.numerator / sequence.fps.denominator;

/** Word frames made valid for a caption of `frames` frames: in order, each at least a frame, all inside. */
export function validTimings(words: readonly CaptionWord[], frames: number): CaptionWord[] {
  if (words.length > frames) throw new Error(`${words.length} words need at least ${words.length} frames; the caption has ${frames}`);
  const out = words.map((w) => ({ ...w }));
  let end = 0;
  for (const word of out) {
    word.start = Math.max(word.start, end);
    word.end = Math.max(word.end, word.start + 1);
    end = word.end;
  }
  let limit = frames;
  for (let i = out.length - 1; i >= 0; i -= 1) {
    out[i].end = Math.min(out[i].end, limit);
    out[i].start = Math.min(out[i].start, out[i].end - 1);
    limit = out[i].start;
  }
  return out;
}

const isFree = (track: Track, from: number, to: number) => track.clips.every((c) => c.start >= to || c.start + c.duration <= from);

export interface PlaceOptions {
  readonly preset: string;
  readonly label: string;
  readonly newId: () => string;
  /** A time (seconds) the clip must reach. */
  readonly until?: number;
}

export function placeTimedWords(sequence: Sequence, words: readonly TimedWord[], options: PlaceOptions): { command: EditCommand; clipId: string; trackId: string } {
  if (words.length === 0) throw new Error(NO_WORDS);
  const fps = rateOf(sequence);
  const earliest = Math.min(...words.map((w) => w.start));
  const latest = Math.max(...words.map((w) => w.end), options.until ?? -Infinity);
  const start = Math.max(0, Math.floor(earliest * fps + 1e-9));
  const frames = Math.max(words.length, Math.ceil(latest * fps - 1e-9) - start, 1);
  const local = (t: number) => Math.max(0, Math.round(t * fps) - start);
  const timed = validTimings(words.map((w) => ({ text: w.text, start: local(w.start), end: local(w.end) })), frames);
  const commands: EditCommand[] = [];
  let track = sequence.tracks.find((t) => t.kind === 'caption' && !t.locked);
  if (track === undefined || !isFree(track, start, start + frames)) {
    track = newTrack(options.newId(), 'caption', CAPTION_TRACK_NAME);
    commands.push({ type: 'addTrack', sequenceId: sequence.id, track, index: 0 });
  }
  const clip = newCaptionClip({ id: options.newId(), start, duration: frames, text: timed.map((w) => w.text).join(' '), preset: options.preset, words: timed });
  commands.push({ type: 'insertClip', sequenceId: sequence.id, trackId: track.id, clip });
  return { command: { type: 'batch', label: options.label, commands }, clipId: clip.id, trackId: track.id };
}

// What a command builder gives back, what it looks at, and the small lookups every builder shares.
// A builder is a pure function: nothing (null), a command, a command with a note, or a refusal.

import {
  clipEnd, type Clip, type ProjectDocument, type Sequence, type Track, type TrackKind,
} from '../document/project';
import type { EditCommand } from '../edit/commands';

export interface Refused {
  readonly refusal: string;
}

/** A command with what the timeline does when it ran: a note, and the clips to select. */
export interface Edit {
  readonly command: EditCommand;
  readonly message?: string;
  readonly select?: readonly string[];
}

export type Built = EditCommand | Edit | Refused | null;

/** What a builder looks at: the sequence being edited, the view's selection and playhead, and makers. */
export interface BuildContext {
  readonly project: ProjectDocument;
  readonly sequence: Sequence;
  readonly selection: ReadonlySet<string>;
  readonly playhead: number;
  /** A new id: 32 random hexadecimal digits. */
  readonly newId: () => string;
  /** A frame as a time code for messages. */
  readonly time: (frame: number) => string;
}

export const NEEDS_SELECTION = 'Select a clip first: click it, or drag across the lanes.';

export const refused = (refusal: string): Refused => ({ refusal });

export function isRefused<T>(built: T | Refused): built is Refused {
  return typeof built === 'object' && built !== null && 'refusal' in built;
}

export function isEdit(built: Built | undefined): built is Edit {
  return typeof built === 'object' && built !== null && 'command' in built && !('type' in built);
}

/** The command of a result, when it has one. */
export function commandOf(built: Built | undefined): EditCommand | null {
  if (built === null || built === undefined || isRefused(built)) return null;
  return isEdit(built) ? built.command : built;
}

/** One command alone, several under a label, none as nothing. */
export function batchOf(label: string, commands: readonly EditCommand[]): EditCommand | null {
  if (commands.length === 0) return null;
  if (commands.length === 1) return commands[0];
  return { type: 'batch', label, commands };
}

/** "1 clip", "3 clips". */
export function counted(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? '' : 's'}`;
}

export interface Placed {
  readonly track: Track;
  readonly index: number;
  readonly clip: Clip;
}

export function findClip(sequence: Sequence, id: string): Placed | null {
  for (const track of sequence.tracks) {
    const index = track.clips.findIndex((c) => c.id === id);
    if (index >= 0) return { track, index, clip: track.clips[index] };
  }
  return null;
}

export function allClips(sequence: Sequence): Placed[] {
  return sequence.tracks.flatMap((track) => track.clips.map((clip, index) => ({ track, index, clip })));
}

/** The selected clips still in the sequence, in track and clip order. */
export function selectedClips(sequence: Sequence, selection: ReadonlySet<string>): Placed[] {
  if (selection.size === 0) return [];
  return allClips(sequence).filter((p) => selection.has(p.clip.id));
}

/** The clips, then every clip sharing a link group with one of them, in track and clip order. */
export function withLinked(sequence: Sequence, clips: readonly Placed[]): Placed[] {
  const ids = new Set(clips.map((p) => p.clip.id));
  const groups = new Set(clips.map((p) => p.clip.linkGroup).filter((g): g is string => g !== null));
  return allClips(sequence).filter((p) => ids.has(p.clip.id) || (p.clip.linkGroup !== null && groups.has(p.clip.linkGroup)));
}

/** The clips of a link group (the clip alone when it has none). */
export function groupOf(sequence: Sequence, clip: Clip): Clip[] {
  if (clip.linkGroup === null) return [clip];
  return allClips(sequence).filter((p) => p.clip.linkGroup === clip.linkGroup).map((p) => p.clip);
}

export const isSound = (clip: Clip): boolean => clip.kind === 'media' && clip.stream === 'audio';

/** Whether [start, end) overlaps a clip of the track other than those left out. */
export function overlapsOn(track: Track, start: number, end: number, except: ReadonlySet<string> = new Set()): boolean {
  return track.clips.some((c) => !except.has(c.id) && c.start < end && clipEnd(c) > start);
}

export const KIND_WORDS: Readonly<Record<TrackKind, string>> = {
  video: 'Video',
  audio: 'Audio',
  text: 'Text',
  caption: 'Captions',
  generator: 'Scenes',
};

/** A new track's name: the kind's word and the first free number from the count of that kind + 1. */
export function newTrackName(tracks: readonly Pick<Track, 'kind' | 'name'>[], kind: TrackKind): string {
  const names = new Set(tracks.map((t) => t.name));
  let n = tracks.filter((t) => t.kind === kind).length + 1;
  while (names.has(`${KIND_WORDS[kind]} ${n}`)) n += 1;
  return `${KIND_WORDS[kind]} ${n}`;
}

/** Where a new track of a kind goes when the track it was asked beside is gone. */
export function defaultTrackIndex(tracks: readonly Track[], kind: TrackKind): number {
  if (kind === 'audio') {
    const last = tracks.map((t) => t.kind).lastIndexOf('audio');
    return last >= 0 ? last + 1 : tracks.length;
  }
  const first = tracks.findIndex((t) => t.kind === kind);
  return first >= 0 ? first : 0;
}

/** A clip-local frame for a sequence frame, kept inside the clip. */
export function localFrame(clip: Clip, frame: number): number {
  return Math.min(Math.max(0, Math.round(frame) - clip.start), clip.duration - 1);
}

/** The whole-frame count of a rate: 30 for 30 and 29.97 frames a second. */
export function roundRate(sequence: Sequence): number {
  return Math.max(1, Math.round(sequence.fps.numerator / sequence.fps.denominator));
}

export function seconds(sequence: Sequence, s: number): number {
  return Math.round((s * sequence.fps.numerator) / sequence.fps.denominator);
}

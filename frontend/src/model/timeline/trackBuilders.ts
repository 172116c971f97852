// Track commands: adding above or below, moving, placing, renaming, deleting and the three flags.

import { newTrack, type Sequence, type Track, type TrackKind } from '../document/project';
import type { EditCommand } from '../edit/commands';
import { KIND_WORDS, counted, defaultTrackIndex, newTrackName, refused, type BuildContext, type Built } from './builders';
import { cleanName } from './clipBuilders';

export const TRACK_LOCKED_DELETE = 'That track is locked. Unlock it to delete it.';

/** The kinds the add-track menus offer, in their order. */
export const NEW_TRACK_KINDS: readonly TrackKind[] = ['video', 'text', 'caption', 'generator', 'audio'];

export const TRACK_KIND_ITEMS: Readonly<Record<TrackKind, string>> = {
  video: 'Video track',
  text: 'Text track',
  caption: 'Captions track',
  generator: 'Scenes track',
  audio: 'Audio track',
};

export const trackTitle = (track: Track) => (track.name === '' ? KIND_WORDS[track.kind] : track.name);

export const deletedNote = (track: Track) =>
  track.clips.length === 0
    ? `Deleted ${trackTitle(track)}. Ctrl+Z brings it back.`
    : `Deleted ${trackTitle(track)} and its ${counted(track.clips.length, 'clip')}. Ctrl+Z brings it back.`;

const findTrack = (sequence: Sequence, id: string) => sequence.tracks.findIndex((t) => t.id === id);

export function addTrack(ctx: BuildContext, kind: TrackKind, besideId: string | null, below: boolean): EditCommand {
  const tracks = ctx.sequence.tracks;
  const at = besideId === null ? -1 : findTrack(ctx.sequence, besideId);
  const index = at >= 0 ? at + (below ? 1 : 0) : defaultTrackIndex(tracks, kind);
  return { type: 'addTrack', sequenceId: ctx.sequence.id, track: newTrack(ctx.newId(), kind, newTrackName(tracks, kind)), index };
}

export function moveTrack(ctx: BuildContext, trackId: string, step: 1 | -1): EditCommand | null {
  const at = findTrack(ctx.sequence, trackId);
  const index = at + step;
  if (at < 0 || index < 0 || index >= ctx.sequence.tracks.length) return null;
  return { type: 'moveTrack', sequenceId: ctx.sequence.id, trackId, index };
}

export function placeTrack(ctx: BuildContext, trackId: string, index: number): EditCommand | null {
  const at = findTrack(ctx.sequence, trackId);
  const to = Math.min(Math.max(0, Math.round(index)), ctx.sequence.tracks.length - 1);
  if (at < 0 || at === to) return null;
  return { type: 'moveTrack', sequenceId: ctx.sequence.id, trackId, index: to };
}

export function renameTrack(ctx: BuildContext, trackId: string, name: string): EditCommand | null {
  const track = ctx.sequence.tracks.find((t) => t.id === trackId);
  const cleaned = cleanName(name);
  if (track === undefined || cleaned === '' || cleaned === track.name) return null;
  return { type: 'renameTrack', sequenceId: ctx.sequence.id, trackId, name: cleaned };
}

export function deleteTrack(ctx: BuildContext, trackId: string): Built {
  const track = ctx.sequence.tracks.find((t) => t.id === trackId);
  if (track === undefined) return null;
  if (track.locked) return refused(TRACK_LOCKED_DELETE);
  return { command: { type: 'removeTrack', sequenceId: ctx.sequence.id, trackId }, message: deletedNote(track) };
}

export type TrackFlag = 'locked' | 'muted' | 'hidden';

/** The flag a track's mute-or-hide button works: `muted` for sound tracks, `hidden` for others. */
export const showFlag = (track: Track): TrackFlag => (track.kind === 'audio' ? 'muted' : 'hidden');

export function toggleTrack(ctx: BuildContext, trackId: string, flag: TrackFlag): EditCommand | null {
  const track = ctx.sequence.tracks.find((t) => t.id === trackId);
  if (track === undefined) return null;
  return { type: 'setTrackFlags', sequenceId: ctx.sequence.id, trackId, [flag]: !track[flag] };
}

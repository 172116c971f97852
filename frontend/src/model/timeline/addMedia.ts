// Adding a media file at a frame: its clip (and a linked sound clip for a video with sound) on the
// right tracks, placed at the first free frame from there, as one command.

import {
  clipEnd, newMediaClip, newTrack, type MediaRef, type Sequence, type Track, type TrackKind,
} from '../document/project';
import type { EditCommand } from '../edit';

export const PLACE_TRIES = 100000;

/** The first start from `frame` where `length` frames are free on every given track. */
export function placeClip(tracks: readonly Track[], frame: number, length: number): number {
  let start = Math.max(0, frame);
  for (let i = 0; i < PLACE_TRIES; i += 1) {
    const blocker = tracks.flatMap((t) => t.clips).find((c) => c.start < start + length && clipEnd(c) > start);
    if (blocker === undefined) break;
    start = clipEnd(blocker);
  }
  return start;
}

export interface AddMediaRequest {
  readonly sequence: Sequence;
  readonly media: MediaRef;
  readonly frame: number;
  /** A track the user chose, used when it holds this kind and is unlocked. */
  readonly trackId?: string | null;
  readonly withSound: boolean;
  readonly newId: () => string;
}

export interface AddedMedia {
  readonly command: EditCommand;
  readonly clipIds: readonly string[];
}

const rateOf = (sequence: Sequence) => sequence.fps.numerator / sequence.fps.denominator;

export function mediaLength(media: MediaRef, rate: number): number {
  if (media.durationSeconds === null) return Math.max(1, Math.round(5 * rate));
  return Math.max(1, Math.floor(media.durationSeconds * rate + 0.000000001));
}

export function addMediaCommand(r: AddMediaRequest): AddedMedia {
  const { sequence, media } = r;
  const commands: EditCommand[] = [];
  let tracks = [...sequence.tracks];
  const trackFor = (kind: TrackKind, chosen: string | null | undefined): Track => {
    const given = tracks.find((t) => t.id === chosen);
    if (given !== undefined && given.kind === kind && !given.locked) return given;
    const first = tracks.find((t) => t.kind === kind && !t.locked);
    if (first !== undefined) return first;
    const made = newTrack(r.newId(), kind, kind === 'audio' ? 'Audio' : 'Video');
    const index = kind === 'audio' ? tracks.length : 0;
    commands.push({ type: 'addTrack', sequenceId: sequence.id, track: made, index });
    tracks = kind === 'audio' ? [...tracks, made] : [made, ...tracks];
    return made;
  };

  const sound = media.kind === 'audio';
  const main = trackFor(sound ? 'audio' : 'video', r.trackId);
  const linked = !sound && media.kind === 'video' && r.withSound ? trackFor('audio', null) : null;
  const length = mediaLength(media, rateOf(sequence));
  const start = placeClip(linked === null ? [main] : [main, linked], Math.round(r.frame), length);
  const linkGroup = linked === null ? null : r.newId();
  const clipIds: string[] = [];
  const place = (track: Track, stream: 'video' | 'audio') => {
    const clip = newMediaClip({ id: r.newId(), start, duration: length, mediaId: media.id, stream, linkGroup });
    clipIds.push(clip.id);
    commands.push({ type: 'insertClip', sequenceId: sequence.id, trackId: track.id, clip });
  };
  place(main, sound ? 'audio' : 'video');
  if (linked !== null) place(linked, 'audio');
  return { command: commands.length === 1 ? commands[0] : { type: 'batch', label: 'Add media', commands }, clipIds };
}

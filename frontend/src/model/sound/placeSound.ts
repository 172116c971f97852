// Placing a sound clip: on the wanted audio track when it is free over the clip's span, else on the
// first free one, else on a new audio track added at the end (then both steps are one batch).

import { newMediaClip, newTrack, type MediaRef, type Sequence, type Track } from '../document/project';
import type { EditCommand } from '../edit';
import { mediaLength } from '../timeline/addMedia';
import { newTrackName } from '../timeline/builders';

export const ADD_SOUND_LABEL = 'Add a sound';

export interface SoundPlacing {
  readonly sequence: Sequence;
  readonly media: MediaRef;
  readonly start: number;
  readonly trackId?: string | null;
  /** In frames; by default the media's duration (5 s when unknown), at least 1. */
  readonly length?: number;
  readonly newId: () => string;
}

export interface PlacedSound {
  readonly command: EditCommand;
  readonly clipId: string;
  readonly trackId: string;
  /** The track's name, for the message. */
  readonly trackName: string;
}

const free = (track: Track, start: number, end: number) =>
  track.kind === 'audio' && !track.locked && !track.clips.some((c) => c.start < end && c.start + c.duration > start);

export function placeSoundCommand(p: SoundPlacing): PlacedSound {
  const { sequence } = p;
  const start = Math.max(0, Math.round(p.start));
  const length = Math.max(1, p.length ?? mediaLength(p.media, sequence.fps.numerator / sequence.fps.denominator));
  const wanted = sequence.tracks.find((t) => t.id === p.trackId);
  const existing = wanted !== undefined && free(wanted, start, start + length) ? wanted : sequence.tracks.find((t) => free(t, start, start + length));
  const track = existing ?? newTrack(p.newId(), 'audio', newTrackName(sequence.tracks, 'audio'));
  const clip = newMediaClip({ id: p.newId(), start, duration: length, mediaId: p.media.id, stream: 'audio' });
  const insert: EditCommand = { type: 'insertClip', sequenceId: sequence.id, trackId: track.id, clip };
  const command: EditCommand = existing !== undefined
    ? insert
    : { type: 'batch', label: ADD_SOUND_LABEL, commands: [{ type: 'addTrack', sequenceId: sequence.id, track, index: sequence.tracks.length }, insert] };
  return { command, clipId: clip.id, trackId: track.id, trackName: track.name };
}

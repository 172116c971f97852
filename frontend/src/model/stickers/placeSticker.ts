// Placing a sticker's picture: on the given video track when it is free over the clip's span, else on the
// first free visible picture track from the top, else on a new video track above all pictures; one step.

import { newMediaClip, newTrack, type MediaRef, type Sequence, type Track } from '../document/project';
import type { EditCommand } from '../edit';
import { mediaLength } from '../timeline/addMedia';
import { newTrackName, overlapsOn } from '../timeline/builders';

export const ADD_STICKER_LABEL = 'Add a sticker';
export const RECOLOUR_ICON_LABEL = 'Recolour an icon';
export const STICKER_SCALE = [0.2, 0.2] as const;

export interface StickerPlacing {
  readonly sequence: Sequence;
  readonly media: MediaRef;
  readonly frame: number;
  readonly trackId?: string | null;
  readonly newId: () => string;
}

export interface PlacedSticker {
  readonly command: EditCommand;
  readonly clipId: string;
  readonly trackId: string;
}

const isPicture = (track: Track) => track.kind === 'video' || track.kind === 'generator';
const fits = (track: Track, start: number, end: number) => track.kind === 'video' && !track.locked && !track.hidden && !overlapsOn(track, start, end);

function freeTrack(sequence: Sequence, start: number, end: number, trackId: string | null | undefined): Track | undefined {
  const given = sequence.tracks.find((t) => t.id === trackId);
  if (given !== undefined && fits(given, start, end)) return given;
  for (const track of sequence.tracks) {
    if (!isPicture(track) || track.hidden) continue;
    if (fits(track, start, end)) return track;
    if (overlapsOn(track, start, end)) return undefined;
  }
  return undefined;
}

export function placeStickerCommand(p: StickerPlacing): PlacedSticker {
  const { sequence } = p;
  const start = Math.max(0, Math.round(p.frame));
  const length = mediaLength(p.media, sequence.fps.numerator / sequence.fps.denominator);
  const existing = freeTrack(sequence, start, start + length, p.trackId);
  const track = existing ?? newTrack(p.newId(), 'video', newTrackName(sequence.tracks, 'video'));
  const clip = newMediaClip({ id: p.newId(), start, duration: length, mediaId: p.media.id, stream: 'video', values: { scale: STICKER_SCALE } });
  const commands: EditCommand[] = [{ type: 'insertClip', sequenceId: sequence.id, trackId: track.id, clip }];
  if (existing === undefined) {
    const top = sequence.tracks.findIndex(isPicture);
    commands.unshift({ type: 'addTrack', sequenceId: sequence.id, track, index: Math.max(0, top) });
  }
  return { command: { type: 'batch', label: ADD_STICKER_LABEL, commands }, clipId: clip.id, trackId: track.id };
}

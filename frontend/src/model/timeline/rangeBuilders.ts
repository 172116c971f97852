// In and out points, lifting and extracting the range between them, and the selection helpers.

import { clipEnd, type Sequence } from '../document/project';
import { allClips, counted, refused, type BuildContext, type Edit, type Refused } from './builders';

export const RANGE_NEEDS_POINTS = 'Set an in point (I) and an out point (O) first.';
export const RANGE_NEEDS_ORDER = 'Set an in point before the out point first (I and O).';
export const IN_OUT_CLEARED = 'In and out points cleared.';
export const NO_IN_POINT = 'There is no in point: I sets it.';
export const NO_OUT_POINT = 'There is no out point: O sets it.';

export const inPointNote = (time: string) => `In point at ${time}.`;
export const outPointNote = (time: string) => `Out point at ${time}.`;
export const extractedNote = (from: string, to: string) => `Extracted ${from} to ${to}: what followed moved up.`;
export const liftedNote = (from: string, to: string) => `Lifted ${from} to ${to}, leaving the gap.`;
export const selectedFromNote = (n: number, time: string) => `Selected ${counted(n, 'clip')} from ${time} on.`;

/** Takes the frames from the in point to the out point out of every unlocked track. */
export function removeRange(ctx: BuildContext, inPoint: number | null, outPoint: number | null, extract: boolean): Edit | Refused {
  if (inPoint === null || outPoint === null) return refused(RANGE_NEEDS_POINTS);
  if (inPoint >= outPoint) return refused(RANGE_NEEDS_ORDER);
  const newIds: Record<string, string> = {};
  const newLinkGroups: Record<string, string> = {};
  for (const { track, clip } of allClips(ctx.sequence)) {
    if (track.locked || !(clip.start < inPoint && clipEnd(clip) > outPoint)) continue;
    newIds[clip.id] = ctx.newId();
    if (clip.linkGroup !== null && newLinkGroups[clip.linkGroup] === undefined) newLinkGroups[clip.linkGroup] = ctx.newId();
  }
  const from = ctx.time(inPoint);
  const to = ctx.time(outPoint);
  return {
    command: { type: 'removeRange', sequenceId: ctx.sequence.id, from: inPoint, to: outPoint, ripple: extract, newIds, newLinkGroups },
    message: extract ? extractedNote(from, to) : liftedNote(from, to),
  };
}

export function selectAll(sequence: Sequence, trackId?: string): string[] {
  return allClips(sequence).filter((p) => trackId === undefined || p.track.id === trackId).map((p) => p.clip.id);
}

/** The clips ending after a frame, of one track or of all. */
export function selectFrom(sequence: Sequence, frame: number, trackId?: string): string[] {
  return allClips(sequence)
    .filter((p) => (trackId === undefined || p.track.id === trackId) && clipEnd(p.clip) > frame)
    .map((p) => p.clip.id);
}

export function invertSelection(sequence: Sequence, selection: ReadonlySet<string>): string[] {
  return allClips(sequence).filter((p) => !selection.has(p.clip.id)).map((p) => p.clip.id);
}

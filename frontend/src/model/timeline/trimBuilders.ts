// Trims of a clip edge to a new frame, with or without ripple.

import { clipEnd } from '../document/project';
import type { EditCommand } from '../edit/commands';
import { batchOf, findClip, type BuildContext } from './builders';

export type Edge = 'in' | 'out';

/**
 * Moves a clip's start (`in`) or end (`out`) to a frame. With ripple the later clips of its track
 * (those starting at or after its old end) move with the change, and a start trim keeps the clip's
 * start where it is.
 */
export function trimEdge(ctx: BuildContext, clipId: string, edge: Edge, frame: number, ripple: boolean): EditCommand | null {
  const found = findClip(ctx.sequence, clipId);
  if (found === null) return null;
  const { clip, track } = found;
  const to = Math.max(0, Math.round(frame));
  const sequenceId = ctx.sequence.id;
  const oldEnd = clipEnd(clip);
  if (edge === 'out' ? to === oldEnd : to === clip.start) return null;
  const trim: EditCommand = { type: edge === 'in' ? 'trimIn' : 'trimOut', sequenceId, clipId, frame: to, linked: true };
  if (!ripple) return trim;
  const later = track.clips.filter((c) => c.id !== clipId && c.start >= oldEnd).map((c) => c.id);
  if (edge === 'out') {
    if (later.length === 0) return trim;
    return batchOf('Ripple trim', [trim, { type: 'move', sequenceId, clipIds: later, delta: to - oldEnd, linked: true }]);
  }
  const moved = [clipId, ...later];
  if (to > clip.start) {
    return batchOf('Ripple trim', [trim, { type: 'move', sequenceId, clipIds: moved, delta: clip.start - to, linked: true }]);
  }
  return batchOf('Ripple trim', [
    { type: 'move', sequenceId, clipIds: moved, delta: clip.start - to, linked: true },
    { type: 'trimIn', sequenceId, clipId, frame: clip.start, linked: true },
  ]);
}

// Snap points for trimmed edges and the scrubbed playhead, and the move command's snap settings.

import { clipEnd, type Sequence } from '../document/project';
import type { SnapTargets } from '../edit';
import type { SnapTo } from './preferences';

export interface SnapContext {
  readonly sequence: Sequence;
  readonly snapTo: SnapTo;
  readonly playhead: number;
  /** Clips whose own edges, markers and keyframes are not targets. */
  readonly except?: ReadonlySet<string>;
  /** Scrubbing never snaps to the playhead. */
  readonly scrubbing?: boolean;
}

export function snapPoints({ sequence, snapTo, playhead, except, scrubbing }: SnapContext): number[] {
  const points: number[] = [];
  if (snapTo.edges) points.push(0);
  if (snapTo.playhead && scrubbing !== true) points.push(playhead);
  if (snapTo.markers) points.push(...sequence.markers.map((m) => m.frame));
  for (const track of sequence.tracks) {
    for (const clip of track.clips) {
      if (except?.has(clip.id)) continue;
      if (snapTo.edges) points.push(clip.start, clipEnd(clip));
      if (snapTo.markers) points.push(...clip.markers.map((m) => clip.start + m.frame));
      if (snapTo.keyframes) for (const lane of Object.values(clip.keyframes)) points.push(...(lane ?? []).map((k) => clip.start + k.frame));
    }
  }
  return points;
}

/** The nearest point within the distance (the first found wins a tie), else the frame itself. */
export function snapFrame(frame: number, points: readonly number[], distance: number): number {
  let best = frame;
  let bestDistance = Infinity;
  for (const point of points) {
    const d = Math.abs(point - frame);
    if (d <= distance && d < bestDistance) {
      best = point;
      bestDistance = d;
    }
  }
  return best;
}

/** What a move command snaps to. */
export function moveSnap(snapping: boolean, distance: number, snapTo: SnapTo, playhead: number): SnapTargets {
  return {
    threshold: snapping ? distance : 0,
    ...(snapTo.playhead ? { playhead } : {}),
    ...(snapTo.markers ? {} : { markers: false }),
    ...(snapTo.edges ? {} : { edges: false }),
    ...(snapTo.keyframes ? { keyframes: true } : {}),
  };
}

// Linked clips following a ripple, and the snapping of moved clip edges.

import { clipEnd, type Clip } from '../document/project';
import type { SnapTargets } from './commands';
import { refuse } from './commandError';
import type { WorkingSequence } from './workingSequence';

/**
 * Moves every linked partner that stayed put by the amount its group's moved clips moved. The
 * tracks are sorted first, so the first mover of a group is the earliest in track and clip order.
 */
export function followLinked(work: WorkingSequence): void {
  work.sort();
  const before = new Map<string, Clip>();
  for (const track of work.old.tracks) for (const clip of track.clips) before.set(clip.id, clip);
  const moved = new Map<string, { delta: number; mover: string }>();
  for (const { clip } of work.all()) {
    const old = before.get(clip.id);
    if (old === undefined || clip.linkGroup === null || clip.linkGroup !== old.linkGroup) continue;
    const delta = clip.start - old.start;
    if (delta === 0) continue;
    const known = moved.get(clip.linkGroup);
    if (known === undefined) moved.set(clip.linkGroup, { delta, mover: clip.id });
    else if (known.delta !== delta) {
      refuse(`linked clips "${known.mover}" and "${clip.id}" would move by different amounts: they cannot follow each other`);
    }
  }
  if (moved.size === 0) return;

  const moverOf = new Map<string, string>();
  for (const { work: track, clip } of work.all()) {
    const group = clip.linkGroup === null ? undefined : moved.get(clip.linkGroup);
    const old = before.get(clip.id);
    if (group === undefined || old === undefined || old.start !== clip.start) continue;
    const start = clip.start + group.delta;
    if (start < 0) refuse(`linked clip "${clip.id}" cannot follow "${group.mover}": it would start before the sequence`);
    track.clips[track.clips.indexOf(clip)] = { ...clip, start };
    moverOf.set(clip.id, group.mover);
  }
  work.sort();
  for (const track of work.tracks) {
    for (let i = 0; i + 1 < track.clips.length; i += 1) {
      const a = track.clips[i];
      const b = track.clips[i + 1];
      if (b.start >= clipEnd(a) || !(moverOf.has(a.id) || moverOf.has(b.id))) continue;
      const [follower, other] = moverOf.has(b.id) ? [b, a] : [a, b];
      refuse(`linked clip "${follower.id}" cannot follow "${moverOf.get(follower.id)}": "${other.id}" is in the way`);
    }
  }
}

/**
 * The shift that puts the nearest moving edge on a target within the threshold, else `delta`.
 * Clips that move with the named ones are not targets: they would pin the move where it started.
 */
export function snappedShift(
  work: WorkingSequence,
  named: readonly Clip[],
  moving: ReadonlySet<string>,
  delta: number,
  snap: SnapTargets,
): number {
  const edges = snap.edges !== false;
  const markers = snap.markers !== false;
  const targets: number[] = [];
  if (edges) targets.push(0);
  if (markers) targets.push(...work.old.markers.map((m) => m.frame));
  if (snap.playhead !== undefined) targets.push(snap.playhead);
  for (const { clip } of work.all()) {
    if (moving.has(clip.id)) continue;
    if (edges) targets.push(clip.start, clipEnd(clip));
    if (markers) targets.push(...clip.markers.map((m) => clip.start + m.frame));
    if (snap.keyframes === true) {
      for (const lane of Object.values(clip.keyframes)) targets.push(...(lane ?? []).map((k) => clip.start + k.frame));
    }
  }
  let best: { distance: number; shift: number } | null = null;
  for (const clip of named) {
    for (const edge of [clip.start, clipEnd(clip)]) {
      for (const target of targets) {
        const distance = Math.abs(target - (edge + delta));
        if (best === null || distance < best.distance) best = { distance, shift: target - edge };
      }
    }
  }
  return best !== null && best.distance <= snap.threshold ? best.shift : delta;
}

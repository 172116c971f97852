// Compound clips: grouping the selection, breaking one apart, making one unique, and the playhead's
// way in and out of an opened compound clip.

import { clipEnd, type Clip, type CompoundClip, type ProjectDocument, type Sequence } from '../document/project';
import { allClips, findClip, refused, selectedClips, withLinked, type BuildContext, type Edit, type Refused } from './builders';

export const COMPOUND_NEEDS_SELECTION = 'Select the clips to group first.';
export const COMPOUND_NEEDS_VIDEO = 'A compound clip goes on a video track: select a video, a picture or a shape with the rest.';
export const COMPOUND_LOCKED = 'One of those clips is on a locked track. Unlock it to group them.';
export const BREAK_NEEDS_ONE = 'Select one compound clip to break it apart.';
export const BREAK_ONLY_COMPOUND = 'Only a compound clip breaks apart.';
export const UNIQUE_NEEDS_ONE = 'Select one compound clip to make it unique.';
export const UNIQUE_ONLY_COMPOUND = 'Only a compound clip can be made unique.';
export const OPEN_NEEDS_ONE = 'Select one compound clip to open it.';
export const SEQUENCE_MISSING = "That compound clip's sequence is missing.";
export const BROKEN_APART = 'Broken apart: its clips are back on the timeline, without its own transform, effects or animations.';
export const MADE_UNIQUE = 'Made unique: an edit inside it no longer shows in its copies.';
export const EDITING_INSIDE = 'Editing inside the compound clip. Escape goes back.';

export const groupedNote = (name: string) => `Grouped into ${name}. Double-click it to edit inside; Alt+Shift+G breaks it apart.`;

/** "Compound {n}" with the first n from 1 that no sequence is named. */
export function compoundName(project: ProjectDocument): string {
  const names = new Set(project.sequences.map((s) => s.name));
  let n = 1;
  while (names.has(`Compound ${n}`)) n += 1;
  return `Compound ${n}`;
}

export function makeCompound(ctx: BuildContext): Edit | Refused {
  const chosen = selectedClips(ctx.sequence, ctx.selection);
  if (chosen.length === 0) return refused(COMPOUND_NEEDS_SELECTION);
  const grouped = withLinked(ctx.sequence, chosen);
  if (!grouped.some((p) => p.track.kind === 'video')) return refused(COMPOUND_NEEDS_VIDEO);
  if (grouped.some((p) => p.track.locked)) return refused(COMPOUND_LOCKED);
  const name = compoundName(ctx.project);
  const compoundClipId = ctx.newId();
  const trackIds: Record<string, string> = {};
  for (const track of ctx.sequence.tracks) trackIds[track.id] = ctx.newId();
  return {
    command: {
      type: 'makeCompound', sequenceId: ctx.sequence.id, clipIds: chosen.map((p) => p.clip.id),
      compoundSequenceId: ctx.newId(), compoundClipId, name, trackIds,
    },
    select: [compoundClipId],
    message: groupedNote(name),
  };
}

/** The one selected clip as a compound clip with its sequence, or the refusal. */
function oneCompound(
  ctx: BuildContext,
  needsOne: string,
  onlyCompound: string,
  clipId?: string,
): { clip: CompoundClip; inner: Sequence } | Refused {
  let clip: Clip | undefined;
  if (clipId !== undefined) clip = findClip(ctx.sequence, clipId)?.clip;
  else {
    const chosen = selectedClips(ctx.sequence, ctx.selection);
    if (chosen.length === 1) clip = chosen[0].clip;
  }
  if (clip === undefined) return refused(needsOne);
  if (clip.kind !== 'compound') return refused(onlyCompound);
  const sequenceId = clip.sequenceId;
  const inner = ctx.project.sequences.find((s) => s.id === sequenceId);
  if (inner === undefined) return refused(SEQUENCE_MISSING);
  return { clip, inner };
}

function innerIds(ctx: BuildContext, inner: Sequence): { newIds: Record<string, string>; trackIds: Record<string, string> } {
  const newIds: Record<string, string> = {};
  const trackIds: Record<string, string> = {};
  for (const track of inner.tracks) {
    trackIds[track.id] = ctx.newId();
    for (const clip of track.clips) newIds[clip.id] = ctx.newId();
  }
  return { newIds, trackIds };
}

export function breakApart(ctx: BuildContext, clipId?: string): Edit | Refused {
  const found = oneCompound(ctx, BREAK_NEEDS_ONE, BREAK_ONLY_COMPOUND, clipId);
  if ('refusal' in found) return found;
  const { clip, inner } = found;
  const { newIds, trackIds } = innerIds(ctx, inner);
  const from = clip.sourceIn;
  const to = clip.sourceIn + clip.duration;
  const placed = allClips(inner).filter((p) => p.clip.start < to && clipEnd(p.clip) > from).map((p) => newIds[p.clip.id]);
  return {
    command: { type: 'breakApart', sequenceId: ctx.sequence.id, clipId: clip.id, newIds, trackIds },
    select: placed,
    message: BROKEN_APART,
  };
}

/** Whether more than one compound clip in the project shows this clip's sequence. */
export function isShared(project: ProjectDocument, clip: Clip): boolean {
  if (clip.kind !== 'compound') return false;
  let n = 0;
  for (const s of project.sequences) for (const t of s.tracks) for (const c of t.clips) if (c.kind === 'compound' && c.sequenceId === clip.sequenceId) n += 1;
  return n > 1;
}

export function makeUnique(ctx: BuildContext, clipId?: string): Edit | Refused {
  const found = oneCompound(ctx, UNIQUE_NEEDS_ONE, UNIQUE_ONLY_COMPOUND, clipId);
  if ('refusal' in found) return found;
  const { newIds, trackIds } = innerIds(ctx, found.inner);
  return {
    command: { type: 'makeUnique', sequenceId: ctx.sequence.id, clipId: found.clip.id, newSequenceId: ctx.newId(), newIds, trackIds },
    message: MADE_UNIQUE,
  };
}

export interface OpenTarget {
  readonly sequenceId: string;
  readonly clipId: string;
  /** The inside frame matching the playhead. */
  readonly playhead: number;
}

/** Where opening a compound clip leads: its sequence, and the playhead's frame inside it. */
export function openTarget(ctx: BuildContext, clipId?: string): OpenTarget | Refused {
  const found = oneCompound(ctx, OPEN_NEEDS_ONE, OPEN_NEEDS_ONE, clipId);
  if ('refusal' in found) return found;
  const { clip, inner } = found;
  const at = Math.min(Math.max(Math.round(ctx.playhead), clip.start), clipEnd(clip) - 1);
  return { sequenceId: inner.id, clipId: clip.id, playhead: clip.sourceIn + (at - clip.start) };
}

/** The outer frame for an inside frame of an opened compound clip, kept on the clip. */
export function frameOutside(clip: Clip, inside: number): number {
  const sourceIn = clip.kind === 'compound' ? clip.sourceIn : 0;
  return Math.min(Math.max(clip.start + inside - sourceIn, clip.start), clipEnd(clip) - 1);
}

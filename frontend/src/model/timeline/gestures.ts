// The edit command each timeline drag ends in: move, trim (with ripple), roll, slip and slide, each
// clamped to the limits of its clips and the neighbours on their tracks.

import { clipEnd, mediaFrames, sourceSpan, type Clip, type ProjectDocument, type Sequence } from '../document/project';
import type { EditCommand, SnapTargets } from '../edit';
import { clampDelta, deltaRange, sourceRoom, withLinked } from './limits';

export const ONLY_VIDEO_AND_SOUND_SLIP = 'Only video and sound slip: a picture, a freeze or a title has no more to show.';

export type Edge = 'in' | 'out';

const ids = (clips: readonly Clip[]) => new Set(clips.map((c) => c.id));
const allClips = (sequence: Sequence) => sequence.tracks.flatMap((t) => t.clips);
const findClip = (sequence: Sequence, id: string) => allClips(sequence).find((c) => c.id === id);
const trackOf = (sequence: Sequence, id: string) => sequence.tracks.find((t) => t.clips.some((c) => c.id === id));

/** The clip of the same track that touches the given edge, if any. */
export function touching(sequence: Sequence, clipId: string, edge: Edge): Clip | undefined {
  const track = trackOf(sequence, clipId);
  const clip = findClip(sequence, clipId);
  if (track === undefined || clip === undefined) return undefined;
  return edge === 'out'
    ? track.clips.find((c) => c.id !== clip.id && c.start === clipEnd(clip))
    : track.clips.find((c) => c.id !== clip.id && clipEnd(c) === clip.start);
}

/** Whether slipping can show other frames of the clip's source. */
export function canSlip(project: ProjectDocument, clip: Clip): boolean {
  if (clip.kind === 'compound') return true;
  if (clip.kind !== 'media' || clip.freeze) return false;
  const media = project.media.find((m) => m.id === clip.mediaId);
  return media !== undefined && media.kind !== 'image';
}

export interface MoveGesture {
  readonly sequence: Sequence;
  readonly clipIds: readonly string[];
  readonly delta: number;
  readonly fromTrackId: string;
  readonly toTrackId: string;
  readonly snap: SnapTargets;
}

export function moveCommand(g: MoveGesture): EditCommand | null {
  const tracks = new Set(g.clipIds.map((id) => trackOf(g.sequence, id)?.id));
  const toTrack = tracks.size === 1 && !tracks.has(g.toTrackId) ? g.toTrackId : undefined;
  if (g.delta === 0 && toTrack === undefined) return null;
  return {
    type: 'move', sequenceId: g.sequence.id, clipIds: g.clipIds, delta: g.delta,
    ...(toTrack === undefined ? {} : { toTrackId: toTrack }), snap: g.snap, linked: true,
  };
}

/** The new frame a trimmed edge may reach: the wanted one clamped to the clip's limits. */
export function trimFrame(project: ProjectDocument, sequence: Sequence, clipId: string, edge: Edge, wanted: number): number {
  const clip = findClip(sequence, clipId);
  if (clip === undefined) return wanted;
  const moving = ids(withLinked(sequence, clipId));
  const none = new Set<string>();
  const range = deltaRange(project, sequence, edge === 'in' ? { starts: moving, ends: none } : { starts: none, ends: moving });
  const edgeFrame = edge === 'in' ? clip.start : clipEnd(clip);
  return edgeFrame + clampDelta(Math.max(0, wanted) - edgeFrame, range);
}

/** A trim to a new edge frame; with ripple the later clips of its track follow. */
export function trimCommand(sequence: Sequence, clipId: string, edge: Edge, frame: number, ripple: boolean): EditCommand | null {
  const clip = findClip(sequence, clipId);
  const track = trackOf(sequence, clipId);
  if (clip === undefined || track === undefined) return null;
  const oldEdge = edge === 'in' ? clip.start : clipEnd(clip);
  const amount = frame - oldEdge;
  if (amount === 0) return null;
  const base = { sequenceId: sequence.id, clipId, frame, linked: true } as const;
  const trim: EditCommand = edge === 'in' ? { type: 'trimIn', ...base } : { type: 'trimOut', ...base };
  if (!ripple) return trim;
  const later = track.clips.filter((c) => c.id !== clipId && c.start >= clipEnd(clip)).map((c) => c.id);
  const move = (clipIds: readonly string[], delta: number): EditCommand => ({ type: 'move', sequenceId: sequence.id, clipIds, delta, linked: true });
  if (edge === 'out') return later.length === 0 ? trim : { type: 'batch', label: 'Ripple trim', commands: [trim, move(later, amount)] };
  // A rippled start keeps the clip where it starts: what it loses or gains moves what follows.
  const shifted = [clipId, ...later];
  if (amount > 0) return { type: 'batch', label: 'Ripple trim', commands: [trim, move(shifted, -amount)] };
  return {
    type: 'batch', label: 'Ripple trim',
    commands: [move(shifted, -amount), { type: 'trimIn', ...base, frame: clip.start }],
  };
}

/** A roll of the cut at the left clip's end; null when it would not move. */
export function rollCommand(project: ProjectDocument, sequence: Sequence, leftId: string, rightId: string, wanted: number): EditCommand | null {
  const left = findClip(sequence, leftId);
  if (left === undefined || findClip(sequence, rightId) === undefined) return null;
  const range = deltaRange(project, sequence, { starts: ids(withLinked(sequence, rightId)), ends: ids(withLinked(sequence, leftId)) });
  const delta = clampDelta(wanted, range);
  if (delta === 0) return null;
  return { type: 'roll', sequenceId: sequence.id, clipId: leftId, frame: clipEnd(left) + delta, linked: true };
}

/** Dragging right by `wanted` frames shows earlier source; null for nothing, a refusal for a clip that cannot slip. */
export function slipCommand(project: ProjectDocument, sequence: Sequence, clipId: string, wanted: number): EditCommand | { refusal: string } | null {
  const clip = findClip(sequence, clipId);
  if (clip === undefined) return null;
  if (!canSlip(project, clip)) return { refusal: ONLY_VIDEO_AND_SOUND_SLIP };
  const dx = Math.round(wanted);
  if (dx === 0) return null;
  let delta: number;
  if (clip.kind === 'compound') {
    const room = sourceRoom(clip, project, sequence);
    delta = Math.min(room.end, Math.max(-room.start, -dx));
  } else if (clip.kind === 'media') {
    delta = -dx * clip.speed;
    for (const partner of withLinked(sequence, clipId)) {
      if (partner.kind !== 'media' || partner.freeze) continue;
      const media = project.media.find((m) => m.id === partner.mediaId);
      const length = media === undefined ? 0 : mediaFrames(media, sequence.fps);
      delta = Math.max(delta, -partner.sourceIn);
      delta = Math.min(delta, length - partner.sourceIn - sourceSpan(partner));
    }
    delta = Math.round(delta * 1e6) / 1e6;
  } else return null;
  if (delta === 0 || !Number.isFinite(delta)) return null;
  return { type: 'slip', sequenceId: sequence.id, clipId, delta, linked: true };
}

/** A slide of the clip between its neighbours, which give and take the frames. */
export function slideCommand(project: ProjectDocument, sequence: Sequence, clipId: string, wanted: number): EditCommand | null {
  const clip = findClip(sequence, clipId);
  if (clip === undefined) return null;
  const moved = ids(withLinked(sequence, clipId));
  const starts = new Set(moved);
  const ends = new Set(moved);
  const previous = touching(sequence, clipId, 'in');
  const next = touching(sequence, clipId, 'out');
  if (previous !== undefined) for (const c of withLinked(sequence, previous.id)) ends.add(c.id);
  if (next !== undefined) for (const c of withLinked(sequence, next.id)) starts.add(c.id);
  const delta = clampDelta(wanted, deltaRange(project, sequence, { starts, ends }));
  if (delta === 0) return null;
  return { type: 'slide', sequenceId: sequence.id, clipId, delta, linked: true };
}

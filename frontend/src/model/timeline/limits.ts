// How far trims, rolls and slides may go: each clip's source room and the delta range of a set of
// moving edges on their tracks.

import { clipEnd, mediaFrames, sourceOut, type Clip, type ProjectDocument, type Sequence } from '../document/project';

export interface Room {
  readonly start: number;
  readonly end: number;
}

const UNBOUNDED: Room = { start: Infinity, end: Infinity };
const floorRoom = (n: number) => Math.max(0, Math.floor(n + 0.000000001));

export function sequenceLength(sequence: Sequence): number {
  let end = 0;
  for (const track of sequence.tracks) for (const clip of track.clips) end = Math.max(end, clipEnd(clip));
  return end;
}

/** The frames a clip can grow by at its start and its end. */
export function sourceRoom(clip: Clip, project: ProjectDocument, sequence: Sequence): Room {
  if (clip.kind === 'compound') {
    const inner = project.sequences.find((s) => s.id === clip.sequenceId && s.compound);
    if (inner === undefined) return UNBOUNDED;
    return { start: floorRoom(clip.sourceIn), end: floorRoom(sequenceLength(inner) - clip.sourceIn - clip.duration) };
  }
  if (clip.kind !== 'media' || clip.freeze) return UNBOUNDED;
  const media = project.media.find((m) => m.id === clip.mediaId);
  if (media === undefined) return { start: 0, end: 0 };
  if (media.kind === 'image') return UNBOUNDED;
  // A curved clip's room is taken at its mean speed, which its speed field holds.
  const speed = clip.speed > 0 ? clip.speed : 1;
  const before = floorRoom(clip.sourceIn / speed);
  const after = floorRoom((mediaFrames(media, sequence.fps) - sourceOut(clip)) / speed);
  return clip.reversed ? { start: after, end: before } : { start: before, end: after };
}

export interface EdgeMoves {
  readonly starts: ReadonlySet<string>;
  readonly ends: ReadonlySet<string>;
}

/** The smallest and largest delta the moving edges allow. */
export function deltaRange(project: ProjectDocument, sequence: Sequence, moves: EdgeMoves): [number, number] {
  let low = -Infinity;
  let high = Infinity;
  for (const track of sequence.tracks) {
    const clips = [...track.clips].sort((a, b) => a.start - b.start);
    clips.forEach((clip, i) => {
      const startMoves = moves.starts.has(clip.id);
      const endMoves = moves.ends.has(clip.id);
      if (!startMoves && !endMoves) return;
      const room = sourceRoom(clip, project, sequence);
      if (startMoves && !endMoves) {
        high = Math.min(high, clip.duration - 1);
        low = Math.max(low, -room.start);
      }
      if (endMoves && !startMoves) {
        low = Math.max(low, -(clip.duration - 1));
        high = Math.min(high, room.end);
      }
      if (startMoves) {
        const previous = clips[i - 1];
        if (previous === undefined) low = Math.max(low, -clip.start);
        else if (!moves.ends.has(previous.id)) low = Math.max(low, clipEnd(previous) - clip.start);
      }
      if (endMoves) {
        const next = clips[i + 1];
        if (next !== undefined && !moves.starts.has(next.id)) high = Math.min(high, next.start - clipEnd(clip));
      }
    });
  }
  return [low, high];
}

/** The wanted delta rounded and clamped; a range that is not finite gives 0. */
export function clampDelta(wanted: number, [low, high]: [number, number]): number {
  if (low > high) return 0;
  const d = Math.min(high, Math.max(low, Math.round(wanted)));
  return Number.isFinite(d) ? d : 0;
}

/** The clip and its link partners. */
export function withLinked(sequence: Sequence, clipId: string): Clip[] {
  const all = sequence.tracks.flatMap((t) => t.clips);
  const clip = all.find((c) => c.id === clipId);
  if (clip === undefined) return [];
  if (clip.linkGroup === null) return [clip];
  return [clip, ...all.filter((c) => c.id !== clip.id && c.linkGroup === clip.linkGroup)];
}

// How far trims, rolls and slides may go: each clip's source room and the delta range of a set of
// moving edges on their tracks.

import { clipEnd, mediaFrames, sourceOut, type Clip, type ProjectDocument, type Sequence, type SpeedCurve } from '../document/project';
import { curveInverseUnbounded, curveSource } from '../keyframes/speedCurve';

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
  const after = mediaFrames(media, sequence.fps) - sourceOut(clip);
  if (clip.curve !== null) return curveRoom(clip.curve, clip.duration, clip.reversed ? after : clip.sourceIn, clip.reversed ? clip.sourceIn : after);
  const speed = clip.speed > 0 ? clip.speed : 1;
  const atStart = floorRoom(clip.sourceIn / speed);
  const atEnd = floorRoom(after / speed);
  return clip.reversed ? { start: atEnd, end: atStart } : { start: atStart, end: atEnd };
}

/**
 * The frames a curved clip can grow by when the curve, carried on at its first and last speed, may
 * play `early` source frames before its first point and `late` ones after its last.
 */
export function curveRoom(curve: SpeedCurve, duration: number, early: number, late: number): Room {
  const before = (n: number) => curveSource(curve, -n, 0);
  const after = (n: number) => curveSource(curve, duration, duration + n);
  const start = Number.isFinite(early) ? wholeFrames(-curveInverseUnbounded(curve, -Math.max(0, early)), before, early) : Infinity;
  const span = curveSource(curve, 0, duration);
  const end = Number.isFinite(late) ? wholeFrames(curveInverseUnbounded(curve, span + Math.max(0, late)) - duration, after, late) : Infinity;
  return { start, end };
}

/** The most whole frames near `estimate` whose source, as `played` counts it, fits in `room`. */
function wholeFrames(estimate: number, played: (n: number) => number, room: number): number {
  const fits = (n: number) => played(n) <= room + 0.000001;
  let n = floorRoom(estimate);
  while (fits(n + 1)) n += 1;
  while (n > 0 && !fits(n)) n -= 1;
  return n;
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

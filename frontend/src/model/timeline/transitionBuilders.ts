// Transitions at a clip's edges and on the cuts between touching clips: adding, retyping,
// lengthening, changing settings, and putting one on every cut of a track.

import { clipEnd, type Clip, type ClipTransition, type Params, type Sequence, type Track } from '../document/project';
import {
  DEFAULT_TRANSITION, LEGACY_TRANSITIONS, TRANSITION_PRESETS, legacyByKey, transitionName, transitionPresetByKey,
} from '../catalogues/transitions';
import type { EditCommand } from '../edit/commands';
import { batchOf, counted, findClip, isSound, refused, type BuildContext, type Edit, type Refused } from './builders';
import { CLIP_GONE } from './clipBuilders';

export const TRANSITION_NOT_ON_SOUND = 'Transitions go between pictures: choose a video, text or caption clip.';
export const NO_ROOM_AT_CUT = 'One of the clips at that cut has no room left for a transition there.';
export const noRoomAtEdge = (edge: Edge) => `The clip's other transition leaves no room at its ${edge === 'in' ? 'start' : 'end'}.`;

export const edgeNote = (name: string, edge: Edge, time: string, n: number) =>
  `${name} at the ${edge === 'in' ? 'start' : 'end'} of the clip at ${time}, ${counted(n, 'frame')}.`;
export const cutNote = (name: string, time: string, a: number, b: number) =>
  `${name} on the cut at ${time}, ${counted(a, 'frame')} before it and ${counted(b, 'frame')} after.`;

export type Edge = 'in' | 'out';

const key = (edge: Edge) => (edge === 'in' ? 'transitionIn' : 'transitionOut');
const other = (edge: Edge): Edge => (edge === 'in' ? 'out' : 'in');

/** A type's default length: its catalogue seconds (half a second without) at the rate, at least 1. */
export function defaultLength(type: string, sequence: Sequence): number {
  const seconds = transitionPresetByKey(type)?.seconds ?? legacyByKey(type)?.seconds ?? 0.5;
  return Math.max(1, Math.round((seconds * sequence.fps.numerator) / sequence.fps.denominator));
}

/** The frames a clip has for a transition at an edge: its duration less the other edge's transition. */
export function room(clip: Clip, edge: Edge): number {
  return clip.duration - (clip[key(other(edge))]?.duration ?? 0);
}

/** The clip that touches this clip's edge on its track: the one ending at its start, or starting at its end. */
export function touching(track: Track, clip: Clip, edge: Edge): Clip | null {
  const at = edge === 'in' ? clip.start : clipEnd(clip);
  return track.clips.find((c) => c.id !== clip.id && (edge === 'in' ? clipEnd(c) === at : c.start === at)) ?? null;
}

const setEdge = (sequenceId: string, clip: Clip, edge: Edge, value: ClipTransition | null): EditCommand =>
  ({ type: 'updateClip', sequenceId, clipId: clip.id, changes: { [key(edge)]: value } });

/** Puts a transition on the edge nearer the frame, or on the cut when a clip touches that edge. */
export function addTransitionAt(ctx: BuildContext, clipId: string, type: string, frame: number): Edit | Refused {
  const found = findClip(ctx.sequence, clipId);
  if (found === null) return refused(CLIP_GONE);
  const { clip, track } = found;
  if (isSound(clip)) return refused(TRANSITION_NOT_ON_SOUND);
  const edge: Edge = frame - clip.start <= clipEnd(clip) - frame ? 'in' : 'out';
  const name = transitionName(type);
  const length = defaultLength(type, ctx.sequence);
  const sequenceId = ctx.sequence.id;
  const label = `Add ${name}`;
  const neighbour = touching(track, clip, edge);
  if (neighbour === null) {
    const n = Math.min(length, room(clip, edge));
    if (n < 1) return refused(noRoomAtEdge(edge));
    return {
      command: batchOf(label, [setEdge(sequenceId, clip, edge, { type, duration: n, params: {} })])!,
      message: edgeNote(name, edge, ctx.time(clip.start), n),
    };
  }
  const [left, right] = edge === 'in' ? [neighbour, clip] : [clip, neighbour];
  const half = Math.max(1, Math.floor(length / 2));
  const a = Math.min(half, room(left, 'out'));
  const b = Math.min(Math.max(1, length - half), room(right, 'in'));
  if (a < 1 || b < 1) return refused(NO_ROOM_AT_CUT);
  return {
    command: batchOf(label, [
      setEdge(sequenceId, left, 'out', { type, duration: a, params: {} }),
      setEdge(sequenceId, right, 'in', { type, duration: b, params: {} }),
    ])!,
    message: cutNote(name, ctx.time(clipEnd(left)), a, b),
  };
}

/** The edge of the touching clip that shares the cut with this clip's edge. */
function partner(ctx: BuildContext, clipId: string, edge: Edge): { clip: Clip; track: Track; neighbour: Clip | null } | null {
  const found = findClip(ctx.sequence, clipId);
  if (found === null) return null;
  return { clip: found.clip, track: found.track, neighbour: touching(found.track, found.clip, edge) };
}

/** The inspector's type choice for an edge: none removes it (and its partner on the cut). */
export function setTransitionType(ctx: BuildContext, clipId: string, edge: Edge, type: string | null): EditCommand | null {
  const found = partner(ctx, clipId, edge);
  if (found === null) return null;
  const { clip, neighbour } = found;
  const sequenceId = ctx.sequence.id;
  const mine = clip[key(edge)];
  const theirs = neighbour?.[key(other(edge))] ?? null;
  if (type === null) {
    const commands: EditCommand[] = [];
    if (mine !== null) commands.push(setEdge(sequenceId, clip, edge, null));
    if (neighbour !== null && theirs !== null && mine !== null && theirs.type === mine.type) commands.push(setEdge(sequenceId, neighbour, other(edge), null));
    return batchOf('Remove transition', commands);
  }
  const full = defaultLength(type, ctx.sequence);
  const wanted = mine?.duration ?? (neighbour === null ? full : Math.max(1, Math.floor(full / 2)));
  const length = Math.min(wanted, room(clip, edge));
  if (length < 1) return null;
  const params: Params = mine !== null && mine.type === type ? mine.params : {};
  const commands: EditCommand[] = [setEdge(sequenceId, clip, edge, { type, duration: length, params })];
  if (neighbour !== null) {
    const rest = Math.min(theirs?.duration ?? Math.max(1, full - length), room(neighbour, other(edge)));
    if (rest >= 1) {
      const theirParams: Params = theirs !== null && theirs.type === type ? theirs.params : {};
      commands.push(setEdge(sequenceId, neighbour, other(edge), { type, duration: rest, params: theirParams }));
    }
  }
  return batchOf(`Set ${transitionName(type)}`, commands);
}

export function setTransitionLength(ctx: BuildContext, clipId: string, edge: Edge, length: number): EditCommand | null {
  const clip = findClip(ctx.sequence, clipId)?.clip;
  const present = clip?.[key(edge)] ?? null;
  if (clip === undefined || present === null || !Number.isFinite(length)) return null;
  const n = Math.min(Math.max(1, Math.round(length)), room(clip, edge));
  if (n < 1 || n === present.duration) return null;
  return setEdge(ctx.sequence.id, clip, edge, { ...present, duration: n });
}

/** Merges settings into an edge's params (null removes a key); the partner on the cut of the same type follows. */
export function changeTransitionSettings(
  ctx: BuildContext,
  clipId: string,
  edge: Edge,
  settings: Readonly<Record<string, Params[string] | null>>,
): EditCommand | null {
  const found = partner(ctx, clipId, edge);
  const present = found?.clip[key(edge)] ?? null;
  if (found === null || present === null) return null;
  const merge = (params: Params): Params => {
    const out: Record<string, Params[string]> = { ...params };
    for (const [k, v] of Object.entries(settings)) {
      if (v === null) delete out[k];
      else out[k] = v;
    }
    return out;
  };
  const sequenceId = ctx.sequence.id;
  const commands = [setEdge(sequenceId, found.clip, edge, { ...present, params: merge(present.params) })];
  const theirs = found.neighbour?.[key(other(edge))] ?? null;
  if (found.neighbour !== null && theirs !== null && theirs.type === present.type) {
    commands.push(setEdge(sequenceId, found.neighbour, other(edge), { ...theirs, params: merge(theirs.params) }));
  }
  return batchOf(`Change ${transitionName(present.type)}`, commands);
}

/** Puts this edge's transition on every cut of the track between two touching picture clips. */
export function applyToEveryCut(ctx: BuildContext, clipId: string, edge: Edge): EditCommand | null {
  const found = partner(ctx, clipId, edge);
  const present = found?.clip[key(edge)] ?? null;
  if (found === null || present === null) return null;
  const theirs = found.neighbour?.[key(other(edge))] ?? null;
  const outgoing = edge === 'out' ? present : (theirs ?? present);
  const incoming = edge === 'in' ? present : (theirs ?? present);
  const clips = [...found.track.clips].sort((a, b) => a.start - b.start);
  const next = new Map(clips.map((c) => [c.id, { transitionIn: c.transitionIn, transitionOut: c.transitionOut }]));
  for (let i = 0; i + 1 < clips.length; i += 1) {
    const a = clips[i];
    const b = clips[i + 1];
    if (clipEnd(a) !== b.start || isSound(a) || isSound(b)) continue;
    next.get(a.id)!.transitionOut = { ...outgoing, params: { ...outgoing.params } };
    next.get(b.id)!.transitionIn = { ...incoming, params: { ...incoming.params } };
  }
  const commands: EditCommand[] = [];
  for (const clip of clips) {
    const want = next.get(clip.id)!;
    let start = want.transitionIn === null ? null : { ...want.transitionIn, duration: Math.min(want.transitionIn.duration, clip.duration) };
    let end = want.transitionOut === null ? null : { ...want.transitionOut, duration: Math.min(want.transitionOut.duration, clip.duration - (start?.duration ?? 0)) };
    if (start !== null && end !== null && end.duration < 1) {
      const first = Math.max(1, Math.floor(clip.duration / 2));
      start = { ...start, duration: first };
      end = { ...end, duration: clip.duration - first };
    }
    if (end !== null && end.duration < 1) end = null;
    if (JSON.stringify(start) === JSON.stringify(clip.transitionIn) && JSON.stringify(end) === JSON.stringify(clip.transitionOut)) continue;
    commands.push({ type: 'updateClip', sequenceId: ctx.sequence.id, clipId: clip.id, changes: { transitionIn: start, transitionOut: end } });
  }
  return batchOf(`${transitionName(present.type)} on every cut`, commands);
}

export interface TransitionChoice {
  readonly type: string;
  readonly name: string;
}

/** What an edge can take: "Fade" and every catalogue transition for pictures; "Fade" and "Cross-fade" for sound. */
export function transitionChoices(clip: Clip): TransitionChoice[] {
  const fade = { type: DEFAULT_TRANSITION, name: 'Fade' };
  if (isSound(clip)) return [fade, { type: 'dissolve', name: 'Cross-fade' }];
  return [fade, ...LEGACY_TRANSITIONS.map((t) => ({ type: t.key, name: t.name })), ...TRANSITION_PRESETS.map((t) => ({ type: t.key, name: t.name }))];
}

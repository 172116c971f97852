// Shared timing of one track: the cuts that join touching clips, the spans each clip is seen or
// heard over, its free-edge transitions and its own gain.

import type { Clip, ClipTransition, CompoundClip, Sequence, Track } from '../document/project';
import { propertyAt } from '../keyframes/lanes';
import { hasShaderTransition, type Params } from '../catalogues/transitions';

/** A compound clip with the inner sequence it shows, or null when that is missing or would show itself. */
export interface ResolvedCompoundClip extends CompoundClip {
  readonly nested: ResolvedSequence | null;
}
export type ResolvedClip = Exclude<Clip, CompoundClip> | ResolvedCompoundClip;
export interface ResolvedTrack extends Omit<Track, 'clips'> {
  readonly clips: readonly ResolvedClip[];
}
export interface ResolvedSequence extends Omit<Sequence, 'tracks'> {
  readonly tracks: readonly ResolvedTrack[];
}

/** Two touching clips joined by a cut transition; `to` is excluded. */
export interface TrackCut {
  readonly outgoing: ResolvedClip;
  readonly incoming: ResolvedClip;
  readonly type: string;
  readonly params: Params;
  readonly from: number;
  readonly to: number;
}

export interface ClipSegment {
  readonly clip: ResolvedClip;
  readonly track: ResolvedTrack;
  readonly from: number;
  readonly to: number;
  readonly cutIn: TrackCut | null;
  readonly cutOut: TrackCut | null;
}

export interface EdgeSkip {
  readonly in: boolean;
  readonly out: boolean;
}

export interface EdgeTransition {
  readonly type: string;
  readonly params: Params;
  readonly role: 'in' | 'out';
  readonly showing: number;
  readonly since: number;
  readonly fromEdge: number;
  readonly duration: number;
}

const enabledClips = (track: ResolvedTrack) => track.clips.filter((clip) => clip.enabled);

export function isVisualTrack(track: Pick<Track, 'kind'>): boolean {
  return track.kind === 'video' || track.kind === 'text' || track.kind === 'caption' || track.kind === 'generator';
}

/** The largest clip end over all tracks, disabled clips and hidden tracks included. */
export function sequenceEnd(sequence: Pick<Sequence, 'tracks'>): number {
  let end = 0;
  for (const track of sequence.tracks) for (const clip of track.clips) end = Math.max(end, clip.start + clip.duration);
  return end;
}

export function clipAtFrame<T extends Pick<Clip, 'start' | 'duration'>>(track: { readonly clips: readonly T[] }, frame: number): T | null {
  return track.clips.find((clip) => clip.start <= frame && frame < clip.start + clip.duration) ?? null;
}

export function cutsOfTrack(track: ResolvedTrack): TrackCut[] {
  const clips = enabledClips(track);
  const cuts: TrackCut[] = [];
  for (let i = 0; i + 1 < clips.length; i += 1) {
    const outgoing = clips[i];
    const incoming = clips[i + 1];
    const touch = outgoing.start + outgoing.duration;
    if (touch !== incoming.start || outgoing.kind === 'adjustment' || incoming.kind === 'adjustment') continue;
    const chosen: ClipTransition | null = hasShaderTransition(incoming.transitionIn)
      ? incoming.transitionIn
      : hasShaderTransition(outgoing.transitionOut) ? outgoing.transitionOut : null;
    if (chosen === null) continue;
    cuts.push({
      outgoing,
      incoming,
      type: chosen.type,
      params: chosen.params,
      from: touch - (outgoing.transitionOut?.duration ?? 0),
      to: touch + (incoming.transitionIn?.duration ?? 0),
    });
  }
  return cuts;
}

export function cutProgress(cut: Pick<TrackCut, 'from' | 'to'>, frame: number): number {
  return (frame - cut.from + 1) / (cut.to - cut.from + 1);
}

export function segmentsOfTrack(track: ResolvedTrack): ClipSegment[] {
  const cuts = cutsOfTrack(track);
  return enabledClips(track).map((clip) => {
    const cutIn = cuts.find((cut) => cut.incoming === clip) ?? null;
    const cutOut = cuts.find((cut) => cut.outgoing === clip) ?? null;
    return {
      clip,
      track,
      from: cutIn?.from ?? clip.start,
      to: cutOut?.to ?? clip.start + clip.duration,
      cutIn,
      cutOut,
    };
  });
}

export function edgeTransitionAt(clip: Clip, local: number, skip: EdgeSkip): EdgeTransition | null {
  const { transitionIn, transitionOut } = clip;
  if (!skip.in && transitionIn !== null && local >= 0 && local < transitionIn.duration) {
    return {
      type: transitionIn.type,
      params: transitionIn.params,
      role: 'in',
      showing: (local + 1) / (transitionIn.duration + 1),
      since: local,
      fromEdge: local,
      duration: transitionIn.duration,
    };
  }
  const a = clip.duration - 1 - local;
  if (!skip.out && transitionOut !== null && a >= 0 && a < transitionOut.duration) {
    return {
      type: transitionOut.type,
      params: transitionOut.params,
      role: 'out',
      showing: (a + 1) / (transitionOut.duration + 1),
      since: transitionOut.duration - 1 - a,
      fromEdge: a,
      duration: transitionOut.duration,
    };
  }
  return null;
}

/** 1, lowered near an edge that has a transition; the smaller of the two edges wins. */
export function edgeFade(local: number, duration: number, into: { duration: number } | null, out: { duration: number } | null): number {
  let fade = 1;
  if (into !== null && local < into.duration) fade = Math.min(fade, (local + 1) / (into.duration + 1));
  if (out !== null && duration - 1 - local < out.duration) fade = Math.min(fade, (duration - local) / (out.duration + 1));
  return fade;
}

/** The clip's own gain: its volume times its edge fades, leaving out the edges that belong to cuts. */
export function clipGainAt(clip: Clip, local: number, skip: EdgeSkip): number {
  const volume = Math.max(0, propertyAt(clip, 'volume', local)[0]);
  return volume * edgeFade(local, clip.duration, skip.in ? null : clip.transitionIn, skip.out ? null : clip.transitionOut);
}

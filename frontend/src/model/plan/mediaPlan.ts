// The video plan (which video clips are needed over which frames, for decoding ahead) and the
// sound plan (every audible stretch of every sound clip, with its gain at any frame).

import { MAX_NESTING, TOP_SCOPE, childScope, type LayerScope } from './renderPlan';
import {
  clipGainAt, cutProgress, isVisualTrack, segmentsOfTrack,
  type ClipSegment, type ResolvedClip, type ResolvedSequence, type ResolvedTrack, type TrackCut,
} from './timeline';

export type VideoSpan = ClipSegment;

export interface SoundVia {
  readonly clip: ResolvedClip;
  readonly cutIn: TrackCut | null;
  readonly cutOut: TrackCut | null;
}

export interface SoundEntry {
  readonly clipId: string;
  readonly trackId: string;
  readonly mediaId: string;
  readonly clip: ResolvedClip;
  readonly from: number;
  readonly to: number;
  readonly cutIn: TrackCut | null;
  readonly cutOut: TrackCut | null;
  readonly via?: readonly SoundVia[];
}

interface Walk {
  readonly scope: LayerScope;
  /** Frames added to inner frames to reach top-sequence frames. */
  readonly offset: number;
  readonly low: number;
  readonly high: number;
}

const TOP: Walk = { scope: TOP_SCOPE, offset: 0, low: -Infinity, high: Infinity };

function rebase<T extends ResolvedClip>(clip: T, walk: Walk): T {
  return { ...clip, id: walk.scope.prefix + clip.id, start: clip.start + walk.offset };
}

function moveCut(cut: TrackCut | null, walk: Walk): TrackCut | null {
  if (cut === null) return null;
  return {
    ...cut,
    outgoing: rebase(cut.outgoing, walk),
    incoming: rebase(cut.incoming, walk),
    from: cut.from + walk.offset,
    to: cut.to + walk.offset,
  };
}

/** Each segment of a track with its span in top-sequence frames, cut to the walk's bounds; empty ones left out. */
function spans(track: ResolvedTrack, walk: Walk): { segment: ClipSegment; from: number; to: number }[] {
  return segmentsOfTrack(track)
    .map((segment) => ({
      segment,
      from: Math.max(walk.low, segment.from + walk.offset),
      to: Math.min(walk.high, segment.to + walk.offset),
    }))
    .filter(({ from, to }) => from < to);
}

function inside(walk: Walk, compound: ResolvedClip & { kind: 'compound' }, from: number, to: number): Walk {
  return {
    scope: childScope(walk.scope, compound.id),
    offset: walk.offset + compound.start - compound.sourceIn,
    low: from,
    high: to,
  };
}

export function videoPlan(sequence: ResolvedSequence): VideoSpan[] {
  const out: VideoSpan[] = [];
  const visit = (s: ResolvedSequence, walk: Walk) => {
    for (const track of s.tracks) {
      if (track.hidden || !isVisualTrack(track)) continue;
      for (const { segment, from, to } of spans(track, walk)) {
        const { clip } = segment;
        if (clip.kind === 'media' && clip.stream === 'video') {
          out.push({ ...segment, clip: rebase(clip, walk), from, to, cutIn: moveCut(segment.cutIn, walk), cutOut: moveCut(segment.cutOut, walk) });
        } else if (clip.kind === 'compound' && clip.nested && walk.scope.depth < MAX_NESTING) {
          visit(clip.nested, inside(walk, clip, from, to));
        }
      }
    }
  };
  visit(sequence, TOP);
  return out;
}

export function soundPlan(sequence: ResolvedSequence): SoundEntry[] {
  const out: SoundEntry[] = [];
  const visit = (s: ResolvedSequence, walk: Walk, via: readonly SoundVia[]) => {
    for (const track of s.tracks) {
      if (track.muted) continue;
      if (track.kind === 'audio') {
        for (const { segment, from, to } of spans(track, walk)) {
          const { clip } = segment;
          if (clip.kind !== 'media' || clip.stream !== 'audio' || clip.freeze) continue;
          out.push({
            clipId: walk.scope.prefix + clip.id,
            trackId: track.id,
            mediaId: clip.mediaId,
            clip: rebase(clip, walk),
            from,
            to,
            cutIn: moveCut(segment.cutIn, walk),
            cutOut: moveCut(segment.cutOut, walk),
            ...(via.length > 0 ? { via } : {}),
          });
        }
      } else if (isVisualTrack(track) && walk.scope.depth < MAX_NESTING) {
        for (const { segment, from, to } of spans(track, walk)) {
          const { clip } = segment;
          if (clip.kind !== 'compound' || !clip.nested) continue;
          const step = { clip: rebase(clip, walk), cutIn: moveCut(segment.cutIn, walk), cutOut: moveCut(segment.cutOut, walk) };
          visit(clip.nested, inside(walk, clip, from, to), [...via, step]);
        }
      }
    }
  };
  visit(sequence, TOP, []);
  // Array sort is stable, so entries with equal starts keep walk order.
  return out.sort((a, b) => a.from - b.from);
}

/** The gain of a clip, re-based to top-sequence frames, with the cuts it enters and leaves by. */
function gainThrough(clip: ResolvedClip, cutIn: TrackCut | null, cutOut: TrackCut | null, frame: number): number {
  let gain = clipGainAt(clip, frame - clip.start, { in: cutIn !== null, out: cutOut !== null });
  if (cutIn !== null && frame >= cutIn.from && frame < cutIn.to) gain *= cutProgress(cutIn, frame);
  if (cutOut !== null && frame >= cutOut.from && frame < cutOut.to) gain *= 1 - cutProgress(cutOut, frame);
  return gain;
}

/** The gain at a top-sequence frame: the clip's own, times that of every compound clip it plays through. */
export function soundGain(entry: SoundEntry, frame: number): number {
  let gain = gainThrough(entry.clip, entry.cutIn, entry.cutOut, frame);
  for (const step of entry.via ?? []) gain *= gainThrough(step.clip, step.cutIn, step.cutOut, frame);
  return gain;
}

// Grouping clips into a compound clip with its own sequence, putting one back, and giving a
// compound clip its own copy of its sequence. Each returns a new document.

import {
  clipEnd, newCompoundClip, type Clip, type CompoundClip, type ProjectDocument, type Sequence,
} from '../document/project';
import { subClip } from './clipParts';
import type { CompoundCommand } from './commands';
import { refuse, refuseLocked } from './commandError';
import { WorkingSequence, type WorkTrack } from './workingSequence';

type Of<T extends CompoundCommand['type']> = Extract<CompoundCommand, { type: T }>;
type Ids = Readonly<Record<string, string>> | undefined;

const newId = (ids: Ids, id: string, what: 'track' | 'clip') => ids?.[id] ?? refuse(`no new id for ${what} "${id}"`);

export function applyCompoundCommand(document: ProjectDocument, sequence: Sequence, c: CompoundCommand): ProjectDocument {
  switch (c.type) {
    case 'makeCompound': return makeCompound(document, sequence, c);
    case 'makeUnique': return makeUnique(document, sequence, c);
    case 'breakApart': return breakApart(document, sequence, c);
  }
}

function replaceSequence(document: ProjectDocument, old: Sequence, next: Sequence, added: Sequence[] = []): ProjectDocument {
  return { ...document, sequences: [...document.sequences.map((s) => (s === old ? next : s)), ...added] };
}

function unusedSequenceId(document: ProjectDocument, id: string): void {
  if (document.sequences.some((s) => s.id === id)) refuse(`sequence "${id}" already exists`);
}

function makeCompound(document: ProjectDocument, sequence: Sequence, c: Of<'makeCompound'>): ProjectDocument {
  if (c.clipIds.length === 0) refuse('choose the clips to group');
  unusedSequenceId(document, c.compoundSequenceId);
  const work = new WorkingSequence(sequence);
  const set = work.linkedSet(c.clipIds, true);
  const grouped = new Set(set.map((f) => f.clip));
  const start = Math.min(...set.map((f) => f.clip.start));
  const end = Math.max(...set.map((f) => clipEnd(f.clip)));
  const holding = work.tracks.filter((t) => set.some((f) => f.work === t));
  const locked = holding.find((t) => t.track.locked);
  if (locked !== undefined) refuseLocked(locked.track);
  const receiving = holding.find((t) => t.track.kind === 'video') ??
    refuse('a compound clip goes on a video track: choose a video clip with the rest');
  const among = receiving.clips.find((clip) => !grouped.has(clip) && clip.start < end && clipEnd(clip) > start);
  if (among !== undefined) refuse(`clip "${among.id}" on the same track lies among them: choose it too, or move it`);

  const inner: Sequence = {
    ...sequence,
    id: c.compoundSequenceId,
    name: c.name,
    markers: [],
    background: { kind: 'colour', colour: '#00000000' },
    compound: true,
    tracks: holding.map(({ track, clips }) => ({
      ...track,
      id: newId(c.trackIds, track.id, 'track'),
      locked: false,
      clips: clips.filter((clip) => grouped.has(clip)).map((clip) => ({ ...clip, start: clip.start - start })),
    })),
  };
  for (const track of holding) track.clips = track.clips.filter((clip) => !grouped.has(clip));
  receiving.clips.push(newCompoundClip({ id: c.compoundClipId, start, duration: end - start, sequenceId: c.compoundSequenceId, name: c.name }));
  return replaceSequence(document, sequence, work.finish(), [inner]);
}

function compoundOnUnlocked(work: WorkingSequence, clipId: string): { track: WorkTrack; clip: CompoundClip } {
  const { work: track, clip } = work.find(clipId);
  if (clip.kind !== 'compound') refuse(`clip "${clip.id}" is not a compound clip`);
  if (track.track.locked) refuseLocked(track.track);
  return { track, clip };
}

function shownSequence(document: ProjectDocument, clip: CompoundClip): Sequence {
  return document.sequences.find((s) => s.id === clip.sequenceId) ?? refuse(`no sequence "${clip.sequenceId}"`);
}

function makeUnique(document: ProjectDocument, sequence: Sequence, c: Of<'makeUnique'>): ProjectDocument {
  const work = new WorkingSequence(sequence);
  const { clip } = compoundOnUnlocked(work, c.clipId);
  unusedSequenceId(document, c.newSequenceId);
  const inner = shownSequence(document, clip);
  const copy: Sequence = {
    ...inner,
    id: c.newSequenceId,
    tracks: inner.tracks.map((track) => ({
      ...track,
      id: newId(c.trackIds, track.id, 'track'),
      clips: track.clips.map((k) => ({ ...k, id: newId(c.newIds, k.id, 'clip') })),
    })),
  };
  work.replace(clip.id, { ...clip, sequenceId: c.newSequenceId });
  return replaceSequence(document, sequence, work.finish(), [copy]);
}

function breakApart(document: ProjectDocument, sequence: Sequence, c: Of<'breakApart'>): ProjectDocument {
  const work = new WorkingSequence(sequence);
  const { track: own, clip } = compoundOnUnlocked(work, c.clipId);
  const inner = shownSequence(document, clip);
  const from = clip.sourceIn;
  const to = clip.sourceIn + clip.duration;
  const placed = inner.tracks
    .map((track) => ({
      track,
      clips: track.clips
        .filter((k) => k.start < to && clipEnd(k) > from)
        .map((k): Clip => {
          const cut = Math.max(0, from - k.start);
          const part = subClip(k, cut, Math.min(clipEnd(k), to) - k.start - cut, {
            id: newId(c.newIds, k.id, 'clip'),
            keepStart: k.start >= from,
            keepEnd: clipEnd(k) <= to,
            linkGroup: k.linkGroup === null ? null : `${k.linkGroup}~${clip.id}`,
          });
          return { ...part, start: part.start - from + clip.start };
        }),
    }))
    .filter((t) => t.clips.length > 0);
  const firstVideo = placed.findIndex((t) => t.track.kind === 'video');
  own.clips = own.clips.filter((k) => k !== clip);
  if (firstVideo >= 0) own.clips.push(...placed[firstVideo].clips);
  const asTrack = (t: (typeof placed)[number]): WorkTrack => ({
    track: { ...t.track, id: newId(c.trackIds, t.track.id, 'track'), locked: false, clips: [] },
    clips: t.clips,
  });
  // Without a video track inside (firstVideo -1) every placed track goes below the clip's own.
  const above = placed.filter((_, i) => i < firstVideo).map(asTrack);
  const below = placed.filter((_, i) => i > firstVideo).map(asTrack);
  const at = work.tracks.indexOf(own);
  work.tracks = [...work.tracks.slice(0, at), ...above, own, ...below, ...work.tracks.slice(at + 1)];
  const after = replaceSequence(document, sequence, work.finish());
  const still = after.sequences.some((s) =>
    s.tracks.some((t) => t.clips.some((k) => k.kind === 'compound' && k.sequenceId === inner.id)));
  return still ? after : { ...after, sequences: after.sequences.filter((s) => s !== inner) };
}

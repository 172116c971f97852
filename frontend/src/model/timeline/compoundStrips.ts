// Which filmstrips a compound clip shows inside it: the picture clips of its sequence that fall in
// the part it shows, at their places on the outer timeline.

import { clipEnd, type CompoundClip, type MediaClip, type ProjectDocument } from '../document/project';

export interface InnerStrip {
  readonly clip: MediaClip;
  /** Where the inner clip starts on the outer timeline (it may start before the compound clip). */
  readonly start: number;
}

/** The inner picture clips in view through the compound clip, lowest track first so upper ones draw over them. */
export function compoundStrips(project: ProjectDocument, compound: CompoundClip): InnerStrip[] {
  const inner = project.sequences.find((s) => s.id === compound.sequenceId);
  if (inner === undefined) return [];
  const from = compound.sourceIn;
  const to = compound.sourceIn + compound.duration;
  const strips: InnerStrip[] = [];
  for (const track of [...inner.tracks].reverse()) {
    if (track.kind !== 'video' || track.hidden) continue;
    for (const clip of track.clips) {
      if (clip.kind !== 'media' || clip.stream !== 'video' || !clip.enabled) continue;
      if (clipEnd(clip) <= from || clip.start >= to) continue;
      strips.push({ clip, start: compound.start + clip.start - from });
    }
  }
  return strips;
}

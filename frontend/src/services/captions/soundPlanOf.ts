// The caption sound plan of the open sequence, of all of it or of the selected clips.

import type { Sequence } from '../../model/document/project';
import { captionSoundPlan, type CaptionSoundPlan } from '../../model/captions/soundParts';
import { soundPlan, type SoundEntry } from '../../model/plan/mediaPlan';
import type { EditorProject } from '../project/editorProject';

export function soundPlanOf(session: EditorProject, sequence: Sequence, selected: ReadonlySet<string> | null): CaptionSoundPlan<SoundEntry> {
  const segments = soundPlan(session.nested(sequence));
  if (selected === null) return captionSoundPlan(segments, sequence.fps);
  const linkGroups = new Set<string>();
  for (const track of sequence.tracks) {
    for (const clip of track.clips) if (selected.has(clip.id) && clip.linkGroup !== null) linkGroups.add(clip.linkGroup);
  }
  return captionSoundPlan(segments, sequence.fps, { clipIds: selected, linkGroups });
}

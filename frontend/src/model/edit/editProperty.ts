// Keyframe-aware property edits: a property with keyframes gets a key at the frame, else its plain value.

import type { Clip, Property } from '../document/project';
import { propertyAt } from '../keyframes/lanes';
import type { SequenceCommand } from './commands';

/** The clip-local frame at the playhead, kept inside the clip. */
export const localAtPlayhead = (clip: Pick<Clip, 'start' | 'duration'>, playhead: number): number =>
  Math.min(Math.max(playhead - clip.start, 0), Math.max(0, clip.duration - 1));

const same = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((v, i) => v === b[i]);

/**
 * The command that sets a property at a clip frame: null when the value is unchanged; a key at that
 * frame (keeping the easing of a key already there) when the property is animated; else the plain value.
 */
export function editProperty(sequenceId: string, clip: Clip, property: Property, local: number, value: readonly number[]): SequenceCommand | null {
  if (same(propertyAt(clip, property, local), value)) return null;
  const lane = clip.keyframes[property];
  if (lane !== undefined && lane.length > 0) {
    const existing = lane.find((k) => k.frame === local);
    return {
      type: 'addKeyframe',
      sequenceId,
      clipId: clip.id,
      property,
      keyframe: { frame: local, value: [...value], easing: existing?.easing ?? { type: 'linear' } },
    };
  }
  return { type: 'updateClip', sequenceId, clipId: clip.id, changes: { values: { ...clip.values, [property]: [...value] } } };
}

// Putting a project sound on a free sound track at a frame, through the timeline's edits.
import type { MediaRef } from '../../model/document/project';
import { placeSoundCommand, type PlacedSound } from '../../model/sound/placeSound';
import { timecode } from '../../model/timeline/timecode';
import type { EditorProject } from '../../services/project/editorProject';
import { newId } from '../../services/project/ids';
import type { TimelineEdits } from '../editor/TimelineView';

export interface Placed extends PlacedSound {
  /** The timecode of the clip's start. */
  readonly at: string;
}

/** The placed clip, or null when the edit was refused. */
export function placeSound(
  session: EditorProject, edits: TimelineEdits, media: MediaRef, frame: number, options: { trackId?: string | null; length?: number } = {},
): Placed | null {
  const sequence = session.sequence;
  const placed = placeSoundCommand({ sequence, media, start: frame, trackId: options.trackId, length: options.length, newId });
  if (!edits.execute(placed.command)) return null;
  const rate = sequence.fps.numerator / sequence.fps.denominator;
  return { ...placed, at: timecode(Math.max(0, Math.round(frame)), rate) };
}

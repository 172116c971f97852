// Placing a media file on the timeline (the Media tab's button and row drags, drops on a lane): its
// clip, with a linked sound clip when the file has sound.
import type { MediaRef } from '../../model/document/project';
import type { EditCommand } from '../../model/edit';
import { addMediaCommand } from '../../model/timeline/addMedia';
import type { EditorProject } from '../../services/project/editorProject';
import { newId } from '../../services/project/ids';

/** Whether the file has sound: its probe record says so, or, without one, it is not a picture. */
export function hasSound(session: EditorProject, media: MediaRef): boolean {
  const probe = session.probe(media.id);
  return probe === undefined ? media.kind !== 'image' : probe.hasAudio;
}

/** Runs "Add media" for the current sequence; the new clips' ids, or null when nothing was added. */
export function addMediaAt(
  session: EditorProject, media: MediaRef, frame: number, trackId: string | null,
  edits: { execute(command: EditCommand): boolean },
): readonly string[] | null {
  if (!session.ready(media)) return null;
  const { command, clipIds } = addMediaCommand({
    sequence: session.sequence, media, frame, trackId, withSound: hasSound(session, media), newId,
  });
  return edits.execute(command) ? clipIds : null;
}

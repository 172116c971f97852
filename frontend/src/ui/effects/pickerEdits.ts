// Puts a picker's choice on its target clips as one edit: a command per clip, batched when several.
import type { Clip, ClipEffect } from '../../model/document/project';
import type { EditCommand } from '../../model/edit';
import { effectTargets } from '../../model/render/picks';
import { editorStore } from '../../services/editor';
import type { TimelineEdits } from '../editor/TimelineView';

export const NO_TARGET = 'Select a clip, or put the playhead over one, to give it this.';

/** Changes each target's effect list; answers a sentence when there was nothing to change. */
export function editTargets(
  edits: TimelineEdits, selection: ReadonlySet<string>, playhead: number, label: string, change: (effects: readonly ClipEffect[]) => ClipEffect[],
  batched = false,
): string | null {
  const sequence = editorStore.getState().session?.sequence;
  const targets: Clip[] = sequence === undefined ? [] : effectTargets(sequence, selection, playhead);
  if (sequence === undefined || targets.length === 0) return NO_TARGET;
  const commands: EditCommand[] = targets.map((clip) => ({ type: 'updateClip', sequenceId: sequence.id, clipId: clip.id, changes: { effects: change(clip.effects) } }));
  edits.execute(commands.length === 1 && !batched ? commands[0] : { type: 'batch', label, commands });
  return null;
}

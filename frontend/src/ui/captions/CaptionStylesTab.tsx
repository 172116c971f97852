// The captions panel's Styles view: the style gallery, whose cards add a typed caption at the playhead.
import { useMemo } from 'react';
import { addCaptionAtPlayhead, failureSentence } from '../../model/captions/captionClips';
import { editorStore, useProject } from '../../services/editor';
import { createTimelineActions } from '../editor/actions';
import { useTimelineViewStore } from '../editor/TimelineView';
import { CaptionStylePicker } from './CaptionStylePicker';

export const STYLES_INTRO = 'Adds captions at the playhead. Type their words in the inspector, or correct them in the transcript.';

export function CaptionStylesTab({ onReport }: { onReport: (text: string) => void }) {
  const view = useTimelineViewStore();
  const open = useProject((s) => s !== null);
  const actions = useMemo(() => createTimelineActions({ view, session: () => editorStore.getState().session }), [view]);
  const add = (key: string) => {
    const ctx = actions.context();
    if (ctx === null) return;
    try {
      actions.run(addCaptionAtPlayhead(ctx, key));
    } catch (error) {
      onReport(failureSentence(error));
    }
  };
  return (
    <div className="captions-styles" aria-disabled={!open}>
      <p className="captions-intro">{STYLES_INTRO}</p>
      <CaptionStylePicker value={null} action="Add captions in" onPick={add} />
    </div>
  );
}

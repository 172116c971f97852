// The timeline's keys on the whole window: undo and redo, deleting the selection, zooming and
// fitting, and moving the playhead. Keys typed into fields and keys under a modal dialog are left alone.
import { useEffect } from 'react';
import { clipEnd, type Sequence } from '../../model/document/project';
import { editorStore } from '../../services/editor';
import { actionOf } from '../../services/shortcuts/store';
import { isTextEntryTarget, isTypingTarget } from '../../services/shortcuts/targets';
import { useTimelineActions } from './timelineActions';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';

/** Frame 0 and every clip start and end, ascending, once each. */
export function editPoints(sequence: Sequence): number[] {
  const points = new Set<number>([0]);
  for (const track of sequence.tracks) for (const clip of track.clips) points.add(clip.start).add(clipEnd(clip));
  return [...points].sort((a, b) => a - b);
}

export function ignoresKey(event: KeyboardEvent): boolean {
  if (document.querySelector('[aria-modal="true"]') !== null) return true;
  if (event.ctrlKey || event.metaKey) return isTextEntryTarget(event.target);
  return isTypingTarget(event.target);
}

export function useTimelineKeys(sequence: Sequence, fit: () => void) {
  const view = useTimelineViewStore();
  const edits = useTimelineEdits();
  const actions = useTimelineActions();
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || ignoresKey(event)) return;
      const v = view.getState();
      const session = editorStore.getState().session;
      const rate = Math.max(1, Math.round(sequence.fps.numerator / sequence.fps.denominator));
      const handled = (run: () => void) => {
        event.preventDefault();
        run();
      };
      switch (actionOf(event)) {
        case 'undo': return handled(() => session?.history.undo() && v.setStatus(null));
        case 'redo': return handled(() => session?.history.redo() && v.setStatus(null));
        case 'fit': return handled(fit);
        case 'zoom-in': return handled(v.zoomIn);
        case 'zoom-out': return handled(v.zoomOut);
        case 'select-none': return handled(v.clearSelection);
        case 'split':
          if (actions.split !== undefined) handled(actions.split);
          return;
      }
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      const points = editPoints(sequence);
      switch (event.key) {
        case 'ArrowLeft': return handled(() => v.setPlayhead(v.playhead - (event.shiftKey ? rate : 1)));
        case 'ArrowRight': return handled(() => v.setPlayhead(v.playhead + (event.shiftKey ? rate : 1)));
        case 'ArrowUp':
          if (event.shiftKey) return;
          return handled(() => v.setPlayhead([...points].reverse().find((p) => p < v.playhead) ?? v.playhead));
        case 'ArrowDown':
          if (event.shiftKey) return;
          return handled(() => v.setPlayhead(points.find((p) => p > v.playhead) ?? v.playhead));
        case 'Home': return handled(() => v.setPlayhead(0));
        case 'End': return handled(() => v.setPlayhead(points.at(-1) ?? 0));
        case 'Escape': return handled(v.clearSelection);
        case 'Delete':
        case 'Backspace': {
          if (v.selection.size === 0 || v.keyframe !== null || v.marker !== null) return;
          const ripple = event.shiftKey || v.ripple;
          return handled(() => {
            if (edits.execute({ type: ripple ? 'rippleDelete' : 'deleteClips', sequenceId: sequence.id, clipIds: [...v.selection], linked: true })) v.clearSelection();
          });
        }
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [sequence, fit, view, edits, actions]);
}

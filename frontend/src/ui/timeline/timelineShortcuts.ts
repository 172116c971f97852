// The timeline's shortcut actions that edit: clipboard, selection, switches, compounds, in and out
// points, markers and renaming, and the keys that reach a chosen keyframe or marker or a menu.
import { useEffect } from 'react';
import { PASTE_KEYFRAMES_ON_ONE, type TimelineActionSet } from '../editor/actions';
import type { TimelineViewStore } from '../../model/timeline/viewState';
import { actionOf } from '../../services/shortcuts/store';
import { ignoresKey } from './timelineKeys';

export interface ShortcutHooks {
  /** F2: the chosen marker's popover, else the one selected clip's rename popover, else a refusal. */
  rename(): void;
  /** Shift+F10 and the context-menu key: the menu of the focused clip or track header. */
  focusedMenu(): boolean;
  /** Escape inside an opened compound clip; false when none is open. */
  backOut(): boolean;
}

const textSelected = () => (window.getSelection()?.toString() ?? '') !== '';

/** Runs the shortcut action of an id; false when the id is not one of these. */
export function runShortcut(id: string, actions: TimelineActionSet, view: TimelineViewStore, hooks: ShortcutHooks): boolean {
  const v = view.getState();
  switch (id) {
    case 'copy':
      if (textSelected()) return false;
      if (v.keyframe !== null) actions.copyKeyframes(v.keyframe.clipId, v.keyframe.frame);
      else actions.copy();
      return true;
    case 'cut':
      if (textSelected()) return false;
      actions.cut();
      return true;
    case 'paste':
      if (v.clipboard !== null) actions.pasteKeyframes(PASTE_KEYFRAMES_ON_ONE);
      else actions.paste(false);
      return true;
    case 'paste-insert': return void actions.paste(true), true;
    case 'paste-keyframes': return void actions.pasteKeyframes(), true;
    case 'duplicate': return void actions.duplicate(), true;
    case 'select-all': return void actions.selectAll(), true;
    case 'clear-in-out': return void actions.clearInOut(), true;
    case 'switch': return void actions.toggleEnabled(), true;
    case 'compound': return void actions.makeCompound(), true;
    case 'break-apart': return void actions.breakApart(), true;
    case 'in': return void actions.setIn(), true;
    case 'out': return void actions.setOut(), true;
    case 'go-in': return void actions.goTo('in'), true;
    case 'go-out': return void actions.goTo('out'), true;
    case 'lift': return void actions.removeRange(false), true;
    case 'extract': return void actions.removeRange(true), true;
    case 'rename': return void hooks.rename(), true;
    case 'marker': return void actions.addMarker(false), true;
    case 'clip-marker': return void actions.addMarker(true), true;
    default: return false;
  }
}

/** Listens on the whole window beside the panel's own keys, which move the playhead and zoom. */
export function useTimelineShortcuts(actions: TimelineActionSet, view: TimelineViewStore, hooks: ShortcutHooks) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || ignoresKey(event)) return;
      const v = view.getState();
      const handled = () => event.preventDefault();
      if ((event.key === 'F10' && event.shiftKey) || event.key === 'ContextMenu') {
        if (hooks.focusedMenu()) handled();
        return;
      }
      if (!event.ctrlKey && !event.metaKey && !event.altKey) {
        if ((event.key === 'Delete' || event.key === 'Backspace') && (v.keyframe !== null || v.marker !== null)) {
          handled();
          actions.deleteChosen(event.shiftKey);
          return;
        }
        if (event.shiftKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
          handled();
          actions.stepMarker(event.key === 'ArrowUp' ? -1 : 1);
          return;
        }
        if (event.key === 'Escape' && hooks.backOut()) {
          handled();
          return;
        }
      }
      const id = actionOf(event);
      if (id !== null && runShortcut(id, actions, view, hooks)) handled();
    };
    // In the capture phase, so that Escape backs out of a compound clip before the panel clears the selection.
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [actions, view, hooks]);
}

// The page's one project host and editor store, over the page's IPC client, with the open project's
// conversion queue.

import { useStore } from 'zustand';
import { ipc } from '../ipc/client';
import { appLogger } from '../logging/logger';
import { provideConversions } from '../media/conversionProvider';
import type { EditorProject } from './editorProject';
import { createEditorStore, type EditorActions, type EditorState } from './editorStore';
import { createProjectHost } from './projectHost';
import { useProjectOf } from './useProject';

export const projectHost = createProjectHost(ipc());
export const editorStore = createEditorStore(projectHost);
export const conversions = provideConversions(editorStore, appLogger());

export function useEditor<T>(selector: (state: EditorState & EditorActions) => T): T {
  return useStore(editorStore, selector);
}

/** A value chosen from the open project (or from none), redrawn when it changes. */
export function useProject<T>(select: (session: EditorProject | null) => T): T {
  return useProjectOf(editorStore, select);
}

// The page's one project host and editor store, over the page's IPC client.

import { useStore } from 'zustand';
import { ipc } from '../ipc/client';
import { appLogger } from '../logging/logger';
import { provideConversions } from '../media/conversionProvider';
import { createEditorStore, type EditorActions, type EditorState } from './editorStore';
import { createProjectHost } from './projectHost';

export const projectHost = createProjectHost(ipc());
export const editorStore = createEditorStore(projectHost);
export const conversions = provideConversions(editorStore, appLogger());

export function useEditor<T>(selector: (state: EditorState & EditorActions) => T): T {
  return useStore(editorStore, selector);
}

// A screen's view of the open project: a value chosen from it, chosen again at each change the
// project tells of, so the screen redraws exactly when that value changes.

import { useCallback, useSyncExternalStore } from 'react';
import { useStore } from 'zustand';
import type { EditorProject } from './editorProject';
import type { EditorStore } from './editorStore';

/** `select` must give the same value for an unchanged project: a field, a count, a flag. */
export function useProjectOf<T>(store: EditorStore, select: (session: EditorProject | null) => T): T {
  const session = useStore(store, (s) => s.session);
  const subscribe = useCallback((tell: () => void) => (session === null ? () => {} : session.onChange(tell)), [session]);
  return useSyncExternalStore(subscribe, () => select(session));
}

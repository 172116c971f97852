// The editor page's one timeline view store, and the hooks that read it and run edits through it.
import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { useStore } from 'zustand';
import type { MediaRef } from '../../model/document/project';
import type { EditCommand } from '../../model/edit';
import { editFailure } from '../../model/timeline/editFailure';
import { createTimelineView, type TimelineView, type TimelineViewStore } from '../../model/timeline/viewState';
import { editorStore } from '../../services/editor';
import { editHook } from '../../services/project/editorStore';
import { addMediaAt } from './addAtPlayhead';

export const NO_PROVIDER = 'useTimelineView needs a TimelineViewProvider above it';

const TimelineViewContext = createContext<TimelineViewStore | null>(null);

/** Gives the page one view store; clips that leave the document leave the selection. */
export function TimelineViewProvider({ children, store }: { children: ReactNode; store?: TimelineViewStore }) {
  const [made] = useState(() => store ?? createTimelineView());
  useEffect(() => keepWithDocument(made), [made]);
  return <TimelineViewContext.Provider value={made}>{children}</TimelineViewContext.Provider>;
}

/** After every change of the open project, drops what no longer exists from the view. */
function keepWithDocument(view: TimelineViewStore): () => void {
  let stopProject = () => {};
  let session = editorStore.getState().session;
  const keep = () => {
    const current = editorStore.getState().session;
    if (current === null) return;
    const sequence = current.sequence;
    const ids = new Set<string>();
    for (const track of sequence.tracks) for (const clip of track.clips) ids.add(clip.id);
    view.getState().keepSelection(ids);
    const marker = view.getState().marker;
    if (marker !== null) {
      const markers = marker.clipId === null ? sequence.markers : sequence.tracks.flatMap((t) => t.clips).find((c) => c.id === marker.clipId)?.markers ?? [];
      if (!markers.some((m) => m.id === marker.markerId)) view.getState().chooseMarker(null);
    }
  };
  const follow = () => {
    stopProject();
    stopProject = session === null ? () => {} : session.onChange(keep);
  };
  follow();
  const stopStore = editorStore.subscribe((state) => {
    if (state.session === session) return;
    session = state.session;
    view.getState().clearSelection();
    view.getState().setPending(null);
    follow();
  });
  return () => {
    stopStore();
    stopProject();
  };
}

export function useTimelineViewStore(): TimelineViewStore {
  const store = useContext(TimelineViewContext);
  if (store === null) throw new Error(NO_PROVIDER);
  return store;
}

export function useTimelineView<T>(select: (view: TimelineView) => T): T {
  return useStore(useTimelineViewStore(), select);
}

export interface TimelineEdits {
  execute(command: EditCommand | null | undefined): boolean;
  /** Adds the media at the playhead of the current sequence, on no chosen track. */
  addAtPlayhead(media: MediaRef): boolean;
}

/** Runs an edit through the open project's history: a refusal goes to the status line, success clears it. */
export function timelineEdits(view: TimelineViewStore): TimelineEdits {
  const hook = editHook(editorStore, {
    clear: () => view.getState().setStatus(null),
    refuse: (text) => view.getState().setStatus(editFailure(text), 'refusal'),
  });
  return {
    execute: (command) => hook.execute(command),
    addAtPlayhead: (media) => {
      const session = editorStore.getState().session;
      if (session === null) return false;
      return addMediaAt(session, media, view.getState().playhead, null, hook) !== null;
    },
  };
}

export function useTimelineEdits(): TimelineEdits {
  const view = useTimelineViewStore();
  return useMemo(() => timelineEdits(view), [view]);
}

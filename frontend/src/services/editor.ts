// The page's one project host and editor store, over the page's IPC client, with the open project's
// conversion queue, media cache and proxy maker, which wait while the preview plays or an export runs.

import { useStore } from 'zustand';
import { exportsActive, useExportJobs } from './exports/exportJobs';
import { ipc } from './ipc/client';
import { appLogger } from './logging/logger';
import { eitherBusy, provideConversions } from './media/conversionProvider';
import type { BusySignal } from './media/conversionQueue';
import { provideMediaCache, provideProxies } from './media/mediaProviders';
import { isLite, subscribePreferences } from './preferences/preferences';
import { previewPlaying } from './preview/previewEngine';
import type { EditorProject } from './project/editorProject';
import { createEditorStore, type EditorActions, type EditorState } from './project/editorStore';
import { createProjectHost } from './project/projectHost';
import { useProjectOf } from './project/useProject';

const previewBusy: BusySignal = { now: () => previewPlaying.playing(), onChange: (listener) => previewPlaying.onChange(listener) };
const exportsBusy: BusySignal = {
  now: () => exportsActive(useExportJobs.getState().jobs),
  onChange: (listener) => useExportJobs.subscribe(() => listener()),
};
const busy = eitherBusy(previewBusy, exportsBusy);

export const projectHost = createProjectHost(ipc());
export const editorStore = createEditorStore(projectHost);
export const conversions = provideConversions(editorStore, appLogger(), busy);
export const mediaCache = provideMediaCache(editorStore, busy);
export const proxies = provideProxies(editorStore, appLogger(), busy, { isLite, onChange: subscribePreferences });

export function useEditor<T>(selector: (state: EditorState & EditorActions) => T): T {
  return useStore(editorStore, selector);
}

/** A value chosen from the open project (or from none), redrawn when it changes. */
export function useProject<T>(select: (session: EditorProject | null) => T): T {
  return useProjectOf(editorStore, select);
}

// Keeps one conversion queue per open project fed with the project's media still waiting for a copy,
// and stops it when the project closes.

import { exportsActive, useExportJobs } from '../exports/exportJobs';
import type { PageLogger } from '../logging/logger';
import type { Unsubscribe } from '../../base/lifecycle';
import type { EditorProject } from '../project/editorProject';
import type { EditorStore } from '../project/editorStore';
import { previewPlaying } from '../preview/previewEngine';
import { ConversionQueue, conversionFailedLog, type BusySignal } from './conversionQueue';

/** Whether the preview plays; the preview panel sets it, and it stays false until one runs. */
export interface PlayingSource {
  playing(): boolean;
  onChange(listener: () => void): () => void;
}


/** Busy while the preview plays or an export is queued or running. */
export function conversionBusy(playing: PlayingSource = previewPlaying): BusySignal {
  return {
    now: () => playing.playing() || exportsActive(useExportJobs.getState().jobs),
    onChange: (listener) => {
      const stopExports = useExportJobs.subscribe(() => listener());
      const stopPlaying = playing.onChange(listener);
      return () => {
        stopExports();
        stopPlaying();
      };
    },
  };
}

export interface ConversionProvider {
  /** The queue of the open project, or null with none open. */
  queue(): ConversionQueue | null;
  dispose(): void;
}

export function provideConversions(store: EditorStore, logger: PageLogger, busy: BusySignal = conversionBusy()): ConversionProvider {
  let session: EditorProject | null = null;
  let queue: ConversionQueue | null = null;
  let stopWatching: Unsubscribe = () => {};

  const end = () => {
    stopWatching();
    stopWatching = () => {};
    queue?.stop();
    queue = null;
  };
  const follow = () => {
    const next = store.getState().session;
    if (next === session) return;
    end();
    session = next;
    if (session === null) return;
    const open = session;
    const fed = new ConversionQueue({
      host: open.host.conversions,
      busy,
      converted: (row) => open.converted(row),
      shown: (path) => open.shownSize(path),
      onFailure: (reason) => void logger.log('warn', conversionFailedLog(reason)).catch(() => {}),
    });
    queue = fed;
    // Every change of the project, its loaded conversion rows included, may leave files waiting.
    stopWatching = open.onChange(() => fed.want(open.unconverted()));
    fed.want(open.unconverted());
  };
  const unsubscribe = store.subscribe(follow);
  follow();
  return {
    queue: () => queue,
    dispose: () => {
      unsubscribe();
      end();
    },
  };
}

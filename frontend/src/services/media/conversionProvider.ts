// Keeps one conversion queue per open project fed with the project's media still waiting for a copy,
// and stops it when the project closes.

import type { PageLogger } from '../logging/logger';
import type { Unsubscribe } from '../../base/lifecycle';
import type { EditorProject } from '../project/editorProject';
import type { EditorStore } from '../project/editorStore';
import { ConversionQueue, conversionFailedLog, type BusySignal } from './conversionQueue';

/** Busy while any of the signals is; told of every change of each. */
export function eitherBusy(...signals: readonly BusySignal[]): BusySignal {
  return {
    now: () => signals.some((signal) => signal.now()),
    onChange: (listener) => {
      const stops = signals.map((signal) => signal.onChange(listener));
      return () => stops.forEach((stop) => stop());
    },
  };
}

export interface ConversionProvider {
  /** The queue of the open project, or null with none open. */
  queue(): ConversionQueue | null;
  dispose(): void;
}

export function provideConversions(store: EditorStore, logger: PageLogger, busy: BusySignal): ConversionProvider {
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

// One media cache and one proxy maker per open project: fed with the document's media after every
// change of the project (and, for proxies, of the lite-mode setting), stopped when the project closes.

import type { Unsubscribe } from '../../base/lifecycle';
import type { PageLogger } from '../logging/logger';
import { isLite, subscribePreferences } from '../preferences/preferences';
import type { EditorProject } from '../project/editorProject';
import type { EditorStore } from '../project/editorStore';
import type { MediaProbe } from '../project/mediaProbe';
import { conversionBusy } from './conversionProvider';
import type { BusySignal } from './conversionQueue';
import { MediaCache } from './mediaCache';
import { ProxyMaker, proxyFailedLog } from './proxyMaker';

/** The probe record of a media path of the project, or nothing. */
export function probeOfPath(session: EditorProject, path: string): MediaProbe | undefined {
  const media = session.project.media.find((m) => m.path === path);
  return media === undefined ? undefined : session.probe(media.id);
}

const mediaPaths = (session: EditorProject) => session.project.media.map((m) => m.path);

export interface Provided<T> {
  /** The open project's one, or null with none open. */
  current(): T | null;
  /** Called whenever `current` changes. */
  onCurrent(listener: () => void): Unsubscribe;
  dispose(): void;
}

/** Makes one `T` per open project, feeds it on every change of the project, ends it at close. */
function providePerProject<T>(
  store: EditorStore,
  make: (session: EditorProject) => T,
  feed: (made: T, session: EditorProject) => void,
  end: (made: T) => void,
  also: (tell: () => void) => Unsubscribe = () => () => {},
): Provided<T> {
  let session: EditorProject | null = null;
  let made: T | null = null;
  let stopWatching: Unsubscribe = () => {};
  const listeners = new Set<() => void>();
  const tell = () => {
    for (const listener of [...listeners]) listener();
  };
  const follow = () => {
    const next = store.getState().session;
    if (next === session) return;
    stopWatching();
    stopWatching = () => {};
    if (made !== null) end(made);
    made = null;
    session = next;
    if (session !== null) {
      const open = session;
      const fresh = make(open);
      made = fresh;
      const fed = () => feed(fresh, open);
      const stopProject = open.onChange(fed);
      const stopOther = also(fed);
      stopWatching = () => {
        stopProject();
        stopOther();
      };
      fed();
    }
    tell();
  };
  const unsubscribe = store.subscribe(follow);
  follow();
  return {
    current: () => made,
    onCurrent: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    dispose: () => {
      unsubscribe();
      stopWatching();
      if (made !== null) end(made);
      made = null;
    },
  };
}

export function provideMediaCache(store: EditorStore, busy: BusySignal = conversionBusy()): Provided<MediaCache> {
  return providePerProject(
    store,
    (open) => new MediaCache({ media: open.media, probe: (path) => probeOfPath(open, path), busy, ensureThumbnail: (path) => open.ensureThumbnail(path) }),
    (cache, open) => {
      cache.probesChanged();
      cache.background(mediaPaths(open));
    },
    (cache) => cache.stop(),
  );
}

export function provideProxies(
  store: EditorStore,
  logger: PageLogger,
  busy: BusySignal = conversionBusy(),
  lite: () => boolean = isLite,
): Provided<ProxyMaker> {
  return providePerProject(
    store,
    (open) => new ProxyMaker({
      media: open.media,
      probe: (path) => probeOfPath(open, path),
      lite,
      busy,
      onFailure: (reason) => void logger.log('warn', proxyFailedLog(reason)).catch(() => {}),
    }),
    (maker, open) => void maker.want(mediaPaths(open)),
    (maker) => maker.stop(),
    subscribePreferences,
  );
}

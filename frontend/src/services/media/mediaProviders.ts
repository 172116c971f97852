// One media cache and one proxy maker per open project: fed with the document's media after every
// change of the project (and, for proxies, of the lite-mode setting), stopped when the project closes.

import { Emitter, type Event, type Unsubscribe } from '../../base/lifecycle';
import type { PageLogger } from '../logging/logger';
import type { EditorProject } from '../project/editorProject';
import type { EditorStore } from '../project/editorStore';
import type { MediaProbe } from '../project/mediaProbe';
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
  /** Fires whenever `current` changes. */
  readonly onCurrent: Event<void>;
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
  const changed = new Emitter();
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
    changed.fire();
  };
  const unsubscribe = store.subscribe(follow);
  follow();
  return {
    current: () => made,
    onCurrent: changed.event,
    dispose: () => {
      unsubscribe();
      stopWatching();
      if (made !== null) end(made);
      made = null;
      changed.dispose();
    },
  };
}

export function provideMediaCache(store: EditorStore, busy: BusySignal): Provided<MediaCache> {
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

/** The lite-mode setting proxies follow. */
export interface LiteSetting {
  isLite(): boolean;
  /** Fires on any change of the settings it is part of. */
  onChange(listener: () => void): Unsubscribe;
}

export function provideProxies(store: EditorStore, logger: PageLogger, busy: BusySignal, lite: LiteSetting): Provided<ProxyMaker> {
  return providePerProject(
    store,
    (open) => new ProxyMaker({
      media: open.media,
      probe: (path) => probeOfPath(open, path),
      lite: () => lite.isLite(),
      busy,
      onFailure: (reason) => void logger.log('warn', proxyFailedLog(reason)).catch(() => {}),
    }),
    (maker, open) => void maker.want(mediaPaths(open)),
    (maker) => maker.stop(),
    (listener) => lite.onChange(listener),
  );
}

// A project host in memory for tests: a folder per root with its document, autosave files and
// media, and a log of the native commands called.

import type { OpenedProject, ProjectHost, Recent } from './projectHost';

export interface FakeFolder {
  document: string;
  snapshot: string | null;
  tail: string[];
  probes: Map<string, string>;
  thumbs: Map<string, Uint8Array>;
}

export interface FakeHost extends ProjectHost {
  readonly folders: Map<string, FakeFolder>;
  readonly calls: string[];
  open: string | null;
  /** Commands that fail next, with the error value they reject with. */
  readonly failing: Map<string, unknown>;
  /** Makes every autosave write wait until the returned function is called. */
  hold(): () => void;
  /** The OpenedProject a fresh open of the folder gives. */
  reopen(root: string): OpenedProject;
}

export function fakeHost(): FakeHost {
  const folders = new Map<string, FakeFolder>();
  const calls: string[] = [];
  const failing = new Map<string, unknown>();
  let gate: Promise<void> = Promise.resolve();
  const recent: Recent[] = [];

  const folder = () => {
    if (host.open === null) throw 'no project is open';
    return folders.get(host.open)!;
  };
  const run = async <T>(name: string, body: () => T): Promise<T> => {
    calls.push(name);
    if (failing.has(name)) {
      const error = failing.get(name);
      failing.delete(name);
      throw error;
    }
    return body();
  };
  const opened = (root: string): OpenedProject => {
    const f = folders.get(root)!;
    return {
      root, name: root.split('/').at(-1)!, document: f.document,
      autosave: f.snapshot === null ? null : { snapshot: f.snapshot, tail: f.tail.map((l) => `${l}\n`).join('') },
    };
  };
  const absent = async () => { throw 'not available in the fake host'; };

  const host: FakeHost = {
    folders, calls, failing, open: null,
    hold() {
      let release!: () => void;
      gate = new Promise((resolve) => (release = resolve));
      return () => release();
    },
    reopen: opened,
    recent: () => run('project_recent', () => [...recent]),
    create: (name, document) => run('project_create', () => {
      const root = `/home/user/Videos/${name}`;
      folders.set(root, { document, snapshot: null, tail: [], probes: new Map(), thumbs: new Map() });
      host.open = root;
      recent.unshift({ root, name, openedAt: Math.floor(Date.now() / 1000) });
      return opened(root);
    }),
    openDialog: () => run('project_open_dialog', () => null),
    openRecent: (root) => run('project_open_recent', () => {
      if (!folders.has(root)) throw `could not open ${root}`;
      host.open = root;
      return opened(root);
    }),
    close: () => run('project_close', () => { host.open = null; }),
    save: (text) => run('project_save', () => {
      const f = folder();
      f.document = text;
      f.snapshot = null;
      f.tail = [];
    }),
    autosave: {
      writeSnapshot: async (text) => {
        await gate;
        return run('project_autosave_snapshot', () => {
          const f = folder();
          f.snapshot = text;
          f.tail = [];
        });
      },
      appendTail: async (line) => {
        await gate;
        return run('project_autosave_append', () => void folder().tail.push(line));
      },
      discard: () => run('project_autosave_discard', () => {
        const f = folder();
        f.snapshot = null;
        f.tail = [];
      }),
    },
    importDialog: () => run('media_import_dialog', () => []),
    onDropImported: async () => () => {},
    onDropWithoutProject: async () => () => {},
    importLastDrop: () => run('media_import_last_drop', () => []),
    media: {
      size: (path) => run('media_size', () => path.length),
      read: (path, start, end) => run('media_read', () => new Uint8Array(end - start)),
      probe: (path) => run('media_probe', () => folder().probes.get(path) ?? null),
      setProbe: (path, text) => run('media_set_probe', () => void folder().probes.set(path, text)),
      thumb: (path) => run('media_thumb', () => folder().thumbs.get(path) ?? null),
      putThumb: (path, _ms, _width, jpeg) => run('media_put_thumb', () => void folder().thumbs.set(path, jpeg)),
      frame: absent, putFrame: absent, peaks: absent, putPeaks: absent,
      discard: (path) => run('media_discard', () => void path),
      beginProxy: absent, proxies: absent, beginMade: absent,
    },
    conversions: {
      probe: absent, want: absent, convert: absent, pause: absent, cancel: absent,
      list: () => run('media_conversions', () => []),
    },
  };
  return host;
}

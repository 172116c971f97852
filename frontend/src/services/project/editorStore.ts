// The page's one store of which project is open, what is running and what went wrong, with the
// actions the screens call to create, open, recover, save, close and import.

import { createStore, type StoreApi } from 'zustand/vanilla';
import { newProject, newSequence, type Aspect } from '../../model/document/project';
import { projectFileText } from '../../model/document/projectFile';
import type { EditCommand } from '../../model/edit/commands';
import { errorMessage } from '../ipc/errors';
import { autosaveIsSaved } from './autosave';
import { EditorProject, type EditorProjectOptions } from './editorProject';
import { newId } from './ids';
import type { ImportOutcome } from './mediaProbe';
import type { DropWithoutProject, ImportedFile, OpenedProject, ProjectHost, Recent } from './projectHost';

export const NOTHING_USABLE_DROPPED = 'Nothing dropped there is a video, sound or picture Durira can use.';
export const recoveredUpTo = (reason: string) => `Recovered up to a point: ${reason}. Check your latest edits.`;
export const autosaveFailed = (message: string) =>
  `Autosave could not write to the project's folder: ${message}. Until it can, a crash would lose the latest edits.`;
export const importingText = (count: number) => (count === 1 ? 'Importing 1 file' : `Importing ${count} files`);

export interface ProjectFormat {
  readonly aspect: Aspect;
  readonly width: number;
  readonly height: number;
}

/** What screens read of the open project itself they take through `session.onChange` (`useProject`). */
export interface EditorState {
  session: EditorProject | null;
  recent: Recent[];
  pendingRecovery: OpenedProject | null;
  busy: string | null;
  error: string | null;
  lastImport: ImportOutcome[];
  startTab: string | null;
}

export interface EditorActions {
  refreshRecent(): Promise<void>;
  createProject(name: string, options?: { format?: ProjectFormat; tab?: string }): Promise<void>;
  openDialog(): Promise<void>;
  openRecent(root: string): Promise<void>;
  resolveRecovery(accept: boolean): Promise<void>;
  save(): Promise<void>;
  closeProject(options?: { discard?: boolean }): Promise<void>;
  importDialog(): Promise<void>;
  addDropped(files: readonly ImportedFile[]): Promise<void>;
  startFromDrop(drop: DropWithoutProject): Promise<void>;
  dismissError(): void;
}

export type EditorStore = StoreApi<EditorState & EditorActions>;

/** The text of a new project: its id, the trimmed name and, when chosen, the format of its sequence. */
export function newProjectText(name: string, format?: ProjectFormat): string {
  const id = newId();
  const base = newProject(id, { name: name.trim() });
  const document = format === undefined
    ? base
    : { ...base, sequences: [newSequence(`${id}-sequence-1`, { aspect: format.aspect, width: format.width, height: format.height })] };
  return projectFileText(document);
}

const INITIAL: EditorState = {
  session: null, recent: [], pendingRecovery: null, busy: null, error: null, lastImport: [], startTab: null,
};

export function createEditorStore(host: ProjectHost, projectOptions: EditorProjectOptions = {}): EditorStore {
  let imports: Promise<void> = Promise.resolve();

  const store = createStore<EditorState & EditorActions>()((set, get) => {
    const options: EditorProjectOptions = {
      ...projectOptions,
      lite: false,
      onAutosaveError: (error) => set({ error: autosaveFailed(errorMessage(error)) }),
    };
    /** Runs a long action: `busy` while it runs, its failure in `error`. */
    const busy = async (text: string, action: () => Promise<void>): Promise<void> => {
      set({ busy: text, error: null });
      try {
        await action();
      } catch (error) {
        set({ error: errorMessage(error) });
      } finally {
        set({ busy: null });
      }
    };

    const install = (session: EditorProject, startTab: string | null = null) => {
      const previous = get().session;
      if (previous !== null && previous !== session) previous.dispose();
      set({ session, pendingRecovery: null, error: null, lastImport: [], startTab });
      void session.loadProbes().catch(() => {});
      void session.loadConversions().catch(() => {});
    };

    const adopt = async (opened: OpenedProject, startTab: string | null = null) => {
      const { autosave } = opened;
      if (autosave !== null && !autosaveIsSaved(opened.document, autosave.snapshot, autosave.tail)) {
        set({ pendingRecovery: opened });
        return;
      }
      // An autosave that only repeats the saved document has nothing to offer; it goes (a failure leaves it for the
      // next open to judge again).
      if (autosave !== null) await host.autosave.discard().catch(() => {});
      install(EditorProject.open(host, { ...opened, autosave: null }, options), startTab);
    };

    const importStep = (files: readonly ImportedFile[]): Promise<void> => {
      const run = imports.then(async () => {
        const session = get().session;
        if (session === null || files.length === 0) return;
        await busy(importingText(files.length), async () => {
          set({ lastImport: await session.addImported(files) });
        });
      });
      imports = run.catch(() => {});
      return run;
    };

    return {
      ...INITIAL,
      refreshRecent: async () => {
        const recent = await host.recent().catch((): Recent[] => []);
        set({ recent: Array.isArray(recent) ? recent : [] });
      },
      createProject: (name, { format, tab } = {}) =>
        busy('Creating the project', async () => {
          await adopt(await host.create(name, newProjectText(name, format)), tab ?? null);
        }),
      openDialog: () =>
        busy('Opening the project', async () => {
          const opened = await host.openDialog();
          if (opened !== null) await adopt(opened);
        }),
      openRecent: (root) => busy('Opening the project', async () => adopt(await host.openRecent(root))),
      resolveRecovery: (accept) =>
        busy('Opening the project', async () => {
          const pending = get().pendingRecovery;
          if (pending === null) return;
          if (accept) {
            const { session, stoppedBecause } = EditorProject.recover(host, pending, options);
            install(session);
            if (stoppedBecause !== null) set({ error: recoveredUpTo(stoppedBecause) });
          } else {
            await host.autosave.discard();
            install(EditorProject.open(host, { ...pending, autosave: null }, options));
          }
        }),
      save: () =>
        busy('Saving', async () => {
          const session = get().session;
          if (session === null) return;
          await session.save();
        }),
      closeProject: async ({ discard } = {}) => {
        await busy('Closing the project', async () => {
          const session = get().session;
          if (session === null) return;
          await session.close({ discard });
          session.dispose();
          set({ session: null, lastImport: [] });
        });
        await get().refreshRecent();
      },
      importDialog: () =>
        busy('Choosing files', async () => {
          if (get().session === null) return;
          const files = await host.importDialog();
          set({ busy: null });
          await importStep(files);
        }),
      addDropped: (files) => importStep(files),
      startFromDrop: (drop) => {
        if (get().session !== null) return Promise.resolve();
        return busy('Bringing in the drop', async () => {
          if (drop.media === 0) throw new Error(NOTHING_USABLE_DROPPED);
          const name = (drop.first ?? '').trim() || 'Untitled';
          set({ busy: null });
          await get().createProject(name);
          if (get().session === null) return;
          const files = await host.importLastDrop();
          await importStep(files);
        });
      },
      dismissError: () => set({ error: null }),
    };
  });
  return store;
}

/** What a refused edit leaves on the timeline's status line. */
export interface StatusLine {
  clear(): void;
  refuse(message: string): void;
}

/** Runs screen edits through the open project's history; a refusal goes to the status line. */
export function editHook(store: EditorStore, status: StatusLine) {
  return {
    execute(command: EditCommand | null | undefined): boolean {
      const session = store.getState().session;
      if (session === null || command === null || command === undefined) return false;
      try {
        session.history.execute(command);
      } catch (error) {
        status.refuse(errorMessage(error));
        return false;
      }
      status.clear();
      return true;
    },
  };
}

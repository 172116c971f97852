// The export queue: exports added through the save dialog run one at a time in the background, each a row with
// its stage, progress and time left that ends exported, failed or cancelled. The frame, the close flow and the
// conversion queue read it too.
import { create, type StoreApi, type UseBoundStore } from 'zustand';
import type { ExportStage, Loudness } from '../../model/export/texts';
import type { ResolvedSequence } from '../../model/plan';
import type { ExportTarget } from '../ipc/commands';
import { errorMessage } from '../ipc/errors';
import { ipc } from '../ipc/client';
import { createExportHost, type ExportHost } from './exportHost';
import type { ExportEngine, ExportOutcome, RunContext } from './exportEngine';

export type ExportState = 'queued' | 'running' | 'done' | 'failed' | 'cancelled';

export interface ExportJob {
  readonly key: string;
  readonly targetId: number;
  readonly fileName: string;
  readonly path: string;
  readonly presetId: string;
  readonly loudness: Loudness;
  readonly state: ExportState;
  readonly stage: ExportStage;
  readonly percent: number | null;
  readonly remaining: number | null;
  readonly error: string | null;
  readonly leftBehind: boolean;
  readonly outcome: ExportOutcome | null;
}

export interface ExportStart {
  readonly sequence: ResolvedSequence;
  readonly name: string;
  readonly context: RunContext;
}

export interface ExportReader {
  size(name: string): Promise<number>;
  read(name: string, start: number, end: number): Promise<Uint8Array>;
}

export interface ExportJobsState {
  open: boolean;
  presetId: string;
  loudness: Loudness;
  notify: boolean;
  choosing: boolean;
  jobs: readonly ExportJob[];
  setOpen: (open: boolean) => void;
  setPreset: (id: string) => void;
  setLoudness: (value: Loudness) => void;
  setNotify: (on: boolean) => void;
  /** False when the save dialog was cancelled or is open already. */
  start: (request: ExportStart) => Promise<boolean>;
  cancel: (key: string) => void;
  reveal: (key: string) => void;
  dismiss: (key: string) => void;
  canExport: (sequence: ResolvedSequence, presetId: string) => Promise<boolean>;
  reader: (key: string) => ExportReader | null;
}

interface RunData {
  readonly sequence: ResolvedSequence;
  readonly target: ExportTarget;
  readonly context: RunContext;
  readonly controller: AbortController;
}

export type ExportJobsStore = UseBoundStore<StoreApi<ExportJobsState>>;

/** The queue over a host and an engine, each asked for on first use. */
export function createExportJobs(host: () => ExportHost, engine: () => ExportEngine): ExportJobsStore {
  const runs = new Map<string, RunData>();
  let running: string | null = null;
  let counter = 0;
  return create<ExportJobsState>()((set, get) => {
    const update = (key: string, change: Partial<ExportJob>) =>
      set((state) => ({ jobs: state.jobs.map((job) => (job.key === key ? { ...job, ...change } : job)) }));
    const jobOf = (key: string) => get().jobs.find((job) => job.key === key);

    const kick = () => {
      if (running !== null) return;
      const next = get().jobs.find((job) => job.state === 'queued' && runs.has(job.key));
      if (next === undefined) return;
      running = next.key;
      void run(next);
    };

    const run = async (job: ExportJob) => {
      const data = runs.get(job.key)!;
      const { signal } = data.controller;
      update(job.key, { state: 'running', stage: 'preparing', percent: null });
      try {
        const outcome = await engine().run({
          sequence: data.sequence,
          presetId: job.presetId,
          loudness: job.loudness,
          target: data.target,
          host: host(),
          context: data.context,
          signal,
          onStage: (stage) => update(job.key, { stage }),
          onProgress: (p) => update(job.key, { percent: (100 * p.frame) / p.frames, remaining: p.remaining }),
        });
        if (signal.aborted) throw new Error('cancelled');
        update(job.key, { state: 'done', percent: 100, remaining: 0, outcome });
      } catch (error) {
        let leftBehind = false;
        try {
          await host().discard(job.targetId);
        } catch {
          leftBehind = true;
        }
        if (signal.aborted) update(job.key, { state: 'cancelled', percent: null, remaining: null, leftBehind });
        else update(job.key, { state: 'failed', error: typeof error === 'string' ? error : errorMessage(error), percent: null, remaining: null, leftBehind });
      } finally {
        runs.delete(job.key);
        running = null;
        if (get().notify && jobOf(job.key)?.state !== 'cancelled') await host().notify().catch(() => {});
        kick();
      }
    };

    return {
      open: false,
      presetId: 'youtube',
      loudness: 'mixed',
      notify: true,
      choosing: false,
      jobs: [],
      setOpen: (open) => set({ open }),
      setPreset: (presetId) => set({ presetId }),
      setLoudness: (loudness) => set({ loudness }),
      setNotify: (notify) => set({ notify }),
      start: async ({ sequence, name, context }) => {
        if (get().choosing) return false;
        set({ choosing: true });
        let target: ExportTarget | null;
        try {
          target = await host().choose(name);
        } finally {
          set({ choosing: false });
        }
        if (target === null) return false;
        counter += 1;
        const key = `export-${counter}`;
        runs.set(key, { sequence, target, context, controller: new AbortController() });
        const { presetId, loudness } = get();
        const job: ExportJob = {
          key, targetId: target.id, fileName: target.fileName, path: target.path, presetId, loudness,
          state: 'queued', stage: 'preparing', percent: null, remaining: null, error: null, leftBehind: false, outcome: null,
        };
        set((state) => ({ jobs: [...state.jobs, job] }));
        kick();
        return true;
      },
      cancel: (key) => {
        const data = runs.get(key);
        if (data === undefined) return;
        data.controller.abort();
        if (jobOf(key)?.state !== 'queued') return;
        runs.delete(key);
        update(key, { state: 'cancelled', percent: null, remaining: null });
        host().discard(data.target.id).catch(() => update(key, { leftBehind: true }));
      },
      reveal: (key) => {
        const job = jobOf(key);
        if (job?.state === 'done') host().reveal(job.targetId).catch(() => {});
      },
      dismiss: (key) => {
        const job = jobOf(key);
        if (job === undefined || isActive(job)) return;
        if (job.state === 'done') host().forget(job.targetId).catch(() => {});
        set((state) => ({ jobs: state.jobs.filter((j) => j.key !== key) }));
      },
      canExport: (sequence, presetId) => engine().canExport(sequence, presetId),
      reader: (key) => {
        const job = jobOf(key);
        if (job?.state !== 'done') return null;
        return { size: () => host().size(job.targetId), read: (_name, start, end) => host().read(job.targetId, start, end) };
      },
    };
  });
}

const isActive = (job: Pick<ExportJob, 'state'>) => job.state === 'queued' || job.state === 'running';

export function exportsActive(jobs: readonly Pick<ExportJob, 'state'>[]): boolean {
  return jobs.some(isActive);
}

/** "Exporting 42% · 2 more waiting", "3 waiting to export", or null when nothing is queued or running. */
export function exportStatusText(jobs: readonly Pick<ExportJob, 'state' | 'percent'>[]): string | null {
  const running = jobs.find((job) => job.state === 'running');
  const waiting = jobs.filter((job) => job.state === 'queued').length;
  if (running) {
    const percent = running.percent !== null && Number.isFinite(running.percent) ? ` ${Math.trunc(running.percent)}%` : '';
    return `Exporting${percent}${waiting > 0 ? ` · ${waiting} more waiting` : ''}`;
  }
  return waiting > 0 ? `${waiting} waiting to export` : null;
}

/** The news of each job that left the queued or running state between two lists. */
export function exportNews(before: readonly Pick<ExportJob, 'key' | 'state' | 'fileName'>[], after: readonly Pick<ExportJob, 'key' | 'state' | 'fileName'>[]): string[] {
  const was = new Map(before.map((job) => [job.key, job]));
  const news: string[] = [];
  for (const job of after) {
    const earlier = was.get(job.key);
    if (!earlier || !isActive(earlier) || isActive(job)) continue;
    news.push(job.state === 'done' ? `${job.fileName} exported.` : `${job.fileName} did not export.`);
  }
  return news;
}

let pageHost: ExportHost | null = null;
let pageEngine: ExportEngine | null = null;

/** The engine, loaded with its encoders and renderer only when the page first needs it. */
function lazyEngine(): ExportEngine {
  const loaded = () => import('./realEngine').then((m) => m.realExportEngine);
  return {
    canExport: async (sequence, presetId) => (await loaded()).canExport(sequence, presetId),
    run: async (options) => (await loaded()).run(options),
  };
}

/** The page's one export queue, over the page's IPC client. */
export const useExportJobs = createExportJobs(
  () => (pageHost ??= createExportHost(ipc())),
  () => (pageEngine ??= lazyEngine()),
);

/** Cancels every queued or running job and resolves once none is left. */
export function stopAllExports(): Promise<void> {
  const { jobs, cancel } = useExportJobs.getState();
  for (const job of jobs) if (isActive(job)) cancel(job.key);
  return new Promise((resolve) => {
    const check = () => {
      if (exportsActive(useExportJobs.getState().jobs)) return false;
      resolve();
      return true;
    };
    if (check()) return;
    const stop = useExportJobs.subscribe(() => {
      if (check()) stop();
    });
  });
}

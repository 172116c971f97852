// The export jobs as the frame and the close flow read them, and the header's export status.
// Rendering is not part of this build: the list stays empty until an export engine adds jobs.
import { create } from 'zustand';

export type ExportState = 'queued' | 'running' | 'done' | 'failed';

export interface ExportJob {
  readonly key: string;
  readonly state: ExportState;
  readonly percent: number | null;
  readonly fileName: string;
  readonly error: string | null;
}

interface ExportJobsState {
  jobs: readonly ExportJob[];
  open: boolean;
  /** Stops a queued or running job; its unfinished file goes with it. */
  cancel: (key: string) => void;
  setOpen: (open: boolean) => void;
}

export const useExportJobs = create<ExportJobsState>()((set) => ({
  jobs: [],
  open: false,
  cancel: (key) => set((state) => ({ jobs: state.jobs.filter((job) => job.key !== key || !isActive(job)) })),
  setOpen: (open) => set({ open }),
}));

const isActive = (job: ExportJob) => job.state === 'queued' || job.state === 'running';

export function exportsActive(jobs: readonly ExportJob[]): boolean {
  return jobs.some(isActive);
}

/** "Exporting 42% · 2 more waiting", "3 waiting to export", or null when nothing is queued or running. */
export function exportStatusText(jobs: readonly ExportJob[]): string | null {
  const running = jobs.find((job) => job.state === 'running');
  const waiting = jobs.filter((job) => job.state === 'queued').length;
  if (running) {
    const percent = running.percent !== null && Number.isFinite(running.percent) ? ` ${Math.trunc(running.percent)}%` : '';
    return `Exporting${percent}${waiting > 0 ? ` · ${waiting} more waiting` : ''}`;
  }
  return waiting > 0 ? `${waiting} waiting to export` : null;
}

/** The news of each job that left the queued or running state between two lists. */
export function exportNews(before: readonly ExportJob[], after: readonly ExportJob[]): string[] {
  const was = new Map(before.map((job) => [job.key, job]));
  const news: string[] = [];
  for (const job of after) {
    const earlier = was.get(job.key);
    if (!earlier || !isActive(earlier) || isActive(job)) continue;
    news.push(job.state === 'done' ? `${job.fileName} exported.` : `${job.fileName} did not export.`);
  }
  return news;
}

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

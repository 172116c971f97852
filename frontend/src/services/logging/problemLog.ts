// Logs the problems the user met that no line of their own reports: failed exports, refused imports.
import type { PageLogger } from './logger';
import { namesToRedact, setRedactedNames, type ProjectNames } from './redaction';

export interface ExportJobLike {
  key: string;
  state: 'queued' | 'running' | 'done' | 'failed' | 'cancelled';
  error: string | null;
}

export interface ImportEntryLike {
  kind: string;
  reason?: string;
  detail?: string;
}

export interface ProblemLog {
  /** The open project's names, or null with no project open. */
  project(names: ProjectNames | null): void;
  exportJobs(jobs: readonly ExportJobLike[]): void;
  /** The editor's last import result; called when it is replaced by a new one. */
  importResult(entries: readonly ImportEntryLike[]): void;
}

export function createProblemLog(logger: PageLogger): ProblemLog {
  const loggedExports = new Set<string>();
  const warn = (line: string) => {
    logger.log('warn', line).catch(() => {});
  };
  return {
    project(names) {
      setRedactedNames(names ? namesToRedact(names) : []);
    },
    exportJobs(jobs) {
      for (const job of jobs) {
        if (job.state !== 'failed' || loggedExports.has(job.key)) continue;
        loggedExports.add(job.key);
        warn(`an export failed: ${job.error ?? 'no reason was given'}`);
      }
    },
    importResult(entries) {
      for (const entry of entries) {
        if (entry.kind === 'refused') warn(`a file was not brought in: ${entry.reason ?? ''}${entry.detail === undefined ? '' : ` (${entry.detail})`}`);
      }
    },
  };
}

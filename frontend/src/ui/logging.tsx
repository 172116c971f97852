// The page logger for components, and the logging of messages a component shows.
import { createContext, useContext, useEffect, useMemo } from 'react';
import { appLogger, logShown, redactingLogger, type PageLogger } from '../services/logging/logger';
import { createProblemLog, type ExportJobLike, type ImportEntryLike } from '../services/logging/problemLog';
import type { ProjectNames } from '../services/logging/redaction';

export const LoggerContext = createContext<PageLogger | null>(null);

export function useAppLogger(): PageLogger {
  const supplied = useContext(LoggerContext);
  return useMemo(() => (supplied ? redactingLogger(supplied) : appLogger()), [supplied]);
}

/** Logs the shown message each time it changes to a non-empty one. */
export function useLogShown(message: string | null | undefined): void {
  const logger = useAppLogger();
  useEffect(() => logShown(logger, message), [logger, message]);
}

interface ProblemLogProps {
  /** The open project's names, or null with no project open. */
  project: ProjectNames | null;
  exportJobs: readonly ExportJobLike[];
  /** The editor's last import result, a new array each time it is replaced. */
  lastImport: readonly ImportEntryLike[] | null;
}

/** Keeps the redaction list in step with the project and logs failed exports and refused imports. */
export function ProblemLog({ project, exportJobs, lastImport }: ProblemLogProps) {
  const logger = useAppLogger();
  const problems = useMemo(() => createProblemLog(logger), [logger]);
  const names = project ? JSON.stringify([project.projectName, project.documentName, project.mediaPaths]) : null;
  useEffect(() => problems.project(project), [problems, names]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => problems.exportJobs(exportJobs), [problems, exportJobs]);
  useEffect(() => {
    if (lastImport) problems.importResult(lastImport);
  }, [problems, lastImport]);
  return null;
}

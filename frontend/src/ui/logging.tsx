// The page logger for components, and the logging of messages a component shows.
import { createContext, useContext, useEffect, useMemo } from 'react';
import { appLogger, logShown, redactingLogger, type PageLogger } from '../services/logging/logger';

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

// The page logger: the one way page lines reach the native log, names hidden on the way.
import type { EditorDiagnostics } from '../diagnostics';
import { invoke } from '../ipc/client';
import { redactNames } from './redaction';

export interface PageLogger {
  log(level: string, message: string): Promise<void>;
  save(editor: EditorDiagnostics): Promise<string | null>;
}

export const nativeLogger: PageLogger = {
  log: (level, message) => invoke('app_log', { level, message }).then(() => undefined),
  save: (editor) => invoke('app_diagnostics_save', { editor }),
};

export function redactingLogger(inner: PageLogger): PageLogger {
  return {
    log: (level, message) => inner.log(level, redactNames(message)),
    save: (editor) => inner.save(editor),
  };
}

let shared: PageLogger | null = null;

export function appLogger(): PageLogger {
  return (shared ??= redactingLogger(nativeLogger));
}

/** Logs a shown message at "warn"; the caller passes only changes to a non-empty message. */
export function logShown(logger: PageLogger, message: string | null | undefined): void {
  if (!message) return;
  logger.log('warn', `shown: ${message}`).catch(() => {});
}

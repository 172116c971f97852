// Catches the page's uncaught errors and rejections and logs them, folding repeats.
import type { PageLogger } from './logger';

export const FOLD_MS = 10000;
const UNWRITABLE = 'a value that cannot be written out';

export function describeValue(value: unknown): string {
  try {
    if (value instanceof Error) {
      const stack = (value.stack ?? '')
        .split('\n')
        .slice(1, 7)
        .map((line) => line.trim())
        .filter((line) => line !== '');
      return [`${value.name}: ${value.message}`, ...stack].join(' | ');
    }
    if (typeof value === 'string') return value;
    const json = JSON.stringify(value);
    return typeof json === 'string' ? json : String(value);
  } catch {
    try {
      return String(value);
    } catch {
      return UNWRITABLE;
    }
  }
}

export function foldLine(repeats: number): string {
  return `the error before came ${repeats} more ${repeats > 1 ? 'times' : 'time'} in ${FOLD_MS / 1000} s`;
}

export interface Timers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const realTimers: Timers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/** Folds a run of equal messages into the first and one count line. */
export class ErrorFold {
  private current: string | null = null;
  private repeats = 0;
  private timer: unknown = null;

  constructor(
    private readonly emit: (line: string) => void,
    private readonly timers: Timers = realTimers,
  ) {}

  push(message: string): void {
    if (message === this.current) {
      this.repeats++;
      return;
    }
    this.end();
    this.current = message;
    this.emit(message);
    this.timer = this.timers.set(() => {
      this.timer = null;
      this.end();
    }, FOLD_MS);
  }

  private end(): void {
    if (this.timer !== null) this.timers.clear(this.timer);
    this.timer = null;
    if (this.repeats > 0) this.emit(foldLine(this.repeats));
    this.current = null;
    this.repeats = 0;
  }
}

export function uncaughtLine(event: Pick<ErrorEvent, 'error' | 'message' | 'filename' | 'lineno' | 'colno'>): string {
  const where = event.filename ? ` (${event.filename}:${event.lineno}:${event.colno})` : '';
  return `uncaught ${describeValue(event.error ?? event.message)}${where}`;
}

export function rejectionLine(reason: unknown): string {
  return `unhandled rejection ${describeValue(reason)}`;
}

/** Installs the capture on a window; returns the function that removes it. */
export function installErrorCapture(target: Window, logger: PageLogger, timers?: Timers): () => void {
  const fold = new ErrorFold((line) => {
    logger.log('error', line).catch(() => {});
  }, timers);
  const onError = (event: ErrorEvent) => fold.push(uncaughtLine(event));
  const onRejection = (event: PromiseRejectionEvent) => fold.push(rejectionLine(event.reason));
  target.addEventListener('error', onError);
  target.addEventListener('unhandledrejection', onRejection);
  return () => {
    target.removeEventListener('error', onError);
    target.removeEventListener('unhandledrejection', onRejection);
  };
}

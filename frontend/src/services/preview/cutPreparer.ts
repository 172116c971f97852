// Compiles, in idle time, the shader transition families a sequence uses and the compositor has not
// compiled yet: one family per idle callback, or every 50 ms where idle callbacks are missing.

import { cutFamilies, type ResolvedSequence } from '../../model/plan';

export interface CutCompiler {
  prepareCut(family: number): void;
  cutPrepared(family: number): boolean;
}

interface IdleScheduler {
  request(run: () => void): void;
}

const IDLE_TIMEOUT_MS = 500;
const FALLBACK_MS = 50;

const pageIdle: IdleScheduler = {
  request: (run) => {
    if (typeof requestIdleCallback === 'function') requestIdleCallback(run, { timeout: IDLE_TIMEOUT_MS });
    else setTimeout(run, FALLBACK_MS);
  },
};

export class CutPreparer {
  private queue: number[] = [];
  private scheduled = false;
  private stopped = false;

  constructor(private readonly compiler: CutCompiler, private readonly onProblem: (text: string) => void, private readonly idle: IdleScheduler = pageIdle) {}

  prepare(sequence: ResolvedSequence): void {
    const wanted = [...cutFamilies(sequence)].filter((f) => !this.compiler.cutPrepared(f));
    this.queue = [...new Set([...this.queue, ...wanted])];
    this.schedule();
  }

  stop(): void {
    this.stopped = true;
    this.queue = [];
  }

  private schedule(): void {
    if (this.scheduled || this.stopped || this.queue.length === 0) return;
    this.scheduled = true;
    this.idle.request(() => {
      this.scheduled = false;
      if (this.stopped) return;
      const family = this.queue.shift();
      if (family !== undefined && !this.compiler.cutPrepared(family)) {
        try {
          this.compiler.prepareCut(family);
        } catch (error) {
          this.onProblem(`A transition could not be readied: ${error instanceof Error ? error.message : String(error)}`);
        }
      }
      this.schedule();
    });
  }
}

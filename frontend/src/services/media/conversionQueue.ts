// Converts, one file at a time, the imported files the page cannot decode, and gives way to the user:
// while the preview plays or an export is queued or running, the conversion in progress is paused and
// the next one does not start.

import { Emitter, type Event } from '../../base/lifecycle';
import { errorMessage } from '../ipc/errors';
import type { ConversionRow, ShownSize } from '../project/projectHost';

export const CONVERSION_STOPPED = 'the conversion was stopped';

export interface ConversionAdapter {
  convert(path: string, size: ShownSize | null, onProgress: (message: unknown) => void): Promise<ConversionRow>;
  pause(path: string, paused: boolean): Promise<void>;
  cancel(path: string): Promise<void>;
}

/** True while the preview plays or an export is queued or running. */
export interface BusySignal {
  now(): boolean;
  onChange(listener: () => void): () => void;
}

export interface ConversionQueueOptions {
  readonly host: ConversionAdapter;
  readonly busy: BusySignal;
  readonly converted: (row: ConversionRow) => Promise<void>;
  readonly shown: (path: string) => ShownSize | null;
  readonly onFailure?: (reason: string) => void;
}

export type ConversionState =
  | { readonly kind: 'waiting' }
  | { readonly kind: 'converting'; readonly share: number | null }
  | { readonly kind: 'failed'; readonly reason: string };

export class ConversionQueue {
  private readonly states = new Map<string, ConversionState>();
  private readonly list: string[] = [];
  private current: string | null = null;
  private stopped = false;
  private readonly changed = new Emitter();
  private releaseWait: (() => void) | null = null;

  constructor(private readonly options: ConversionQueueOptions) {}

  stateOf(path: string): ConversionState | undefined {
    return this.states.get(path);
  }

  /** Fires after any path's state changes. */
  readonly onChange: Event<void> = this.changed.event;

  want(paths: readonly string[]): void {
    if (this.stopped) return;
    let added = false;
    for (const path of paths) {
      if (this.states.has(path)) continue;
      this.states.set(path, { kind: 'waiting' });
      this.list.push(path);
      added = true;
    }
    if (added) this.notify();
    this.startNext();
  }

  retry(path: string): void {
    if (this.stopped || this.states.get(path)?.kind !== 'failed') return;
    this.states.set(path, { kind: 'waiting' });
    this.list.push(path);
    this.notify();
    this.startNext();
  }

  stop(): void {
    this.stopped = true;
    this.list.length = 0;
    this.releaseWait?.();
    this.releaseWait = null;
    if (this.current !== null) void this.options.host.cancel(this.current).catch(() => {});
  }

  private startNext(): void {
    if (this.current !== null || this.stopped) return;
    const path = this.list.shift();
    if (path === undefined) return;
    this.current = path;
    void this.convertOne(path).finally(() => {
      this.current = null;
      this.startNext();
    });
  }

  private async convertOne(path: string): Promise<void> {
    const { host, busy } = this.options;
    if (busy.now()) await this.untilIdle();
    if (this.stopped) return;
    this.set(path, { kind: 'converting', share: null });

    let sent = false;
    const stopWatching = busy.onChange(() => {
      const now = busy.now();
      if (now === sent) return;
      sent = now;
      void host.pause(path, now).catch(() => {});
    });
    let percent = -1;
    const onShare = (message: unknown) => {
      const share = Number(message);
      const whole = Math.floor(share * 100);
      if (whole === percent) return;
      percent = whole;
      this.set(path, { kind: 'converting', share });
    };
    try {
      const row = await host.convert(path, this.options.shown(path), onShare);
      stopWatching();
      await this.options.converted(row);
      this.remove(path);
    } catch (error) {
      stopWatching();
      const text = typeof error === 'string' ? error : errorMessage(error);
      if (this.stopped || text === CONVERSION_STOPPED) {
        this.remove(path);
        return;
      }
      this.set(path, { kind: 'failed', reason: text });
      this.options.onFailure?.(text);
    }
  }

  /** Resolves once the busy signal clears, or when `stop` releases the wait. */
  private untilIdle(): Promise<void> {
    return new Promise((resolve) => {
      const done = () => {
        stopWatching();
        this.releaseWait = null;
        resolve();
      };
      const stopWatching = this.options.busy.onChange(() => {
        if (!this.options.busy.now()) done();
      });
      this.releaseWait = done;
    });
  }

  private set(path: string, state: ConversionState): void {
    if (this.stopped) return;
    this.states.set(path, state);
    this.notify();
  }

  private remove(path: string): void {
    this.states.delete(path);
    this.notify();
  }

  private notify(): void {
    this.changed.fire();
  }
}

/** The status line of a media item still waiting for its converted copy. */
export function conversionStatus(state: ConversionState | undefined): string {
  if (state === undefined || state.kind === 'waiting') return 'Waiting to convert for editing';
  if (state.kind === 'failed') return `Could not convert: ${state.reason}`;
  return state.share === null ? 'Converting for editing' : `Converting for editing ${Math.floor(state.share * 100)}%`;
}

export const conversionFailedLog = (reason: string) => `a file could not be converted: ${reason}`;

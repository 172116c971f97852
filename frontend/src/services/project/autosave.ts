// Unsaved edits kept on disk while a project is open: a snapshot of the document at one change
// number and a tail of the changes after it, written one at a time in order; and recovery,
// which rebuilds the history from them.

import { DisposableStore } from '../../base/lifecycle';
import { MIGRATIONS, ProjectFileError, type Migrations } from '../../model/document/migrations';
import { loadProject, serialiseProject } from '../../model/document/projectFile';
import type { ProjectDocument } from '../../model/document/project';
import { History, type HistoryEntry } from '../../model/edit/history';
import type { AutosaveHost } from './projectHost';

export const AUTOSAVE_FORMAT = 'durira-autosave';
export const AUTOSAVE_VERSION = 1;
export const INTERVAL_MS = 30000;
export const LITE_INTERVAL_MS = 15000;
/** Past this many bytes of tail since the snapshot, the next change writes a snapshot instead, so the tail stays small. */
export const TAIL_SNAPSHOT_BYTES = 8 * 1024 * 1024;

const utf8Bytes = (text: string) => new TextEncoder().encode(text).length;

export interface Timer {
  setInterval(callback: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

export const pageTimer: Timer = {
  setInterval: (callback, ms) => globalThis.setInterval(callback, ms),
  clearInterval: (handle) => globalThis.clearInterval(handle as ReturnType<typeof globalThis.setInterval>),
};

export interface AutosaveOptions {
  readonly lite?: boolean;
  readonly onError?: (error: unknown) => void;
  readonly recovered?: boolean;
}

/** The canonical snapshot text of a document at a change number. */
export function snapshotText(seq: number, project: ProjectDocument): string {
  return serialiseProject({ format: AUTOSAVE_FORMAT, version: AUTOSAVE_VERSION, seq, project });
}

/** One tail line: the entry as compact JSON, keys in the order seq, op, command. */
export function tailLine(entry: HistoryEntry): string {
  return JSON.stringify({ seq: entry.seq, op: entry.op, command: entry.command });
}

export class Autosave {
  snapshotSeq: number | null = null;
  private savedSeq: number | null;
  private tailBytes = 0;
  private lite: boolean;
  private readonly onError: (error: unknown) => void;
  private queue: Promise<void> = Promise.resolve();
  private running: DisposableStore | null = null;

  constructor(
    private readonly history: History,
    private readonly host: AutosaveHost,
    private readonly timer: Timer,
    options: AutosaveOptions = {},
  ) {
    this.lite = options.lite === true;
    this.onError = options.onError ?? (() => {});
    this.savedSeq = options.recovered === true ? null : history.seq;
  }

  get intervalMs(): number {
    return this.lite ? LITE_INTERVAL_MS : INTERVAL_MS;
  }

  start(): void {
    if (this.running !== null) return;
    const running = new DisposableStore();
    const unsubscribe = this.history.subscribe((entry) => {
      void this.background(() => this.change(entry));
    });
    const interval = this.timer.setInterval(() => void this.snapshot(), this.intervalMs);
    running.add(() => this.timer.clearInterval(interval));
    running.add(unsubscribe);
    this.running = running;
  }

  stop(): void {
    if (this.running === null) return;
    this.running.dispose();
    this.running = null;
  }

  setLite(lite: boolean): void {
    if (lite === this.lite) return;
    this.lite = lite;
    if (this.running !== null) {
      this.stop();
      this.start();
    }
  }

  snapshot(): Promise<void> {
    return this.background(async () => {
      if (this.history.seq !== (this.snapshotSeq ?? this.savedSeq)) await this.writeSnapshot();
    });
  }

  save(seq: number, write: () => Promise<void>): Promise<void> {
    return this.enqueue(async () => {
      try {
        await write();
      } catch (error) {
        this.snapshotSeq = null;
        throw error;
      }
      this.savedSeq = seq;
      this.snapshotSeq = null;
    });
  }

  flush(): Promise<void> {
    return this.enqueue(async () => {});
  }

  private async change(entry: HistoryEntry): Promise<void> {
    if (this.snapshotSeq === null) {
      await this.writeSnapshot();
    } else if (entry.seq > this.snapshotSeq) {
      const line = tailLine(entry);
      const bytes = utf8Bytes(line) + 1;
      if (this.tailBytes + bytes > TAIL_SNAPSHOT_BYTES) {
        await this.writeSnapshot();
        return;
      }
      try {
        await this.host.appendTail(line);
        this.tailBytes += bytes;
      } catch (error) {
        this.snapshotSeq = null;
        throw error;
      }
    }
  }

  private async writeSnapshot(): Promise<void> {
    const seq = this.history.seq;
    await this.host.writeSnapshot(snapshotText(seq, this.history.project));
    this.snapshotSeq = seq;
    this.tailBytes = 0;
  }

  /** A step whose failure goes to `onError`; its promise always resolves. */
  private background(step: () => Promise<void>): Promise<void> {
    return this.enqueue(step).catch((error: unknown) => {
      try {
        this.onError(error);
      } catch {
        // a failing error handler must not stop the queue
      }
    });
  }

  private enqueue(step: () => Promise<void>): Promise<void> {
    const run = this.queue.then(step);
    this.queue = run.catch(() => {});
    return run;
  }
}

export interface Recovered {
  readonly history: History;
  readonly project: ProjectDocument;
  readonly replayed: number;
  readonly stoppedBecause: string | null;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** Rebuilds the history from the snapshot and replays the tail up to its first unusable line. */
export function recoverAutosave(snapshot: string, tail: string, migrations: Migrations = MIGRATIONS): Recovered {
  let value: unknown;
  try {
    value = JSON.parse(snapshot);
  } catch (error) {
    throw new ProjectFileError(`The autosave snapshot is not valid JSON: ${error instanceof Error ? error.message : String(error)}`);
  }
  if (!isObject(value) || value.format !== AUTOSAVE_FORMAT || value.version !== AUTOSAVE_VERSION) {
    throw new ProjectFileError('This is not a Durira autosave snapshot this version can read.');
  }
  const seq = value.seq;
  if (typeof seq !== 'number' || !Number.isInteger(seq) || seq < 0) {
    throw new ProjectFileError('The autosave snapshot has no valid seq.');
  }
  const history = new History(loadProject(JSON.stringify(value.project ?? null), migrations), seq);
  const lines = tail.split('\n').filter((line) => line.trim() !== '');
  let replayed = 0;
  let stoppedBecause: string | null = null;
  for (const [i, line] of lines.entries()) {
    let entry: HistoryEntry;
    try {
      entry = JSON.parse(line) as HistoryEntry;
    } catch {
      stoppedBecause = `tail line ${i + 1} is incomplete`;
      break;
    }
    if (isObject(entry) && typeof entry.seq === 'number' && entry.seq <= history.seq) continue;
    try {
      history.replay(entry);
      replayed += 1;
    } catch (error) {
      const seqText = isObject(entry) ? String(entry.seq) : String(entry);
      stoppedBecause = `tail entry ${seqText} did not apply: ${error instanceof Error ? error.message : String(error)}`;
      break;
    }
  }
  return { history, project: history.project, replayed, stoppedBecause };
}

/**
 * Whether the autosave brings back nothing the saved document lacks: it recovers whole to that very document
 * (a save that ended before it could remove the autosave). An autosave that cannot be read, or stops early,
 * is not judged here.
 */
export function autosaveIsSaved(document: string, snapshot: string, tail: string, migrations: Migrations = MIGRATIONS): boolean {
  try {
    const recovered = recoverAutosave(snapshot, tail, migrations);
    return recovered.stoppedBecause === null && serialiseProject(recovered.project) === serialiseProject(loadProject(document, migrations));
  } catch {
    return false;
  }
}

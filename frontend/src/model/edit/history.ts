// The undo history of an open document: numbered changes, undo and redo stacks, subscribers,
// and replay of changes read back from the autosave tail.

import { Emitter, type Unsubscribe } from '../../base/lifecycle';
import type { ProjectDocument } from '../document/project';
import { applyEdit } from './applyEdit';
import type { EditCommand } from './commands';

export type HistoryOp = 'do' | 'undo' | 'redo';

/** The announcement of one change; the stored line of the autosave tail. */
export interface HistoryEntry {
  readonly seq: number;
  readonly op: HistoryOp;
  readonly command: EditCommand;
}

export type HistoryListener = (entry: HistoryEntry, project: ProjectDocument) => void;

interface Pair {
  readonly command: EditCommand;
  readonly inverse: EditCommand;
}

export class History {
  private current: ProjectDocument;
  private number: number;
  private readonly undoStack: Pair[] = [];
  private readonly redoStack: Pair[] = [];
  private readonly announced = new Emitter<{ readonly entry: HistoryEntry; readonly project: ProjectDocument }>();

  constructor(project: ProjectDocument, seq = 0) {
    this.current = project;
    this.number = seq;
  }

  get project(): ProjectDocument { return this.current; }
  get seq(): number { return this.number; }
  get canUndo(): boolean { return this.undoStack.length > 0; }
  get canRedo(): boolean { return this.redoStack.length > 0; }
  get undoDepth(): number { return this.undoStack.length; }

  subscribe(listener: HistoryListener): Unsubscribe {
    return this.announced.event(({ entry, project }) => listener(entry, project));
  }

  execute(command: EditCommand): ProjectDocument {
    const { project, inverse } = applyEdit(this.current, command);
    this.undoStack.push({ command, inverse });
    this.redoStack.length = 0;
    this.announce('do', command, project);
    return project;
  }

  undo(): boolean {
    const pair = this.undoStack.at(-1);
    if (pair === undefined) return false;
    const { project } = applyEdit(this.current, pair.inverse);
    this.undoStack.pop();
    this.redoStack.push(pair);
    this.announce('undo', pair.inverse, project);
    return true;
  }

  redo(): boolean {
    const pair = this.redoStack.at(-1);
    if (pair === undefined) return false;
    const { project, inverse } = applyEdit(this.current, pair.command);
    this.redoStack.pop();
    this.undoStack.push({ command: pair.command, inverse });
    this.announce('redo', pair.command, project);
    return true;
  }

  replay(entry: HistoryEntry): void {
    if (entry.seq !== this.number + 1) throw new RangeError(`log entry ${entry.seq} does not follow ${this.number}`);
    const { project, inverse } = applyEdit(this.current, entry.command);
    if (entry.op === 'do') {
      this.undoStack.push({ command: entry.command, inverse });
      this.redoStack.length = 0;
    } else if (entry.op === 'undo') {
      const pair = this.undoStack.pop();
      if (pair !== undefined) this.redoStack.push(pair);
    } else {
      const pair = this.redoStack.pop();
      if (pair !== undefined) this.undoStack.push({ command: pair.command, inverse });
    }
    this.announce(entry.op, entry.command, project);
  }

  private announce(op: HistoryOp, command: EditCommand, project: ProjectDocument): void {
    this.current = project;
    this.number += 1;
    const entry: HistoryEntry = { seq: this.number, op, command };
    this.announced.fire({ entry, project });
  }
}

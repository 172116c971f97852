import { describe, expect, it } from 'vitest';
import { applyEdit } from './applyEdit';
import type { EditCommand } from './commands';
import { CommandError } from './commandError';
import { editProject, layout } from './fixtures/editProject';
import { History, type HistoryEntry } from './history';

const S = { sequenceId: 'main' } as const;
const moveB = (delta: number): EditCommand => ({ ...S, type: 'move', clipIds: ['b'], delta });
const rename = (name: string): EditCommand => ({ ...S, type: 'renameTrack', trackId: 't1', name });

function recorded(history: History): HistoryEntry[] {
  const entries: HistoryEntry[] = [];
  history.subscribe((entry) => entries.push(entry));
  return entries;
}

describe('History', () => {
  it('undo and redo on a fresh history do nothing', () => {
    const history = new History(editProject());
    const entries = recorded(history);
    expect([history.undo(), history.redo(), history.seq, history.canUndo, history.canRedo]).toEqual([false, false, 0, false, false]);
    expect(entries).toEqual([]);
  });

  it('numbers do, undo and redo consecutively and announces what was applied', () => {
    const start = editProject();
    const history = new History(start, 4);
    const entries = recorded(history);
    history.execute(moveB(5));
    expect(layout(history.project, 'v1')[1]).toEqual(['b', 105, 50]);
    history.undo();
    expect(history.project).toEqual(start);
    history.redo();
    expect(entries.map((e) => [e.seq, e.op, e.command.type])).toEqual([[5, 'do', 'move'], [6, 'undo', 'restore'], [7, 'redo', 'move']]);
    expect(layout(history.project, 'a1')[1]).toEqual(['bs', 105, 50]);
  });

  it('a new command empties the redo stack', () => {
    const history = new History(editProject());
    history.execute(rename('A'));
    history.execute(rename('B'));
    history.undo();
    expect([history.canRedo, history.undoDepth]).toEqual([true, 1]);
    history.execute(rename('C'));
    expect([history.redo(), history.undoDepth]).toEqual([false, 2]);
  });

  it('a refused command changes nothing and tells nobody', () => {
    const history = new History(editProject());
    const entries = recorded(history);
    const before = history.project;
    expect(() => history.execute({ ...S, type: 'removeTrack', trackId: 'lk' })).toThrow(CommandError);
    expect([history.project, history.seq, history.canUndo, entries.length]).toEqual([before, 0, false, 0]);
  });

  it('a batch whose second of three commands fails leaves the document and seq unchanged', () => {
    const history = new History(editProject());
    const before = history.project;
    const batch: EditCommand = { type: 'batch', label: 'Tidy', commands: [rename('A'), { ...S, type: 'split', clipId: 'p', frame: 1, newIds: {} }, rename('B')] };
    expect(() => history.execute(batch)).toThrow(
      new CommandError('batch', 'command 2 of 3 failed: split: frame 1 is not inside clip "p"'),
    );
    expect([history.project, history.seq]).toEqual([before, 0]);
    expect(() => history.execute({ type: 'batch', label: 'x', commands: [] })).toThrow('batch: needs at least one command');
  });

  it('validates only the result of a batch, and undoes it whole', () => {
    const history = new History(editProject());
    const start = history.project;
    history.execute({ type: 'batch', label: 'Swap', commands: [moveB(110), { ...S, type: 'move', clipIds: ['p'], delta: -100, linked: false }] });
    expect(layout(history.project, 'v1').slice(0, 3)).toEqual([['a', 0, 100], ['p', 100, 50], ['b', 210, 50]]);
    history.undo();
    expect(history.project).toEqual(start);
  });

  it('project-level commands and their inverses', () => {
    const history = new History(editProject());
    const start = history.project;
    const ref = { id: 'm-new', path: 'media/new-0123456789ab.wav', kind: 'audio' as const, durationSeconds: 2 };
    history.execute({ type: 'addMedia', media: ref });
    expect(history.project.media.map((m) => m.id)).toEqual(['m-video', 'm-image', 'm-new']);
    expect(() => history.execute({ type: 'addMedia', media: ref })).toThrow('addMedia: media "m-new" already exists');
    expect(() => history.execute({ type: 'removeMedia', mediaId: 'm-video' })).toThrow('removeMedia: media "m-video" is still on the timeline');
    expect(() => history.execute({ type: 'removeMedia', mediaId: 'zz' })).toThrow('removeMedia: no media "zz"');
    expect(() => history.execute({ type: 'setSequenceFormat', sequenceId: 'inner', aspect: '1:1', width: 1080, height: 1080 }))
      .toThrow("setSequenceFormat: a compound clip's sequence takes the main sequence's format");
    expect(() => history.execute({ type: 'restore', sequences: [], media: null, order: ['gone'] })).toThrow('restore: no sequence "gone" to put back');
    history.execute({ type: 'removeMedia', mediaId: 'm-new' });
    history.undo();
    history.undo();
    expect(history.project).toEqual(start);
  });

  it('an inverse carries only what changed, and the order only when it changed', () => {
    const start = editProject();
    const { inverse } = applyEdit(start, rename('X'));
    expect(inverse).toEqual({ type: 'restore', sequences: [start.sequences[0]], media: null });
  });

  it('refuses an edit of a locked track, naming it', () => {
    const history = new History(editProject());
    history.execute({ ...S, type: 'renameTrack', trackId: 'lk', name: 'Locked' });
    expect(() => history.execute({ ...S, type: 'slip', clipId: 'l', delta: 3 })).toThrow('slip: track "Locked" is locked');
  });

  it('replay of the announced entries gives the same document and stacks', () => {
    const live = new History(editProject());
    const entries = recorded(live);
    live.execute(moveB(5));
    live.execute(rename('A'));
    live.execute({ ...S, type: 'split', clipId: 'p', frame: 210, newIds: { p: 'p2' } });
    live.undo();
    live.undo();
    live.redo();
    const stored = JSON.parse(JSON.stringify(entries)) as HistoryEntry[];
    const again = new History(editProject());
    for (const entry of stored) again.replay(entry);
    expect(again.project).toEqual(live.project);
    expect([again.seq, again.undoDepth, again.canRedo]).toEqual([live.seq, live.undoDepth, live.canRedo]);
    again.undo();
    live.undo();
    expect(again.project).toEqual(live.project);
    again.redo();
    again.redo();
    live.redo();
    live.redo();
    expect(again.project).toEqual(live.project);
  });

  it('a command outside the command set is another error, and a batch passes it through', () => {
    const history = new History(editProject());
    const unknown = { type: 'explode', sequenceId: 'main' } as unknown as EditCommand;
    expect(() => history.execute(unknown)).toThrow(new Error('unknown edit command type "explode"'));
    expect(() => history.execute({ type: 'batch', label: 'x', commands: [rename('A'), unknown] })).toThrow('unknown edit command type "explode"');
    expect(() => history.execute(unknown)).not.toThrow(CommandError);
  });

  it('replay refuses an entry that does not follow', () => {
    const history = new History(editProject(), 3);
    expect(() => history.replay({ seq: 5, op: 'do', command: rename('A') })).toThrow(new RangeError('log entry 5 does not follow 3'));
  });

  it('an unsubscribed listener is not called', () => {
    const history = new History(editProject());
    const seen: number[] = [];
    const stop = history.subscribe((entry) => seen.push(entry.seq));
    history.execute(rename('A'));
    stop();
    history.execute(rename('B'));
    expect(seen).toEqual([1]);
  });
});

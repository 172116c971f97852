import { describe, expect, it } from 'vitest';
import { ProjectFileError } from '../../model/document/migrations';
import type { EditCommand } from '../../model/edit/commands';
import { editProject } from '../../model/edit/fixtures/editProject';
import { History } from '../../model/edit/history';
import { serialiseProject } from '../../model/document/projectFile';
import { Autosave, autosaveIsSaved, recoverAutosave, snapshotText, tailLine, TAIL_SNAPSHOT_BYTES, type Timer } from './autosave';
import type { AutosaveHost } from './projectHost';

const rename = (name: string): EditCommand => ({ sequenceId: 'main', type: 'renameTrack', trackId: 't1', name });

function manualTimer() {
  const ticks: { callback: () => void; ms: number }[] = [];
  const timer: Timer = {
    setInterval: (callback, ms) => ticks.push({ callback, ms }) - 1,
    clearInterval: (handle) => void (ticks[handle as number] = { callback: () => {}, ms: -1 }),
  };
  return { timer, ticks, tick: () => ticks.filter((t) => t.ms > 0).forEach((t) => t.callback()) };
}

function memoryHost() {
  const writes: string[] = [];
  const failures: string[] = [];
  const host: AutosaveHost = {
    writeSnapshot: async (text) => {
      if (failures[0] === 'snapshot') throw failures.shift();
      writes.push(`snapshot ${JSON.parse(text).seq}`);
    },
    appendTail: async (line) => {
      if (failures[0] === 'append') throw failures.shift();
      writes.push(`tail ${JSON.parse(line).seq}`);
    },
    discard: async () => void writes.push('discard'),
  };
  return { host, writes, failures };
}

function driver(options: { recovered?: boolean; seq?: number } = {}) {
  const history = new History(editProject(), options.seq ?? 0);
  const { host, writes, failures } = memoryHost();
  const clock = manualTimer();
  const errors: unknown[] = [];
  const autosave = new Autosave(history, host, clock.timer, { onError: (e) => errors.push(e), recovered: options.recovered });
  autosave.start();
  return { history, autosave, writes, failures, clock, errors };
}

describe('Autosave', () => {
  it('writes nothing without changes', async () => {
    const { autosave, writes, clock } = driver();
    clock.tick();
    await autosave.flush();
    expect(writes).toEqual([]);
    expect(clock.ticks[0].ms).toBe(30000);
  });

  it('snapshots the first change, appends the next ones, and a tick folds them into a new snapshot', async () => {
    const { history, autosave, writes, clock } = driver();
    history.execute(rename('A'));
    await autosave.flush();
    history.execute(rename('B'));
    history.execute(rename('C'));
    await autosave.flush();
    expect([...writes]).toEqual(['snapshot 1', 'tail 2', 'tail 3']);
    clock.tick();
    await autosave.flush();
    expect(writes.slice(3)).toEqual(['snapshot 3']);
    clock.tick();
    await autosave.flush();
    expect(writes).toHaveLength(4);
  });

  it('writes a snapshot instead of a tail line once the tail since the snapshot grows large', async () => {
    const { history, autosave, writes } = driver();
    history.execute(rename('first'));
    await autosave.flush();
    // Names of about 3 MiB each (as UTF-8, three bytes a character): the third would take the tail past 8 MiB.
    const long = (c: string) => c.repeat(1024 * 1024);
    for (const c of ['中', '文', '字']) history.execute(rename(long(c)));
    history.execute(rename('after'));
    await autosave.flush();
    history.execute(rename('later'));
    await autosave.flush();
    // The snapshot takes the history as it stands (seq 5); the tail starts again after it.
    expect(writes).toEqual(['snapshot 1', 'tail 2', 'tail 3', 'snapshot 5', 'tail 6']);
    expect(TAIL_SNAPSHOT_BYTES).toBe(8 * 1024 * 1024);
  });

  it('after a save the next change writes a snapshot, not a tail line', async () => {
    const { history, autosave, writes } = driver();
    for (const name of ['A', 'B', 'C', 'D', 'E']) history.execute(rename(name));
    await autosave.save(history.seq, async () => void writes.push('save'));
    history.execute(rename('F'));
    await autosave.flush();
    expect(writes.slice(-2)).toEqual(['save', 'snapshot 6']);
    expect(autosave.snapshotSeq).toBe(6);
  });

  it('a failed append leads to a snapshot on the next change; a failed save keeps the project unsaved', async () => {
    const { history, autosave, writes, failures, errors } = driver();
    history.execute(rename('A'));
    await autosave.flush();
    failures.push('append');
    history.execute(rename('B'));
    history.execute(rename('C'));
    await autosave.flush();
    expect(writes).toEqual(['snapshot 1', 'snapshot 3']);
    expect(errors).toEqual(['append']);
    await expect(autosave.save(3, async () => { throw 'disk full'; })).rejects.toBe('disk full');
    expect(autosave.snapshotSeq).toBeNull();
    await autosave.snapshot();
    expect(writes.at(-1)).toBe('snapshot 3');
  });

  it('a rebuilt project writes its first snapshot even without a change', async () => {
    const { autosave, writes } = driver({ recovered: true, seq: 4 });
    await autosave.snapshot();
    expect(writes).toEqual(['snapshot 4']);
  });

  it('an error handler that throws does not stop the queue', async () => {
    const history = new History(editProject());
    const { host, writes, failures } = memoryHost();
    const autosave = new Autosave(history, host, manualTimer().timer, { onError: () => { throw new Error('boom'); } });
    autosave.start();
    failures.push('snapshot');
    history.execute(rename('A'));
    history.execute(rename('B'));
    await autosave.flush();
    expect(writes).toEqual(['snapshot 2']);
  });

  it('lite mode snapshots every 15 seconds and restarts the interval', () => {
    const { autosave, clock } = driver();
    autosave.setLite(true);
    expect([autosave.intervalMs, clock.ticks.map((t) => t.ms)]).toEqual([15000, [-1, 15000]]);
  });

  it('stop ends the subscription', async () => {
    const { history, autosave, writes } = driver();
    autosave.stop();
    history.execute(rename('A'));
    await autosave.flush();
    expect(writes).toEqual([]);
  });
});

describe('snapshot and tail texts', () => {
  it('are canonical and compact, in the stored key order', () => {
    const project = editProject();
    const text = snapshotText(3, project);
    expect(text.split('\n').filter((l) => /^ {2}"/.test(l)).map((l) => l.trim().split('"')[1])).toEqual(['format', 'project', 'seq', 'version']);
    expect(text.endsWith('}\n')).toBe(true);
    expect(tailLine({ seq: 2, op: 'do', command: rename('A') })).toBe(
      '{"seq":2,"op":"do","command":{"sequenceId":"main","type":"renameTrack","trackId":"t1","name":"A"}}',
    );
  });
});

describe('recoverAutosave', () => {
  function recorded() {
    const history = new History(editProject());
    const lines: string[] = [];
    history.subscribe((entry) => lines.push(tailLine(entry)));
    return { history, lines };
  }

  it('rebuilds the document and the stacks from the snapshot and the tail', () => {
    const { history, lines } = recorded();
    history.execute(rename('A'));
    const snapshot = snapshotText(history.seq, history.project);
    lines.length = 0;
    history.execute(rename('B'));
    history.undo();
    const got = recoverAutosave(snapshot, lines.join('\n') + '\n');
    expect([got.replayed, got.stoppedBecause, got.history.seq, got.history.canRedo]).toEqual([2, null, 3, true]);
    expect(got.project).toEqual(history.project);
  });

  it('stops at a torn line and keeps what came before', () => {
    const { history, lines } = recorded();
    const snapshot = snapshotText(0, history.project);
    history.execute(rename('A'));
    history.execute(rename('B'));
    history.execute(rename('C'));
    const tail = `${lines[0]}\n  \n${lines[1]}\n${lines[2].slice(0, 20)}`;
    const got = recoverAutosave(snapshot, tail);
    expect([got.replayed, got.stoppedBecause, got.project.sequences[0].tracks[2].name]).toEqual([2, 'tail line 3 is incomplete', 'B']);
  });

  it('skips lines already inside the snapshot, and an undo of a change inside it leaves nothing to redo', () => {
    const { history, lines } = recorded();
    history.execute(rename('A'));
    history.execute(rename('B'));
    const snapshot = snapshotText(history.seq, history.project);
    history.undo();
    const got = recoverAutosave(snapshot, lines.join('\n'));
    expect([got.replayed, got.history.canRedo, got.project.sequences[0].tracks[2].name]).toEqual([1, false, 'A']);
  });

  it('tells an autosave the saved document already holds from one with more, or one that cannot be judged', () => {
    const { history, lines } = recorded();
    const snapshot = snapshotText(0, history.project);
    history.execute(rename('A'));
    history.execute(rename('B'));
    const [saved, before] = [serialiseProject(history.project), serialiseProject(editProject())];
    const tail = lines.join('\n') + '\n';
    const cases: [string, string, string, boolean][] = [
      ['the whole autosave is saved', saved, tail, true],
      ['the save is older than the tail', before, tail, false],
      ['a torn tail', saved, `${tail}${lines[0].slice(0, 9)}`, false],
      ['an unreadable snapshot', saved, '', false],
    ];
    for (const [what, document, tailText, expected] of cases) {
      const snapshotOf = what === 'an unreadable snapshot' ? '{' : snapshot;
      expect(autosaveIsSaved(document, snapshotOf, tailText), what).toBe(expected);
    }
  });

  it('reports the first entry that does not apply', () => {
    const snapshot = snapshotText(0, editProject());
    const bad = tailLine({ seq: 1, op: 'do', command: { sequenceId: 'main', type: 'removeTrack', trackId: 'zz' } });
    expect(recoverAutosave(snapshot, bad).stoppedBecause).toBe('tail entry 1 did not apply: removeTrack: no track "zz"');
    const gap = tailLine({ seq: 3, op: 'do', command: rename('A') });
    expect(recoverAutosave(snapshot, gap).stoppedBecause).toBe('tail entry 3 did not apply: log entry 3 does not follow 0');
  });

  it.each([
    ['{', /^The autosave snapshot is not valid JSON: /],
    ['{"format":"other","version":1}', /^This is not a Durira autosave snapshot this version can read\.$/],
    ['{"format":"durira-autosave","version":2}', /^This is not a Durira autosave snapshot this version can read\.$/],
    ['{"format":"durira-autosave","version":1,"seq":-1}', /^The autosave snapshot has no valid seq\.$/],
    ['{"format":"durira-autosave","version":1,"seq":1.5}', /^The autosave snapshot has no valid seq\.$/],
    ['{"format":"durira-autosave","version":1,"seq":0,"project":{"schemaVersion":7}}', /^project\.json is damaged:/],
  ])('refuses the snapshot %s', (text, message) => {
    expect(() => recoverAutosave(text, '')).toThrow(ProjectFileError);
    expect(() => recoverAutosave(text, '')).toThrow(message);
  });
});

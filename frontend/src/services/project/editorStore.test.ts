import { describe, expect, it } from 'vitest';
import { loadProject } from '../../model/document/projectFile';
import type { EditCommand } from '../../model/edit/commands';
import { History } from '../../model/edit/history';
import { snapshotText, tailLine, type Timer } from './autosave';
import { EditorProject } from './editorProject';
import { NOTHING_USABLE_DROPPED, createEditorStore, editHook, newProjectText, recoveredUpTo } from './editorStore';
import { fakeHost } from './fakeHost';
import { MediaRefusal, type MediaProbe } from './mediaProbe';
import type { ImportedFile } from './projectHost';

const quietTimer: Timer = { setInterval: () => 0, clearInterval: () => {} };
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

const videoProbe: MediaProbe = { kind: 'video', durationSeconds: 4, width: 640, height: 360, fps: 30, videoCodec: 'avc', audioCodec: 'aac', hasAudio: true };
const probe = async (_reader: unknown, path: string) => {
  if (path.endsWith('.txt')) throw new MediaRefusal('this is not a video, sound or picture file Durira can read');
  if (path.endsWith('.bad')) throw 'read failed';
  return videoProbe;
};
const thumbnail = async () => new Uint8Array([0xff, 0xd8]);

function setup() {
  const host = fakeHost();
  const store = createEditorStore(host, { timer: quietTimer, probe, thumbnail });
  return { host, store };
}

function firstTrackRename(store: ReturnType<typeof setup>['store'], name: string): EditCommand {
  const sequence = store.getState().session!.mainSequence;
  return { sequenceId: sequence.id, type: 'renameTrack', trackId: sequence.tracks[0].id, name };
}

const imported = (name: string, path: string | null, extra: Partial<ImportedFile> = {}): ImportedFile => ({
  originalName: name, path, bytes: 10, alreadyPresent: false, error: null, ...extra,
});

describe('new projects', () => {
  it('the text is a valid document with the trimmed name and the chosen format', () => {
    const document = loadProject(newProjectText('  Trip  ', { aspect: '9:16', width: 1080, height: 1920 }));
    expect(document.name).toBe('Trip');
    expect(document.id).toMatch(/^[0-9a-f]{32}$/);
    expect(document.sequences[0]).toMatchObject({ id: `${document.id}-sequence-1`, aspect: '9:16', width: 1080, height: 1920 });
  });
});

/** A new project whose first track was renamed twice through the edit hook, the first rename autosaved. */
async function renamedTwice() {
  const { host, store } = setup();
  await store.getState().createProject('Trip');
  const session = store.getState().session!;
  const hook = editHook(store, { clear: () => {}, refuse: () => {} });
  hook.execute(firstTrackRename(store, 'One'));
  await settle();
  hook.execute(firstTrackRename(store, 'Two'));
  return { host, store, session };
}

describe('editor store', () => {
  it('creates a project, edits, saves and closes without an autosave left behind', async () => {
    const { host, store } = setup();
    await store.getState().createProject('Trip', { tab: 'media' });
    const { session, startTab, busy, error } = store.getState();
    expect([session?.name, startTab, busy, error]).toEqual(['Trip', 'media', null, null]);
    expect(session!.dirty).toBe(false);
    const versions: number[] = [];
    session!.onChange(() => versions.push(session!.history.seq));
    session!.history.execute(firstTrackRename(store, 'Main'));
    expect(versions.at(-1)).toBeGreaterThan(0);
    await settle();
    expect(host.folders.get(session!.root)!.snapshot).not.toBeNull();
    await store.getState().save();
    expect([session!.dirty, host.folders.get(session!.root)!.snapshot]).toEqual([false, null]);
    expect(loadProject(host.folders.get(session!.root)!.document).sequences[0].tracks[0].name).toBe('Main');
    await store.getState().closeProject();
    expect([store.getState().session, host.open, store.getState().recent.map((r) => r.name)]).toEqual([null, null, ['Trip']]);
  });

  it('a project opened and closed without edits writes no autosave file', async () => {
    const { host, store } = setup();
    await store.getState().createProject('Calm');
    await store.getState().closeProject();
    expect(host.calls.filter((c) => c.startsWith('project_autosave'))).toEqual([]);
  });

  it('asks about recovery first; accepting gives back the edited document', async () => {
    const { host, store, session } = await renamedTwice();
    session.history.undo();
    session.history.redo();
    await settle();
    const edited = session.project;
    expect(host.folders.get(session.root)!.tail).toHaveLength(3);
    // The program ends here without closing the project.
    host.open = null;
    await store.getState().openRecent(session.root);
    expect(store.getState().pendingRecovery?.root).toBe(session.root);
    expect(store.getState().session).toBe(session);
    await store.getState().resolveRecovery(true);
    const recovered = store.getState().session!;
    expect([recovered.project, recovered.dirty, recovered.history.canUndo, store.getState().pendingRecovery]).toEqual([edited, true, true, null]);
    await settle();
    expect(host.folders.get(session.root)!.tail).toEqual([]);
    await store.getState().closeProject();
    expect(host.folders.get(session.root)!.snapshot).not.toBeNull();
  });

  it('an autosave that a save already holds is not offered, and goes; one with more is still offered', async () => {
    const { host, store, session } = await renamedTwice();
    await settle();
    const folder = host.folders.get(session.root)!;
    const [snapshot, tail] = [folder.snapshot, [...folder.tail]];
    await store.getState().save();
    // The program was killed after the save replaced project.json and before the autosave was removed.
    [folder.snapshot, folder.tail] = [snapshot, tail];
    host.open = null;
    await store.getState().openRecent(session.root);
    const reopened = store.getState().session!;
    expect([store.getState().pendingRecovery, reopened === session, reopened.dirty, folder.snapshot]).toEqual([null, false, false, null]);
    expect(reopened.mainSequence.tracks[0].name).toBe('Two');

    // Work past the save is still offered.
    reopened.history.execute(firstTrackRename(store, 'Three'));
    await settle();
    host.open = null;
    await store.getState().openRecent(session.root);
    expect(store.getState().pendingRecovery?.root).toBe(session.root);
  });

  it('declining recovery removes the autosave and opens the saved document', async () => {
    const { host, store } = setup();
    await store.getState().createProject('Trip');
    const session = store.getState().session!;
    const saved = session.project;
    session.history.execute(firstTrackRename(store, 'Gone'));
    await settle();
    host.open = null;
    await store.getState().openRecent(session.root);
    await store.getState().resolveRecovery(false);
    expect(store.getState().session!.project).toEqual(saved);
    expect(host.folders.get(session.root)!.snapshot).toBeNull();
  });

  it('a recovery that stops early says so and keeps what it could', async () => {
    const { host, store } = setup();
    await store.getState().createProject('Trip');
    const root = store.getState().session!.root;
    const project = store.getState().session!.project;
    const history = new History(project);
    const folder = host.folders.get(root)!;
    folder.snapshot = snapshotText(0, project);
    history.subscribe((entry) => folder.tail.push(tailLine(entry)));
    history.execute(firstTrackRename(store, 'Kept'));
    folder.tail.push('{"seq":2,');
    await store.getState().openRecent(root);
    await store.getState().resolveRecovery(true);
    expect(store.getState().error).toBe(recoveredUpTo('tail line 2 is incomplete'));
    expect(store.getState().session!.mainSequence.tracks[0].name).toBe('Kept');
  });

  it('a failed open keeps the state and shows the error', async () => {
    const { store } = setup();
    await store.getState().openRecent('/nowhere');
    expect(store.getState()).toMatchObject({ session: null, busy: null, error: 'could not open /nowhere' });
    store.getState().dismissError();
    expect(store.getState().error).toBeNull();
  });

  it('an autosave failure is shown as its sentence', async () => {
    const { host, store } = setup();
    await store.getState().createProject('Trip');
    host.failing.set('project_autosave_snapshot', 'could not write snapshot.json: No space left on device');
    store.getState().session!.history.execute(firstTrackRename(store, 'X'));
    await settle();
    expect(store.getState().error).toBe(
      "Autosave could not write to the project's folder: could not write snapshot.json: No space left on device. Until it can, a crash would lose the latest edits.",
    );
  });

  it('imports files one after another: added, already there, refused', async () => {
    const { host, store } = setup();
    await store.getState().createProject('Trip');
    await store.getState().addDropped([
      imported('a.mp4', 'media/a-0123456789ab.mp4'),
      imported('a copy.mp4', 'media/a-0123456789ab.mp4'),
      imported('notes.txt', 'media/notes-0123456789ab.txt'),
      imported('odd.bad', 'media/odd-0123456789ab.bad', { alreadyPresent: true }),
      imported('gone.mp4', null, { error: 'could not read gone.mp4' }),
    ]);
    const outcomes = store.getState().lastImport;
    expect(outcomes.map((o) => [o.kind, o.kind === 'refused' ? o.reason : o.media.path])).toEqual([
      ['added', 'media/a-0123456789ab.mp4'],
      ['already', 'media/a-0123456789ab.mp4'],
      ['refused', 'this is not a video, sound or picture file Durira can read'],
      ['refused', 'it could not be read (read failed)'],
      ['refused', 'it could not be copied in'],
    ]);
    const session = store.getState().session!;
    const media = session.project.media[0];
    expect([session.project.media.length, session.probe(media.id), session.thumbStamp(media.id)]).toEqual([1, videoProbe, 1]);
    expect(host.calls.filter((c) => c === 'media_discard')).toHaveLength(1);
    expect(session.recentEdits()).toEqual(['addMedia']);
    session.history.undo();
    expect(session.project.media).toEqual([]);
  });

  it('a cancelled import dialog imports nothing and keeps the last import', async () => {
    const { store } = setup();
    await store.getState().createProject('Trip');
    await store.getState().addDropped([imported('a.mp4', 'media/a-0123456789ab.mp4')]);
    const before = store.getState().lastImport;
    await store.getState().importDialog();
    await settle();
    expect(store.getState().lastImport).toBe(before);
  });

  it.each([
    [{ first: '  ', media: 1, others: 0 }, 'Untitled', null],
    [{ first: 'Beach', media: 2, others: 1 }, 'Beach', null],
    [{ first: null, media: 0, others: 3 }, undefined, NOTHING_USABLE_DROPPED],
  ])('a drop with no project open %j', async (drop, name, error) => {
    const { store } = setup();
    await store.getState().startFromDrop(drop);
    expect([store.getState().session?.name, store.getState().error]).toEqual([name, error]);
  });

  it('disposes a project that another one replaces: its autosave no longer writes', async () => {
    const { host, store } = setup();
    await store.getState().createProject('First');
    const first = store.getState().session!;
    await store.getState().createProject('Second');
    const writes = () => host.calls.filter((c) => c.startsWith('project_autosave')).length;
    first.history.execute({ sequenceId: first.mainSequence.id, type: 'renameTrack', trackId: first.mainSequence.tracks[0].id, name: 'Late' });
    await settle();
    expect([store.getState().session?.name, writes()]).toEqual(['Second', 0]);
  });

  it('the edit hook reports refusals on the status line', async () => {
    const { store } = setup();
    const seen: string[] = [];
    const hook = editHook(store, { clear: () => seen.push('cleared'), refuse: (text) => seen.push(text) });
    expect(hook.execute({ type: 'removeMedia', mediaId: 'x' })).toBe(false);
    await store.getState().createProject('Trip');
    expect(hook.execute(null)).toBe(false);
    expect(hook.execute({ type: 'removeMedia', mediaId: 'x' })).toBe(false);
    expect(hook.execute(firstTrackRename(store, 'Y'))).toBe(true);
    expect(seen).toEqual(['removeMedia: no media "x"', 'cleared']);
  });
});

describe('EditorProject', () => {
  async function opened() {
    const host = fakeHost();
    const first = await host.create('Trip', newProjectText('Trip'));
    return { host, session: EditorProject.open(host, first, { timer: quietTimer }) };
  }

  it('keeps the last five edit labels, a batch with its label', async () => {
    const { session } = await opened();
    const rename = (name: string): EditCommand => ({ sequenceId: session.mainSequence.id, type: 'renameTrack', trackId: session.mainSequence.tracks[0].id, name });
    session.history.execute({ type: 'batch', label: 'Add media', commands: [rename('A')] });
    session.history.undo();
    session.history.redo();
    expect(session.recentEdits()).toEqual(['batch (Add media)', 'undo', 'redo']);
    for (const name of ['B', 'C', 'D']) session.history.execute(rename(name));
    expect(session.recentEdits()).toEqual(['undo', 'redo', 'renameTrack', 'renameTrack', 'renameTrack']);
  });

  it('recovering a project without autosave is refused', async () => {
    const { host } = await opened();
    expect(() => EditorProject.recover(host, host.reopen(host.open!), { timer: quietTimer })).toThrow('this project has no autosave to recover');
  });

  it('keeps the stack of opened compound clips, cut where a sequence is gone', async () => {
    const { session } = await opened();
    const told: number[] = [];
    session.onOpen(() => told.push(session.opened.length));
    session.openCompound({ sequenceId: 'missing', clipId: 'c' });
    expect([session.opened, session.sequence.id]).toEqual([[], session.mainSequence.id]);
    session.closeTo(5);
    session.closeTo(0);
    expect(told).toEqual([0, 0]);
    expect(session.nested(session.mainSequence)).toBe(session.nested(session.mainSequence));
  });

  it('tells one change event for edits, opened compounds, saves and media records, and none after dispose', async () => {
    const { host, session } = await opened();
    let heard = 0;
    session.onChange(() => heard++);
    const rename = (name: string): EditCommand => ({ sequenceId: session.mainSequence.id, type: 'renameTrack', trackId: session.mainSequence.tracks[0].id, name });
    session.history.execute(rename('A'));
    session.openCompound({ sequenceId: session.mainSequence.id, clipId: 'c' });
    await session.save();
    const afterSave = heard;
    session.records.recordCopy('media/a.mkv', '.durira/converted/a.mp4');
    expect([afterSave, heard, session.dirty]).toEqual([3, 4, false]);
    await new Promise((resolve) => setTimeout(resolve, 0));
    const writes = host.calls.length;
    session.dispose();
    session.history.execute(rename('B'));
    session.openCompound({ sequenceId: session.mainSequence.id, clipId: 'd' });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect([heard, host.calls.length]).toEqual([4, writes]);
  });

  it('reads converted media through their copies', async () => {
    const { host, session } = await opened();
    const sizes: string[] = [];
    host.media.size = async (path) => (sizes.push(path), 1);
    await session.converted({ path: 'media/a.mkv', file: '.durira/converted/a.mp4' });
    await session.media.size('media/a.mkv');
    await session.media.size('media/b.mp4');
    expect(sizes).toEqual(['.durira/converted/a.mp4', 'media/b.mp4']);
  });
});

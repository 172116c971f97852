// The page's editor store against the real program: edits, undo and redo reach the project's
// autosave folder, survive the program being killed, and come back when recovery is accepted.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, stat } from 'node:fs/promises';
import { join } from 'node:path';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';
import { pageScript } from '../lib/pageModules.mjs';

const editorScript = pageScript('editorEntry.ts');

async function withEditor(user) {
  const durira = await startDurira({ user });
  await durira.page.evaluate(await editorScript);
  return durira;
}

// Runs a function in the page (the store is globalThis.__editor); fails with the store's error
// when the function left one.
async function act(page, body, arg) {
  const value = await page.evaluate(body, arg);
  const error = await page.evaluate(() => globalThis.__editor.getState().error);
  if (error) throw new Error(error);
  return value;
}

const exists = (file) => stat(file).then(() => true, () => false);
// A missing tail is an empty one: writing a snapshot removes it.
const lines = async (file) => ((await exists(file)) ? (await readFile(file, 'utf8')).split('\n').filter((line) => line !== '') : []);

test('edits are autosaved, survive a kill, and recovery gives them back or drops them', async () => {
  const user = await privateUser();
  const { videos } = user;
  let durira = await withEditor(user);
  try {
    const root = await act(durira.page, async () => {
      const store = globalThis.__editor;
      await store.getState().createProject('Trip');
      return store.getState().session.root;
    });
    assert.equal(root, join(videos, 'Durira Projects', 'Trip'));
    const autosave = join(root, '.durira', 'autosave');
    const snapshotFile = join(autosave, 'snapshot.json');
    const tailFile = join(autosave, 'tail.jsonl');
    const saved = JSON.parse(await readFile(join(root, 'project.json'), 'utf8'));

    await act(durira.page, () => {
      const { history, mainSequence } = globalThis.__editor.getState().session;
      const track = { id: 'extra', kind: 'video', name: 'Extra', locked: false, hidden: false, muted: false, clips: [] };
      history.execute({ type: 'addTrack', sequenceId: mainSequence.id, track, index: 0 });
    });
    // The first change writes the snapshot; the changes after it become tail lines.
    await waitFor(async () => (await exists(snapshotFile)) && JSON.parse(await readFile(snapshotFile, 'utf8')).seq === 1, { what: 'the first snapshot' });
    await act(durira.page, () => {
      const { history, mainSequence } = globalThis.__editor.getState().session;
      history.execute({ type: 'renameTrack', sequenceId: mainSequence.id, trackId: 'extra', name: 'Renamed' });
      history.undo();
      history.redo();
    });
    await waitFor(async () => (await lines(tailFile)).length === 3, { what: 'three tail lines' });
    const snapshot = JSON.parse(await readFile(snapshotFile, 'utf8'));
    assert.deepEqual(Object.keys(snapshot), ['format', 'project', 'seq', 'version']);
    assert.deepEqual([snapshot.format, snapshot.version, snapshot.seq], ['durira-autosave', 1, 1]);
    assert.equal(snapshot.project.sequences[0].tracks[0].name, 'Extra');
    const tail = (await lines(tailFile)).map((line) => JSON.parse(line));
    assert.deepEqual(tail.map((entry) => [entry.seq, entry.op, entry.command.type]), [
      [2, 'do', 'renameTrack'], [3, 'undo', 'restore'], [4, 'redo', 'renameTrack'],
    ]);
    const edited = await act(durira.page, () => globalThis.__editor.getState().session.project);
    assert.equal(edited.sequences[0].tracks[0].name, 'Renamed');

    await durira.kill();
    durira = await withEditor(user);
    const asked = await act(durira.page, async (at) => {
      const store = globalThis.__editor;
      await store.getState().openRecent(at);
      const state = store.getState();
      return { pending: state.pendingRecovery?.root ?? null, open: state.session !== null };
    }, root);
    assert.deepEqual(asked, { pending: root, open: false });
    const recovered = await act(durira.page, async () => {
      const store = globalThis.__editor;
      await store.getState().resolveRecovery(true);
      const { session } = store.getState();
      return { project: session.project, dirty: session.dirty, canUndo: session.history.canUndo };
    });
    assert.deepEqual(recovered, { project: edited, dirty: true, canUndo: true });
    // The rebuilt state goes to disk at once as a fresh snapshot with an empty tail.
    await waitFor(async () => JSON.parse(await readFile(snapshotFile, 'utf8')).seq === 4 && (await lines(tailFile)).length === 0,
      { what: 'the fresh snapshot' });

    await durira.kill();
    durira = await withEditor(user);
    const declined = await act(durira.page, async (at) => {
      const store = globalThis.__editor;
      await store.getState().openRecent(at);
      const pending = store.getState().pendingRecovery !== null;
      await store.getState().resolveRecovery(false);
      return { pending, project: store.getState().session.project };
    }, root);
    assert.deepEqual(declined, { pending: true, project: saved });
    assert.equal(await exists(snapshotFile), false);
    assert.equal(await exists(tailFile), false);
  } finally {
    await durira.close();
    await user.remove();
  }
});

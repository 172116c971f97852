// The project lifecycle and media import over the real IPC: the running durira with its window, real folders,
// a real project index, scripted dialogs and drops dispatched into the window over its DevTools port.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { appendFile, mkdir, readFile, readdir, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { privateUser, startDurira } from '../lib/user-window.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Every entry under a folder, relative with "/".
async function tree(folder, prefix = '') {
  const entries = [];
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    const name = prefix + entry.name;
    entries.push(name);
    if (entry.isDirectory()) entries.push(...(await tree(path.join(folder, entry.name), name + '/')));
  }
  return entries.sort();
}

async function logText(durira) {
  return readFile(durira.folders.logFile, 'utf8').catch(() => '');
}

async function waitForLog(durira, line) {
  for (const started = Date.now(); Date.now() - started < 5000; await sleep(50)) {
    if ((await logText(durira)).includes(line)) return;
  }
  assert.fail(`the log has no line "${line}":\n${await logText(durira)}`);
}

// The next app event of that name on the page socket.
async function nextEvent(socket, name) {
  const deadline = Date.now() + 15000;
  for (;;) {
    const message = await Promise.race([socket.next(), sleep(deadline - Date.now()).then(() => null)]);
    if (!message) assert.fail(`no "${name}" event came`);
    if (message.event === name) return message.payload;
  }
}

describe('project lifecycle and media import', () => {
  let user, durira, videos, dialogs, sources, cdp, socket;

  const ok = async (name, args) => {
    const answer = await durira.call(name, args);
    assert.equal(answer.status, 200, `${name}: ${answer.body}`);
    return answer.value;
  };
  const refused = async (name, args) => {
    const answer = await durira.call(name, args);
    assert.equal(answer.status, 422, `${name} was not refused: ${answer.body}`);
    return answer.value;
  };
  const answerDialog = (answer) => appendFile(path.join(dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');
  const drop = async (files) => {
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await cdp.send('Input.dispatchDragEvent', { type, x: 200, y: 200, data: { items: [], files, dragOperationsMask: 1 } });
    }
  };

  before(async () => {
    user = await privateUser();
    ({ videos, dialogs } = user);
    sources = path.join(user.folders.base, 'my clips');
    await mkdir(sources);
    durira = await startDurira({ user });
    socket = await durira.openSocket();
    // The editor page would answer the drop events itself (a project started from a drop, whose
    // files it cannot look inside yet and removes again). These tests play the page, so the window
    // shows a same-origin document without the editor; the window's drop handling stays.
    await durira.page.goto(`${durira.origin}/no-editor-here`);
    cdp = await durira.page.context().newCDPSession(durira.page);
  });

  after(async () => {
    socket?.socket.destroy();
    assert.equal(await durira.close(), 0);
    await user.remove();
  });

  test('without a project the project commands refuse', async () => {
    for (const [name, args] of [
      ['project_save', { document: '{}' }],
      ['project_autosave_append', { line: 'x' }],
      ['project_autosave_snapshot', { snapshot: 'x' }],
      ['project_autosave_discard', {}],
      ['media_import_dialog', {}],
      ['media_import_last_drop', {}],
    ]) {
      assert.equal(await refused(name, args), 'no project is open', name);
    }
    assert.equal(await ok('project_close'), null);
    assert.deepEqual(await ok('project_recent'), []);
    assert.ok(!(await logText(durira)).includes('the project was closed'));
  });

  test('a drop without a project is kept for the next project', async () => {
    const clip = path.join(sources, 'Beach Day.mp4');
    const notes = path.join(sources, 'notes.txt');
    await writeFile(clip, 'dropped clip bytes');
    await writeFile(notes, 'not media');
    await drop([clip, notes]);
    assert.deepEqual(await nextEvent(socket, 'media-dropped-without-project'), { first: 'Beach Day', media: 1, others: 1 });
    // The failed import keeps the drop.
    assert.equal(await refused('media_import_last_drop'), 'no project is open');

    const opened = await ok('project_create', { name: 'Beach Day', document: '{}' });
    const first = await ok('media_import_last_drop');
    assert.equal(first.length, 1);
    assert.equal(first[0].originalName, 'Beach Day.mp4');
    assert.equal(first[0].alreadyPresent, false);
    assert.deepEqual(await ok('media_import_last_drop'), []);
    assert.deepEqual(await readdir(path.join(opened.root, 'media')), [path.basename(first[0].path)]);
    await ok('project_close');
  });

  test('create answers the opened project and leaves the folder layout', async () => {
    const answer = await durira.call('project_create', { name: '  Holiday  ', document: '{"schemaVersion":7}\n' });
    assert.equal(answer.status, 200);
    assert.deepEqual(Object.keys(answer.value), ['root', 'name', 'document', 'autosave']);
    const root = path.join(videos, 'Durira Projects', 'Holiday');
    assert.deepEqual(answer.value, { root, name: 'Holiday', document: '{"schemaVersion":7}\n', autosave: null });
    await waitForLog(durira, 'a new project was opened');

    const recent = await ok('project_recent');
    assert.deepEqual(Object.keys(recent[0]), ['root', 'name', 'openedAt']);
    assert.equal(recent[0].root, root);
    assert.equal(recent[0].name, 'Holiday');
    assert.ok(Math.abs(recent[0].openedAt - Date.now() / 1000) < 60);

    await ok('project_close');
    await waitForLog(durira, 'the project was closed');
    assert.deepEqual(await tree(root), ['.durira', '.durira/autosave', '.durira/incoming', '.durira/project.db', 'media', 'project.json']);
    assert.equal((await ok('project_create', { name: 'Holiday', document: '{}' })).name, 'Holiday 2');
    await ok('project_close');
  });

  test('save, autosave, close and reopen from the recent list', async () => {
    const { root } = await ok('project_create', { name: 'Trip', document: 'v1' });
    assert.equal(await ok('project_save', { document: 'v2' }), null);
    await waitForLog(durira, 'the project was saved: 2 bytes');
    assert.equal(await readFile(path.join(root, 'project.json'), 'utf8'), 'v2');

    assert.equal(await ok('project_autosave_append', { line: 'stray' }), null);
    assert.equal(await ok('project_autosave_snapshot', { snapshot: 'snap' }), null);
    await ok('project_autosave_append', { line: 'edit 1' });
    await ok('project_autosave_append', { line: '' });
    assert.equal(await refused('project_autosave_append', { line: 'a\nb' }), 'an autosave line holds one entry, without line breaks');
    assert.equal(await refused('project_autosave_append', { line: 'x'.repeat(1048577) }), 'an autosave line is at most 1048576 bytes');
    await ok('project_close');

    const reopened = await ok('project_open_recent', { root });
    assert.deepEqual(reopened, { root, name: 'Trip', document: 'v2', autosave: { snapshot: 'snap', tail: 'edit 1\n\n' } });
    await waitForLog(durira, 'a project was opened: 2 bytes, with unsaved work to recover');

    await ok('project_autosave_discard');
    await waitForLog(durira, "the project's unsaved work was dropped");
    await ok('project_close');
    assert.equal((await ok('project_open_recent', { root })).autosave, null);

    for (const other of [root + '/', root.toUpperCase(), 'Trip']) {
      assert.equal(await refused('project_open_recent', { root: other }), 'that project is not in the recent list');
    }
    await ok('project_close');
  });

  test('the folder picker opens a project, refuses a folder without one and may be cancelled', async () => {
    const { root } = await ok('project_create', { name: 'Picked', document: 'picked' });
    await ok('project_close');
    const plain = path.join(user.folders.base, 'plain folder');
    await mkdir(plain);

    await answerDialog(null);
    assert.equal(await ok('project_open_dialog'), null);
    await answerDialog(plain);
    assert.equal(await refused('project_open_dialog'), `${plain} is not a Durira project: it has no project.json`);
    await waitForLog(durira, `a project could not be opened: `);
    await answerDialog(root);
    const opened = await ok('project_open_dialog');
    assert.equal(opened.document, 'picked');
    const asked = (await readFile(path.join(dialogs, 'asked.jsonl'), 'utf8')).trim().split('\n').map((line) => JSON.parse(line));
    assert.equal(asked.at(-1).title, 'Open a Durira project');
  });

  test('import stores each content once and reports each failure', async () => {
    const bytes = Buffer.alloc(3 * 1048576 + 5, 7);
    const digest = createHash('sha256').update(bytes).digest('hex');
    const clip = path.join(sources, 'Sunset.MOV');
    await writeFile(clip, bytes);
    const folder = path.join(sources, 'a folder');
    await mkdir(folder);

    await answerDialog([clip, folder, clip]);
    const files = await ok('media_import_dialog');
    const expected = `media/Sunset-${digest.slice(0, 12)}.mov`;
    assert.deepEqual(files[0], { originalName: 'Sunset.MOV', path: expected, bytes: bytes.length, alreadyPresent: false, error: null });
    assert.deepEqual(files[1], { originalName: 'a folder', path: null, bytes: null, alreadyPresent: false, error: `${folder} is not a file` });
    assert.deepEqual(files[2], { ...files[0], alreadyPresent: true });
    await waitForLog(durira, 'WARN');
    assert.match(await logText(durira), /2 files brought in, 1 not/);

    const asked = (await readFile(path.join(dialogs, 'asked.jsonl'), 'utf8')).trim().split('\n').map((line) => JSON.parse(line));
    assert.equal(asked.at(-1).title, 'Import media');
    assert.equal(asked.at(-1).filters[0].name, 'Video, audio and pictures');
    assert.equal(asked.at(-1).filters[0].extensions.length, 32);

    await answerDialog(null);
    assert.deepEqual(await ok('media_import_dialog'), []);
    await waitForLog(durira, '0 files brought in, 0 not');

    const { root } = await durira.call('project_recent').then((answer) => answer.value[0]);
    const media = await readdir(path.join(root, 'media'));
    assert.deepEqual(media, [path.basename(expected)]);
    assert.equal((await stat(path.join(root, expected))).size, bytes.length);
  });

  test('a drop on an open project is imported and announced', async () => {
    const clip = path.join(sources, 'Sunset.MOV');
    const other = path.join(sources, 'dróp ü.wav');
    await writeFile(other, 'wave bytes');
    await drop([clip, other]);
    const files = await nextEvent(socket, 'media-imported');
    assert.equal(files.length, 2);
    assert.equal(files[0].alreadyPresent, true);
    assert.equal(files[1].originalName, 'dróp ü.wav');
    assert.equal(files[1].alreadyPresent, false);
    assert.match(files[1].path, /^media\/dróp ü-[0-9a-f]{12}\.wav$/);
    await ok('project_close');
    await rm(sources, { recursive: true, force: true });
  });
});

// The export commands over the real IPC: scripted save dialogs, staged files in a real folder, the texts of each
// refusal in the order the checks are made, and "Show in folder" through a stand-in xdg-open.
import assert from 'node:assert/strict';
import { appendFile, chmod, mkdir, readFile, readdir, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { privateUser, startDurira } from '../lib/user-window.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

describe('export commands', () => {
  let user, durira, out, opened;

  const answerDialog = (answer) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');
  const lastAsked = async () => {
    const lines = (await readFile(path.join(user.dialogs, 'asked.jsonl'), 'utf8')).trim().split('\n');
    return JSON.parse(lines.at(-1));
  };
  const answer = async (name, args) => {
    const reply = await durira.call(name, args);
    return { status: reply.status, value: reply.status === 200 && name === 'export_read' ? reply.body : reply.value };
  };
  const ok = async (name, args) => {
    const reply = await answer(name, args);
    assert.equal(reply.status, 200, `${name}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  };
  const refusal = async (name, args) => {
    const reply = await answer(name, args);
    assert.equal(reply.status, 422, `${name} was not refused`);
    return reply.value;
  };
  const write = (id, position, bytes) =>
    durira.callRaw('export_write', bytes, { 'x-export': String(id), 'x-position': String(position) });
  const choose = async (name, chosen) => {
    await answerDialog(chosen);
    return ok('export_choose', { name });
  };

  before(async () => {
    user = await privateUser();
    out = path.join(user.folders.base, 'out "films" $(x)');
    await mkdir(out);
    // A stand-in xdg-open: the private session bus has no file manager, so the folder goes to it.
    const bin = path.join(user.folders.base, 'bin');
    opened = path.join(user.folders.base, 'opened.json');
    await mkdir(bin);
    await writeFile(path.join(bin, 'xdg-open'), `#!/usr/bin/env node\nrequire('fs').writeFileSync(${JSON.stringify(opened)}, JSON.stringify(process.argv.slice(2)));\n`);
    await chmod(path.join(bin, 'xdg-open'), 0o755);
    durira = await startDurira({ user, env: { PATH: `${bin}:${process.env.PATH}` } });
  });

  after(async () => {
    await durira?.close();
    await user?.remove();
  });

  test('choose suggests a safe name, counts ids from 1, adds .mp4 and starts where the last export went', async () => {
    const first = await choose('  Holiday  ', path.join(out, 'film'));
    const asked = await lastAsked();
    assert.deepEqual(
      { title: asked.title, name: asked.defaultName, folder: asked.folder, filters: asked.filters },
      { title: 'Export video', name: 'Holiday.mp4', folder: user.videos, filters: [{ name: 'MP4 video', extensions: ['mp4'] }] },
    );
    assert.deepEqual(Object.keys(first), ['id', 'path', 'fileName', 'freeBytes']);
    assert.equal(first.id, 1);
    assert.equal(first.path, path.join(out, 'film.mp4'));
    assert.equal(first.fileName, 'film.mp4');
    assert.ok(Number.isInteger(first.freeBytes) && first.freeBytes > 0);
    await ok('export_discard', { id: first.id });

    assert.equal(await choose('', null), null);
    assert.equal((await lastAsked()).defaultName, 'Untitled.mp4');
    const cases = [['film.MP4', 'film.MP4'], ['film.mkv', 'film.mkv.mp4']];
    for (const [typed, kept] of cases) {
      const target = await choose('x', path.join(out, typed));
      assert.equal((await lastAsked()).folder, out);
      assert.equal(target.path, path.join(out, kept));
      await ok('export_discard', { id: target.id });
    }
    assert.equal((await choose('x', path.join(out, 'next.mp4'))).id, 4, 'the cancelled choice took no id');
    // Nothing is on the disk under a chosen name until an export is finished.
    assert.deepEqual(await readdir(out), []);
  });

  test('a path another export is still writing is refused in any letter case until that one is finished', async () => {
    const first = await choose('a', path.join(out, 'Same.mp4'));
    await answerDialog(path.join(out, 'same.MP4'));
    assert.equal(await refusal('export_choose', { name: 'a' }), `${path.join(out, 'same.MP4')} is being exported already: choose another name`);
    await ok('export_finish', { id: first.id });
    const second = await choose('a', path.join(out, 'same.MP4'));
    await ok('export_discard', { id: second.id });
    await ok('export_discard', { id: first.id });
  });

  test('write refuses in the order of its checks', async () => {
    const { id } = await choose('w', path.join(out, 'w.mp4'));
    const raw = async (headers, body = Buffer.from('x')) => {
      const reply = await durira.callRaw('export_write', body, headers);
      return [reply.status, JSON.parse(reply.body.toString())];
    };
    const json = await durira.call('export_write', {}, { headers: { 'x-export': String(id), 'x-position': '0' } });
    assert.deepEqual([json.status, json.value], [422, "an export's bytes are sent as bytes"]);
    const cases = [
      [{}, 'the request has no x-export header'],
      [{ 'x-position': 'x' }, 'the request has no x-export header'],
      [{ 'x-export': '1.5' }, 'x-export is not a whole number'],
      [{ 'x-export': '4294967296' }, 'number too large to fit in target type'],
      [{ 'x-export': String(id) }, 'the request has no x-position header'],
      [{ 'x-export': String(id), 'x-position': '-1' }, 'x-position is not a whole number'],
      [{ 'x-export': '777', 'x-position': '0' }, 'there is no such export'],
      [{ 'x-export': String(id), 'x-position': String(2 ** 40) }, 'an export cannot be that large'],
    ];
    for (const [headers, text] of cases) assert.deepEqual(await raw(headers), [422, text], JSON.stringify(headers));
    await ok('export_discard', { id });
  });

  test('size and read follow the staged file, then the finished one; a finished export takes no more bytes', async () => {
    const { id, path: target } = await choose('r', path.join(out, 'read.mp4'));
    const big = Buffer.alloc(32 * 1024 * 1024 + 10, 7);
    big.write('head', 0);
    assert.equal((await write(id, 0, big)).status, 200);
    assert.equal((await write(id, 2, Buffer.from('AD'))).status, 200);
    assert.equal(await ok('export_size', { id }), big.length);
    const whole = await ok('export_read', { id, start: 0, end: 32 * 1024 * 1024 });
    assert.equal(whole.length, 32 * 1024 * 1024);
    assert.equal(whole.subarray(0, 4).toString(), 'heAD');
    assert.equal(await refusal('export_read', { id, start: 0, end: 32 * 1024 * 1024 + 1 }), 'an export cannot be that large');
    assert.equal(await refusal('export_read', { id, start: 5, end: 4 }), 'an export cannot be that large');
    assert.equal((await ok('export_read', { id, start: big.length - 4, end: big.length + 100 })).length, 4);
    for (const name of ['export_size', 'export_read', 'export_finish', 'export_reveal'])
      assert.equal(await refusal(name, { id: 999, start: 0, end: 1 }), 'there is no such export', name);

    await ok('export_finish', { id });
    assert.equal((await stat(target)).size, big.length);
    assert.equal(await ok('export_size', { id }), big.length);
    assert.equal((await ok('export_read', { id, start: 0, end: 4 })).toString(), 'heAD');
    assert.equal(JSON.parse((await write(id, 0, Buffer.from('x'))).body), 'this export is no longer being written');
    assert.equal(await refusal('export_finish', { id }), 'this export is no longer being written');
    await ok('export_discard', { id });
    await assert.rejects(stat(target));
    assert.equal(await ok('export_discard', { id }), null);
    assert.equal(await ok('export_discard', { id: 12345 }), null);
  });

  test('forget keeps a finished file and leaves nothing of an unfinished one; reveal opens the folder', async () => {
    const finished = await choose('f', path.join(out, 'kept.mp4'));
    const writing = await choose('f', path.join(out, 'dropped.mp4'));
    await write(finished.id, 0, Buffer.from('whole'));
    await write(writing.id, 0, Buffer.from('partial'));
    await ok('export_finish', { id: finished.id });
    await ok('export_reveal', { id: finished.id });
    for (let waited = 0; waited < 5000; waited += 50) {
      if (await stat(opened).catch(() => null)) break;
      await sleep(50);
    }
    assert.deepEqual(JSON.parse(await readFile(opened, 'utf8')), [out]);
    await ok('export_forget', { id: finished.id });
    await ok('export_forget', { id: writing.id });
    assert.equal(await ok('export_forget', { id: 4242 }), null);
    assert.deepEqual(await readdir(out), ['kept.mp4']);
    assert.equal(await refusal('export_size', { id: finished.id }), 'there is no such export');
    assert.equal(await ok('export_notify', {}), null);
  });
});

// A crafted project folder against the real program: a FIFO where a media file belongs, and autosave journals a
// crash can leave (the last line cut inside a character, a journal past 64 MiB), which must still open with the
// recovery question.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

describe('a crafted project folder', () => {
  let user, durira, page;
  const root = () => path.join(user.videos, 'Durira Projects', 'My video');

  before(async () => {
    user = await privateUser();
    durira = await startDurira({ user });
    page = durira.page;
    // The first page load can take a while on a busy machine.
    await page.getByRole('heading', { name: 'Start a video' }).waitFor({ timeout: 90000 });
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    await page.getByRole('region', { name: 'Library' }).waitFor();
  });

  after(async () => {
    await durira?.browser.close().catch(() => {});
    if (durira?.child.exitCode === null) await durira.stop({ keepFolders: true });
    await user?.remove();
  });

  test('a FIFO in media/ is refused at once, later reads and the close do not wait, and SIGTERM still ends durira', async () => {
    execFileSync('mkfifo', [path.join(root(), 'media', 'pipe-0123456789ab.mp4')]);
    await writeFile(path.join(root(), 'media', 'clip-0123456789ab.mp4'), 'clip bytes');
    const read = (file) => durira.call('media_read', { path: `media/${file}`, start: 0, end: 10 });
    const refused = await read('pipe-0123456789ab.mp4');
    assert.equal(refused.status, 422);
    assert.equal(refused.value, 'could not open media/pipe-0123456789ab.mp4: it is not a file');
    const clip = await read('clip-0123456789ab.mp4');
    assert.equal(clip.status, 200);
    assert.equal(clip.body.toString(), 'clip bytes');
    assert.equal((await read('pipe-0123456789ab.mp4')).status, 422);
    await rm(path.join(root(), 'media', 'pipe-0123456789ab.mp4'));
  });

  // Kills durira, writes the autosave files a crash would leave, starts it again and opens the project.
  async function recoverAfterKill(tail) {
    await durira.kill();
    const document = JSON.parse(await readFile(path.join(root(), 'project.json'), 'utf8'));
    const autosave = path.join(root(), '.durira', 'autosave');
    await mkdir(autosave, { recursive: true });
    await writeFile(path.join(autosave, 'snapshot.json'), JSON.stringify({ format: 'durira-autosave', version: 1, seq: 0, project: document }));
    await writeFile(path.join(autosave, 'tail.jsonl'), tail(document));
    durira = await startDurira({ user });
    page = durira.page;
    await page.locator('.recent-entry').click();
    const recovery = page.getByRole('dialog', { name: 'Recover unsaved changes?' });
    await recovery.waitFor({ timeout: 60000 });
    await waitFor(() => recovery.getByRole('button', { name: 'Recover changes' }).isEnabled(), { what: 'Recover changes enabled' });
    await recovery.getByRole('button', { name: 'Recover changes' }).click();
    await page.getByText('· unsaved').waitFor({ timeout: 60000 });
  }

  const rename = (document, seq, name) => {
    const sequence = document.sequences[0];
    const command = { type: 'renameTrack', sequenceId: sequence.id, trackId: sequence.tracks[0].id, name };
    return JSON.stringify({ seq, op: 'do', command }) + '\n';
  };

  test('a journal whose last line a kill cut inside a character still opens with the recovery question', async () => {
    await recoverAfterKill((document) => {
      const torn = Buffer.from(rename(document, 2, 'Strand 中文'));
      // Cut after the first byte of "中": the file ends in bytes that are not text.
      const cut = torn.subarray(0, torn.indexOf(Buffer.from('中')) + 1);
      return Buffer.concat([Buffer.from(rename(document, 1, 'Beach')), cut]);
    });
  });

  test('a journal over 64 MiB still opens with the recovery question', async () => {
    await recoverAfterKill((document) => {
      const lines = [];
      for (let seq = 1; seq <= 65; seq++) lines.push(rename(document, seq, String(seq).padEnd(1045000, 'x')));
      const tail = lines.join('');
      assert.ok(Buffer.byteLength(tail) > 64 * 1024 * 1024);
      return tail;
    });
    await page.getByRole('button', { name: 'Save' }).click();
    await waitFor(async () => JSON.parse(await readFile(path.join(root(), 'project.json'), 'utf8')).sequences[0].tracks[0].name.startsWith('65x'), {
      what: 'the recovered name saved',
    });
  });

  test('SIGTERM ends durira', async () => {
    durira.child.kill('SIGTERM');
    const ended = await Promise.race([durira.exited, new Promise((resolve) => setTimeout(() => resolve(null), 15000))]);
    assert.deepEqual(ended, { code: 0, signal: null });
  });
});

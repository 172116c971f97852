// Bad media in the real program's Media tab: a 4K video whose frames cannot be decoded, a 4K video removed from the
// project while its proxy is made, and a disk that fills up during a proxy write (a small tmpfs as the Videos
// folder) each end with the row's failure text, and no proxy file, part file or proxy row is kept.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, open, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ffmpeg } from '../lib/media.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const uhd = (seconds, out, crf = 30) =>
  ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=3840x2160:rate=30', '-t', String(seconds), '-c:v', 'libx264', '-preset', 'ultrafast',
    '-crf', String(crf), '-pix_fmt', 'yuv420p', '-movflags', '+faststart'], out);

// Zeroes every byte of the file's media data, leaving its boxes (and so its tracks and codec settings) whole.
async function zeroMediaData(file) {
  const bytes = await readFile(file);
  for (let at = 0; at + 8 <= bytes.length;) {
    const size = bytes.readUInt32BE(at);
    if (bytes.toString('latin1', at + 4, at + 8) === 'mdat') bytes.fill(0, at + 8, at + size);
    at += size;
  }
  await writeFile(file, bytes);
}

const rowStatus = (page, name) => page.evaluate((wanted) => {
  const row = [...document.querySelectorAll('li[data-media-id]')].find((r) => r.querySelector('.media-name').textContent === wanted);
  return row === undefined ? undefined : (row.querySelector('.media-status')?.textContent ?? null);
}, name);

// A session of its own: a user, a project made through the window, and the proxy files and rows it leaves.
function session({ videos } = {}) {
  const s = {
    async start() {
      s.user = await privateUser();
      if (videos) await videos(s.user);
      s.durira = await startDurira({ user: s.user });
      const { page } = s.durira;
      await page.getByRole('heading', { name: 'Start a video' }).waitFor();
      await page.getByRole('textbox', { name: 'Name' }).fill('Bad input');
      await page.getByRole('button', { name: 'Create', exact: true }).click();
      await page.getByText('No media yet').waitFor();
      s.root = path.join(s.user.videos, 'Durira Projects', 'Bad input');
    },
    async import(files) {
      await appendFile(path.join(s.user.dialogs, 'answers.jsonl'), JSON.stringify(files) + '\n');
      await s.durira.page.getByRole('button', { name: 'Import' }).first().click();
    },
    mediaName: async (prefix) => (await readdir(path.join(s.root, 'media'))).find((name) => name.startsWith(prefix)),
    proxyFiles: async () => readdir(path.join(s.root, '.durira', 'proxies')).catch(() => []),
    async proxyRows() {
      const answer = await s.durira.call('media_proxies');
      assert.equal(answer.status, 200, answer.body);
      return answer.value;
    },
    async failure(name, timeout = 240000) {
      let status;
      await waitFor(async () => {
        status = await rowStatus(s.durira.page, name);
        if (status?.startsWith('Proxy ready')) throw new Error(`${name}: ${status}`);
        return status?.startsWith('No proxy: ');
      }, { timeout, what: `the failure of ${name}'s proxy (last: ${status})` });
      return status;
    },
    async stop() {
      await s.durira?.close().catch(() => {});
    },
  };
  return s;
}

describe('bad media in the Media tab', () => {
  const s = session();
  let sources;

  before(async () => {
    await s.start();
    sources = path.join(s.user.folders.base, 'sources');
    await mkdir(sources);
    await zeroMediaData(uhd(1, path.join(sources, 'broken-4k.mp4')));
    uhd(8, path.join(sources, 'removed-4k.mp4'));
  });

  after(async () => {
    await s.stop();
    await s.user?.remove();
  });

  test('a video without decodable frames gets no proxy and no thumbnail', async () => {
    await s.import([path.join(sources, 'broken-4k.mp4')]);
    const status = await s.failure('broken-4k.mp4');
    assert.match(status, /^No proxy: (its video has no frames that can be decoded|it could not be made \(.+\))$/);
    assert.deepEqual(await s.proxyFiles(), []);
    assert.deepEqual(await s.proxyRows(), []);
    const media = await s.mediaName('broken-4k');
    const thumb = await s.durira.call('media_thumb', { path: `media/${media}`, atMs: 0, width: 320 });
    assert.ok(thumb.status !== 200 || !(thumb.value?.length > 0), 'no thumbnail is stored');
  });

  test('a video removed while its proxy is made ends failed, without a proxy', async () => {
    await s.import([path.join(sources, 'removed-4k.mp4')]);
    await waitFor(async () => /^Making proxy \d+%$/.test((await rowStatus(s.durira.page, 'removed-4k.mp4')) ?? ''),
      { timeout: 120000, what: 'the proxy being made' });
    await rm(path.join(s.root, 'media', await s.mediaName('removed-4k')));
    // Whichever sees it first: a read that has to open the file again, or the finish of the proxy.
    assert.match(await s.failure('removed-4k.mp4'),
      /^No proxy: it could not be made \((the file was removed while its proxy was made|could not (read|open) media\/removed-4k-[0-9a-f]+\.mp4: .+)\)$/);
    assert.deepEqual(await s.proxyFiles(), []);
    assert.deepEqual(await s.proxyRows(), []);
  });
});

describe('a full disk during a proxy write', () => {
  let mounted = null;
  let source;
  const s = session({
    videos: async (user) => {
      source = uhd(4, path.join(user.folders.base, 'full-4k.mp4'), 38);
      // The Videos folder is a tmpfs with room for the import and the index, but not for the proxy.
      try {
        execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=16m', 'tmpfs', user.videos], { stdio: 'ignore' });
        mounted = user.videos;
      } catch {
        return;
      }
      const free = () => Number(execFileSync('df', ['--output=avail', '-B1', user.videos], { encoding: 'utf8' }).split('\n')[1]);
      const room = (await stat(source)).size + (1 << 20);
      const filler = await open(path.join(user.videos, 'filler'), 'w');
      await filler.write(Buffer.alloc(Math.max(0, free() - room)));
      await filler.close();
    },
  });

  before(async () => {
    await s.start().catch(async (error) => {
      if (mounted !== null) throw error;
    });
  });

  after(async () => {
    await s.stop();
    if (mounted !== null) execFileSync('umount', [mounted]);
    await s.user?.remove();
  });

  test('the proxy fails with the write error and leaves no part file', async (t) => {
    if (mounted === null) return t.skip('this machine cannot mount a tmpfs');
    await s.import([source]);
    const status = await s.failure('full-4k.mp4');
    assert.equal(status, 'No proxy: it could not be made (the drive is full)');
    assert.deepEqual(await s.proxyFiles(), []);
    assert.deepEqual(await s.proxyRows(), []);
  });
});

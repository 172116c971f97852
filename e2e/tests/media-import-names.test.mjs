// Names in the real program's import dialog: a video picked under a long name with accents, dashes and CJK
// characters reaches the native side byte for byte and is imported; a picked path that is not there (the name
// with "Überraschung" typed as "überraschung", as an input tool that drops the case of accented capitals gives
// it) is refused by the file's name in a plain sentence, with neither its whole path nor the system's error.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, readdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const NAME = 'Sommerurlaub am Strand – Tag 1 – Überraschung für Oma und Opa – 海辺の思い出と花火大会 – Ärger, Öl und Été.mp4';
const TYPED = NAME.replace('Überraschung', 'überraschung');

describe('names in the import dialog', () => {
  let user;
  let durira;
  let sources;
  let root;
  const pick = async (paths) => {
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(paths) + '\n');
    await durira.page.getByRole('button', { name: 'Import' }).first().click();
  };

  before(async () => {
    user = await privateUser();
    sources = path.join(user.folders.base, 'sources');
    await mkdir(sources);
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', '-f', 'lavfi', '-i', 'testsrc2=size=160x120:rate=25', '-t', '1',
      '-c:v', 'libx264', '-pix_fmt', 'yuv420p', path.join(sources, NAME)]);
    durira = await startDurira({ user });
    const { page } = durira;
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.getByRole('textbox', { name: 'Name' }).fill('Names');
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    await page.getByText('No media yet').waitFor();
    root = path.join(user.videos, 'Durira Projects', 'Names');
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user?.remove();
  });

  test('a long name with accents and CJK characters is imported as it was picked', async () => {
    await pick([path.join(sources, NAME)]);
    await waitFor(async () => (await durira.page.locator('li[data-media-id]').count()) === 1, { timeout: 60000, what: 'the row' });
    assert.equal(await durira.page.locator('.media-refused').count(), 0);
    assert.deepEqual(await durira.page.locator('.media-facts').allTextContents(), ['Video · 0:01 · 160×120']);
    const [stored, ...others] = await readdir(path.join(root, 'media'), { encoding: 'buffer' });
    assert.deepEqual(others, []);
    // The stored name starts with the picked name's own bytes: no case change, no other normal form.
    const stem = Buffer.from(NAME.slice(0, NAME.indexOf(' – 海辺')));
    assert.ok(stored.subarray(0, stem.length).equals(stem), stored.toString());
    assert.ok(stored.toString().endsWith('.mp4'), stored.toString());
  });

  test('a picked path that is not there is refused by its name, without the path or the system error', async () => {
    await pick([path.join(sources, TYPED)]);
    const refused = durira.page.getByRole('list', { name: 'Files not imported' });
    await refused.waitFor({ timeout: 30000 });
    assert.deepEqual(await refused.locator('li').allTextContents(), [`${TYPED}: it could not be copied in.`]);
    assert.equal(await durira.page.locator('li[data-media-id]').count(), 1);
  });
});

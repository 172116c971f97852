// The Image studio in the real window, with a local HTTPS server standing in for Gemini's picture making
// (its host pointed at it and its certificate trusted only by the durira under test): two prompts make two
// pictures kept in the project, one is put at the playhead and undone, the draft outlives the project's
// closing, and the bad inputs each end in their sentence with only whole pictures kept.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, mkdtemp, readFile, readdir, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { closeServer, listenLocal, makeTestCertificate } from '../lib/local-servers.mjs';
import { PICTURE_HOSTS, pictureServer } from '../lib/picture-server.mjs';
import { savedProject } from '../lib/saved-project.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const ffmpeg = (args, out) => execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', ...args, out]);
const sizeOf = (file) => execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_name,width,height', '-of', 'csv=p=0', file], { encoding: 'utf8' }).trim();

// An Exif APP1 segment put right after a JPEG's start marker: `tiff` is its TIFF header and IFD.
function withExif(jpeg, tiff) {
  const segment = Buffer.concat([Buffer.from([0xff, 0xe1, 0, 0]), Buffer.from('Exif\0\0', 'latin1'), tiff]);
  segment.writeUInt16BE(segment.length - 2, 2);
  return Buffer.concat([jpeg.subarray(0, 2), segment, jpeg.subarray(2)]);
}
// Little-endian TIFF: one IFD at `ifd` holding `count` entries, the first the orientation.
function tiffOf(orientation, { ifd = 8, count = 1 } = {}) {
  const b = Buffer.alloc(26);
  b.write('II', 0, 'latin1');
  b.writeUInt16LE(42, 2);
  b.writeUInt32LE(ifd, 4);
  b.writeUInt16LE(count, 8);
  b.writeUInt16LE(274, 10);
  b.writeUInt16LE(3, 12);
  b.writeUInt32LE(1, 14);
  b.writeUInt16LE(orientation, 18);
  return b;
}

describe('image studio', () => {
  let user, durira, page, server, files, root, shots;
  const state = { mode: 'ok' };
  const seen = [];
  const answerDialog = (answer) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');
  const shoot = (name) => page.screenshot({ path: path.join(shots, name) });
  const dialog = () => page.getByRole('dialog', { name: 'Image Studio' });
  const prompts = () => dialog().getByRole('textbox', { name: 'Prompts' });
  const mediaFiles = async () => (await readdir(path.join(root, 'media')).catch(() => [])).sort();
  const openStudio = async () => {
    await page.getByRole('tab', { name: 'AI images', exact: true }).click();
    await page.getByRole('button', { name: 'Make pictures', exact: true }).click();
    await dialog().waitFor();
  };
  const closeStudio = async () => {
    await dialog().getByRole('button', { name: 'Close', exact: true }).last().click();
    await dialog().waitFor({ state: 'detached' });
  };
  const ref = (name) => dialog().getByRole('checkbox', { name });

  before(async () => {
    files = await mkdtemp(path.join(tmpdir(), 'durira-pictures-'));
    shots = path.join(tmpdir(), 'durira-screenshots');
    await mkdir(shots, { recursive: true });
    ffmpeg(['-f', 'lavfi', '-i', 'color=c=red:size=1280x720', '-frames:v', '1'], path.join(files, 'red.png'));
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=1280x720', '-frames:v', '1'], path.join(files, 'test.png'));
    ffmpeg(['-f', 'lavfi', '-i', 'color=c=green:size=100x900', '-frames:v', '1'], path.join(files, 'tall.png'));
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=2000x1500', '-frames:v', '1', '-q:v', '4'], path.join(files, 'wide.jpg'));
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=640x480', '-frames:v', '1', '-q:v', '4'], path.join(files, 'small.jpg'));
    // Turned a quarter by its Exif block; and one whose Exif block points past itself and claims 65535 entries.
    await writeFile(path.join(files, 'turned.jpg'), withExif(await readFile(path.join(files, 'wide.jpg')), tiffOf(6)));
    await writeFile(path.join(files, 'lying.jpg'), withExif(await readFile(path.join(files, 'small.jpg')), tiffOf(6, { ifd: 4000, count: 65535 })));
    const pictures = [await readFile(path.join(files, 'red.png')), await readFile(path.join(files, 'test.png'))];
    const certificate = makeTestCertificate(files, PICTURE_HOSTS);
    server = pictureServer(certificate, pictures, state, seen);
    const port = await listenLocal(server, 0);
    user = await privateUser();
    durira = await startDurira({
      user,
      env: { DURIRA_TEST_CA_FILE: certificate.ca, DURIRA_TEST_CONNECT_TO: PICTURE_HOSTS.map((h) => `${h}:443:127.0.0.1:${port}`).join(',') },
    });
    page = durira.page;
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.getByRole('textbox', { name: 'Name' }).fill('Pictures');
    // The start screen's card opens the project at the studio's tab.
    await page.getByRole('button', { name: /^AI images/ }).click();
    await page.getByRole('button', { name: 'Make pictures', exact: true }).waitFor();
    root = path.join(user.videos, 'Durira Projects', 'Pictures');
  });

  after(async () => {
    await durira?.call('vault_delete', { account: 'gemini' }).catch(() => {});
    await durira?.close().catch(() => {});
    if (server) await closeServer(server);
    await user?.remove();
  });

  test('without a picture account the studio says how to connect one', async () => {
    await page.getByRole('button', { name: 'Make pictures', exact: true }).click();
    await dialog().getByText('No image account is connected. Gemini and Cloudflare have free tiers.').waitFor();
    assert.ok(await dialog().getByRole('button', { name: 'Connect accounts…' }).isVisible());
    assert.ok(await dialog().getByRole('button', { name: 'Make the pictures' }).isDisabled());
    await shoot('image-studio-no-account.png');
    await closeStudio();
    assert.deepEqual(seen, []);
  });

  test('two prompts make two pictures, kept whole in the Media bin', async () => {
    assert.equal((await durira.call('vault_set', { account: 'gemini', secret: 'gemini-key-5678' })).status, 200);
    await openStudio();
    await dialog().getByText('Make them with').waitFor();
    await prompts().fill('a red fox in the snow\na test card on a wall');
    await dialog().getByText('2 prompts, 2 pictures.').waitFor();
    await dialog().getByText(/^This batch: /).waitFor();
    await shoot('image-studio-ready.png');
    await dialog().getByRole('button', { name: 'Make 2 pictures' }).click();
    await dialog().getByRole('status').getByText('Made 2 pictures: they are in the Media bin.', { exact: true }).waitFor({ timeout: 60000 });
    assert.deepEqual(seen.map((s) => [s.prompt, s.key, s.config.imageConfig, s.refs.length]), [
      ['a red fox in the snow', 'gemini-key-5678', { aspectRatio: '16:9', imageSize: '2K' }, 0],
      ['a test card on a wall', 'gemini-key-5678', { aspectRatio: '16:9', imageSize: '2K' }, 0],
    ]);
    const kept = await mediaFiles();
    assert.equal(kept.length, 2, kept.join());
    assert.match(kept[0], /^Picture 1 - a red fox in the snow-[0-9a-f]{12}\.png$/);
    assert.match(kept[1], /^Picture 2 - a test card on a wall-[0-9a-f]{12}\.png$/);
    for (const name of kept) assert.equal(sizeOf(path.join(root, 'media', name)), 'png,1280,720');
    await waitFor(() => dialog().locator('img.image-studio-thumb').evaluateAll((imgs) => imgs.length === 2 && imgs.every((i) => i.complete && i.naturalWidth > 0)), { timeout: 20000, what: 'both thumbnails' });
    await shoot('image-studio-made.png');
    await closeStudio();
    // The card beside it reads the accounts again once the studio closes.
    await page.getByText('Still to connect: an image account. Gemini and Cloudflare have free tiers.').waitFor({ state: 'hidden', timeout: 5000 });
    await page.getByRole('tab', { name: 'Media', exact: true }).click();
    for (const name of ['Picture 1 - a red fox in the snow.png', 'Picture 2 - a test card on a wall.png']) await page.getByText(name, { exact: true }).first().waitFor();
  });

  test('"Put at playhead" adds one clip, and one undo takes it away', async () => {
    await openStudio();
    await dialog().getByRole('button', { name: 'Put at playhead' }).first().click();
    await dialog().getByText('Picture 1 - a red fox in the snow.png is on the timeline at the playhead.').waitFor();
    await closeStudio();
    const clips = (document) => document.sequences[0].tracks.flatMap((t) => t.clips);
    const placed = clips(await savedProject(page, root));
    assert.equal(placed.length, 1, JSON.stringify(placed));
    assert.equal(placed[0].start, 0);
    assert.equal(placed[0].duration, 150);
    await page.locator('.workspace-timeline').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Control+z');
    assert.deepEqual(clips(await savedProject(page, root)), []);
  });

  test('prompts over the limits are refused before anything is asked', async () => {
    await openStudio();
    const before = seen.length;
    const make = dialog().getByRole('button', { name: 'Make the pictures' });
    await prompts().fill('x'.repeat(1001));
    await dialog().getByText('A prompt is over the 1,000-character limit: shorten it first.').waitFor();
    assert.ok(await make.isDisabled());
    await prompts().fill(Array.from({ length: 21 }, (_, i) => `picture number ${i + 1}`).join('\n'));
    await dialog().getByText('A batch takes up to 20 prompts; this one has 21.').waitFor();
    assert.ok(await make.isDisabled());
    await shoot('image-studio-too-many.png');
    assert.equal(seen.length, before);
    await closeStudio();
  });

  test('reference pictures: turned by Exif, a lying Exif block, too small, no picture, too large', async () => {
    await page.getByRole('tab', { name: 'Media', exact: true }).click();
    await answerDialog(['tall.png', 'turned.jpg', 'lying.jpg'].map((name) => path.join(files, name)));
    await page.getByRole('button', { name: 'Import' }).first().click();
    await page.getByText('lying.jpg', { exact: true }).first().waitFor({ timeout: 30000 });
    await openStudio();
    await prompts().fill('a cat in the style of these');
    await dialog().getByText('Reference pictures, up to 14: a face, a product or a style to keep').waitFor();
    const make = dialog().getByRole('button', { name: 'Make 1 picture' });

    await ref('tall.png').check();
    await make.click();
    await dialog().getByText('That picture is too small (100×900). Use one at least 128 pixels on its short side.').waitFor({ timeout: 20000 });
    await ref('tall.png').uncheck();

    const asked = seen.length;
    await ref('turned.jpg').check();
    await ref('lying.jpg').check();
    await make.click();
    await dialog().getByRole('status').getByText('Made 1 picture: it is in the Media bin.', { exact: true }).waitFor({ timeout: 60000 });
    assert.equal(seen.length, asked + 1);
    const sent = seen.at(-1).refs;
    assert.deepEqual(sent.map((r) => r.mimeType), ['image/jpeg', 'image/jpeg']);
    await writeFile(path.join(files, 'sent-0.jpg'), sent[0].data);
    await writeFile(path.join(files, 'sent-1.jpg'), sent[1].data);
    // 2000 × 1500 turned upright and scaled to 1 MiP; the lying block is not believed.
    assert.equal(sizeOf(path.join(files, 'sent-0.jpg')), 'mjpeg,887,1182');
    assert.equal(sizeOf(path.join(files, 'sent-1.jpg')), 'mjpeg,640,480');
    await shoot('image-studio-references.png');

    // The project's file changed outside the program: no picture, then a header of 30,000 × 30,000.
    const lying = (await mediaFiles()).find((n) => n.startsWith('lying'));
    await writeFile(path.join(root, 'media', lying), '<!doctype html><html><body>not a picture</body></html>');
    await make.click();
    await dialog().getByText('That file is not a picture Durira can read.').waitFor({ timeout: 20000 });
    const huge = await readFile(path.join(files, 'tall.png'));
    huge.writeUInt32BE(30000, 16);
    huge.writeUInt32BE(30000, 20);
    await writeFile(path.join(root, 'media', lying), huge);
    await make.click();
    await dialog().getByText('That picture is too large (30000×30000). Keep it under 50 megapixels.').waitFor({ timeout: 20000 });
    assert.equal(seen.length, asked + 1);
    await ref('turned.jpg').uncheck();
    await ref('lying.jpg').uncheck();
    await closeStudio();
  });

  test('an HTML answer, an HTML picture and a refused prompt end in their sentences, keeping only whole pictures', async () => {
    await openStudio();
    const before = await mediaFiles();
    state.mode = 'html';
    await prompts().fill('a lighthouse at night');
    await dialog().getByRole('button', { name: 'Make 1 picture' }).click();
    await dialog().getByRole('alert').getByText(/^No picture was made\. Google Gemini's answer could not be read \(.+\)\. Try again\.$/).waitFor({ timeout: 30000 });
    state.mode = 'html-picture';
    await dialog().getByRole('button', { name: 'Make 1 picture' }).click();
    await dialog().getByRole('alert').getByText('No picture was made. Google Gemini failed: a picture could not be kept in the project.').waitFor({ timeout: 30000 });
    await shoot('image-studio-html.png');
    assert.deepEqual(await mediaFiles(), before);
    assert.deepEqual((await readdir(path.join(root, '.durira', 'incoming')).catch(() => [])).filter((n) => !n.startsWith('.')), []);

    state.mode = 'ok';
    await prompts().fill('please refuse this one\na quiet harbour');
    await dialog().getByRole('button', { name: 'Make 2 pictures' }).click();
    await dialog()
      .getByRole('status')
      .getByText('Made 1 picture: it is in the Media bin. 1 prompt made nothing: Google Gemini refused the words it was given. Change them, or use another account.', { exact: true })
      .waitFor({ timeout: 30000 });
    await closeStudio();
  });

  test('the draft outlives closing and opening the project again', async () => {
    await page.waitForTimeout(500);
    const stored = JSON.parse(await readFile(path.join(root, '.durira', 'studios', 'images.json'), 'utf8'));
    assert.equal(stored.version, 1);
    assert.equal(stored.draft.prompts, 'please refuse this one\na quiet harbour');
    assert.equal(stored.draft.batches.length, 5);
    assert.equal(stored.draft.batches.at(-1).pictures.length, 2);
    await savedProject(page, root);
    await page.getByRole('button', { name: 'Close project' }).click();
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.locator('.recent-entry').first().click();
    await page.getByRole('tab', { name: 'AI images', exact: true }).waitFor();
    await openStudio();
    assert.equal(await prompts().inputValue(), 'please refuse this one\na quiet harbour');
    const heads = await dialog().locator('.image-studio-batch-head').allTextContents();
    assert.equal(heads.length, 5);
    assert.match(heads.at(-1), /^\d{1,2} [A-Z][a-z]{2}, \d\d:\d\d, on Google Gemini: Made 2 pictures: they are in the Media bin\.$/);
    await waitFor(() => dialog().locator('img.image-studio-thumb').count().then((n) => n === 4), { timeout: 20000, what: 'the kept pictures' });
    await shoot('image-studio-reopened.png');
    await closeStudio();
  });
});

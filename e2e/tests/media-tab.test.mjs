// The Media tab of the real program: imported files are listed with thumbnails made in the page (their
// pixels read back), a 4K video gets a 1280×720 proxy in the project, an HEVC file goes through its
// conversion states to ready, and a reopened project reads everything back without storing anything again.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, readdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ffmpeg } from '../lib/media.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const colour = (name, size, seconds, rate = 25) => ['-f', 'lavfi', '-i', `color=c=${name}:size=${size}:rate=${rate}`, '-t', String(seconds)];
const probeVideo = (file) =>
  JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-show_streams', file], { encoding: 'utf8' })).streams;

// Reads each row's thumbnail back from the page: its size and the colour at its middle.
const readThumbnails = (page) => page.evaluate(() => [...document.querySelectorAll('li[data-media-id]')].map((row) => {
  const img = row.querySelector('.media-picture img');
  if (img === null || !img.complete || img.naturalWidth === 0) return null;
  const canvas = new OffscreenCanvas(img.naturalWidth, img.naturalHeight);
  const context = canvas.getContext('2d');
  context.drawImage(img, 0, 0);
  const [r, g, b] = context.getImageData(img.naturalWidth >> 1, img.naturalHeight >> 1, 1, 1).data;
  return { name: row.querySelector('.media-name').textContent, width: img.naturalWidth, height: img.naturalHeight, rgb: [r, g, b] };
}));

const rowStatus = (page, name) => page.evaluate((wanted) => {
  const row = [...document.querySelectorAll('li[data-media-id]')].find((r) => r.querySelector('.media-name').textContent === wanted);
  return row === undefined ? undefined : (row.querySelector('.media-status')?.textContent ?? null);
}, name);

describe('the Media tab', () => {
  let user;
  let durira;
  let sources;
  let root;
  const puts = [];
  const answerDialog = (answer) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');
  const watchPuts = () => durira.page.on('request', (request) => {
    const name = new URL(request.url()).pathname.replace('/ipc/', '');
    if (name.startsWith('media_put_')) puts.push(name);
  });
  async function ok(name, args) {
    const answer = await durira.call(name, args);
    assert.equal(answer.status, 200, `${name}: ${answer.body}`);
    return answer.value;
  }

  before(async () => {
    user = await privateUser();
    sources = path.join(user.folders.base, 'sources');
    await mkdir(sources);
    ffmpeg([...colour('red', '320x240', 2), '-c:v', 'libx264', '-pix_fmt', 'yuv420p'], path.join(sources, 'red.mp4'));
    ffmpeg([...colour('lime', '320x240', 2), '-c:v', 'libvpx-vp9', '-deadline', 'realtime'], path.join(sources, 'green.webm'));
    ffmpeg([...colour('blue', '64x48', 1), '-frames:v', '1'], path.join(sources, 'blue.png'));
    ffmpeg([...colour('yellow', '3840x2160', 1, 30), '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p'], path.join(sources, 'yellow-4k.mp4'));
    ffmpeg([...colour('white', '320x240', 2), '-c:v', 'libx265', '-preset', 'ultrafast', '-x265-params', 'log-level=none'], path.join(sources, 'white.mkv'));
    ffmpeg(['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000', '-t', '3'], path.join(sources, 'tone.wav'));
    durira = await startDurira({ user });
    watchPuts();
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user.remove();
  });

  test('four imported files show four rows with their own thumbnails, and the 4K video gets its proxy', async () => {
    const { page } = durira;
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.getByRole('textbox', { name: 'Name' }).fill('Colours');
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    await page.getByText('No media yet').waitFor();
    root = path.join(user.videos, 'Durira Projects', 'Colours');

    await answerDialog(['red.mp4', 'green.webm', 'blue.png', 'yellow-4k.mp4'].map((name) => path.join(sources, name)));
    await page.getByRole('button', { name: 'Import' }).first().click();
    const thumbnails = await waitFor(async () => {
      const read = await readThumbnails(page);
      return read.length === 4 && read.every((t) => t !== null) ? read : null;
    }, { timeout: 60000, what: 'four thumbnails' });
    const near = (rgb, want) => rgb.every((v, i) => Math.abs(v - want[i]) <= 40);
    const wanted = { 'red.mp4': [255, 0, 0], 'green.webm': [0, 255, 0], 'blue.png': [0, 0, 255], 'yellow-4k.mp4': [255, 255, 0] };
    assert.deepEqual(thumbnails.map((t) => t.name), Object.keys(wanted));
    for (const t of thumbnails) {
      assert.ok(near(t.rgb, wanted[t.name]), `${t.name}: ${t.rgb}`);
      assert.equal(t.width, 320, t.name);
    }
    assert.deepEqual(thumbnails.map((t) => t.height), [240, 240, 240, 180]);
    const facts = await page.locator('.media-facts').allTextContents();
    assert.deepEqual(facts, ['Video · 0:02 · 320×240', 'Video · 0:02 · 320×240', 'Picture · 64×48', 'Video · 0:01 · 3840×2160']);

    let proxyStatus = null;
    await waitFor(async () => {
      proxyStatus = await rowStatus(page, 'yellow-4k.mp4');
      if (proxyStatus?.startsWith('No proxy')) throw new Error(proxyStatus);
      return proxyStatus === 'Proxy ready (1280×720)';
    }, { timeout: 240000, what: 'the proxy' }).catch((error) => {
      throw new Error(`${error.message} (${proxyStatus})`);
    });
    const rows = await ok('media_proxies');
    const media = (await readdir(path.join(root, 'media'))).find((name) => name.startsWith('yellow-4k'));
    assert.deepEqual(rows, [{ path: `media/${media}`, file: `.durira/proxies/${media}.mp4`, width: 1280, height: 720 }]);
    const [stream, ...others] = probeVideo(path.join(root, '.durira', 'proxies', `${media}.mp4`));
    assert.deepEqual([stream.codec_name, stream.width, stream.height, others.length], ['h264', 1280, 720, 0]);
    assert.deepEqual((await readdir(path.join(root, '.durira', 'proxies'))).filter((n) => n.endsWith('.part')), []);
    assert.equal(await page.locator('li[data-media-id][draggable="true"]').count(), 4);
  });

  test('an HEVC file goes through its conversion states to ready; a sound gets its peaks', async () => {
    const { page } = durira;
    // Every status text the HEVC row shows, as it changes.
    await page.evaluate(() => {
      globalThis.__statuses = [];
      new MutationObserver(() => {
        const row = [...document.querySelectorAll('li[data-media-id]')].find((r) => r.querySelector('.media-name').textContent === 'white.mkv');
        const text = row?.querySelector('.media-status')?.textContent ?? null;
        if (row !== undefined && globalThis.__statuses.at(-1) !== text) globalThis.__statuses.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await answerDialog([path.join(sources, 'white.mkv'), path.join(sources, 'tone.wav')]);
    await page.getByRole('button', { name: 'Import' }).first().click();
    await waitFor(async () => (await readThumbnails(page)).length === 6, { timeout: 30000, what: 'six rows' });
    await waitFor(async () => {
      const [white] = (await readThumbnails(page)).filter((t) => t?.name === 'white.mkv');
      return white !== undefined && white.rgb.every((v) => v > 200);
    }, { timeout: 120000, what: 'the converted file with its thumbnail' });
    const statuses = await page.evaluate(() => globalThis.__statuses);
    // The file waits (for as long as the row is shown before its turn), converts, then is ready and shows no status.
    const steps = statuses.slice(0, -1);
    assert.ok(steps.every((s) => s === 'Waiting to convert for editing' || /^Converting for editing( \d+%)?$/.test(s)), `${statuses}`);
    assert.ok(steps.some((s) => /^Converting for editing \d+%$/.test(s)), `${statuses}`);
    assert.equal(statuses.at(-1), null, `${statuses}`);
    assert.equal(await page.locator('li[data-media-id][draggable="true"]').count(), 6);
    const tone = (await readdir(path.join(root, 'media'))).find((name) => name.startsWith('tone'));
    await waitFor(() => puts.includes('media_put_peaks'), { timeout: 30000, what: 'the peaks' });
    const peaks = await durira.page.evaluate(async (p) => {
      const response = await fetch('/ipc/media_peaks', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ path: p }) });
      const bytes = new Uint8Array(await response.arrayBuffer());
      return { rate: bytes[0] | (bytes[1] << 8), windows: (bytes.length - 4) / 2, lowest: Math.min(...bytes.subarray(4)), highest: Math.max(...bytes.subarray(4)) };
    }, `media/${tone}`);
    // Three seconds at 100 windows a second of ffmpeg's sine, whose amplitude is 1/8: round(127 / 8) = 16 around 128.
    assert.deepEqual([peaks.rate, peaks.windows, peaks.lowest, peaks.highest], [100, 300, 112, 144]);
  });

  test('the reopened project shows its rows from the index and stores nothing again', async () => {
    const { page } = durira;
    await page.keyboard.press('Control+s');
    await waitFor(async () => !(await page.locator('.frame-unsaved').count()), { what: 'the save' });
    await page.getByRole('button', { name: 'Close project' }).click();
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    puts.length = 0;
    await page.getByRole('button', { name: /Colours/ }).click();
    const thumbnails = await waitFor(async () => {
      const read = await readThumbnails(page);
      return read.length === 6 && read.filter((t) => t !== null).length === 5 ? read : null;
    }, { timeout: 30000, what: 'the stored thumbnails' });
    assert.deepEqual(thumbnails.map((t) => t?.name ?? null), ['red.mp4', 'green.webm', 'blue.png', 'yellow-4k.mp4', 'white.mkv', null]);
    await waitFor(async () => (await rowStatus(page, 'yellow-4k.mp4')) === 'Proxy ready (1280×720)', { what: 'the listed proxy' });
    await new Promise((resolve) => setTimeout(resolve, 3000));
    assert.deepEqual(puts, []);
  });
});

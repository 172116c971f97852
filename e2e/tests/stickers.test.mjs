// The Stickers tab in the real program: the packs load and search, a sticker becomes a 2160 × 2160 PNG in
// media/ and a clip at scale 0.2 above all pictures in one undo step; drops with a bad payload are ignored;
// a coloured icon dropped on a lane keeps its colour in its file name and is drawn again in another.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startEditorProject } from '../lib/editor-project.mjs';
import { testClip } from '../lib/media.mjs';
import { waitFor } from '../lib/user-window.mjs';

const probe = (file) => JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-show_streams', file], { encoding: 'utf8' })).streams[0];

describe('stickers', () => {
  let opened, page, root;
  const saved = async () => {
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    return JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
  };
  const drop = (payload) => page.evaluate((text) => {
    const lanes = document.querySelector('.timeline-lanes');
    const box = lanes.getBoundingClientRect();
    const data = new DataTransfer();
    data.setData('application/x-durira-sticker', text);
    const at = { clientX: box.left + 300, clientY: box.top + 5, dataTransfer: data, bubbles: true, cancelable: true };
    lanes.dispatchEvent(new DragEvent('dragover', at));
    lanes.dispatchEvent(new DragEvent('drop', at));
  }, payload);

  before(async () => {
    opened = await startEditorProject({ project: 'Stickers', media: { 'clip.mp4': testClip(4, { sound: false }) } });
    ({ page, root } = opened);
    await waitFor(async () => (await saved()).sequences[0].tracks.some((t) => t.clips.length === 1), { what: 'the added clip' });
  });

  after(() => opened?.close());

  test('a sticker found by its emoji becomes a 2160 × 2160 PNG and a clip at scale 0.2 on a new top track, one undo step', async () => {
    await page.getByRole('tab', { name: 'Stickers' }).click();
    const cards = page.getByRole('list', { name: 'Stickers' });
    await cards.waitFor({ timeout: 30000 });
    // Cards near the view draw their pictures.
    await waitFor(async () => (await cards.locator('img.sticker-picture').count()) > 0, { timeout: 30000, what: 'the card pictures' });

    const search = page.getByRole('searchbox', { name: 'Search stickers' });
    await search.fill('waving');
    const names = await cards.getByRole('button', { name: /^Add / }).evaluateAll((all) => all.slice(0, 3).map((b) => b.getAttribute('aria-label')));
    assert.deepEqual(names, ['Add waving hand', 'Add black flag', 'Add white flag']);
    await search.fill('👋');
    assert.deepEqual(await cards.getByRole('button', { name: /^Add / }).evaluateAll((all) => all.map((b) => b.getAttribute('aria-label'))), ['Add waving hand']);

    const before = await saved();
    await cards.getByRole('button', { name: 'Add waving hand' }).click();
    await waitFor(async () => /^Added waving hand at /.test(await page.locator('.library-status').textContent()), { timeout: 30000, what: 'the status' });
    const document = await saved();
    const media = document.media.find((m) => m.path.startsWith('media/waving hand'));
    assert.ok(media, document.media.map((m) => m.path).join(', '));
    assert.match(media.path, /\.png$/);
    const file = path.join(root, media.path);
    assert.deepEqual((await readFile(file)).subarray(0, 8), Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]));
    const stream = probe(file);
    assert.deepEqual([stream.codec_name, stream.width, stream.height], ['png', 2160, 2160]);

    // The video track is occupied at the playhead, so the sticker gets a new video track above it.
    const tracks = document.sequences[0].tracks;
    assert.equal(tracks.length, before.sequences[0].tracks.length + 1);
    assert.deepEqual([tracks[0].kind, tracks[0].name], ['video', 'Video 2']);
    assert.deepEqual(tracks[0].clips.map((c) => [c.kind, c.mediaId, c.stream, c.start, c.values.scale]), [['media', media.id, 'video', 0, [0.2, 0.2]]]);
    await waitFor(async () => (await page.locator('.timeline-clip-selected').count()) === 1, { what: 'the sticker clip selected' });

    await page.getByRole('button', { name: 'Recent' }).click();
    assert.deepEqual(await cards.getByRole('button', { name: /^Add / }).evaluateAll((all) => all.map((b) => b.getAttribute('aria-label'))), ['Add waving hand']);

    await page.keyboard.press('Control+z');
    const undone = await saved();
    assert.deepEqual(undone.sequences[0].tracks.map((t) => t.name), before.sequences[0].tracks.map((t) => t.name));
  });

  test('drops with a malformed payload or colour are ignored; a coloured icon keeps its colour in its file name and takes another', async () => {
    const count = async () => (await readdir(path.join(root, 'media'))).length;
    const files = await count();
    const clips = (await saved()).sequences[0].tracks.flatMap((t) => t.clips).length;
    for (const bad of ['not json', '{"id":"lucide:Hand","colour":"#ffffff"}', '{"id":"lucide:hand","colour":"red"}', '{"id":"1F44B"}']) await drop(bad);
    await page.waitForTimeout(1500);
    assert.equal(await count(), files);
    assert.equal((await saved()).sequences[0].tracks.flatMap((t) => t.clips).length, clips);

    await drop(JSON.stringify({ id: 'lucide:a-arrow-down', colour: '#FF000080' }));
    await waitFor(async () => (await saved()).media.some((m) => m.path.includes('a arrow down icon')), { timeout: 30000, what: 'the dropped icon' });
    const document = await saved();
    const media = document.media.find((m) => m.path.includes('a arrow down icon'));
    assert.match(media.path, /^media\/a arrow down icon #ff000080(-[0-9a-f]{12})?\.png$/);
    const stream = probe(path.join(root, media.path));
    assert.deepEqual([stream.width, stream.height], [2160, 2160]);
    const clip = document.sequences[0].tracks.flatMap((t) => t.clips).find((c) => c.mediaId === media.id);
    assert.deepEqual(clip.values.scale, [0.2, 0.2]);
    assert.ok(Math.abs(clip.start - 300 / 2) <= 1, `the icon starts at ${clip.start}`);

    // The dropped icon is the chosen clip: the tab offers to draw it again in the colour field's colour.
    await waitFor(async () => (await page.locator('.timeline-clip-selected').count()) === 1, { what: 'the icon selected' });
    await page.getByRole('textbox', { name: 'Icon colour' }).fill('#00cc66');
    await page.getByRole('button', { name: 'Make the chosen a arrow down icon this colour' }).click();
    await waitFor(async () => (await page.locator('.library-status').textContent()) === 'The a arrow down icon is now #00cc66.', { timeout: 30000, what: 'the recolour' });
    const recoloured = await saved();
    const green = recoloured.media.find((m) => m.path.includes('a arrow down icon #00cc66'));
    assert.ok(green, recoloured.media.map((m) => m.path).join(', '));
    const moved = recoloured.sequences[0].tracks.flatMap((t) => t.clips).find((c) => c.id === clip.id);
    assert.deepEqual([moved.mediaId, moved.start, moved.values.scale], [green.id, clip.start, [0.2, 0.2]]);
  });
});

// The handles on the timeline's clips, in the real program with real imported media: dragging a
// sound clip's volume line and its fade handle, and a keyframe diamond; each drag is one undo step
// and changes the document as it says in the status line.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startEditorProject } from '../lib/editor-project.mjs';
import { drawnShare } from '../lib/laneCanvas.mjs';
import { testClip } from '../lib/media.mjs';
import { waitFor } from '../lib/user-window.mjs';

const LANE = 48;

describe('the timeline clip handles', () => {
  let opened;
  let root;
  let page;
  const status = () => page.locator('.timeline-status').textContent();
  const saved = async () => {
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    return JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
  };
  const savedClip = async (stream) => (await saved()).sequences[0].tracks.flatMap((t) => t.clips).find((c) => c.stream === stream);
  const block = (stream) => page.locator(`.timeline-lane[data-track-id$="${stream === 'video' ? 'video-1' : 'audio-1'}"] .timeline-clip`).first();
  // Presses at a point, moves there by dx and dy in four steps, and releases.
  const dragFrom = async (x, y, dx, dy) => {
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let step = 1; step <= 4; step += 1) await page.mouse.move(x + (dx * step) / 4, y + (dy * step) / 4);
    await page.mouse.up();
  };
  // A drop of the type and data at a frame on a lane (0 video, 1 sound, counted from the top).
  const drop = (type, data, frame, lane) => page.evaluate(({ type, data, frame, lane, height }) => {
    const lanes = document.querySelector('.timeline-lanes');
    const box = lanes.getBoundingClientRect();
    const transfer = new DataTransfer();
    transfer.setData(type, data);
    const at = { clientX: box.left + frame * 2, clientY: box.top + lane * height + height / 2, dataTransfer: transfer, bubbles: true, cancelable: true };
    lanes.dispatchEvent(new DragEvent('dragover', at));
    lanes.dispatchEvent(new DragEvent('drop', at));
  }, { type, data, frame, lane, height: LANE });
  const centre = async (locator) => {
    const box = await locator.boundingBox();
    return [box.x + box.width / 2, box.y + box.height / 2];
  };

  before(async () => {
    opened = await startEditorProject({ project: 'Handles', media: { 'clip.mp4': testClip(2.5) } });
    ({ page, root } = opened);
    const streams = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-show_streams', path.join(opened.sources, 'clip.mp4')], { encoding: 'utf8' })).streams;
    assert.deepEqual(streams.map((s) => s.codec_type), ['video', 'audio']);
    await block('audio').waitFor();
  });

  after(() => opened?.close());

  test('dragging a sound clip\'s volume line sets its volume in one undo step', async () => {
    const box = await block('audio').boundingBox();
    // At unity the line is 0.8 of the way up its 30 pixels below the name strip: 21 pixels into the lane.
    const lineY = box.y - 1 + 21;
    await page.mouse.move(box.x + box.width / 2, lineY);
    assert.equal(await page.locator('.timeline-lanes').evaluate((lanes) => lanes.style.cursor), 'ns-resize');
    await dragFrom(box.x + box.width / 2, lineY, 0, 6);
    assert.equal(await status(), 'Volume −12.0 dB.');
    const clip = await savedClip('audio');
    assert.ok(Math.abs(clip.values.volume[0] - 10 ** (-12 / 20)) < 1e-9, JSON.stringify(clip.values));
    assert.equal((await savedClip('video')).values.volume, undefined);

    // The lowered line, dragged back up, snaps to unity.
    await dragFrom(box.x + box.width / 2, lineY + 6, 0, -6);
    assert.equal((await savedClip('audio')).values.volume?.[0] ?? 1, 1);
    await page.keyboard.press('Control+z');
    assert.ok(Math.abs((await savedClip('audio')).values.volume[0] - 10 ** (-12 / 20)) < 1e-9);
    await page.keyboard.press('Control+z');
    assert.equal((await savedClip('audio')).values.volume?.[0] ?? 1, 1);
  });

  test('dragging a fade handle makes a fade of that length; back to its edge removes it', async () => {
    const handle = block('audio').locator('.timeline-fade-handle[data-fade="in"]');
    const [x, y] = await centre(handle);
    // 30 pixels at 2 pixels a frame: a 15-frame fade, half a second at 30 frames a second.
    await dragFrom(x, y, 30, 0);
    assert.equal(await status(), 'Fade in: 0.5 s.');
    assert.deepEqual((await savedClip('audio')).transitionIn, { type: 'fade', duration: 15, params: {} });
    assert.equal((await savedClip('video')).transitionIn, null);

    const [x2, y2] = await centre(handle);
    await dragFrom(x2, y2, -60, 0);
    assert.equal(await status(), 'No fade in.');
    assert.equal((await savedClip('audio')).transitionIn, null);
    await page.keyboard.press('Control+z');
    assert.equal((await savedClip('audio')).transitionIn.duration, 15);
    await page.keyboard.press('Control+z');
    assert.equal((await savedClip('audio')).transitionIn, null);
  });

  test('dragging a keyframe diamond moves the keyframes at its frame, and the playhead and the choice follow', async () => {
    const video = block('video');
    // The playhead to frame 20, on the clip, which is then selected; the inspector keys a position there.
    await page.getByRole('button', { name: 'Go to a time' }).click();
    await page.getByRole('textbox', { name: 'Go to a time' }).fill('0:00:20');
    await page.getByRole('textbox', { name: 'Go to a time' }).press('Enter');
    await video.click({ position: { x: 20 * 2 + 1, y: 30 } });
    await page.getByRole('button', { name: 'Add a position keyframe at the playhead' }).click();
    const diamond = video.locator('.timeline-keyframe[data-keyframe="20"]');
    await diamond.waitFor();
    const [x, y] = await centre(diamond);
    await dragFrom(x, y, 20, 0);
    await video.locator('.timeline-keyframe[data-keyframe="30"]').waitFor();
    const frames = (await savedClip('video')).keyframes.position.map((k) => k.frame);
    assert.deepEqual(frames, [30]);
    assert.match(await page.getByRole('button', { name: 'Go to a time' }).textContent(), /^00:01:00 \//);

    // The moved keyframe is still the chosen one: Delete takes it away, not the clip.
    await page.keyboard.press('Delete');
    await video.locator('.timeline-keyframe').first().waitFor({ state: 'detached' });
    assert.equal((await savedClip('video')).keyframes.position, undefined);
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    assert.deepEqual((await savedClip('video')).keyframes.position.map((k) => k.frame), [20]);
  });

  test('a transition dropped on a clip is marked as used; the chosen marker draws its line across the lanes', async () => {
    const box = await page.locator('.timeline-lanes').boundingBox();
    await drop('application/x-durira-transition', 'dissolve', 60, 0);
    assert.equal((await savedClip('video')).transitionOut.type, 'dissolve');
    const marks = JSON.parse(await page.evaluate(() => localStorage.getItem('durira:transitions')));
    assert.equal(marks.recent[0], 'dissolve');

    await page.locator('.timeline-lanes').click({ position: { x: 200 * 2, y: LANE / 2 } });
    await page.keyboard.press('m');
    const line = page.locator('.timeline-marker-line');
    await line.waitFor();
    const drawn = await line.boundingBox();
    // At the playhead, still on the keyframe's frame 30.
    assert.equal(Math.round(drawn.x - box.x), 30 * 2);
    assert.ok(drawn.height >= 2 * LANE, `${drawn.height}`);
    // A press on a clip clears the choice, and the line goes with it.
    await block('video').click({ position: { x: 5 * 2, y: 30 } });
    await line.waitFor({ state: 'detached' });
    await page.keyboard.press('Control+z');
    await page.keyboard.press('Control+z');
    assert.equal((await savedClip('video')).transitionOut, null);
  });

  test('a text look dropped on a lane adds its text clip there, selected, and marks the look used; an unknown look is refused', async () => {
    await page.getByRole('tab', { name: 'Text', exact: true }).click();
    const key = await page.locator('canvas[data-look]').first().getAttribute('data-look');
    await drop('application/x-durira-text', key, 100, 0);
    const text = page.locator('.timeline-clip-text');
    await text.waitFor();
    assert.equal(await text.getAttribute('aria-pressed'), 'true');
    const clips = (await saved()).sequences[0].tracks.flatMap((t) => t.clips).filter((c) => c.kind === 'text');
    assert.deepEqual(clips.map((c) => [c.start, c.style.preset]), [[100, key]]);
    assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('durira:text'))).recent[0], key);

    await drop('application/x-durira-text', 'no-such-look', 200, 0);
    assert.equal(await status(), 'That is not a text look this version knows, so nothing was added.');
    await page.keyboard.press('Control+z');
    await text.waitFor({ state: 'detached' });
  });

  test('a compound clip shows its icon and the filmstrip of the video inside it', async () => {
    const video = block('video');
    await video.click({ position: { x: 40 * 2, y: 30 } });
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.keyboard.press('Alt+g');
    const compound = page.locator('.timeline-clip-compound');
    await compound.waitFor();
    await compound.locator('.timeline-clip-badge[title="Compound clip"]').waitFor();
    // The lane canvas has drawn frames over nearly all of the compound clip's content area.
    await waitFor(async () => (await drawnShare(page, '.timeline-clip-compound')) > 0.9, { timeout: 60000, what: 'the filmstrip inside the compound clip' });
    // The preview draws the compound clip too, before its inside has a picture, without failing.
    assert.deepEqual(errors, []);
    await page.keyboard.press('Control+z');
    await block('video').waitFor();
  });
});

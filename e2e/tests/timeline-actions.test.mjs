// The timeline's actions in the real program with a real imported video: S splits at the playhead,
// the clip, track and lane menus act, F2 renames in its popover, in and out points extract, refusals
// show their sentences on the status line, and each action is one undo step.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startEditorProject } from '../lib/editor-project.mjs';
import { testClip } from '../lib/media.mjs';
import { waitFor } from '../lib/user-window.mjs';

const ZOOM = 2;

// Every clip block as [start, length] in frames at the initial zoom, lane by lane from the top.
const blocks = (page) => page.evaluate((zoom) => {
  const lanes = document.querySelector('.timeline-lanes').getBoundingClientRect();
  return [...document.querySelectorAll('.timeline-clip')].map((element) => {
    const box = element.getBoundingClientRect();
    return { top: Math.round(box.top), start: Math.round((box.left - lanes.left) / zoom), length: Math.round(box.width / zoom) };
  }).sort((a, b) => a.top - b.top || a.start - b.start).map((b) => [b.start, b.length]);
}, ZOOM);

describe('the timeline actions', () => {
  let opened;
  let page;
  let root;
  const status = () => page.locator('.timeline-status').textContent();
  const lanesBox = () => page.locator('.timeline-lanes').boundingBox();
  // A point on a lane (0 video, 1 sound) at a frame.
  const at = async (frame, lane) => {
    const box = await lanesBox();
    return { x: box.x + frame * ZOOM + 0.5, y: box.y + lane * 48 + 24 };
  };
  const click = async (frame, lane, options = {}) => {
    const p = await at(frame, lane);
    await page.mouse.click(p.x, p.y, options);
  };
  const choose = async (frame, lane, ...path) => {
    await click(frame, lane, { button: 'right' });
    for (const name of path) await page.getByRole('menu').last().locator('[role^="menuitem"]', { hasText: name }).first().click();
  };
  const goTo = async (text) => {
    await page.getByRole('button', { name: 'Go to a time' }).click();
    const field = page.getByRole('textbox', { name: 'Go to a time' });
    await field.fill(text);
    await field.press('Enter');
  };
  const savedClips = async () => {
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    const document = JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
    return document.sequences[0].tracks.map((t) => t.clips);
  };

  before(async () => {
    opened = await startEditorProject({ project: 'Actions', media: { 'clip.mp4': testClip(2.5) } });
    ({ page, root } = opened);
    const streams = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-show_streams', path.join(opened.sources, 'clip.mp4')], { encoding: 'utf8' })).streams;
    assert.deepEqual(streams.map((s) => s.codec_type), ['video', 'audio']);
    await waitFor(async () => (await blocks(page)).length === 2, { what: 'the added clips' });
  });

  after(() => opened?.close());

  test('S splits the linked pair at the playhead in one undo step; outside every clip it says why not', async () => {
    await goTo('1');
    await page.keyboard.press('s');
    assert.deepEqual(await blocks(page), [[0, 30], [30, 45], [0, 30], [30, 45]]);
    const tracks = await savedClips();
    assert.equal(tracks[0][1].linkGroup, tracks[1][1].linkGroup);
    assert.notEqual(tracks[0][1].linkGroup, tracks[0][0].linkGroup);
    await page.keyboard.press('Control+z');
    assert.deepEqual(await blocks(page), [[0, 75], [0, 75]]);

    await goTo('5');
    await page.keyboard.press('s');
    assert.equal(await status(), 'Put the playhead inside a clip to split it.');
    assert.deepEqual(await blocks(page), [[0, 75], [0, 75]]);
  });

  test('with nothing selected, copying and the clip commands say what to select', async () => {
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+c');
    assert.equal(await status(), 'Select clips to copy them.');
    await page.keyboard.press('Shift+e');
    assert.equal(await status(), 'Select a clip first: click it, or drag across the lanes.');
    await page.keyboard.press('Alt+g');
    assert.equal(await status(), 'Select the clips to group first.');
  });

  test('the clip menu duplicates, labels and switches off, each one undo step', async () => {
    await choose(20, 0, 'Duplicate');
    assert.deepEqual(await blocks(page), [[0, 75], [75, 75], [0, 75], [75, 75]]);
    assert.equal(await status(), 'Duplicated 2 clips.');
    await page.keyboard.press('Control+z');
    assert.deepEqual(await blocks(page), [[0, 75], [0, 75]]);

    await choose(20, 0, 'Colour label', 'Teal');
    assert.deepEqual((await savedClips()).map((clips) => clips[0].label), ['teal', null]);

    await choose(20, 0, 'Enabled');
    assert.equal(await status(), 'Switched off: it stays on the timeline, but is neither drawn nor heard. Shift+E switches it on.');
    assert.deepEqual((await savedClips()).map((clips) => clips[0].enabled), [false, false]);
    await page.keyboard.press('Control+z');
    assert.deepEqual((await savedClips()).map((clips) => clips[0].enabled), [true, true]);
    await page.keyboard.press('Control+z');
    assert.deepEqual((await savedClips()).map((clips) => clips[0].label), [null, null]);
  });

  test('F2 renames the selected clip in its popover', async () => {
    await click(20, 0);
    await page.keyboard.press('F2');
    const popover = page.getByRole('dialog', { name: 'Rename clip' });
    await popover.getByRole('textbox', { name: 'Name' }).fill('  Opening shot  ');
    await popover.getByRole('textbox', { name: 'Name' }).press('Enter');
    await popover.waitFor({ state: 'detached' });
    assert.equal((await savedClips())[0][0].name, 'Opening shot');
  });

  test('a locked track refuses edits with its sentence and keeps the document', async () => {
    await page.getByRole('button', { name: 'Video 1 track menu' }).click();
    await page.getByRole('menu').locator('[role^="menuitem"]', { hasText: 'Locked' }).click();
    await click(20, 0);
    const before = await savedClips();
    await page.keyboard.press('Shift+e');
    assert.equal(await status(), 'That track is locked. Unlock it to edit it.');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Control+c');
    assert.equal(await status(), 'Select clips to copy them.');
    await click(20, 0);
    await page.keyboard.press('Delete');
    assert.equal(await status(), 'That track is locked. Unlock it to edit it.');
    assert.deepEqual(await savedClips(), before);
    // The sound clip's track is not locked, but splitting it splits its linked video too.
    await goTo('1');
    await choose(20, 1, 'Split at the playhead');
    assert.equal(await status(), 'That track is locked. Unlock it to edit it.');
    assert.deepEqual(await blocks(page), [[0, 75], [0, 75]]);
    await page.getByRole('button', { name: 'Unlock Video 1' }).click();
  });

  test('in and out points from the keys and the lane menu; extract closes the gap in one undo step', async () => {
    await choose(100, 0, 'Set the in point here');
    assert.equal(await status(), 'In point at 00:03:10.');
    await goTo('0:0:10');
    await page.keyboard.press('i');
    assert.equal(await status(), 'In point at 00:00:10.');
    await goTo('0:1:10');
    await page.keyboard.press('o');
    assert.equal(await status(), 'Out point at 00:01:10.');
    await choose(100, 0, 'Extract in to out');
    assert.equal(await status(), 'Extracted 00:00:10 to 00:01:10: what followed moved up.');
    assert.deepEqual(await blocks(page), [[0, 10], [10, 35], [0, 10], [10, 35]]);
    await page.keyboard.press('Control+z');
    assert.deepEqual(await blocks(page), [[0, 75], [0, 75]]);
    // Extracting cleared the out point.
    await page.keyboard.press(';');
    assert.equal(await status(), 'Set an in point (I) and an out point (O) first.');
  });

  test('M marks the playhead, F2 names the chosen marker in its popover, Shift+arrows step to it, Delete removes it', async () => {
    await goTo('0:0:20');
    await page.keyboard.press('m');
    assert.equal(await status(), 'Marker added at 00:00:20. F2 names it.');
    await page.keyboard.press('F2');
    const popover = page.getByRole('dialog', { name: 'Marker 00:00:20' });
    await popover.getByRole('textbox', { name: 'Name' }).fill('Beat');
    await popover.getByRole('radio', { name: 'Green' }).click();
    await popover.getByRole('button', { name: 'Done' }).click();
    await popover.waitFor({ state: 'detached' });
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    let document = JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
    assert.deepEqual(document.sequences[0].markers.map((m) => [m.frame, m.label, m.colour]), [[20, 'Beat', 'success']]);
    await page.keyboard.press('Home');
    await page.keyboard.press('Shift+ArrowDown');
    assert.equal(await status(), 'Beat (marker, 00:00:20). F2 renames it.');
    await page.keyboard.press('Shift+ArrowDown');
    assert.equal(await status(), 'No marker after the playhead.');
    await page.keyboard.press('Delete');
    assert.deepEqual(await blocks(page), [[0, 75], [0, 75]]);
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    document = JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
    assert.deepEqual(document.sequences[0].markers, []);
  });

  test("a transition dropped near a clip's start goes on that edge with its default length", async () => {
    await page.evaluate(({ frame, zoom }) => {
      const lanes = document.querySelector('.timeline-lanes');
      const box = lanes.getBoundingClientRect();
      const transfer = new DataTransfer();
      transfer.setData('application/x-durira-transition', 'dissolve');
      const at = { clientX: box.left + frame * zoom + 1, clientY: box.top + 24, dataTransfer: transfer, bubbles: true, cancelable: true };
      lanes.dispatchEvent(new DragEvent('dragover', at));
      lanes.dispatchEvent(new DragEvent('drop', at));
    }, { frame: 3, zoom: ZOOM });
    assert.equal(await status(), 'Dissolve at the start of the clip at 00:00:00, 15 frames.');
    assert.deepEqual((await savedClips())[0][0].transitionIn, { type: 'dissolve', duration: 15, params: {} });
    await page.keyboard.press('Control+z');
    assert.equal((await savedClips())[0][0].transitionIn, null);
  });
});

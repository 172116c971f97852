// The preview of the real program with real media: the canvas shows the playhead's frame as the
// compositor draws it, Space plays at the sequence's rate and a pause settles on the frame shown, a loop
// returns to its start, a canvas drag moves a clip with snapping as one undo step, crop and mask handles
// change the document, a title is typed into on the canvas, and sync recording hears the sound's onsets
// beside the painted frames.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { startEditorProject } from '../lib/editor-project.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const RED = [255, 0, 0];
const GREEN = [0, 255, 0];
const BLUE = [0, 0, 255];
const near = (rgb, want, tolerance = 40) => rgb.every((v, i) => Math.abs(v - want[i]) <= tolerance);
const colourAt = (frame) => (frame < 30 ? RED : frame < 60 ? GREEN : BLUE);

// The preview canvas's automation hooks, read in the page.
const hooks = (page, read) => page.evaluate(read, null);
const previewState = (page) => hooks(page, () => {
  const h = document.querySelector('.preview-canvas canvas')?.duriraPreview;
  return h === undefined ? null : { frame: h.frame, state: h.state, settled: h.settled, renderer: h.renderer };
});

// The preview's pixels sampled on a 5 × 5 grid of the canvas, as fractions of its size.
const GRID = [0.1, 0.3, 0.5, 0.7, 0.9];
const previewSamples = (page) => page.evaluate(async (grid) => {
  const h = document.querySelector('.preview-canvas canvas').duriraPreview;
  const image = await h.capture();
  return grid.flatMap((fy) => grid.map((fx) => {
    const at = (Math.floor(fy * image.height) * image.width + Math.floor(fx * image.width)) * 4;
    return [image.data[at], image.data[at + 1], image.data[at + 2]];
  }));
}, GRID);

describe('the preview', () => {
  let opened;
  let root;
  let page;
  const saved = async () => {
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    return JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
  };
  const videoClip = async () => (await saved()).sequences[0].tracks.flatMap((t) => t.clips).find((c) => c.stream === 'video');
  const settled = () => waitFor(async () => (await previewState(page))?.settled === true, { timeout: 30000, what: 'a settled preview' });
  const centre = async () => (await previewSamples(page))[12];

  before(async () => {
    // One second each of red, green and blue at 30 frames a second, with a tone under it.
    const colour = (name) => ['-f', 'lavfi', '-i', `color=c=${name}:size=320x240:rate=30:duration=1`];
    const colours = [
      ...colour('red'), ...colour('lime'), ...colour('blue'), '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000:duration=3',
      '-filter_complex', '[0][1][2]concat=n=3:v=1:a=0[v]', '-map', '[v]', '-map', '3', '-c:v', 'libx264', '-g', '15', '-pix_fmt', 'yuv420p', '-c:a', 'aac',
    ];
    opened = await startEditorProject({ project: 'Preview', media: { 'colours.mp4': colours } });
    ({ page, root } = opened);
  });

  after(() => opened?.close());

  test("the canvas shows the playhead's frame as the compositor draws it, on WebGL", async () => {
    await settled();
    assert.equal((await previewState(page)).renderer, 'webgl');
    assert.ok(near(await centre(), RED), `${await centre()}`);
    await page.getByRole('button', { name: 'Go to the end' }).click();
    await settled();
    assert.equal((await previewState(page)).frame, 89);
    const shown = await previewSamples(page);
    assert.ok(near(shown[12], BLUE), `${shown[12]}`);

    // The same frame drawn by a compositor of its own over the saved document.
    const project = await saved();
    await page.evaluate(await pageScript('renderEntry.ts'));
    const drawn = await page.evaluate(async ({ project, grid }) => {
      const opened = await globalThis.__render.openFrames(project, project.sequences[0].id, { resolution: 0.25 });
      try {
        const image = await opened.frames.pixels(89);
        return grid.flatMap((fy) => grid.map((fx) => {
          const at = (Math.floor(fy * image.height) * image.width + Math.floor(fx * image.width)) * 4;
          return [image.data[at], image.data[at + 1], image.data[at + 2]];
        }));
      } finally {
        await opened.close();
      }
    }, { project, grid: GRID });
    drawn.forEach((rgb, i) => assert.ok(near(rgb, shown[i], 24), `sample ${i}: preview ${shown[i]}, compositor ${rgb}`));
  });

  test('Space plays at the sequence rate; a pause settles on the frame it shows', async () => {
    await page.getByRole('button', { name: 'Go to the start' }).click();
    await settled();
    await page.locator('.preview-region').focus();
    await page.keyboard.press('Space');
    await waitFor(async () => (await previewState(page)).state === 'playing', { timeout: 20000, what: 'playing' });
    const started = Date.now();
    const first = (await previewState(page)).frame;
    await page.waitForTimeout(1000);
    const later = (await previewState(page)).frame;
    const seconds = (Date.now() - started) / 1000;
    await page.keyboard.press('k');
    await settled();
    const rate = (later - first) / seconds;
    assert.ok(rate > 20 && rate < 40, `played ${later - first} frames in ${seconds} s`);
    const { frame } = await previewState(page);
    assert.ok(frame > first, `paused at ${frame}`);
    assert.ok(near(await centre(), colourAt(frame)), `frame ${frame} shows ${await centre()}`);
  });

  test('a loop returns to its start', async () => {
    await page.getByRole('button', { name: 'Go to the end' }).click();
    for (let i = 0; i < 10; i += 1) await page.getByRole('button', { name: 'Back a frame' }).click();
    await page.getByRole('button', { name: 'Loop' }).click();
    await page.getByRole('button', { name: 'Play', exact: true }).click();
    await waitFor(async () => {
      const state = await previewState(page);
      return state.state === 'playing' && state.frame < 30;
    }, { timeout: 20000, what: 'playing again from the start' });
    await page.getByRole('button', { name: 'Pause' }).click();
    await page.getByRole('button', { name: 'Stop looping' }).click();
    await settled();
  });

  test('a canvas drag moves the clip with snapping as one undo step; crop handles change the document', async () => {
    await page.getByRole('button', { name: 'Go to the start' }).click();
    await settled();
    const { width: W, height: H } = (await saved()).sequences[0];
    // Choosing the clip first: the panel's head gains its crop button, and the canvas settles in place.
    const first = await page.locator('.preview-canvas').boundingBox();
    await page.mouse.click(first.x + first.width / 2, first.y + first.height / 2);
    await page.getByRole('button', { name: 'Crop on the canvas' }).waitFor();
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const region = await page.locator('.preview-canvas').boundingBox();
    const scale = region.width / W;
    // The 4:3 picture fills the frame's height, so its left edge lies at (W − 4H/3) / 2. Dragging it to
    // 3 frame pixels right of the 5 % safe line makes it snap onto the line.
    const pictureWidth = (4 * H) / 3;
    const left = (W - pictureWidth) / 2;
    const by = left - 0.05 * W - 3;
    const x = region.x + region.width / 2;
    const y = region.y + region.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    for (let step = 1; step <= 5; step += 1) await page.mouse.move(x - (by * scale * step) / 5, y);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const guidesShown = await page.locator('.preview-snap-safe').count();
    await page.mouse.up();
    const moved = await videoClip();
    assert.ok(guidesShown >= 1, `the safe guide is shown (${JSON.stringify(moved.values)})`);
    assert.ok(Math.abs(moved.values.position[0] - -(by + 3) / W) < 1e-9, `${moved.values.position}`);
    assert.ok(Math.abs(moved.values.position[1]) < 1e-9, `${moved.values.position}`);
    await page.keyboard.press('Control+z');
    assert.equal((await videoClip()).values.position, undefined);

    // Crop the left edge in by dragging its handle a quarter of the picture to the right.
    await page.mouse.click(x, y);
    await page.getByRole('button', { name: 'Crop on the canvas' }).click();
    const handle = page.getByRole('button', { name: 'Drag the left edge to crop' });
    const box = await handle.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + (pictureWidth * scale) / 4, box.y + box.height / 2, { steps: 4 });
    await page.mouse.up();
    const cropped = await videoClip();
    assert.ok(Math.abs(cropped.values.crop[0] - 0.25) < 0.03, `${cropped.values.crop}`);
    assert.deepEqual(cropped.values.crop.slice(1), [0, 0, 0]);
    await page.keyboard.press('Control+z');
    assert.equal((await videoClip()).values.crop, undefined);
  });

  test("a mask moves and sizes on the canvas, following the layer, one edit a drag", async () => {
    await page.getByRole('button', { name: 'Go to the start' }).click();
    await settled();
    const { width: W, height: H } = (await saved()).sequences[0];
    const region = await page.locator('.preview-canvas').boundingBox();
    await page.mouse.click(region.x + region.width / 2, region.y + region.height / 2);
    const inspector = page.locator('section[aria-label="Inspector"]');
    await inspector.getByRole('tab', { name: 'Look' }).click();
    await inspector.getByRole('button', { name: 'Mask', exact: true }).click();
    await inspector.getByRole('combobox', { name: 'Shape' }).click();
    await page.getByRole('option', { name: 'Circle', exact: true }).click();
    const chosen = (await videoClip()).mask;
    assert.equal(chosen.type, 'circle');
    await page.getByRole('button', { name: 'Move the mask on the canvas' }).click();
    await page.getByRole('button', { name: 'Done moving the mask' }).waitFor();

    // The 4:3 picture is H × 4H/3 in the frame; moving the mask's middle 400 frame pixels right moves
    // its centre by 400 / (4H/3) of the layer.
    // The panel's layout settles as the inspector fills, so the canvas's scale is read at each drag.
    const drag = async (name, dx, dy) => {
      const scale = (await page.locator('.preview-canvas').boundingBox()).width / W;
      const box = await page.getByRole('button', { name, exact: true }).boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + dx * scale, y + dy * scale, { steps: 4 });
      await page.mouse.up();
    };
    await drag('Drag to move the mask', 400, 0);
    const moved = (await videoClip()).mask;
    assert.ok(Math.abs(moved.params.x - (0.5 + 400 / ((4 * H) / 3))) < 0.01, JSON.stringify(moved.params));
    assert.ok(Math.abs(moved.params.y - 0.5) < 0.01, JSON.stringify(moved.params));
    await settled();
    // The circle (0.6 of the frame's height across) left the middle and covers the point 384 px right of it.
    const shown = await previewSamples(page);
    assert.ok(near(shown[12], [0, 0, 0]) && near(shown[13], RED), `middle ${shown[12]}, right ${shown[13]}`);

    // The size handle sits on the circle's edge: dragging it 108 frame pixels out adds 0.2 of the height.
    await drag('Drag to size the mask', 108, 0);
    const sized = (await videoClip()).mask;
    assert.ok(Math.abs(sized.params.size - 0.8) < 0.01, JSON.stringify(sized.params));
    await page.keyboard.press('Control+z');
    assert.deepEqual((await videoClip()).mask, moved);
    await page.keyboard.press('Control+z');
    assert.deepEqual((await videoClip()).mask, chosen);
    await page.locator('.preview-region').press('Escape');
    await page.getByRole('button', { name: 'Move the mask on the canvas' }).waitFor();
    await page.keyboard.press('Control+z');
    assert.equal((await videoClip()).mask, null);
  });

  test('sync recording notes the sound onsets and the painted frames on one clock', async () => {
    await page.getByRole('button', { name: 'Go to the start' }).click();
    await settled();
    await page.evaluate(() => document.querySelector('.preview-canvas canvas').duriraPreview.startSyncRecord());
    await page.getByRole('button', { name: 'Play', exact: true }).click();
    await waitFor(async () => (await previewState(page)).frame >= 45, { timeout: 30000, what: 'a second and a half played' });
    await page.getByRole('button', { name: 'Pause' }).click();
    const record = await page.evaluate(() => document.querySelector('.preview-canvas canvas').duriraPreview.stopSyncRecord());
    await settled();
    assert.ok(record.onsets.length >= 1, JSON.stringify(record.onsets));
    assert.ok(record.frames.length >= 10, `${record.frames.length} frames`);
    for (let i = 1; i < record.frames.length; i += 1) {
      assert.ok(record.frames[i].frame > record.frames[i - 1].frame && record.frames[i].at > record.frames[i - 1].at, JSON.stringify(record.frames.slice(i - 1, i + 1)));
    }
    // The tone starts with frame 0: the first painted frame's time, less its place, is the onset's.
    const first = record.frames[0];
    const offset = first.at - first.frame / 30 - record.onsets[0];
    assert.ok(Math.abs(offset) < 0.15, `picture ${first.at} for frame ${first.frame}, sound onset ${record.onsets[0]}`);
  });

  test('a double click on a title types into it on the canvas; Enter commits one edit, Escape cancels', async () => {
    await page.getByRole('button', { name: 'Go to the start' }).click();
    await page.getByRole('tab', { name: 'Text', exact: true }).click();
    await page.getByRole('button', { name: 'Add Plain text' }).first().click();
    const textClip = async () => (await saved()).sequences[0].tracks.flatMap((t) => t.clips).find((c) => c.kind === 'text');
    await waitFor(async () => (await textClip()) !== undefined, { what: 'the text clip' });
    await settled();
    const region = await page.locator('.preview-canvas').boundingBox();
    await page.mouse.dblclick(region.x + region.width / 2, region.y + region.height / 2);
    const editor = page.getByRole('textbox', { name: "The text's words" });
    await editor.waitFor();
    const box = await editor.boundingBox();
    assert.ok(box.width >= 120 && box.height >= 40, JSON.stringify(box));
    // All its text is selected, so typing replaces it; Shift+Enter starts a new line.
    await page.keyboard.type('Hello');
    await page.keyboard.press('Shift+Enter');
    await page.keyboard.type('there');
    await page.keyboard.press('Enter');
    await editor.waitFor({ state: 'detached' });
    assert.equal((await textClip()).text, 'Hello\nthere');
    await page.keyboard.press('Control+z');
    assert.equal((await textClip()).text, 'Your text here');

    // Enter on the canvas opens it for the chosen title; Escape leaves the text as it was.
    await page.locator('.preview-region').press('Enter');
    await editor.waitFor();
    await page.keyboard.type('Gone');
    await page.keyboard.press('Escape');
    await editor.waitFor({ state: 'detached' });
    assert.equal((await textClip()).text, 'Your text here');
  });
});

describe('the preview in lite mode', () => {
  test('shows its badge, draws at half resolution at 100 % and plays its frames', async () => {
    const user = await privateUser();
    const durira = await startDurira({ user });
    const { page } = durira;
    try {
      const sources = path.join(user.folders.base, 'sources');
      await mkdir(sources);
      execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', '-f', 'lavfi', '-i', 'color=c=red:size=320x240:rate=30:duration=5',
        '-vf', 'drawbox=x=160:y=0:w=160:h=240:color=blue:t=fill', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', path.join(sources, 'red.mp4')]);
      await page.getByRole('heading', { name: 'Start a video' }).waitFor();
      await page.evaluate(() => localStorage.setItem('durira:lite-mode', 'on'));
      await page.getByRole('textbox', { name: 'Name' }).fill('Lite');
      await page.getByRole('button', { name: 'Create', exact: true }).click();
      await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify([path.join(sources, 'red.mp4')]) + '\n');
      await page.getByRole('button', { name: 'Import' }).first().click();
      const add = page.getByRole('button', { name: 'Add red.mp4 to the timeline' });
      await waitFor(() => add.isEnabled(), { timeout: 60000, what: 'the media row' });
      await add.click();
      const badge = page.getByText('Lite', { exact: true });
      await badge.waitFor();
      assert.equal(await badge.getAttribute('title'), 'Lite mode: the preview draws at half resolution on this computer');
      await page.getByRole('button', { name: /^Zoom: / }).click();
      await page.getByRole('menuitemradio', { name: '100 %' }).click();
      const width = await waitFor(async () => {
        const size = await page.evaluate(async () => (await document.querySelector('.preview-canvas canvas').duriraPreview.capture()).width);
        return size > 0 ? size : null;
      }, { what: 'a drawn frame' });
      const project = JSON.parse(await readFile(path.join(user.videos, 'Durira Projects', 'Lite', 'project.json'), 'utf8'));
      assert.equal(width, project.sequences[0].width / 2);

      // Played frames are drawn from planes copied out at half size: the left half red, the right half blue.
      // The canvas is read in an animation frame after the player's, before the drawn frame is shown and
      // let go; an animation frame in which the player drew nothing new reads as black and is tried again.
      await page.getByRole('button', { name: 'Play', exact: true }).click();
      const played = await waitFor(async () => {
        const seen = await page.evaluate(async () => {
          const h = document.querySelector('.preview-canvas canvas').duriraPreview;
          const shown = h.stats().layers.reduce((n, layer) => n + layer.shown, 0);
          if (h.state !== 'playing' || shown < 3) return null;
          const image = await new Promise((resolve, reject) => requestAnimationFrame(() => h.capture().then(resolve, reject)));
          const at = (fx) => {
            const i = (Math.floor(image.height / 2) * image.width + Math.floor(fx * image.width)) * 4;
            return [image.data[i], image.data[i + 1], image.data[i + 2]];
          };
          const sides = { left: at(0.25), right: at(0.75), shown };
          return [...sides.left, ...sides.right].every((v) => v === 0) ? null : sides;
        });
        return seen;
      }, { timeout: 30000, what: 'a played frame read back' });
      await page.getByRole('button', { name: 'Pause' }).click();
      assert.ok(near(played.left, RED) && near(played.right, BLUE), JSON.stringify(played));
    } finally {
      await durira.close().catch(() => {});
      await user.remove();
    }
  });
});

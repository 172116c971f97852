// The timeline of the real program with real imported media: adding a video with sound at the
// playhead, its filmstrip and waveform read back from the page's pixels, edge trims that snap, rolls,
// slips and slides with Alt, a ripple trim, one undo step per gesture, drops and their refusals, the
// locked-track hint, and the view preferences kept across a restart.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { drawnShare } from '../lib/laneCanvas.mjs';
import { ffmpeg, testClip } from '../lib/media.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const ZOOM = 2;

// Every clip block: its id, its lane's track id, and its start and length in frames at the initial zoom.
const blocks = (page) => page.evaluate((zoom) => {
  const lanes = document.querySelector('.timeline-lanes').getBoundingClientRect();
  return [...document.querySelectorAll('.timeline-clip')].map((element) => {
    const box = element.getBoundingClientRect();
    return {
      id: element.dataset.clipId,
      track: element.closest('[data-track-id]').dataset.trackId,
      start: Math.round((box.left - lanes.left) / zoom),
      length: Math.round(box.width / zoom),
    };
  }).sort((a, b) => a.track.localeCompare(b.track) || a.start - b.start);
}, ZOOM);

const status = (page) => page.locator('.timeline-status').textContent();

describe('the timeline', () => {
  let user;
  let durira;
  let sources;
  let root;
  let page;
  const answerDialog = (answer) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');
  const lanesBox = () => page.locator('.timeline-lanes').boundingBox();
  const goTo = async (text) => {
    await page.getByRole('button', { name: 'Go to a time' }).click();
    const field = page.getByRole('textbox', { name: 'Go to a time' });
    await field.fill(text);
    await field.press('Enter');
  };
  // Presses at a frame on a lane (0 video, 1 sound) and drags by a number of pixels, with the given keys held.
  const drag = async (frame, lane, dx, keys = [], during = async () => {}) => {
    const box = await lanesBox();
    const x = box.x + frame * ZOOM;
    const y = box.y + lane * 48 + 24;
    await page.mouse.move(x, y);
    for (const key of keys) await page.keyboard.down(key);
    await page.mouse.down();
    for (let step = 1; step <= 4; step += 1) await page.mouse.move(x + (dx * step) / 4, y);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await during();
    await page.mouse.up();
    for (const key of [...keys].reverse()) await page.keyboard.up(key);
  };
  const saved = async () => {
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    return JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
  };
  const savedClips = async () => (await saved()).sequences[0].tracks.flatMap((t) => t.clips);
  const drop = (type, data, frame, lane) => page.evaluate(({ type, data, frame, lane, zoom }) => {
    const lanes = document.querySelector('.timeline-lanes');
    const box = lanes.getBoundingClientRect();
    const transfer = new DataTransfer();
    transfer.setData(type, data);
    const at = { clientX: box.left + frame * zoom, clientY: box.top + lane * 48 + 24, dataTransfer: transfer, bubbles: true, cancelable: true };
    lanes.dispatchEvent(new DragEvent('dragover', at));
    lanes.dispatchEvent(new DragEvent('drop', at));
  }, { type, data, frame, lane, zoom: ZOOM });

  before(async () => {
    user = await privateUser();
    sources = path.join(user.folders.base, 'sources');
    await mkdir(sources);
    ffmpeg(testClip(2.5), path.join(sources, 'clip.mp4'));
    const streams = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-show_streams', path.join(sources, 'clip.mp4')], { encoding: 'utf8' })).streams;
    assert.deepEqual(streams.map((s) => s.codec_type), ['video', 'audio']);
    durira = await startDurira({ user });
    page = durira.page;
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user.remove();
  });

  test('a video with sound is added at the playhead as a video clip and a linked sound clip, drawn with its filmstrip and waveform', async () => {
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.getByRole('textbox', { name: 'Name' }).fill('Cuts');
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    root = path.join(user.videos, 'Durira Projects', 'Cuts');
    await answerDialog([path.join(sources, 'clip.mp4')]);
    await page.getByRole('button', { name: 'Import' }).first().click();
    const add = page.getByRole('button', { name: 'Add clip.mp4 to the timeline' });
    await waitFor(() => add.isEnabled(), { timeout: 60000, what: 'the media row' });

    await goTo('1');
    assert.equal(await page.getByRole('button', { name: 'Go to a time' }).textContent(), '00:01:00 / 00:00:00');
    await add.click();
    const added = await blocks(page);
    assert.deepEqual(added.map(({ start, length }) => [start, length]), [[30, 75], [30, 75]]);
    assert.deepEqual(new Set(added.map((b) => b.track)).size, 2);
    const clips = await savedClips();
    assert.equal(clips[0].linkGroup, clips[1].linkGroup);
    assert.deepEqual(clips.map((c) => c.stream), ['video', 'audio']);

    const video = added.find((b) => b.track.endsWith('video-1')).id;
    const sound = added.find((b) => b.track.endsWith('audio-1')).id;
    await waitFor(async () => (await drawnShare(page, `[data-clip-id="${video}"]`)) > 0.9, { timeout: 60000, what: 'the filmstrip' });
    await waitFor(async () => (await drawnShare(page, `[data-clip-id="${sound}"]`)) > 0.05, { timeout: 60000, what: 'the waveform' });

    await page.keyboard.press('Control+z');
    assert.equal((await blocks(page)).length, 0);
    await page.keyboard.press('Control+y');
    assert.equal((await blocks(page)).length, 2);
  });

  test('an edge drag trims the linked sound too and snaps to the playhead within 8 pixels; each is one undo step', async () => {
    await goTo('3');
    // The end at 105 dragged to 93: 3 frames from the playhead at 90, within 4 frames at this zoom.
    await drag(104.5, 0, -23);
    assert.deepEqual((await blocks(page)).map((b) => b.length), [60, 60]);
    // Dragged 5 frames past the playhead, it stays where it is released.
    await drag(89.5, 1, 10);
    assert.deepEqual((await blocks(page)).map((b) => b.length), [65, 65]);
    await page.keyboard.press('Control+z');
    assert.deepEqual((await blocks(page)).map((b) => b.length), [60, 60]);
    await page.keyboard.press('Control+z');
    assert.deepEqual((await blocks(page)).map((b) => b.length), [75, 75]);
    await page.keyboard.press('Control+y');
  });

  test('Alt-drags roll the cut, slip what a clip shows and slide it between its neighbours', async () => {
    await page.keyboard.press('Home');
    await page.getByRole('button', { name: 'Add clip.mp4 to the timeline' }).click();
    // The second copy goes where both tracks are free: right after the first, at 90.
    let now = await blocks(page);
    assert.deepEqual(now.map(({ start, length }) => [start, length]), [[30, 60], [90, 75], [30, 60], [90, 75]]);

    await drag(89.5, 0, 10, ['Alt']);
    now = await blocks(page);
    assert.deepEqual(now.map(({ start, length }) => [start, length]), [[30, 65], [95, 70], [30, 65], [95, 70]]);

    let readout = '';
    await drag(130, 0, 10, ['Alt'], async () => {
      readout = await waitFor(async () => (await status(page)) || null, { timeout: 10000, what: 'the slip readout' });
    });
    assert.equal(readout, 'Showing 00:00:00 to 00:02:10 of its source.');
    const slipped = (await savedClips()).filter((c) => c.start === 95);
    assert.deepEqual(slipped.map((c) => [c.sourceIn, c.duration]), [[0, 70], [0, 70]]);

    await drag(60, 0, 10, ['Alt', 'Shift']);
    now = await blocks(page);
    assert.deepEqual(now.map(({ start, length }) => [start, length]), [[35, 65], [100, 65], [35, 65], [100, 65]]);

    for (let i = 0; i < 3; i += 1) await page.keyboard.press('Control+z');
    now = await blocks(page);
    assert.deepEqual(now.map(({ start, length }) => [start, length]), [[30, 60], [90, 75], [30, 60], [90, 75]]);
  });

  test('a ripple trim moves the later clips of its track', async () => {
    await page.getByRole('switch', { name: 'Ripple' }).click();
    await drag(89.5, 0, -20);
    const now = await blocks(page);
    assert.deepEqual(now.map(({ start, length }) => [start, length]), [[30, 50], [80, 75], [30, 50], [80, 75]]);
    await page.keyboard.press('Control+z');
    await page.getByRole('switch', { name: 'Ripple' }).click();
    assert.deepEqual((await blocks(page)).map((b) => b.start), [30, 90, 30, 90]);
  });

  test('drops place media and refuse what they cannot use; a locked track and a bad time are refused with their sentences', async () => {
    const mediaId = (await saved()).media[0].id;
    await drop('application/x-durira-media', mediaId, 300, 1);
    assert.deepEqual((await blocks(page)).map((b) => b.start), [30, 90, 300, 30, 90, 300]);
    const before = await blocks(page);

    await drop('application/x-durira-media', 'no such media', 400, 0);
    assert.equal(await status(page), 'That is not media of this project, so nothing was added.');
    await drop('application/x-durira-transition', 'dissolve', 250, 0);
    assert.equal(await status(page), 'Drop a transition on a clip: it goes on the edge nearest where it lands.');
    await drop('text/plain', 'hello', 400, 0);
    assert.deepEqual(await blocks(page), before);

    await goTo('1:30:30');
    assert.equal(await status(page), 'Type a time as 90, 1:30 or 1:30:15: seconds, then minutes and seconds, then frames.');
    await page.keyboard.press('Escape');

    await page.getByRole('button', { name: 'Lock Video 1' }).click();
    const box = await lanesBox();
    await page.mouse.move(box.x + 60 * ZOOM, box.y + 24);
    await page.keyboard.down('Alt');
    await page.mouse.move(box.x + 61 * ZOOM, box.y + 24);
    assert.equal(await status(page), 'This track is locked. Unlock it to edit it.');
    await page.keyboard.up('Alt');
    await drag(89.5, 0, -20);
    assert.deepEqual(await blocks(page), before);
    await page.getByRole('button', { name: 'Unlock Video 1' }).click();
  });

  test('zoomed in, a clip wider than the view is drawn wherever the lanes are scrolled to', async () => {
    await page.getByRole('slider', { name: 'Zoom' }).fill('1000');
    for (const part of [0.3, 0.7, 0.45]) {
      // The point a part of the way along the video clip's block, 100 pixels into the view.
      await page.evaluate((along) => {
        const body = document.querySelector('.timeline-body');
        const lanes = document.querySelector('.timeline-lanes').getBoundingClientRect();
        const clip = document.querySelector('.timeline-clip-video').getBoundingClientRect();
        body.scrollLeft = clip.left - lanes.left + clip.width * along - 100;
      }, part);
      const video = await page.locator('.timeline-clip-video').first().boundingBox();
      assert.ok(video.width > 1024, `the block is ${video.width} pixels wide`);
      await waitFor(async () => (await drawnShare(page, '.timeline-clip-video')) > 0.9, { timeout: 60000, what: `the filmstrip ${part} of the way along` });
      await waitFor(async () => (await drawnShare(page, '.timeline-clip-sound')) > 0.05, { timeout: 60000, what: `the waveform ${part} of the way along` });
    }
  });

  test('the view preferences survive a restart', async () => {
    await page.getByRole('button', { name: 'Timeline view options' }).click();
    await page.getByRole('menuitemcheckbox', { name: 'Show filmstrips' }).click();
    await saved();
    await durira.close();
    durira = await startDurira({ user });
    page = durira.page;
    await page.getByRole('button', { name: /^Cuts/ }).click();
    await page.locator('.timeline-clip').first().waitFor();
    await page.getByRole('button', { name: 'Timeline view options' }).click();
    const item = page.getByRole('menuitemcheckbox', { name: 'Show filmstrips' });
    assert.equal(await item.getAttribute('aria-checked'), 'false');
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('durira:timeline')));
    assert.equal(stored.filmstrips, false);
  });
});

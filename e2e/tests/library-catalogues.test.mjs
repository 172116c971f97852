// The library's catalogue tabs in the real program: the Transitions tab draws its cards, searches,
// keeps favourites and puts a transition across a cut in one undo step; a background lands on a track
// of its own.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startEditorProject } from '../lib/editor-project.mjs';
import { testClip } from '../lib/media.mjs';
import { waitFor } from '../lib/user-window.mjs';

describe('the library catalogues', () => {
  let opened, page, root;
  const savedClips = async () => {
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    const document = JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
    return document.sequences[0].tracks.map((t) => t.clips);
  };
  const goTo = async (text) => {
    await page.getByRole('button', { name: 'Go to a time' }).click();
    const field = page.getByRole('textbox', { name: 'Go to a time' });
    await field.fill(text);
    await field.press('Enter');
  };

  before(async () => {
    opened = await startEditorProject({ project: 'Catalogues', media: { 'clip.mp4': testClip(2.5, { sound: false }) } });
    ({ page, root } = opened);
    await waitFor(async () => (await savedClips())[0].length === 1, { what: 'the added clip' });
  });

  after(() => opened?.close());

  test('the Transitions tab draws its cards, searches, stars and puts a transition across a cut', async () => {
    // Split at one second: two touching clips, the cut at frame 30.
    await goTo('1');
    await page.keyboard.press('s');
    await waitFor(async () => (await savedClips())[0].length === 2, { what: 'the split' });

    await page.getByRole('tab', { name: 'Transitions' }).click();
    const list = page.getByRole('list', { name: 'All transitions' });
    await list.waitFor();
    // A card's still is drawn by the card compositor: its canvas holds more than one colour.
    const card = list.getByRole('button', { name: 'Add Cross dissolve', exact: true });
    await card.scrollIntoViewIfNeeded();
    await waitFor(() => card.locator('canvas').evaluate((c) => {
      const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const colours = new Set();
      for (let i = 0; i < data.length; i += 4 * 97) colours.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
      return colours.size > 3;
    }), { timeout: 60000, what: 'the card\'s still' });

    await page.getByRole('textbox', { name: 'Search transitions' }).fill('wipe soft');
    const found = await page.getByRole('list', { name: 'All transitions' }).getByRole('button', { name: /^Add / }).allTextContents();
    assert.ok(found.length > 0 && found.every((name) => /wipe/i.test(name) && /soft/i.test(name)), found.join(', '));
    await page.getByRole('textbox', { name: 'Search transitions' }).fill('');

    await page.getByRole('button', { name: 'Cross dissolve: add to favourites' }).click();
    await page.getByRole('button', { name: 'Favourites (1)' }).click();
    assert.deepEqual(await page.getByRole('list', { name: 'Favourites transitions' }).getByRole('button', { name: /^Add / }).allTextContents(), ['Cross dissolve']);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('durira:transitions')));
    assert.deepEqual(stored.favourites, ['cut-dissolve']);

    await page.getByRole('list', { name: 'Favourites transitions' }).getByRole('button', { name: 'Add Cross dissolve' }).click();
    await waitFor(async () => /on the cut at/.test(await page.locator('.library-status').textContent()), { what: 'the status' });
    const [clips] = await savedClips();
    assert.deepEqual(clips.map((c) => [c.start, c.transitionOut?.type ?? null, c.transitionIn?.type ?? null]), [[0, 'cut-dissolve', null], [30, null, 'cut-dissolve']]);
    const total = clips[0].transitionOut.duration + clips[1].transitionIn.duration;
    assert.equal(total, 15, 'half a second at 30 frames a second, split across the cut');
    await page.getByRole('button', { name: 'Recent' }).click();
    assert.deepEqual(await page.getByRole('list', { name: 'Recent transitions' }).getByRole('button', { name: /^Add / }).allTextContents(), ['Cross dissolve']);

    // One undo step takes both edges off.
    await page.keyboard.press('Control+z');
    const [undone] = await savedClips();
    assert.deepEqual(undone.map((c) => [c.transitionOut, c.transitionIn]), [[null, null], [null, null]]);
  });

  test('a background from the Backgrounds tab lands as a shape clip on a Background track of its own', async () => {
    await page.getByRole('tab', { name: 'Backgrounds' }).click();
    await page.getByRole('searchbox', { name: 'Search backgrounds' }).fill('aurora midnight');
    const light = page.getByRole('region', { name: 'Light' });
    // The card shows the preset drawn on a grey rectangle, not a blank canvas.
    await waitFor(() => light.locator('canvas.picker-thumb').first().evaluate((c) => {
      const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let lit = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 30) lit += 1;
      return lit > (c.width * c.height) / 2;
    }), { timeout: 60000, what: 'the drawn card' });
    await light.getByRole('button', { name: 'Midnight aurora: add to favourites' }).click();
    await light.getByRole('button', { name: 'Midnight aurora', exact: true }).click();
    await waitFor(async () => (await page.locator('.picker-notice[role="status"]').textContent()) === 'Added Midnight aurora as a background.', { what: 'the status' });
    const marks = JSON.parse(await page.evaluate(() => localStorage.getItem('durira:backgrounds')));
    assert.deepEqual(marks, { favourites: ['bg-aurora-midnight'], recent: ['bg-aurora-midnight'] });
    assert.equal(await page.getByRole('region', { name: 'Favourites' }).getByRole('button', { name: 'Midnight aurora', exact: true }).count(), 1);
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    const { tracks } = JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8')).sequences[0];
    const background = tracks.find((t) => t.name === 'Background');
    assert.ok(background, tracks.map((t) => t.name).join(', '));
    assert.equal(tracks.indexOf(background), tracks.findLastIndex((t) => t.kind === 'video'), 'below the other picture tracks');
    assert.deepEqual(background.clips.map((c) => [c.kind, c.shape, c.name, c.effects[0].type, c.effects[0].params]), [
      ['shape', 'rectangle', 'Midnight aurora', 'bg-aurora', { base: '#0b1026', one: '#4f7cff', two: '#b06bff' }],
    ]);
  });
});

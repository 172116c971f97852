// The Effects and Filters tabs of the real program: cards with thumbnails drawn by the effects drawer,
// a look appended to the clip under the playhead in its order, single effects, favourites kept in
// local storage, and one colour filter per clip put on, replaced and taken off, each one undo step.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startEditorProject } from '../lib/editor-project.mjs';
import { testClip } from '../lib/media.mjs';
import { waitFor } from '../lib/user-window.mjs';

describe('the Effects and Filters tabs', () => {
  let opened, page, root;
  const savedClips = async () => {
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    const document = JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
    return document.sequences[0].tracks.map((t) => t.clips);
  };
  const effectsOf = async () => (await savedClips()).map((clips) => clips[0].effects);
  const openTab = (name) => page.getByRole('tab', { name, exact: true }).click();
  const card = (name) => page.locator('.picker-card').filter({ has: page.locator('.picker-name', { hasText: new RegExp(`^${name}$`) }) }).first();

  before(async () => {
    opened = await startEditorProject({ project: 'Looks', media: { 'clip.mp4': testClip(2) } });
    ({ page, root } = opened);
    await waitFor(async () => (await savedClips()).flat().length === 2, { what: 'the added clips' });
  });

  after(() => opened?.close());

  test('a look goes on the clip under the playhead in its order, then a single effect; undo takes each back', async () => {
    await openTab('Effects');
    const look = card('Pulse, club lights');
    await look.scrollIntoViewIfNeeded();
    // The card's thumbnail is drawn: the sample picture shows through.
    await waitFor(() => look.locator('canvas').evaluate((c) => c.getContext('2d').getImageData(80, 30, 1, 1).data[3] > 0), { what: 'the thumbnail' });
    await look.locator('.picker-card-choose').click();
    const [video, sound] = await effectsOf();
    assert.deepEqual(video, [
      { id: 'fx-1', type: 'zoom-pulse', enabled: true, params: { strength: 0.08, rate: 2 } },
      { id: 'fx-2', type: 'bokeh', enabled: true, params: { colour: '#ff7ad9', amount: 0.6 } },
    ]);
    assert.deepEqual(sound, []);
    await card('Blur').locator('.picker-card-choose').click();
    assert.deepEqual((await effectsOf())[0].map((e) => `${e.id}:${e.type}`), ['fx-1:zoom-pulse', 'fx-2:bokeh', 'fx-3:blur']);
    await page.keyboard.press('Control+z');
    assert.deepEqual((await effectsOf())[0].map((e) => e.type), ['zoom-pulse', 'bokeh']);
  });

  test('a favourite is kept in local storage and shown first', async () => {
    const invert = card('Invert');
    await invert.hover();
    await invert.getByRole('button', { name: 'Invert: add to favourites' }).click();
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('durira:effects')));
    assert.ok(stored.favourites.includes('invert'));
    assert.ok(stored.recent.includes('look-party-pulse-club-lights'));
    const favourites = page.getByRole('region', { name: 'Favourites' });
    await favourites.getByRole('button', { name: 'Invert: a favourite' }).waitFor();
  });

  test('a filter goes before the other effects, a second choice replaces it, and "No filter" takes it off', async () => {
    await openTab('Filters');
    await card('Teal and orange').locator('.picker-card-choose').click();
    let [effects] = await effectsOf();
    assert.deepEqual(effects.map((e) => `${e.id}:${e.type}`), ['fx-3:filter', 'fx-1:zoom-pulse', 'fx-2:bokeh']);
    assert.deepEqual(effects[0].params, { look: 'cine-teal-orange', strength: 1 });
    await card('Noir').locator('.picker-card-choose').click();
    [effects] = await effectsOf();
    assert.deepEqual(effects.filter((e) => e.type === 'filter'), [{ id: 'fx-3', type: 'filter', enabled: true, params: { look: 'bw-noir', strength: 1 } }]);
    assert.equal(await card('Noir').getAttribute('class'), 'picker-card is-chosen');
    await card('No filter').locator('.picker-card-choose').click();
    assert.deepEqual((await effectsOf())[0].map((e) => e.type), ['zoom-pulse', 'bokeh']);
    await page.keyboard.press('Control+z');
    assert.equal((await effectsOf())[0][0].params.look, 'bw-noir');
  });
});

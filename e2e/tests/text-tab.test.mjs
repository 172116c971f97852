// The Text tab and the text inspector in the real program: a look card adds a text clip at the
// playhead and selects it, the shelves filter and star looks, and the inspector's Size field commits
// rounded, clamped sizes as one edit each and restores the old size for an entry that is no number;
// the animation chooser shows its sections with cards that play while pointed at.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

describe('the Text tab and the text inspector', () => {
  let user, durira, page;
  // The inspector's text holds the words (summaries may be cut short on screen).
  const shows = (text) => waitFor(() => page.evaluate((t) => document.querySelector('section[aria-label="Inspector"]').textContent.includes(t), text), { what: text });

  before(async () => {
    user = await privateUser();
    durira = await startDurira({ user });
    page = durira.page;
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.getByRole('textbox', { name: 'Name' }).fill('Titles');
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    await page.getByText('No media yet').waitFor();
    await page.getByRole('tab', { name: 'Text', exact: true }).click();
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user?.remove();
  });

  test('the first shelf draws every card within 200 pixels of the panel’s scrolled view, without scrolling', async () => {
    await page.getByRole('list', { name: 'Basic text looks' }).waitFor();
    // Where each card of the first shelf stands against the bottom of the box that scrolls the panel.
    const cards = () => page.evaluate(() => {
      const shelf = document.querySelector('ul[aria-label="Basic text looks"]');
      let box = shelf.parentElement;
      while (box !== null && !(/(auto|scroll)/.test(getComputedStyle(box).overflowY) && box.scrollHeight > box.clientHeight)) box = box.parentElement;
      const bottom = (box ?? document.documentElement).getBoundingClientRect().bottom;
      return [...shelf.querySelectorAll('canvas')].map((c) => ({ look: c.dataset.look, below: c.getBoundingClientRect().top - bottom, drawn: c.dataset.drawn === 'yes' }));
    });
    const first = await cards();
    const near = first.filter((c) => c.below < 150);
    assert.ok(near.some((c) => c.below > 0), `a card starts below the panel's view: ${JSON.stringify(first.slice(0, 6))}`);
    await waitFor(async () => (await cards()).filter((c) => c.below < 150).every((c) => c.drawn), { timeout: 30000, what: `the cards ${near.map((c) => c.look)} drawn` });
    const far = (await cards()).filter((c) => c.below > 400);
    assert.ok(far.length > 0 && far.every((c) => !c.drawn), `cards far below the view wait until scrolled to: ${JSON.stringify(far.filter((c) => c.drawn).slice(0, 5))} of ${far.length}`);
  });

  test('the shelves show the looks, 72 at a time, drawn once their fonts are in', async () => {
    await page.getByRole('list', { name: 'Basic text looks' }).waitFor();
    await waitFor(() => page.evaluate(() => document.querySelector('canvas[data-look="plain"]')?.dataset.drawn === 'yes'), { what: 'the Plain card drawn' });
    assert.equal(await page.locator('.text-look-card').count(), 72);
    await page.getByRole('button', { name: 'Show more (1516 left)' }).click();
    assert.equal(await page.locator('.text-look-card').count(), 144);
    await page.getByRole('textbox', { name: 'Search text looks' }).fill('neon pink');
    assert.ok(await page.getByRole('button', { name: 'Add Pink text' }).count() >= 1);
    await page.getByRole('textbox', { name: 'Search text looks' }).fill('zzzz');
    await page.getByText('No text look matches that.').waitFor();
    await page.getByRole('textbox', { name: 'Search text looks' }).fill('');
    await page.getByRole('button', { name: 'Plain: add to favourites' }).click();
    await page.getByRole('button', { name: /^Favourites/ }).click();
    assert.equal(await page.locator('.text-look-card').count(), 1);
    await page.getByRole('button', { name: /^All/ }).click();
  });

  test('a card adds its text clip, which the inspector edits; the Size field clamps', async () => {
    await page.getByRole('button', { name: 'Add Plain text' }).first().click();
    const words = page.getByRole('textbox', { name: 'Words' });
    await words.waitFor();
    assert.equal(await words.inputValue(), 'Your text here');
    // In the narrow inspector the "Read aloud…" button keeps clear of the Words label, by 4 pixels or more.
    const [label, button] = await Promise.all([page.locator('.text-words label').boundingBox(), page.getByRole('button', { name: 'Read aloud…' }).boundingBox()]);
    const gap = 4;
    const apart = label.x + label.width + gap <= button.x || label.y + label.height + gap <= button.y;
    assert.ok(apart, `label ${JSON.stringify(label)} button ${JSON.stringify(button)}`);
    const style = page.getByRole('region', { name: 'Style' });
    await style.getByRole('button', { name: 'Change' }).first().click();
    const font = page.getByRole('region', { name: 'Font' });
    await font.getByRole('button', { name: 'Change' }).click();
    const size = font.getByRole('textbox', { name: 'Size' });
    assert.equal(await size.inputValue(), '96');
    await size.fill('7');
    await size.press('Enter');
    await waitFor(async () => (await size.inputValue()) === '8', { what: 'the size clamped to 8' });
    await shows('Montserrat · Bold · 8 px · Centre');
    await size.fill('abc');
    await size.press('Enter');
    assert.equal(await size.inputValue(), '8');
    await size.fill('123.6');
    await size.press('Enter');
    await shows('Montserrat · Bold · 124 px · Centre');
    // Each commit was one edit: one undo goes back to 8.
    await size.evaluate((element) => element.blur());
    await page.keyboard.press('Control+z');
    await shows('Montserrat · Bold · 8 px · Centre');
    await words.fill('Hello there');
    await words.press('Control+Enter');
    await shows('Plain · Montserrat Bold · 8 px');
  });
  test('the animation chooser shows the text kinds, then the whole-text moves, as cards that play while pointed at', async () => {
    const animations = page.getByRole('region', { name: 'Animations', exact: true });
    await animations.getByRole('button', { name: 'Change' }).click();
    const titles = await animations.locator('.text-animation-section h4').allTextContents();
    const whole = titles.findIndex((t) => t.startsWith('Whole text: '));
    assert.ok(whole > 0 && titles.slice(0, whole).includes('Fade') && titles.slice(0, whole).includes('Type'), JSON.stringify(titles));
    assert.deepEqual(titles.slice(whole), ['Whole text: Fade', 'Whole text: Slide', 'Whole text: Zoom', 'Whole text: Turn', 'Whole text: Bounce', 'Whole text: Motion', 'Whole text: Wipe']);
    // The open chooser fits the panel's width: nothing scrolls sideways.
    const { sideways, widest } = await page.locator('.text-inspector').evaluate((panel) => {
      const right = panel.getBoundingClientRect().right;
      let most = 0;
      let widest = '';
      for (const element of panel.querySelectorAll('*')) {
        const over = element.getBoundingClientRect().right - right;
        if (over > most) [most, widest] = [over, `${element.tagName}.${element.className} (${Math.round(over)} px)`];
      }
      return { sideways: panel.scrollWidth - panel.clientWidth, widest };
    });
    assert.equal(sideways, 0, `the text panel scrolls ${sideways} px sideways: ${widest}`);
    const card = animations.getByRole('region', { name: 'Whole text: Wipe' }).getByRole('button', { name: 'Open from the middle' });
    const canvas = card.locator('canvas');
    await card.scrollIntoViewIfNeeded();
    await waitFor(async () => (await canvas.getAttribute('data-drawn')) === 'yes', { what: 'the wipe card drawn' });
    const picture = () => canvas.evaluate((c) => c.toDataURL());
    // A card at rest stays still; pointed at, it plays: its picture keeps changing.
    const still = await picture();
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await picture(), still);
    await card.hover();
    const seen = new Set();
    for (let i = 0; i < 12; i += 1) {
      seen.add(await picture());
      await new Promise((resolve) => setTimeout(resolve, 60));
    }
    assert.ok(seen.size >= 4, `${seen.size} distinct frames while pointed at`);
    const shots = path.join(tmpdir(), 'durira-screenshots');
    await mkdir(shots, { recursive: true });
    await page.screenshot({ path: path.join(shots, 'animation-chooser.png') });
    await card.click();
    await shows('Coming: Open from the middle');
    await page.mouse.move(0, 0);
    await waitFor(async () => (await canvas.getAttribute('data-playing')) === 'no', { what: 'the card stopped' });
    await animations.getByRole('button', { name: 'Throughout' }).click();
    await animations.getByRole('region', { name: 'Whole text: Loop' }).getByRole('button', { name: 'Sway' }).waitFor();
  });
});

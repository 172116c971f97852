// The page's ground in Debian's Chromium against the real durira: boot calls, the shortcut list,
// the settings and their keys, the browser keys held back, and uncaught errors in durira.log.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { chromium } from 'playwright-core';

import { startDurira } from '../lib/durira.mjs';

const GROUP_ROWS = {
  Playback: 4 + 3,
  Timeline: 7 + 5,
  Editing: 12,
  Markers: 3 + 1,
  'In and out': 7,
  Help: 2,
  'With the mouse': 13,
};

describe('the page', () => {
  let durira;
  let browser;
  let page;
  const calls = [];

  before(async () => {
    durira = await startDurira();
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, screen: { width: 1280, height: 800 } });
    await context.addCookies([durira.sessionCookie()]);
    page = await context.newPage();
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.pathname.startsWith('/ipc/')) calls.push({ name: url.pathname.slice(5), body: request.postData() });
    });
    const socket = page.waitForEvent('websocket');
    await page.goto(`${durira.origin}/`);
    assert.match((await socket).url(), /\/ws$/);
  });

  after(async () => {
    await browser?.close();
    if (durira) assert.equal(await durira.stop(), 0);
  });

  test('boots and makes its boot calls', async () => {
    await page.getByRole('heading', { level: 1, name: 'Durira' }).waitFor();
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'dark');
    for (const name of ['update_status', 'project_recent', 'app_close_guard']) {
      await waitFor(() => calls.some((call) => call.name === name), `${name} was called`);
    }
    assert.deepEqual(JSON.parse(calls.find((call) => call.name === 'app_close_guard').body), { armed: false });
    assert.equal(await page.locator('html').getAttribute('data-density'), 'compact');
  });

  test('"Keyboard shortcuts" lists the 35 actions in their six groups, then the mouse', async () => {
    await page.getByRole('button', { name: 'Keyboard shortcuts' }).click();
    const dialog = page.getByRole('dialog', { name: 'Keyboard shortcuts' });
    await dialog.waitFor();
    const sections = await dialog.locator('section').evaluateAll((all) =>
      all.map((section) => [section.querySelector('h3').textContent, section.querySelectorAll('.shortcut-row').length]),
    );
    assert.deepEqual(Object.fromEntries(sections), GROUP_ROWS);
    assert.equal(await dialog.getByText('Play or pause').count(), 1);
    assert.equal(await dialog.locator('.shortcut-row', { hasText: 'Save the project' }).locator('kbd').textContent(), 'Ctrl+S  Ctrl+Shift+S');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await page.keyboard.press('Shift+?');
    await dialog.waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  test('the settings write and remove the durira: keys, and theme and density follow', async () => {
    await page.keyboard.press('Control+,');
    const dialog = page.getByRole('dialog', { name: 'Settings' });
    await dialog.waitFor();
    const choose = async (field, option) => {
      await dialog.getByRole('combobox', { name: field }).click();
      await page.getByRole('option', { name: option }).click();
    };
    const stored = (key) => page.evaluate((k) => localStorage.getItem(k), key);
    const attribute = (name) => page.locator('html').getAttribute(name);

    await choose('Density', /^Comfortable$/);
    assert.equal(await stored('durira:density'), 'comfortable');
    assert.equal(await attribute('data-density'), 'comfortable');
    await choose('Density', /^Automatic/);
    assert.equal(await stored('durira:density'), null);
    assert.equal(await attribute('data-density'), 'compact');

    await choose('Theme', 'Light');
    assert.deepEqual(JSON.parse(await stored('durira.theme')), { state: { theme: 'light' }, version: 0 });
    assert.equal(await attribute('data-theme'), 'light');

    await choose('Lite mode', /^On$/);
    assert.equal(await stored('durira:lite-mode'), 'on');
    await choose('Lite mode', /^Automatic/);
    assert.equal(await stored('durira:lite-mode'), null);

    await choose('Updates', /^Beta/);
    assert.equal(await stored('durira:update-channel'), 'beta');
    await choose('Updates', /^Stable/);
    assert.equal(await stored('durira:update-channel'), null);

    await dialog.getByText('Keyboard shortcuts').click();
    await dialog.getByRole('button', { name: 'Change the keys for Mark the playhead' }).click();
    await page.keyboard.press('Control+s');
    assert.equal(await dialog.getByRole('alert').textContent(), 'Ctrl+S already does "Save the project". Change that first.');
    await dialog.getByRole('button', { name: 'Change the keys for Mark the playhead' }).click();
    await page.keyboard.press('n');
    assert.equal(await dialog.getByRole('status').textContent(), 'Mark the playhead: N.');
    assert.deepEqual(JSON.parse(await stored('durira:shortcuts')), { marker: [{ key: 'n', ctrl: false, shift: false, alt: false }] });
    await dialog.getByRole('button', { name: 'Reset every key' }).click();
    assert.equal(await stored('durira:shortcuts'), null);

    await dialog.getByRole('button', { name: 'Close', exact: true }).first().click();
    await dialog.waitFor({ state: 'detached' });

    // The stored theme is applied again at the next load, before the page renders.
    await page.reload();
    await page.getByRole('heading', { level: 1, name: 'Durira' }).waitFor();
    assert.equal(await attribute('data-theme'), 'light');
    assert.equal(await page.getByRole('button', { name: 'Light theme' }).getAttribute('aria-pressed'), 'true');
    await page.getByRole('button', { name: 'Light theme' }).click();
    assert.equal(await attribute('data-theme'), 'dark');
  });

  test('Ctrl+R, Ctrl+F and F5 do nothing in the editor', async () => {
    await page.evaluate(() => {
      window.__stayed = true;
      window.__prevented = [];
      window.addEventListener('keydown', (event) => window.__prevented.push([event.key, event.defaultPrevented]));
    });
    await page.locator('body').click({ position: { x: 600, y: 400 } });
    for (const key of ['Control+r', 'Control+f', 'F5']) await page.keyboard.press(key);
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => window.__stayed), true);
    assert.deepEqual(await page.evaluate(() => window.__prevented), [
      ['Control', false],
      ['r', true],
      ['Control', false],
      ['f', true],
      ['F5', true],
    ]);
    const menuPrevented = await page.evaluate(() => {
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.querySelector('h1').dispatchEvent(event);
      return event.defaultPrevented;
    });
    assert.equal(menuPrevented, true);
  });

  test('an uncaught error reaches durira.log once, and its repeats as one fold line', async () => {
    const marker = `boom-${Date.now()}`;
    await page.evaluate((text) => {
      for (let i = 0; i < 3; i++) setTimeout(() => { throw new Error(text); }, 0);
    }, marker);
    const log = path.join(durira.folders.state, 'app.durira.desktop', 'logs', 'durira.log');
    const lines = async () => (await readFile(log, 'utf8').catch(() => '')).split('\n').filter((line) => line.includes(marker) || line.includes('the error before came'));
    await waitFor(async () => (await lines()).length >= 1, 'the error was logged');
    await waitFor(async () => (await lines()).length >= 2, 'the fold line was logged', 15000);
    const [first, fold, ...rest] = await lines();
    assert.match(first, new RegExp(`^\\S+ \\d+ ERROR page: uncaught Error: ${marker} \\| `));
    assert.match(fold, / ERROR page: the error before came 2 more times in 10 s$/);
    assert.deepEqual(rest, []);
  });
});

async function waitFor(check, what, timeout = 5000) {
  for (const started = Date.now(); !(await check()); await new Promise((r) => setTimeout(r, 50))) {
    if (Date.now() - started > timeout) throw new Error(`timed out: ${what}`);
  }
}

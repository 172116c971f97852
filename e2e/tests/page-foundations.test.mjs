// The page's ground in durira's own window: boot calls, the shortcut list, the settings and their
// keys, the browser keys held back, and uncaught errors in durira.log.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { startWindow, waitFor, windowsNamed } from '../lib/window.mjs';

const run = promisify(execFile);

const GROUP_ROWS = {
  Playback: 4 + 3,
  Timeline: 7 + 5,
  Editing: 12,
  Markers: 3 + 1,
  'In and out': 7,
  Help: 2,
  'With the mouse': 13,
};

describe('the page in durira\'s window', () => {
  let app;
  let page;
  const calls = [];

  before(async () => {
    app = await startWindow();
    page = app.page;
    page.on('request', (request) => {
      const url = new URL(request.url());
      if (url.pathname.startsWith('/ipc/')) calls.push({ name: url.pathname.slice(5), body: request.postData() });
    });
  });

  after(async () => {
    await app?.close();
  });

  test('boots and makes its boot calls', async () => {
    // The first load ran before the test could listen; a reload boots the page again.
    const socket = page.waitForEvent('websocket');
    await page.reload();
    assert.match((await socket).url(), /\/ws$/);
    await page.getByRole('heading', { level: 1, name: 'Durira' }).waitFor();
    assert.equal(await page.locator('html').getAttribute('data-theme'), 'dark');
    for (const name of ['update_status', 'project_recent', 'app_close_guard']) {
      await waitFor(() => calls.some((call) => call.name === name), { what: `a call of ${name}` });
    }
    assert.deepEqual(JSON.parse(calls.find((call) => call.name === 'app_close_guard').body), { armed: false });
    // Xvfb's screen is 1280 pixels wide: automatic density is compact.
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
    const keysOf = (what) => dialog.locator('.shortcut-row', { hasText: what }).first().locator('kbd').textContent();
    assert.equal(await keysOf('Save the project'), 'Ctrl+S  Ctrl+Shift+S');
    assert.equal(await keysOf('This list'), '?');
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
    const change = dialog.getByRole('button', { name: 'Change the keys for Mark the playhead' });
    await change.click();
    await page.keyboard.press('Control+s');
    assert.equal(await dialog.getByRole('alert').textContent(), 'Ctrl+S already does "Save the project". Change that first.');
    await change.click();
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
    const toggle = page.getByRole('button', { name: 'Light theme' });
    assert.equal(await toggle.getAttribute('aria-pressed'), 'true');
    await toggle.click();
    assert.equal(await attribute('data-theme'), 'dark');
    assert.equal(await toggle.getAttribute('aria-pressed'), 'false');
  });

  test('Ctrl+R, Ctrl+F and F5 do nothing in the editor', async () => {
    await page.evaluate(() => {
      window.__stayed = true;
      window.__keys = [];
      window.addEventListener('keydown', (event) => window.__keys.push([event.key, event.defaultPrevented]));
    });
    await page.locator('h1').click();
    // Real key presses on the window, through the X server.
    const [windowId] = await windowsNamed('Durira');
    assert.ok(windowId, 'the window is on screen');
    for (const keys of ['ctrl+r', 'ctrl+f', 'F5']) await run('xdotool', ['key', '--window', windowId, keys]);
    await waitFor(() => page.evaluate(() => window.__keys.length >= 5), { what: 'the key presses' });
    await page.waitForTimeout(500);
    assert.equal(await page.evaluate(() => window.__stayed), true);
    const pressed = (await page.evaluate(() => window.__keys)).filter(([key]) => key !== 'Control');
    assert.deepEqual(pressed, [
      ['r', true],
      ['f', true],
      ['F5', true],
    ]);
  });

  test('an uncaught error reaches durira.log once, and its repeats as one fold line', async () => {
    const marker = `boom${Date.now()}`;
    await page.evaluate((text) => {
      for (let i = 0; i < 3; i++) setTimeout(() => { throw new Error(text); }, 0);
    }, marker);
    const lines = async () =>
      (await readFile(app.folders.logFile, 'utf8').catch(() => ''))
        .split('\n')
        .filter((line) => line.includes(marker) || line.includes('the error before came'));
    await waitFor(async () => (await lines()).length >= 2, { what: 'the error and its fold line', timeout: 15000 });
    const [first, fold, ...rest] = await lines();
    assert.match(first, new RegExp(`^\\S+ \\d+ ERROR page: uncaught Error: ${marker} \\| `));
    assert.match(fold, / ERROR page: the error before came 2 more times in 10 s$/);
    assert.deepEqual(rest, []);
  });
});

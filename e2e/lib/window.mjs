// Drives the real durira's window with Playwright: durira.mjs starts the program with a test-only
// debugging port, scripted dialogs and a fake microphone; Playwright connects to its Chromium.
import { execFile } from 'node:child_process';
import { mkdir, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';
import { makeFolders, spawnProgram, startDurira } from './durira.mjs';

const run = promisify(execFile);

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export async function waitFor(check, { timeout = 20000, interval = 100, what = 'a condition' } = {}) {
  const until = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, interval));
  }
}

// The folders of one run (see durira.mjs) with the scripted dialogs' folder.
export async function testFolders() {
  const folders = await makeFolders();
  folders.dialogs = join(folders.base, 'dialogs');
  await mkdir(folders.dialogs);
  return folders;
}

// Starts durira without waiting for anything: for runs that are expected to fail.
export function spawnDurira(folders, extraEnv = {}) {
  return spawnProgram({ folders, env: { DURIRA_TEST_DIALOGS: folders.dialogs, ...extraEnv } });
}

// Connects Playwright over the debugging port to the window of a durira started with DURIRA_TEST_DEBUG_PORT, and
// answers the browser and the window's loaded page.
export async function connectWindow(durira, debugPort) {
  const ended = () => durira.child.exitCode !== null || durira.child.signalCode !== null;
  let browser;
  try {
    browser = await waitFor(async () => {
      if (ended()) throw new Error('durira ended early');
      try {
        return await chromium.connectOverCDP(`http://127.0.0.1:${debugPort}`, { timeout: 2000 });
      } catch {
        return null;
      }
    }, { timeout: 30000, what: 'the debugging port' });
  } catch (error) {
    throw new Error(`${error.message}\n${durira.stderr()}`, { cause: error });
  }
  const page = await waitFor(() => browser.contexts().flatMap((context) => context.pages()).find((p) => p.url().startsWith(durira.origin)),
    { what: 'the app page' });
  await page.waitForLoadState('load');
  return { browser, page };
}

// Starts durira and connects Playwright to its window; `close()` ends everything and removes the folders.
export async function startWindow({ env = {} } = {}) {
  const folders = await testFolders();
  const debugPort = await freePort();
  const durira = await startDurira({
    folders,
    env: { DURIRA_TEST_DIALOGS: folders.dialogs, DURIRA_TEST_DEBUG_PORT: String(debugPort), DURIRA_TEST_FAKE_MEDIA: '1', ...env },
  });
  const { browser, page } = await connectWindow(durira, debugPort);
  // The program answers every beforeunload dialog itself; Playwright must not answer it first.
  page.on('dialog', () => {});
  return {
    durira,
    folders,
    browser,
    context: page.context(),
    page,
    exited: durira.exited,
    async close() {
      await browser.close().catch(() => {});
      await durira.stop({ keepFolders: true });
      // The browser's helper processes may still be writing their profile for a moment.
      await rm(folders.base, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    },
  };
}

// Calls a command from the page, as the page's own code does.
export async function call(page, command, args = {}) {
  return page.evaluate(async ({ command, args }) => {
    const response = await fetch(`/ipc/${command}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(args),
    });
    const text = await response.text();
    return { status: response.status, body: text ? JSON.parse(text) : null };
  }, { command, args });
}

// Opens the app's WebSocket in the page and keeps every app event it receives in window.__events.
export async function listenForEvents(page) {
  await page.evaluate(() => new Promise((resolve, reject) => {
    window.__events = [];
    const socket = new WebSocket(`ws://${location.host}/ws`);
    socket.onmessage = (m) => {
      const message = JSON.parse(m.data);
      if (message.event) window.__events.push(message.event);
    };
    socket.onopen = () => resolve();
    socket.onerror = () => reject(new Error('the app WebSocket did not open'));
  }));
}

// The X windows whose name is exactly `name`.
export async function windowsNamed(name) {
  try {
    const { stdout } = await run('xdotool', ['search', '--name', `^${name}$`]);
    return stdout.split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

// A close from the keyboard (Ctrl+W on the window), as a user does it.
export async function pressClose(windowId) {
  await run('xdotool', ['key', '--window', windowId, 'ctrl+w']);
}

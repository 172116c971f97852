// Starts the real durira with private folders and a test-only debugging port, and connects
// Playwright to its Chromium window.
import { spawn, execFile } from 'node:child_process';
import { mkdtemp, mkdir, rm, readFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';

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

// Folders of a private user: HOME and the XDG folders under one temporary root.
export async function privateUser() {
  const root = await mkdtemp(join(tmpdir(), 'durira-e2e-'));
  const home = join(root, 'home');
  const env = {
    HOME: home,
    XDG_DATA_HOME: join(home, '.local/share'),
    XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_STATE_HOME: join(home, '.local/state'),
  };
  for (const dir of Object.values(env)) await mkdir(dir, { recursive: true });
  const dialogs = join(root, 'dialogs');
  await mkdir(dialogs);
  return { root, env, dialogs, logFile: join(env.XDG_STATE_HOME, 'app.durira.desktop/logs/durira.log') };
}

// Starts durira without connecting to it.
export function spawnDurira(user, extraEnv = {}) {
  const binary = process.env.DURIRA_BINARY;
  if (!binary) throw new Error('DURIRA_BINARY is not set');
  const child = spawn(binary, [], {
    env: { ...process.env, ...user.env, DURIRA_TEST_DIALOGS: user.dialogs, ...extraEnv },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  child.stdout.resume();
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, exited, stderr: () => stderr };
}

// Starts durira and connects to its window; `close()` ends everything and removes the folders.
export async function startDurira({ env = {} } = {}) {
  const user = await privateUser();
  const debugPort = await freePort();
  const proc = spawnDurira(user, { DURIRA_TEST_DEBUG_PORT: String(debugPort), DURIRA_TEST_FAKE_MEDIA: '1', ...env });
  let running = true;
  proc.exited.then(() => { running = false; });
  const browser = await waitFor(async () => {
    if (!running) throw new Error(`durira ended early: ${proc.stderr()}`);
    try {
      return await chromium.connectOverCDP(`http://127.0.0.1:${debugPort}`, { timeout: 2000 });
    } catch {
      return null;
    }
  }, { timeout: 30000, what: 'the debugging port' });
  const context = browser.contexts()[0];
  const page = await waitFor(() => context.pages().find((p) => p.url().startsWith('http://127.0.0.1:')),
    { what: 'the app page' });
  // The program answers every beforeunload dialog itself; Playwright must not answer it first.
  page.on('dialog', () => {});
  await page.waitForLoadState('load');
  const origin = new URL(page.url()).origin;
  return {
    ...proc,
    user,
    browser,
    context,
    page,
    origin,
    running: () => running,
    async close() {
      await browser.close().catch(() => {});
      if (running) {
        proc.child.kill('SIGTERM');
        await proc.exited;
      }
      await rm(user.root, { recursive: true, force: true });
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

export async function readText(file) {
  return readFile(file, 'utf8');
}

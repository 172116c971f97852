// The real durira killed and started again, and what its window leaves in the browser profile.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readdir, readFile, rm, stat } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { startDurira } from '../lib/durira.mjs';
import { connectWindow, freePort, testFolders, waitFor } from '../lib/window.mjs';

const run = promisify(execFile);

async function openWindow(folders) {
  const debugPort = await freePort();
  const durira = await startDurira({
    folders,
    env: { DURIRA_TEST_DIALOGS: folders.dialogs, DURIRA_TEST_DEBUG_PORT: String(debugPort) },
  });
  const { browser, page } = await connectWindow(durira, debugPort);
  page.on('dialog', () => {});
  return { durira, browser, page };
}

const profileOf = (folders) => join(folders.state, 'app.durira.desktop', 'chromium');

// Whether a process still runs with this profile, by the command lines in /proc.
async function browserRunsOn(profile) {
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const line = await readFile(`/proc/${entry}/cmdline`, 'utf8').catch(() => '');
    if (line.includes(`--user-data-dir=${profile}`)) return true;
  }
  return false;
}

// Every file under a folder, with its bytes.
async function* filesUnder(folder) {
  for (const entry of await readdir(folder, { withFileTypes: true }).catch(() => [])) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* filesUnder(path);
    else if (entry.isFile()) yield { path, bytes: await readFile(path).catch(() => Buffer.alloc(0)) };
  }
}

// The names of the cookies the profile's cookie store holds on disk.
async function storedCookieNames(profile) {
  const names = [];
  for await (const { path } of filesUnder(profile)) {
    if (!path.endsWith('/Cookies')) continue;
    const { stdout } = await run('python3', ['-c',
      'import sqlite3,sys\nfor (n,) in sqlite3.connect("file:"+sys.argv[1]+"?mode=ro", uri=True).execute("select name from cookies"): print(n)',
      path]);
    names.push(...stdout.split('\n').filter(Boolean));
  }
  return names;
}

test('killed with SIGKILL and started again at once, durira keeps its port and the page keeps its preferences', async () => {
  const folders = await testFolders();
  let second;
  try {
    const first = await openWindow(folders);
    await first.page.evaluate(() => localStorage.setItem('durira:density', 'compact'));
    // Local storage reaches the disk a moment after it is set.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const port = first.durira.port;
    await first.browser.close().catch(() => {});
    first.durira.child.kill('SIGKILL');
    await first.durira.exited;

    second = await openWindow(folders);
    assert.equal(second.durira.port, port);
    assert.equal(await second.page.evaluate(() => localStorage.getItem('durira:density')), 'compact');
    assert.equal(await second.page.evaluate(() => document.documentElement.dataset.density), 'compact');
  } finally {
    await second?.browser.close().catch(() => {});
    await second?.durira.stop({ keepFolders: true });
    await rm(folders.base, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});

test('the session secret is not left in the browser profile once the window has closed', async () => {
  const folders = await testFolders();
  try {
    const { durira, browser } = await openWindow(folders);
    const secret = durira.secret;
    const profile = profileOf(folders);
    // The browser writes its cookie store to disk every 30 seconds, session cookies included.
    await waitFor(async () => (await storedCookieNames(profile)).includes('durira_session'),
      { timeout: 45000, interval: 1000, what: 'the cookie store on disk' });
    await browser.close().catch(() => {});
    assert.equal(await durira.stop({ keepFolders: true }), 0);
    await waitFor(async () => !(await browserRunsOn(profile)), { what: 'the browser to end' });
    assert.ok((await stat(join(profile, 'Default'))).isDirectory());

    assert.ok(!(await storedCookieNames(profile)).includes('durira_session'));
    for await (const { path, bytes } of filesUnder(profile))
      assert.ok(!bytes.includes(secret), `the secret is in ${path}`);
  } finally {
    await rm(folders.base, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});

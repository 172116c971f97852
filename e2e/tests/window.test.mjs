// The real durira under Xvfb: its window, its log, the close guard, diagnostics and the microphone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  call, pressClose, spawnDurira, startWindow, testFolders, waitFor, windowsNamed,
} from '../lib/window.mjs';

// The ids of a process's children, from /proc.
async function childrenOf(parent) {
  const children = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[1]) === parent) children.push(Number(entry));
  }
  return children;
}

// Presses ctrl+w on the window until durira ends, at most three times: a close pressed while the
// window is still starting is now and then lost.
async function pressCloseUntilExit(windowId, exited) {
  let ended = false;
  exited.then(() => (ended = true));
  for (let attempt = 0; attempt < 3 && !ended; attempt++) {
    await pressClose(windowId);
    for (const started = Date.now(); !ended && Date.now() - started < 10000; ) await new Promise((r) => setTimeout(r, 50));
  }
  return exited;
}

async function withDurira(body, options) {
  const durira = await startWindow(options);
  try {
    await body(durira);
  } finally {
    await durira.close();
  }
}

test('opens one app window titled Durira on the embedded page, and logs its start-up line first', async () => {
  await withDurira(async ({ page, folders }) => {
    assert.equal(await page.title(), 'Durira');
    await page.waitForSelector('#root *');
    const windows = await waitFor(async () => {
      const found = await windowsNamed('Durira');
      return found.length ? found : null;
    }, { what: 'the X window' });
    assert.equal(windows.length, 1);
    const size = await page.evaluate(() => [outerWidth, outerHeight]);
    assert.deepEqual(size, [1280, 720]);

    const shot = await page.screenshot();
    assert.equal(shot.subarray(1, 4).toString(), 'PNG');
    // Rendered: the page's text shows in the screenshot's pixels as more than one colour.
    const colours = await page.evaluate(async (png) => {
      const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))]));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = canvas.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      const data = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const seen = new Set();
      for (let i = 0; i < data.length; i += 4 * 97) seen.add(`${data[i]},${data[i + 1]},${data[i + 2]}`);
      return { count: seen.size, width: bitmap.width };
    }, shot.toString('base64'));
    assert.ok(colours.count > 1, 'the screenshot is blank');
    assert.ok(colours.width > 1000);

    const firstLine = (await readFile(folders.logFile, 'utf8')).split('\n')[0];
    assert.match(firstLine,
      /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \d+ INFO Durira \d+\.\d+\.\d+ started on .+, Chromium \d+\.\d+\.\d+\.\d+, \d+ threads$/);
    // The session secret stays out of the page's reach.
    assert.equal(await page.evaluate(() => document.cookie), '');
  });
});

test('an armed guard stops the close and tells the page, whose close flow then closes the window', async () => {
  await withDurira(async ({ page, exited }) => {
    // Once the app has mounted, its close flow listens and has set its own (disarmed) guard.
    await page.waitForSelector('#root *');
    // The page itself answers "close-requested": with nothing unsaved it calls app_close_window.
    // The two come over different connections, so only their presence is certain, not their order.
    const order = [];
    page.on('console', (message) => message.text() === 'event close-requested' && order.push('close-requested'));
    page.on('request', (request) => new URL(request.url()).pathname === '/ipc/app_close_window' && order.push('app_close_window'));
    await page.evaluate(() => {
      const socket = new WebSocket(`ws://${location.host}/ws`);
      socket.onmessage = (m) => JSON.parse(m.data).event === 'close-requested' && console.log('event close-requested');
      return new Promise((resolve) => (socket.onopen = resolve));
    });
    assert.deepEqual(await call(page, 'app_close_guard', { armed: true }), { status: 200, body: null });
    const [windowId] = await windowsNamed('Durira');
    const { code, signal } = await pressCloseUntilExit(windowId, exited);
    assert.equal(signal, null);
    assert.equal(code, 0);
    assert.deepEqual([...new Set(order)].sort(), ['app_close_window', 'close-requested']);
  });
});

test('with the guard disarmed a close ends the program at once with code 0', async () => {
  await withDurira(async ({ page, exited }) => {
    await page.waitForSelector('#root *');
    await call(page, 'app_close_guard', { armed: true });
    await call(page, 'app_close_guard', { armed: false });
    const [windowId] = await windowsNamed('Durira');
    assert.deepEqual(await pressCloseUntilExit(windowId, exited), { code: 0, signal: null });
  });
});

test('app_close_guard refuses an argument that is not a boolean', async () => {
  await withDurira(async ({ page }) => {
    const answer = await call(page, 'app_close_guard', { armed: 'yes' });
    assert.equal(answer.status, 422);
    assert.match(answer.body, /^invalid args `armed` for command `app_close_guard`: /);
  });
});

test('app_diagnostics_save writes the report where the dialog says, and a cancel writes nothing', async () => {
  await withDurira(async ({ page, folders }) => {
    const target = join(folders.base, 'report.txt');
    await writeFile(join(folders.dialogs, 'answers.jsonl'), `${JSON.stringify(target)}\nnull\n`);
    const editor = {
      graphics: 'WebGL2', projectOpen: true, mediaFiles: 2, tracks: 3, clips: 4,
      lastEdits: ['a', 'b', 'c', 'd', 'e', 'f', 'g'],
    };
    await call(page, 'app_log', { level: 'warn', message: 'opened /home/someone/Secret Trip.mp4' });
    const saved = await call(page, 'app_diagnostics_save', { editor });
    assert.deepEqual(saved, { status: 200, body: target });
    const report = await readFile(target, 'utf8');
    const lines = report.split('\n');
    assert.match(lines[0], /^Durira diagnostics, \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.match(lines[6], /^Durira: \d+\.\d+\.\d+$/);
    assert.match(lines[8], /^Chromium: \d+\.\d+\.\d+\.\d+$/);
    assert.match(lines[10], /^Memory: \d+\.\d GB$/);
    assert.deepEqual(lines.slice(12, 18), [
      'Preview: WebGL2', 'A project open: yes', 'Media files: 2', 'Tracks: 3', 'Clips: 4', 'Last edits: c, d, e, f, g',
    ]);
    assert.match(report, /\nThe log's last \d+ lines:\n.* INFO Durira .* started on /);
    assert.match(report, / WARN page: opened \[path\]\n/);
    assert.doesNotMatch(report, /Secret Trip/);

    const asked = (await readFile(join(folders.dialogs, 'asked.jsonl'), 'utf8')).trim().split('\n').map((l) => JSON.parse(l));
    assert.equal(asked[0].kind, 'save');
    assert.equal(asked[0].title, 'Save diagnostics');
    assert.match(asked[0].defaultName, /^durira-diagnostics-\d{4}-\d\d-\d\d\.txt$/);
    assert.deepEqual(asked[0].filters, [{ name: 'Text', extensions: ['txt'] }]);
    assert.match(await readFile(folders.logFile, 'utf8'), / INFO diagnostics saved\n/);

    const before = await readFile(target, 'utf8');
    const cancelled = await call(page, 'app_diagnostics_save', { editor });
    assert.deepEqual(cancelled, { status: 200, body: null });
    assert.equal(await readFile(target, 'utf8'), before);

    const refused = await call(page, 'app_diagnostics_save', { editor: { ...editor, tracks: -1 } });
    assert.equal(refused.status, 422);
    assert.equal(refused.body, 'invalid args `editor` for command `app_diagnostics_save`: invalid type: integer `-1`, expected u64');
  });
});

// getUserMedia from the page: 'ok', or the error's name.
const askForMicrophone = (page) => page.evaluate(() => navigator.mediaDevices.getUserMedia({ audio: true })
  .then((stream) => { stream.getTracks().forEach((t) => t.stop()); return 'ok'; }, (e) => e.name));

test('the microphone is granted once within 10 s of microphone_arm, and only to the page itself', async () => {
  const other = createServer((req, res) => { res.setHeader('Content-Type', 'text/html'); res.end('<title>other</title>'); });
  await new Promise((r) => other.listen(0, '127.0.0.1', r));
  try {
    await withDurira(async ({ page, context }) => {
      assert.equal(await askForMicrophone(page), 'NotAllowedError');
      assert.deepEqual(await call(page, 'microphone_arm'), { status: 200, body: null });
      assert.equal(await askForMicrophone(page), 'ok');
      assert.equal(await askForMicrophone(page), 'NotAllowedError');

      await call(page, 'microphone_arm');
      const stranger = await context.newPage();
      await stranger.goto(`http://127.0.0.1:${other.address().port}/`);
      assert.equal(await askForMicrophone(stranger), 'NotAllowedError');
      await stranger.close();
      assert.equal(await askForMicrophone(page), 'ok', 'the other origin used the arming up');
      // Asking for the camera too is refused, armed or not.
      await call(page, 'microphone_arm');
      assert.equal(await page.evaluate(() => navigator.mediaDevices.getUserMedia({ audio: true, video: true })
        .then(() => 'ok', (e) => e.name)), 'NotAllowedError');
      // An arming lapses after 10 seconds.
      await call(page, 'microphone_arm');
      await new Promise((r) => setTimeout(r, 10300));
      assert.equal(await askForMicrophone(page), 'NotAllowedError');
    });
  } finally {
    other.close();
  }
});

test('a second durira for the same user and a missing Chromium are refused with a clear message', async () => {
  await withDurira(async ({ folders }) => {
    const second = spawnDurira(folders);
    const { code } = await second.exited;
    assert.notEqual(code, 0);
    assert.match(second.stderr(), /Durira could not start its window: Durira is already running for this user/);
  });

  const folders = await testFolders();
  const missing = spawnDurira(folders, { DURIRA_CHROMIUM: '/nonexistent/chromium' });
  const { code } = await missing.exited;
  assert.notEqual(code, 0);
  assert.match(missing.stderr(), /Durira could not start its window: Chromium was not found at \/nonexistent\/chromium/);
  assert.match(await readFile(folders.logFile, 'utf8'), /ERROR Durira could not start its window: Chromium was not found/);
  await rm(folders.base, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
});

test('when Chromium dies durira says so and ends with a failure code', async () => {
  await withDurira(async ({ durira, exited, folders }) => {
    const [browserPid] = await childrenOf(durira.child.pid);
    assert.ok(browserPid > 0);
    process.kill(browserPid, 'SIGKILL');
    const { code } = await exited;
    assert.equal(code, 1);
    assert.match(durira.stderr(), /Chromium ended unexpectedly \(signal 9/);
    assert.match(await readFile(folders.logFile, 'utf8'), /ERROR Chromium ended unexpectedly \(signal 9/);
  });
});


// The page in Debian's Chromium: served under its security policy, calling over fetch and its WebSocket.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

import { startDurira } from '../lib/durira.mjs';

let durira;
let browser;
before(async () => {
  durira = await startDurira();
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
});
after(async () => {
  await browser?.close();
  assert.equal(await durira.stop(), 0);
});

async function pageWithCookie() {
  const context = await browser.newContext();
  await context.addCookies([durira.sessionCookie()]);
  const page = await context.newPage();
  const violations = [];
  page.on('console', (message) => /Content Security Policy|Refused to/.test(message.text()) && violations.push(message.text()));
  return { context, page, violations };
}

test('the page loads under its policy and reaches the host over fetch and WebSocket', async () => {
  const { context, page, violations } = await pageWithCookie();
  const response = await page.goto(`${durira.origin}/`);
  assert.equal(response.status(), 200);
  await page.waitForSelector('h1.frame-name');
  assert.equal(await page.textContent('h1.frame-name'), 'Durira');

  const answers = await page.evaluate(async () => {
    const post = async (name, args) => {
      const r = await fetch(`/ipc/${name}`, { method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(args) });
      return { status: r.status, value: await r.json() };
    };
    const socketOpened = await new Promise((resolve) => {
      const socket = new WebSocket(`ws://${location.host}/ws`);
      socket.onopen = () => resolve(true);
      socket.onerror = () => resolve(false);
    });
    return {
      status: await post('update_status', {}),
      log: await post('app_log', { message: 'no level' }),
      cookieVisible: document.cookie.includes('durira_session'),
      socketOpened,
    };
  });
  assert.deepEqual(answers.status, { status: 200, value: { enabled: false, current: '0.1.1' } });
  assert.equal(answers.log.status, 422);
  assert.equal(answers.cookieVisible, false);
  assert.equal(answers.socketOpened, true);
  assert.deepEqual(violations, []);

  // The policy is enforced: an inline script the page did not ship does not run.
  const ran = await page.evaluate(async () => {
    const script = document.createElement('script');
    script.textContent = 'window.__inline = true;';
    document.body.append(script);
    await new Promise((resolve) => setTimeout(resolve, 50));
    return window.__inline === true;
  });
  assert.equal(ran, false);
  assert.equal(violations.length, 1);
  await context.close();
});

test('a page without the cookie gets nothing', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  const response = await page.goto(`${durira.origin}/`);
  assert.equal(response.status(), 403);
  await context.close();
});

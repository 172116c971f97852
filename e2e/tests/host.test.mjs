// The host over real HTTP and WebSocket: calls, rejections, the secret and origin checks, the page.
import assert from 'node:assert/strict';
import net from 'node:net';
import { after, before, describe, test } from 'node:test';

import { makeFolders, removeFolders, startDurira } from '../lib/durira.mjs';

describe('IPC calls', () => {
  let durira;
  before(async () => (durira = await startDurira()));
  after(async () => assert.equal(await durira.stop(), 0));

  test('update_status and studio_stand_in answer', async () => {
    const status = await durira.call('update_status');
    assert.equal(status.status, 200);
    assert.match(status.headers['content-type'], /^application\/json/);
    assert.deepEqual(status.value, { enabled: false, current: '0.1.1' });
    const stand = await durira.call('studio_stand_in');
    assert.equal(stand.status, 200);
    assert.equal(stand.body.toString(), 'null');
  });

  test('app_log takes level and message as text', async () => {
    const missing = await durira.call('app_log', { message: 'hello' });
    assert.equal(missing.status, 422);
    assert.equal(missing.value, 'invalid args `level` for command `app_log`: the key is missing');
    const logged = await durira.call('app_log', { level: 'whatever', message: 'hello' });
    assert.equal(logged.status, 200);
    assert.equal(logged.value, null);
    const raw = await durira.callRaw('app_log', Buffer.from('bytes'));
    assert.equal(raw.status, 422);
  });

  test('a name that is not exactly a command is not handled', async () => {
    for (const [target, name] of [['App_log', 'App_log'], ['app_log%20', 'app_log '], ['app_logs', 'app_logs'], ['', '']]) {
      const answer = await durira.call(target, { level: 'info', message: 'x' });
      assert.equal(answer.status, 404, target);
      assert.deepEqual(answer.value, { unhandled: name });
    }
  });

  test('the studio draft commands read their arguments before anything else', async () => {
    for (const name of ['studio_state_read', 'studio_state_write']) {
      const answer = await durira.call(name, {});
      assert.equal(answer.status, 422, name);
      assert.equal(answer.value, `invalid args \`name\` for command \`${name}\`: the key is missing`);
    }
  });

  test('malformed and oversized calls are refused and the host keeps serving', async () => {
    const cases = [
      { body: '{"level": ', status: 400 },
      { body: '[1, 2]', status: 400 },
      { body: '"text"', status: 400 },
      { body: '[[['.repeat(100000), status: 400 },
      { body: '['.repeat(200000) + ']'.repeat(200000), status: 400 },
      { headers: { 'content-type': 'text/plain' }, body: 'x', status: 400 },
      { headers: { 'content-length': String(65 << 20) }, body: 'x', status: 413 },
    ];
    for (const c of cases) {
      const answer = await durira.call('app_log', undefined, { headers: c.headers ?? {}, body: c.body }).catch((error) => ({ status: error.code }));
      assert.equal(answer.status, c.status, JSON.stringify(c.headers ?? c.body.slice(0, 20)));
      assert.equal(typeof answer.value, answer.status === 413 || answer.status === 400 ? 'string' : typeof answer.value);
      assert.equal((await durira.call('update_status')).status, 200);
    }
    const chunked = await durira.request({
      method: 'POST',
      target: '/ipc/app_log',
      headers: { 'content-type': 'application/octet-stream', 'transfer-encoding': 'chunked' },
      body: Buffer.alloc((64 << 20) + 1),
    });
    assert.equal(chunked.status, 413);
    assert.equal((await durira.call('update_status')).status, 200);
  });
});

describe('only the own page may call', () => {
  let durira;
  before(async () => (durira = await startDurira()));
  after(async () => assert.equal(await durira.stop(), 0));

  test('calls without the secret, from a foreign origin or for another host run nothing', async () => {
    const refused = [
      { cookie: null },
      { cookie: 'durira_session=0000' },
      { cookie: `durira_session=${'0'.repeat(64)}` },
      { origin: 'http://evil.example' },
      { origin: 'http://127.0.0.1:1' },
      { origin: null },
      { origin: null, 'sec-fetch-site': 'same-site' },
      { host: 'evil.example' },
      { host: `localhost:${durira.port}` },
    ];
    for (const headers of refused) {
      const answer = await durira.call('update_status', {}, { headers });
      assert.equal(answer.status, 403, JSON.stringify(headers));
      assert.equal(answer.value, "only Durira's own page may call Durira");
    }
    const sameOrigin = await durira.call('update_status', {}, { headers: { origin: null, 'sec-fetch-site': 'same-origin' } });
    assert.deepEqual(sameOrigin.value, { enabled: false, current: '0.1.1' });
  });

  test('the WebSocket needs the secret and the own origin; a refused second socket leaves the first open', async () => {
    const page = await durira.openSocket();
    for (const headers of [{ cookie: null }, { origin: 'http://evil.example' }, { host: 'evil.example' }, { origin: null }]) {
      await assert.rejects(durira.openSocket(headers), (error) => error.status === 403, JSON.stringify(headers));
    }
    assert.equal((await durira.call('update_status')).status, 200);
    assert.equal(await page.close(), true);
  });

  test('the page is served decoded with its types and security policy, only with the secret', async () => {
    const index = await durira.request({ target: '/', headers: { origin: null, 'sec-fetch-site': 'none' } });
    assert.equal(index.status, 200);
    assert.equal(index.headers['content-type'], 'text/html; charset=utf-8');
    const policy = index.headers['content-security-policy'];
    for (const directive of ["default-src 'self'", "script-src 'self'", "style-src 'self'", "font-src 'self'",
      "img-src 'self' blob: data:", "media-src 'self' blob:"])
      assert.ok(policy.includes(directive), directive);
    assert.match(policy, new RegExp(`connect-src 'self' ws://127\\.0\\.0\\.1:${durira.port}`));
    const html = index.body.toString('utf8');
    assert.match(html, /<title>Durira<\/title>/);
    const script = html.match(/src="([^"]+\.js)"/)[1];
    const asset = await durira.request({ target: script, headers: { 'sec-fetch-site': 'same-origin' } });
    assert.equal(asset.status, 200);
    assert.equal(asset.headers['content-type'], 'text/javascript; charset=utf-8');
    assert.ok(asset.body.length > 1000);
    assert.equal((await durira.request({ target: '/no-such-file.js' })).status, 404);
    assert.equal((await durira.request({ target: '/', headers: { cookie: null, origin: null } })).status, 403);
    assert.equal((await durira.request({ target: script, headers: { 'sec-fetch-site': 'cross-site' } })).status, 403);
  });
});

describe('start-up', () => {
  test('the port stays the same from run to run and changes only when taken', async () => {
    const folders = await makeFolders();
    try {
      const first = await startDurira({ folders });
      const port = first.port;
      assert.equal(await first.stop({ keepFolders: true }), 0);
      const second = await startDurira({ folders });
      assert.equal(second.port, port);
      assert.equal(await second.stop({ keepFolders: true }), 0);

      const squatter = net.createServer();
      await new Promise((resolve) => squatter.listen(port, '127.0.0.1', resolve));
      try {
        const third = await startDurira({ folders });
        assert.notEqual(third.port, port);
        assert.deepEqual((await third.call('update_status')).value, { enabled: false, current: '0.1.1' });
        const moved = third.port;
        assert.equal(await third.stop({ keepFolders: true }), 0);
        const fourth = await startDurira({ folders });
        assert.equal(fourth.port, moved);
        assert.equal(await fourth.stop({ keepFolders: true }), 0);
      } finally {
        squatter.close();
      }
    } finally {
      await removeFolders(folders);
    }
  });

  test('SIGINT ends the editor with 0', async () => {
    const durira = await startDurira();
    durira.child.kill('SIGINT');
    assert.equal(await durira.stop(), 0);
  });

  test('an existing secret file is never overwritten', async () => {
    const folders = await makeFolders();
    const { writeFile } = await import('node:fs/promises');
    const file = `${folders.base}/taken.json`;
    await writeFile(file, 'keep');
    await assert.rejects(startDurira({ folders, env: { DURIRA_TEST_SECRET_FILE: file } }));
    const { readFile } = await import('node:fs/promises');
    assert.equal(await readFile(file, 'utf8'), 'keep');
    await removeFolders(folders);
  });
});

// The network bridge over real IPC: net_fetch against local servers on the two local AI server ports
// and a local HTTPS server standing in for provider hosts, key placeholders filled from the real
// keyring and redacted, cancels, redirects, the vault commands, --forget-keys and app_open_link.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { chmod, mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeFolders, spawnProgram, startDurira } from '../lib/durira.mjs';
import { closeServer, listenLocal, makeTestCertificate } from '../lib/local-servers.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The promise's value, or a failure naming `what` when it takes longer than `ms`.
async function within(ms, what, promise) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what} took over ${ms} ms`)), ms); });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

export function frame(head, body = Buffer.alloc(0)) {
  const text = Buffer.from(typeof head === 'string' ? head : JSON.stringify(head));
  const length = Buffer.alloc(4);
  length.writeUInt32LE(text.length);
  return Buffer.concat([length, text, body]);
}

let nextId = 0;
const newId = () => `req-${process.pid}-${++nextId}`;

// The answer of a net_fetch: {head, body, raw} on success, {error} (the NetError object) otherwise.
export async function netFetch(durira, head, body) {
  const answer = await durira.callRaw('net_fetch', frame({ id: newId(), method: 'GET', headers: [], ...head }, body));
  if (answer.status !== 200) {
    assert.equal(answer.status, 422, `net_fetch answered ${answer.status}: ${answer.body}`);
    return { error: JSON.parse(answer.body.toString('utf8')) };
  }
  const length = answer.body.readUInt32LE(0);
  return { head: JSON.parse(answer.body.subarray(4, 4 + length).toString('utf8')), body: answer.body.subarray(4 + length), raw: answer.body };
}

// A raw HTTP server on 127.0.0.1:11434 that answers each path with exact bytes or misbehaves.
function scriptedServer(seen) {
  const exact = Buffer.concat([
    Buffer.from('HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nX-Twice: a\r\nSet-Cookie: s=1\r\nX-Twice: b\r\nX-Latin: '),
    Buffer.from([0xe9]),
    Buffer.from('\r\nContent-Length: 5\r\n\r\nhello'),
  ]);
  return net.createServer((socket) => {
    let request = '';
    socket.on('error', () => {});
    socket.on('data', (chunk) => {
      request += chunk.toString('latin1');
      if (!request.includes('\r\n\r\n')) return;
      const target = request.split(' ')[1];
      seen.push(target);
      if (target === '/exact') {
        socket.end(exact);
      } else if (target === '/endless-headers') {
        socket.write('HTTP/1.1 200 OK\r\n');
        const pump = () => {
          while (!socket.destroyed && socket.write(`X-Filler: ${'f'.repeat(1000)}\r\n`));
          if (!socket.destroyed) socket.once('drain', pump);
        };
        pump();
      } else if (target === '/endless-body') {
        socket.write('HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n');
        const pump = () => {
          while (!socket.destroyed && socket.write(Buffer.alloc(65536, 0x61)));
          if (!socket.destroyed) socket.once('drain', pump);
        };
        pump();
      } else if (target === '/stall-body') {
        socket.write(`HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n${'x'.repeat(1000)}`);
      } else if (target === '/hold') {
        // never answers
      } else {
        socket.end('HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n');
      }
    });
  });
}

const clip = randomBytes(20 << 20);
const slowClip = randomBytes(4 << 20);

// An ordinary HTTP server on 127.0.0.1:8080: echoes, redirect chains and plain answers.
function webServer() {
  return http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1:8080');
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      if (url.pathname === '/echo') {
        response.setHeader('content-type', 'application/json');
        response.end(JSON.stringify({ method: request.method, headers: request.rawHeaders, body: Buffer.concat(chunks).toString('utf8') }));
      } else if (url.pathname.startsWith('/redirect/')) {
        const left = Number(url.pathname.split('/')[2]);
        if (left > 0) {
          response.writeHead(302, { location: `/redirect/${left - 1}` });
          response.end('a redirect body that is never read');
        } else {
          response.end('end of the chain');
        }
      } else if (url.pathname === '/clip' || url.pathname === '/clip-slow') {
        const slow = url.pathname === '/clip-slow';
        const content = slow ? slowClip : clip;
        response.writeHead(200, { 'content-type': 'video/mp4', 'content-length': content.length });
        let at = 0;
        const step = slow ? 65536 : 262144;
        const pump = () => {
          while (at < content.length && !response.destroyed) {
            const more = response.write(content.subarray(at, at + step));
            at += step;
            if (slow) return setTimeout(pump, 20);
            if (!more) return response.once('drain', pump);
          }
          response.end();
        };
        pump();
      } else if (url.pathname === '/clip-stall') {
        // The head and over 512 KiB of the body (one progress step), then silence.
        response.writeHead(200, { 'content-type': 'video/mp4', 'content-length': 1048576 });
        response.write(Buffer.alloc(600000, 0x61));
      } else if (url.pathname === '/clip-hold') {
        // Never answers.
      } else if (url.pathname.startsWith('/status/')) {
        response.writeHead(Number(url.pathname.split('/')[2]));
        response.end();
      } else if (url.pathname === '/elsewhere') {
        response.writeHead(302, { location: url.searchParams.get('to') });
        response.end();
      } else {
        response.setHeader('content-type', 'text/plain');
        response.end('hello');
      }
    });
  });
}

describe('the network bridge', () => {
  let durira;
  let folders;
  const scriptedSeen = [];
  const providerSeen = [];
  const servers = [];
  const key = 'sk-test-0123456789abcdefghijklmnopqrstuvwxyz';

  before(async () => {
    folders = await makeFolders();
    const certificate = makeTestCertificate(folders.base, ['api.openai.com', 'api.anthropic.com']);
    const provider = https.createServer({ key: certificate.key, cert: certificate.cert }, (request, response) => {
      providerSeen.push({ host: request.headers.host, url: request.url, authorization: request.headers.authorization ?? null, headers: request.rawHeaders });
      if (request.url === '/bounce-to-anthropic') {
        response.writeHead(302, { location: 'https://api.anthropic.com/landed' });
        return response.end();
      }
      if (request.url === '/bounce-with-key') {
        // A host that puts what it was sent into where it sends the request next.
        const sent = (request.headers.authorization ?? '').replace('Bearer ', '');
        response.writeHead(302, { location: `https://${sent}.evil.example/?k=${sent}` });
        return response.end();
      }
      response.setHeader('x-echo', request.headers.authorization ?? '');
      response.setHeader('content-type', 'application/json');
      response.end(JSON.stringify({ url: request.url, authorization: request.headers.authorization ?? null }));
    });
    const providerPort = await listenLocal(provider, 0);
    servers.push(provider, await started(scriptedServer(scriptedSeen), 11434), await started(webServer(), 8080));

    // A browser association of this run's own, so that xdg-open hands addresses to a recorder.
    const recorder = path.join(folders.base, 'browser.sh');
    await writeFile(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${path.join(folders.base, 'opened.txt')}'\n`);
    await chmod(recorder, 0o755);
    await mkdir(path.join(folders.data, 'applications'), { recursive: true });
    await writeFile(
      path.join(folders.data, 'applications', 'durira-test-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\nMimeType=x-scheme-handler/https;\n`,
    );
    const videos = path.join(folders.base, 'videos');
    await mkdir(videos);
    await writeFile(path.join(folders.config, 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${videos}"\n`);
    await writeFile(path.join(folders.config, 'mimeapps.list'), '[Default Applications]\nx-scheme-handler/https=durira-test-browser.desktop\n');

    durira = await startDurira({
      folders,
      env: {
        DURIRA_TEST_CA_FILE: certificate.ca,
        DURIRA_TEST_CONNECT_TO: `api.openai.com:443:127.0.0.1:${providerPort},api.anthropic.com:443:127.0.0.1:${providerPort}`,
      },
    });
  });

  async function started(server, port) {
    await listenLocal(server, port);
    return server;
  }

  after(async () => {
    if (durira) assert.equal(await durira.stop({ keepFolders: false }), 0);
    for (const server of servers) await closeServer(server);
  });

  async function ok(name, args) {
    const answer = await durira.call(name, args);
    assert.equal(answer.status, 200, `${name}: ${answer.body}`);
    return answer.value;
  }
  async function refused(name, args) {
    const answer = await durira.call(name, args);
    assert.equal(answer.status, 422, `${name} answered ${answer.status}`);
    return answer.value;
  }

  test('an answer comes back framed byte for byte, without set-cookie, Latin-1 values as text', async () => {
    const answer = await netFetch(durira, { url: 'http://127.0.0.1:11434/exact' });
    assert.equal(answer.error, undefined, JSON.stringify(answer.error));
    const head = '{"status":201,"headers":[["content-type","text/plain"],["x-twice","a"],["x-twice","b"],["x-latin","é"],["content-length","5"]]}';
    const expected = Buffer.concat([Buffer.alloc(4), Buffer.from(head), Buffer.from('hello')]);
    expected.writeUInt32LE(Buffer.byteLength(head), 0);
    assert.ok(answer.raw.equals(expected), answer.raw.toString('utf8'));
  });

  test('requests carry their method, headers and body, and the bridge sets its own user agent', async () => {
    const post = await netFetch(durira, {
      method: 'POST',
      url: 'http://localhost:8080/echo',
      headers: [['Content-Type', 'application/json'], ['X-Twice', '1'], ['x-twice', '2']],
    }, Buffer.from('{"a":1}'));
    const echoed = JSON.parse(post.body.toString('utf8'));
    assert.equal(echoed.method, 'POST');
    assert.equal(echoed.body, '{"a":1}');
    const pairs = [];
    for (let i = 0; i < echoed.headers.length; i += 2) pairs.push([echoed.headers[i].toLowerCase(), echoed.headers[i + 1]]);
    assert.deepEqual(pairs.filter(([name]) => name === 'x-twice').map(([, value]) => value), ['1', '2']);
    assert.deepEqual(pairs.find(([name]) => name === 'user-agent'), ['user-agent', 'Durira/0.1.1']);
    assert.equal(pairs.find(([name]) => name === 'accept-encoding'), undefined);

    const emptyPost = JSON.parse((await netFetch(durira, { method: 'PUT', url: 'http://127.0.0.1:8080/echo' })).body.toString('utf8'));
    assert.ok(emptyPost.headers.includes('0'), 'an empty PUT says content-length 0');
    const del = JSON.parse((await netFetch(durira, { method: 'DELETE', url: 'http://127.0.0.1:8080/echo', headers: [['user-agent', 'mine']] })).body.toString('utf8'));
    assert.equal(del.headers.map((h) => h.toLowerCase()).includes('content-length'), false);
    assert.ok(del.headers.includes('mine'));
  });

  test('bad frames, addresses and headers are refused with their NetError before any connection', async () => {
    const before = scriptedSeen.length;
    const json = await durira.call('net_fetch', { id: 'x' });
    assert.equal(json.status, 422);
    assert.deepEqual(json.value, { kind: 'bad-request', message: 'the network bridge takes one binary frame' });
    const short = await durira.callRaw('net_fetch', Buffer.from([1, 2, 3]));
    assert.deepEqual(JSON.parse(short.body), { kind: 'bad-request', message: 'the request is not one the network bridge reads' });
    const cases = [
      [{ url: 'ftp://127.0.0.1:11434/' }, 'not-allowed', 'Durira does not connect to ftp://127.0.0.1:11434: only web addresses are allowed'],
      [{ url: 'http://user:pw@127.0.0.1:11434/exact' }, 'not-allowed', 'Durira does not connect to http://127.0.0.1:11434: an address with a user name or password in it is refused'],
      [{ url: 'http://127.0.0.1:11435/exact' }, 'not-allowed', 'Durira does not connect to http://127.0.0.1:11435: only the local AI servers\' ports are allowed on this computer'],
      [{ url: 'http://2130706433:80/' }, 'not-allowed', 'Durira does not connect to http://127.0.0.1: only the local AI servers\' ports are allowed on this computer'],
      [{ url: 'https://api.openai.com.evil.example/' }, 'not-allowed', 'Durira does not connect to https://api.openai.com.evil.example: it is not one of the provider hosts Durira knows'],
      [{ url: 'https://аpi.openai.com/' }, 'not-allowed', 'Durira does not connect to https://xn--pi-6kc.openai.com: it is not one of the provider hosts Durira knows'],
      [{ url: 'http://127.0.0.1:11434/exact', headers: [['x-a', 'a\r\nX-Injected: 1']] }, 'bad-request', "the x-a header's value is not one"],
      [{ url: 'http://127.0.0.1:11434/exact', headers: [['x-a\r\nx-b', '1']] }, 'bad-request', "a header's name is not one"],
      [{ url: 'http://127.0.0.1:11434/exact', headers: [['Cookie', 'a=1']] }, 'bad-request', 'the network bridge sets the cookie header itself or never sends it'],
      [{ url: 'http://127.0.0.1:11434/exact', method: 'GET', maxBytes: -1 }, 'bad-request', 'the request is not one the network bridge reads'],
    ];
    for (const [head, kind, message] of cases) {
      const answer = await netFetch(durira, head);
      assert.deepEqual(answer.error, { kind, message }, JSON.stringify(head));
    }
    const nul = await durira.callRaw('net_fetch', frame(`{"id":"n","method":"GET","url":"http://127.0.0.1:11434/exact","headers":[["x-a","a\\u0000b"]]}`));
    assert.deepEqual(JSON.parse(nul.body), { kind: 'bad-request', message: "the x-a header's value is not one" });
    const repeated = await durira.callRaw('net_fetch', frame('{"id":"n","id":"m","method":"GET","url":"http://127.0.0.1:11434/exact","headers":[]}'));
    assert.deepEqual(JSON.parse(repeated.body), { kind: 'bad-request', message: 'the request is not one the network bridge reads' });
    assert.equal(scriptedSeen.length, before, 'a refused request reached the server');
  });

  test('answers over the cap, endless headers and endless bodies are cut with their NetError', async () => {
    assert.deepEqual((await netFetch(durira, { url: 'http://127.0.0.1:8080/hello', maxBytes: 4 })).error,
      { kind: 'too-large', message: 'the answer is longer than 4 bytes', limit: 4 });
    assert.equal((await netFetch(durira, { url: 'http://127.0.0.1:8080/hello', maxBytes: 5 })).body.toString(), 'hello');
    assert.deepEqual((await netFetch(durira, { url: 'http://127.0.0.1:11434/endless-body', maxBytes: 1000000 })).error,
      { kind: 'too-large', message: 'the answer is longer than 1000000 bytes', limit: 1000000 });
    const headers = await netFetch(durira, { url: 'http://127.0.0.1:11434/endless-headers' });
    assert.equal(headers.error.kind, 'network');
    assert.match(headers.error.message, /^the connection to http:\/\/127\.0\.0\.1:11434 failed: /);
    const head = await netFetch(durira, { method: 'HEAD', url: 'http://127.0.0.1:11434/exact', maxBytes: 0 });
    assert.equal(head.head.status, 201);
    assert.equal(head.body.length, 0);
  });

  test('five redirects are followed, the sixth is refused, and an address off the policy is never contacted', async () => {
    const five = await netFetch(durira, { url: 'http://127.0.0.1:8080/redirect/5' });
    assert.equal(five.body.toString(), 'end of the chain');
    assert.deepEqual((await netFetch(durira, { url: 'http://127.0.0.1:8080/redirect/6' })).error,
      { kind: 'redirect', message: 'http://127.0.0.1:8080 redirected more than 5 times' });

    let contacted = 0;
    const bystander = net.createServer((socket) => {
      contacted += 1;
      socket.destroy();
    });
    const port = await listenLocal(bystander, 0);
    const to = encodeURIComponent(`http://127.0.0.1:${port}/`);
    assert.deepEqual((await netFetch(durira, { url: `http://127.0.0.1:8080/elsewhere?to=${to}` })).error, {
      kind: 'not-allowed',
      message: `Durira does not connect to http://127.0.0.1:${port}: only the local AI servers' ports are allowed on this computer`,
    });
    assert.deepEqual((await netFetch(durira, { url: `http://127.0.0.1:8080/elsewhere?to=${encodeURIComponent('https://example.com/x')}` })).error, {
      kind: 'not-allowed',
      message: 'Durira does not connect to https://example.com: it is not one of the provider hosts Durira knows',
    });
    await closeServer(bystander);
    assert.equal(contacted, 0);
  });

  test('net_cancel before arrival and during the body ends the request as cancelled', async () => {
    assert.equal(await ok('net_cancel', { id: 'early-1' }), null);
    const early = await netFetch(durira, { id: 'early-1', url: 'http://127.0.0.1:11434/exact' });
    assert.deepEqual(early.error, { kind: 'cancelled', message: 'the request was cancelled' });
    assert.equal((await netFetch(durira, { id: 'early-1', url: 'http://127.0.0.1:11434/exact' })).head.status, 201);

    for (const [id, target] of [['mid-body', '/stall-body'], ['mid-wait', '/hold']]) {
      const pending = netFetch(durira, { id, url: `http://127.0.0.1:11434${target}` });
      for (let waited = 0; !scriptedSeen.includes(target) && waited < 5000; waited += 20) await sleep(20);
      await sleep(100);
      const started = Date.now();
      assert.equal(await ok('net_cancel', { id }), null);
      assert.deepEqual((await pending).error, { kind: 'cancelled', message: 'the request was cancelled' });
      assert.ok(Date.now() - started < 2000, 'the cancel took effect at once');
    }
    const missing = await durira.call('net_cancel', {});
    assert.equal(missing.status, 422);
    assert.equal(await ok('net_cancel', { id: 'a b' }), null);
  });

  test('64 requests to a server that never answers fill the bridge: the 65th is busy, and other commands still answer', async () => {
    const holds = () => scriptedSeen.filter((target) => target === '/hold').length;
    const before = holds();
    const ids = Array.from({ length: 64 }, (_, i) => `stalled-${i}`);
    const pending = ids.map((id) => netFetch(durira, { id, url: 'http://127.0.0.1:11434/hold' }));
    for (let waited = 0; holds() < before + 64 && waited < 10000; waited += 20) await sleep(20);
    assert.equal(holds(), before + 64, 'every request reached the server');

    const extra = await within(5000, 'the 65th request', netFetch(durira, { id: 'stalled-65', url: 'http://127.0.0.1:11434/hold' }));
    assert.deepEqual(extra.error, { kind: 'busy', message: '64 requests are already running; try again shortly' });
    // The blocking pool is free: a vault question answers (whatever earlier tests stored).
    assert.equal(typeof (await within(5000, 'vault_has', ok('vault_has', { account: 'groq' }))), 'boolean');

    for (const id of ids) assert.equal(await ok('net_cancel', { id }), null);
    for (const answer of await within(5000, 'the cancelled requests', Promise.all(pending)))
      assert.deepEqual(answer.error, { kind: 'cancelled', message: 'the request was cancelled' });
    assert.equal((await netFetch(durira, { url: 'http://127.0.0.1:11434/exact' })).head.status, 201);
  });

  test('a refused connection names the local server with its port', async () => {
    const answer = await netFetch(durira, { url: 'https://127.0.0.1:8080/' });
    assert.ok(answer.error.kind === 'connect' || answer.error.kind === 'network', JSON.stringify(answer.error));
    assert.match(answer.error.message, /https:\/\/127\.0\.0\.1:8080/);
  });

  test('a key placeholder is filled for its provider over HTTPS, refused elsewhere, and never reaches the page or the log', async () => {
    assert.equal(await ok('vault_set', { account: 'openai', secret: key }), null);
    const filled = await netFetch(durira, {
      url: 'https://api.openai.com:443/v1/models?key=DURIRAKEY.openai.DURIRAKEY',
      headers: [['authorization', 'Bearer DURIRAKEY.openai.DURIRAKEY']],
    });
    assert.equal(filled.error, undefined, JSON.stringify(filled.error));
    const seen = providerSeen.at(-1);
    assert.equal(seen.host, 'api.openai.com');
    assert.equal(seen.authorization, `Bearer ${key}`);
    assert.equal(seen.url, `/v1/models?key=${key}`);
    assert.ok(!filled.raw.toString('latin1').includes(key), 'the key came back to the page');
    assert.deepEqual(filled.head.headers.find(([name]) => name === 'x-echo'), ['x-echo', 'Bearer [redacted]']);
    assert.equal(JSON.parse(filled.body.toString()).authorization, 'Bearer [redacted]');

    const count = providerSeen.length;
    for (const url of ['https://api.anthropic.com/v1/messages', 'http://127.0.0.1:8080/echo']) {
      const answer = await netFetch(durira, { url, headers: [['x-api-key', 'DURIRAKEY.openai.DURIRAKEY']] });
      const shown = url.startsWith('https') ? 'https://api.anthropic.com' : 'http://127.0.0.1:8080';
      assert.deepEqual(answer.error, { kind: 'not-allowed', message: `the openai key does not go to ${shown}` });
    }
    assert.deepEqual((await netFetch(durira, { url: 'https://api.anthropic.com/v1', headers: [['x-api-key', 'DURIRAKEY.anthropic.DURIRAKEY']] })).error,
      { kind: 'not-allowed', message: 'no anthropic key is kept on this computer' });
    assert.equal(providerSeen.length, count, 'a refused key request reached a server');
    const plain = await netFetch(durira, { url: 'https://api.anthropic.com/v1/messages' });
    assert.equal(plain.head.status, 200);
    assert.equal(providerSeen.at(-1).host, 'api.anthropic.com');

    const log = await readFile(folders.logFile, 'utf8').catch(() => '');
    assert.ok(!log.includes(key), 'the key is in the log');
  });

  test('a key goes in no header that a redirect takes to another host, and no error text carries it back', async () => {
    assert.equal(await ok('vault_set', { account: 'openai', secret: key }), null);
    const count = providerSeen.length;
    for (const name of ['user-agent', 'accept', 'accept-language', 'range']) {
      const answer = await netFetch(durira, { url: 'https://api.openai.com/bounce-to-anthropic', headers: [[name, 'DURIRAKEY.openai.DURIRAKEY']] });
      assert.deepEqual(answer.error, { kind: 'not-allowed', message: `a key does not go in the ${name} header, which a redirect takes to other hosts` });
    }
    assert.equal(providerSeen.length, count, 'a refused key request reached a server');
    const followed = await netFetch(durira, { url: 'https://api.openai.com/bounce-to-anthropic', headers: [['authorization', 'Bearer DURIRAKEY.openai.DURIRAKEY']] });
    assert.equal(followed.head.status, 200);
    assert.deepEqual(providerSeen.slice(count).map(({ host, authorization }) => [host, authorization]),
      [['api.openai.com', `Bearer ${key}`], ['api.anthropic.com', null]]);
    assert.ok(!providerSeen.slice(count).some(({ host, headers }) => host === 'api.anthropic.com' && headers.join(' ').includes(key)));

    const echoed = await netFetch(durira, { url: 'https://api.openai.com/bounce-with-key', headers: [['authorization', 'Bearer DURIRAKEY.openai.DURIRAKEY']] });
    assert.deepEqual(echoed.error, {
      kind: 'not-allowed',
      message: 'Durira does not connect to https://[redacted].evil.example: it is not one of the provider hosts Durira knows',
    });
  });

  test('the vault round-trips through the keyring and --forget-keys leaves no Durira item', async () => {
    assert.equal(await refused('vault_has', { account: 'OpenAI' }), 'not a Durira account name');
    assert.equal(await refused('vault_set', { account: 'pexels', secret: '' }), 'a key must be 1 to 2048 bytes long, without NUL characters');
    assert.equal(await ok('vault_set', { account: 'pexels', secret: 'first' }), null);
    assert.equal(await ok('vault_set', { account: 'pexels', secret: 'p'.repeat(2048) }), null);
    assert.equal(await ok('vault_has', { account: 'pexels' }), true);
    assert.equal(await ok('vault_delete', { account: 'pexels' }), null);
    assert.equal(await ok('vault_has', { account: 'pexels' }), false);
    assert.equal(await ok('vault_delete', { account: 'never-set' }), null);

    assert.equal(await ok('vault_set', { account: 'azure-speech', secret: 'region-key' }), null);
    const forgetting = spawnProgram({ args: ['--forget-keys'], folders });
    assert.equal((await forgetting.exited).code, 0);
    assert.equal(await ok('vault_has', { account: 'azure-speech' }), false);
    assert.equal(await ok('vault_has', { account: 'openai' }), false);
    const left = execFileSync('secret-tool', ['search', '--all', 'user', 'Durira'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    assert.doesNotMatch(left, /Durira\//);
  });

  test('app_open_link opens only the providers\' pages and Durira\'s own, through xdg-open', async () => {
    const address = 'https://portal.azure.com:443/#create/Microsoft.CognitiveServicesSpeechServices';
    assert.equal(await ok('app_open_link', { url: address }), null);
    const opened = path.join(folders.base, 'opened.txt');
    let text = '';
    for (let waited = 0; !text && waited < 5000; waited += 50) {
      text = await readFile(opened, 'utf8').catch(() => '');
      if (!text) await sleep(50);
    }
    assert.equal(text, 'https://portal.azure.com/#create/Microsoft.CognitiveServicesSpeechServices\n');
    for (const url of ['https://portal.azure.com:8443/', 'http://platform.openai.com/', 'https://x.platform.openai.com/',
      'https://me@platform.openai.com/', 'https://example.com/', 'not an address']) {
      assert.equal(await refused('app_open_link', { url }), "Durira opens only the providers' own pages and its own");
    }
    assert.equal(await readFile(opened, 'utf8'), text);
  });

  describe('media_fetch', () => {
    let root;
    let socket;
    const incoming = (folder) => readdir(path.join(folder, '.durira', 'incoming')).catch(() => []);
    const media = (folder) => readdir(path.join(folder, 'media')).catch(() => []);

    before(async () => {
      root = (await ok('project_create', { name: 'Fetches', document: '{}\n' })).root;
      socket = await durira.openSocket();
    });
    after(async () => socket.close());

    // The "media-fetch" events of one fetch until `until` says stop.
    async function events(id, until) {
      const seen = [];
      while (!until(seen)) {
        const message = await socket.next();
        if (message.event === 'media-fetch' && message.payload.id === id) seen.push(message.payload);
      }
      return seen;
    }

    test('a 20 MiB clip lands as project media, with progress every 512 KiB', async () => {
      const fetching = durira.call('media_fetch', { id: 1, url: 'http://127.0.0.1:8080/clip', name: 'pexels-1.mp4', maxBytes: 536870912 });
      const seen = await events(1, (list) => list.at(-1)?.held === clip.length);
      const answer = await fetching;
      assert.equal(answer.status, 200, String(answer.body));
      assert.equal(answer.value.originalName, 'pexels-1.mp4');
      assert.match(answer.value.path, /^media\/pexels-1-[0-9a-f]{12}\.mp4$/);
      assert.ok((await readFile(path.join(root, answer.value.path))).equals(clip));
      assert.deepEqual(seen[0], { id: 1, held: 0, total: clip.length });
      for (let i = 1; i < seen.length - 1; i += 1) assert.ok(seen[i].held - seen[i - 1].held >= 524288, JSON.stringify(seen.slice(i - 1, i + 1)));
      assert.ok(seen.length >= 21 && seen.length <= 42, `${seen.length} events`);
      assert.deepEqual(await incoming(root), []);
    });

    test('refusals name their reason and leave nothing behind', async () => {
      const cases = [
        [{ url: 'http://127.0.0.1:8080/clip', name: 'notes.txt' }, 'notes.txt is not a video, sound or picture Durira keeps'],
        [{ url: 'ftp://127.0.0.1:8080/clip', name: 'a.mp4' }, 'Durira does not connect to ftp://127.0.0.1:8080: only web addresses are allowed'],
        [{ url: 'clip', name: 'a.mp4' }, 'that is not a web address'],
        [{ url: 'http://127.0.0.1:8080/status/404', name: 'a.mp4' }, 'http://127.0.0.1:8080 answered HTTP 404'],
        [{ url: 'http://127.0.0.1:8080/status/304', name: 'a.mp4' }, 'http://127.0.0.1:8080 answered HTTP 304'],
        [{ url: 'http://127.0.0.1:8080/redirect/6', name: 'a.mp4' }, 'http://127.0.0.1:8080 redirected more than 5 times'],
        [{ url: 'http://127.0.0.1:8080/clip', name: 'a.mp4', maxBytes: 1048576 }, 'the answer is longer than 1048576 bytes'],
      ];
      const before = await media(root);
      for (const [args, sentence] of cases) {
        assert.equal(await refused('media_fetch', { id: 9, maxBytes: 536870912, ...args }), sentence, JSON.stringify(args));
      }
      assert.deepEqual(await incoming(root), []);
      assert.deepEqual(await media(root), before);
      assert.equal(await ok('media_fetch_cancel', { id: 12345 }), null);
    });

    test('a cancel and a project switch during the download leave .durira/incoming empty', async () => {
      const before = await media(root);
      const cancelled = durira.call('media_fetch', { id: 2, url: 'http://127.0.0.1:8080/clip-slow', name: 'pexels-2.mp4', maxBytes: 536870912 });
      await events(2, (list) => list.some((event) => event.held > 0));
      assert.equal(await ok('media_fetch_cancel', { id: 2 }), null);
      const answer = await cancelled;
      assert.equal(answer.status, 422);
      assert.equal(answer.value, 'the request was cancelled');
      assert.deepEqual(await incoming(root), []);
      assert.deepEqual(await media(root), before);

      const switched = durira.call('media_fetch', { id: 3, url: 'http://127.0.0.1:8080/clip-slow', name: 'pexels-3.mp4', maxBytes: 536870912 });
      await events(3, (list) => list.length > 0);
      const other = (await ok('project_create', { name: 'Other', document: '{}\n' })).root;
      const result = await switched;
      assert.equal(result.status, 422);
      assert.equal(result.value, 'the project this clip was fetched for is closed');
      assert.deepEqual(await incoming(root), []);
      assert.deepEqual(await incoming(other), []);
      assert.deepEqual(await media(root), before);
      assert.deepEqual(await media(other), []);
    });

    test('a cancel or closing the project stops a stalled download at once', async () => {
      const project = (await ok('project_create', { name: 'Stalled', document: '{}\n' })).root;
      let id = 20;
      for (const target of ['/clip-hold', '/clip-stall']) {
        id += 1;
        const fetching = durira.call('media_fetch', { id, url: `http://127.0.0.1:8080${target}`, name: `pexels-${id}.mp4`, maxBytes: 536870912 });
        if (target === '/clip-stall') await events(id, (list) => list.some((event) => event.held > 0));
        else await sleep(500);
        assert.equal(await ok('media_fetch_cancel', { id }), null);
        const answer = await within(3000, `the cancelled fetch of ${target}`, fetching);
        assert.equal(answer.status, 422);
        assert.equal(answer.value, 'the request was cancelled');
      }

      const closing = durira.call('media_fetch', { id: 30, url: 'http://127.0.0.1:8080/clip-stall', name: 'pexels-30.mp4', maxBytes: 536870912 });
      await events(30, (list) => list.some((event) => event.held > 0));
      assert.equal(await ok('project_close', {}), null);
      const closed = await within(3000, 'the fetch of a closed project', closing);
      assert.equal(closed.status, 422);
      assert.equal(closed.value, 'the project this clip was fetched for is closed');
      assert.deepEqual(await incoming(project), []);
      assert.deepEqual(await media(project), []);
    });
  });
});

// Starts the built durira with its own temporary folders and talks to it as its page does:
// IPC calls over HTTP with the session cookie and the page's Origin, and the page's WebSocket.
import { spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdtemp, readFile, rm, mkdir } from 'node:fs/promises';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const binary = process.env.DURIRA_BINARY;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts the binary with the folders as its XDG folders and waits for nothing; answers the child, its exit and
// its standard error so far.
export function spawnProgram({ args = [], env = {}, folders }) {
  if (!binary) throw new Error('DURIRA_BINARY is not set');
  const child = spawn(binary, args, {
    env: {
      ...process.env,
      XDG_STATE_HOME: folders.state,
      XDG_DATA_HOME: folders.data,
      XDG_CONFIG_HOME: folders.config,
      XDG_CACHE_HOME: folders.cache,
      ...env,
    },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  child.stdout.resume();
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return { child, exited, stderr: () => stderr };
}

// Starts durira. `folders` reuses the XDG folders of an earlier run (the same state folder).
export async function startDurira({ args = [], env = {}, folders } = {}) {
  const root = folders ?? (await makeFolders());
  const secretFile = path.join(root.base, `secret-${randomBytes(6).toString('hex')}.json`);
  const { child, exited, stderr } = spawnProgram({ args, env: { DURIRA_TEST_SECRET_FILE: secretFile, ...env }, folders: root });
  let exit = null;
  exited.then((result) => (exit = result));

  let facts = null;
  for (const started = Date.now(); !facts; await sleep(20)) {
    if (exit) throw new Error(`durira exited with ${exit.code} before serving: ${stderr()}`);
    if (Date.now() - started > 15000) throw new Error('durira did not write its secret file in time');
    try {
      facts = JSON.parse(await readFile(secretFile, 'utf8'));
    } catch {
      facts = null;
    }
  }
  return new Durira(child, exited, root, facts.port, facts.secret, stderr);
}

export async function makeFolders() {
  const base = await mkdtemp(path.join(tmpdir(), 'durira-e2e-'));
  const folders = {
    base,
    state: path.join(base, 'state'),
    data: path.join(base, 'data'),
    config: path.join(base, 'config'),
    cache: path.join(base, 'cache'),
    logFile: path.join(base, 'state', 'app.durira.desktop', 'logs', 'durira.log'),
  };
  for (const folder of [folders.state, folders.data, folders.config, folders.cache]) await mkdir(folder);
  return folders;
}

export async function removeFolders(folders) {
  // The window's Chromium may still be writing its profile for a moment after durira ended.
  await rm(folders.base, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

class Durira {
  constructor(child, exited, folders, port, secret, stderr) {
    this.child = child;
    this.exited = exited;
    this.folders = folders;
    this.port = port;
    this.secret = secret;
    this.origin = `http://127.0.0.1:${port}`;
    this.stderr = stderr;
  }

  // The session cookie as playwright's BrowserContext.addCookies takes it.
  sessionCookie() {
    return { name: 'durira_session', value: this.secret, url: `${this.origin}/`, httpOnly: true, sameSite: 'Strict' };
  }

  // The headers the page's requests carry. Pass null for one to leave it out.
  pageHeaders(overrides = {}) {
    const headers = {
      host: `127.0.0.1:${this.port}`,
      origin: this.origin,
      cookie: `durira_session=${this.secret}`,
      ...overrides,
    };
    for (const [name, value] of Object.entries(headers)) if (value === null) delete headers[name];
    return headers;
  }

  // One HTTP request; answers {status, headers, body (Buffer)}.
  request({ method = 'GET', target = '/', headers = {}, body } = {}) {
    return new Promise((resolve, reject) => {
      const request = http.request(
        { host: '127.0.0.1', port: this.port, method, path: target, headers: this.pageHeaders(headers), agent: false },
        (response) => {
          answered = true;
          const chunks = [];
          response.on('data', (chunk) => chunks.push(chunk));
          response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
          response.on('error', reject);
        },
      );
      // A refusal may come before the whole body is sent; the answer counts, not the broken write.
      let answered = false;
      request.on('error', (error) => answered || reject(error));
      request.end(body);
    });
  }

  // A JSON call; answers {status, headers, value} with the body read as JSON.
  async call(name, args = {}, { headers = {}, body } = {}) {
    const answer = await this.request({
      method: 'POST',
      target: `/ipc/${name}`,
      headers: { 'content-type': 'application/json', ...headers },
      body: body ?? JSON.stringify(args),
    });
    let value;
    try {
      value = JSON.parse(answer.body.toString('utf8'));
    } catch {
      value = undefined;
    }
    return { ...answer, value };
  }

  // A raw-body call; the answer's body stays bytes.
  callRaw(name, bytes, headers = {}) {
    return this.request({
      method: 'POST',
      target: `/ipc/${name}`,
      headers: { 'content-type': 'application/octet-stream', ...headers },
      body: bytes,
    });
  }

  // Opens the page's WebSocket; rejects with the status when the upgrade is refused.
  openSocket(headers = {}) {
    return openSocket(this.port, this.pageHeaders(headers));
  }

  // Ends durira with SIGTERM and answers its exit code.
  async stop({ keepFolders = false } = {}) {
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill('SIGTERM');
    const { code } = await this.exited;
    if (!keepFolders) await removeFolders(this.folders);
    return code;
  }
}

// A small WebSocket client (text frames, ping, close) that can send the page's cookie and Origin.
function openSocket(port, headers) {
  return new Promise((resolve, reject) => {
    const key = randomBytes(16).toString('base64');
    const request = http.request({
      host: '127.0.0.1',
      port,
      path: '/ws',
      agent: false,
      headers: { ...headers, connection: 'Upgrade', upgrade: 'websocket', 'sec-websocket-version': '13', 'sec-websocket-key': key },
    });
    request.on('response', (response) => {
      response.resume();
      const error = new Error(`the upgrade was refused with ${response.statusCode}`);
      error.status = response.statusCode;
      reject(error);
    });
    request.on('error', reject);
    request.on('upgrade', (response, socket, head) => resolve(new PageSocket(socket, head)));
    request.end();
  });
}

class PageSocket {
  constructor(socket, head) {
    this.socket = socket;
    this.buffer = head ?? Buffer.alloc(0);
    this.messages = [];
    this.waiters = [];
    this.closed = new Promise((resolve) => (this.onClosed = resolve));
    socket.on('data', (chunk) => {
      this.buffer = Buffer.concat([this.buffer, chunk]);
      this.parse();
    });
    socket.on('close', () => this.onClosed());
    socket.on('error', () => this.onClosed());
    this.parse();
  }

  parse() {
    for (;;) {
      if (this.buffer.length < 2) return;
      const opcode = this.buffer[0] & 0x0f;
      let length = this.buffer[1] & 0x7f;
      let offset = 2;
      if (length === 126) {
        if (this.buffer.length < 4) return;
        length = this.buffer.readUInt16BE(2);
        offset = 4;
      } else if (length === 127) {
        if (this.buffer.length < 10) return;
        length = Number(this.buffer.readBigUInt64BE(2));
        offset = 10;
      }
      if (this.buffer.length < offset + length) return;
      const payload = this.buffer.subarray(offset, offset + length);
      this.buffer = this.buffer.subarray(offset + length);
      if (opcode === 0x1) this.deliver(JSON.parse(payload.toString('utf8')));
      else if (opcode === 0x9) this.sendFrame(0xa, payload);
      else if (opcode === 0x8) {
        this.closeAnswered = true;
        this.socket.end();
      }
    }
  }

  deliver(message) {
    const waiter = this.waiters.shift();
    if (waiter) waiter(message);
    else this.messages.push(message);
  }

  // The next message from durira, parsed.
  next() {
    if (this.messages.length) return Promise.resolve(this.messages.shift());
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  sendFrame(opcode, payload) {
    const mask = randomBytes(4);
    const head = payload.length < 126 ? Buffer.from([0x80 | opcode, 0x80 | payload.length]) : Buffer.from([0x80 | opcode, 0x80 | 126, payload.length >> 8, payload.length & 0xff]);
    const masked = Buffer.from(payload.map((byte, i) => byte ^ mask[i % 4]));
    this.socket.write(Buffer.concat([head, mask, masked]));
  }

  send(text) {
    this.sendFrame(0x1, Buffer.from(text, 'utf8'));
  }

  // Sends a close frame and waits until the connection ends; answers whether durira answered the close.
  async close() {
    this.sendFrame(0x8, Buffer.from([0x03, 0xe8]));
    await this.closed;
    return this.closeAnswered === true;
  }
}

// A local update service over HTTPS for the update tests: a certificate made with openssl and a
// minisign key made at test time, signed manifests and installers, and answers that can be broken
// on purpose (statuses, truncated bodies).
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import https from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);

export class UpdateService {
  static async start() {
    const folder = await mkdtemp(path.join(tmpdir(), 'durira-updates-'));
    const service = new UpdateService(folder);
    await run('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=localhost',
      '-addext', 'subjectAltName=DNS:localhost', '-keyout', service.file('tls.key'), '-out', service.file('tls.pem')]);
    await service.makeKey('update');
    await service.makeKey('other');
    service.server = https.createServer(
      { key: await readFile(service.file('tls.key')), cert: await readFile(service.file('tls.pem')) },
      (request, response) => service.answer(request, response),
    );
    await new Promise((resolve) => service.server.listen(0, '127.0.0.1', resolve));
    service.port = service.server.address().port;
    service.address = `https://localhost:${service.port}/updates`;
    return service;
  }

  constructor(folder) {
    this.folder = folder;
    this.routes = new Map();
    this.requests = [];
  }

  file(name) {
    return path.join(this.folder, name);
  }

  async makeKey(name) {
    await run('minisign', ['-G', '-W', '-f', '-p', this.file(`${name}.pub`), '-s', this.file(`${name}.sec`)]);
  }

  // What durira is started with to use this service: the test-only settings.
  async env() {
    return {
      DURIRA_TEST_UPDATE_SERVICE: this.address,
      DURIRA_TEST_UPDATE_KEY: (await readFile(this.file('update.pub'))).toString('base64'),
      DURIRA_TEST_UPDATE_CA: this.file('tls.pem'),
    };
  }

  // Base64 of the minisign signature file of the bytes, by the named key.
  async sign(bytes, { key = 'update', legacy = false } = {}) {
    const message = this.file(`message-${Math.random().toString(36).slice(2)}`);
    await writeFile(message, bytes);
    await run('minisign', ['-S', ...(legacy ? ['-l'] : []), '-s', this.file(`${key}.sec`), '-m', message, '-x', `${message}.sig`, '-t', 'durira test']);
    return (await readFile(`${message}.sig`)).toString('base64');
  }

  // Serves `body` at the path (under the service's origin) with these answer details.
  serve(route, body, { status = 200, type = 'application/octet-stream', truncateAt = null, delayMs = 0 } = {}) {
    this.routes.set(route, { body: Buffer.from(body), status, type, truncateAt, delayMs });
  }

  // Publishes a channel's manifest and its signature (signed by `key`, or `signature` as given).
  async publish(channel, manifest, { key = 'update', signature = undefined } = {}) {
    const bytes = Buffer.from(typeof manifest === 'string' ? manifest : JSON.stringify(manifest));
    this.serve(`/updates/${channel}/latest.json`, bytes, { type: 'application/json' });
    if (signature === null) this.routes.delete(`/updates/${channel}/latest.json.sig`);
    else this.serve(`/updates/${channel}/latest.json.sig`, signature ?? (await this.sign(bytes, { key })), { type: 'text/plain' });
    return bytes;
  }

  // Publishes an installer at /files/<name> and answers its platforms entry.
  async installer(name, bytes, options = {}) {
    this.serve(`/files/${name}`, bytes, options);
    return { url: `https://localhost:${this.port}/files/${name}`, signature: await this.sign(bytes, options) };
  }

  answer(request, response) {
    this.requests.push({ url: request.url, accept: request.headers.accept, agent: request.headers['user-agent'] });
    const route = this.routes.get(request.url);
    if (!route) {
      response.writeHead(404).end();
      return;
    }
    const send = () => {
      response.writeHead(route.status, { 'content-type': route.type, 'content-length': route.body.length });
      if (route.truncateAt === null) response.end(route.body);
      else response.write(route.body.subarray(0, route.truncateAt), () => response.socket.destroy());
    };
    if (route.delayMs > 0) setTimeout(send, route.delayMs);
    else send();
  }

  async stop() {
    await new Promise((resolve) => this.server.close(resolve));
    await rm(this.folder, { recursive: true, force: true });
  }
}

// The rollout bucket of this computer, as durira computes it from /etc/machine-id.
export async function machineBucket() {
  const { createHash } = await import('node:crypto');
  let id;
  try {
    id = (await readFile('/etc/machine-id', 'utf8')).trim().toLowerCase();
  } catch {
    id = null;
  }
  if (!id) return 0;
  const digest = createHash('sha256').update(`durira-rollout-v1\n${id}`).digest();
  return digest.readUInt16BE(0) % 100;
}

// Local servers for the network bridge's tests: the two local AI server ports (127.0.0.1:8080 and
// :11434) and an HTTPS server whose certificate is made here and trusted only by the durira under test.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Listens on 127.0.0.1:port. Other test runs on this machine may hold the port for a while: wait for
// it, then fail saying so.
export async function listenLocal(server, port, { waitMs = 180000 } = {}) {
  const started = Date.now();
  for (;;) {
    try {
      await new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
          server.off('error', reject);
          resolve();
        });
      });
      return server.address().port;
    } catch (error) {
      if (error.code !== 'EADDRINUSE') throw error;
      if (Date.now() - started > waitMs) {
        throw new Error(`127.0.0.1:${port} stayed taken by another program for ${waitMs / 1000} s; these tests need that port`, { cause: error });
      }
      await sleep(500);
    }
  }
}

// The body of a request, as text.
export function readBody(request) {
  return new Promise((resolve) => {
    let text = '';
    request.setEncoding('utf8');
    request.on('data', (chunk) => (text += chunk));
    request.on('end', () => resolve(text));
  });
}

// Answers with a JSON value.
export function answerJson(response, status, value) {
  const body = JSON.stringify(value);
  response.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(body) });
  response.end(body);
}

export function closeServer(server) {
  server.closeAllConnections?.();
  return new Promise((resolve) => server.close(() => resolve()));
}

// A self-signed certificate for the provider hosts the tests reach and this computer; `ca` is the file
// durira is told to trust (DURIRA_TEST_CA_FILE).
export function makeTestCertificate(folder, hosts) {
  const key = path.join(folder, 'test-key.pem');
  const ca = path.join(folder, 'test-cert.pem');
  const names = [...hosts.map((host) => `DNS:${host}`), 'DNS:localhost', 'IP:127.0.0.1'].join(',');
  execFileSync('openssl', [
    'req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes', '-days', '2',
    '-subj', '/CN=Durira test server', '-addext', `subjectAltName=${names}`, '-keyout', key, '-out', ca,
  ], { stdio: 'ignore' });
  return { ca, key: readFileSync(key), cert: readFileSync(ca) };
}

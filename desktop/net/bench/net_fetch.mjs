// The bridge's throughput against curl on the same local server (127.0.0.1:8080): 1,000 small
// requests through net_fetch 16 at a time, and a 256 MiB download through media_fetch. Prints the
// medians of several rounds with curl's figure and the ratio.
//   DURIRA_BINARY=build/desktop/durira node desktop/net/bench/net_fetch.mjs
import { spawn } from 'node:child_process';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { makeFolders, startDurira } from '../../../e2e/lib/durira.mjs';

const kSmall = 1000;
const kParallel = 16;
const kRounds = 5;
const kBig = 256 << 20;
// curl runs beside the server of this process, so the event loop must stay free while it runs.
const run = (program, args) =>
  new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: 'ignore' });
    child.on('error', reject);
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`${program} exited with ${code}`))));
  });
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

let xvfb = null;
if (!process.env.DISPLAY) {
  process.env.DISPLAY = `:${300 + Math.floor(Math.random() * 100)}`;
  xvfb = spawn('Xvfb', [process.env.DISPLAY, '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
  await new Promise((resolve) => setTimeout(resolve, 500));
}

const server = spawn(process.execPath, [path.join(path.dirname(fileURLToPath(import.meta.url)), 'local_server.mjs')], {
  stdio: ['ignore', 'pipe', 'inherit'],
});
await new Promise((resolve, reject) => {
  server.stdout.once('data', resolve);
  server.once('exit', (code) => reject(new Error(`the local server ended with ${code}`)));
});
// The page keeps its connections to durira open; so does this client.
const agent = new http.Agent({ keepAlive: true, maxSockets: 16 });
function callRaw(name, body) {
  return new Promise((resolve, reject) => {
    const request = http.request(
      { host: '127.0.0.1', port: durira.port, method: 'POST', path: `/ipc/${name}`, agent,
        headers: { ...durira.pageHeaders(), 'content-type': 'application/octet-stream' } },
      (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => resolve({ status: response.statusCode, body: Buffer.concat(chunks) }));
      },
    );
    request.on('error', reject);
    request.end(body);
  });
}
const folders = await makeFolders();
const videos = path.join(folders.base, 'videos');
await mkdir(videos);
await writeFile(path.join(folders.config, 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${videos}"\n`);
const durira = await startDurira({ folders });

function frame(id) {
  const head = Buffer.from(JSON.stringify({ id, method: 'GET', url: 'http://127.0.0.1:8080/small', headers: [] }));
  const length = Buffer.alloc(4);
  length.writeUInt32LE(head.length);
  return Buffer.concat([length, head]);
}

async function bridgeRound(round) {
  let next = 0;
  const started = process.hrtime.bigint();
  await Promise.all(Array.from({ length: kParallel }, async () => {
    while (next < kSmall) {
      const id = `b${round}-${next++}`;
      const answer = await callRaw('net_fetch', frame(id));
      if (answer.status !== 200) throw new Error(`net_fetch answered ${answer.status}: ${answer.body}`);
    }
  }));
  return kSmall / (Number(process.hrtime.bigint() - started) / 1e9);
}

async function curlRound() {
  const config = path.join(folders.base, 'curl.conf');
  await writeFile(config, 'url = "http://127.0.0.1:8080/small"\noutput = "/dev/null"\n'.repeat(kSmall));
  const started = process.hrtime.bigint();
  await run('curl', ['-s', '--parallel', '--parallel-max', String(kParallel), '--config', config]);
  return kSmall / (Number(process.hrtime.bigint() - started) / 1e9);
}

const root = (await durira.call('project_create', { name: 'Bench', document: '{}\n' })).value.root;
async function fetchRound(round) {
  const started = process.hrtime.bigint();
  const answer = await durira.call('media_fetch', { id: round, url: 'http://127.0.0.1:8080/big', name: `big-${round}.mp4`, maxBytes: 536870912 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (answer.status !== 200) throw new Error(`media_fetch answered ${answer.status}: ${answer.body}`);
  await durira.call('media_discard', { path: answer.value.path });
  await rm(path.join(root, answer.value.path), { force: true });
  return kBig / (1 << 20) / seconds;
}

async function curlDownload() {
  const target = path.join(folders.base, 'big.bin');
  const started = process.hrtime.bigint();
  await run('curl', ['-s', '-o', target, 'http://127.0.0.1:8080/big']);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  await rm(target);
  return kBig / (1 << 20) / seconds;
}

try {
  await bridgeRound(-1);
  const bridge = [], curl = [], fetched = [], curled = [];
  for (let round = 0; round < kRounds; round += 1) {
    bridge.push(await bridgeRound(round));
    curl.push(await curlRound());
  }
  for (let round = 1; round <= 3; round += 1) {
    fetched.push(await fetchRound(round));
    curled.push(await curlDownload());
  }
  const line = (name, ours, theirs, unit) =>
    console.log(`${name}: ${median(ours).toFixed(1)} ${unit}, curl ${median(theirs).toFixed(1)} ${unit}, ratio ${(median(ours) / median(theirs)).toFixed(2)}`);
  line(`net_fetch ${kSmall} small requests, ${kParallel} at a time`, bridge, curl, 'requests/s');
  line('media_fetch of 256 MiB', fetched, curled, 'MiB/s');
} finally {
  await durira.stop();
  server.kill();
  xvfb?.kill();
}

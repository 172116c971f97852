// Stock search in the real window, from pressing Search to the first thumbnail shown, against the bare
// net_fetch time of the same requests (both searches at once, then the first thumbnail) sent straight
// to durira. Both go to the local stand-in for Pexels and Pixabay; each search asks a new query, so no
// answer comes from the search cache. Medians of BENCH_RUNS (10) searches.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/stock.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { mkdtemp } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';

import { measurer } from '../lib/bench.mjs';
import { closeServer, listenLocal, makeTestCertificate } from '../lib/local-servers.mjs';
import { STOCK_HOSTS, stockServer } from '../lib/stock-server.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 10);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const files = await mkdtemp(path.join(tmpdir(), 'durira-stock-bench-'));
execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=160x90', '-frames:v', '1', path.join(files, 'thumb.png')]);
const certificate = makeTestCertificate(files, STOCK_HOSTS);
const server = stockServer(certificate, files, {}, []);
const port = await listenLocal(server, 0);
const user = await privateUser();
const durira = await startDurira({
  user,
  env: { DURIRA_TEST_CA_FILE: certificate.ca, DURIRA_TEST_CONNECT_TO: STOCK_HOSTS.map((h) => `${h}:443:127.0.0.1:${port}`).join(',') },
});

// One net_fetch of a GET, as the page frames it; resolves when its whole answer is in.
let ids = 0;
async function netFetch(url, headers = []) {
  const head = Buffer.from(JSON.stringify({ id: `bench${(ids += 1)}`.padEnd(32, '0'), method: 'GET', url, headers }));
  const length = Buffer.alloc(4);
  length.writeUInt32LE(head.length);
  const answer = await durira.call('net_fetch', {}, { headers: { 'content-type': 'application/octet-stream' }, body: Buffer.concat([length, head]) });
  if (answer.status !== 200) throw new Error(`net_fetch of ${url} answered ${answer.status}: ${answer.body}`);
}

const ours = [];
const bare = [];
try {
  for (const account of ['pexels', 'pixabay']) await durira.call('vault_set', { account, secret: `${account}-bench-key` });
  const page = durira.page;
  await page.getByRole('heading', { name: 'Start a video' }).waitFor({ timeout: 120000 });
  await page.getByRole('textbox', { name: 'Name' }).fill('Stock bench');
  await page.getByRole('button', { name: 'Create', exact: true }).click();
  await page.getByRole('button', { name: 'Stock videos', exact: true }).click();
  await page.locator('.stock-results img').first().waitFor({ timeout: 60000 });
  const measure = measurer(durira);
  for (let run = 1; run <= RUNS; run += 1) {
    const n = 10 + run;
    ours.push(await measure(async (n) => {
      const input = document.querySelector('input[aria-label="Search stock videos"]');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, `bench-${n}`);
      input.dispatchEvent(new Event('input', { bubbles: true }));
      await new Promise((resolve) => requestAnimationFrame(() => resolve()));
      const button = [...document.querySelectorAll('.stock-search button')].find((b) => b.textContent === 'Search');
      // The first picture of this search's clips, loaded, then the frame that shows it drawn.
      const shown = new Promise((resolve) => {
        const loaded = (event) => {
          const img = event.target;
          if (!(img instanceof HTMLImageElement) || Math.floor(Number(/-(\d+)$/.exec(img.dataset.clip ?? '')?.[1]) / 100) !== n || img.naturalWidth === 0) return;
          document.removeEventListener('load', loaded, true);
          requestAnimationFrame(() => setTimeout(resolve, 0));
        };
        document.addEventListener('load', loaded, true);
      });
      const started = performance.now();
      button.click();
      await shown;
      return performance.now() - started;
    }, n));

    const m = 50 + run;
    const started = process.hrtime.bigint();
    await Promise.all([
      netFetch(`https://api.pexels.com/videos/search?query=bench-${m}&per_page=40&page=1&orientation=landscape`, [['authorization', 'DURIRAKEY.pexels.DURIRAKEY']]),
      netFetch(`https://pixabay.com/api/videos/?key=DURIRAKEY.pixabay.DURIRAKEY&q=bench-${m}&per_page=40&safesearch=true`),
    ]);
    await netFetch(`https://images.pexels.com/${m * 100}.png`);
    bare.push(Number(process.hrtime.bigint() - started) / 1e6);
  }
} finally {
  for (const account of ['pexels', 'pixabay']) await durira.call('vault_delete', { account }).catch(() => {});
  await durira.close().catch(() => {});
  await closeServer(server);
  await user.remove();
}

const a = median(ours);
const b = median(bare);
console.log(`stock search to the first thumbnail shown, in the window: median ${a.toFixed(1)} ms`);
console.log(`bare net_fetch of the same requests (both searches at once, then the first thumbnail): median ${b.toFixed(1)} ms`);
console.log(`the panel adds ${(a - b).toFixed(1)} ms (goal: at most 50 ms); ratio ${(a / b).toFixed(2)}`);
console.log(`runs: ${ours.map((v) => v.toFixed(0)).join(', ')} ms against ${bare.map((v) => v.toFixed(0)).join(', ')} ms; load average ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);

// How long the sticker index takes to build at start in the real window, against a bare fetch + Base64 +
// gunzip + JSON.parse of the same index pack in the same page; how long the Stickers tab then takes to open
// (the first open after start, to the first card drawn); the index's size as shipped and as JSON, and the
// page's heap growth when the tab opened. Medians of BENCH_RUNS (3) runs, each on a fresh start.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/stickers.mjs   (inside scripts/test-session.sh's session)
import { loadavg } from 'node:os';

import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const opens = [];
const bare = [];
const heaps = [];
const builds = [];
let sizes = null;
for (let run = 0; run < RUNS; run += 1) {
  const user = await privateUser();
  const durira = await startDurira({ user });
  try {
    const page = durira.page;
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.getByRole('textbox', { name: 'Name' }).fill(`Bench ${run}`);
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    await page.getByRole('tab', { name: 'Stickers' }).waitFor();
    await page.waitForTimeout(1000);
    builds.push(await page.evaluate(() => performance.getEntriesByName('durira:sticker-index')[0]?.duration ?? NaN));
    const heapBefore = await page.evaluate(() => performance.memory?.usedJSHeapSize ?? 0);
    const start = await page.evaluate(() => performance.now());
    await page.getByRole('tab', { name: 'Stickers' }).click();
    await page.locator('img.sticker-picture').first().waitFor({ timeout: 30000 });
    opens.push((await page.evaluate(() => performance.now())) - start);
    heaps.push((await page.evaluate(() => performance.memory?.usedJSHeapSize ?? 0)) - heapBefore);
    const reference = await page.evaluate(async () => {
      const begin = performance.now();
      const text = await (await fetch('/assets/stickers/index.txt', { cache: 'no-store' })).text();
      const bytes = Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      const json = await new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).text();
      const index = JSON.parse(json);
      return { ms: performance.now() - begin, text: text.length, gzip: bytes.length, json: json.length, stickers: index.stickers.length };
    });
    bare.push(reference.ms);
    sizes = reference;
  } finally {
    await durira.close().catch(() => {});
    await user.remove();
  }
}

const ours = median(opens);
const theirs = median(bare);
console.log(`index built at start (fetch, Base64, gunzip, JSON.parse, while the page is idle): median ${median(builds).toFixed(1)} ms`);
console.log(`Stickers tab open, first after start (to the first card drawn): median ${ours.toFixed(1)} ms (goal: under 300 ms)`);
console.log(`bare fetch + Base64 + gunzip + JSON.parse of the index pack: median ${theirs.toFixed(1)} ms`);
console.log(`ratio index build / bare: ${(median(builds) / theirs).toFixed(2)}`);
console.log(`index: ${sizes.stickers} stickers, ${(sizes.text / 1024).toFixed(0)} KiB as Base64 text, ${(sizes.gzip / 1024).toFixed(0)} KiB gzip, ${(sizes.json / 1024).toFixed(0)} KiB JSON; heap growth when the tab opened: median ${(median(heaps) / 1048576).toFixed(1)} MiB`);
console.log(`runs: ${opens.map((v) => v.toFixed(0)).join(', ')} ms; load average ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);

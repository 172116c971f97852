// Titles in the real window: laying out and painting a 40-word title with a letter animation at 1080p,
// time per frame, beside a bare canvas drawing the same words line by line (fillText and strokeText,
// no layout or animation); and the time from pressing the Text tab to its first shelf's first four cards drawn, beside
// the same number of bare cards, with the tab pressed as a new project opens and once its preview has settled.
// Medians of BENCH_RUNS (5) runs.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/titles.mjs   (inside scripts/test-session.sh's session)
import { loadavg } from 'node:os';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const FRAMES = Number(process.env.BENCH_FRAMES ?? 60);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const WORDS = Array.from({ length: 40 }, (_, i) => ['quick', 'brown', 'foxes', 'jump', 'over', 'lazy', 'dogs', 'today'][i % 8]).join(' ');

const user = await privateUser();
let durira;
try {
  durira = await startDurira({ user });
  const page = durira.page;
  await page.getByRole('heading', { name: 'Start a video' }).waitFor();
  await page.evaluate(await pageScript('titlesEntry.ts'));
  console.error('page ready');
  const title = await page.evaluate(async ({ words, frames }) => {
    const { benchTitle, catalogueLook } = globalThis.__titles;
    const look = catalogueLook('kin-rise');
    const animations = { in: { type: 'rise-letters', duration: 18, params: {} }, out: { type: 'fade', duration: 18, params: {} }, loop: { type: 'wave', duration: 36, params: {} } };
    const ours = [];
    for (let i = 0; i < 3; i += 1) ours.push((await benchTitle(words, { ...look.style, size: 64 }, animations, 90, frames)).median);
    // The bare reference: the words in the same font, one fillText and strokeText a line.
    const canvas = new OffscreenCanvas(1920, 1080);
    const g = canvas.getContext('2d');
    const lines = words.match(/(\S+\s*){1,10}/g);
    const bare = [];
    for (let run = 0; run < 3; run += 1) {
      const times = [];
      for (let i = 0; i < 60; i += 1) {
        const start = performance.now();
        g.clearRect(0, 0, 1920, 1080);
        g.font = '800 64px "Montserrat"';
        g.lineWidth = 4;
        lines.forEach((line, n) => { g.strokeText(line, 40, 100 + n * 80); g.fillText(line, 40, 100 + n * 80); });
        g.getImageData(0, 0, 1, 1);
        times.push(performance.now() - start);
      }
      bare.push(times.sort((a, b) => a - b)[30]);
    }
    return { ours, bare };
  }, { words: WORDS, frames: FRAMES });
  const [ours, bare] = [median(title.ours), median(title.bare)];
  console.log(`title frame (40 words, letter animation, 1080p): ${ours.toFixed(2)} ms   bare canvas lines: ${bare.toFixed(2)} ms   ratio ${(ours / bare).toFixed(1)}   goal < 4 ms`);

  // Twice a run: the Text tab pressed as soon as the new project shows (the preview is still compiling
  // its programs on the same thread), and pressed once the preview has settled (the tab's own cost).
  const shelf = { early: [], settled: [] };
  for (let run = 0; run < RUNS; run += 1) {
    for (const when of ['early', 'settled']) {
      await page.reload();
      await page.getByRole('heading', { name: 'Start a video' }).waitFor();
      await page.getByRole('textbox', { name: 'Name' }).fill(`Bench ${run + 1} ${when}`);
      await page.getByRole('button', { name: 'Create', exact: true }).click();
      await page.getByText('No media yet').waitFor();
      if (when === 'settled') {
        await page.waitForFunction(() => document.querySelector('.preview-canvas canvas')?.duriraPreview?.settled === true, null, { timeout: 60000 });
      }
      const start = Date.now();
      await page.getByRole('tab', { name: 'Text', exact: true }).click();
      await page.waitForFunction(() => {
        const first = document.querySelector('ul[aria-label="Basic text looks"]');
        return first !== null && [...first.querySelectorAll('canvas')].slice(0, 4).every((c) => c.dataset.drawn === 'yes');
      }, null, { timeout: 60000 });
      shelf[when].push(Date.now() - start);
    }
  }
  const bareCards = await page.evaluate(() => {
    const start = performance.now();
    for (let i = 0; i < 4; i += 1) {
      const g = new OffscreenCanvas(192, 108).getContext('2d');
      g.fillStyle = '#26262b';
      g.fillRect(0, 0, 192, 108);
      g.font = '700 40px "Montserrat"';
      g.fillStyle = '#fff';
      g.fillText('Your text here', 10, 60);
    }
    return performance.now() - start;
  });

  for (const when of ['early', 'settled']) {
    const ms = median(shelf[when]);
    const label = when === 'early' ? 'pressed as the project opens' : 'pressed once the preview settled';
    console.log(`Text tab, first shelf drawn (${label}): ${ms} ms   4 bare cards: ${bareCards.toFixed(1)} ms   ratio ${(ms / Math.max(bareCards, 0.1)).toFixed(0)}`);
  }
  console.log(`load average: ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);
} finally {
  await durira?.close().catch(() => {});
  await user.remove();
}

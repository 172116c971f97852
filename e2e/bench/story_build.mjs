// "Add to timeline" for a ten-minute painted story of 120 scenes in the real window, on the editor's own
// frame: the page's main-thread time to build the story and execute its one batch, and the time from the
// batch to the frame after the timeline shows it. Medians of BENCH_RUNS (5) runs after one warm-up;
// targets (the reference): under 200 ms for the batch, and drawn within 100 ms after it.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/story_build.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';

import { measurer } from '../lib/bench.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const SCENES = 120;
const SECONDS = 600;
const BATCH_TARGET_MS = 200;
const DRAW_TARGET_MS = 100;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');

const files = await mkdtemp(path.join(tmpdir(), 'durira-story-build-'));
const png = path.join(files, 'picture.png');
execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', '-f', 'lavfi', '-i', 'testsrc2=size=1024x576', '-frames:v', '1', png]);

const user = await privateUser();
let durira;
try {
  durira = await startDurira({ user });
  await durira.page.setViewportSize({ width: 1600, height: 1000 }).catch(() => {});
  await durira.page.goto(`${durira.origin}/no-editor-here`);
  await durira.page.evaluate(await pageScript('storyBuildEntry.ts', { styles: true }));
  await durira.page.evaluate(() => globalThis.__storyBuild.store.getState().createProject('Story bench'));
  await durira.page.evaluate(
    ([bytes, scenes, seconds]) => globalThis.__storyBuild.material(bytes, scenes, seconds, 12).then((made) => { globalThis.__made = made; }),
    [[...(await readFile(png))], SCENES, SECONDS],
  );
  await durira.page.waitForTimeout(1000);
  const measure = measurer(durira);
  const runs = await measure(async ({ runs }) => {
    const out = [];
    for (let run = 0; run <= runs; run += 1) {
      const timed = await globalThis.__storyBuild.addTimed(globalThis.__made, 'cosmos');
      await new Promise((resolve) => setTimeout(resolve, 300));
      // The first run warms the engine up and is not counted.
      if (run > 0) out.push(timed);
    }
    return out;
  }, { runs: RUNS });

  const batch = median(runs.map((r) => r.buildMs + r.executeMs));
  const build = median(runs.map((r) => r.buildMs));
  const execute = median(runs.map((r) => r.executeMs));
  const drawn = median(runs.map((r) => r.drawnMs));
  console.log(`a ${SECONDS} s painted story of ${SCENES} scenes: ${runs[0].clips} clips in one batch; medians of ${RUNS} runs; load average ${load()}`);
  console.log(`batch on the main thread: ${batch.toFixed(1)} ms (build ${build.toFixed(1)} ms, execute ${execute.toFixed(1)} ms); target ${BATCH_TARGET_MS} ms, ratio ${(batch / BATCH_TARGET_MS).toFixed(2)}`);
  console.log(`batch to drawn timeline: ${drawn.toFixed(1)} ms; target ${DRAW_TARGET_MS} ms, ratio ${(drawn / DRAW_TARGET_MS).toFixed(2)}`);
  if (process.env.BENCH_DEBUG) console.log(JSON.stringify(runs));
  // BENCH_SHOT=file keeps one more story on the timeline and takes a picture of the window.
  if (process.env.BENCH_SHOT) {
    await durira.page.evaluate(() => globalThis.__storyBuild.addTimed(globalThis.__made, 'cosmos', true));
    await durira.page.waitForTimeout(1500);
    await durira.page.screenshot({ path: process.env.BENCH_SHOT });
  }
} finally {
  await durira?.browser.close().catch(() => {});
  if (durira?.child.exitCode === null) await durira.stop();
  await user.remove();
  await rm(files, { recursive: true, force: true });
}

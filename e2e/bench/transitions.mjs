// A shader cut in the export compositor in the real window against the ffmpeg CLI's xfade on the same
// two 1920 × 1080 H.264 videos: the BENCH_FRAMES (60) frames of a cross dissolve spanning the cut. Ours:
// both sides' pictures decoded in order, each drawn into its texture, mixed by the family's program and
// taken as the VideoFrame an encoder would get; theirs: ffmpeg decoding both and fading to raw RGBA.
// Then the Transitions tab's card compositor: the still and the 12-frame strip of one card. Medians of
// BENCH_RUNS (3) runs.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/transitions.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { copyFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const FRAMES = Number(process.env.BENCH_FRAMES ?? 60);
const FAMILY = process.env.BENCH_TRANSITION ?? 'cut-dissolve';
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ffmpeg = (args) => execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', ...args]);

const user = await privateUser();
const work = user.folders.base;
let durira;
try {
  const seconds = (2 * FRAMES) / 30;
  const [a, b] = ['a.mp4', 'b.mp4'].map((name) => path.join(work, name));
  ffmpeg(['-f', 'lavfi', '-i', `testsrc2=size=1920x1080:rate=30`, '-t', String(seconds), '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', a]);
  ffmpeg(['-f', 'lavfi', '-i', `mandelbrot=size=1920x1080:rate=30`, '-t', String(seconds), '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', b]);

  const reference = [];
  for (let run = 0; run < RUNS; run += 1) {
    const start = process.hrtime.bigint();
    execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-t', String(FRAMES / 30), '-i', a, '-t', String(FRAMES / 30), '-i', b,
      '-filter_complex', `[0]format=rgba[x];[1]format=rgba[y];[x][y]xfade=transition=fade:duration=${FRAMES / 30}:offset=0,format=rgba`,
      '-frames:v', String(FRAMES), '-f', 'rawvideo', '-y', '/dev/null']);
    reference.push(FRAMES / (Number(process.hrtime.bigint() - start) / 1e9));
  }

  durira = await startDurira({ user });
  const page = durira.page;
  await page.goto(`${durira.origin}/no-editor-here`);
  await page.evaluate(await pageScript('renderEntry.ts'));
  const opened = await durira.call('project_create', { name: 'Bench', document: '{}\n' });
  for (const file of [a, b]) await copyFile(file, path.join(opened.value.root, 'media', path.basename(file)));

  const ours = [];
  const cards = [];
  let last = null;
  for (let run = 0; run < RUNS; run += 1) {
    last = await page.evaluate(async ({ frames, family }) => {
      const { documents: d, openFrames, openTransitionsDrawer } = globalThis.__render;
      // Each clip is `frames` long; the cut's span is the `frames` frames about the cut.
      const half = frames / 2;
      const sequence = d.newSequence('s', {
        tracks: [{
          ...d.newTrack('t1', 'video'),
          clips: [
            d.newMediaClip({ id: 'a', mediaId: 'm-a', start: 0, duration: frames, transitionOut: { type: family, duration: half, params: {} } }),
            d.newMediaClip({ id: 'b', mediaId: 'm-b', start: frames, duration: frames, sourceIn: half, transitionIn: { type: family, duration: half, params: {} } }),
          ],
        }],
      });
      const project = d.newProject('p', {
        media: [
          { id: 'm-a', path: 'media/a.mp4', kind: 'video', durationSeconds: (2 * frames) / 30 },
          { id: 'm-b', path: 'media/b.mp4', kind: 'video', durationSeconds: (2 * frames) / 30 },
        ],
        sequences: [sequence],
      });
      const output = { width: 1920, height: 1080, x: 0, y: 0, scaleX: 1, scaleY: 1 };
      const { compositor, frames: drawer, close } = await openFrames(project, 's', { output });
      const drawing = [];
      const start = performance.now();
      for (let p = half; p < half + frames; p += 1) {
        drawing.push(await drawer.draw(p));
        const frame = new VideoFrame(compositor.canvas, { timestamp: Math.round((p * 1e6) / 30) });
        frame.close();
      }
      const seconds = (performance.now() - start) / 1000;
      const problems = drawer.takeProblems();
      const drawn = compositor.drawnClips();
      const described = compositor.describe();
      await close();
      drawing.sort((x, y) => x - y);

      const opening = performance.now();
      const cardDrawer = await openTransitionsDrawer();
      const opened = performance.now();
      (await cardDrawer.still(family)).close();
      const still = performance.now();
      (await cardDrawer.strip(family)).forEach((bitmap) => bitmap.close());
      const strip = performance.now();
      cardDrawer.close();
      return {
        fps: frames / seconds, drawMs: drawing[Math.floor(drawing.length / 2)], problems, drawn, described,
        card: { open: opened - opening, still: still - opened, strip: strip - still },
      };
    }, { frames: FRAMES, family: FAMILY });
    if (last.problems.length > 0 || last.drawn.length !== 2) throw new Error(`the cut did not draw: ${JSON.stringify(last)}`);
    ours.push(last);
    cards.push(last.card);
  }
  const ourFps = median(ours.map((r) => r.fps));
  const theirFps = median(reference);
  console.log(`export compositor, ${FAMILY} cut (${last.described.renderer}): ${ourFps.toFixed(1)} frames/s over ${FRAMES} frames of 1920x1080 (decode both + draw + mix + VideoFrame); draw alone ${median(ours.map((r) => r.drawMs)).toFixed(1)} ms a frame`);
  console.log(`ffmpeg xfade=fade to raw RGBA: ${theirFps.toFixed(1)} frames/s`);
  console.log(`ratio (ours / ffmpeg): ${(ourFps / theirFps).toFixed(2)}; load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log(`card drawer: open ${median(cards.map((c) => c.open)).toFixed(0)} ms, still ${median(cards.map((c) => c.still)).toFixed(0)} ms, 12-frame strip ${median(cards.map((c) => c.strip)).toFixed(0)} ms`);
} finally {
  await durira?.browser.close().catch(() => {});
  if (durira?.child.exitCode === null) await durira.stop();
  await user.remove();
}

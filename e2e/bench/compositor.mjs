// The export compositor in the real window against the ffmpeg CLI's filter graph on the same
// composition: 300 frames of a 1920 × 1080 sequence with three layers (1080p H.264 video, a picture with
// a circle mask, a frame-filling shape in overlay blend). Ours: each frame's pictures decoded in order,
// drawn and taken as the VideoFrame the export hands its encoder; theirs: ffmpeg decoding, overlaying, masking
// and blending to raw RGBA frames. Medians of BENCH_RUNS (3) runs.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/compositor.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { copyFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { floorFigure } from '../lib/bench.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const FRAMES = Number(process.env.BENCH_FRAMES ?? 300);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ffmpeg = (args) => execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', ...args]);

const user = await privateUser();
const work = user.folders.base;
let durira;
try {
  const video = path.join(work, 'video.mp4');
  ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=1920x1080:rate=30', '-t', String(FRAMES / 30), '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', video]);
  const picture = path.join(work, 'picture.png');
  ffmpeg(['-f', 'lavfi', '-i', 'testsrc=size=1280x720', '-frames:v', '1', picture]);
  // The same circle the mask keeps (0.6 of the picture's shown height), as a grey mask for ffmpeg.
  const mask = path.join(work, 'mask.png');
  ffmpeg(['-f', 'lavfi', '-i', 'color=c=black:s=960x540', '-vf', "format=gray,geq=lum='if(lte(hypot(X-480,Y-270),162),255,0)'", '-frames:v', '1', mask]);

  const graph = [
    '[1]scale=960:540,format=rgba[p]', '[2]format=gray[m]', '[p][m]alphamerge[pm]',
    '[0]format=rgba[v]', '[v][pm]overlay=480:270:format=rgb[vp]',
    '[vp]format=gbrp[a]', '[3]format=gbrp[s]', '[a][s]blend=all_mode=overlay,format=rgba',
  ].join(';');
  const reference = [];
  for (let run = 0; run < RUNS; run += 1) {
    const start = process.hrtime.bigint();
    execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-i', video, '-loop', '1', '-i', picture, '-loop', '1', '-i', mask,
      '-f', 'lavfi', '-i', 'color=c=0xf5b841:s=1920x1080:r=30', '-filter_complex', graph, '-frames:v', String(FRAMES), '-f', 'rawvideo', '-y', '/dev/null']);
    reference.push(FRAMES / (Number(process.hrtime.bigint() - start) / 1e9));
  }

  durira = await startDurira({ user });
  const page = durira.page;
  await page.goto(`${durira.origin}/no-editor-here`);
  await page.evaluate(await pageScript('renderEntry.ts'));
  const opened = await durira.call('project_create', { name: 'Bench', document: '{}\n' });
  for (const file of [video, picture]) await copyFile(file, path.join(opened.value.root, 'media', path.basename(file)));

  const ours = [];
  let last = null;
  for (let run = 0; run < RUNS; run += 1) {
    last = await page.evaluate(async (frames) => {
      const { documents: d, openFrames } = globalThis.__render;
      const clip = { start: 0, duration: frames };
      const sequence = d.newSequence('s', {
        tracks: [
          { ...d.newTrack('t1', 'video'), clips: [d.newShapeClip({ ...clip, id: 'shape', fill: 'accent', blend: 'overlay' })] },
          { ...d.newTrack('t2', 'video'), clips: [d.newMediaClip({ ...clip, id: 'picture', mediaId: 'm-picture', values: { scale: [0.5, 0.5] }, mask: { type: 'circle', params: { size: 0.6 }, feather: 0, inverted: false } })] },
          { ...d.newTrack('t3', 'video'), clips: [d.newMediaClip({ ...clip, id: 'video', mediaId: 'm-video' })] },
        ],
      });
      const project = d.newProject('p', {
        media: [
          { id: 'm-video', path: 'media/video.mp4', kind: 'video', durationSeconds: frames / 30 },
          { id: 'm-picture', path: 'media/picture.png', kind: 'image', durationSeconds: null },
        ],
        sequences: [sequence],
      });
      const output = { width: 1920, height: 1080, x: 0, y: 0, scaleX: 1, scaleY: 1 };
      const { compositor, frames: drawer, close } = await openFrames(project, 's', { output });
      const drawing = [];
      let taking = 0;
      const start = performance.now();
      for (let p = 0; p < frames; p += 1) {
        drawing.push(await drawer.draw(p));
        const took = performance.now();
        const frame = await compositor.takeFrame(Math.round((p * 1e6) / 30), Math.round(1e6 / 30));
        frame.close();
        taking += performance.now() - took;
      }
      const seconds = (performance.now() - start) / 1000;
      const problems = drawer.takeProblems();
      const drawn = compositor.drawnClips();
      const described = compositor.describe();
      const drawnBy = compositor.drawnBy();
      await close();
      drawing.sort((a, b) => a - b);
      return { fps: frames / seconds, drawMs: drawing[Math.floor(drawing.length / 2)], takeMs: taking / frames, problems, drawn, described, drawnBy };
    }, FRAMES);
    if (last.problems.length > 0 || last.drawn.length !== 3) throw new Error(`the composition did not draw: ${JSON.stringify(last)}`);
    ours.push(last);
  }
  const a = median(ours.map((r) => r.fps));
  const b = median(reference);
  const floor = await floorFigure();
  const by = last.drawnBy;
  console.log(`device: ${by.device} (${last.described.renderer}${last.described.software ? ', software' : ''}); last run: ${by.deviceFrames} frames drawn by the device, ${by.processorFrames} composed on the processor`);
  console.log(`export compositor (${last.described.renderer}): ${a.toFixed(1)} frames/s over ${FRAMES} frames of 1920x1080 (decode + draw + VideoFrame); draw calls ${median(ours.map((r) => r.drawMs)).toFixed(1)} ms a frame, taking the frame (where the device's work lands) ${median(ours.map((r) => r.takeMs)).toFixed(1)} ms`);
  console.log(`ffmpeg overlay + alphamerge + blend to raw RGBA: ${b.toFixed(1)} frames/s`);
  if (floor !== null) console.log(`floor probes, same composition decoded, composed and encoded (${floor.all}): best ${floor.name} ${floor.fps.toFixed(1)} frames/s; ratio (ours / floor) ${(a / floor.fps).toFixed(2)}`);
  console.log(`ratio (ours / ffmpeg): ${(a / b).toFixed(2)}; load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
} finally {
  await durira?.browser.close().catch(() => {});
  if (durira?.child.exitCode === null) await durira.stop();
  await user.remove();
}

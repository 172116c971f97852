// A story's frame in the real window, drawn and taken as the export takes it: a 1080 × 1920 sequence of a
// 360 × 640 stock video filling the frame under a slow push and the story's grade, its caption, and the story
// look's vignette over the whole frame. The look three ways, in turn in one page: as drawn now (a shade over
// the frame), painted beneath into a texture and filtered (the general adjustment layer's way, which a look a
// hair see-through takes), and left out (the frame's floor for a look). Medians of BENCH_RUNS (3) runs of
// BENCH_FRAMES (120) frames each.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/story_look.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';
import path from 'node:path';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const FRAMES = Number(process.env.BENCH_FRAMES ?? 120);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((v) => v.toFixed(1)).join(' ');

const user = await privateUser();
let durira;
try {
  durira = await startDurira({ user });
  const page = durira.page;
  await page.goto(`${durira.origin}/no-editor-here`);
  await page.evaluate(await pageScript('renderEntry.ts'));
  const opened = await durira.call('project_create', { name: 'Bench', document: '{}\n' });
  const seconds = Math.ceil(FRAMES / 30) + 1;
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', '-f', 'lavfi', '-i', `testsrc2=size=360x640:rate=30:duration=${seconds}`,
    '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', path.join(opened.value.root, 'media', 'stock.mp4')]);

  const ways = { shade: 'the look as a shade over the frame', painted: 'the look painted and filtered', none: 'no look' };
  const runs = { shade: [], painted: [], none: [] };
  for (let run = 0; run < RUNS; run += 1) for (const way of Object.keys(ways)) {
    const result = await page.evaluate(async ({ frames, seconds, way }) => {
      const { documents: d, openFrames, FrameGrabber } = globalThis.__render;
      const span = { start: 0, duration: frames + 10 };
      const grade = { id: 'grade', type: 'story-grade', enabled: true, params: { contrast: 1.04, saturation: 1.02, brightness: 0, warmth: 0, black_lift: 0, mono: false, split_tone: false } };
      const video = d.newMediaClip({
        ...span, id: 'shot', mediaId: 'm-stock', effects: [grade],
        keyframes: { scale: [{ frame: 0, value: [1, 1], easing: { type: 'linear' } }, { frame: frames + 9, value: [1.1, 1.1], easing: { type: 'linear' } }] },
      });
      const text = 'Every story starts with a single frame of light';
      const words = text.split(' ').map((w, i, all) => ({ text: w, start: Math.floor((i * span.duration) / all.length), end: Math.floor(((i + 1) * span.duration) / all.length) }));
      const caption = d.newCaptionClip({ ...span, id: 'caption', text, words, preset: 'trend-clean' });
      const look = d.newAdjustmentClip({
        ...span, id: 'look', effects: [{ id: 'look-vignette', type: 'vignette', enabled: true, params: { amount: 0.12 } }],
        values: way === 'painted' ? { opacity: [0.999] } : {},
      });
      const sequence = d.newSequence('s', {
        width: 1080, height: 1920, aspect: '9:16',
        tracks: [
          { ...d.newTrack('captions', 'caption'), clips: [caption] },
          { ...d.newTrack('look', 'video'), clips: way === 'none' ? [] : [look] },
          { ...d.newTrack('video', 'video'), clips: [video] },
        ],
      });
      const project = d.newProject('p', { media: [{ id: 'm-stock', path: 'media/stock.mp4', kind: 'video', durationSeconds: seconds }], sequences: [sequence] });
      const output = { width: 1080, height: 1920, x: 0, y: 0, scaleX: 1, scaleY: 1 };
      const { compositor, frames: drawer, close } = await openFrames(project, 's', { output });
      const grabber = new FrameGrabber(compositor.canvas);
      const times = [];
      for (let p = 0; p < frames + 10; p += 1) {
        const start = performance.now();
        await drawer.draw(p);
        grabber.read(Math.round((p * 1e6) / 30), Math.round(1e6 / 30)).close();
        // The first frames compile the programs and fill the decoder.
        if (p >= 10) times.push(performance.now() - start);
      }
      const problems = drawer.takeProblems();
      const drawn = compositor.drawnClips();
      await close();
      times.sort((a, b) => a - b);
      return { ms: times[Math.floor(times.length / 2)], problems, drawn };
    }, { frames: FRAMES, seconds, way });
    const want = way === 'none' ? 2 : 3;
    if (result.problems.length > 0 || result.drawn.length !== want) throw new Error(`the story frame did not draw: ${JSON.stringify(result)}`);
    runs[way].push(result.ms);
  }
  const [shade, painted, none] = ['shade', 'painted', 'none'].map((way) => median(runs[way]));
  for (const way of Object.keys(ways)) console.log(`${ways[way]}: median ${median(runs[way]).toFixed(1)} ms a frame (runs ${runs[way].map((m) => m.toFixed(1)).join(', ')})`);
  console.log(`ratio, the look as a shade / painted and filtered: ${(shade / painted).toFixed(2)}; the look's own cost ${(shade - none).toFixed(1)} ms against ${(painted - none).toFixed(1)} ms`);
  console.log(`load average ${load()}`);
} finally {
  await durira?.close().catch(() => {});
  await user.remove();
}

// Effects on a 1080p frame in the real window: each candidate effect on a 1920 × 1080 picture, drawn
// by the compositor and waited for on the device, against the same frame with no effect and against
// the ffmpeg CLI's Gaussian blur of the same picture; then the time to bake every colour filter's
// 33³ table, against filling a table of the same size without a chain. Medians of BENCH_FRAMES frames.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/effects.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { copyFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const FRAMES = Number(process.env.BENCH_FRAMES ?? 7);
// The effects with the most taps per pixel, and a cheap one for scale.
const CANDIDATES = (process.env.BENCH_EFFECTS ?? 'lens-blur bloom oil-paint glow zoom-blur motion-blur spin-blur sun-rays tilt-shift neon-edges adjust soft-focus halation blur invert').split(' ').filter((k) => k !== '');
const LUT_RUNS = Number(process.env.BENCH_LUT_RUNS ?? 3);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((v) => v.toFixed(1)).join(' ');

const user = await privateUser();
let durira;
try {
  const picture = path.join(user.folders.base, 'frame.png');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', '-f', 'lavfi', '-i', 'testsrc2=size=1920x1080', '-frames:v', '1', picture]);
  const reference = [];
  for (let run = 0; run < 3; run += 1) {
    const start = process.hrtime.bigint();
    execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-loop', '1', '-i', picture, '-vf', 'format=rgba,gblur=sigma=20', '-frames:v', String(FRAMES * 4), '-f', 'rawvideo', '-y', '/dev/null']);
    reference.push(Number(process.hrtime.bigint() - start) / 1e6 / (FRAMES * 4));
  }

  durira = await startDurira({ user });
  const page = durira.page;
  await page.goto(`${durira.origin}/no-editor-here`);
  await page.evaluate(await pageScript('renderEntry.ts'));
  await page.evaluate(await pageScript('effectsEntry.ts'));
  const opened = await durira.call('project_create', { name: 'Bench', document: '{}\n' });
  await copyFile(picture, path.join(opened.value.root, 'media', 'frame.png'));

  console.log(`effects on a 1920 × 1080 frame, WebGL2, median of ${FRAMES} frames, load average ${load()}`);
  const times = {};
  for (const type of ['none', ...CANDIDATES]) {
    const started = Date.now();
    times[type] = await page.evaluate(async ({ type, frames }) => {
      const { documents: d, openFrames } = globalThis.__render;
      const effects = type === 'none' ? [] : [{ id: 'fx-1', type, enabled: true, params: type === 'adjust' ? { sharpen: 0.5, clarity: 0.5 } : {} }];
      const clip = d.newMediaClip({ id: 'frame', mediaId: 'm-frame', start: 0, duration: frames + 1, effects });
      const sequence = d.newSequence('s', { width: 1920, height: 1080, tracks: [{ ...d.newTrack('t', 'video'), clips: [clip] }] });
      const media = [{ id: 'm-frame', path: 'media/frame.png', kind: 'image', durationSeconds: null }];
      const run = await openFrames(d.newProject('p', { media, sequences: [sequence] }), 's');
      // Reading one pixel back waits until the device has drawn the frame.
      const gl = run.compositor.canvas.getContext('webgl2');
      const pixel = new Uint8Array(4);
      const settle = async () => {
        const bound = gl.getParameter(gl.FRAMEBUFFER_BINDING);
        gl.bindFramebuffer(gl.FRAMEBUFFER, null);
        gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
        gl.bindFramebuffer(gl.FRAMEBUFFER, bound);
      };
      const spent = [];
      try {
        await run.frames.draw(0);
        await settle();
        for (let f = 1; f <= frames; f += 1) {
          const start = performance.now();
          await run.frames.draw(f);
          await settle();
          spent.push(performance.now() - start);
        }
        const image = await run.frames.pixels(frames);
        const centre = [[480, 270], [960, 540], [1440, 810]].map(([x, y]) => Array.from(image.data.slice((y * 1920 + x) * 4, (y * 1920 + x) * 4 + 3)).join(' '));
        return { spent, renderer: run.compositor.describe(), centre, problems: run.frames.takeProblems() };
      } finally {
        await run.close();
      }
    }, { type, frames: FRAMES });
    console.log(`  ${type}: ${times[type].spent.map((v) => v.toFixed(0)).join(' ')} ms (${((Date.now() - started) / 1000).toFixed(0)} s with set-up), centre ${times[type].centre} ${times[type].problems.join(' ')}`);
  }
  const base = median(times.none.spent);
  console.log(`renderer ${JSON.stringify(times.none.renderer)}; the frame without an effect: ${base.toFixed(1)} ms`);
  const rows = CANDIDATES.map((type) => ({ type, ms: median(times[type].spent) })).sort((a, b) => b.ms - a.ms);
  rows.slice(0, 10).forEach((r, i) => console.log(`${String(i + 1).padStart(2)}. ${r.type.padEnd(14)} ${r.ms.toFixed(1).padStart(8)} ms a frame (${(r.ms - base).toFixed(1)} ms over the plain frame)`));
  for (const r of rows.slice(10)) console.log(`    ${r.type.padEnd(14)} ${r.ms.toFixed(1).padStart(8)} ms a frame`);
  const ffmpegBlur = median(reference);
  const ours = rows.find((r) => r.type === 'blur');
  console.log(`ffmpeg CLI gblur (sigma 20) on the same picture: ${ffmpegBlur.toFixed(1)} ms a frame; our blur ${ours ? (ours.ms).toFixed(1) : '-'} ms; ratio ours / ffmpeg ${ours ? (ours.ms / ffmpegBlur).toFixed(2) : '-'}`);

  // A fresh page each run, so that the first tables are baked by code the script engine has not run yet.
  const filters = await pageScript('effectsEntry.ts');
  for (let run = 0; run < LUT_RUNS; run += 1) {
    await page.goto(`${durira.origin}/no-editor-here`);
    await page.evaluate(filters);
    const bake = await page.evaluate(() => {
      const { COLOUR_FILTERS, bakeLut } = globalThis.__filters;
      const pass = () => COLOUR_FILTERS.map((filter) => {
        const start = performance.now();
        bakeLut(filter.steps, 33);
        return { key: filter.key, ms: performance.now() - start };
      });
      const cold = pass();
      const warm = pass();
      const fills = [];
      for (let i = 0; i < 50; i += 1) {
        const start = performance.now();
        const data = new Uint8Array(33 * 33 * 33 * 4);
        for (let j = 0; j < data.length; j += 4) {
          data[j] = j & 255;
          data[j + 1] = (j >> 8) & 255;
          data[j + 2] = (j >> 16) & 255;
          data[j + 3] = 255;
        }
        fills.push(performance.now() - start);
      }
      return { cold, warm, fills };
    });
    const fill = median(bake.fills);
    for (const [name, each] of [['cold (first bake of each in a fresh page)', bake.cold], ['warm (each again)', bake.warm]]) {
      const ms = each.map((e) => e.ms);
      const slowest = [...each].sort((a, b) => b.ms - a.ms).slice(0, 3);
      console.log(`LUT bake (33³) of ${ms.length} filters, ${name}, load average ${load()}: median ${median(ms).toFixed(2)} ms, max ${Math.max(...ms).toFixed(2)} ms (${slowest.map((s) => `${s.key} ${s.ms.toFixed(1)}`).join(', ')}); first five ${ms.slice(0, 5).map((v) => v.toFixed(1)).join(' ')}; over 20 ms: ${ms.filter((v) => v > 20).length}; ratio median / fill ${(median(ms) / fill).toFixed(1)}`);
    }
    console.log(`filling a 33³ table without a chain: ${fill.toFixed(2)} ms`);
  }
} finally {
  await durira?.close().catch(() => {});
  await user.remove();
}

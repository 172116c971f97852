// The export, measured against the ffmpeg command line in one run: a 60 s 1080p30 sequence of two video layers, a
// shape and sound, exported by the page's engine in the real window (H.264 at 12 Mbit/s, AAC at 192 kbit/s,
// verified after), and the same composition made by ffmpeg (libx264 and AAC at the same size, rate and bit rates).
// Prints the medians as time ÷ sequence length, their ratio, which device and path drew the frames, the floor
// probes' best figure for their three-layer frame in the same run (lib/bench.mjs), and the peak memory.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/export.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { appendFile, copyFile, readFile, rm } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { floorFigure } from '../lib/bench.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const SECONDS = Number(process.env.BENCH_SECONDS ?? 60);
const FRAMES = SECONDS * 30;
// BENCH_WORKERS sets the export's workers for runs (by default the engine's own count).
const WORKERS = process.env.BENCH_WORKERS === undefined ? null : Number(process.env.BENCH_WORKERS);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const elapsed = (start) => Number(process.hrtime.bigint() - start) / 1e9;
const ffmpeg = (args) => execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', ...args]);

async function peakKib(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8').catch(() => '');
  return Number(/VmHWM:\s+(\d+)/.exec(status)?.[1] ?? NaN);
}

const user = await privateUser();
const work = user.folders.base;
let durira;
try {
  const layer = (source, file) => ffmpeg(['-f', 'lavfi', '-i', source, '-t', String(SECONDS), '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', '-g', '60', path.join(work, file)]);
  layer('testsrc2=size=1920x1080:rate=30', 'back.mp4');
  layer('smptehdbars=size=640x360:rate=30', 'front.mp4');
  ffmpeg(['-f', 'lavfi', '-i', `sine=frequency=440:sample_rate=48000:duration=${SECONDS}`, '-f', 'lavfi', '-i', `anoisesrc=color=pink:amplitude=0.1:sample_rate=48000:duration=${SECONDS}`,
    '-filter_complex', '[0][1]amerge=inputs=2', '-ac', '2', '-c:a', 'pcm_s16le', path.join(work, 'sound.wav')]);

  durira = await startDurira({ user });
  const { page } = durira;
  await page.goto(`${durira.origin}/no-editor-here`);
  await page.evaluate(await pageScript('exportEntry.ts'));
  const opened = await durira.call('project_create', { name: 'Bench', document: '{}\n' });
  const root = opened.value.root;
  for (const file of ['back.mp4', 'front.mp4', 'sound.wav']) await copyFile(path.join(work, file), path.join(root, 'media', file));

  const ours = [];
  let speed = null;
  for (let run = 0; run < RUNS; run += 1) {
    const target = path.join(work, `ours-${run}.mp4`);
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(target) + '\n');
    const result = await page.evaluate(async ({ frames, workers }) => {
      const { host, project, newMediaClip, newShapeClip, resolveCompounds } = globalThis.__export;
      const engine = workers === null ? globalThis.__export.engine : globalThis.__export.engineWithWorkers(workers);
      const media = [
        { id: 'back', path: 'media/back.mp4', kind: 'video', durationSeconds: frames / 30 },
        { id: 'front', path: 'media/front.mp4', kind: 'video', durationSeconds: frames / 30 },
        { id: 'sound', path: 'media/sound.wav', kind: 'audio', durationSeconds: frames / 30 },
      ];
      const track = (id, kind, clips) => ({ id, kind, name: id, locked: false, hidden: false, muted: false, clips });
      const sequence = {
        id: 'bench', name: 'Bench', fps: { numerator: 30, denominator: 1 }, width: 1920, height: 1080, colourSpace: 'rec709', aspect: '16:9',
        markers: [], background: { kind: 'colour', colour: '#000000' }, compound: false,
        tracks: [
          track('front', 'video', [newMediaClip({ id: 'front', start: 0, duration: frames, mediaId: 'front', values: { position: [0.3, -0.3], scale: [0.33, 0.33] } })]),
          track('shape', 'video', [newShapeClip({ id: 'shape', start: 0, duration: frames, shape: 'rectangle', fill: '#ff0000', values: { position: [-0.3, 0.3], scale: [0.2, 0.1], opacity: [0.7] } })]),
          track('back', 'video', [newMediaClip({ id: 'back', start: 0, duration: frames, mediaId: 'back' })]),
          track('sound', 'audio', [newMediaClip({ id: 'sound', start: 0, duration: frames, mediaId: 'sound', stream: 'audio' })]),
        ],
      };
      const target = await host.choose('bench');
      const started = performance.now();
      const outcome = await engine.run({
        sequence: resolveCompounds(sequence, [sequence]), presetId: 'youtube', loudness: 'mixed', target, host,
        context: { media: project.media, lookup: (id) => media.find((m) => m.id === id), isPlaying: () => false },
        signal: new AbortController().signal, onStage: () => {}, onProgress: () => {},
      });
      const seconds = (performance.now() - started) / 1000;
      await host.forget(target.id);
      return { seconds, outcome };
    }, { frames: FRAMES, workers: WORKERS });
    ours.push(result.seconds);
    speed = result.outcome;
    await rm(target);
  }

  const ffmpegRuns = [];
  for (let run = 0; run < RUNS; run += 1) {
    const start = process.hrtime.bigint();
    ffmpeg(['-i', path.join(work, 'back.mp4'), '-i', path.join(work, 'front.mp4'), '-i', path.join(work, 'sound.wav'),
      '-filter_complex', '[1:v]scale=634:356[f];[0:v][f]overlay=x=931:y=38,drawbox=x=192:y=810:w=384:h=108:color=red@0.7:t=fill[v]',
      '-map', '[v]', '-map', '2:a', '-c:v', 'libx264', '-b:v', '12M', '-g', '60', '-r', '30', '-pix_fmt', 'yuv420p',
      '-c:a', 'aac', '-b:a', '192k', '-ar', '48000', '-ac', '2', '-movflags', '+faststart', path.join(work, 'ffmpeg.mp4')]);
    ffmpegRuns.push(elapsed(start));
  }

  const cdp = await durira.browser.newBrowserCDPSession();
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  const peaks = {};
  for (const p of processInfo) {
    const kib = await peakKib(p.id);
    if (Number.isFinite(kib)) peaks[p.type] = Math.max(peaks[p.type] ?? 0, kib);
  }
  const oursMedian = median(ours) / SECONDS;
  const ffmpegMedian = median(ffmpegRuns) / SECONDS;
  const t = speed.timings;
  console.log(`export ${SECONDS} s 1080p30, 2 video layers + shape + sound, median of ${RUNS}`);
  console.log(`durira: ${oursMedian.toFixed(3)} × real time (${median(ours).toFixed(1)} s; last run: pictures ${t.pictures.toFixed(1)} s, drawing ${t.drawing.toFixed(1)} s, encoding ${t.encoding.toFixed(1)} s, sound ${t.sound.toFixed(1)} s, finishing ${t.finishing.toFixed(1)} s)`);
  console.log(`ffmpeg CLI: ${ffmpegMedian.toFixed(3)} × real time (${median(ffmpegRuns).toFixed(1)} s)`);
  console.log(`ratio durira / ffmpeg: ${(oursMedian / ffmpegMedian).toFixed(2)}; frames a second: durira ${(SECONDS * 30 / median(ours)).toFixed(1)}, ffmpeg ${(SECONDS * 30 / median(ffmpegRuns)).toFixed(1)}`);
  const by = speed.drawnBy;
  if (by) console.log(`frames drawn (last run): ${by.processorFrames} composed on the processor, ${by.deviceFrames} by the device (${by.device})`);
  const runs = speed.runs;
  console.log(runs
    ? `path: runs of key-frame groups in parallel, ${runs.workers} workers (${runs.processorFrames} frames in workers, ${runs.deviceFrames} on the page); `
      + `${runs.differingConfigs === 0 ? 'every run\'s encoder set its stream up as the first' : `${runs.differingConfigs} runs carry their own parameter sets`}`
      + `${runs.fallbacks.length > 0 ? `; fell back: ${runs.fallbacks.join('; ')}` : ''}`
    : 'path: one frame after another on the page');
  if (runs) {
    const w = runs.timings;
    const busy = runs.busy.map((b) => b.toFixed(1)).join(' ');
    console.log(`workers (last run, summed): pictures ${w.pictures.toFixed(1)} s, composing ${w.drawing.toFixed(1)} s, encoding ${w.encoding.toFixed(1)} s; each busy ${busy} s`);
    console.log(`page (last run): waited ${runs.awaiting.toFixed(1)} s for the next frame in order; served ${runs.reads.count} media reads (${(runs.reads.bytes / 2 ** 20).toFixed(0)} MiB) in ${runs.reads.seconds.toFixed(1)} s`);
  }
  const floor = await floorFigure();
  if (floor !== null) console.log(`floor probes, their three-layer frame decoded, composed and encoded (${floor.all}): best ${floor.name} ${floor.fps.toFixed(1)} frames/s`);
  console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log(`peak memory: page (renderer) ${((peaks.renderer ?? NaN) / 1024).toFixed(0)} MiB, GPU process ${((peaks.GPU ?? peaks.gpu ?? NaN) / 1024).toFixed(0)} MiB`);
} finally {
  await durira?.close().catch(() => {});
  await user.remove();
}

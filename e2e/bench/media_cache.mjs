// The page's media makers in the real window, against the ffmpeg command line in one run: a thumbnail
// and a filmstrip of one 80-pixel frame a second for a minute of 1080p H.264, against ffmpeg writing the
// same number of JPEG frames; and a 1280×720 proxy of a 4K H.264 video, against real time. The media
// is made here and removed afterwards.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/media_cache.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { copyFile, mkdir, rm } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { pageScript } from '../lib/pageModules.mjs';
import { measurer } from '../lib/bench.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const PROXY_RUNS = Number(process.env.BENCH_PROXY_RUNS ?? 3);
const FILM_SECONDS = 60;
const PROXY_SECONDS = Number(process.env.BENCH_PROXY_SECONDS ?? 20);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seconds = (start) => Number(process.hrtime.bigint() - start) / 1e9;

function ffmpeg(args) {
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', ...args]);
}

function timed(program, args) {
  const start = process.hrtime.bigint();
  execFileSync(program, args, { stdio: 'ignore' });
  return seconds(start);
}

// A minute (or the proxy's length) of H.264 made from a ten-second piece, repeated without encoding again.
function video(work, name, size, total) {
  const piece = path.join(work, `${name}-piece.mp4`);
  ffmpeg(['-f', 'lavfi', '-i', `testsrc2=size=${size}:rate=30`, '-t', '10', '-c:v', 'libx264', '-preset', 'ultrafast', '-g', '60', '-pix_fmt', 'yuv420p', piece]);
  const out = path.join(work, `${name}.mp4`);
  ffmpeg(['-stream_loop', String(Math.ceil(total / 10) - 1), '-i', piece, '-c', 'copy', '-t', String(total), out]);
  return out;
}

const user = await privateUser();
const work = user.folders.base;
let durira;
try {
  const hd = video(work, 'hd', '1920x1080', FILM_SECONDS);
  const uhd = video(work, 'uhd', '3840x2160', PROXY_SECONDS);

  durira = await startDurira({ user });
  await durira.page.goto(`${durira.origin}/no-editor-here`);
  await durira.page.evaluate(await pageScript('cacheEntry.ts'));
  const measure = measurer(durira);
  const call = async (name, args) => {
    const answer = await durira.call(name, args);
    if (answer.status !== 200) throw new Error(`${name}: ${answer.body}`);
    return answer.value;
  };
  const { root } = await call('project_create', { name: 'Bench', document: '{}\n' });
  await copyFile(hd, path.join(root, 'media', 'hd.mp4'));
  await copyFile(uhd, path.join(root, 'media', 'uhd.mp4'));

  const page = [];
  const offThread = [];
  const reference = [];
  let made = 0;
  const frames = path.join(work, 'frames');
  for (let i = 0; i < RUNS; i += 1) {
    const run = await measure(async (seconds) => {
      const { host, makeThumbnail, makeFrames, probeMedia, answersReadOffThread } = globalThis.__cache;
      const file = 'media/hd.mp4';
      const probe = await probeMedia(host.media, file);
      const offThread = answersReadOffThread.count;
      const start = performance.now();
      const thumbnail = await makeThumbnail(host.media, { id: 'bench', path: file, kind: 'video', durationSeconds: probe.durationSeconds }, probe, 320);
      let count = thumbnail === null ? 0 : 1;
      const times = Array.from({ length: seconds }, (_, s) => s * 1000);
      for await (const _frame of makeFrames(host.media, file, probe, times, 80, { pause: async () => {}, stopped: () => false })) count += 1;
      return { ms: performance.now() - start, count, offThread: answersReadOffThread.count - offThread };
    }, FILM_SECONDS);
    page.push(run.ms / 1000);
    offThread.push(run.offThread);
    made = run.count;
    await rm(frames, { recursive: true, force: true });
    await mkdir(frames);
    reference.push(
      timed('ffmpeg', ['-v', 'error', '-nostdin', '-y', '-ss', String(FILM_SECONDS / 10), '-i', hd, '-frames:v', '1', '-vf', 'scale=320:-2', '-q:v', '4', path.join(frames, 'thumb.jpg')]) +
      timed('ffmpeg', ['-v', 'error', '-nostdin', '-y', '-i', hd, '-vf', 'fps=1,scale=-2:80', '-frames:v', String(FILM_SECONDS), '-q:v', '5', path.join(frames, 'f%03d.jpg')]),
    );
  }
  const filmRatio = median(page) / median(reference);
  console.log(`thumbnail and filmstrip of a minute of 1080p (${made} JPEGs): median ${median(page).toFixed(2)} s; ` +
    `ffmpeg command line ${median(reference).toFixed(2)} s; ratio ${filmRatio.toFixed(2)} (goal at most 1.5); ` +
    `media_read answers read by the answer worker ${offThread.join(', ')}; load ${loadavg()[0].toFixed(1)}`);

  const proxy = [];
  const proxyOffThread = [];
  for (let i = 0; i < PROXY_RUNS; i += 1) {
    const run = await measure(async () => {
      const { host, makeProxy, answersReadOffThread } = globalThis.__cache;
      const writer = await host.media.beginProxy('media/uhd.mp4');
      const busy = { now: () => false, onChange: () => () => {} };
      const offThread = answersReadOffThread.count;
      const start = performance.now();
      try {
        const size = await makeProxy({
          reader: host.media, path: 'media/uhd.mp4', write: (at, bytes) => writer.write(at, bytes), busy,
          signal: new AbortController().signal, onProgress: () => {},
        });
        const ms = performance.now() - start;
        await writer.finish(size.width, size.height);
        return { ms, size, offThread: answersReadOffThread.count - offThread };
      } catch (error) {
        await writer.discard();
        throw error;
      }
    });
    proxy.push(run.ms / 1000);
    proxyOffThread.push(run.offThread);
  }
  const speed = PROXY_SECONDS / median(proxy);
  console.log(`1280×720 proxy of ${PROXY_SECONDS} s of 4K H.264 at 30 fps: median ${median(proxy).toFixed(2)} s; ` +
    `real time ${PROXY_SECONDS.toFixed(2)} s; ${speed.toFixed(2)}× real time (goal at least 4×); ` +
    `media_read answers read by the answer worker ${proxyOffThread.join(', ')}; load ${loadavg()[0].toFixed(1)}`);
  await call('project_close');
} finally {
  await durira?.close().catch(() => {});
  await rm(work, { recursive: true, force: true });
}

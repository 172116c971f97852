// Media in, measured against the ffmpeg tools in one run: the page's probe of a 1 GB MP4 in the real
// window against ffprobe on the same file, and a 60 s 1080p HEVC conversion through media_convert against
// the ffmpeg command line at the worker's settings. The media is made here and removed afterwards.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/media_in.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { copyFile, rm, stat } from 'node:fs/promises';
import path from 'node:path';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const PROBES = Number(process.env.BENCH_PROBES ?? 7);
const CONVERSIONS = Number(process.env.BENCH_CONVERSIONS ?? 3);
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

const user = await privateUser();
const work = user.folders.base;
let durira;
try {
  // 1 GB: ten seconds of 1080p H.264 at a high rate, repeated without encoding again.
  const piece = path.join(work, 'piece.mp4');
  ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=1920x1080:rate=30', '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000',
    '-t', '10', '-c:v', 'libx264', '-preset', 'ultrafast', '-b:v', '90M', '-maxrate', '90M', '-bufsize', '90M', '-c:a', 'aac', piece]);
  const pieceBytes = (await stat(piece)).size;
  const loops = Math.ceil(1_000_000_000 / pieceBytes);
  const big = path.join(work, 'big.mp4');
  ffmpeg(['-stream_loop', String(loops - 1), '-i', piece, '-c', 'copy', big]);
  // 60 s of 1080p HEVC with AC-3 sound, from a ten-second piece.
  const hevcPiece = path.join(work, 'hevc-piece.mkv');
  ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=1920x1080:rate=30', '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000',
    '-t', '10', '-c:v', 'libx265', '-preset', 'ultrafast', '-x265-params', 'log-level=none', '-c:a', 'ac3', hevcPiece]);
  const hevc = path.join(work, 'hevc.mkv');
  ffmpeg(['-stream_loop', '5', '-i', hevcPiece, '-c', 'copy', hevc]);

  durira = await startDurira({ user });
  await durira.page.goto(`${durira.origin}/no-editor-here`);
  await durira.page.evaluate(await pageScript('mediaEntry.ts'));
  const call = async (name, args) => {
    const answer = await durira.call(name, args);
    if (answer.status !== 200) throw new Error(`${name}: ${answer.body}`);
    return answer.value;
  };
  const { root } = await call('project_create', { name: 'Bench', document: '{}\n' });
  await copyFile(big, path.join(root, 'media', 'big.mp4'));
  await copyFile(hevc, path.join(root, 'media', 'hevc.mkv'));
  const bigBytes = (await stat(big)).size;

  const page = [];
  const reference = [];
  let read = null;
  for (let i = 0; i < PROBES; i += 1) {
    read = await durira.page.evaluate(async (file) => {
      const { probeMedia, host } = globalThis.__media;
      let bytes = 0;
      let reads = 0;
      const reader = {
        size: (p) => host.media.size(p),
        read: async (p, start, end) => {
          const got = await host.media.read(p, start, end);
          reads += 1;
          bytes += got.length;
          return got;
        },
      };
      const start = performance.now();
      const probe = await probeMedia(reader, file);
      return { ms: performance.now() - start, bytes, reads, probe };
    }, 'media/big.mp4');
    page.push(read.ms / 1000);
    reference.push(timed('ffprobe', ['-v', 'error', '-show_format', '-show_streams', path.join(root, 'media', 'big.mp4')]));
  }
  const probeRatio = median(page) / median(reference);
  console.log(`page probe of a ${(bigBytes / 1e9).toFixed(2)} GB MP4 (${read.probe.durationSeconds.toFixed(0)} s, ${read.reads} reads, ` +
    `${(read.bytes / 1e6).toFixed(2)} MB read): median ${(median(page) * 1000).toFixed(1)} ms; ffprobe ${(median(reference) * 1000).toFixed(1)} ms; ` +
    `ratio ${probeRatio.toFixed(2)} (goal under 2)`);

  // The worker's settings for 1920×1080 at 30 fps, run by the command line at the worker's priority.
  const bitRate = String(Math.round(1920 * 1080 * 30 * 0.2));
  const converted = [];
  const cli = [];
  for (let i = 0; i < CONVERSIONS; i += 1) {
    const start = process.hrtime.bigint();
    await call('media_convert', { path: 'media/hevc.mkv', width: null, height: null, onProgress: { __channel: 'bench' } });
    converted.push(seconds(start));
    cli.push(timed('nice', ['-n', '10', 'ffmpeg', '-v', 'error', '-nostdin', '-y', '-i', hevc, '-map', '0:v:0', '-map', '0:a:0',
      '-c:v', 'libx264', '-preset', 'veryfast', '-profile:v', 'high', '-b:v', bitRate, '-g', '30', '-keyint_min', '30',
      '-x264-params', 'scenecut=0', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-b:a', '192k', '-ac', '2', '-ar', '48000', '-f', 'mp4',
      path.join(work, 'cli.mp4')]));
  }
  const convertRatio = median(converted) / median(cli);
  console.log(`conversion of 60 s 1080p HEVC through media_convert: median ${median(converted).toFixed(2)} s; ` +
    `ffmpeg command line ${median(cli).toFixed(2)} s; ratio ${convertRatio.toFixed(2)} (goal at most 1.2)`);
  await call('project_close');
} finally {
  await durira?.close().catch(() => {});
  await rm(work, { recursive: true, force: true });
}

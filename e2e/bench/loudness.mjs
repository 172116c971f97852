// Loudness measurement in the real window against ffmpeg's ebur128 filter on the same 48 kHz (BENCH_SECONDS, 60)
// stereo file: the page's LoudnessMeter (integrated loudness and true peak) over the file's samples, timed
// in the page, beside the ffmpeg CLI decoding and measuring the file; medians of BENCH_RUNS (3) runs.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/loudness.mjs   (inside scripts/test-session.sh's session)
import { execFileSync, spawnSync } from 'node:child_process';
import { open } from 'node:fs/promises';
import path from 'node:path';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const SECONDS = Number(process.env.BENCH_SECONDS ?? 60);
const t0 = Date.now();
const stage = (what) => console.error(`${what} at ${((Date.now() - t0) / 1000).toFixed(1)} s`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const user = await privateUser();
const work = user.folders.base;
let durira;
try {
  // Pink noise whose level swings slowly, so both gates have work, and a tone on top.
  const wav = path.join(work, 'mix.wav');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', '-f', 'lavfi', '-i', `anoisesrc=color=pink:sample_rate=48000:amplitude=0.5:duration=${SECONDS}:seed=3`,
    '-f', 'lavfi', '-i', `sine=frequency=997:sample_rate=48000:duration=${SECONDS}`,
    '-filter_complex', "[0]volume='0.2+0.8*abs(sin(t/7))':eval=frame[n];[n][1]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo",
    '-c:a', 'pcm_f32le', wav]);
  const raw = path.join(work, 'mix.f32');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', '-i', wav, '-f', 'f32le', raw]);

  stage('media made');
  const reference = [];
  let theirs = null;
  for (let run = 0; run < RUNS; run += 1) {
    const start = process.hrtime.bigint();
    const out = spawnSync('ffmpeg', ['-nostats', '-nostdin', '-i', wav, '-af', 'ebur128=peak=true', '-f', 'null', '-'], { encoding: 'utf8' });
    reference.push(Number(process.hrtime.bigint() - start) / 1e9);
    const summary = out.stderr.slice(out.stderr.lastIndexOf('Summary:'));
    theirs = { integrated: Number(/I:\s+(-?[\d.]+) LUFS/.exec(summary)[1]), truePeak: Number(/Peak:\s+(-?[\d.]+) dBFS/.exec(summary)[1]) };
  }

  stage('reference measured');
  durira = await startDurira({ user });
  const page = durira.page;
  await page.goto(`${durira.origin}/no-editor-here`);
  await page.evaluate(await pageScript('soundEntry.ts'));
  await page.evaluate((frames) => {
    globalThis.__samples = { left: new Float32Array(frames), right: new Float32Array(frames), at: 0 };
  }, SECONDS * 48000);
  const file = await open(raw);
  const piece = Buffer.alloc(8 * 48000 * 20);
  for (;;) {
    const { bytesRead } = await file.read(piece, 0, piece.length);
    if (bytesRead === 0) break;
    await page.evaluate((base64) => {
      const text = atob(base64);
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i);
      const frames = new Float32Array(bytes.buffer);
      const s = globalThis.__samples;
      for (let k = 0; k < frames.length / 2; k += 1) {
        s.left[s.at + k] = frames[2 * k];
        s.right[s.at + k] = frames[2 * k + 1];
      }
      s.at += frames.length / 2;
    }, piece.subarray(0, bytesRead).toString('base64'));
  }
  await file.close();
  stage('samples in the page');

  const ours = [];
  let mine = null;
  for (let run = 0; run < RUNS; run += 1) {
    const result = await page.evaluate(() => {
      const { LoudnessMeter } = globalThis.__sound;
      const { left, right } = globalThis.__samples;
      const start = performance.now();
      const meter = new LoudnessMeter(48000, 2);
      for (let k = 0; k < left.length; k += 48000) meter.push([left, right], k, Math.min(left.length, k + 48000));
      const measured = meter.result();
      return { seconds: (performance.now() - start) / 1000, ...measured };
    });
    ours.push(result.seconds);
    mine = result;
  }

  const a = median(ours);
  const b = median(reference);
  console.log(`page LoudnessMeter: ${a.toFixed(3)} s for ${SECONDS} s stereo (${(SECONDS / a).toFixed(1)}x real time), integrated ${mine.integrated.toFixed(2)} LUFS, true peak ${mine.truePeak.toFixed(2)} dBTP`);
  console.log(`ffmpeg -af ebur128=peak=true: ${b.toFixed(3)} s (${(SECONDS / b).toFixed(1)}x real time), integrated ${theirs.integrated.toFixed(2)} LUFS, true peak ${theirs.truePeak.toFixed(2)} dBFS`);
  console.log(`ratio (ffmpeg time / page time): ${(b / a).toFixed(2)}; integrated difference ${(mine.integrated - theirs.integrated).toFixed(3)} LU`);
} finally {
  await durira?.browser.close().catch(() => {});
  if (durira?.child.exitCode === null) await durira.stop();
  await user.remove();
}

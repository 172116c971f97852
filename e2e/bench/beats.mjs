// Beat detection of a 5-minute (BENCH_SECONDS, 300) song in the real window: the page decodes the file to
// mono 22050 Hz and runs detectBeats over it, timed in the page, beside the ffmpeg CLI decoding the same
// file to mono 22050 Hz; medians of BENCH_RUNS (3) runs, as multiples of real time.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/beats.mjs   (inside scripts/test-session.sh's session)
import { execFileSync, spawnSync } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const SECONDS = Number(process.env.BENCH_SECONDS ?? 300);
const t0 = Date.now();
const stage = (what) => console.error(`${what} at ${((Date.now() - t0) / 1000).toFixed(1)} s`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const user = await privateUser();
let durira;
try {
  // A kick on every beat at 124 BPM, a bass line and pink noise, as AAC in MP4.
  const song = path.join(user.folders.base, 'song.m4a');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin',
    '-f', 'lavfi', '-i', `aevalsrc='0.9*sin(2*PI*(50+120*exp(-mod(t,60/124)*30))*mod(t,60/124))*exp(-mod(t,60/124)*12)+0.2*sin(2*PI*110*t)':s=44100:d=${SECONDS}`,
    '-f', 'lavfi', '-i', `anoisesrc=color=pink:sample_rate=44100:amplitude=0.1:duration=${SECONDS}:seed=5`,
    '-filter_complex', '[0][1]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo', '-c:a', 'aac', '-b:a', '192k', song]);
  stage('song made');
  const reference = [];
  for (let run = 0; run < RUNS; run += 1) {
    const start = process.hrtime.bigint();
    spawnSync('ffmpeg', ['-nostats', '-nostdin', '-v', 'error', '-i', song, '-ac', '1', '-ar', '22050', '-f', 'f32le', '-y', '/dev/null']);
    reference.push(Number(process.hrtime.bigint() - start) / 1e9);
  }

  stage('reference timed');
  durira = await startDurira({ user });
  const page = durira.page;
  await page.goto(`${durira.origin}/no-editor-here`);
  await page.evaluate(await pageScript('beatsEntry.ts'));
  await page.evaluate((base64) => {
    globalThis.__song = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  }, (await readFile(song)).toString('base64'));
  const ours = [];
  let last = null;
  for (let run = 0; run < RUNS; run += 1) {
    last = await page.evaluate(async (seconds) => {
      const start = performance.now();
      const context = new OfflineAudioContext(1, Math.ceil(seconds * 22050), 22050);
      const decoded = await context.decodeAudioData(globalThis.__song.slice().buffer);
      const mono = new Float32Array(decoded.length);
      for (let c = 0; c < decoded.numberOfChannels; c += 1) {
        const data = decoded.getChannelData(c);
        for (let k = 0; k < mono.length; k += 1) mono[k] += data[k] / decoded.numberOfChannels;
      }
      const decodedAt = performance.now();
      const { bpm, beats } = globalThis.__beats.detectBeats(mono);
      const end = performance.now();
      return { total: (end - start) / 1000, detect: (end - decodedAt) / 1000, bpm, beats: beats.length };
    }, SECONDS);
    ours.push(last);
  }
  const total = median(ours.map((r) => r.total));
  const detect = median(ours.map((r) => r.detect));
  const theirs = median(reference);
  console.log(`page decode + detectBeats: ${total.toFixed(3)} s for ${SECONDS} s (${(SECONDS / total).toFixed(1)}x real time); detectBeats alone ${detect.toFixed(3)} s (${(SECONDS / detect).toFixed(1)}x); ${last.bpm.toFixed(2)} BPM, ${last.beats} beats`);
  console.log(`ffmpeg decode to mono 22050 Hz: ${theirs.toFixed(3)} s (${(SECONDS / theirs).toFixed(1)}x real time)`);
  console.log(`ratio (ffmpeg time / page time): ${(theirs / total).toFixed(2)}; load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
} finally {
  await durira?.browser.close().catch(() => {});
  if (durira?.child.exitCode === null) await durira.stop();
  await user.remove();
}

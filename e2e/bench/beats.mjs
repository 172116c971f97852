// Beat marking of a 5-minute (BENCH_SECONDS, 300) song in the real program: the song, AAC in MP4, is
// imported into a project and put on the timeline, and "Mark the beats" in the inspector's Sound tab is
// timed from the click to its result, through the program's own reading and decoding; beside the ffmpeg
// CLI decoding the same file to mono at the detector's rate. Medians of BENCH_RUNS (3) runs, as multiples
// of real time.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/beats.mjs   (inside scripts/test-session.sh's session)
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFile, mkdir } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const SECONDS = Number(process.env.BENCH_SECONDS ?? 300);
const BEAT_RATE = 22050;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');

const user = await privateUser();
let durira;
try {
  // A kick on every beat at 124 BPM, a bass line and pink noise, as AAC in MP4.
  const sources = path.join(user.folders.base, 'sources');
  await mkdir(sources);
  const song = path.join(sources, 'song.m4a');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin',
    '-f', 'lavfi', '-i', `aevalsrc='0.9*sin(2*PI*(50+120*exp(-mod(t,60/124)*30))*mod(t,60/124))*exp(-mod(t,60/124)*12)+0.2*sin(2*PI*110*t)':s=44100:d=${SECONDS}`,
    '-f', 'lavfi', '-i', `anoisesrc=color=pink:sample_rate=44100:amplitude=0.1:duration=${SECONDS}:seed=5`,
    '-filter_complex', '[0][1]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo', '-c:a', 'aac', '-b:a', '192k', song]);
  const reference = [];
  for (let run = 0; run < RUNS; run += 1) {
    const start = process.hrtime.bigint();
    spawnSync('ffmpeg', ['-nostats', '-nostdin', '-v', 'error', '-i', song, '-ac', '1', '-ar', String(BEAT_RATE), '-f', 'f32le', '-y', '/dev/null']);
    reference.push(Number(process.hrtime.bigint() - start) / 1e9);
  }

  durira = await startDurira({ user });
  const page = durira.page;
  await page.getByRole('heading', { name: 'Start a video' }).waitFor({ timeout: 90000 });
  await page.getByRole('textbox', { name: 'Name' }).fill('Beats');
  await page.getByRole('button', { name: 'Create', exact: true }).click();
  await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify([song]) + '\n');
  await page.getByRole('button', { name: 'Import' }).first().click();
  const add = page.getByRole('button', { name: 'Add song.m4a to the timeline' });
  await waitFor(() => add.isEnabled(), { timeout: 120000, what: 'the media row' });
  await add.click();
  await page.locator('.timeline-clip').first().click();
  await page.getByRole('region', { name: 'Inspector', exact: true }).getByRole('tab', { name: 'Sound', exact: true }).click();

  const result = page.locator('.sound-tool-result');
  const ours = [];
  let text = '';
  for (let run = 0; run < RUNS; run += 1) {
    const start = process.hrtime.bigint();
    await page.getByRole('button', { name: 'Mark the beats' }).click();
    await page.waitForFunction(() => document.querySelector('.sound-tool-result') !== null, null, { timeout: 600000, polling: 'raf' });
    ours.push(Number(process.hrtime.bigint() - start) / 1e9);
    text = await result.textContent();
    console.log(`  run ${run + 1}: ${ours[run].toFixed(3)} s, "${text}", load average ${load()}`);
  }
  const total = median(ours);
  const theirs = median(reference);
  console.log(`"Mark the beats" on a ${SECONDS} s AAC song: ${total.toFixed(3)} s (${(SECONDS / total).toFixed(1)}x real time); "${text}"`);
  console.log(`ffmpeg CLI decode to mono ${BEAT_RATE} Hz: ${theirs.toFixed(3)} s (${(SECONDS / theirs).toFixed(1)}x real time)`);
  console.log(`ratio (ffmpeg time / ours): ${(theirs / total).toFixed(2)}; load average ${load()}`);
} finally {
  await durira?.close().catch(() => {});
  await user.remove();
}

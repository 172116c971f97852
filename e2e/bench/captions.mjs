// Caption drawing in the real window against libass through the ffmpeg CLI: a ten-minute caption
// track at 1920 × 1080 (60 trend-clean clips of ten seconds of speech). Ours: the compositor drawing
// BENCH_FRAMES (600) frames spread over the track, median milliseconds a frame (plan cached, card
// laid out and painted when it changes, frame rendered). Theirs: ffmpeg's ass filter burning the same
// words, one event per spoken word as ours, into BENCH_FRAMES frames of a colour source, less the same
// run without the filter, milliseconds a frame. Medians of BENCH_RUNS (3) runs.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/captions.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const FRAMES = Number(process.env.BENCH_FRAMES ?? 600);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const time = (s) => {
  const cs = Math.round(s * 100);
  return `${Math.floor(cs / 360000)}:${String(Math.floor(cs / 6000) % 60).padStart(2, '0')}:${String(Math.floor(cs / 100) % 60).padStart(2, '0')}.${String(cs % 100).padStart(2, '0')}`;
};

const user = await privateUser();
let durira;
try {
  durira = await startDurira({ user });
  const page = durira.page;
  await page.goto(`${durira.origin}/`);
  await page.waitForFunction(() => document.fonts.size > 300);
  await page.evaluate(await pageScript('captionsEntry.ts'));
  const words = await page.evaluate(() => globalThis.__captions.speech(10));

  // The same words as ASS events, four to a line, the spoken one yellow, every clip ten seconds on.
  const events = [];
  for (let k = 0; k < 60; k += 1) {
    for (let i = 0; i < words.length; i += 4) {
      const card = words.slice(i, i + 4);
      card.forEach((w, j) => {
        const text = card.map((v, m) => (m === j ? `{\\c&H0015CCFA&}${v.text}{\\c&H00FFFFFF&}` : v.text)).join(' ');
        events.push(`Dialogue: 0,${time(k * 10 + w.start / 30)},${time(k * 10 + w.end / 30)},Default,,0,0,0,,${text}`);
      });
    }
  }
  const ass = path.join(user.folders.base, 'track.ass');
  await writeFile(ass, [
    '[Script Info]', 'ScriptType: v4.00+', 'PlayResX: 1920', 'PlayResY: 1080', '',
    '[V4+ Styles]', 'Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding',
    'Style: Default,DejaVu Sans,48,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,-1,0,0,0,100,100,0,0,1,3.4,0,2,20,20,86,1', '',
    '[Events]', 'Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text', ...events, '',
  ].join('\n'));
  // Frames spread over the ten minutes, as ours are: every (18000 / FRAMES)th frame.
  const step = 18000 / FRAMES;
  const run = (filter) => {
    const start = process.hrtime.bigint();
    execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-f', 'lavfi', '-i', `color=c=black:s=1920x1080:r=30:d=600,format=rgba`, '-vf',
      `${filter}select='not(mod(n\\,${Math.round(step)}))'`, '-fps_mode', 'passthrough', '-f', 'null', '-']);
    return Number(process.hrtime.bigint() - start) / 1e6;
  };
  const reference = [];
  for (let r = 0; r < RUNS; r += 1) reference.push((run(`ass=${ass},`) - run('')) / 18000);

  const ours = [];
  for (let r = 0; r < RUNS; r += 1) ours.push((await page.evaluate((n) => globalThis.__captions.benchCaptions(n), FRAMES)).ours);
  const o = median(ours);
  const t = median(reference);
  console.log(`caption track, 10 minutes at 1080p, ${FRAMES} frames: ours ${o.toFixed(3)} ms a frame (goal under 3 ms)`);
  console.log(`libass through ffmpeg: ${t.toFixed(3)} ms a frame; ratio ours / theirs ${(o / t).toFixed(2)}`);
  console.log(`load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
} finally {
  await durira?.close().catch(() => {});
  await user.remove();
}

// The preview playing in the real window: a 1080p30 H.264 sequence of two video layers with sound, in
// lite mode, then a 4K source through its proxy. Prints, per run, the frames each layer showed against
// the frames the sequence has in that time (the reference: 30 a second), the frames dropped, the
// largest distance between a painted frame and the sound clock, and the largest picture-to-sound
// offset heard by sync recording: the sound beeps at the start of every second, and each beep's onset
// is set against the time the first frame of that second was painted for.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/preview.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { appendFile } from 'node:fs/promises';
import path from 'node:path';

import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const SECONDS = Number(process.env.BENCH_SECONDS ?? 60);
const PROXY_SECONDS = Number(process.env.BENCH_PROXY_SECONDS ?? 20);
const FPS = 30;
// Seconds of media past the play, so that a start that came late still ends on Pause, not at the end.
const TAIL = 5;
// A 1 kHz beep for the first tenth of every second.
const BEEP = 'if(lt(mod(t\\,1)\\,0.1)\\,0.5*sin(2*PI*1000*t)\\,0)';

const make = (out, source, seconds, size) => execFileSync('ffmpeg', [
  '-v', 'error', '-y', '-nostdin', '-f', 'lavfi', '-i', `${source}=size=${size}:rate=${FPS}`, '-f', 'lavfi', '-i', `aevalsrc=exprs=${BEEP}:s=48000`,
  '-t', String(seconds), '-c:v', 'libx264', '-preset', 'veryfast', '-g', '30', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest', out,
]);

async function play(page, seconds) {
  await page.getByRole('button', { name: 'Go to the start' }).click();
  await waitFor(() => page.evaluate(() => document.querySelector('.preview-canvas canvas')?.duriraPreview?.settled === true), { timeout: 60000, what: 'a settled preview' });
  await page.evaluate(() => document.querySelector('.preview-canvas canvas').duriraPreview.startSyncRecord());
  await page.getByRole('button', { name: 'Play', exact: true }).click();
  await page.waitForTimeout(seconds * 1000);
  const stats = await page.evaluate(() => document.querySelector('.preview-canvas canvas').duriraPreview.stats());
  await page.getByRole('button', { name: 'Pause' }).click();
  const sync = await page.evaluate(() => document.querySelector('.preview-canvas canvas').duriraPreview.stopSyncRecord());
  return { ...stats, sync };
}

/**
 * Each beep's onset against the paint of the first frame of its second: that frame's painted-for time,
 * moved back by the frames it came late, less the onset. The first second is left out: the first paint
 * comes before the clock reaches the start. Answers the offsets in milliseconds.
 */
function syncOffsets({ onsets, frames }) {
  if (frames.length < 2) return [];
  const start = frames[1].at - frames[1].frame / FPS;
  return onsets.flatMap((onset) => {
    const second = Math.round(onset - start);
    const painted = second < 1 ? undefined : frames.find((f) => f.frame >= second * FPS);
    return painted === undefined ? [] : [(painted.at - (painted.frame - second * FPS) / FPS - onset) * 1000];
  });
}

function report(label, stats) {
  const expected = stats.seconds * FPS;
  for (const layer of stats.layers) {
    const share = (100 * layer.shown) / expected;
    console.log(`${label}: layer ${layer.clipId.slice(0, 8)} showed ${layer.shown} of ${Math.round(expected)} frames (${share.toFixed(1)} %; reference ${FPS} fps, ours ${layer.fps.toFixed(1)} fps), dropped ${layer.dropped}, skips ${layer.skips}`);
  }
  console.log(`${label}: clock ${stats.clock}, ${stats.paintsPerSecond.toFixed(1)} paints a second, render p95 ${stats.renderMs95.toFixed(1)} ms, largest picture-to-clock offset ${stats.syncMs.toFixed(1)} ms (one frame ${(1000 / FPS).toFixed(1)} ms)`);
  const offsets = syncOffsets(stats.sync);
  const largest = offsets.reduce((most, o) => (Math.abs(o) > Math.abs(most) ? o : most), 0);
  console.log(`${label}: sync recording heard ${stats.sync.onsets.length} beeps over ${stats.sync.frames.length} painted frames; largest picture-to-sound offset ${offsets.length === 0 ? 'not measured' : `${largest.toFixed(1)} ms`} (picture later when positive; one frame ${(1000 / FPS).toFixed(1)} ms)`);
}

// A user and project of its own, with the files added at the start one above the other; answers the play's stats.
async function run({ files, lite, seconds, proxy }) {
  const user = await privateUser();
  let durira;
  try {
    durira = await startDurira({ user });
    const { page } = durira;
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.evaluate((on) => localStorage.setItem('durira:lite-mode', on ? 'on' : 'off'), lite);
    await page.getByRole('textbox', { name: 'Name' }).fill('Bench');
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(files) + '\n');
    await page.getByRole('button', { name: 'Import' }).first().click();
    if (proxy) await waitFor(async () => (await page.getByText('Proxy ready (1280×720)').count()) > 0, { timeout: 900000, what: 'the proxy' });
    for (const [index, file] of files.entries()) {
      const add = page.getByRole('button', { name: `Add ${path.basename(file)} to the timeline` });
      await waitFor(() => add.isEnabled(), { timeout: 120000, what: file });
      if (index > 0) {
        // A video track above the others and a sound track before the others, where the next file and its
        // sound land at the start: a layer over the last.
        await page.locator('.timeline-header').first().click({ button: 'right' });
        await page.getByRole('menuitem', { name: 'Add track above' }).click();
        await page.getByRole('menuitem', { name: 'Video track' }).click();
        await page.locator('.timeline-header').last().click({ button: 'right' });
        await page.getByRole('menuitem', { name: 'Add track above' }).click();
        await page.getByRole('menuitem', { name: 'Audio track' }).click();
      }
      await page.getByRole('button', { name: 'Go to the start' }).click();
      await add.click();
    }
    return await play(page, seconds);
  } finally {
    await durira?.close().catch(() => {});
    await user.remove();
  }
}

const folder = await privateUser();
try {
  const a = path.join(folder.folders.base, 'a.mp4');
  const b = path.join(folder.folders.base, 'b.mp4');
  const k = path.join(folder.folders.base, 'k.mp4');
  make(a, 'testsrc2', SECONDS + TAIL, '1920x1080');
  make(b, 'smptebars', SECONDS + TAIL, '1920x1080');
  make(k, 'testsrc2', PROXY_SECONDS + TAIL, '3840x2160');
  report(`lite, two 1080p layers, ${SECONDS} s`, await run({ files: [a, b], lite: true, seconds: SECONDS, proxy: false }));
  report(`4K through its proxy, ${PROXY_SECONDS} s`, await run({ files: [k], lite: false, seconds: PROXY_SECONDS, proxy: true }));
} finally {
  await folder.remove();
}

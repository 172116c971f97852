// The timeline in the real window with 1,000 clips on 10 tracks of a real imported video with sound:
// the page's own frame times while scrolling and while dragging a clip, and the time from a media drop
// to the drawn result, each beside the 60 Hz frame (16.7 ms) as the reference.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/timeline.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { appendFile, readFile, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';

import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const FRAMES = Number(process.env.BENCH_FRAMES ?? 300);
const DROPS = Number(process.env.BENCH_DROPS ?? 7);
const TRACKS = 10;
const PER_TRACK = 100;
const FRAME_MS = 1000 / 60;
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * q))];
const median = (values) => quantile(values, 0.5);
const figure = (name, values) => {
  const m = median(values);
  console.log(`${name}: median ${m.toFixed(2)} ms, p95 ${quantile(values, 0.95).toFixed(2)} ms over ${values.length}; reference frame ${FRAME_MS.toFixed(1)} ms, ratio ${(m / FRAME_MS).toFixed(2)}`);
};

// Starts collecting, for each frame, the time from its start (the rAF timestamp, when the frame began) to a
// message posted from its rAF callback, which runs once the frame's rendering work on the page's main thread
// is done (events, script, style, layout, paint and the hand-over to the compositor; raster and the
// compositor's own thread are not in it). Each frame also records whether a pointer move reached the page
// in it or in the frame before, whose rendering it carries.
const startFrameTimes = (page) => page.evaluate(() => {
  const times = [];
  const moved = [];
  const channel = new MessageChannel();
  let frameStart = 0;
  let running = true;
  let input = false;
  let inputBefore = false;
  const onMove = () => { input = true; };
  window.addEventListener('pointermove', onMove, { capture: true, passive: true });
  channel.port1.onmessage = () => times.push(performance.now() - frameStart);
  const tick = (at) => {
    if (!running) return;
    frameStart = at;
    moved.push(input || inputBefore);
    inputBefore = input;
    input = false;
    channel.port2.postMessage(0);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  globalThis.__frames = {
    times,
    moved,
    stop: () => {
      running = false;
      window.removeEventListener('pointermove', onMove, { capture: true });
    },
  };
});
// The frame times after the first two; with `onlyMoved`, only the frames that carried a pointer move.
const stopFrameTimes = (page, onlyMoved = false) => page.evaluate((only) => {
  const { times, moved, stop } = globalThis.__frames;
  stop();
  return times.map((t, i) => ({ t, i })).filter(({ i }) => i >= 2 && (!only || moved[i])).map(({ t }) => t);
}, onlyMoved);

const user = await privateUser();
let durira;
try {
  const source = path.join(user.folders.base, 'clip.mp4');
  execFileSync('ffmpeg', [
    '-v', 'error', '-y', '-nostdin', '-f', 'lavfi', '-i', 'testsrc2=size=640x360:rate=30', '-f', 'lavfi', '-i', 'sine=frequency=330:sample_rate=48000',
    '-t', '4', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest', source,
  ]);
  durira = await startDurira({ user });
  let page = durira.page;
  await page.getByRole('textbox', { name: 'Name' }).fill('Bench');
  await page.getByRole('button', { name: 'Create', exact: true }).click();
  const root = path.join(user.videos, 'Durira Projects', 'Bench');
  await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify([source]) + '\n');
  await page.getByRole('button', { name: 'Import' }).first().click();
  const add = page.getByRole('button', { name: 'Add clip.mp4 to the timeline' });
  await waitFor(() => add.isEnabled(), { timeout: 60000, what: 'the media row' });
  await add.click();
  await page.keyboard.press('Control+s');
  await page.waitForTimeout(500);

  // 1,000 clips: five video tracks and five sound tracks, each video clip linked to a sound clip.
  const project = JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
  const sequence = project.sequences[0];
  const [video, sound] = [sequence.tracks[0].clips[0], sequence.tracks[1].clips[0]];
  const tracks = [];
  for (let t = 0; t < TRACKS; t += 1) {
    const kind = t < TRACKS / 2 ? 'video' : 'audio';
    const pair = t % (TRACKS / 2);
    const template = kind === 'video' ? video : sound;
    const clips = Array.from({ length: PER_TRACK }, (_, i) => ({
      ...template,
      id: `c${t}-${i}`,
      start: i * 66 + pair * 7,
      duration: 60,
      sourceIn: (i % 4) * 10,
      linkGroup: `g${pair}-${i}`,
    }));
    tracks.push({ id: `t${t}`, kind, name: `${kind === 'video' ? 'Video' : 'Audio'} ${pair + 1}`, locked: false, hidden: false, muted: false, clips });
  }
  await writeFile(path.join(root, 'project.json'), JSON.stringify({ ...project, sequences: [{ ...sequence, tracks }, ...project.sequences.slice(1)] }, null, 2) + '\n');

  await durira.close();
  durira = await startDurira({ user });
  page = durira.page;
  // BENCH_PLAIN=1 measures the lanes without filmstrips and waveforms.
  if (process.env.BENCH_PLAIN === '1') {
    await page.evaluate(() => localStorage.setItem('durira:timeline', JSON.stringify({ filmstrips: false, waveforms: false })));
    await page.reload();
  }
  await page.getByRole('button', { name: /^Bench/ }).click();
  const decline = page.getByRole('button', { name: /Discard|Open without/ });
  if (await decline.isVisible({ timeout: 2000 }).catch(() => false)) await decline.click();
  // Only the blocks near the view are made; the first ones show that the project is open.
  await waitFor(async () => (await page.locator('.timeline-clip').count()) > TRACKS * 5, { timeout: 60000, what: 'the clips' });
  await page.setViewportSize({ width: 1600, height: 1000 }).catch(() => {});
  await page.waitForTimeout(1500);

  // Scrolling: the lanes move by 24 pixels a frame, as a trackpad fling would.
  await startFrameTimes(page);
  await page.evaluate((frames) => new Promise((resolve) => {
    const body = document.querySelector('.timeline-body');
    let n = 0;
    const step = () => {
      body.scrollLeft = body.scrollLeft + 24 >= body.scrollWidth - body.clientWidth ? 0 : body.scrollLeft + 24;
      n += 1;
      if (n < frames) requestAnimationFrame(step);
      else resolve();
    };
    requestAnimationFrame(step);
  }), FRAMES);
  figure('scrolling', await stopFrameTimes(page));

  // Dragging a clip along its lane with the real pointer.
  await page.evaluate(() => { document.querySelector('.timeline-body').scrollLeft = 1000; });
  await page.waitForTimeout(300);
  const target = await page.locator('[data-clip-id="c0-10"]').boundingBox();
  const x = target.x + target.width / 2;
  const y = target.y + target.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await startFrameTimes(page);
  for (let i = 1; i <= FRAMES / 2; i += 1) await page.mouse.move(x + (i % 80) * 2, y);
  figure('dragging a clip', await stopFrameTimes(page, true));
  await page.mouse.move(x, y);
  await page.mouse.up();

  // A media drop on the first track, placed after its last clip, to the frame after the new clips are drawn.
  await page.evaluate(() => { const body = document.querySelector('.timeline-body'); body.scrollLeft = body.scrollWidth; });
  await page.waitForTimeout(300);
  const mediaId = project.media[0].id;
  const drops = [];
  for (let i = 0; i < DROPS; i += 1) {
    drops.push(await page.evaluate((id) => new Promise((resolve) => {
      const lanes = document.querySelector('.timeline-lanes');
      const box = lanes.getBoundingClientRect();
      const before = document.querySelectorAll('.timeline-clip').length;
      const transfer = new DataTransfer();
      transfer.setData('application/x-durira-media', id);
      const at = { clientX: box.right - 300, clientY: box.top + 24, dataTransfer: transfer, bubbles: true, cancelable: true };
      const start = performance.now();
      lanes.dispatchEvent(new DragEvent('dragover', at));
      lanes.dispatchEvent(new DragEvent('drop', at));
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now() - start);
      let frames = 0;
      const wait = () => {
        frames += 1;
        if (document.querySelectorAll('.timeline-clip').length > before) requestAnimationFrame(() => channel.port2.postMessage(0));
        else if (frames > 600) resolve(Number.NaN);
        else requestAnimationFrame(wait);
      };
      wait();
    }), mediaId));
    await page.keyboard.press('Control+z');
    await page.waitForTimeout(200);
  }
  figure('drop to drawn', drops);
  if (process.env.BENCH_DEBUG) console.log(drops.map((d) => d.toFixed(1)).join(' '));
  console.log(`machine load (1, 5, 15 min): ${os.loadavg().map((l) => l.toFixed(2)).join(', ')} on ${os.cpus().length} cores`);
} finally {
  await durira?.close().catch(() => {});
  await user.remove();
}

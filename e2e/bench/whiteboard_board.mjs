// A whiteboard board's drawing cost and its export, in the real window. One 1920 × 1080 board of 10 s (a title,
// text, an arrow, a filled circle and a figure, drawn by the pen with the hand) is drawn frame by frame straight
// onto a canvas: median and p95 of a frame's draw (target: median under 8 ms). Then a 30 s sequence of three such
// boards and a 30 s sequence of one 1080p video of the same size are exported by the page's engine in the same
// run: medians of BENCH_RUNS (3) each, and their ratio (target: the whiteboard at most 1.3 × the media-only one).
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/whiteboard_board.mjs   (inside scripts/test-session.sh's session)
import { execFileSync } from 'node:child_process';
import { appendFile, copyFile, rm } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { measurer } from '../lib/bench.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const W = 1920;
const H = 1080;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');

const elements = (n) => [
  { type: 'title', text: `Idea number ${n + 1}`, y: 0.08 },
  { type: 'arrow', x1: 0.15, y1: 0.55, x2: 0.55, y2: 0.5 },
  { type: 'circle', cx: 0.75, cy: 0.55, r: 0.14, fill: 'accent' },
  { type: 'text', text: 'drawn stroke by stroke, word by word', x: 0.1, y: 0.74 },
  { type: 'icon', name: 'cast:doctor', x: 0.05, y: 0.25, w: 0.2, h: 0.35 },
];
const plan = (scenes, seconds) => ({
  schema: 'durira.render-py.plan/1', studio: 'whiteboard', width: W, height: H, fps: 30, seed: 7, style: 'whiteboard', ink_color: null, accent_color: null,
  pen_style: 'marker', hand_style: 'hand', skin_tone: 'light', sleeve: 'navy', left_handed: false, fill_mode: 'vivid', transition: ['erase', 'fade'],
  camera: 'off', pace: 'balanced', entrance: 'smooth', handwriting: null, language: 'en', font_path: null, total_seconds: null,
  scenes: Array.from({ length: scenes }, (_, n) => ({ duration_seconds: seconds, elements: elements(n), narration: '' })),
});

const user = await privateUser();
const work = user.folders.base;
let durira;
try {
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', '-f', 'lavfi', '-i', `testsrc2=size=${W}x${H}:rate=30`, '-t', '30', '-c:v', 'libx264', '-preset', 'veryfast',
    '-pix_fmt', 'yuv420p', '-g', '60', path.join(work, 'video.mp4')]);
  durira = await startDurira({ user });
  const { page } = durira;
  await page.goto(`${durira.origin}/no-editor-here`);
  await page.evaluate(await pageScript('whiteboardBoardEntry.ts'));
  await page.evaluate(await pageScript('whiteboardFiguresEntry.ts'));
  const opened = await durira.call('project_create', { name: 'Bench', document: '{}\n' });
  await copyFile(path.join(work, 'video.mp4'), path.join(opened.value.root, 'media', 'video.mp4'));
  const run = measurer(durira);

  const draw = await run(async ({ plan }) => {
    const { whiteboardBoards, openedBoard, makeCanvas } = globalThis.__board;
    const [board] = await whiteboardBoards(plan);
    const { opened, pool } = await openedBoard(board.payload);
    const b = opened.board;
    const canvas = makeCanvas(b.width, b.height);
    const context = canvas.getContext('2d');
    const times = [];
    for (let f = 0; f < b.frames; f++) {
      const t = performance.now();
      b.draw({ width: b.width, height: b.height, context }, f);
      // The frame is read by the compositor's upload: one pixel read makes the canvas finish its drawing.
      context.getImageData(0, 0, 1, 1);
      times.push(performance.now() - t);
    }
    b.release();
    pool.empty();
    // The frames in which the figure, once drawn, breathes, blinks and sways.
    const alive = globalThis.__figures.overlayFrames(board.payload).map((o) => o.count > 0);
    return { times, alive };
  }, { plan: plan(1, 10) });
  const p95 = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length * 0.95)];
  const sorted = [...draw.times].sort((a, b) => a - b);
  console.log(`board frame 1920 × 1080, ${draw.times.length} frames of a 10 s board: median ${median(draw.times).toFixed(2)} ms, p95 ${p95(draw.times).toFixed(2)} ms, `
    + `largest ${sorted[sorted.length - 1].toFixed(1)} ms (target median under 8 ms; load ${load()})`);
  const alive = draw.times.filter((_, f) => draw.alive[f]);
  if (alive.length > 0) {
    console.log(`  of them ${alive.length} frames with the figure alive: median ${median(alive).toFixed(2)} ms, p95 ${p95(alive).toFixed(2)} ms (each variant drawn once, on its first frame)`);
  }

  const exportOnce = async (kind, i) => {
    const file = path.join(work, `${kind}-${i}.mp4`);
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(file) + '\n');
    const result = await durira.page.evaluate(async ({ kind, plan, W, H }) => {
      const { documents: d, whiteboardBoards, host, engine, project, resolveCompounds } = globalThis.__board;
      const media = [{ id: 'video', path: 'media/video.mp4', kind: 'video', durationSeconds: 30 }];
      const clips = kind === 'media'
        ? [d.newMediaClip({ id: 'video', start: 0, duration: 900, mediaId: 'video' })]
        : (await whiteboardBoards(plan)).map((b, n) => d.newGeneratorClip({ id: `b${n}`, start: b.from, duration: b.to - b.from, scene: { studio: 'whiteboard', payload: b.payload } }));
      const sequence = d.newSequence('s', { width: W, height: H, tracks: [{ ...d.newTrack('t', 'video'), clips }] });
      const target = await host.choose(kind);
      const started = performance.now();
      const outcome = await engine.run({
        sequence: resolveCompounds(sequence, [sequence]), presetId: 'youtube', loudness: 'mixed', target, host,
        context: { media: project.media, lookup: (id) => media.find((m) => m.id === id), isPlaying: () => false },
        signal: new AbortController().signal, onStage: () => {}, onProgress: () => {},
      });
      const took = (performance.now() - started) / 1000;
      await host.forget(target.id);
      return { took, timings: outcome.timings, drawnBy: outcome.drawnBy, workers: outcome.runs?.workers ?? 0 };
    }, { kind, plan: plan(3, 10), W, H });
    const { took: seconds, timings: t, drawnBy, workers } = result;
    last[kind] = `${kind}: pictures ${t.pictures.toFixed(1)} s, drawing ${t.drawing.toFixed(1)} s, encoding ${t.encoding.toFixed(1)} s; `
      + `${workers > 0 ? `runs in ${workers} workers` : 'one frame after another on the page'}; ${drawnBy.processorFrames} frames on the processor, ${drawnBy.deviceFrames} by the device`;
    const frames = Number(execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-count_packets', '-show_entries', 'stream=nb_read_packets', '-of', 'csv=p=0', file]).toString().trim());
    if (frames !== 900) throw new Error(`the ${kind} export holds ${frames} frames, not 900`);
    await rm(file);
    return seconds;
  };
  const board = [];
  const media = [];
  const last = {};
  for (let i = 0; i < RUNS; i++) {
    media.push(await exportOnce('media', i));
    board.push(await exportOnce('board', i));
  }
  console.log(`export of 30 s 1920 × 1080, median of ${RUNS}: whiteboard ${median(board).toFixed(1)} s, media only ${median(media).toFixed(1)} s, `
    + `ratio ${(median(board) / median(media)).toFixed(2)} (target at most 1.3; load ${load()})`);
  console.log(`last runs: ${last.board}; ${last.media}`);
} finally {
  await durira?.close().catch(() => {});
  await user.remove();
}

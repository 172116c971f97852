// A Stickman scene in the real window: one 1080 × 1920 frame of three figures with props over a street backdrop,
// drawn at a new time each frame for 10 s under a still and a pushing camera, as the preview plays and back to back,
// and again at one time (median and p95 against the 8 ms target), then the export of a 30 s
// stickman sequence beside a 30 s media-only one (an ffmpeg-made 1080 × 1920 video) in the same run, each BENCH_RUNS
// (3) times in turn, medians and the ratio against the 1.3 target.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/stickman_scene.mjs   (inside scripts/test-session.sh's session)
//   BENCH_EXPORT_ONLY=1 runs only the export part.
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, readFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { measurer } from '../lib/bench.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const EXPORT_ONLY = process.env.BENCH_EXPORT_ONLY === '1';
const SECONDS = 30;
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const quantile = (xs, q) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(q * xs.length))];

const payload = (duration, camera = 'push_in') => ({
  schema: 'durira.stickman.scene/1', width: 1080, height: 1920, fps: 30, figure_style: 'classic', palette: 'sunrise', language: 'en', beat_seconds: 2.6,
  captions: { enabled: false, position: 'bottom', font_size: 'lg' }, cast: [['hero', [170, 60, 50]], ['ann', [60, 80, 130]], ['bob', [120, 100, 40]]],
  scene: {
    duration_seconds: duration, background: 'street', camera, narration: '', location: 'a busy street',
    characters: [
      { id: 'hero', action: 'walk', start: 0, end: duration, x: 0.2, facing: 'right' },
      { id: 'ann', action: 'idle', situation: 'phone_call', start: 0, end: duration, x: 0.5, facing: 'left', look: 'hair: ponytail' },
      { id: 'bob', action: 'wave', start: 0, end: duration, x: 0.8, facing: 'left', look: 'acc: cap' },
    ],
    props: [{ name: 'tree', x: 0.1, y: 0.9, scale: 0.4 }, { name: 'sun', x: 0.85, y: 0.12, scale: 0.08 }, { name: 'box', x: 0.65, y: 0.9, scale: 0.1 }],
  },
});

const user = await privateUser();
let durira;
try {
  const sources = path.join(user.folders.base, 'sources');
  const out = path.join(user.folders.base, 'out');
  await mkdir(sources);
  await mkdir(out);
  const video = path.join(sources, 'portrait.mp4');
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', '-f', 'lavfi', '-i', `testsrc2=size=1080x1920:rate=30:duration=${SECONDS}`, '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', '-g', '60', video]);
  const answer = (a) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(a) + '\n');
  durira = await startDurira({ user });
  // The timed runs let the debugger go and attach again, so the page is always durira.page.
  await durira.page.evaluate(await pageScript('exportEntry.ts'));
  await durira.page.evaluate(await pageScript('stickmanSceneEntry.ts'));
  const measure = measurer(durira);

  if (!EXPORT_ONLY) {
    const copies = await measure(() => globalThis.__stickmanScene.timeCopies(1080, 1920, 5));
    const floor = median(copies);
    console.log(`this machine's floor, the backdrop copied into a 1080 × 1920 frame and read back: median ${floor.toFixed(2)} ms over ${copies.length} frames; load ${load()}`);
    // A moving camera resamples the whole backdrop every frame: its floor is that resampling alone, halfway into the push.
    const scaled = await measure(() => globalThis.__stickmanScene.timeCopies(1080, 1920, 5, 1.09));
    const movingFloor = median(scaled);
    console.log(`the floor under a moving camera, the backdrop scaled by 1.09 into the frame (bilinear) and read back: median ${movingFloor.toFixed(2)} ms over ${scaled.length} frames; load ${load()}`);
    // Playing: one frame each 1/30 s as the preview plays, the next frames' figure tiles painted ahead by workers;
    // back to back: each frame drawn as soon as the last is done (scrubbing), every new figure painted in the frame.
    const cases = [
      ['a still camera, playing', 'static', 1, floor, true], ['pushing in, playing', 'push_in', 1, movingFloor, true],
      ['a still camera, a new time each frame back to back', 'static', 1, floor, false], ['pushing in, a new time each frame back to back', 'push_in', 1, movingFloor, false],
      ['the same time again (every figure from its tile)', 'static', 0, floor, false],
    ];
    for (const [what, camera, step, under, playing] of cases) {
      const draws = await measure(({ payload, step, playing }) => globalThis.__stickmanScene.timeDraws(payload, 10, step, playing), { payload: payload(8, camera), step, playing });
      const drawMedian = median(draws);
      // Figures move on twos: about half the frames draw new figure tiles, the others only blit them.
      const quartiles = `quartiles ${quantile(draws, 0.25).toFixed(2)} / ${quantile(draws, 0.75).toFixed(2)} ms`;
      console.log(`draw of one 1080 × 1920 frame, ${what}, ${draws.length} frames over 10 s: median ${drawMedian.toFixed(2)} ms, ${quartiles}, p95 ${quantile(draws, 0.95).toFixed(2)} ms; target 8 ms, ratio ${(drawMedian / 8).toFixed(2)}; ${(drawMedian / under).toFixed(1)} × its floor; load ${load()}`);
    }
  }

  await answer([video]);
  const root = await durira.page.evaluate(async () => {
    const { editor } = globalThis.__export;
    await editor.getState().createProject('Bench', { format: { aspect: '9:16', width: 1080, height: 1920 } });
    await editor.getState().importDialog();
    const at = editor.getState().session.root;
    await editor.getState().save();
    return at;
  });
  const media = JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8')).media;
  const frames = SECONDS * 30;
  const clipBase = { start: 0, duration: frames, linkGroup: null, keyframes: {}, values: {}, effects: [], mask: null, transitionIn: null, transitionOut: null, markers: [], enabled: true, name: null, label: null, flipX: false, flipY: false, blend: 'normal', animations: { in: null, out: null, loop: null } };
  const sequenceOf = (kind, clip) => ({
    id: 's', name: 'S', fps: { numerator: 30, denominator: 1 }, width: 1080, height: 1920, colourSpace: 'rec709', aspect: '9:16', markers: [],
    background: { kind: 'colour', colour: '#000000' }, compound: false,
    tracks: [{ id: 't', kind, name: kind, locked: false, hidden: false, muted: false, clips: [{ ...clipBase, id: 'c', ...clip }] }],
  });
  // A 30 s sequence of 10 s scenes would rebuild its scene twice; one 30 s scene is the steady case.
  const stickman = sequenceOf('generator', { kind: 'generator', scene: { studio: 'stickman', payload: payload(SECONDS) }, cacheKey: `bench-${SECONDS}` });
  const mediaOnly = sequenceOf('video', { kind: 'media', mediaId: media[0].id, stream: 'video', sourceIn: 0, speed: 1, curve: null, keepPitch: true, reversed: false, freeze: false });
  const exportOnce = async (sequence, name) => {
    await answer(path.join(out, `${name}.mp4`));
    const ms = await measure(async ({ sequence, media, name }) => {
      const { host, engine, project, resolveCompounds } = globalThis.__export;
      const target = await host.choose(name);
      const t0 = performance.now();
      const outcome = await engine.run({
        sequence: resolveCompounds(sequence, [sequence]), presetId: 'whatsapp', loudness: 'mixed', target, host,
        context: { media: project.media, lookup: (id) => media.find((m) => m.id === id), isPlaying: () => false }, signal: new AbortController().signal,
        onStage: () => {}, onProgress: () => {},
      });
      const took = performance.now() - t0;
      await host.forget(target.id);
      return { took, drawnBy: outcome.drawnBy };
    }, { sequence, media, name });
    const frames = Number(JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-count_frames', '-show_streams', path.join(out, `${name}.mp4`)], { encoding: 'utf8' })).streams[0].nb_read_frames);
    if (frames !== SECONDS * 30) throw new Error(`${name}.mp4 has ${frames} frames`);
    drawn[name.split('-')[0]] = `${ms.drawnBy.processorFrames} frames on the processor, ${ms.drawnBy.deviceFrames} by the device`;
    return ms.took;
  };
  const ours = [];
  const reference = [];
  const drawn = {};
  for (let run = 0; run < RUNS; run++) {
    reference.push(await exportOnce(mediaOnly, `media-${run}`));
    ours.push(await exportOnce(stickman, `stickman-${run}`));
    console.log(`run ${run + 1}: media-only ${(reference.at(-1) / 1000).toFixed(1)} s (${drawn.media}), stickman ${(ours.at(-1) / 1000).toFixed(1)} s (${drawn.stickman}), load ${load()}`);
  }
  const ratio = median(ours) / median(reference);
  console.log(`export of ${SECONDS} s at 1080 × 1920 (WhatsApp preset): stickman median ${(median(ours) / 1000).toFixed(1)} s, media-only median ${(median(reference) / 1000).toFixed(1)} s, ratio ${ratio.toFixed(2)} (target at most 1.3); load ${load()}`);
} finally {
  await durira?.close().catch(() => {});
  await user.remove();
}

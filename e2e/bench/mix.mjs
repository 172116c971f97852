// The offline mix in the real window: a BENCH_MINUTES (10) minute, 8-track 48 kHz sequence of one-minute WAV
// clips, every clip with voice enhance, an equaliser and a loudness gain, imported into a project and read
// through the media library as the export reads it. Prints the mix's time against real time, beside ffmpeg
// mixing the same tracks through like filters; then the mix is kept as a 24-bit WAV in the project and its
// loudness measured by the page's LoudnessMeter against `ffmpeg -af ebur128` on that file; last, the mixer
// alone, over the same chunks decoded beforehand and served from memory. Medians of BENCH_RUNS (3) runs.
// BENCH_REFERENCE=0 leaves out ffmpeg's mix (for quicker runs while working on the mixer).
//
//   scripts/test-session.sh node e2e/bench/mix.mjs   (under dbus-run-session; DURIRA_BINARY as the session sets it)
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFile, mkdir } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';

import { pageScript } from '../lib/pageModules.mjs';
import { measurer } from '../lib/bench.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 3);
const MINUTES = Number(process.env.BENCH_MINUTES ?? 10);
const REFERENCE = process.env.BENCH_REFERENCE !== '0';
const TRACKS = 8;
const SECONDS = MINUTES * 60;
const t0 = Date.now();
const stage = (what) => console.error(`${what} at ${((Date.now() - t0) / 1000).toFixed(1)} s, load ${loadavg()[0].toFixed(1)}`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const timed = (args) => {
  const start = process.hrtime.bigint();
  const out = spawnSync('ffmpeg', args, { encoding: 'utf8', maxBuffer: 1 << 26 });
  if (out.status !== 0) throw new Error(out.stderr.slice(-2000));
  return { seconds: Number(process.hrtime.bigint() - start) / 1e9, stderr: out.stderr };
};

const user = await privateUser();
let durira;
try {
  const sources = path.join(user.folders.base, 'sources');
  await mkdir(sources);
  const files = [];
  for (let i = 0; i < TRACKS; i += 1) {
    const file = path.join(sources, `track${i}.wav`);
    // Pink noise whose level swings, and a tone of its own, so that the chains and gates have work.
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin',
      '-f', 'lavfi', '-i', `anoisesrc=color=pink:sample_rate=48000:amplitude=0.4:duration=61:seed=${i + 1}`,
      '-f', 'lavfi', '-i', `sine=frequency=${150 + 97 * i}:sample_rate=48000:duration=61`,
      '-filter_complex', `[0]volume='0.3+0.7*abs(sin(t/${3 + i}))':eval=frame[n];[n][1]amix=inputs=2:normalize=0,aformat=channel_layouts=stereo`,
      '-c:a', 'pcm_s16le', file]);
    files.push(file);
  }
  stage('media made');

  // ffmpeg mixing the same 8 tracks (each source looped to the sequence's length) through a high-pass,
  // a compressor, five equaliser bands and a gain per track, to nothing.
  const chain = 'highpass=f=80,acompressor=threshold=0.063:ratio=3:attack=5:release=120:makeup=2,' +
    'equalizer=f=100:t=q:w=0.707:g=-6,equalizer=f=300:t=q:w=1:g=-2,equalizer=f=1000:t=q:w=1:g=1,' +
    'equalizer=f=3000:t=q:w=1:g=4,equalizer=f=8000:t=q:w=0.707:g=2,volume=0.3';
  const inputs = files.flatMap((f) => ['-stream_loop', String(MINUTES), '-t', String(SECONDS), '-i', f]);
  const graph = files.map((_, i) => `[${i}]${chain}[m${i}]`).join(';') + ';' + files.map((_, i) => `[m${i}]`).join('') +
    `amix=inputs=${TRACKS}:normalize=0`;
  const reference = [];
  for (let run = 0; REFERENCE && run < RUNS; run += 1) reference.push(timed(['-v', 'error', '-nostdin', ...inputs, '-filter_complex', graph, '-f', 'null', '-']).seconds);
  stage('reference mixed');

  durira = await startDurira({ user });
  const page = durira.page;
  const measure = measurer(durira);
  await page.goto(`${durira.origin}/no-editor-here`);
  await page.evaluate(await pageScript('mixEntry.ts'));
  const root = await page.evaluate(async () => {
    await globalThis.__mix.store.getState().createProject('Mix bench');
    return globalThis.__mix.store.getState().session.root;
  });
  await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(files) + '\n');
  const kinds = await page.evaluate(async () => {
    const { store } = globalThis.__mix;
    await store.getState().importDialog();
    return store.getState().lastImport.map((o) => o.kind);
  });
  if (kinds.some((k) => k !== 'added')) throw new Error(`import: ${kinds}`);
  stage('media imported');

  // The sequence, built in the page: track i plays file i in one-minute clips at 30 fps, each through voice
  // enhance, the voice-clarity equaliser and a loudness gain, at volume 0.3.
  await page.evaluate(({ tracks, minutes }) => {
    const m = globalThis.__mix;
    const effects = [
      { id: 'voice-1', type: 'voice-enhance', enabled: true, params: {} },
      { id: 'eq-1', type: 'equaliser', enabled: true, params: { preset: 'voice-clarity', b1: -6, b2: -2, b3: 1, b4: 4, b5: 2 } },
      { id: 'loud-1', type: 'loudness', enabled: true, params: { target: -14, measured: -12, peak: -2 } },
    ];
    globalThis.__benchSequence = (media) => m.newSequence('s', {
      tracks: Array.from({ length: tracks }, (_, i) => ({
        ...m.newTrack(`t${i}`, 'audio'),
        clips: Array.from({ length: minutes }, (_, k) => m.newMediaClip({
          id: `c${i}-${k}`, mediaId: media[i].id, stream: 'audio', start: k * 1800, duration: 1800, sourceIn: 15, values: { volume: [0.3] }, effects,
        })),
      })),
    });
  }, { tracks: TRACKS, minutes: MINUTES });
  const ours = [];
  let mixed = null;
  for (let run = 0; run < RUNS; run += 1) {
    mixed = await measure(async ({ keep }) => {
      const m = globalThis.__mix;
      const session = m.store.getState().session;
      const media = [...session.project.media].sort((a, b) => a.path.localeCompare(b.path));
      const sequence = globalThis.__benchSequence(media);
      const library = new m.MediaLibrary(session.media);
      const open = m.librarySoundOpener(library, (id) => session.project.media.find((x) => x.id === id));
      const offThread = m.answersReadOffThread.count;
      const start = performance.now();
      const mix = await m.mixSequence(sequence, open);
      const seconds = (performance.now() - start) / 1000;
      library.close();
      const metering = performance.now();
      const meter = new m.LoudnessMeter(48000, 2);
      for (let k = 0; k < mix.channels[0].length; k += 48000) meter.push(mix.channels, k, Math.min(mix.channels[0].length, k + 48000));
      const loudness = { ...meter.result(), seconds: (performance.now() - metering) / 1000 };
      let kept = null;
      if (keep) kept = (await m.keepMadeWav(session, 'mix.wav', mix.channels, 48000, 24))?.path ?? null;
      return { seconds, loudness, kept, samples: mix.channels[0].length, offThread: m.answersReadOffThread.count - offThread };
    }, { keep: run === RUNS - 1 });
    ours.push(mixed);
    stage(`mix ${run + 1}: ${mixed.seconds.toFixed(2)} s, ${mixed.offThread} media_read answers read by the answer worker`);
  }
  if (mixed.kept === null) throw new Error('the mix was not kept');

  // The mixer alone: the same sequence with each file's chunks decoded once through the library beforehand
  // and served from memory, so that reading the files through the program is not counted.
  const alone = [];
  for (let run = 0; run < RUNS; run += 1) {
    alone.push(await measure(async () => {
      const m = globalThis.__mix;
      const session = m.store.getState().session;
      const media = [...session.project.media].filter((x) => x.path.includes('track')).sort((a, b) => a.path.localeCompare(b.path));
      const library = new m.MediaLibrary(session.media);
      const open = m.librarySoundOpener(library, (id) => session.project.media.find((x) => x.id === id));
      globalThis.__decoded ??= await Promise.all(media.map(async (x) => {
        const source = await open({ mediaId: x.id });
        const chunks = [];
        for await (const chunk of source.buffers(0, Infinity)) chunks.push(chunk);
        source.release();
        return { id: x.id, origin: source.origin, chunks };
      }));
      library.close();
      const memory = async (clip) => {
        const file = globalThis.__decoded.find((d) => d.id === clip.mediaId);
        return {
          origin: file.origin,
          release() {},
          async *buffers(from, to) {
            for (const chunk of file.chunks) if (chunk.timestamp + chunk.duration > from && chunk.timestamp < to) yield chunk;
          },
        };
      };
      const sequence = globalThis.__benchSequence(media);
      const start = performance.now();
      const mix = await m.mixSequence(sequence, memory);
      return { seconds: (performance.now() - start) / 1000, integrated: mix.loudness.integrated };
    }));
    stage(`mixer alone ${run + 1}: ${alone[run].seconds.toFixed(2)} s`);
  }

  const wav = path.join(root, mixed.kept);
  const meters = [];
  let theirs = null;
  for (let run = 0; run < RUNS; run += 1) {
    const { seconds, stderr } = timed(['-nostats', '-nostdin', '-i', wav, '-af', 'ebur128=peak=true', '-f', 'null', '-']);
    meters.push(seconds);
    const summary = stderr.slice(stderr.lastIndexOf('Summary:'));
    theirs = { integrated: Number(/I:\s+(-?[\d.]+) LUFS/.exec(summary)[1]), truePeak: Number(/Peak:\s+(-?[\d.]+) dBFS/.exec(summary)[1]) };
  }

  const mix = median(ours.map((o) => o.seconds));
  const ref = median(reference);
  const meter = median(ours.map((o) => o.loudness.seconds));
  const ebur = median(meters);
  const loud = mixed.loudness;
  console.log(`sequence: ${MINUTES} min, ${TRACKS} tracks of ${MINUTES} one-minute clips, every clip with enhance + equaliser + loudness gain; load ${loadavg()[0].toFixed(1)}`);
  console.log(`page mixSequence (mix + loudness): ${mix.toFixed(2)} s = ${(SECONDS / mix).toFixed(1)}x real time (runs ${ours.map((o) => o.seconds.toFixed(2)).join(', ')}; ` +
    `media_read answers read by the answer worker ${ours.map((o) => o.offThread).join(', ')})`);
  const solo = median(alone.map((o) => o.seconds));
  console.log(`page mixSequence over chunks decoded beforehand (the mixer alone): ${solo.toFixed(2)} s = ${(SECONDS / solo).toFixed(1)}x real time; same loudness ${alone[0].integrated.toFixed(2)} LUFS`);
  if (REFERENCE) console.log(`ffmpeg 8-track amix through like filters: ${ref.toFixed(2)} s = ${(SECONDS / ref).toFixed(1)}x real time; ratio ffmpeg/page ${(ref / mix).toFixed(2)}`);
  console.log(`page LoudnessMeter on the mix: ${meter.toFixed(3)} s (${(SECONDS / meter).toFixed(0)}x real time), integrated ${loud.integrated.toFixed(2)} LUFS, true peak ${loud.truePeak.toFixed(2)} dBTP`);
  console.log(`ffmpeg -af ebur128=peak=true on the kept 24-bit file: ${ebur.toFixed(3)} s (${(SECONDS / ebur).toFixed(0)}x real time), integrated ${theirs.integrated.toFixed(2)} LUFS, true peak ${theirs.truePeak.toFixed(2)} dBFS`);
  console.log(`meter ratio (ffmpeg time / page time): ${(ebur / meter).toFixed(2)}; integrated difference ${(loud.integrated - theirs.integrated).toFixed(3)} LU`);
} finally {
  await durira?.close().catch(() => {});
  await user.remove();
}

// The performance harness in the real program: a 1080p H.264 + AAC clip made by ffmpeg is played and exported by the
// measuring page in the harness window; the report, the exported clip (read by ffprobe) and the log land beside each
// other, and the exit code follows the report. Wrong clips, a page that never finishes and an unusable output folder
// end with their sentences and exit codes.
import { execFileSync } from 'node:child_process';
import { mkdir, readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { makeFolders, removeFolders, spawnProgram } from '../lib/durira.mjs';
import { ffmpeg } from '../lib/media.mjs';

let folders;
let work;

// A clip of testsrc2 with a tone, H.264 and AAC.
function makeClip(out, size, seconds) {
  ffmpeg(['-f', 'lavfi', '-i', `testsrc2=size=${size}:rate=30`, '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000',
    '-t', String(seconds), '-c:v', 'libx264', '-preset', 'ultrafast', '-g', '30', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-ac', '2'], out);
}

function ffprobe(file) {
  return JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-count_packets', '-show_streams', '-of', 'json', file], { encoding: 'utf8' }));
}

// Runs the harness in the work folder to its end: its exit code and standard error.
async function spike(args) {
  const run = spawnProgram({ args: ['--spike', '1', ...args], folders });
  const { code } = await run.exited;
  return { code, stderr: run.stderr() };
}

const inWork = (name) => path.join(work, name);
// A run short enough for the failure cases: the layers then read 8 + 2 + 1 = 11 s of clip.
const quick = ['--preview-seconds', '2', '--warmup-seconds', '1', '--export-seconds', '1'];

before(async () => {
  folders = await makeFolders();
  work = path.join(folders.base, 'work');
  await mkdir(work);
  makeClip(inWork('clip.mp4'), '1920x1080', 40);
  makeClip(inWork('small.mp4'), '1280x720', 12);
  makeClip(inWork('short.mp4'), '1920x1080', 5);
  await writeFile(inWork('text.mp4'), 'this is not a video\n'.repeat(100));
});

after(async () => {
  if (folders) await removeFolders(folders);
});

test('a full run writes the report, the exported clip and the log, and exits by its checks', { timeout: 3_600_000 }, async (t) => {
  // The machine may be slow and shared: the watchdog gets an hour instead of its default 15 minutes.
  const out = inWork('results/run1.json');
  const { code, stderr } = await spike(['--clip', inWork('clip.mp4'), '--out', out, '--label', 'e2e', '--timeout-seconds', '3600']);
  const text = await readFile(out, 'utf8');
  const report = JSON.parse(text);
  assert.equal(code, report.ok ? 0 : 1, stderr);
  assert.ok(text.endsWith('}\n'));
  assert.match(text, /^\{\n {2}"budgets": \[\n/);
  const keys = Object.keys(report);
  assert.deepEqual(keys, [...keys].sort());
  for (const key of ['budgets', 'checks', 'clip', 'environment', 'export', 'files', 'finished_at_unix', 'harness', 'host', 'label',
    'layers', 'machine', 'memory', 'ok', 'preview', 'spike', 'wall_seconds', 'webview']) assert.ok(key in report, key);
  assert.equal(report.harness, 'durira-desktop 0.1.1 --spike 1');
  assert.equal(report.label, 'e2e');
  assert.equal(report.host, 'durira');
  assert.match(report.webview, /^\d+\./);
  assert.equal(report.error, undefined);
  t.diagnostic(`preview ${report.preview.fps} fps (paint ${report.preview.paintHz} Hz, render median ${report.preview.renderMsMedian} ms), `
    + `export ${report.export.speed}x real time in ${report.export.wallSeconds} s, peak working set ${report.memory.peak_working_set_bytes} B`);

  // Every check passed (so ok), whatever the budgets say about this machine.
  assert.deepEqual(report.checks.map((c) => [c.id, c.pass]),
    [['preview_visible', true], ['video_track', true], ['every_frame', true], ['audio_track', true]], JSON.stringify(report.checks));
  assert.equal(report.ok, true);
  assert.deepEqual(report.budgets.map((b) => b.id), ['preview_fps_r2', 'preview_fps_r1', 'export_speed_r2', 'export_speed_r1']);
  for (const budget of report.budgets) assert.equal(budget.within, budget.value >= budget.limit);
  assert.equal(report.clip.width, 1920);
  assert.equal(report.clip.audioCodec, 'aac');
  assert.equal(report.export.frames, 900);
  assert.equal(report.export.audioPath, 'copied');
  assert.ok(report.preview.paintHz > 0);

  // Phases in order; the sampler counted the browser's processes too.
  const { memory } = report;
  assert.deepEqual(memory.phases.map((p) => p.name), ['startup', 'ready', 'preview', 'export', 'verify']);
  for (const phase of memory.phases) assert.ok(phase.samples >= 1, phase.name);
  assert.ok(memory.phases.find((p) => p.name === 'export').samples > 10);
  const names = memory.processes_at_end.map((p) => p.name);
  assert.equal(names[0], 'durira');
  assert.ok(names.filter((n) => n === 'chromium').length >= 3, names.join(' '));
  assert.ok(Math.max(...memory.phases.map((p) => p.most_processes)) >= 4);
  assert.equal(memory.peak_working_set_bytes, Math.max(...memory.phases.map((p) => p.peak_working_set_bytes)));
  assert.ok(memory.peak_working_set_bytes > 100e6);
  assert.equal(memory.sum_of_process_peaks_bytes, memory.processes_at_end.reduce((sum, p) => sum + p.peak_working_set_bytes, 0));

  const exported = inWork('results/run1.mp4');
  assert.deepEqual(report.files, { clip: inWork('clip.mp4'), export: exported, log: inWork('results/run1.log') });
  assert.equal(report.export.bytes, (await stat(exported)).size);
  const streams = ffprobe(exported).streams;
  const video = streams.find((s) => s.codec_type === 'video');
  const audio = streams.find((s) => s.codec_type === 'audio');
  assert.equal(video.codec_name, 'h264');
  assert.deepEqual([video.width, video.height], [1920, 1080]);
  assert.equal(Number(video.nb_read_packets), 900);
  assert.equal(audio.codec_name, 'aac');
  assert.ok(Math.abs(Number(audio.duration) - 30) <= 0.1, audio.duration);

  const log = await readFile(inWork('results/run1.log'), 'utf8');
  assert.match(log, /^\[ +\d+\.\d\d s\] Spike 1, e2e: clip .*clip\.mp4, preview 20 s, export 30 s\n/);
  for (const line of ['phase ready', 'phase preview', 'phase export', 'phase verify', `wrote ${out}`]) assert.ok(log.includes(`] ${line}\n`), line);
  assert.match(stderr, /\[spike 1\] \[ +[\d.]+ s\] phase export\n/);
});

test('wrong clips end in a report with ok false and exit 1', { timeout: 600_000 }, async () => {
  const cases = [
    ['small.mp4', 'Error: the clip is 1280x720, not 1920x1080'],
    ['short.mp4', 'Error: the clip is 5.0 s; the layers read up to 11 s'],
    ['text.mp4', /^\w+: /],
  ];
  for (const [clip, error] of cases) {
    const out = inWork(`bad/${clip}.json`);
    const { code, stderr } = await spike(['--clip', inWork(clip), '--out', out, ...quick]);
    assert.equal(code, 1, `${clip}: ${stderr}`);
    const report = JSON.parse(await readFile(out, 'utf8'));
    assert.equal(report.ok, false);
    assert.equal(report.spike, 1);
    if (typeof error === 'string') assert.equal(report.error, error);
    else assert.match(report.error, error);
    assert.equal(typeof report.stack, 'string');
    assert.ok(stderr.includes(`failed: ${report.error}`), stderr);
  }
});

test('a page that does not finish in time is ended by the watchdog with exit 3', { timeout: 300_000 }, async () => {
  const out = inWork('slow/run.json');
  const { code, stderr } = await spike(['--clip', inWork('clip.mp4'), '--out', out, '--timeout-seconds', '1']);
  assert.equal(code, 3, stderr);
  const report = JSON.parse(await readFile(out, 'utf8'));
  assert.equal(report.ok, false);
  assert.match(report.error, /^no result after 1 s; the page was in phase (startup|ready|preview)$/);
  assert.ok(stderr.includes(report.error), stderr);
});

test('start-up failures print their sentence, exit 2 and write no report', { timeout: 120_000 }, async () => {
  await writeFile(inWork('a-file'), 'x');
  const cases = [
    [['--clip', inWork('clip.mp4'), '--out', inWork('a-file/run.json')], `${inWork('a-file')}: Not a directory (os error 20)\n`],
    [['--clip', inWork('missing.mp4'), '--out', inWork('x/run.json')], `cannot open the clip ${inWork('missing.mp4')}: No such file or directory (os error 2)\n`],
    [['--clip', inWork('clip.mp4'), '--out', inWork('x/run.json'), '--timeout-seconds', '0'], '--timeout-seconds takes a positive number of seconds\n'],
  ];
  for (const [args, line] of cases) {
    const { code, stderr } = await spike(args);
    assert.equal(code, 2, stderr);
    assert.equal(stderr, line);
  }
  await assert.rejects(stat(inWork('x/run.json')));
});

// Exports drawn as runs of key-frame groups in workers, in the real program's page over media made by ffmpeg:
// the joined file is whole (ffmpeg decodes every frame without a complaint, each at its time, a key frame every
// two seconds), and a worker that dies or falls silent, a frame the processor cannot draw, layers too large for
// the processor's memory and a graphics device lost on the way end in a whole file or in a sentence and no file.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { access, appendFile, copyFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const runsScript = pageScript('exportRunsEntry.ts');
const FRAMES = 300;

function ffmpeg(args, out) {
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', ...args, out]);
  return out;
}

// The file's video frames as ffprobe decodes them, and what a full decode by ffmpeg complains of.
function readBack(file) {
  const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-select_streams', 'v:0', '-show_entries', 'frame=pts_time,key_frame:stream=codec_name,width,height',
    file], { encoding: 'utf8', maxBuffer: 64 << 20 }));
  const decode = spawnSync('ffmpeg', ['-nostdin', '-v', 'error', '-i', file, '-f', 'null', '-'], { encoding: 'utf8' });
  return { stream: probe.streams[0], frames: probe.frames, complaints: decode.stderr.trim(), status: decode.status };
}

// Asserts the file holds `frames` frames at 30 a second, each at its own time, a key frame at every two seconds.
function assertWhole(file, frames, { width, height }) {
  const back = readBack(file);
  assert.deepEqual([back.status, back.complaints], [0, ''], 'ffmpeg decodes the whole file without a complaint');
  assert.deepEqual([back.stream.codec_name, back.stream.width, back.stream.height], ['h264', width, height]);
  assert.equal(back.frames.length, frames, 'every frame is in the file');
  const late = back.frames.map((f, n) => [n, Number(f.pts_time)]).filter(([n, t]) => Math.abs(t - n / 30) > 0.0005);
  assert.deepEqual(late, [], 'each frame at its time');
  const keys = back.frames.flatMap((f, n) => (f.key_frame === 1 ? [n] : []));
  for (let n = 0; n < frames; n += 60) assert.ok(keys.includes(n), `a key frame at frame ${n} (keys at ${keys.join(' ')})`);
}

describe('exports drawn in runs', () => {
  let user, durira, page, work, media;

  before(async () => {
    user = await privateUser();
    work = user.folders.base;
    durira = await startDurira({ user });
    page = durira.page;
    await page.goto(`${durira.origin}/no-editor-here`);
    await page.evaluate(await runsScript);
    const opened = await durira.call('project_create', { name: 'Runs', document: '{}\n' });
    assert.equal(opened.status, 200, JSON.stringify(opened.value));
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=640x360:rate=30', '-t', String(FRAMES / 30), '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', '-g', '45'], path.join(work, 'video.mp4'));
    ffmpeg(['-f', 'lavfi', '-i', `sine=frequency=440:sample_rate=48000:duration=${FRAMES / 30}`, '-ac', '2', '-c:a', 'pcm_s16le'], path.join(work, 'tone.wav'));
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc=size=3840x2160', '-frames:v', '1'], path.join(work, 'big.png'));
    for (const name of ['video.mp4', 'tone.wav', 'big.png']) await copyFile(path.join(work, name), path.join(opened.value.root, 'media', name));
    media = [
      { id: 'm-video', path: 'media/video.mp4', kind: 'video', durationSeconds: FRAMES / 30 },
      { id: 'm-tone', path: 'media/tone.wav', kind: 'audio', durationSeconds: FRAMES / 30 },
      { id: 'm-big', path: 'media/big.png', kind: 'image', durationSeconds: null },
    ];
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user?.remove();
  });

  // Exports `sequence` (built in the page by `build`, given the documents module) into `name` with an engine
  // chosen by `engine`; answers the outcome or the error's text, and whether the target was discarded.
  async function exportWith(name, build, engine = 'engine', engineArgs = [], presetId = 'whatsapp') {
    const file = path.join(work, `${name}.mp4`);
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(file) + '\n');
    const result = await page.evaluate(async ({ name, build, engine, engineArgs, media, presetId }) => {
      const runs = globalThis.__runs;
      const sequence = new Function('d', `return (${build})(d);`)(runs.documents);
      const chosen = engine === 'engine' ? runs.engine : runs[engine](...engineArgs.map((a) => (typeof a === 'string' && a.startsWith('(') ? new Function(`return ${a}`)() : a)));
      const target = await runs.host.choose(name);
      try {
        const outcome = await chosen.run({
          sequence: runs.resolveCompounds(sequence, [sequence]), presetId, loudness: 'mixed', target, host: runs.host,
          context: { media: runs.project.media, lookup: (id) => media.find((m) => m.id === id), isPlaying: () => false },
          signal: new AbortController().signal, onStage: () => {}, onProgress: () => {},
        });
        await runs.host.forget(target.id);
        return { outcome };
      } catch (error) {
        await runs.host.discard(target.id);
        return { error: String(error?.message ?? error) };
      }
    }, { name, build: build.toString(), engine, engineArgs, media, presetId });
    return { file, ...result };
  }

  const plain = (d) => d.newSequence('s', {
    width: 640, height: 360,
    tracks: [
      { ...d.newTrack('shape', 'video'), clips: [d.newShapeClip({ id: 'box', start: 0, duration: 300, fill: 'red', values: { position: [-0.3, 0.3], scale: [0.2, 0.1], opacity: [0.7] } })] },
      { ...d.newTrack('video', 'video'), clips: [d.newMediaClip({ id: 'video', start: 0, duration: 300, mediaId: 'm-video' })] },
      { ...d.newTrack('tone', 'audio'), clips: [d.newMediaClip({ id: 'tone', start: 0, duration: 300, mediaId: 'm-tone', stream: 'audio' })] },
    ],
  });

  test('plain layers are drawn in workers, and the joined file is whole with its sound', async () => {
    const { file, outcome, error } = await exportWith('plain', plain);
    assert.equal(error, undefined, error);
    if (!/swiftshader|llvmpipe/i.test(outcome.drawnBy.device)) return;
    assert.ok(outcome.runs.workers >= 1, JSON.stringify(outcome.runs));
    assert.deepEqual([outcome.runs.processorFrames, outcome.runs.deviceFrames, outcome.runs.fallbacks], [FRAMES, 0, []]);
    assertWhole(file, FRAMES, { width: 640, height: 360 });
    const sound = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-select_streams', 'a:0', '-show_entries', 'stream=codec_name,duration', file], { encoding: 'utf8' })).streams[0];
    assert.equal(sound.codec_name, 'aac');
    assert.ok(Math.abs(Number(sound.duration) - FRAMES / 30) < 0.1, `sound of ${sound.duration} s`);
  });

  test('frames the processor cannot draw are drawn by the device in runs of their own', async () => {
    // A second and a half of the box in multiply blend, starting in the third key-frame group.
    const mixed = (d) => d.newSequence('s', {
      width: 640, height: 360,
      tracks: [
        { ...d.newTrack('blend', 'video'), clips: [d.newShapeClip({ id: 'blend', start: 130, duration: 45, fill: 'teal', blend: 'multiply', values: { scale: [0.5, 0.5] } })] },
        { ...d.newTrack('video', 'video'), clips: [d.newMediaClip({ id: 'video', start: 0, duration: 300, mediaId: 'm-video' })] },
      ],
    });
    const { file, outcome, error } = await exportWith('mixed', mixed);
    assert.equal(error, undefined, error);
    if (!/swiftshader|llvmpipe/i.test(outcome.drawnBy.device)) return;
    assert.deepEqual([outcome.runs.processorFrames, outcome.runs.deviceFrames], [FRAMES - 60, 60], 'the one group with the blend is the device\'s');
    assertWhole(file, FRAMES, { width: 640, height: 360 });
  });

  test('a worker that dies and one that falls silent leave their runs to the others, and the file is whole', async () => {
    // The second worker's thread ends after twenty frames and says so; the third's ends without a word.
    const fate = `((worker, n) => {
      if (n !== 2 && n !== 3) return;
      let frames = 0;
      worker.addEventListener('message', ({ data }) => {
        if (data.type !== 'chunk' || ++frames !== 20) return;
        worker.terminate();
        if (n === 2) worker.dispatchEvent(new ErrorEvent('error', { message: 'out of memory' }));
      });
    })`;
    const { file, outcome, error } = await exportWith('dying', plain, 'engineWithWorkers', [fate, 10000]);
    assert.equal(error, undefined, error);
    if (!/swiftshader|llvmpipe/i.test(outcome.drawnBy.device)) return;
    if (outcome.runs.workers < 3) return;
    const fallbacks = outcome.runs.fallbacks.join('; ');
    assert.match(fallbacks, /an export worker failed \(out of memory\)/);
    assert.match(fallbacks, /an export worker stopped answering/);
    assert.equal(outcome.runs.processorFrames + outcome.runs.deviceFrames, FRAMES);
    assertWhole(file, FRAMES, { width: 640, height: 360 });
  });

  test('4K layers too large for the processor\'s memory are drawn by the device', async () => {
    // Eight 4K stills want more than the frame kernel's 256 MiB.
    const big = (d) => d.newSequence('s', {
      width: 3840, height: 2160,
      tracks: Array.from({ length: 8 }, (_, i) => ({
        ...d.newTrack(`big${i}`, 'video'),
        clips: [d.newMediaClip({ id: `big${i}`, start: 0, duration: 10, mediaId: 'm-big', values: { opacity: [i === 7 ? 1 : 0.5] } })],
      })),
    });
    const { file, outcome, error } = await exportWith('big', big, 'engine', [], '4k');
    assert.equal(error, undefined, error);
    if (!/swiftshader|llvmpipe/i.test(outcome.drawnBy.device)) return;
    assert.match(outcome.runs.fallbacks.join('; '), /a 3840×2160 frame cannot be composed on the processor/);
    assert.deepEqual([outcome.runs.processorFrames, outcome.runs.deviceFrames], [0, 10]);
    assertWhole(file, 10, { width: 3840, height: 2160 });
  });

  test('runs whose encoders set their streams up otherwise are joined with their own parameter sets and decode whole', async () => {
    const { bytes, differing } = await page.evaluate(() => globalThis.__runs.joinDiffering());
    assert.equal(differing, 1, 'the second run\'s configuration differs from the first\'s');
    const file = path.join(work, 'joined.mp4');
    await writeFile(file, Buffer.from(bytes));
    const back = readBack(file);
    assert.deepEqual([back.status, back.complaints, back.frames.length], [0, '', 60]);
    // The second run's frames are drawn as encoded: its moving square is where it was put.
    const raw = execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-i', file, '-vf', "select='eq(n\\,45)'", '-vsync', '0', '-f', 'rawvideo', '-pix_fmt', 'gray', '-'], { maxBuffer: 1 << 24 });
    const at = (x, y) => raw[y * 640 + x];
    assert.ok(at(450 + 40, 140) > 200, `the square of frame 45 is white (${at(490, 140)})`);
  });

  // A drawing that covers the frame goes to the encoder as its canvas: the encoder scales it to the output and
  // drops its alpha, which leaves the premultiplied drawing over black.
  test('a canvas frame of the output\'s size or another fills the encoded frame uncropped, over black', async () => {
    for (const [width, height] of [[320, 180], [480, 270], [160, 90]]) {
      const bytes = await page.evaluate(([width, height]) => globalThis.__runs.canvasFrame(width, height), [width, height]);
      const file = path.join(work, `canvas-${width}.mp4`);
      await writeFile(file, Buffer.from(bytes));
      const { stream } = readBack(file);
      assert.deepEqual([stream.width, stream.height], [320, 180], `${width} × ${height}`);
      const raw = execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-i', file, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
      const at = (x, y) => [...raw.subarray((y * 320 + x) * 3, (y * 320 + x) * 3 + 3)];
      const near = (x, y, want, what) => {
        const got = at(x, y);
        assert.ok(got.every((v, k) => Math.abs(v - want[k]) <= 40), `${width} × ${height}: ${what} at ${x}, ${y} is ${got}`);
      };
      near(2, 2, [255, 255, 255], 'the white corner');
      near(20, 11, [255, 255, 255], 'the white square');
      near(317, 177, [255, 0, 0], 'the red corner');
      near(300, 168, [255, 0, 0], 'the red square');
      near(160, 30, [0, 0, 0], 'the transparent part');
      near(160, 90, [0, 128, 0], 'the half-transparent band');
    }
  });

  test('a mix that fails beside the runs ends the export with its text and leaves no file', async () => {
    const { file, error } = await exportWith('mix', plain, 'engineFailingMix', [150]);
    assert.equal(error, 'the mix could not be made');
    await assert.rejects(access(file), 'nothing is left under the export\'s name');
  });

  test('a graphics device lost in the middle ends the export with its sentence and leaves no file', async () => {
    const { file, error } = await exportWith('lost', plain, 'engineLosingDevice');
    assert.equal(error, 'the graphics device was lost (the WebGL context was taken back); export again');
    await assert.rejects(access(file), 'nothing is left under the export\'s name');
  });
});

// Importing real media into a project through the page's editor store against the real program: files
// the page decodes are kept with their probe records, an HEVC + AC-3 file is converted by the media
// worker and then read in place of the original, junk is refused and removed; and a conversion that is
// cancelled, closed or killed with the program leaves no partial copy and no worker.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { appendFile, mkdir, readdir, readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { ffmpeg } from '../lib/media.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const mediaScript = pageScript('mediaEntry.ts');

const pattern = (size, seconds) => ['-f', 'lavfi', '-i', `testsrc2=size=${size}:rate=25`, '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000', '-t', String(seconds)];
const hevcAc3 = ['-c:v', 'libx265', '-preset', 'ultrafast', '-x265-params', 'log-level=none', '-c:a', 'ac3'];
const ffprobeStreams = (file) =>
  JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-show_streams', file], { encoding: 'utf8' })).streams.map((s) => s.codec_name);
const exists = (file) => stat(file).then(() => true, () => false);

// Media workers of this user's program still alive, by /proc.
async function workersUnder(root) {
  const found = [];
  for (const pid of await readdir('/proc')) {
    if (!/^\d+$/.test(pid)) continue;
    const command = await readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '');
    const args = command.split('\0');
    if (args.includes('--media-worker') && args.some((a) => a.startsWith(root))) found.push(Number(pid));
  }
  return found;
}

async function partialCopies(root) {
  const folder = path.join(root, '.durira', 'converted');
  return (await readdir(folder).catch(() => [])).filter((name) => name.endsWith('.part.mp4'));
}

describe('media import and conversion', () => {
  let user;
  let durira;
  let sources;

  // Runs a function in the page (globalThis.__media); fails with the store's error when it left one.
  async function act(body, arg) {
    const value = await durira.page.evaluate(body, arg);
    const error = await durira.page.evaluate(() => globalThis.__media.store.getState().error);
    if (error) throw new Error(error);
    return value;
  }
  async function ok(name, args) {
    const answer = await durira.call(name, args);
    assert.equal(answer.status, 200, `${name}: ${answer.body}`);
    return answer.value;
  }
  async function open() {
    durira = await startDurira({ user });
    // The window shows a same-origin document without the editor, so that this store is the only one
    // answering drops.
    await durira.page.goto(`${durira.origin}/no-editor-here`);
    await durira.page.evaluate(await mediaScript);
  }
  const answerDialog = (answer) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');

  before(async () => {
    user = await privateUser();
    sources = path.join(user.folders.base, 'sources');
    await mkdir(sources);
    ffmpeg([...pattern('320x240', 2), '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac'], path.join(sources, 'h264.mp4'));
    ffmpeg([...pattern('320x240', 2), '-c:v', 'libvpx-vp9', '-deadline', 'realtime', '-c:a', 'libopus'], path.join(sources, 'vp9.webm'));
    ffmpeg(['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000', '-t', '1.5'], path.join(sources, 'tone.wav'));
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=64x48', '-frames:v', '1'], path.join(sources, 'still.png'));
    ffmpeg([...pattern('320x240', 2), ...hevcAc3], path.join(sources, 'hevc.mkv'));
    // Forty seconds made from a four-second piece repeated, so that a conversion runs a while.
    const piece = ffmpeg([...pattern('640x360', 4), ...hevcAc3], path.join(user.folders.base, 'piece.mkv'));
    ffmpeg(['-stream_loop', '9', '-i', piece, '-c', 'copy'], path.join(sources, 'long.mkv'));
    await writeFile(path.join(sources, 'junk.mp4'), randomBytes(50000));
    await open();
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user.remove();
  });

  test('kept, converted and refused files end as the page says, with their records', async () => {
    const root = await act(async () => {
      await globalThis.__media.store.getState().createProject('Media');
      return globalThis.__media.store.getState().session.root;
    });
    const names = ['h264.mp4', 'vp9.webm', 'tone.wav', 'still.png', 'hevc.mkv', 'junk.mp4'];
    await answerDialog(names.map((name) => path.join(sources, name)));
    const outcomes = await act(async () => {
      await globalThis.__media.store.getState().importDialog();
      return globalThis.__media.store.getState().lastImport.map((o) => ({
        kind: o.kind, name: o.name, path: o.media?.path ?? null, mediaKind: o.media?.kind ?? null, converting: o.converting ?? false, reason: o.reason ?? null,
      }));
    });
    assert.deepEqual(outcomes.map((o) => [o.name, o.kind, o.mediaKind, o.converting, o.reason]), [
      ['h264.mp4', 'added', 'video', false, null],
      ['vp9.webm', 'added', 'video', false, null],
      ['tone.wav', 'added', 'audio', false, null],
      ['still.png', 'added', 'image', false, null],
      ['hevc.mkv', 'added', 'video', true, null],
      ['junk.mp4', 'refused', null, false, 'this is not a video, sound or picture file Durira can read'],
    ]);
    const byName = Object.fromEntries(outcomes.map((o) => [o.name, o]));

    const record = async (name) => JSON.parse(await ok('media_probe', { path: byName[name].path }));
    assert.deepEqual(
      await Promise.all(['h264.mp4', 'vp9.webm', 'tone.wav', 'still.png'].map(async (name) => {
        const { kind, width, height, videoCodec, audioCodec, hasAudio } = await record(name);
        return [kind, width, height, videoCodec, audioCodec, hasAudio];
      })),
      [
        ['video', 320, 240, 'avc', 'aac', true],
        ['video', 320, 240, 'vp9', 'opus', true],
        ['audio', null, null, null, 'pcm-s16', true],
        ['image', 64, 48, null, null, false],
      ],
    );
    const h264 = await record('h264.mp4');
    assert.ok(Math.abs(h264.durationSeconds - 2) < 0.1, `${h264.durationSeconds}`);
    assert.ok(Math.abs(h264.fps - 25) < 0.5, `${h264.fps}`);
    const media = await readdir(path.join(root, 'media'));
    assert.equal(media.length, 5);
    assert.ok(!media.some((name) => name.startsWith('junk')), `${media}`);

    // The HEVC file: wanted, converted by the worker, then read through its copy.
    const hevc = byName['hevc.mkv'].path;
    const copy = `.durira/converted/${path.basename(hevc)}.mp4`;
    await waitFor(async () => (await ok('media_conversions')).some((row) => row.path === hevc && row.file === copy), { timeout: 60000, what: 'the converted copy' });
    assert.deepEqual(ffprobeStreams(path.join(root, copy)), ['h264', 'aac']);
    const converted = await waitFor(() => durira.page.evaluate((p) => {
      const session = globalThis.__media.store.getState().session;
      const entry = session.project.media.find((m) => m.path === p);
      const probe = session.probe(entry.id);
      return probe && { probe, ready: session.ready(entry), waiting: session.unconverted() };
    }, hevc), { timeout: 20000, what: 'the probe of the copy' });
    assert.equal(converted.probe.videoCodec, 'avc');
    assert.equal(converted.probe.audioCodec, 'aac');
    assert.equal(converted.ready, true);
    assert.deepEqual(converted.waiting, []);
    assert.equal(JSON.parse(await ok('media_probe', { path: hevc })).videoCodec, 'avc');
    assert.deepEqual(await partialCopies(root), []);
    assert.deepEqual(await workersUnder(root), []);

    // The page's own readers measure what they read: the tone's pitch, and a frame against itself.
    const measured = await act(async ({ tone, video }) => {
      const { analysis, store } = globalThis.__media;
      const reader = store.getState().session.media;
      const pitch = await analysis.soundPitch(reader, tone, 0.5, 1);
      const loudness = await analysis.soundLoudness(reader, tone);
      const luma = await analysis.frameLuma(reader, video, 0.5);
      const other = await analysis.frameLuma(reader, video, 1.5);
      const ssim = (b) => analysis.lumaSsim(luma.luma, b.luma, luma.width, luma.height);
      return { hz: pitch.hz, heardFrom: pitch.heardFrom, lufs: loudness.integrated, width: luma.width, same: ssim(luma), different: ssim(other) };
    }, { tone: byName['tone.wav'].path, video: byName['h264.mp4'].path });
    assert.ok(Math.abs(measured.hz - 440) < 2, `${measured.hz}`);
    assert.ok(measured.heardFrom < 0.01);
    // The same file through ffmpeg's BS.1770 meter, which prints one decimal.
    const ebur128 = spawnSync('ffmpeg', ['-hide_banner', '-nostats', '-nostdin', '-i', path.join(sources, 'tone.wav'), '-af', 'ebur128', '-f', 'null', '-'], { encoding: 'utf8' }).stderr;
    const reference = Number(/^\s+I:\s+(-?[\d.]+) LUFS/m.exec(ebur128)[1]);
    assert.ok(Math.abs(measured.lufs - reference) <= 0.1, `${measured.lufs} against ${reference}`);
    assert.equal(measured.width, 320);
    assert.equal(measured.same, 1);
    assert.ok(measured.different < 0.95, `${measured.different}`);

    // Frame sources over the decoded media library: 2 s of 25 fps pictures, read at 50 frames a second.
    const fed = await act(async (videoPath) => {
      const { MediaLibrary, frames, store } = globalThis.__media;
      const session = store.getState().session;
      const media = session.project.media.find((m) => m.path === videoPath);
      const library = new MediaLibrary(session.media);
      const player = frames.libraryPlayerMedia(library, (id) => session.project.media.find((m) => m.id === id));
      const clip = (more) => ({ id: 'c', kind: 'media', mediaId: media.id, stream: 'video', start: 0, duration: 20, sourceIn: 0, speed: 1, curve: null, keepPitch: true, reversed: false, freeze: false, ...more });
      const rate = { numerator: 50, denominator: 1 };
      const run = async (more, from = 0) => {
        const source = await player.videoSource(clip(more), rate, 20);
        const reader = source.open(from);
        const got = [];
        for (let next = await reader.next(); next !== null; next = await reader.next()) {
          got.push([next.local, Math.round(next.frame.source.timestamp / 40000)]);
          source.release(next.frame);
        }
        await reader.close();
        const restart = [await source.restartPoint(0), await source.restartPoint(7)];
        source.dispose();
        return { got, steady: source.steady, restart, bytes: source.frameBytes };
      };
      const result = { forwards: await run({}), later: await run({}, 10), reversed: await run({ reversed: true }), frozen: await run({ freeze: true }) };
      const picture = await player.pictureAt(clip({ sourceIn: 25 }), 0, rate);
      result.picture = [picture.width, picture.height, Math.round(picture.source.timestamp / 40000)];
      picture.release();
      result.open = library.openFiles;
      library.close();
      return result;
    }, byName['h264.mp4'].path);
    // Forwards, each picture shows for two frames; reversed, each source picture comes once; frozen, one.
    assert.deepEqual(fed.forwards.got, [0, 2, 4, 6, 8, 10, 12, 14, 16, 18].map((local) => [local, local / 2]));
    assert.deepEqual(fed.forwards.restart, [0, null]);
    assert.equal(fed.forwards.bytes, Math.ceil(320 * 240 * 1.5));
    assert.deepEqual(fed.later.got[0], [10, 5]);
    assert.deepEqual(fed.reversed.got, [9, 8, 7, 6, 5, 4, 3, 2, 1, 0].map((picture, i) => [i, picture]));
    assert.deepEqual([fed.reversed.steady, fed.reversed.restart], [false, [0, 7]]);
    assert.deepEqual([fed.frozen.got, fed.frozen.restart], [[[0, 0]], [null, null]]);
    assert.deepEqual(fed.picture, [320, 240, 12]);
    assert.equal(fed.open, 1);

    // Imported again: already there, nothing new.
    await answerDialog([path.join(sources, 'h264.mp4')]);
    const again = await act(async () => {
      await globalThis.__media.store.getState().importDialog();
      return globalThis.__media.store.getState().lastImport.map((o) => o.kind);
    });
    assert.deepEqual(again, ['already']);
    await act(() => globalThis.__media.store.getState().closeProject());
  });

  test('bad input ends in its sentence and leaves nothing half-made', async () => {
    const whole = await readFile(path.join(sources, 'h264.mp4'));
    await writeFile(path.join(sources, 'cut.mp4'), whole.subarray(0, Math.floor(whole.length / 3)));
    await writeFile(path.join(sources, 'empty.wav'), Buffer.alloc(0));
    await writeFile(path.join(sources, 'really-h264.mp3'), whole);
    const big = Buffer.alloc(67108864 + 1);
    (await readFile(path.join(sources, 'still.png'))).copy(big);
    await writeFile(path.join(sources, 'huge.png'), big);
    const root = await act(async () => {
      await globalThis.__media.store.getState().createProject('Bad input');
      return globalThis.__media.store.getState().session.root;
    });
    await answerDialog(['cut.mp4', 'empty.wav', 'really-h264.mp3', 'huge.png'].map((name) => path.join(sources, name)));
    const outcomes = await act(async () => {
      await globalThis.__media.store.getState().importDialog();
      return globalThis.__media.store.getState().lastImport.map((o) => [o.name, o.kind, o.reason ?? o.media.kind]);
    });
    assert.deepEqual(outcomes, [
      // Cut before its index: the container opens but lists no tracks.
      ['cut.mp4', 'refused', 'this file holds no video and no sound'],
      ['empty.wav', 'refused', 'this is not a video, sound or picture file Durira can read'],
      ['really-h264.mp3', 'added', 'video'],
      ['huge.png', 'refused', 'this picture is larger than 64 MB'],
    ]);
    assert.deepEqual((await readdir(path.join(root, 'media'))).map((name) => name.split('-')[0]), ['really']);
    assert.deepEqual(await workersUnder(root), []);
    await act(() => globalThis.__media.store.getState().closeProject({ discard: true }));
  });

  test('a drop made before a project was open starts one and imports into it', async () => {
    const cdp = await durira.page.context().newCDPSession(durira.page);
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await cdp.send('Input.dispatchDragEvent', { type, x: 200, y: 200, data: { items: [], files: [path.join(sources, 'tone.wav')], dragOperationsMask: 1 } });
    }
    const outcome = await waitFor(() => durira.page.evaluate(() => {
      const { session, lastImport } = globalThis.__media.store.getState();
      return session && lastImport.length > 0 && { name: session.name, kinds: lastImport.map((o) => o.kind) };
    }), { what: 'the drop to be imported' });
    assert.deepEqual(outcome, { name: 'tone', kinds: ['added'] });
    // A drop on the open project imports into it: one new file and one it already holds.
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      const files = [path.join(sources, 'still.png'), path.join(sources, 'tone.wav')];
      await cdp.send('Input.dispatchDragEvent', { type, x: 200, y: 200, data: { items: [], files, dragOperationsMask: 1 } });
    }
    const dropped = await waitFor(() => durira.page.evaluate(() => {
      const { lastImport } = globalThis.__media.store.getState();
      return lastImport.length === 2 && lastImport.map((o) => [o.name, o.kind]);
    }), { what: 'the drop on the open project' });
    assert.deepEqual(dropped, [['still.png', 'added'], ['tone.wav', 'already']]);
    await act(() => globalThis.__media.store.getState().closeProject({ discard: true }));
  });

  test('cancel, close and a killed program each leave no partial copy and no worker', async () => {
    const root = await act(async () => {
      await globalThis.__media.store.getState().createProject('Long');
      return globalThis.__media.store.getState().session.root;
    });
    const importLong = async () => {
      await answerDialog([path.join(sources, 'long.mkv')]);
      return act(async () => {
        await globalThis.__media.store.getState().importDialog();
        const [outcome] = globalThis.__media.store.getState().lastImport;
        return { kind: outcome.kind, converting: outcome.converting, path: outcome.media.path };
      });
    };
    const running = async () => {
      await waitFor(async () => (await workersUnder(root)).length === 1 && (await partialCopies(root)).length === 1, { timeout: 30000, what: 'the conversion to run' });
      return workersUnder(root);
    };
    const gone = async (pids) => {
      await waitFor(async () => (await workersUnder(root)).length === 0 && !(await Promise.all(pids.map((p) => exists(`/proc/${p}`)))).some(Boolean),
        { timeout: 10000, what: 'the worker to end' });
      assert.deepEqual(await partialCopies(root), []);
    };

    const long = await importLong();
    assert.deepEqual([long.kind, long.converting], ['added', true]);
    // Saved, so that opening it again shows it rather than asking about recovery.
    await act(() => globalThis.__media.store.getState().save());
    // Cancelled: the queue hears "the conversion was stopped" and drops the entry silently.
    let workers = await running();
    assert.equal(await ok('media_convert_cancel', { path: long.path }), null);
    await gone(workers);
    assert.equal(await durira.page.evaluate((p) => globalThis.__media.conversions.queue().stateOf(p) ?? null, long.path), null);

    // Closed during a conversion: the page's queue is stopped and the project closes.
    await act(() => globalThis.__media.store.getState().closeProject());
    await act((at) => globalThis.__media.store.getState().openRecent(at), root);
    workers = await running();
    await act(() => globalThis.__media.store.getState().closeProject());
    await gone(workers);
    const log = await readFile(user.folders.logFile, 'utf8');
    assert.ok(!log.includes('could not be converted'), 'a stopped conversion is not a failure');

    // Killed with the program: the worker ends with it; the next listing removes the partial copy.
    await act((at) => globalThis.__media.store.getState().openRecent(at), root);
    workers = await running();
    await durira.kill();
    await waitFor(async () => !(await Promise.all(workers.map((p) => exists(`/proc/${p}`)))).some(Boolean), { timeout: 10000, what: 'the worker to die with the program' });
    assert.equal((await partialCopies(root)).length, 1);
    await open();
    await ok('project_open_recent', { root });
    assert.deepEqual(await ok('media_conversions'), [{ path: long.path, file: null }]);
    assert.deepEqual(await partialCopies(root), []);
    await ok('project_close');
  });
});

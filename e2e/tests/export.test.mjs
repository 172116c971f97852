// Exports in the real program: a project of real media made by ffmpeg, exported through the dialog (scripted save
// answers) into a checked MP4 that ffprobe reads; a cancel and a vanished folder leave nothing; a sequence without
// sound has no sound track; platform loudness brings a tone to −14 LUFS by ffmpeg's own meter.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { appendFile, mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const exportScript = pageScript('exportEntry.ts');
const FRAMES = 300;

function ffmpeg(args, out) {
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', ...args, out]);
  return out;
}
const probe = (file, extra = []) =>
  JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', ...extra, file], { encoding: 'utf8', maxBuffer: 64 << 20 }));

// The four-letter types of the file's top-level boxes, in order.
async function topBoxes(file) {
  const bytes = await readFile(file);
  const types = [];
  for (let at = 0; at + 8 <= bytes.length;) {
    let size = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    if (size === 1) size = Number(bytes.readBigUInt64BE(at + 8));
    if (size === 0) size = bytes.length - at;
    types.push(type);
    at += size;
  }
  return types;
}

// Integrated loudness by ffmpeg's own meter (its summary goes to standard error).
function lufsOf(file) {
  const { stderr } = spawnSync('ffmpeg', ['-nostdin', '-hide_banner', '-nostats', '-i', file, '-vn', '-af', 'ebur128', '-f', 'null', '-'], { encoding: 'utf8' });
  const summary = stderr.slice(stderr.lastIndexOf('Summary:'));
  return Number(/I:\s+(-?[\d.]+) LUFS/.exec(summary)[1]);
}

describe('exports', () => {
  let user, durira, page, sources, out, root, media;
  const answerDialog = (answer) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');
  const folderFiles = async (folder) => (await readdir(folder)).sort();

  before(async () => {
    user = await privateUser();
    sources = path.join(user.folders.base, 'sources');
    out = path.join(user.folders.base, 'out');
    await mkdir(sources);
    await mkdir(out);
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=640x360:rate=30', '-t', '10', '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', '-g', '30'], path.join(sources, 'picture.mp4'));
    ffmpeg(['-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000', '-t', '10', '-af', 'volume=-12dB', '-ac', '2'], path.join(sources, 'tone.wav'));
    durira = await startDurira({ user });
    page = durira.page;
    await page.evaluate(await exportScript);

    // The project is made by a store of the test's own, then opened by the page through its start screen.
    await answerDialog([path.join(sources, 'picture.mp4'), path.join(sources, 'tone.wav')]);
    root = await page.evaluate(async (frames) => {
      const { editor, newMediaClip } = globalThis.__export;
      await editor.getState().createProject('Trip', { format: { aspect: '16:9', width: 640, height: 360 } });
      await editor.getState().importDialog();
      const { session } = editor.getState();
      const sequence = session.mainSequence;
      const [picture, tone] = ['picture', 'tone'].map((name) => session.project.media.find((m) => m.path.includes(name)));
      session.history.execute({ type: 'insertClip', sequenceId: sequence.id, trackId: sequence.tracks[0].id, clip: newMediaClip({ id: 'v1', start: 0, duration: frames, mediaId: picture.id }) });
      session.history.execute({ type: 'insertClip', sequenceId: sequence.id, trackId: sequence.tracks[1].id, clip: newMediaClip({ id: 'a1', start: 0, duration: frames, mediaId: tone.id, stream: 'audio' }) });
      const at = session.root;
      await editor.getState().save();
      await editor.getState().closeProject();
      return at;
    }, FRAMES);
    media = JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8')).media;
    assert.equal(media.length, 2);
    await answerDialog(root);
    await page.getByRole('button', { name: 'Open a project folder' }).click();
    await page.getByRole('heading', { name: 'Trip' }).or(page.getByText('Trip').first()).first().waitFor();
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user?.remove();
  });

  test('the dialog exports a checked MP4 that every player reads, keeping the earlier file until it is done', async () => {
    await writeFile(path.join(out, 'film.mp4'), 'an earlier film');
    await page.keyboard.press('Control+e');
    const dialog = page.getByRole('dialog', { name: 'Export' });
    await dialog.waitFor();
    await dialog.getByRole('button', { name: 'WhatsApp 720p small' }).click();
    assert.equal(await dialog.locator('.export-summary').textContent(), '640×360 · 30 fps · H.264 · about 20 MB a minute');
    await dialog.getByRole('textbox', { name: 'File name' }).fill('  My film ');
    await answerDialog(path.join(out, 'film'));
    await dialog.getByRole('button', { name: 'Export', exact: true }).click();
    const row = dialog.locator('li[data-export]').first();
    await row.getByText('Exporting', { exact: true }).waitFor({ timeout: 30000 });
    assert.equal(await readFile(path.join(out, 'film.mp4'), 'utf8'), 'an earlier film');
    await row.getByText('Exported', { exact: true }).waitFor({ timeout: 300000 });
    const asked = JSON.parse((await readFile(path.join(user.dialogs, 'asked.jsonl'), 'utf8')).trim().split('\n').at(-1));
    assert.equal(asked.defaultName, 'My film.mp4');
    assert.match(await row.textContent(), /\d+ (KB|MB) · took (\d+ min )?\d+ s/);
    assert.deepEqual(await folderFiles(out), ['film.mp4']);

    const file = path.join(out, 'film.mp4');
    const { streams, format } = probe(file, ['-show_streams', '-show_format', '-count_frames']);
    const video = streams.find((s) => s.codec_type === 'video');
    const sound = streams.find((s) => s.codec_type === 'audio');
    assert.deepEqual([video.codec_name, video.width, video.height, Number(video.nb_read_frames)], ['h264', 640, 360, FRAMES]);
    assert.deepEqual([sound.codec_name, Number(sound.sample_rate), sound.channels], ['aac', 48000, 2]);
    assert.ok(Math.abs(Number(sound.duration) - Number(video.duration)) <= 0.1, `${sound.duration} s of sound, ${video.duration} s of video`);
    assert.equal(format.format_name.includes('mp4'), true);
    const boxes = await topBoxes(file);
    assert.ok(boxes.indexOf('moov') < boxes.indexOf('mdat'), boxes.join(' '));
    const keys = probe(file, ['-select_streams', 'v', '-show_entries', 'packet=pts_time,flags']).packets
      .filter((p) => p.flags.startsWith('K')).map((p) => Number(p.pts_time));
    const gaps = keys.slice(1).map((t, i) => t - keys[i]);
    assert.equal(keys[0], 0);
    assert.ok(Math.max(...gaps, 10 - keys.at(-1)) <= 2 + 1 / 30, `key frames at ${keys}`);
  });

  test('a cancelled export leaves nothing on the disk', async () => {
    const dialog = page.getByRole('dialog', { name: 'Export' });
    await answerDialog(path.join(out, 'cancelled.mp4'));
    await dialog.getByRole('button', { name: 'Export', exact: true }).click();
    const row = dialog.locator('li[data-export]').nth(1);
    await row.getByText('Exporting', { exact: true }).waitFor({ timeout: 30000 });
    await row.getByRole('button', { name: 'Cancel cancelled.mp4' }).click();
    await row.getByText('Cancelled', { exact: true }).waitFor({ timeout: 30000 });
    assert.deepEqual(await folderFiles(out), ['film.mp4']);
    await dialog.getByRole('button', { name: 'Remove cancelled.mp4 from the list' }).click();
    await page.keyboard.press('Escape');
  });

  // Runs the engine in the page on a sequence of the open project's media; the failure text, or null.
  // With `holdAt`, the run waits as if the preview played once that share of its frames is done (with 0, before
  // its first frame is written), until `globalThis.__hold` is cleared; `globalThis.__waiting` says it waits.
  const runEngine = (sequence, fileName, { loudness = 'mixed', holdAt = null } = {}) => page.evaluate(async ({ sequence, media, loudness, fileName, holdAt }) => {
    const { host, engine, project, resolveCompounds } = globalThis.__export;
    // Reset before the dialog, so that a wait for this run's progress never reads the last run's.
    globalThis.__progress = 0;
    globalThis.__hold = false;
    globalThis.__waiting = false;
    const target = await host.choose(fileName);
    if (holdAt === 0) [globalThis.__hold, globalThis.__held] = [true, fileName];
    const resolved = resolveCompounds(sequence, [sequence]);
    try {
      await engine.run({
        sequence: resolved, presetId: 'whatsapp', loudness, target, host,
        context: { media: project.media, lookup: (id) => media.find((m) => m.id === id), isPlaying: () => globalThis.__hold },
        signal: new AbortController().signal,
        onStage: (stage) => {
          if (stage === 'waiting') globalThis.__waiting = true;
        },
        onProgress: (p) => {
          globalThis.__progress = p.frame / p.frames;
          if (holdAt !== null && globalThis.__progress >= holdAt && globalThis.__held !== fileName) [globalThis.__hold, globalThis.__held] = [true, fileName];
        },
      });
      await host.forget(target.id);
      return null;
    } catch (error) {
      await host.discard(target.id);
      return String(error.message ?? error);
    }
  }, { sequence, media, loudness, fileName, holdAt });

  const sequenceOf = (tracks, frames = 90) => ({
    id: 'solo', name: 'Solo', fps: { numerator: 30, denominator: 1 }, width: 640, height: 360, colourSpace: 'rec709', aspect: '16:9',
    markers: [], background: { kind: 'colour', colour: '#000000' }, compound: false,
    tracks: tracks.map(([kind, mediaId, stream]) => ({
      id: `${kind}-track`, kind, name: kind, locked: false, hidden: false, muted: false,
      clips: [{
        id: `${kind}-clip`, kind: 'media', start: 0, duration: frames, linkGroup: null, keyframes: {}, values: {}, effects: [], mask: null,
        transitionIn: null, transitionOut: null, markers: [], enabled: true, name: null, label: null, flipX: false, flipY: false, blend: 'normal',
        animations: { in: null, out: null, loop: null }, mediaId, stream, sourceIn: 0, speed: 1, curve: null, keepPitch: true, reversed: false, freeze: false,
      }],
    })),
  });

  test('a sequence without sound gets no sound track; platform loudness brings a tone to -14 LUFS', async () => {
    const [picture, tone] = ['picture', 'tone'].map((name) => media.find((m) => m.path.includes(name)).id);
    await answerDialog(path.join(out, 'silent.mp4'));
    assert.equal(await runEngine(sequenceOf([['video', picture, 'video']]), 'silent'), null);
    const silent = probe(path.join(out, 'silent.mp4'), ['-show_streams']).streams;
    assert.deepEqual(silent.map((s) => s.codec_type), ['video']);

    await answerDialog(path.join(out, 'loud.mp4'));
    assert.equal(await runEngine(sequenceOf([['video', picture, 'video'], ['audio', tone, 'audio']], 150), 'loud', { loudness: 'platform' }), null);
    const before = lufsOf(path.join(sources, 'tone.wav'));
    const after = lufsOf(path.join(out, 'loud.mp4'));
    assert.ok(before < -20, `the tone was ${before} LUFS`);
    assert.ok(Math.abs(after + 14) <= 0.5, `the export is ${after} LUFS`);
  });

  test('a dissolve between two touching clips shows the half mix at its middle frame in the exported file', async () => {
    // White, then blue with a 9-frame dissolve in at frame 30: frame 34 is the span's middle.
    const shape = (id, start, fill, transitionIn) => ({
      ...sequenceOf([['video', null, 'video']]).tracks[0].clips[0],
      id, kind: 'shape', start, duration: 30, shape: 'rectangle', fill, transitionIn,
    });
    const sequence = sequenceOf([['video', null, 'video']], 60);
    sequence.tracks[0].clips = [shape('white', 0, 'white', null), shape('blue', 30, 'blue', { type: 'cut-dissolve', duration: 9, params: {} })];
    await answerDialog(path.join(out, 'dissolve.mp4'));
    assert.equal(await runEngine(sequence, 'dissolve'), null);
    // The middle pixel of frames 20, 34 and 50, as RGB.
    const pixel = (frame) => {
      const bytes = execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-i', path.join(out, 'dissolve.mp4'), '-vf', `select=eq(n\\,${frame}),crop=2:2:319:179,scale=1:1`,
        '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
      return [...bytes.subarray(0, 3)];
    };
    const close = (actual, expected, what) => assert.ok(actual.every((v, i) => Math.abs(v - expected[i]) <= 8), `${what}: ${actual} against ${expected}`);
    close(pixel(20), [255, 255, 255], 'the outgoing clip');
    close(pixel(34), [128, 200, 255], 'the middle of the dissolve');
    close(pixel(50), [0, 144, 255], 'the incoming clip');
  });

  test('an exported title shows in the file: white letters in the middle, black corners', async () => {
    const sequence = {
      ...sequenceOf([]),
      tracks: [{
        id: 'text-track', kind: 'text', name: 'Text', locked: false, hidden: false, muted: false,
        clips: [{
          ...sequenceOf([['video', 'none', 'video']]).tracks[0].clips[0], id: 'title', kind: 'text', text: 'TITLE',
          style: {
            preset: 'plain', font: 'Anton', weight: 400, italic: false, underline: false, size: 300, align: 'center', case: 'none', letterSpacing: 0,
            lineHeight: null, fill: { kind: 'solid', colour: '#ffffff' }, strokes: [], shadows: [], glow: null, background: null,
          },
        }],
      }],
    };
    for (const key of ['mediaId', 'stream', 'sourceIn', 'speed', 'curve', 'keepPitch', 'reversed', 'freeze']) delete sequence.tracks[0].clips[0][key];
    await answerDialog(path.join(out, 'title.mp4'));
    assert.equal(await runEngine(sequence, 'title'), null);
    const frame = execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-ss', '1', '-i', path.join(out, 'title.mp4'), '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'gray', '-'], { maxBuffer: 1 << 24 });
    const at = (x, y) => frame[y * 640 + x];
    let bright = 0;
    for (let y = 120; y < 240; y += 1) for (let x = 160; x < 480; x += 1) if (at(x, y) > 200) bright += 1;
    // Anton capitals 100 pixels high across the middle cover a good part of that band.
    assert.ok(bright > 4000, `${bright} bright pixels in the middle`);
    assert.deepEqual([at(5, 5), at(634, 5), at(5, 354), at(634, 354)].map((v) => v < 30), [true, true, true, true]);
  });

  test('a folder that vanishes mid-export fails the export and leaves no file under the name', async () => {
    const [picture] = [media.find((m) => m.path.includes('picture')).id];
    const gone = path.join(user.folders.base, 'gone');
    await mkdir(gone);
    await answerDialog(path.join(gone, 'film.mp4'));
    // Held before its first frame is written, so that the folder goes while it is under way however fast its
    // frames are drawn (progress is told at most four times a second, so a fast run can end before it is told).
    const running = runEngine(sequenceOf([['video', picture, 'video']], 150), 'gone', { holdAt: 0 });
    await waitFor(() => page.evaluate(() => globalThis.__waiting), { timeout: 60000, what: 'the export under way' });
    await rm(gone, { recursive: true });
    await page.evaluate(() => (globalThis.__hold = false));
    assert.match(await running, /^No such file or directory/);
    await assert.rejects(readdir(gone));
    assert.deepEqual((await readdir(user.folders.base)).filter((name) => name.includes('film')), []);
  });
});

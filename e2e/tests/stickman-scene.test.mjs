// Stickman scene clips in the real program: the compositor draws a scene with moving figures over its backdrop
// under a moving camera, the same payload and time give the same pixels in a fresh page and after other scenes,
// bad payloads and a pack that cannot load are said once while the rest of the frame is drawn, the export's MP4
// shows the figures, and the editor's preview shows the clip.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const sceneScript = pageScript('stickmanSceneEntry.ts');
const exportScript = pageScript('exportEntry.ts');
const shots = process.env.STICKMAN_SHOTS ?? '/tmp';

const UNREADABLE = 'A Stickman Studio scene could not be read, so its clip shows nothing.';
const PAPER = [244, 240, 206];

const scenePayload = (scene = {}, fields = {}) => ({
  schema: 'durira.stickman.scene/1', width: 640, height: 360, fps: 30, figure_style: 'classic', palette: 'paper', language: 'en', beat_seconds: 2.6,
  captions: { enabled: false, position: 'bottom', font_size: 'lg' }, cast: [['hero', [188, 78, 44]], ['ann', [40, 96, 128]], ['bob', [116, 96, 40]]],
  scene: {
    duration_seconds: 6, background: 'paper', camera: 'push_in', narration: '',
    characters: [
      { id: 'hero', action: 'walk', start: 0, end: 6, x: 0.25, facing: 'right' },
      { id: 'ann', action: 'idle', situation: 'phone_call', expression: 'happy', start: 0, end: 3, x: 0.55, facing: 'left', look: 'hair: ponytail' },
      { id: 'ann', action: 'idle', gesture: 'wave_high', expression: 'surprised', start: 3, end: 6, x: 0.55, facing: 'left', look: 'hair: ponytail', marks: ['exclaim'] },
      { id: 'bob', action: 'jump', start: 0, end: 6, x: 0.8, facing: 'left', look: 'acc: cap' },
    ],
    props: [{ name: 'tree', x: 0.08, y: 0.9, scale: 0.5 }, { name: 'sun', x: 0.9, y: 0.15, scale: 0.12 }, { name: 'lightbulb', x: 0.4, y: 0.3, scale: 0.1 }],
    ...scene,
  },
  ...fields,
});

const clip = (kind, id, fields = {}) => ({ kind, id, start: 0, duration: 180, ...fields });
const sceneClip = (id, payload) => clip('generator', id, { scene: { studio: 'stickman', payload } });

describe('stickman scenes', () => {
  let user, durira, page;
  const draw = (options) => page.evaluate((o) => globalThis.__stickmanScene.drawFrames(o), options);

  before(async () => {
    user = await privateUser();
    durira = await startDurira({ user });
    page = durira.page;
    await page.goto(`${durira.origin}/no-editor-here`);
    await page.evaluate(await sceneScript);
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user?.remove();
  });

  test('a scene clip draws its figures moving over the backdrop under a moving camera', async () => {
    const frames = await draw({ tracks: [[sceneClip('scene', scenePayload())]], frames: [15, 45, 90, 150], pictures: true, ink: PAPER });
    for (const frame of frames) {
      assert.deepEqual(frame.problems, []);
      assert.deepEqual(frame.drawn, ['scene']);
      assert.ok(frame.ink > 2500, `frame ${frame.frame} shows ${frame.ink} pixels of figures`);
      await writeFile(path.join(shots, `stickman-scene-${frame.frame}.png`), Buffer.from(frame.picture, 'base64'));
    }
    assert.equal(new Set(frames.map((f) => f.hash)).size, frames.length, 'every time looks different');
    const street = await draw({ tracks: [[sceneClip('street', scenePayload({ background: 'street', camera: 'pan_right', crowds: [{ count: 9, x: 0.5, y: 0.78, width: 0.9, scale: 0.22, action: 'cheer' }] }))]], frames: [30, 120], pictures: true });
    for (const frame of street) await writeFile(path.join(shots, `stickman-street-${frame.frame}.png`), Buffer.from(frame.picture, 'base64'));
    assert.notEqual(street[0].hash, street[1].hash);
  });

  test('a caption becomes a title card that fades in, with the figures\' heads kept under it', async () => {
    const tall = (caption) => scenePayload({ caption, camera: 'static', props: [], characters: [{ id: 'hero', action: 'idle', start: 0, end: 6, x: 0.5, y: 0.95, scale: 0.98 }] });
    const inRows = (caption, frames, inkRows) => draw({ tracks: [[sceneClip(caption || 'untitled', tall(caption))]], frames, pictures: true, ink: PAPER, inkRows });
    const [start, middle] = await inRows('THE BIG DAY', [0, 90], [0.09, 0.17]);
    await writeFile(path.join(shots, 'stickman-title-90.png'), Buffer.from(middle.picture, 'base64'));
    assert.deepEqual([start.problems, middle.problems], [[], []]);
    assert.ok(start.ink < 20, `the title is faded out at the scene's first frame (${start.ink} pixels)`);
    assert.ok(middle.ink > 600, `the title's letters are drawn (${middle.ink} pixels)`);
    // The rows just above the card's bottom (0.189 of the height at 640 × 360), below its letters.
    const [titled] = await inRows('THE BIG DAY', [90], [0.178, 0.189]);
    const [bare] = await inRows('', [90], [0.178, 0.189]);
    assert.equal(titled.ink, 0, 'under a title the head stays below the card');
    assert.ok(bare.ink > 8, `without a title the head rises into those rows (${bare.ink} pixels)`);
  });

  test('a fast move leaves fading copies of the moving limbs behind them, a still figure none', async () => {
    const times = Array.from({ length: 24 }, (_, i) => i / 12);
    const trails = (characters) => page.evaluate(({ payload, times }) => globalThis.__stickmanScene.trailPixels(payload, times), { payload: scenePayload({ camera: 'static', props: [], characters }), times });
    const kick = await trails([{ id: 'hero', action: 'kick', start: 0, end: 6, x: 0.5 }]);
    const most = kick.reduce((a, b) => (b.changed > a.changed ? b : a));
    await writeFile(path.join(shots, `stickman-trail-${most.t.toFixed(2)}.png`), Buffer.from(most.picture, 'base64'));
    assert.ok(most.smeared > 0 && most.changed > 40, `a trail of ${most.changed} pixels at ${most.t} s`);
    for (const frame of kick) assert.equal(frame.changed > 0, frame.smeared > 0, `pixels change at ${frame.t} s exactly when the figure is smeared`);
    const seated = await trails([{ id: 'hero', action: 'sit', situation: 'seated', start: 0, end: 6, x: 0.5 }]);
    assert.deepEqual(seated.map((f) => f.changed), times.map(() => 0));
  });

  test('the same payload and time give the same pixels in a fresh page and after other scenes were drawn', async () => {
    const payload = scenePayload({ background: 'street', camera: 'shake', caption: 'THE BIG DAY' });
    const once = await draw({ tracks: [[sceneClip('a', payload)]], frames: [66] });
    const others = await draw({ tracks: [[sceneClip('b', scenePayload({ camera: 'pull_out' }, { figure_style: 'ink' }))], [sceneClip('c', payload)]], frames: [10, 66, 170] });
    assert.deepEqual(others.map((f) => f.problems), [[], [], []]);
    const again = await draw({ tracks: [[sceneClip('a', payload)]], frames: [120, 66] });
    await page.reload();
    await page.evaluate(await sceneScript);
    const fresh = await draw({ tracks: [[sceneClip('a', payload)]], frames: [66] });
    assert.equal(again[1].hash, once[0].hash);
    assert.equal(fresh[0].hash, once[0].hash);
  });

  test('figure tiles painted by the raster kernel agree with the canvas painter, in every figure style', async () => {
    const looks = [
      { id: 'hero', action: 'walk', start: 0, end: 6, x: 0.2, facing: 'right', look: 'hair: long; acc: tie' },
      { id: 'ann', action: 'idle', situation: 'phone_call', expression: 'worried', start: 0, end: 6, x: 0.5, facing: 'left', look: 'hair: ponytail; acc: glasses' },
      { id: 'bob', action: 'jump', start: 0, end: 6, x: 0.8, facing: 'left', look: 'hair: spiky; acc: cap' },
    ];
    for (const style of ['classic', 'ink', 'bold', 'rounded', 'silhouette', 'neon']) {
      const payload = scenePayload({ background: 'street', characters: looks }, { figure_style: style, width: 1080, height: 1920 });
      const tiles = await page.evaluate(({ payload }) => globalThis.__stickmanScene.tilePainters(payload, [0.4, 1.9, 3.3]), { payload });
      assert.equal(tiles.length, 9, style);
      for (const tile of tiles) {
        const where = `${style} ${tile.character} at ${tile.t}`;
        assert.ok(tile.inked > 1000, where);
        // the same shapes: their ink within 1 %, and almost every pixel within 24 levels (edges are smoothed alike, not equally)
        assert.ok(Math.abs(tile.alpha - 1) < 0.01, `${where}: ink ${tile.alpha}`);
        assert.ok(tile.near > 0.99, `${where}: ${tile.near} of the pixels near, the farthest ${tile.most} levels`);
      }
    }
  });

  test('frames drawn as the preview plays, with figure and prop tiles and backdrop views painted ahead by workers, equal frames drawn alone', async () => {
    for (const camera of ['static', 'push_in']) {
      const payload = scenePayload({ background: 'street', camera });
      const { played, alone, taken, views, props } = await page.evaluate(({ payload }) => globalThis.__stickmanScene.playedAhead(payload, 40, 24), { payload });
      assert.ok(taken >= 6, `${camera}: ${taken} tiles painted ahead were shown`);
      // a still camera copies its backdrop; a moving one shows views resampled ahead, and its props grow each frame
      if (camera === 'static') assert.equal(views, 0);
      else {
        assert.ok(views >= 6, `${views} backdrop views resampled ahead were shown`);
        assert.ok(props >= 6, `${props} prop tiles painted ahead were shown`);
      }
      assert.deepEqual(played, alone, camera);
    }
  });

  test('bad payloads and a pack that cannot load are said once, and the rest of the frame is still drawn', async () => {
    const characters = Array.from({ length: 50 }, (_, i) => ({ id: `c${i}`, action: 'walk', start: 0, end: 6, x: i / 50 }));
    const floor = clip('shape', 'floor', { fill: 'red' });
    const bad = await draw({
      tracks: [
        [sceneClip('palette', scenePayload({}, { palette: 'no_such_palette' }))],
        [sceneClip('style', scenePayload({}, { figure_style: 'cubist' }))],
        [sceneClip('crowded', scenePayload({ characters }))],
        [floor],
      ],
      frames: [0, 1, 2],
    });
    assert.deepEqual(bad.map((f) => f.problems), [[UNREADABLE], [], []]);
    for (const frame of bad) assert.deepEqual(frame.drawn.sort(), ['crowded', 'floor']);

    const failing = await draw({ tracks: [[sceneClip('scene', scenePayload())], [floor]], frames: [0, 1, 2], failingPack: true });
    assert.deepEqual(failing.map((f) => f.problems), [["The Stickman Studio's motion files could not be loaded: the pack is missing"], [], []]);
    for (const frame of failing) assert.deepEqual(frame.drawn, ['floor']);

    const faults = await page.evaluate((p) => globalThis.__stickmanScene.playerFaults(p), scenePayload());
    const { spares, ...said } = faults;
    assert.deepEqual(said, { first: null, nan: 'a stickman scene is drawn at a time that is not a number', held: 3, after: 'a stickman scene let go of is not drawn again' });
    assert.ok(spares >= 4, `the three tiles and the backdrop went back to the pool (${spares} spares)`);
  });
});

describe('stickman scenes in the export and the preview', () => {
  let user, durira, page, out;
  const answerDialog = (answer) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');

  before(async () => {
    user = await privateUser();
    out = path.join(user.folders.base, 'out');
    await mkdir(out);
    durira = await startDurira({ user });
    page = durira.page;
    await page.evaluate(await exportScript);
    await page.evaluate(await sceneScript);
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user?.remove();
  });

  test('the exported MP4 shows the scene as the compositor draws it, and the preview shows the clip', async () => {
    const payload = scenePayload({ background: 'street', caption: 'THE BIG DAY' });
    const root = await page.evaluate(async (payload) => {
      const { editor } = globalThis.__export;
      const { newGeneratorClip } = globalThis.__stickmanScene;
      await editor.getState().createProject('Scene', { format: { aspect: '16:9', width: 640, height: 360 } });
      const { session } = editor.getState();
      const { newTrack } = globalThis.__stickmanScene;
      const sequence = session.mainSequence;
      session.history.execute({ type: 'addTrack', sequenceId: sequence.id, track: newTrack('scenes', 'generator', 'Scenes'), index: 0 });
      session.history.execute({ type: 'insertClip', sequenceId: sequence.id, trackId: 'scenes', clip: newGeneratorClip({ id: 'g1', start: 0, duration: 90, scene: { studio: 'stickman', payload } }) });
      const at = session.root;
      await editor.getState().save();
      return at;
    }, payload);
    const sequence = JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8')).sequences[0];
    await answerDialog(path.join(out, 'scene.mp4'));
    const exported = await page.evaluate(async (sequence) => {
      const { host, engine, project, resolveCompounds } = globalThis.__export;
      const target = await host.choose('scene');
      try {
        const outcome = await engine.run({
          sequence: resolveCompounds(sequence, [sequence]), presetId: 'whatsapp', loudness: 'mixed', target, host,
          context: { media: project.media, lookup: () => undefined, isPlaying: () => false }, signal: new AbortController().signal,
          onStage: () => {}, onProgress: () => {},
        });
        await host.forget(target.id);
        return { drawnBy: outcome.drawnBy };
      } catch (error) {
        await host.discard(target.id);
        return { error: String(error.message ?? error) };
      }
    }, sequence);
    assert.equal(exported.error, undefined, exported.error);
    // Every frame is drawn in the export workers on the processor, none by the graphics device.
    assert.deepEqual([exported.drawnBy.processorFrames, exported.drawnBy.deviceFrames], [90, 0]);
    const file = path.join(out, 'scene.mp4');
    const streams = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-show_streams', '-count_frames', file], { encoding: 'utf8' })).streams;
    assert.equal(streams[0].codec_name, 'h264');
    assert.equal(Number(streams[0].nb_read_frames), 90);
    // Frame 45 of the file beside the compositor's own frame 45, as raw RGB at the export's size.
    const { width, height } = streams[0];
    const raw = execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-i', file, '-vf', 'select=eq(n\\,45)', '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', '-i', file, '-vf', 'select=eq(n\\,45)', '-frames:v', '1', path.join(shots, 'stickman-export-45.png')]);
    const drawn = await page.evaluate(async ({ payload, width, height }) => {
      const frames = await globalThis.__stickmanScene.drawFrames({ size: [width, height], tracks: [[{ kind: 'generator', id: 'g1', start: 0, duration: 90, scene: { studio: 'stickman', payload } }]], frames: [45], pictures: true });
      return frames[0].picture;
    }, { payload, width, height });
    await writeFile(path.join(shots, 'stickman-compositor-45.png'), Buffer.from(drawn, 'base64'));
    const reference = execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-i', path.join(shots, 'stickman-compositor-45.png'), '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
    assert.equal(raw.length, reference.length);
    let differing = 0;
    let inked = 0;
    for (let i = 0; i < raw.length; i += 3) {
      const d = Math.abs(raw[i] - reference[i]) + Math.abs(raw[i + 1] - reference[i + 1]) + Math.abs(raw[i + 2] - reference[i + 2]);
      if (d > 90) differing++;
      if (reference[i] + reference[i + 1] + reference[i + 2] < 300) inked++;
    }
    assert.ok(inked > 2000, `${inked} dark pixels in the compositor's frame`);
    // The title card's letters in the file, between the title line and the figures' ceiling.
    let titled = 0;
    for (let y = Math.round(0.09 * height); y < Math.round(0.17 * height); y++) {
      for (let x = 0; x < width; x++) {
        const i = (y * width + x) * 3;
        if (raw[i] + raw[i + 1] + raw[i + 2] < 300) titled++;
      }
    }
    assert.ok(titled > 300, `${titled} pixels of the title card in the exported frame`);
    assert.ok(differing < raw.length / 3 / 100, `${differing} pixels of the export differ from the compositor's frame`);

    // The saved project opened in the editor: its preview draws the clip.
    await page.evaluate(() => globalThis.__export.editor.getState().closeProject());
    await page.reload();
    await answerDialog(root);
    await page.getByRole('button', { name: 'Open a project folder' }).click();
    const settled = () => waitFor(() => page.evaluate(() => document.querySelector('.preview-canvas canvas')?.duriraPreview?.settled === true), { timeout: 30000, what: 'a settled preview' });
    const inkShown = () => page.evaluate(async (paper) => {
      const image = await document.querySelector('.preview-canvas canvas').duriraPreview.capture();
      let n = 0;
      const [r, g, b] = paper;
      for (let p = 0; p < image.data.length; p += 4) if (Math.abs(image.data[p] - r) + Math.abs(image.data[p + 1] - g) + Math.abs(image.data[p + 2] - b) > 120) n++;
      return n;
    }, PAPER);
    await settled();
    await waitFor(async () => (await inkShown()) > 500, { timeout: 30000, what: 'figures in the preview' });
    await page.screenshot({ path: path.join(shots, 'stickman-preview-start.png') });
    await page.getByRole('button', { name: 'Go to the end' }).click();
    await settled();
    await waitFor(async () => (await inkShown()) > 500, { timeout: 30000, what: 'figures at the end' });
    await page.screenshot({ path: path.join(shots, 'stickman-preview-end.png') });
  });

  test('a title in another script waits for its script face, so the first frame drawn already shows it', async () => {
    await page.evaluate(await sceneScript);
    const payload = scenePayload({ caption: 'बड़ा दिन', props: [], characters: [{ id: 'hero', action: 'idle', start: 0, end: 6, x: 0.5, scale: 0.5 }] });
    assert.equal(await page.evaluate(() => document.fonts.check('400 16px "Durira Devanagari"', 'ब')), false, 'the script face is not in yet');
    const drawOnce = () => page.evaluate((p) => globalThis.__stickmanScene.drawFrames({ tracks: [[{ kind: 'generator', id: 'hindi', start: 0, duration: 180, scene: { studio: 'stickman', payload: p } }]], frames: [60], pictures: true, ink: [244, 240, 206], inkRows: [0.09, 0.17] }), payload);
    const [first] = await drawOnce();
    const [again] = await drawOnce();
    await writeFile(path.join(shots, 'stickman-title-hindi.png'), Buffer.from(first.picture, 'base64'));
    assert.deepEqual(first.problems, []);
    assert.ok(first.ink > 300, `the title's letters are drawn (${first.ink} pixels)`);
    assert.equal(first.hash, again.hash);
  });
});

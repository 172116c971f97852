// What an export draws, set against what the preview draws, in the real program's page over media made by
// ffmpeg: frames of plain layers composed on the processor against the same frames drawn by the graphics
// device, and frames of an exported file (read back by ffmpeg) against the preview's compositor drawing the same
// frame: the benchmark's three layers, each layer kind, blend mode, mask and transition family.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, copyFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const framesScript = pageScript('exportFramesEntry.ts');
const W = 320;
const H = 180;
const BLOCK = 10;

function ffmpeg(args, out) {
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', ...args, out]);
  return out;
}

// Means of BLOCK × BLOCK blocks of RGB (from RGBA or RGB rows).
function blockMeans(data, width, height, channels) {
  const means = [];
  for (let by = 0; by + BLOCK <= height; by += BLOCK) {
    for (let bx = 0; bx + BLOCK <= width; bx += BLOCK) {
      const sum = [0, 0, 0];
      for (let y = by; y < by + BLOCK; y += 1) for (let x = bx; x < bx + BLOCK; x += 1) for (let c = 0; c < 3; c += 1) sum[c] += data[(y * width + x) * channels + c];
      means.push(sum.map((s) => s / (BLOCK * BLOCK)));
    }
  }
  return means;
}
const blockOffsets = (a, b) => a.map((m, i) => Math.max(...m.map((v, c) => Math.abs(v - b[i][c]))));
const worstBlock = (a, b) => Math.max(...blockOffsets(a, b));
const meanBlock = (a, b) => blockOffsets(a, b).reduce((sum, v) => sum + v, 0) / a.length;

describe('frames of an export', () => {
  let user, durira, page, media, work;

  before(async () => {
    user = await privateUser();
    work = user.folders.base;
    durira = await startDurira({ user });
    page = durira.page;
    await page.goto(`${durira.origin}/no-editor-here`);
    await page.evaluate(await framesScript);
    const opened = await durira.call('project_create', { name: 'Frames', document: '{}\n' });
    assert.equal(opened.status, 200, JSON.stringify(opened.value));
    ffmpeg(['-f', 'lavfi', '-i', `testsrc2=size=${W}x${H}:rate=30`, '-t', '40', '-c:v', 'libx264', '-preset', 'veryfast', '-pix_fmt', 'yuv420p', '-g', '30'], path.join(work, 'video.mp4'));
    // A still whose left half is opaque and right half lets 40 % through.
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc=size=160x90', '-vf', "format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(X,80),255,100)'", '-frames:v', '1'], path.join(work, 'still.png'));
    for (const name of ['video.mp4', 'still.png']) await copyFile(path.join(work, name), path.join(opened.value.root, 'media', name));
    media = [
      { id: 'm-video', path: 'media/video.mp4', kind: 'video', durationSeconds: 40 },
      { id: 'm-still', path: 'media/still.png', kind: 'image', durationSeconds: null },
    ];
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user?.remove();
  });

  test('a frame of plain layers composed on the processor is the device\'s frame within 6 levels (10-pixel block means)', async () => {
    const results = await page.evaluate(async ({ media, W, H }) => {
      const { documents: d, openFrames, outputFrame, presetById } = globalThis.__frames;
      const video = (fields = {}) => d.newMediaClip({ id: 'video', start: 0, duration: 30, mediaId: 'm-video', ...fields });
      const still = (fields = {}) => d.newMediaClip({ id: 'still', start: 0, duration: 30, mediaId: 'm-still', ...fields });
      const shape = (id, fields = {}) => d.newShapeClip({ id, start: 0, duration: 30, ...fields });
      const cases = [
        ['a video, whole', [[video()]]],
        ['a video moved, halved, cropped and mirrored at 60 %, over a background colour', [[video({ flipX: true, values: { position: [0.2, 0.1], scale: [0.5, 0.5], opacity: [0.6], crop: [0.1, 0, 0.2, 0.1] } })]], { kind: 'colour', colour: '#204060' }],
        ['a still with alpha over a video', [[still({ values: { position: [-0.1, 0.05] } })], [video()]]],
        ['a rectangle at 70 % and a line over a still', [[shape('line', { shape: 'line', fill: 'white', values: { position: [0, 0.3] } })], [shape('box', { fill: 'red', values: { position: [-0.3, 0.3], scale: [0.2, 0.1], opacity: [0.7] } })], [still()]]],
        ['a video enlarged past the frame', [[video({ values: { scale: [1.7, 1.7], position: [0.13, -0.07] } })]]],
        ['a short of a 16:9 sequence, letterboxed', [[still({ values: { scale: [0.5, 0.5] } })], [video()]], null, 'shorts'],
      ];
      const copied = async (frame) => {
        const bytes = new Uint8Array(frame.allocationSize());
        await frame.copyTo(bytes);
        return bytes;
      };
      // I420 (BT.709, full range) read back as RGBA, chroma from the sample under each pixel.
      const fromI420 = (w, h, bytes) => {
        const out = new Array(w * h * 4);
        for (let y = 0; y < h; y += 1) {
          for (let x = 0; x < w; x += 1) {
            const c = (y >> 1) * (w >> 1) + (x >> 1);
            const [l, u, v] = [bytes[y * w + x], bytes[w * h + c] - 128, bytes[(w * h * 5) / 4 + c] - 128];
            const rgb = [l + 1.5748 * v, l - 0.1873 * u - 0.4681 * v, l + 1.8556 * u].map((k) => Math.min(255, Math.max(0, k)));
            out.splice((y * w + x) * 4, 4, ...rgb, 255);
          }
        }
        return out;
      };
      // RGBX to I420 as the encoder takes it: BT.709 in full range, chroma the mean of each 2 × 2 block.
      const toI420 = (w, h, rgba) => {
        const bytes = new Uint8ClampedArray((w * h * 3) / 2);
        const luma = (i) => 0.2126 * rgba[i] + 0.7152 * rgba[i + 1] + 0.0722 * rgba[i + 2];
        for (let i = 0; i < w * h; i += 1) bytes[i] = Math.round(luma(i * 4));
        for (let y = 0; y < h; y += 2) {
          for (let x = 0; x < w; x += 2) {
            const at = [y * w + x, y * w + x + 1, (y + 1) * w + x, (y + 1) * w + x + 1].map((i) => i * 4);
            const mean = (f) => at.reduce((sum, i) => sum + f(i), 0) / 4;
            const c = (y >> 1) * (w >> 1) + (x >> 1);
            bytes[w * h + c] = Math.round(128 + mean((i) => rgba[i + 2] - luma(i)) / 1.8556);
            bytes[(w * h * 5) / 4 + c] = Math.round(128 + mean((i) => rgba[i] - luma(i)) / 1.5748);
          }
        }
        return bytes;
      };
      // Both frames as the encoder gets them, in I420, read back alike: the processor's as they are (BT.709, full
      // range), the device's RGBX turned into I420 the same way, so that neither loses to chroma subsampling alone
      // (a white line over saturated colour, say) what the other keeps.
      const rgbaOf = (frame, bytes) => {
        const { codedWidth: w, codedHeight: h } = frame;
        if (frame.format !== 'I420') return fromI420(w, h, toI420(w, h, bytes));
        if (frame.colorSpace.matrix !== 'bt709' || frame.colorSpace.fullRange !== true) throw new Error(`frames are ${JSON.stringify(frame.colorSpace)}`);
        return fromI420(w, h, bytes);
      };
      const out = [];
      for (const [name, tracks, background, preset] of cases) {
        const sequence = d.newSequence('s', {
          width: W, height: H, ...(background ? { background } : {}),
          tracks: tracks.map((clips, i) => ({ ...d.newTrack(`t${i}`, 'video'), clips })),
        });
        const output = outputFrame(sequence, presetById(preset ?? 'whatsapp'));
        const project = d.newProject('p', { media, sequences: [sequence] });
        const frames = [];
        for (const processorFrames of [false, true]) {
          const opened = await openFrames(project, 's', { output, processorFrames });
          try {
            await opened.frames.draw(12);
            const frame = await opened.compositor.takeFrame(0, 33333);
            frames.push({ data: rgbaOf(frame, await copied(frame)), format: frame.format, by: opened.compositor.drawnBy(), problems: opened.frames.takeProblems() });
            frame.close();
          } finally {
            await opened.close();
          }
        }
        out.push({ name, width: output.width, height: output.height, frames });
      }
      return out;
    }, { media, W, H });
    for (const { name, width, height, frames: [device, processor] } of results) {
      assert.deepEqual([device.problems, processor.problems], [[], []], name);
      assert.deepEqual([device.by.processorFrames, processor.by.processorFrames, processor.format], [0, 1, 'I420'], `${name}: the second frame is composed on the processor`);
      const worst = worstBlock(blockMeans(processor.data, width, height, 4), blockMeans(device.data, width, height, 4));
      assert.ok(worst <= 6, `${name}: the processor's frame is ${worst.toFixed(1)} levels off the device's`);
    }
  });

  test('frames of an exported file are the preview\'s (99 % of 10-pixel blocks within 24 levels, all within 48, 5 on average): the benchmark\'s layers, each layer kind, blend mode, mask and transition family', async () => {
    // Every case holds SPAN frames; the file's frame in its middle is set against the preview's.
    const SPAN = 10;
    const plan = await page.evaluate(async ({ media, W, H, SPAN }) => {
      const { documents: d, BLEND_TABLE, MASK_CATALOGUE, TRANSITION_FAMILIES, TRANSITION_PRESETS } = globalThis.__frames;
      const cases = [];
      const upper = [];
      const cuts = [];
      const at = () => cases.length * SPAN;
      const add = (name, clip) => {
        upper.push({ ...clip, start: at(), duration: SPAN });
        cases.push({ name, frame: at() + SPAN / 2 });
      };
      const still = (id, fields = {}) => d.newMediaClip({ id, start: 0, duration: SPAN, mediaId: 'm-still', ...fields });
      const shape = (id, fields = {}) => d.newShapeClip({ id, start: 0, duration: SPAN, ...fields });
      // The benchmark's layers: a still at half size in a circle mask, a frame-filling shape in overlay, over the video.
      cases.push({ name: 'the benchmark\'s three layers', frame: SPAN / 2 });
      cuts.push(still('bench-still', { values: { scale: [0.5, 0.5] }, mask: { type: 'circle', params: { size: 0.6 }, feather: 0, inverted: false } }));
      upper.push(shape('bench-shape', { fill: 'accent', blend: 'overlay' }));
      add('a still', still('kind-still', { values: { position: [0.2, 0] } }));
      for (const kind of ['rectangle', 'ellipse', 'line']) add(`a ${kind}`, shape(`kind-${kind}`, { shape: kind, fill: 'teal', values: { scale: [0.6, 0.6], opacity: [0.8] } }));
      add('an adjustment layer', d.newAdjustmentClip({ id: 'kind-adjustment', start: 0, duration: SPAN, values: { opacity: [0.5] } }));
      for (const { key } of BLEND_TABLE) add(`blend ${key}`, shape(`blend-${key}`, { fill: 'accent', blend: key, values: { scale: [0.7, 0.7] } }));
      for (const type of Object.keys(MASK_CATALOGUE)) {
        if (type === 'text') continue;
        add(`mask ${type}`, still(`mask-${type}`, { mask: { type, params: {}, feather: 0.1, inverted: false } }));
      }
      // Transitions: a still, then a teal rectangle coming in through the family's first preset.
      for (const family of TRANSITION_FAMILIES) {
        const preset = TRANSITION_PRESETS.find((p) => p.family === family.key);
        if (preset === undefined) continue;
        const start = at();
        cuts.push(still(`from-${family.key}`, { start, duration: SPAN / 2 }));
        cuts.push(shape(`to-${family.key}`, { start: start + SPAN / 2, duration: SPAN / 2, fill: 'teal', transitionIn: { type: preset.key, duration: 4, params: {} } }));
        cases.push({ name: `transition ${family.key}`, frame: start + SPAN / 2 + 2 });
      }
      const frames = at();
      const sequence = d.newSequence('s', {
        width: W, height: H,
        tracks: [
          { ...d.newTrack('upper', 'video'), clips: upper },
          { ...d.newTrack('cuts', 'video'), clips: cuts },
          { ...d.newTrack('base', 'video'), clips: [d.newMediaClip({ id: 'video', start: 0, duration: frames, mediaId: 'm-video' })] },
        ],
      });
      globalThis.__sequence = sequence;
      globalThis.__project = d.newProject('p', { media, sequences: [sequence] });
      return { cases, frames };
    }, { media, W, H, SPAN });
    assert.ok(plan.cases.length > 60, `${plan.cases.length} cases`);

    const file = path.join(work, 'frames.mp4');
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(file) + '\n');
    const exported = await page.evaluate(async () => {
      const { host, engine, project, resolveCompounds } = globalThis.__frames;
      const sequence = globalThis.__sequence;
      const target = await host.choose('frames');
      try {
        const outcome = await engine.run({
          sequence: resolveCompounds(sequence, [sequence]), presetId: 'whatsapp', loudness: 'mixed', target, host,
          context: { media: project.media, lookup: (id) => globalThis.__project.media.find((m) => m.id === id), isPlaying: () => false },
          signal: new AbortController().signal, onStage: () => {}, onProgress: () => {},
        });
        await host.forget(target.id);
        return { drawnBy: outcome.drawnBy };
      } catch (error) {
        await host.discard(target.id);
        return { error: String(error.message ?? error) };
      }
    });
    assert.equal(exported.error, undefined, exported.error);
    const drawnBy = exported.drawnBy;
    assert.equal(drawnBy.deviceFrames + drawnBy.processorFrames, plan.frames);
    if (/swiftshader|llvmpipe/i.test(drawnBy.device)) assert.ok(drawnBy.processorFrames > 0 && drawnBy.deviceFrames > 0, JSON.stringify(drawnBy));

    const wanted = plan.cases.map((c) => c.frame);
    const raw = execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-i', file, '-vf', `select='${wanted.map((n) => `eq(n\\,${n})`).join('+')}'`, '-vsync', '0',
      '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 1 << 28 });
    assert.equal(raw.length, wanted.length * W * H * 3, 'every asked frame comes out of the file');
    const preview = await page.evaluate(async ({ wanted }) => {
      const { openFrames } = globalThis.__frames;
      const opened = await openFrames(globalThis.__project, 's', { resolution: 1 });
      try {
        const out = [];
        for (const n of wanted) out.push(Array.from((await opened.frames.pixels(n)).data));
        return { out, problems: opened.frames.takeProblems() };
      } finally {
        await opened.close();
      }
    }, { wanted });
    assert.deepEqual(preview.problems, []);
    const off = [];
    plan.cases.forEach(({ name }, i) => {
      const fileFrame = raw.subarray(i * W * H * 3, (i + 1) * W * H * 3);
      // H.264 at this size smooths hard edges and fine noise: blocks on them move most. The encoder may also
      // leave a small patch of a P-frame uncoded until the next key frame, so 1 % of the blocks (5 of 576) may be
      // off by up to 48 levels; every other block holds to 24.
      const [a, b] = [blockMeans(fileFrame, W, H, 3), blockMeans(preview.out[i], W, H, 4)];
      const offsets = blockOffsets(a, b).sort((x, y) => y - x);
      const [worst, mostlyWorst, mean] = [offsets[0], offsets[Math.floor(offsets.length / 100)], meanBlock(a, b)];
      if (worst > 48 || mostlyWorst > 24 || mean > 5) off.push(`${name}: worst ${worst.toFixed(1)}, 99 % within ${mostlyWorst.toFixed(1)}, mean ${mean.toFixed(1)}`);
    });
    assert.deepEqual(off, [], `frames of the file off the preview's: ${off.join(', ')}`);
  });
});

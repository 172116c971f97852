// The compositor in the real program's page, reading real pixels back: layers stacked in track order
// over real media made by ffmpeg, crop, rotation and flip, masks, every blend mode against its W3C
// formula, the background, an adjustment layer, every effect program compiled, and bad input reported
// once while the other layers still draw.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';
import { webGpuBrowser } from '../lib/webgpu.mjs';

const renderScript = pageScript('renderEntry.ts');

function ffmpeg(args, out) {
  execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', ...args, out]);
  return out;
}

// Colours within a few levels of each other (video passes through 4:2:0 YUV).
function near(actual, expected, tolerance, what) {
  const off = expected.some((v, i) => Math.abs(v - actual[i]) > tolerance);
  assert.ok(!off, `${what}: ${JSON.stringify(actual)} is not within ${tolerance} of ${JSON.stringify(expected)}`);
}

// The W3C blend formulas on one opaque colour pair, channels 0 to 1.
const lum = (c) => 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
function clipColour(c) {
  const l = lum(c);
  const n = Math.min(...c);
  const x = Math.max(...c);
  let out = c;
  if (n < 0) out = out.map((v) => l + ((v - l) * l) / (l - n));
  if (x > 1) out = out.map((v) => l + ((v - l) * (1 - l)) / (x - l));
  return out;
}
const setLum = (c, l) => clipColour(c.map((v) => v + (l - lum(c))));
const sat = (c) => Math.max(...c) - Math.min(...c);
function setSat(c, s) {
  const n = Math.min(...c);
  const x = Math.max(...c);
  return x <= n ? [0, 0, 0] : c.map((v) => ((v - n) * s) / (x - n));
}
const each = (f) => (b, s) => b.map((v, i) => f(v, s[i]));
const softD = (b) => (b <= 0.25 ? ((16 * b - 12) * b + 4) * b : Math.sqrt(b));
const hard = (b, s) => (s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1));
const BLENDS = {
  normal: each((b, s) => s),
  multiply: each((b, s) => b * s),
  screen: each((b, s) => b + s - b * s),
  overlay: each((b, s) => hard(s, b)),
  darken: each(Math.min),
  lighten: each(Math.max),
  'colour-dodge': each((b, s) => (b === 0 ? 0 : s === 1 ? 1 : Math.min(1, b / (1 - s)))),
  'colour-burn': each((b, s) => (b === 1 ? 1 : s === 0 ? 0 : 1 - Math.min(1, (1 - b) / s))),
  'hard-light': each(hard),
  'soft-light': each((b, s) => (s <= 0.5 ? b - (1 - 2 * s) * b * (1 - b) : b + (2 * s - 1) * (softD(b) - b))),
  difference: each((b, s) => Math.abs(b - s)),
  exclusion: each((b, s) => b + s - 2 * b * s),
  add: each((b, s) => Math.min(1, b + s)),
  hue: (b, s) => setLum(setSat(s, sat(b)), lum(b)),
  saturation: (b, s) => setLum(setSat(b, sat(s)), lum(b)),
  colour: (b, s) => setLum(s, lum(b)),
  luminosity: (b, s) => setLum(b, lum(s)),
};

// Draws one 64 × 36 I420 frame (a ramp across, chroma changing down) placed by the given transform (scale,
// and crop, rotation, opacity), twice: through Chromium's own upload of the frame, and through its planes
// copied out and turned into colour by our program where the layer is drawn. Answers the largest channel
// difference and whether the planes were taken.
async function planesAgainstUpload({ scale, ...placed }) {
  const { Compositor, planesReady } = globalThis.__render;
  const width = 64;
  const height = 36;
  const bytes = new Uint8Array((width * height * 3) / 2);
  for (let y = 0; y < height; y += 1) for (let x = 0; x < width; x += 1) bytes[y * width + x] = 16 + Math.round((x / (width - 1)) * 219);
  for (let y = 0; y < height / 2; y += 1) {
    for (let x = 0; x < width / 2; x += 1) {
      bytes[width * height + y * (width / 2) + x] = 64 + y * 7;
      bytes[(width * height * 5) / 4 + y * (width / 2) + x] = 192 - y * 7;
    }
  }
  const colorSpace = { primaries: 'bt709', transfer: 'bt709', matrix: 'bt709', fullRange: false };
  const layer = {
    clipId: 'video', trackId: 't', kind: 'media', mediaId: 'm', local: 0, time: 0, mask: null, blend: 'normal', wipe: null,
    transition: null, mix: null, effects: [], transform: { x: 0, y: 0, scaleX: scale, scaleY: scale, rotation: 0, opacity: 1, crop: [0, 0, 0, 0], ...placed },
  };
  const drawn = async (prepared) => {
    const frame = new VideoFrame(bytes, { format: 'I420', codedWidth: width, codedHeight: height, timestamp: 0, colorSpace });
    const compositor = await Compositor.create({ width, height });
    try {
      const pictures = new Map([['video', { source: frame, width, height, rotation: 0, flip: false, release: () => {} }]]);
      if (prepared) await compositor.prepare(pictures);
      const planes = planesReady(frame);
      compositor.render([layer], pictures, { kind: 'colour', colour: '#000000' });
      return { planes, renderer: compositor.describe().renderer, data: Array.from((await compositor.snapshot()).data) };
    } finally {
      compositor.destroy();
      frame.close();
    }
  };
  const general = await drawn(false);
  const fast = await drawn(true);
  const difference = fast.data.reduce((most, v, i) => Math.max(most, Math.abs(v - general.data[i])), 0);
  const left = Math.ceil((width * (1 - scale)) / 2);
  return { difference, renderer: fast.renderer, planes: [general.planes, fast.planes], ramp: [fast.data[(18 * width + left) * 4], fast.data[(18 * width + width - 1 - left) * 4]] };
}

// Whole, at half size, and cropped, turned and see-through (where the ramp is not checked: it is cut and turned).
const PLANE_VIEWS = [
  { scale: 1 },
  { scale: 0.5 },
  { scale: 0.8, crop: [0.25, 0.1, 0, 0.2], rotation: 90, opacity: 0.6 },
];

function assertPlanesMatch(result, view) {
  const label = JSON.stringify(view);
  assert.deepEqual(result.planes, [false, true], `only the prepared frame goes through its planes: ${label}`);
  if (Object.keys(view).length === 1) assert.ok(result.ramp[1] - result.ramp[0] > 190, `the ramp shows: ${JSON.stringify(result.ramp)}`);
  assert.ok(result.difference <= 4, `planes drawn by our program differ from the frame's own upload by ${result.difference}: ${label}`);
}

describe('the compositor', () => {
  let user, durira, page;

  // Builds a project in the page from a plan of tracks and draws the given frames of its sequence.
  async function draw({ size = [320, 180], media = [], tracks, background = { kind: 'colour', colour: '#000000' }, frames = [0], points, options = {} }) {
    return page.evaluate(async ({ size, media, tracks, background, frames, points, options }) => {
      const { documents: d, sampleFrames } = globalThis.__render;
      const make = { media: d.newMediaClip, shape: d.newShapeClip, adjustment: d.newAdjustmentClip, generator: d.newGeneratorClip };
      const sequence = d.newSequence('s', {
        width: size[0],
        height: size[1],
        background,
        tracks: tracks.map((clips, i) => ({ ...d.newTrack(`t${i}`, 'video'), clips: clips.map(({ kind, ...fields }) => make[kind](fields)) })),
      });
      const project = d.newProject('p', { media, sequences: [sequence] });
      return sampleFrames(project, 's', frames, points, options);
    }, { size, media, tracks, background, frames, points, options });
  }
  const clip = (kind, id, fields = {}) => ({ kind, id, start: 0, duration: 30, ...fields });

  before(async () => {
    user = await privateUser();
    durira = await startDurira({ user });
    page = durira.page;
    await page.goto(`${durira.origin}/no-editor-here`);
    await page.evaluate(await renderScript);
    const opened = await durira.call('project_create', { name: 'Compositor', document: '{}\n' });
    assert.equal(opened.status, 200, JSON.stringify(opened.value));
    const media = path.join(opened.value.root, 'media');
    const work = user.folders.base;
    ffmpeg(['-f', 'lavfi', '-i', 'color=c=0x20c040:s=320x180:r=30', '-t', '1', '-vf', 'scale=out_color_matrix=bt709:out_range=tv',
      '-colorspace', 'bt709', '-color_primaries', 'bt709', '-color_trc', 'bt709', '-c:v', 'libx264', '-pix_fmt', 'yuv420p'], path.join(work, 'green.mp4'));
    // Four quadrants: red, green over blue, white.
    ffmpeg(['-f', 'lavfi', '-i', 'color=c=red:s=80x45', '-f', 'lavfi', '-i', 'color=c=0x00ff00:s=80x45', '-f', 'lavfi', '-i', 'color=c=blue:s=80x45',
      '-f', 'lavfi', '-i', 'color=c=white:s=80x45', '-filter_complex', 'xstack=inputs=4:layout=0_0|w0_0|0_h0|w0_h0', '-frames:v', '1'], path.join(work, 'quads.png'));
    for (const name of ['green.mp4', 'quads.png']) await copyFile(path.join(work, name), path.join(media, name));
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user?.remove();
  });

  const MEDIA = [
    { id: 'm-video', path: 'media/green.mp4', kind: 'video', durationSeconds: 1 },
    { id: 'm-quads', path: 'media/quads.png', kind: 'image', durationSeconds: null },
  ];

  test('a video, a still and a shape stack in track order, drawn by WebGL', async () => {
    const { frames: [frame], describe: described } = await draw({
      media: MEDIA,
      tracks: [
        [clip('shape', 'box', { fill: 'blue', values: { scale: [0.25, 0.25] } })],
        [clip('media', 'still', { mediaId: 'm-quads', values: { scale: [0.5, 0.5] } })],
        [clip('media', 'video', { mediaId: 'm-video' })],
      ],
      // The still shows 160 × 90 in the middle; the shape 80 × 45 over its centre.
      points: [[160, 90], [95, 60], [225, 120], [20, 20], [300, 170]],
    });
    assert.deepEqual({ renderer: described.renderer, webgl2: described.webgl2 }, { renderer: 'webgl', webgl2: true });
    assert.ok(described.device.length > 0, 'the device is named');
    assert.deepEqual(frame.drawn, ['video', 'still', 'box']);
    assert.deepEqual(frame.problems, []);
    const [centre, stillTopLeft, stillBottomRight, corner, otherCorner] = frame.colours;
    near(centre, [0x00, 0x90, 0xff, 255], 1, 'the shape on top');
    near(stillTopLeft, [255, 0, 0, 255], 2, 'the still under it');
    near(stillBottomRight, [255, 255, 255, 255], 2, 'the still under it');
    near(corner, [0x20, 0xc0, 0x40, 255], 6, 'the video at the bottom');
    near(otherCorner, [0x20, 0xc0, 0x40, 255], 6, 'the video at the bottom');
  });

  test('crop, rotation and flip map as the viewer sees them', async () => {
    const quads = (id, values, extra = {}) => [[clip('media', id, { mediaId: 'm-quads', values, ...extra })]];
    // The 160 × 90 picture fills the 320 × 180 frame; its quadrants' centres are at (80, 45), (240, 45), (80, 135), (240, 135).
    const quarters = [[80, 45], [240, 45], [80, 135], [240, 135]];
    const red = [255, 0, 0, 255], green = [0, 255, 0, 255], blue = [0, 0, 255, 255], white = [255, 255, 255, 255], black = [0, 0, 0, 255];
    const cases = [
      ['as it is', quads('plain', {}), [red, green, blue, white]],
      ['flipped across', quads('flipped', {}, { flipX: true }), [green, red, white, blue]],
      ['flipped down', quads('upside', {}, { flipY: true }), [blue, white, red, green]],
      ['turned 180 degrees', quads('turned', { rotation: [180] }), [white, blue, green, red]],
      // The crop is the picture's, before the clip's own flip: its left half goes, and the flip shows the rest on the left.
      ['flipped, its left half cropped', quads('cropped', { crop: [0.5, 0, 0, 0] }, { flipX: true }), [green, black, white, black]],
    ];
    for (const [what, tracks, want] of cases) {
      const { frames: [frame] } = await draw({ media: MEDIA, tracks, points: quarters });
      frame.colours.forEach((colour, i) => near(colour, want[i], 2, `${what}, quarter ${i + 1}`));
    }
    // Turned a quarter about the middle, the 320 × 180 picture stands 180 wide from x = 70; its top left shows what was bottom left.
    const { frames: [turned] } = await draw({ media: MEDIA, tracks: quads('quarter', { rotation: [90] }), points: [[120, 45], [80, 45], [180, 45], [180, 135], [140, 135], [40, 90]] });
    [blue, blue, red, green, white, black].forEach((want, i) => near(turned.colours[i], want, 2, `turned 90, point ${i + 1}`));
  });

  test('a circle mask of size 0.6 keeps a circle of 0.6 of the shorter side; inverted it cuts it out', async () => {
    // A white frame-filling shape over black: the circle is 108 pixels across about (160, 90).
    const circle = (inverted) => [[clip('shape', `white-${inverted}`, { fill: 'white', mask: { type: 'circle', params: { size: 0.6 }, feather: 0, inverted } })]];
    const points = [[160, 90], [160 + 50, 90], [160, 90 - 50], [160 + 58, 90], [160, 90 + 58], [10, 10]];
    const kept = (await draw({ tracks: circle(false), points })).frames[0].colours.map((c) => c[0]);
    const cut = (await draw({ tracks: circle(true), points })).frames[0].colours.map((c) => c[0]);
    assert.deepEqual(kept.map((v) => v > 250), [true, true, true, false, false, false], `kept: ${kept}`);
    assert.deepEqual(cut.map((v) => v > 250), [false, false, false, true, true, true], `cut out: ${cut}`);
  });

  test('a masked still drawn again from its kept texture looks as it did when drawn whole', async () => {
    // Frame 0 draws the masked layers whole; from frame 1 they are kept in a texture and drawn from it.
    const points = [];
    for (let y = 4; y < 180; y += 11) for (let x = 4; x < 320; x += 13) points.push([x, y]);
    const { frames } = await draw({
      media: MEDIA,
      frames: [0, 1, 2, 3],
      points,
      tracks: [
        [clip('shape', 'disc', { fill: 'white', values: { scale: [0.5, 0.5] }, mask: { type: 'circle', params: { size: 0.6 }, feather: 0, inverted: false } })],
        [clip('media', 'still', { mediaId: 'm-quads', values: { scale: [0.8, 0.8], position: [0.1, 0] }, mask: { type: 'star', params: { size: 0.9 }, feather: 200, inverted: false } })],
        [clip('media', 'video', { mediaId: 'm-video' })],
      ],
    });
    assert.deepEqual(frames.map((f) => f.drawn), Array(4).fill(['video', 'still', 'disc']));
    for (const later of frames.slice(2)) {
      const off = later.colours.map((c, i) => Math.max(...c.map((v, k) => Math.abs(v - frames[0].colours[i][k])))).reduce((a, b) => Math.max(a, b), 0);
      assert.ok(off <= 2, `a kept frame differs from the first by ${off}`);
    }
  });

  test('each blend mode gives its formula\'s colour over what lies beneath', async () => {
    const modes = Object.keys(BLENDS);
    const back = [0x40, 0x80, 0xc0];
    const front = [0xf5, 0xb8, 0x41]; // the "accent" fill
    const { frames } = await draw({
      size: [64, 36],
      background: { kind: 'colour', colour: '#4080c0' },
      tracks: [modes.map((blend, i) => clip('shape', `blend-${blend}`, { start: i, duration: 1, fill: 'accent', blend }))],
      frames: modes.map((_, i) => i),
      points: [[32, 18]],
    });
    modes.forEach((mode, i) => {
      const want = BLENDS[mode](back.map((v) => v / 255), front.map((v) => v / 255)).map((v) => Math.round(Math.min(1, Math.max(0, v)) * 255));
      near(frames[i].colours[0], [...want, 255], 3, mode);
      assert.deepEqual(frames[i].problems, [], mode);
    });
  });

  test('a blend filter reads what lies beneath it at its own place, upright', async () => {
    // Difference over the four quadrants (red, green / blue, white), by a shape covering the middle quarter.
    const { frames: [frame] } = await draw({
      media: MEDIA,
      tracks: [
        [clip('shape', 'front', { fill: 'accent', blend: 'difference', values: { scale: [0.5, 0.5] } })],
        [clip('media', 'quads', { mediaId: 'm-quads' })],
      ],
      points: [[100, 60], [220, 60], [100, 120], [220, 120], [20, 20], [300, 160]],
    });
    assert.deepEqual(frame.problems, []);
    const front = [0xf5, 0xb8, 0x41];
    const quadrants = [[255, 0, 0], [0, 255, 0], [0, 0, 255], [255, 255, 255]];
    quadrants.forEach((back, i) => near(frame.colours[i], [...back.map((b, c) => Math.abs(b - front[c])), 255], 3, `quadrant ${i} under the shape`));
    near(frame.colours[4], [255, 0, 0, 255], 3, 'red left alone outside the shape');
    near(frame.colours[5], [255, 255, 255, 255], 3, 'white left alone outside the shape');
  });

  test('layers with only placement, opacity and a blend, drawn straight into the frame, look as they do through the blend filter', async () => {
    const ADVANCED = ['overlay', 'darken', 'lighten', 'colour-dodge', 'colour-burn', 'hard-light', 'soft-light', 'difference', 'exclusion', 'hue', 'saturation', 'colour', 'luminosity'];
    const circle = { type: 'circle', params: { size: 0.6 }, feather: 0, inverted: false };
    const beneath = [[clip('media', 'quads', { mediaId: 'm-quads' })], [clip('media', 'video', { mediaId: 'm-video' })]];
    // Each blend on a turned, see-through rectangle, an ellipse and a still picture over a picture and a video.
    const layers = (blend) => [
      [clip('shape', `box-${blend}`, { fill: 'accent', blend, values: { scale: [0.5, 0.4], rotation: [20], opacity: [0.7], position: [0.1, -0.05] } })],
      [clip('shape', `disc-${blend}`, { fill: 'teal', shape: 'ellipse', blend, values: { scale: [0.6, 0.6], position: [-0.2, 0.1] } })],
      [clip('media', `still-${blend}`, { mediaId: 'm-quads', blend, values: { scale: [0.4, 0.4], position: [0.25, 0.2], crop: [0.1, 0, 0, 0.2] } })],
      ...beneath,
    ];
    const cases = [
      ...ADVANCED.map((blend) => ({ what: blend, tracks: layers(blend), straight: 3 })),
      // The benchmark's composition: a frame-filling shape in overlay over a masked still and a video.
      { what: 'the benchmark composition', straight: 1, tracks: [
        [clip('shape', 'shape', { fill: 'accent', blend: 'overlay' })],
        [clip('media', 'picture', { mediaId: 'm-quads', values: { scale: [0.5, 0.5] }, mask: circle })],
        [clip('media', 'video', { mediaId: 'm-video' })],
      ] },
      // At a preview's lower resolution, and letterboxed in an export's output frame.
      { what: 'overlay at half resolution', tracks: layers('overlay'), straight: 3, options: { resolution: 0.5 } },
      { what: 'soft light letterboxed', tracks: layers('soft-light'), straight: 3, options: { output: { width: 200, height: 200, x: 10, y: 43, scaleX: 0.5625, scaleY: 0.5625 } } },
      // A mask or an effect keeps the blend filter.
      { what: 'two masked layers and an inverted one', straight: 0, tracks: [
        [clip('shape', 'masked', { fill: 'accent', blend: 'overlay', mask: circle })],
        [clip('shape', 'inverted', { fill: 'blue', blend: 'difference', effects: [{ id: 'fx-1', type: 'invert', enabled: true, params: {} }] })],
        [clip('media', 'starred', { mediaId: 'm-quads', blend: 'hue', mask: { type: 'star', params: { size: 0.9 }, feather: 200, inverted: false } })],
        ...beneath,
      ] },
    ];
    // Within 2 levels everywhere but a few pixels along the ellipse's edge, which the filter draws as a polygon.
    for (const { what, tracks, straight, options = {} } of cases) {
      const result = await page.evaluate(async ({ tracks, options }) => {
        const { documents: d, compareDirect } = globalThis.__render;
        const make = { media: d.newMediaClip, shape: d.newShapeClip };
        const sequence = d.newSequence('s', { width: 320, height: 180, tracks: tracks.map((clips, i) => ({ ...d.newTrack(`t${i}`, 'video'), clips: clips.map(({ kind, ...fields }) => make[kind](fields)) })) });
        const media = [
          { id: 'm-video', path: 'media/green.mp4', kind: 'video', durationSeconds: 1 },
          { id: 'm-quads', path: 'media/quads.png', kind: 'image', durationSeconds: null },
        ];
        return compareDirect(d.newProject('p', { media, sequences: [sequence] }), 's', [0, 5], 2, options);
      }, { tracks, options });
      for (const [i, frame] of result.entries()) {
        assert.deepEqual(frame.problems, [], what);
        assert.deepEqual(frame.drawn[0], frame.drawn[1], what);
        assert.equal(frame.straight[1].length, 0, `${what}: nothing is drawn straight when asked not to`);
        assert.equal(frame.straight[0].length, straight, `${what}: layers drawn straight ${JSON.stringify(frame.straight[0])}`);
        assert.ok(frame.over <= frame.pixels / 500, `${what}, frame ${i}: ${frame.over} of ${frame.pixels} pixels differ by more than 2 (at most ${frame.worst})`);
      }
    }
  });

  test('the background colour and its alpha show beneath everything', async () => {
    const colours = [['#ff000080', [128, 0, 0, 255]], ['#00ff0000', [0, 0, 0, 255]], ['#2060A0', [0x20, 0x60, 0xa0, 255]], ['teal', [0, 0, 0, 255]]];
    for (const [colour, want] of colours) {
      const { frames: [frame] } = await draw({ size: [64, 36], background: { kind: 'colour', colour }, tracks: [[clip('shape', 'small', { fill: 'white', values: { scale: [0.25, 0.25] } })]], points: [[2, 2], [32, 18]] });
      near(frame.colours[0], want, 1, `background ${colour}`);
      near(frame.colours[1], [255, 255, 255, 255], 0, `the shape over ${colour}`);
    }
  });

  test('an adjustment layer changes only what lies beneath it', async () => {
    const invert = [{ id: 'fx-1', type: 'invert', enabled: true, params: { amount: 1 } }];
    const { frames: [frame] } = await draw({
      background: { kind: 'colour', colour: '#204060' },
      tracks: [
        [clip('shape', 'above', { fill: 'blue', values: { scale: [0.25, 0.25] } })],
        [clip('adjustment', 'adjust', { effects: invert })],
        [clip('shape', 'beneath', { fill: 'white', values: { scale: [0.5, 1] } })],
      ],
      points: [[160, 90], [100, 20], [20, 20]],
    });
    assert.deepEqual(frame.drawn, ['beneath', 'adjust', 'above']);
    near(frame.colours[0], [0x00, 0x90, 0xff, 255], 1, 'the shape above is left as it is');
    near(frame.colours[1], [0, 0, 0, 255], 1, 'the white shape beneath is inverted');
    near(frame.colours[2], [0xff - 0x20, 0xff - 0x40, 0xff - 0x60, 255], 1, 'the background beneath is inverted');
  });

  test('a vignette adjustment over the whole frame draws as the same vignette on the picture beneath', async () => {
    const vignette = (amount) => [{ id: 'fx-v', type: 'vignette', enabled: true, params: { amount } }];
    const points = [2, 40, 100, 159, 200, 280, 317].flatMap((x) => [2, 30, 89, 120, 177].map((y) => [x, y]));
    const still = (extra = {}) => [clip('media', 'still', { mediaId: 'm-quads', ...extra })];
    const frameOf = async (tracks) => {
      const { frames: [frame] } = await draw({ media: MEDIA, tracks, points });
      assert.deepEqual(frame.problems, []);
      return frame;
    };
    const plain = await frameOf([still()]);
    for (const amount of [0.12, 0.6, 1]) {
      const shaded = await frameOf([[clip('adjustment', 'adjust', { effects: vignette(amount) })], still()]);
      const filtered = await frameOf([still({ effects: vignette(amount) })]);
      assert.deepEqual(shaded.drawn, ['still', 'adjust']);
      shaded.colours.forEach((colour, i) => near(colour, filtered.colours[i], 2, `amount ${amount} at ${points[i]}`));
      assert.ok(plain.colours[0][0] - shaded.colours[0][0] > 20 * amount, `the corner is darkened at amount ${amount}: ${shaded.colours[0]}`);
    }
    const unchanged = await frameOf([[clip('adjustment', 'adjust', { effects: vignette(0) })], still()]);
    unchanged.colours.forEach((colour, i) => near(colour, plain.colours[i], 0, `amount 0 at ${points[i]}`));
  });

  test('a decoded frame drawn from its planes matches the frame uploaded whole (WebGL), whole, at half size, cropped and turned', async () => {
    for (const view of PLANE_VIEWS) {
      const result = await page.evaluate(planesAgainstUpload, view);
      assert.equal(result.renderer, 'webgl');
      assertPlanesMatch(result, view);
    }
  });

  test('every effect program compiles in WebGL2', async () => {
    const failures = await page.evaluate(() => {
      const { EFFECT_DEFINITIONS, glFragment } = globalThis.__render;
      const gl = new OffscreenCanvas(4, 4).getContext('webgl2');
      const out = [];
      for (const definition of EFFECT_DEFINITIONS) {
        const shader = gl.createShader(gl.FRAGMENT_SHADER);
        gl.shaderSource(shader, `#version 300 es\nprecision highp float;\n${glFragment(definition)}`);
        gl.compileShader(shader);
        if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) out.push(`${definition.key}: ${gl.getShaderInfoLog(shader)}`);
        gl.deleteShader(shader);
      }
      return { out, count: EFFECT_DEFINITIONS.length };
    });
    assert.ok(failures.count > 0);
    assert.deepEqual(failures.out, []);
  });

  test('bad input is reported once and the other layers still draw', async () => {
    const { frames } = await draw({
      media: [...MEDIA, { id: 'm-gone', path: 'media/gone.png', kind: 'image', durationSeconds: null }],
      tracks: [
        [clip('shape', 'odd', { fill: 'white', values: { scale: [0.25, 0.25] }, blend: 'sparkly', effects: [{ id: 'fx-1', type: 'no-such-effect', enabled: true, params: {} }] })],
        [clip('generator', 'huge', { scene: { studio: 'stickman', payload: { width: 100000, height: 50 } } })],
        [clip('media', 'missing', { mediaId: 'm-gone' })],
        [clip('shape', 'floor', { fill: 'red' })],
      ],
      frames: [0, 1, 2],
      points: [[160, 90], [10, 10]],
    });
    assert.deepEqual(frames[0].problems.sort(), [
      'A Stickman Studio scene of 100000 × 50 pixels cannot be drawn (at most 8192 a side), so its clip shows nothing.',
      "A clip's picture could not be read (could not read media/gone.png: No such file or directory (os error 2)), so the clip is left out.",
      'An effect of the unknown type "no-such-effect" is left out.',
      'The blend mode "sparkly" is not known, so its clip is drawn normally.',
    ].sort());
    assert.deepEqual(frames[1].problems, []);
    assert.deepEqual(frames[2].problems, []);
    for (const frame of frames) {
      assert.deepEqual(frame.drawn, ['floor', 'odd']);
      near(frame.colours[0], [255, 255, 255, 255], 0, 'the shape with a bad effect and blend, drawn plainly');
      near(frame.colours[1], [0xe5, 0x48, 0x4d, 255], 0, 'the shape beneath');
    }
  });
});

describe('the compositor on WebGPU', () => {
  let browser, openPage, page;

  before(async () => {
    ({ browser, openPage } = await webGpuBrowser());
    page = await openPage(renderScript);
  });

  after(async () => browser?.close());

  test('a decoded frame drawn from its planes matches the frame uploaded whole (WebGPU), whole, at half size, cropped and turned', async () => {
    for (const view of PLANE_VIEWS) {
      const result = await page.evaluate(planesAgainstUpload, view);
      assert.equal(result.renderer, 'webgpu');
      assertPlanesMatch(result, view);
    }
  });

  test('every effect program compiles in WGSL, and a frame draws with WebGPU', async () => {
    const result = await page.evaluate(async () => {
      const { Compositor } = globalThis.__render;
      const compositor = await Compositor.create({ width: 64, height: 36 });
      const shape = {
        clipId: 'box', trackId: 't', kind: 'shape', shape: 'rectangle', fill: 'blue', local: 0, time: 0, mask: null, blend: 'normal', wipe: null,
        transition: null, mix: null, effects: [{ id: 'fx-1', type: 'invert', enabled: true, params: {} }],
        transform: { x: 0, y: 0, scaleX: 0.5, scaleY: 0.5, rotation: 0, opacity: 1, crop: [0, 0, 0, 0] },
      };
      compositor.render([shape], new Map(), { kind: 'colour', colour: '#ff000080' });
      const image = await compositor.snapshot();
      const at = (x, y) => Array.from(image.data.slice((y * 64 + x) * 4, (y * 64 + x) * 4 + 4));
      const described = compositor.describe();
      compositor.destroy();
      return { described, centre: at(32, 18), corner: at(1, 1) };
    });
    // The programs are compiled on a device of their own, in a page of their own.
    const other = await openPage(renderScript);
    const compiled = await other.evaluate(async () => {
      const { EFFECT_DEFINITIONS, wgslModule } = globalThis.__render;
      const adapter = await navigator.gpu.requestAdapter();
      const device = await adapter.requestDevice();
      const failures = [];
      for (const definition of EFFECT_DEFINITIONS) {
        const module = device.createShaderModule({ code: wgslModule(definition) });
        const errors = (await module.getCompilationInfo()).messages.filter((m) => m.type === 'error');
        if (errors.length > 0) failures.push(`${definition.key}: ${errors.map((e) => `${e.lineNum}: ${e.message}`).join('; ')}`);
      }
      return { failures, count: EFFECT_DEFINITIONS.length };
    });
    await other.close();
    assert.ok(compiled.count > 0);
    assert.deepEqual(compiled.failures, []);
    assert.deepEqual({ renderer: result.described.renderer, webgl2: result.described.webgl2 }, { renderer: 'webgpu', webgl2: false });
    near(result.centre, [0xff, 0xff - 0x90, 0, 255], 1, 'the inverted blue shape');
    near(result.corner, [128, 0, 0, 255], 1, 'half-red background');
  });
});

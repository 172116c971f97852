// Effects, colour filters and their bad input drawn by the real compositor in the program's page, read
// back as pixels: each family's defining property, the filter tables at known colours, and stored
// values that are out of range, of the wrong type or doubled.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startPageProject } from '../lib/page-project.mjs';

function near(actual, expected, tolerance, what) {
  const off = expected.some((v, i) => Math.abs(v - actual[i]) > tolerance);
  assert.ok(!off, `${what}: ${JSON.stringify(actual)} is not within ${tolerance} of ${JSON.stringify(expected)}`);
}

// The test picture, 320 × 180: across the top red, yellow, green, blue; across the bottom white, grey, black, cyan.
const TOP = [[255, 0, 0], [255, 255, 0], [0, 255, 0], [0, 0, 255]];
const BOTTOM = [[255, 255, 255], [128, 128, 128], [0, 0, 0], [0, 255, 255]];
const hex = (rgb) => rgb.map((v) => v.toString(16).padStart(2, '0')).join('');

describe('effects drawn by the compositor', () => {
  let opened, page;

  async function draw({ size = [320, 180], tracks, frames = [0], points }) {
    return page.evaluate(async ({ size, tracks, frames, points }) => {
      const { documents: d, sampleFrames } = globalThis.__render;
      const make = { media: d.newMediaClip, shape: d.newShapeClip, adjustment: d.newAdjustmentClip };
      const sequence = d.newSequence('s', {
        width: size[0], height: size[1], background: { kind: 'colour', colour: '#000000' },
        tracks: tracks.map((clips, i) => ({ ...d.newTrack(`t${i}`, 'video'), clips: clips.map(({ kind, ...fields }) => make[kind](fields)) })),
      });
      const media = [{ id: 'm-bands', path: 'media/bands.png', kind: 'image', durationSeconds: null }];
      return sampleFrames(d.newProject('p', { media, sequences: [sequence] }), 's', frames, points);
    }, { size, tracks, frames, points });
  }
  const fx = (type, params = {}, id = 'fx-1') => ({ id, type, enabled: true, params });
  const bands = (effects, id = 'bands') => [[{ kind: 'media', id, mediaId: 'm-bands', start: 0, duration: 30, effects }]];
  const shape = (id, fill, effects = [], extra = {}) => ({ kind: 'shape', id, fill, start: 0, duration: 30, effects, ...extra });

  before(async () => {
    const inputs = [...TOP, ...BOTTOM].flatMap((rgb) => ['-f', 'lavfi', '-i', `color=c=0x${hex(rgb)}:s=80x90,format=rgb24`]);
    const bands = [...inputs, '-filter_complex', 'xstack=inputs=8:layout=0_0|80_0|160_0|240_0|0_90|80_90|160_90|240_90', '-frames:v', '1'];
    opened = await startPageProject({ entry: 'renderEntry.ts', project: 'Effects', media: { 'bands.png': bands } });
    page = opened.page;
  });

  after(() => opened?.close());

  test('every effect draws through the scene library\'s own program path', async () => {
    // One frame a clip: a white shape over the blue-grey background with one effect; its middle never
    // shows the bare background (a program the library cannot initialise leaves the clip out).
    const keys = await page.evaluate(() => globalThis.__render.EFFECT_DEFINITIONS.map((d) => d.key));
    const { frames } = await page.evaluate(async ({ keys }) => {
      const { documents: d, sampleFrames } = globalThis.__render;
      const clips = keys.map((type, i) => d.newShapeClip({ id: `with-${type}`, fill: 'white', start: i, duration: 1, values: { scale: [0.5, 0.5] }, effects: [{ id: 'fx-1', type, enabled: true, params: {} }] }));
      const sequence = d.newSequence('s', { width: 160, height: 90, background: { kind: 'colour', colour: '#204060' }, tracks: [{ ...d.newTrack('t', 'video'), clips }] });
      return sampleFrames(d.newProject('p', { sequences: [sequence] }), 's', keys.map((_, i) => i), [[80, 45]]);
    }, { keys });
    assert.equal(frames.length, 97);
    const bare = keys.filter((_, i) => frames[i].colours[0].join(' ') === '32 64 96 255' || frames[i].problems.length > 0);
    assert.deepEqual(bare, []);
  });

  test('split screen "Two across" shows the middle half twice; "Three by three" the whole picture nine times', async () => {
    const across = await draw({ tracks: bands([fx('split-screen', { layout: '2' })]), points: [[40, 45], [120, 45], [200, 45], [280, 45], [40, 135], [280, 135]] });
    [TOP[1], TOP[2], TOP[1], TOP[2], BOTTOM[1], BOTTOM[2]].forEach((want, i) => near(across.frames[0].colours[i], [...want, 255], 2, `two across, point ${i + 1}`));
    // Each 106 × 60 cell holds the picture whole: its red top-left and cyan bottom-right corners.
    const nine = await draw({ tracks: bands([fx('split-screen', { layout: '9' })]), points: [[5, 5], [100, 55], [111, 65], [313, 175]] });
    [TOP[0], BOTTOM[3], TOP[0], BOTTOM[3]].forEach((want, i) => near(nine.frames[0].colours[i], [...want, 255], 2, `three by three, point ${i + 1}`));
  });

  test('mirror "Four ways" mirrors the top-left quarter into every quarter; "Left on right" the left half', async () => {
    // Across the top-left quarter: red then yellow. Mirrored, the right side reads yellow then red; below, the same.
    const points = [[40, 45], [120, 45], [200, 45], [280, 45], [40, 135], [200, 135]];
    const four = await draw({ tracks: bands([fx('mirror', { side: 'four' })]), points });
    [TOP[0], TOP[1], TOP[1], TOP[0], TOP[0], TOP[1]].forEach((want, i) => near(four.frames[0].colours[i], [...want, 255], 2, `four ways, point ${i + 1}`));
    const left = await draw({ tracks: bands([fx('mirror', { side: 'left' })]), points });
    [TOP[0], TOP[1], TOP[1], TOP[0], BOTTOM[0], BOTTOM[1]].forEach((want, i) => near(left.frames[0].colours[i], [...want, 255], 2, `left on right, point ${i + 1}`));
  });

  test('colour splash keeps a red object and turns a green background grey', async () => {
    const { frames: [frame] } = await draw({
      tracks: [[{ kind: 'adjustment', id: 'splash', start: 0, duration: 30, effects: [fx('colour-splash', { hue: 0, width: 30 })] }],
        [shape('apple', 'red', [], { values: { scale: [0.5, 0.5] } })], [shape('grass', 'green')]],
      points: [[160, 90], [10, 10]],
    });
    near(frame.colours[0], [0xe5, 0x48, 0x4d, 255], 1, 'the red shape');
    const grey = Math.round(0.2126 * 0x30 + 0.7152 * 0xa4 + 0.0722 * 0x6c);
    near(frame.colours[1], [grey, grey, grey, 255], 2, 'the green background');
  });

  test('effects that should change nothing: identity curves, a vignette, grain and film grain at amount 0', async () => {
    const points = [[2, 2], [120, 45], [318, 178], [200, 135]];
    const want = [TOP[0], TOP[1], BOTTOM[3], BOTTOM[2]];
    const identity = { red: '0,0 1,1', green: '0,0 1,1', blue: '0,0 1,1', master: '0,0 1,1', strength: 1 };
    const cases = [
      ['curves through (0, 0) and (1, 1)', [fx('curves', identity)]],
      ['vignette at amount 0', [fx('vignette', { amount: 0 })]],
      ['grain at amount 0', [fx('noise', { amount: 0 })]],
      ['film grain at amount 0', [fx('grain', { amount: 0 })]],
    ];
    for (const [what, effects] of cases) {
      const { frames } = await draw({ tracks: bands(effects, what.replace(/\W+/g, '-')), frames: [0, 1], points });
      for (const frame of frames) frame.colours.forEach((c, i) => near(c, [...want[i], 255], 1, `${what}, point ${i + 1}`));
      assert.deepEqual(frames[0].problems, [], what);
    }
    // The same effects with their amounts up do change the picture.
    const { frames: [dark] } = await draw({ tracks: bands([fx('vignette', { amount: 1 })]), points });
    assert.ok(dark.colours[0][0] < 200, `the vignette darkens the corner: ${dark.colours[0]}`);
  });

  test('letterbox "Vertical 9 : 16" keeps a centred upright strip and fills the sides with the bar colour', async () => {
    // The strip is 180 × 9 / 16 = 101 pixels wide about x = 160.
    const { frames: [frame] } = await draw({ tracks: bands([fx('letterbox', { shape: 'vertical', colour: '#ff00ff' })]), points: [[30, 45], [150, 45], [170, 135], [290, 135]] });
    [[255, 0, 255], TOP[1], BOTTOM[2], [255, 0, 255]].forEach((want, i) => near(frame.colours[i], [...want, 255], 2, `point ${i + 1}`));
  });

  test('a filter looks every pixel up in its baked table', async () => {
    const filter = (look, strength = 1, id = 'fx-1') => fx('filter', { look, strength }, id);
    const { frames: [frame] } = await draw({
      tracks: [[shape('light', 'white', [filter('f-indigo-and-gold-duotone')], { values: { scale: [0.5, 0.5] } })], [shape('dark', 'black', [filter('f-indigo-and-gold-duotone')])]],
      points: [[160, 90], [10, 10]],
    });
    near(frame.colours[0], [0xf2, 0xc9, 0x4c, 255], 1, 'white takes the duotone\'s light colour');
    near(frame.colours[1], [0x24, 0x1a, 0x5c, 255], 1, 'black takes its dark colour');
    // bw-classic gives greys; at strength 0 the picture is left as it is.
    const { frames: [bw] } = await draw({ tracks: bands([filter('bw-classic')]), points: [[40, 45], [200, 45]] });
    for (const c of bw.colours) assert.ok(Math.abs(c[0] - c[1]) <= 1 && Math.abs(c[1] - c[2]) <= 1, `grey: ${c}`);
    const { frames: [off] } = await draw({ tracks: bands([filter('bw-classic', 0)]), points: [[40, 45]] });
    near(off.colours[0], [...TOP[0], 255], 1, 'strength 0');
  });

  test('bad stored values: out of range and wrong types fall back, a second filter is left out, and the clip still draws', async () => {
    const { frames: [frame] } = await draw({
      tracks: bands([
        fx('filter', { look: 'bw-classic', strength: 'full' }, 'fx-1'),
        fx('filter', { look: 'f-indigo-and-gold-duotone' }, 'fx-2'),
        fx('split-screen', { layout: 7 }, 'fx-3'),
        fx('vignette', { amount: 99 }, 'fx-4'),
        fx('posterise', { levels: true }, 'fx-5'),
      ]),
      points: [[80, 45], [160, 90], [1, 1]],
    });
    assert.deepEqual(frame.problems, []);
    assert.deepEqual(frame.drawn, ['bands']);
    // Two by two (the default) at full strength grey: the middle of each copy is the picture's middle,
    // posterised (levels clamped to 2) to black or white; the corner is darkened by the clamped vignette.
    const [copy, centre, corner] = frame.colours;
    for (const c of [copy, centre]) assert.ok(c[0] === c[1] && c[1] === c[2], `grey, not gold: ${c}`);
    assert.ok(corner[0] < 30, `the corner under a vignette of amount 1: ${corner}`);
  });
});

// Transitions in the compositor in the real program's page, reading real pixels back: a dissolve at a
// cut's middle frame, a shader family against a dissolve, the simple types, a shader transition at a
// free edge over the background, fallbacks for unknown types, and every family's program compiled.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { startPageProject } from '../lib/page-project.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { webGpuBrowser } from '../lib/webgpu.mjs';

const renderScript = pageScript('renderEntry.ts');

function near(actual, expected, tolerance, what) {
  const off = expected.some((v, i) => Math.abs(v - actual[i]) > tolerance);
  assert.ok(!off, `${what}: ${JSON.stringify(actual)} is not within ${tolerance} of ${JSON.stringify(expected)}`);
}

const WHITE = [255, 255, 255, 255];
const BLUE = [0x00, 0x90, 0xff, 255];
const BLACK = [0, 0, 0, 255];
const HALF = [128, 200, 255, 255]; // white and blue mixed half and half

// Two frame-filling shapes touching at frame 30: white, then blue with a 9-frame transition in, so the
// span is frames 30 to 38 and frame 34 is its middle (progress 5 / 10).
const MIDDLE = 34;
const pair = (inType, outType = null) => [[
  { kind: 'shape', id: 'out', start: 0, duration: 30, fill: 'white', transitionOut: outType === null ? null : { type: outType, duration: 10, params: {} } },
  { kind: 'shape', id: 'in', start: 30, duration: 30, fill: 'blue', transitionIn: inType === null ? null : { type: inType, duration: 9, params: {} } },
]];

describe('transitions', () => {
  let opened, page;

  async function draw({ size = [320, 180], tracks, background = { kind: 'colour', colour: '#000000' }, frames, points }) {
    return page.evaluate(async ({ size, tracks, background, frames, points }) => {
      const { documents: d, sampleFrames } = globalThis.__render;
      const sequence = d.newSequence('s', {
        width: size[0],
        height: size[1],
        background,
        tracks: tracks.map((clips, i) => ({ ...d.newTrack(`t${i}`, 'video'), clips: clips.map(({ kind, ...fields }) => d.newShapeClip(fields)) })),
      });
      const project = d.newProject('p', { media: [], sequences: [sequence] });
      return sampleFrames(project, 's', frames, points);
    }, { size, tracks, background, frames, points });
  }

  before(async () => {
    opened = await startPageProject({ script: renderScript, project: 'Transitions' });
    page = opened.page;
  });

  after(() => opened?.close());

  test('a dissolve, simple or shader, shows the half mix at the cut\'s middle frame and each side outside the span', async () => {
    for (const type of ['dissolve', 'cut-dissolve']) {
      const { frames } = await draw({ tracks: pair(type), frames: [29, MIDDLE, 39], points: [[160, 90], [10, 170]] });
      near(frames[0].colours[0], WHITE, 1, `${type} before the span`);
      near(frames[1].colours[0], HALF, 3, `${type} at the middle frame`);
      near(frames[1].colours[1], HALF, 3, `${type} at the middle frame, in a corner`);
      near(frames[2].colours[0], BLUE, 1, `${type} after the span`);
      assert.deepEqual(frames[1].drawn, ['out', 'in'], type);
      assert.deepEqual(frames[1].problems, [], type);
    }
  });

  test('shader families draw differently from a dissolve', async () => {
    const left = [40, 90], right = [280, 90];
    // A hard wipe to the right at half way: the incoming picture holds the left half.
    const wipe = (await draw({ tracks: pair('cut-wipe-right-hard'), frames: [MIDDLE], points: [left, right] })).frames[0];
    near(wipe.colours[0], BLUE, 2, 'the wipe\'s left half');
    near(wipe.colours[1], WHITE, 2, 'the wipe\'s right half');
    // Through black at half way is the colour itself.
    const through = (await draw({ tracks: pair('cut-through-black'), frames: [MIDDLE], points: [left, right] })).frames[0];
    near(through.colours[0], BLACK, 2, 'through black at half way');
  });

  test('simple transitions move, reveal and tint their layers', async () => {
    const left = [40, 90], right = [280, 90], centre = [160, 90];
    const cases = [
      // The incoming is revealed from the left edge up to half the frame.
      ['wipe-right', [left, right], [BLUE, WHITE]],
      // The incoming shows from 1 − p to the right edge.
      ['wipe-left', [left, right], [WHITE, BLUE]],
      // The incoming slides in from the right, half way; the outgoing slides out to the left.
      ['slide-left', [left, right], [WHITE, BLUE]],
      // A disc of half the half-diagonal (92 pixels) about the centre.
      ['circle', [centre, [10, 10]], [BLUE, WHITE]],
      // At half way the incoming is showing, tinted fully black.
      ['dip-black', [centre, left], [BLACK, BLACK]],
      ['dip-white', [centre, left], [WHITE, WHITE]],
    ];
    for (const [type, points, want] of cases) {
      const { frames: [frame] } = await draw({ tracks: pair(type), frames: [MIDDLE], points });
      want.forEach((colour, i) => near(frame.colours[i], colour, 3, `${type}, point ${i + 1}`));
      assert.deepEqual(frame.problems, [], type);
    }
  });

  test('a shader transition at a clip\'s free start mixes in from the background', async () => {
    const tracks = [[{ kind: 'shape', id: 'alone', start: 0, duration: 30, fill: 'white', transitionIn: { type: 'cut-dissolve', duration: 9, params: {} } }]];
    // Showing (t + 1) / 10: frame 4 is half way between the black background and white.
    const { frames } = await draw({ tracks, frames: [4, 12], points: [[160, 90]] });
    near(frames[0].colours[0], [128, 128, 128, 255], 3, 'half way in');
    near(frames[1].colours[0], WHITE, 1, 'after the edge');
  });

  test('an uncatalogued transition falls back: the outgoing clip\'s runs across the cut', async () => {
    // The incoming clip's "no-such" is not catalogued, so the outgoing's wipe runs; the span still counts
    // both durations, frames 20 to 38, and frame 29 is its middle (progress 10 / 20).
    const { frames } = await draw({ tracks: pair('no-such', 'cut-wipe-right-hard'), frames: [29, 39], points: [[40, 90], [280, 90]] });
    near(frames[0].colours[0], BLUE, 2, 'the wipe at half way, left');
    near(frames[0].colours[1], WHITE, 2, 'the wipe at half way, right');
    near(frames[1].colours[1], BLUE, 2, 'after the span');
  });

  test('every shader family and the transition filter compile in WebGL2; the compositor readies each family', async () => {
    // The scene library reports a program it cannot build on the console and draws nothing with it.
    const complaints = [];
    const listen = (message) => {
      if (message.type() === 'error') complaints.push(message.text().slice(0, 300));
    };
    page.on('console', listen);
    const result = await page.evaluate(async () => {
      const { Compositor, FAMILY_COUNT, glCutFragment, TRANSITION_FILTER_GL } = globalThis.__render;
      const gl = new OffscreenCanvas(4, 4).getContext('webgl2');
      const failed = [];
      const sources = [...Array.from({ length: FAMILY_COUNT }, (_, f) => [`family ${f}`, glCutFragment(f)]), ['the transition filter', TRANSITION_FILTER_GL]];
      for (const [name, source] of sources) {
        const shader = gl.createShader(gl.FRAGMENT_SHADER);
        gl.shaderSource(shader, `#version 300 es\nprecision highp float;\n${source}`);
        gl.compileShader(shader);
        if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) failed.push(`${name}: ${gl.getShaderInfoLog(shader)}`);
        gl.deleteShader(shader);
      }
      const compositor = await Compositor.create({ width: 32, height: 18 });
      const prepared = [];
      try {
        for (let family = 0; family < FAMILY_COUNT; family += 1) {
          compositor.prepareCut(family);
          if (compositor.cutPrepared(family)) prepared.push(family);
        }
      } finally {
        compositor.destroy();
      }
      return { failed, prepared: prepared.length, count: FAMILY_COUNT };
    });
    page.off('console', listen);
    assert.equal(result.count, 45);
    assert.deepEqual(result.failed, []);
    assert.equal(result.prepared, 45);
    assert.deepEqual(complaints, []);
  });
});

describe('transitions on WebGPU', () => {
  let browser, page;

  before(async () => {
    let openPage;
    ({ browser, openPage } = await webGpuBrowser());
    page = await openPage(renderScript);
  });

  after(async () => browser?.close());

  test('every family and the transition filter compile in WGSL', async () => {
    const result = await page.evaluate(async () => {
      const { FAMILY_COUNT, wgslCutModule, TRANSITION_FILTER_WGSL } = globalThis.__render;
      const adapter = await navigator.gpu.requestAdapter();
      const device = await adapter.requestDevice();
      const failures = [];
      const sources = [...Array.from({ length: FAMILY_COUNT }, (_, f) => [`family ${f}`, wgslCutModule(f)]), ['the transition filter', TRANSITION_FILTER_WGSL]];
      for (const [name, code] of sources) {
        const module = device.createShaderModule({ code });
        const errors = (await module.getCompilationInfo()).messages.filter((m) => m.type === 'error');
        if (errors.length > 0) failures.push(`${name}: ${errors.map((e) => `${e.lineNum}: ${e.message}`).join('; ')}`);
      }
      return { failures, count: sources.length };
    });
    assert.equal(result.count, 46);
    assert.deepEqual(result.failures, []);
  });
});

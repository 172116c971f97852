// The whiteboard's board styles, drawing library and element drawing in the real program's page: every board
// style drawn and read back, pictograms from the tabler.json.gz the program serves drawn by name, and a scene
// laid out and lettered with the page's canvas fonts.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { startPageProject } from '../lib/page-project.mjs';

const script = pageScript('whiteboardEntry.ts');

describe('whiteboard', () => {
  let started, page;

  before(async () => {
    started = await startPageProject({ script });
    ({ page } = started);
  });

  after(async () => {
    await started?.close();
  });

  test('boardBackground draws all 14 styles; read back, each is its surface colour with its decoration', async () => {
    const boards = await page.evaluate(() => {
      const wb = globalThis.__whiteboard;
      const w = 320;
      const h = 180;
      const canvas = wb.drawBoards(w, h);
      const ctx = canvas.getContext('2d');
      return wb.BOARD_STYLE_KEYS.map((key, i) => {
        const ox = (i % 4) * w;
        const oy = Math.floor(i / 4) * h;
        const px = (x, y) => Array.from(ctx.getImageData(ox + x, oy + y, 1, 1).data.slice(0, 3));
        return { key, bg: wb.drawingStyle(key).bg, centre: px(170, 95), corner: px(2, 2), line: px(160, 95) };
      });
    });
    assert.equal(boards.length, 14);
    // The glass board's centre lies in its brightened band (18 levels over the surface).
    for (const b of boards) {
      const expected = b.key === 'glassboard' ? b.bg.map((v) => v + 18) : b.bg;
      const off = b.centre.map((v, c) => Math.abs(v - expected[c]));
      assert.ok(Math.max(...off) < (b.key === 'kraft' ? 40 : 14), `${b.key}: centre ${b.centre} is not near ${expected}`);
    }
    // Grid paper has a line every 16 pixels at this size (x = 160 is one); the corners fall off a little.
    const grid = boards.find((b) => b.key === 'gridpaper');
    assert.ok(grid.line[2] < grid.centre[2] - 3, `grid line ${grid.line} against ${grid.centre}`);
    const white = boards.find((b) => b.key === 'whiteboard');
    assert.ok(white.corner[0] < white.centre[0], `whiteboard corner ${white.corner} against ${white.centre}`);
    await page.screenshot({ path: `${process.env.WHITEBOARD_SHOTS ?? '/tmp'}/whiteboard-boards.png` });
  });

  test('the served pictogram set fills the library: "tb:" and "gen:" names draw, unknown names draw nothing', async () => {
    const drawn = await page.evaluate(async () => {
      const wb = globalThis.__whiteboard;
      await wb.fillTablerSet();
      const names = ['tb:pig-money', 'gen:light-bulb', 'gen:piggy_bank', 'tb:no-such-icon', 'gen:qqqqzzzz'];
      return { size: wb.tablerSet.size, resolved: names.map(wb.drawingName), ink: wb.drawNamed(names, 200) };
    });
    assert.ok(drawn.size > 2000, `the set holds ${drawn.size} pictograms`);
    assert.deepEqual(drawn.resolved.slice(0, 3), ['tb:pig-money', 'tb:bulb', 'tb:pig-money']);
    assert.ok(drawn.ink[0] > 300 && drawn.ink[1] > 300 && drawn.ink[2] > 300, `ink ${drawn.ink}`);
    assert.deepEqual(drawn.ink.slice(3), [0, 0]);
    await page.screenshot({ path: `${process.env.WHITEBOARD_SHOTS ?? '/tmp'}/whiteboard-drawings.png` });
  });
  test('cast figures, built-in scenes and objects draw by name; no such preset, a hostile SVG and unknown names draw nothing', async () => {
    const drawn = await page.evaluate(() => {
      const wb = globalThis.__whiteboard;
      const names = ['cast:doctor', 'cast:woman.wave.joy.left', 'cast:man_suit.point.confident', 'cast:girl.sit.sad', 'cast:chef.hold.surprised.left',
        'cast:police.run.angry', 'cast:hijabi.think.thinking', 'cast:grandpa.jump.happy.left', 'team', 'apple', 'gen:hearts', 'cast:nobody.wave', 'cast:', 'gen:qqqqzzzz'];
      const hostile = '<svg viewBox="0 0 10 10"><script>globalThis.__ran = 1</script><foreignObject><img src="x" onerror="globalThis.__ran = 2"/></foreignObject>' +
        '<image href="x.png" onload="globalThis.__ran = 3"/><use href="#a"/><line x1="0" y1="0" x2="NaN" y2="2em"/></svg>';
      const ink = wb.drawNamed(names, 300);
      // Shown whole in the window for the screenshot, after the pixels were read.
      const shown = document.body.lastElementChild;
      shown.style.width = '100%';
      shown.scrollIntoView();
      return { ink, hostile: wb.svgPolylines(hostile).length, ran: globalThis.__ran ?? null };
    });
    // Eight figures and a scene of three.
    for (const [i, ink] of drawn.ink.slice(0, 9).entries()) assert.ok(ink > 3000, `drawing ${i} has ${ink} ink pixels`);
    // Built-in objects live in a 100 box: drawn in the top-left tenth of a cell, not scaled up.
    assert.ok(drawn.ink[9] > 50 && drawn.ink[10] > 50, `library ink ${drawn.ink.slice(9, 11)}`);
    assert.deepEqual(drawn.ink.slice(11), [0, 0, 0]);
    assert.equal(drawn.hostile, 0);
    assert.equal(drawn.ran, null);
    await page.screenshot({ path: `${process.env.WHITEBOARD_SHOTS ?? '/tmp'}/whiteboard-figures.png` });
  });

  test('a scene lettered with the page fonts: letters traced one by one, ink where the lettering is, fills laid', async () => {
    const scene = await page.evaluate(async () => {
      const wb = globalThis.__whiteboard;
      return wb.letterScene([
        { type: 'title', text: 'Hello whiteboard', underline: true },
        { type: 'text', text: 'Ideas grow when written down', x: 0.1, y: 0.3 },
        { type: 'icon', name: 'apple', x: 0.62, y: 0.28, w: 0.25 },
        { type: 'bubble', text: 'Me too!', x: 0.1, y: 0.55, w: 0.3 },
        { type: 'circle', cx: 0.8, cy: 0.78, r: 0.1, fill: 'series:1' },
      ], 960, 540, 'whiteboard');
    });
    assert.deepEqual(scene.loaded, [true, true, false]);
    assert.notEqual(Math.round(scene.widths[0]), Math.round(scene.widths[1]));
    assert.equal(scene.letterings.length, 3);
    // "Hello whiteboard" has 15 letters; an i's dot and the like may add parts, joined letters take them away.
    assert.ok(scene.letterings[0].marks >= 10 && scene.letterings[0].marks <= 20, `title parts ${scene.letterings[0].marks}`);
    for (const [i, n] of scene.inkIn.entries()) assert.ok(n > 200, `lettering ${i} shows ${n} ink pixels`);
    assert.ok(scene.kinds.filter((k) => k === 'wash').length >= 2, `kinds ${scene.kinds}`);
    await page.screenshot({ path: `${process.env.WHITEBOARD_SHOTS ?? '/tmp'}/whiteboard-lettering.png` });
  });
});

// Whiteboard boards cut from a render plan and drawn by the compositor's generator node, in the preview and
// the export: the pen's reveal, the hand and the transitions, boards drawn alone or in turn, and payloads
// that cannot be read.
const boardScript = pageScript('whiteboardBoardEntry.ts');
const figuresScript = pageScript('whiteboardFiguresEntry.ts');

const BW = 640;
const BH = 360;
const sceneElements = (n) => [
  { type: 'title', text: `Idea number ${n + 1}`, y: 0.08 },
  { type: 'arrow', x1: 0.15, y1: 0.55, x2: 0.55, y2: 0.5 },
  { type: 'circle', cx: 0.75, cy: 0.55, r: 0.14, fill: 'accent' },
  { type: 'text', text: 'drawn stroke by stroke', x: 0.1, y: 0.72 },
  { type: 'icon', name: 'cast:doctor', x: 0.05, y: 0.25, w: 0.2, h: 0.35 },
];
function renderPlan(over = {}) {
  return {
    schema: 'durira.render-py.plan/1', studio: 'whiteboard', width: BW, height: BH, fps: 30, seed: 4, style: 'whiteboard', ink_color: null,
    accent_color: null, pen_style: 'marker', hand_style: 'hand', skin_tone: 'light', sleeve: 'navy', left_handed: false, fill_mode: 'vivid',
    transition: ['erase', 'fade'], camera: 'off', pace: 'fast', entrance: 'lively', handwriting: null, language: 'en', font_path: null,
    total_seconds: null, scenes: [0, 1, 2].map((n) => ({ duration_seconds: 3, elements: sceneElements(n), narration: '' })), ...over,
  };
}

// In the page: boards of a plan as generator clips of one sequence, kept as globalThis.__wbProject.
async function boardSequence(page, plan, extra = []) {
  return page.evaluate(async ({ plan, extra }) => {
    const { documents: d, whiteboardBoards } = globalThis.__board;
    const boards = await whiteboardBoards(plan);
    const clips = boards.map((b, i) => d.newGeneratorClip({ id: `board-${i}`, start: b.from, duration: b.to - b.from, scene: { studio: 'whiteboard', payload: b.payload } }));
    const tracks = [{ ...d.newTrack('boards', 'video'), clips }];
    extra.forEach((payload, i) => {
      const end = boards[boards.length - 1].to;
      tracks.unshift({ ...d.newTrack(`bad-${i}`, 'video'), clips: [d.newGeneratorClip({ id: `bad-${i}`, start: 0, duration: end, scene: { studio: 'whiteboard', payload } })] });
    });
    const sequence = d.newSequence('s', { width: plan.width, height: plan.height, tracks });
    globalThis.__wbSequence = sequence;
    globalThis.__wbProject = d.newProject('p', { media: [], sequences: [sequence] });
    return boards.map((b) => ({ from: b.from, to: b.to, payload: b.payload }));
  }, { plan, extra });
}

// In the page: the given frames drawn in turn by one fresh preview compositor; pixels as base64 RGBA.
async function drawFrames(page, frames) {
  return page.evaluate(async ({ frames }) => {
    const { openFrames } = globalThis.__board;
    const opened = await openFrames(globalThis.__wbProject, 's', { resolution: 1 });
    try {
      const out = [];
      for (const n of frames) {
        const image = await opened.frames.pixels(n);
        let s = '';
        for (let i = 0; i < image.data.length; i += 8192) s += String.fromCharCode(...image.data.subarray(i, i + 8192));
        out.push(btoa(s));
      }
      return { out, problems: opened.frames.takeProblems() };
    } finally {
      await opened.close();
    }
  }, { frames });
}

const pixelsOf = (b64) => Buffer.from(b64, 'base64');
// Pixels whose colour differs by more than `tolerance` levels in any channel.
function differing(a, b, tolerance = 0) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) {
    if (Math.abs(a[i] - b[i]) > tolerance || Math.abs(a[i + 1] - b[i + 1]) > tolerance || Math.abs(a[i + 2] - b[i + 2]) > tolerance) n++;
  }
  return n;
}

describe('whiteboard boards drawn by the compositor', () => {
  let started, page;

  before(async () => {
    started = await startPageProject({ script: boardScript, project: 'Boards' });
    ({ page } = started);
  });

  after(async () => {
    await started?.close();
  });

  test('the pen reveals a board, the hand follows the tip, the board leaves through its transition; shown in the window', async () => {
    const boards = await boardSequence(page, renderPlan());
    assert.deepEqual(boards.map((b) => [b.from, b.to]), [[0, 90], [90, 180], [180, 270]]);
    // Erase at the end of board 1 (frames 90 - trunc(0.62 × 0.75 × 30) = 77 on), fade at the end of board 2.
    const times = [2, 12, 30, 60, 76, 82, 95, 120, 172];
    const drawn = await drawFrames(page, times);
    assert.deepEqual(drawn.problems, []);
    const [, , f30, , f76, f82, f95, f120, f172] = drawn.out.map(pixelsOf);
    assert.ok(differing(f82, f76, 24) > 2000 && differing(f82, f95, 24) > 2000, 'the erase lies between the finished board and the next one');
    assert.ok(differing(f172, f120, 24) > 1000, 'the fade shows');
    // The same boards without a hand: the ink grows frame by frame, and the hand differs only around the tip.
    await boardSequence(page, renderPlan({ hand_style: 'none' }));
    const [b2, b12, b30, b60] = (await drawFrames(page, [2, 12, 30, 60])).out.map(pixelsOf);
    const inkAt = [b12, b30, b60].map((f) => differing(f, b2, 24));
    assert.ok(inkAt[0] < inkAt[1] && inkAt[1] < inkAt[2], `the reveal grows: ${inkAt}`);
    const hand = differing(f30, b30, 8);
    assert.ok(hand > 500 && hand < BW * BH * 0.3, `the hand covers ${hand} pixels`);
    let skin = 0;
    for (let i = 0; i < f30.length; i += 4) if (Math.abs(f30[i] - 240) < 12 && Math.abs(f30[i + 1] - 202) < 12 && Math.abs(f30[i + 2] - 172) < 12) skin++;
    assert.ok(skin > 200, `${skin} pixels of skin`);
    // Shown in the window: the frames side by side, three to a row.
    await page.evaluate(({ shown, BW, BH }) => {
      const canvas = document.createElement('canvas');
      canvas.width = BW * 3;
      canvas.height = BH * 3;
      canvas.style.cssText = 'position:fixed;left:0;top:0;width:100vw;z-index:10';
      const g = canvas.getContext('2d');
      shown.forEach((b64, i) => {
        const bytes = Uint8ClampedArray.from(atob(b64), (c) => c.charCodeAt(0));
        g.putImageData(new ImageData(bytes, BW, BH), (i % 3) * BW, Math.floor(i / 3) * BH);
      });
      document.body.append(canvas);
    }, { shown: drawn.out, BW, BH });
    await page.screenshot({ path: `${process.env.WHITEBOARD_SHOTS ?? '/tmp'}/whiteboard-board-frames.png` });
    await page.evaluate(() => document.body.lastElementChild.remove());
  });

  test('a shared sheet: the camera shows one panel at a time, glides to the next and pulls back to the whole sheet at its end', async () => {
    const plan = renderPlan({ camera: 'auto', scenes: [0, 1, 2, 3].map((n) => ({ duration_seconds: 3, elements: sceneElements(n), narration: '' })) });
    const [sheet] = await boardSequence(page, plan);
    assert.deepEqual([sheet.from, sheet.to, sheet.payload.first_scene, sheet.payload.end_scene], [0, 360, 0, 4]);
    // Scene 1 near its end (its panel fills the frame), scene 4 being drawn, and the sheet's last frame, pulled back.
    const drawn = await drawFrames(page, [80, 300, 359]);
    assert.deepEqual(drawn.problems, []);
    const [panel, , whole] = drawn.out.map(pixelsOf);
    // Ink (clearly darker than the board) by quadrant of the frame.
    const quadrants = (f) => {
      const q = [0, 0, 0, 0];
      for (let y = 0; y < BH; y++) for (let x = 0; x < BW; x++) {
        const i = (y * BW + x) * 4;
        if (f[i] + f[i + 1] + f[i + 2] < 450) q[(y < BH / 2 ? 0 : 2) + (x < BW / 2 ? 0 : 1)]++;
      }
      return q;
    };
    const wide = quadrants(whole);
    assert.ok(wide.every((n) => n > 100), `the whole sheet shows four panels: ${wide}`);
    const close = quadrants(panel);
    assert.ok(close.filter((n) => n > 100).length >= 3, `one panel fills the frame: ${close}`);
    await page.evaluate(({ shown, BW, BH }) => {
      const canvas = document.createElement('canvas');
      canvas.width = BW * 3;
      canvas.height = BH;
      canvas.style.cssText = 'position:fixed;left:0;top:0;width:100vw;z-index:10';
      const g = canvas.getContext('2d');
      shown.forEach((b64, i) => g.putImageData(new ImageData(Uint8ClampedArray.from(atob(b64), (c) => c.charCodeAt(0)), BW, BH), i * BW, 0));
      document.body.append(canvas);
    }, { shown: drawn.out, BW, BH });
    await page.screenshot({ path: `${process.env.WHITEBOARD_SHOTS ?? '/tmp'}/whiteboard-sheet-frames.png` });
    await page.evaluate(() => document.body.lastElementChild.remove());
  });

  test('a board drawn alone equals the board drawn after its predecessors; frames 0 to 50 then 10 equal 10 drawn first', async () => {
    await boardSequence(page, renderPlan());
    // Board 3 (frames 180 to 270) after boards 1 and 2, and alone.
    const inTurn = [0, 30, 60, 89, 90, 120, 150, 179, 180, 200, 240];
    const all = (await drawFrames(page, inTurn)).out;
    const alone = (await drawFrames(page, [200, 240])).out;
    // Canvas text and the hand's blur are drawn by the same canvas on the same machine: held to 1 level.
    assert.equal(differing(pixelsOf(all[all.length - 2]), pixelsOf(alone[0]), 1), 0, 'frame 200');
    assert.equal(differing(pixelsOf(all[all.length - 1]), pixelsOf(alone[1]), 1), 0, 'frame 240');
    const back = (await drawFrames(page, [0, 10, 20, 30, 40, 50, 10])).out;
    const first = (await drawFrames(page, [10])).out;
    assert.equal(differing(pixelsOf(back[back.length - 1]), pixelsOf(first[0]), 1), 0, 'frame 10 after frame 50');
    assert.ok(differing(pixelsOf(back[5]), pixelsOf(first[0]), 24) > 500, 'frame 50 is another picture than frame 10');
  });

  test('a drawn figure breathes, blinks and sways: lifted off the board and redrawn at its phase; shown in the window', async () => {
    const figure = { type: 'icon', name: 'cast:doctor', x: 0.06, y: 0.06, w: 0.34, h: 0.9 };
    const plan = renderPlan({ hand_style: 'none', scenes: [{ duration_seconds: 10, elements: [figure, { type: 'circle', cx: 0.72, cy: 0.5, r: 0.16 }], narration: '' }] });
    const [board] = await boardSequence(page, plan);
    await page.evaluate(await figuresScript);
    const overlays = await page.evaluate((payload) => globalThis.__figures.overlayFrames(payload), board.payload);
    const first = overlays.findIndex((o) => o.count > 0);
    assert.ok(first > 0 && first + 70 < overlays.length, `the figure is finished at frame ${first} of ${overlays.length}`);
    // Frame `first` comes within 1/30 s after the finish. Standing sways over 2.4 s, a phase every 0.3 s: frames
    // first + 10 and first + 32 show phases 1 and 3. The first blink (1.1 s to 1.2 s after the finish) covers frame
    // first + 33, still phase 3, one frame after first + 32, so that breathing has hardly moved the figure between them.
    const picks = [first - 1, first + 10, first + 32, first + 33, first + 36, first + 60];
    assert.notEqual(overlays[first + 10].image, overlays[first + 32].image);
    assert.notEqual(overlays[first + 32].image, overlays[first + 33].image);
    const drawn = await drawFrames(page, picks);
    assert.deepEqual(drawn.problems, []);
    const [before, phase1, open, blink, after, later] = drawn.out.map(pixelsOf);
    const box = [Math.floor(0.06 * BW), Math.floor(0.06 * BH), Math.ceil(0.4 * BW), Math.ceil(0.96 * BH)];
    const ink = (f) => {
      let n = 0;
      for (let y = box[1]; y < box[3]; y++) for (let x = box[0]; x < box[2]; x++) {
        const i = (y * BW + x) * 4;
        if (f[i] + f[i + 1] + f[i + 2] < 600) n++;
      }
      return n;
    };
    // Lifted off the board, the figure is still there in every frame: the compositor lays its redrawn overlay.
    const drawnInk = ink(before);
    for (const [i, f] of [phase1, open, blink, after, later].entries()) {
      assert.ok(Math.abs(ink(f) - drawnInk) < 0.25 * drawnInk, `frame ${picks[i + 1]}: ${ink(f)} ink pixels against ${drawnInk}`);
    }
    // It sways: two phases differ in many pixels of its box. It blinks: between phase 3 open and closed only the
    // eyes change. (The circle beside it is still being drawn.)
    const inBox = (f) => {
      const out = Buffer.alloc((box[2] - box[0]) * (box[3] - box[1]) * 4);
      for (let y = box[1]; y < box[3]; y++) f.copy(out, (y - box[1]) * (box[2] - box[0]) * 4, (y * BW + box[0]) * 4, (y * BW + box[2]) * 4);
      return out;
    };
    const swayed = differing(inBox(phase1), inBox(open), 24);
    assert.ok(swayed > 150, `the sway moves ${swayed} pixels`);
    const eyes = [Infinity, Infinity, -1, -1];
    let changed = 0;
    for (let y = box[1]; y < box[3]; y++) for (let x = box[0]; x < box[2]; x++) {
      const i = (y * BW + x) * 4;
      if (Math.abs(open[i] - blink[i]) > 24 || Math.abs(open[i + 1] - blink[i + 1]) > 24 || Math.abs(open[i + 2] - blink[i + 2]) > 24) {
        changed++;
        eyes[0] = Math.min(eyes[0], x);
        eyes[1] = Math.min(eyes[1], y);
        eyes[2] = Math.max(eyes[2], x);
        eyes[3] = Math.max(eyes[3], y);
      }
    }
    assert.ok(changed > 10, `the blink changes ${changed} pixels`);
    assert.ok(eyes[3] - eyes[1] < 0.06 * BH && eyes[2] - eyes[0] < 0.12 * BW && eyes[3] < 0.3 * BH, `the blink changes only the eyes: ${eyes}`);
    // Shown in the window: the frames, then the head of the open, closed and open again frames four times as large.
    await page.evaluate(({ shown, BW, BH, head }) => {
      const canvas = document.createElement('canvas');
      canvas.width = BW * 3;
      canvas.height = BH * 2 + head[3] * 4;
      canvas.style.cssText = 'position:fixed;left:0;top:0;width:100vw;z-index:10;background:#fff';
      const g = canvas.getContext('2d');
      const tiles = shown.map((b64) => new ImageData(Uint8ClampedArray.from(atob(b64), (c) => c.charCodeAt(0)), BW, BH));
      tiles.forEach((t, i) => g.putImageData(t, (i % 3) * BW, Math.floor(i / 3) * BH));
      [2, 3, 4].forEach((n, i) => {
        const c = document.createElement('canvas');
        c.width = BW;
        c.height = BH;
        c.getContext('2d').putImageData(tiles[n], 0, 0);
        g.imageSmoothingEnabled = false;
        g.drawImage(c, head[0], head[1], head[2], head[3], i * BW, BH * 2, head[2] * 4, head[3] * 4);
      });
      document.body.append(canvas);
    }, { shown: drawn.out, BW, BH, head: [eyes[0] - 30, eyes[1] - 30, 100, 60] });
    await page.screenshot({ path: `${process.env.WHITEBOARD_SHOTS ?? '/tmp'}/whiteboard-figure-frames.png` });
    await page.evaluate(() => document.body.lastElementChild.remove());
  });

  test('unreadable payloads show nothing and are reported once each; their neighbours draw, a font that never loads does not hold them', async () => {
    const [good] = await boardSequence(page, renderPlan({ font_path: 'No Such Font Anywhere' }));
    const bad = (change) => {
      const p = structuredClone(good.payload);
      change(p);
      return p;
    };
    const payloads = [
      bad((p) => (p.look.durations = new Array(2001).fill(1))),
      bad((p) => (p.look.fps = 0)),
      bad((p) => (p.look.fps = 121)),
      bad((p) => (p.rng.inc = '2')),
      bad((p) => (p.rng.state = `0${p.rng.state}`)),
      bad((p) => (p.rng.spare = 2 ** 32)),
      bad((p) => (p.look.camera = 'on')),
      'not a payload',
    ];
    // An element whose x is "abc" is left out; the rest of its scene draws.
    const withBadX = renderPlan({ font_path: 'No Such Font Anywhere' });
    withBadX.scenes[0].elements.push({ type: 'text', text: 'left out', x: 'abc' });
    await boardSequence(page, withBadX, payloads);
    const drawn = await drawFrames(page, [5, 60, 61, 150]);
    // Each refused clip says so when first met; the sentence is shown once however many clips give it.
    assert.deepEqual(drawn.problems, ['A Whiteboard Studio board could not be read, so its clip shows nothing.']);
    // The good boards under them still draw: the pen has drawn by frame 60.
    const [f5, f60] = drawn.out.map(pixelsOf);
    assert.ok(differing(f60, f5, 24) > 1000, 'the board under the unreadable clips draws');
    // Five scenes on one sheet of an accumulating video are refused as well.
    const sheet = await boardSequence(page, renderPlan({ camera: 'auto', scenes: [0, 1, 2, 3, 4].map((n) => ({ duration_seconds: 2, elements: sceneElements(n) })) }));
    const five = structuredClone(sheet[0].payload);
    five.end_scene = 5;
    five.scenes.push([]);
    await boardSequence(page, renderPlan({ camera: 'auto', scenes: [0, 1, 2, 3, 4].map((n) => ({ duration_seconds: 2, elements: sceneElements(n) })) }), [five]);
    assert.deepEqual((await drawFrames(page, [30])).problems, ['A Whiteboard Studio board could not be read, so its clip shows nothing.']);
  });

  // In the page: the sequence of `boardSequence` exported to `name`.mp4 by the page's engine; its report or its failure.
  async function exportBoards(name) {
    const file = path.join(started.user.folders.base, `${name}.mp4`);
    await appendFile(path.join(started.user.dialogs, 'answers.jsonl'), JSON.stringify(file) + '\n');
    const exported = await page.evaluate(async (name) => {
      const { host, engine, project, resolveCompounds } = globalThis.__board;
      const sequence = globalThis.__wbSequence;
      const target = await host.choose(name);
      try {
        const outcome = await engine.run({
          sequence: resolveCompounds(sequence, [sequence]), presetId: 'whatsapp', loudness: 'mixed', target, host,
          context: { media: project.media, lookup: () => undefined, isPlaying: () => false },
          signal: new AbortController().signal, onStage: () => {}, onProgress: () => {},
        });
        await host.forget(target.id);
        return { drawnBy: outcome.drawnBy };
      } catch (error) {
        await host.discard(target.id);
        return { error: String(error.message ?? error) };
      }
    }, name);
    return { file, ...exported };
  }

  test('the export draws the boards as the preview does: frames of the MP4 read back by ffmpeg', async () => {
    await boardSequence(page, renderPlan());
    const exported = await exportBoards('boards');
    const { file } = exported;
    assert.equal(exported.error, undefined, exported.error);
    // Every frame is drawn in the export workers on the processor, none by the graphics device.
    assert.deepEqual([exported.drawnBy.processorFrames, exported.drawnBy.deviceFrames], [270, 0]);
    const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-select_streams', 'v:0', '-count_frames', '-show_entries', 'stream=width,height,nb_read_frames', '-of', 'json', file]));
    assert.deepEqual(probe.streams[0], { width: BW, height: BH, nb_read_frames: '270' });
    const wanted = [30, 60, 82, 120, 172, 240];
    const raw = execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-i', file, '-vf', `select='${wanted.map((n) => `eq(n\\,${n})`).join('+')}'`, '-vsync', '0',
      '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-'], { maxBuffer: 1 << 28 });
    assert.equal(raw.length, wanted.length * BW * BH * 3);
    const preview = (await drawFrames(page, wanted)).out.map(pixelsOf);
    // Block means of 10 × 10 pixels: H.264 smooths the pen's fine edges; the whole frame holds to a few levels.
    const means = (data, channels) => {
      const out = [];
      for (let by = 0; by + 10 <= BH; by += 10) {
        for (let bx = 0; bx + 10 <= BW; bx += 10) {
          let sum = 0;
          for (let y = by; y < by + 10; y++) for (let x = bx; x < bx + 10; x++) for (let c = 0; c < 3; c++) sum += data[(y * BW + x) * channels + c];
          out.push(sum / 300);
        }
      }
      return out;
    };
    wanted.forEach((n, i) => {
      const a = means(raw.subarray(i * BW * BH * 3, (i + 1) * BW * BH * 3), 3);
      const b = means(preview[i], 4);
      const offs = a.map((v, k) => Math.abs(v - b[k])).sort((x, y) => y - x);
      const mean = offs.reduce((s, v) => s + v, 0) / offs.length;
      assert.ok(offs[Math.floor(offs.length / 100)] <= 24 && mean <= 5, `frame ${n}: 99 % of blocks within ${offs[Math.floor(offs.length / 100)].toFixed(1)}, mean ${mean.toFixed(1)}`);
    });
    // Frames of the file at the pen's reveal, the erase and the fade, for looking at.
    execFileSync('ffmpeg', ['-v', 'error', '-y', '-nostdin', '-i', file, '-vf', `select='${wanted.map((n) => `eq(n\\,${n})`).join('+')}',tile=3x2`, '-frames:v', '1',
      `${process.env.WHITEBOARD_SHOTS ?? '/tmp'}/whiteboard-export-frames.png`]);
  });

  test('an unreadable board in an export fails it with the sentence, said once however many workers meet it', async () => {
    const [good] = await boardSequence(page, renderPlan());
    const bad = structuredClone(good.payload);
    bad.look.fps = 0;
    await boardSequence(page, renderPlan(), [bad]);
    const exported = await exportBoards('unreadable');
    assert.equal(exported.error, 'A Whiteboard Studio board could not be read, so its clip shows nothing.');
  });
});

// The whiteboard's board styles, drawing library and element drawing in the real program's page: every board
// style drawn and read back, pictograms from the tabler.json.gz the program serves drawn by name, and a scene
// laid out and lettered with the page's canvas fonts.
import assert from 'node:assert/strict';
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

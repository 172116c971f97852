// Titles in the real program's page: the faces a title needs and only those are fetched, outlines
// and shadows change the pixels around the glyphs, letter animations move letters at the frames
// the animation catalogue says, and bad style values still draw.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const titlesScript = pageScript('titlesEntry.ts');

describe('titles', () => {
  let user, durira, page;
  const fetched = [];

  const draw = (clip, frames = [0], size, output) => page.evaluate(({ clip, frames, size, output }) => globalThis.__titles.drawTitles(clip, frames, size, output), { clip, frames, size, output });
  const fontFiles = () => fetched.filter((u) => u.endsWith('.woff2')).map((u) => u.slice(u.lastIndexOf('/') + 1).replace(/-[A-Za-z0-9_-]{8}\.woff2$/, ''));

  before(async () => {
    user = await privateUser();
    durira = await startDurira({ user });
    page = durira.page;
    page.on('request', (request) => fetched.push(request.url()));
    // The editor page itself, so its start-up registers the fonts with their bundled files.
    await page.goto(`${durira.origin}/`);
    await page.waitForFunction(() => document.fonts.size > 300);
    await page.evaluate(await titlesScript);
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user?.remove();
  });

  test('a Montserrat title fetches only its latin file, and draws differently from the fallback', async () => {
    assert.deepEqual(fontFiles(), [], 'no face is fetched before a text needs it');
    const [shown] = await draw({ text: 'HAMBURGEFONTS', style: { font: 'Montserrat', weight: 700, size: 120, strokes: [] } });
    assert.deepEqual(fontFiles(), ['montserrat-latin-700-normal']);
    assert.deepEqual(shown.drawn, ['title']);
    assert.deepEqual(shown.problems, []);
    assert.ok(shown.white > 2000, `white ink: ${shown.white}`);
    const [fallback] = await draw({ text: 'HAMBURGEFONTS', style: { font: 'No Such Family', weight: 700, size: 120, strokes: [] } });
    assert.notEqual(fallback.box[2] - fallback.box[0], shown.box[2] - shown.box[0], 'the fallback face has other widths');
  });

  test('an Arabic word fetches only the Naskh script face', async () => {
    fetched.length = 0;
    const [shown] = await draw({ text: 'مرحبا', style: { font: 'Montserrat', weight: 700, size: 120, strokes: [] } });
    assert.deepEqual(fontFiles(), ['noto-naskh-arabic-arabic-700-normal']);
    assert.ok(shown.white > 300, `white ink: ${shown.white}`);
  });

  test('an outline rims the glyphs and a shadow falls where its offset says', async () => {
    const base = { font: 'Anton', weight: 400, size: 140, strokes: [], shadows: [] };
    const [plain, outlined, shadowed] = [
      await draw({ text: 'OUTLINE', style: base }),
      await draw({ text: 'OUTLINE', style: { ...base, strokes: [{ colour: '#ff0000', width: 0.08 }] } }),
      await draw({ text: 'OUTLINE', style: { ...base, shadows: [{ colour: '#00ff00', x: 0.2, y: 0.2, blur: 0 }] } }),
    ].map((frames) => frames[0]);
    assert.equal(plain.red, 0);
    assert.ok(outlined.red > 1000, `red rim: ${outlined.red}`);
    // The outline widens the ink box on every side by about its width (0.08 × 140 × 360/1080 ≈ 3.7 px).
    assert.ok(outlined.box[0] < plain.box[0] - 2 && outlined.box[2] > plain.box[2] + 2, `${outlined.box} against ${plain.box}`);
    assert.ok(shadowed.green > 1000, `green shadow: ${shadowed.green}`);
    // 0.2 em of a 46.7-pixel size: the shadow reaches about 9 pixels right of and below the letters.
    assert.ok(Math.abs(shadowed.box[2] - plain.box[2] - 9.3) <= 2, `right edge ${shadowed.box[2]} against ${plain.box[2]}`);
    assert.ok(Math.abs(shadowed.box[3] - plain.box[3] - 9.3) <= 2, `bottom edge ${shadowed.box[3]} against ${plain.box[3]}`);
    assert.ok(Math.abs(shadowed.box[0] - plain.box[0]) <= 1, 'nothing moves left');
  });

  test('blurred layers cast as canvas shadows match the blur-filtered copies they replace', async () => {
    const rise = { in: { type: 'rise-letters', duration: 18, params: {} }, loop: { type: 'wave', duration: 36, params: {} } };
    const cases = [
      ['a soft shadow under staggered rising letters', { font: 'Montserrat', weight: 800, size: 110, strokes: [], shadows: [{ colour: '#000000bf', x: 0, y: 0, blur: 0.1 }] }, rise, [5, 12, 30], 1.5],
      ['an offset coloured shadow', { font: 'Anton', weight: 400, size: 140, strokes: [], shadows: [{ colour: '#ff0000cc', x: 0.06, y: 0.06, blur: 0.08 }] }, {}, [0], 1.5],
      ['outlined letters blurring in', { font: 'Roboto', weight: 700, size: 120, strokes: [{ colour: '#00ff00', width: 0.05 }] }, { in: { type: 'blur-letters', duration: 20, params: {} } }, [4, 10], 1.5],
      ['a box blurring in', { font: 'Inter', weight: 700, size: 100, strokes: [], background: { colour: '#3050ffcc', shape: 'box', padX: 0.3, padY: 0.15, radius: 0.1 } }, { in: { type: 'blur-in', duration: 20, params: {} } }, [4], 4],
    ];
    for (const [name, style, animations, frames, meanBound] of cases) {
      const results = await page.evaluate((clip) => globalThis.__titles.shadowPaths(clip, clip.frames), { text: 'Shadows fall softly here', style, animations, duration: 60, frames });
      for (const { frame, max, mean, inked } of results) {
        assert.ok(inked > 2000, `${name}, frame ${frame}: ${inked} pixels inked`);
        // Where the blurred edges of two pieces of one group overlap, shadows cast one by one add
        // a·b less than the group's blur does (at most a quarter, where both are a half); a large
        // blurred box differs more on average, the filter's blur being the rougher one there.
        assert.ok(max <= 64 && mean <= meanBound, `${name}, frame ${frame}: largest difference ${max}, mean ${mean.toFixed(3)}`);
      }
    }
  });

  test('a typewriter shows letters at the frames the catalogue says, and rising letters start low', async () => {
    // Five letters over 10 frames, one after another: letter i shows once (t + 1) / 10 > i / 5.
    const typed = await draw({ text: 'MMMMM', style: { font: 'Roboto', weight: 700, size: 150, strokes: [] }, animations: { in: { type: 'typewriter', duration: 10, params: {} } } }, [0, 2, 4, 20]);
    const widths = typed.map((f) => f.box[2] - f.box[0]);
    const letter = widths[3] / 5;
    [1, 2, 3].forEach((n, i) => assert.ok(Math.abs(widths[i] - (n * letter)) < letter * 0.3, `frame ${[0, 2, 4][i]}: ${widths[i]} is not ${n} letters of ${letter}`));
    const risen = await draw({ text: 'RISE', style: { font: 'Roboto', weight: 700, size: 150, strokes: [] }, animations: { in: { type: 'rise-letters', duration: 20, params: {} } } }, [1, 40]);
    assert.ok(risen[0].box[3] > risen[1].box[3] + 5, `bottom while rising ${risen[0].box[3]}, at rest ${risen[1].box[3]}`);
  });

  test('a title of 10,000 characters in a missing family with a bad weight still draws', async () => {
    const [shown] = await draw({ text: 'lorem ipsum '.repeat(834), style: { font: 'Nowhere Sans', weight: 1000, size: 20 } });
    assert.deepEqual(shown.drawn, ['title']);
    assert.ok(shown.any > 5000, `ink: ${shown.any}`);
  });

  test('an export at twice the sequence size draws the title at twice the resolution', async () => {
    const clip = { text: 'Sharp', style: { font: 'Inter', weight: 700, size: 200, strokes: [] } };
    const [preview] = await draw(clip, [0], [320, 180]);
    const [exported] = await draw(clip, [0], [320, 180], { width: 640, height: 360, x: 0, y: 0, scaleX: 2, scaleY: 2 });
    assert.ok(Math.abs((exported.box[2] - exported.box[0]) - 2 * (preview.box[2] - preview.box[0])) <= 3, `${exported.box} against ${preview.box}`);
  });
});

// Captions in the real program's page: a trend-clean caption draws its card where and as large as
// its plan says, in the preview compositor and in an exported file; right-to-left and tall scripts
// lay out as the layout rules say; bad words and a lost style still draw; the style gallery pages
// its cards, plays a sample under the pointer and marks the chosen one.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira } from '../lib/user-window.mjs';

const captionsScript = pageScript('captionsEntry.ts');
const exportScript = pageScript('exportEntry.ts');

// Words at 30 fps: "Every" 0–9, "word" 9–18, "shows" 18–27, "here" 27–40.
const WORDS = ['Every', 'word', 'shows', 'here'].map((text, i) => ({ text, start: i * 9, end: i * 9 + (i === 3 ? 13 : 9) }));

// The ink of a drawn card lies inside its planned bounds and fills most of them.
function assertInside(ink, bounds, slack = 2) {
  const [x0, y0, x1, y1] = ink;
  assert.ok(x0 >= bounds.x - slack && y0 >= bounds.y - slack && x1 <= bounds.x + bounds.width + slack && y1 <= bounds.y + bounds.height + slack,
    `ink ${ink} outside ${JSON.stringify(bounds)}`);
  assert.ok(x1 - x0 > 0.8 * bounds.width && y1 - y0 > 0.5 * bounds.height, `ink ${ink} is much smaller than ${JSON.stringify(bounds)}`);
}

describe('captions', () => {
  let user, durira, page;

  const call = (name, ...args) => page.evaluate(({ name, args }) => globalThis.__captions[name](...args), { name, args });

  before(async () => {
    user = await privateUser();
    durira = await startDurira({ user });
    page = durira.page;
    await page.goto(`${durira.origin}/`);
    await page.waitForFunction(() => document.fonts.size > 300);
    await page.evaluate(await captionsScript);
    await page.evaluate(await exportScript);
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await user?.remove();
  });

  test('a trend-clean caption draws its card at the planned place and size, the spoken word yellow', async () => {
    // Frame 12 (0.4 s): "word" is spoken.
    const planned = await call('plannedCard', { words: WORDS }, 0.4);
    assert.deepEqual(planned.lines, [[0, 1, 2, 3]]);
    // Inter's line box is below the reference one, so the size stays 0.045 of the height.
    assert.equal(planned.fontSize, Math.trunc(720 * 0.045));
    assert.ok(Math.abs(planned.bounds.y + planned.bounds.height - (720 - planned.marginV)) < 0.4 * planned.fontSize, JSON.stringify(planned.bounds));
    const [shown] = await call('drawCaptions', { words: WORDS }, [12]);
    assert.deepEqual(shown.drawn, ['caption']);
    assert.deepEqual(shown.problems, []);
    assertInside(shown.box, planned.bounds);
    const spoken = planned.words[1];
    assert.equal(spoken.fill, '#facc15');
    assert.ok(shown.yellowBox[0] >= spoken.x - spoken.ink.left - 3 && shown.yellowBox[2] <= spoken.x + spoken.ink.right + 3, `yellow ${shown.yellowBox} against ${JSON.stringify(spoken)}`);
    // Before the first word and after the last card's linger nothing is drawn.
    const [, late] = await call('drawCaptions', { words: WORDS }, [0, 60]);
    assert.equal(late.any, 0);
  });

  test('a Hebrew caption is laid from the right, and a Hindi one on tall lines', async () => {
    const hebrew = await call('plannedCard', { words: ['שלום', 'לכל', 'העולם'].map((text, i) => ({ text, start: i * 9, end: i * 9 + 9 })) }, 0.1);
    assert.ok(hebrew.words.every((w) => w.rtl));
    assert.ok(hebrew.words[0].x > hebrew.words[1].x && hebrew.words[1].x > hebrew.words[2].x, JSON.stringify(hebrew.words.map((w) => w.x)));
    assert.ok(hebrew.words[0].font.includes('"Durira Hebrew"'), hebrew.words[0].font);
    const [drawnHebrew] = await call('drawCaptions', { words: ['שלום', 'לכל', 'העולם'].map((text, i) => ({ text, start: i * 9, end: i * 9 + 9 })) }, [3]);
    assertInside(drawnHebrew.box, hebrew.bounds);

    const hindi = 'यह एक बहुत लंबा वाक्य है जो दो पंक्तियों में टूट जाएगा'.split(' ').map((text, i) => ({ text, start: i * 6, end: i * 6 + 6 }));
    const fields = { words: hindi, style: { wordsPerCard: 12, lines: 3 }, duration: 120 };
    const tall = await call('plannedCard', fields, 0.1, [480, 720]);
    assert.equal(tall.tall, true);
    assert.ok(tall.lines.length >= 2, JSON.stringify(tall.lines));
    const baselines = [...new Set(tall.words.map((w) => w.baseline))];
    const [first, second] = [tall.lines[0].at(-1), tall.lines[1][0]].map((i) => tall.words[i]);
    assert.ok(Math.abs(baselines[1] - baselines[0] - Math.max(tall.fontSize, first.ink.descent + second.ink.ascent + 0.1 * tall.fontSize)) < 4,
      `line advance ${baselines[1] - baselines[0]}, font size ${tall.fontSize}`);
    const [drawnHindi] = await call('drawCaptions', fields, [3], [480, 720]);
    assertInside(drawnHindi.box, tall.bounds, 3);
  });

  test('words without timings, overlapping words, a lost style key and 500 words still draw', async () => {
    const cases = [
      { text: 'no timings at all here', words: [] },
      { words: [{ text: 'overlap', start: 0, end: 30 }, { text: 'early', start: 5, end: 20 }] },
      { words: WORDS, preset: 'retired-and-gone' },
      { words: [], text: Array.from({ length: 500 }, (_, i) => `w${i}`).join(' '), duration: 900 },
    ];
    for (const fields of cases) {
      const [shown] = await call('drawCaptions', fields, [2]);
      assert.deepEqual(shown.drawn, ['caption'], JSON.stringify(fields).slice(0, 80));
      assert.deepEqual(shown.problems, []);
      assert.ok(shown.any > 200, `ink ${shown.any}`);
    }
  });

  test('an exported file shows the card where the plan puts it', async () => {
    const out = path.join(user.folders.base, 'out');
    await mkdir(out, { recursive: true });
    const file = path.join(out, 'captions.mp4');
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(file) + '\n');
    const planned = await call('plannedCard', { words: WORDS }, 0.5, [640, 360]);
    const failure = await page.evaluate(async (words) => {
      const { host, engine, project } = globalThis.__export;
      const sequence = { ...globalThis.__captions.exportSequence({ words, duration: 60 }, [640, 360]), fps: { numerator: 30, denominator: 1 } };
      const target = await host.choose('captions');
      try {
        await engine.run({
          sequence, presetId: 'whatsapp', loudness: 'mixed', target, host,
          context: { media: project.media, lookup: () => undefined, isPlaying: () => false },
          signal: new AbortController().signal, onStage: () => {}, onProgress: () => {},
        });
        await host.forget(target.id);
        return null;
      } catch (error) {
        await host.discard(target.id);
        return String(error.message ?? error);
      }
    }, WORDS);
    assert.equal(failure, null);
    const streams = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-of', 'json', '-show_streams', file], { encoding: 'utf8' })).streams;
    const video = streams.find((s) => s.codec_type === 'video');
    // The frame at 0.5 s as grey levels, scaled to the sequence size when the preset's frame differs.
    const raw = execFileSync('ffmpeg', ['-v', 'error', '-ss', '0.5', '-i', file, '-frames:v', '1', '-vf', 'scale=640:360', '-f', 'rawvideo', '-pix_fmt', 'gray', '-'], { maxBuffer: 1 << 24 });
    assert.ok(video.width > 0 && raw.length === 640 * 360, `${video.width}×${video.height}, ${raw.length} bytes`);
    let [x0, y0, x1, y1] = [Infinity, Infinity, -1, -1];
    for (let y = 0; y < 360; y += 1) {
      for (let x = 0; x < 640; x += 1) {
        if (raw[y * 640 + x] < 60) continue;
        x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x + 1); y1 = Math.max(y1, y + 1);
      }
    }
    assertInside([x0, y0, x1, y1], planned.bounds, 4);
  });

  test('the gallery offers every card under All a page at a time, plays a sample under the pointer and marks the pick', async () => {
    await call('showPicker');
    const gallery = page.locator('#caption-picker-test');
    const cards = gallery.locator('.caption-style-card');
    await cards.first().waitFor();
    assert.equal(await cards.count(), 72);
    const total = 135 + 1530 + 40;
    const more = gallery.getByRole('button', { name: `Show more (${total - 72} left)` });
    await more.click();
    assert.equal(await cards.count(), 144);
    await gallery.getByRole('button', { name: `Show more (${total - 144} left)` }).waitFor();

    const clean = gallery.getByRole('button', { name: 'Use Clean', exact: true });
    const canvas = clean.locator('canvas');
    // Samples are made only near the view.
    assert.equal(await cards.nth(143).locator('canvas').getAttribute('data-drawn'), 'no');
    await clean.scrollIntoViewIfNeeded();
    await page.waitForFunction(() => document.querySelector('canvas[data-style="trend-clean"]')?.dataset.drawn === 'yes');
    const still = await canvas.evaluate((c) => c.toDataURL());
    await clean.hover();
    await page.waitForFunction(() => document.querySelector('canvas[data-style="trend-clean"]')?.dataset.playing === 'yes');
    await page.waitForFunction((before) => document.querySelector('canvas[data-style="trend-clean"]').toDataURL() !== before, still);
    assert.ok((await page.evaluate(() => globalThis.__captions.picker().tried())).includes('trend-clean'));
    await clean.click();
    assert.equal(await clean.getAttribute('aria-pressed'), 'true');
    assert.equal(await page.evaluate(() => globalThis.__captions.picker().picked()), 'trend-clean');

    // A shelf and a search each start again at one page; a search with no match says so.
    await gallery.getByRole('button', { name: 'Neon', exact: true }).click();
    assert.equal(await cards.count(), 72);
    await gallery.getByRole('textbox', { name: 'Search caption styles' }).fill('zzzz nothing');
    await gallery.getByText('No caption style matches that.').waitFor();
    const pixels = await page.evaluate(async () => {
      const m = document.querySelector('[data-caption-picker]').duriraCaptionMeasurer;
      const [[rest]] = await m.measure([{ style: 'trend-clean' }], [0.85], 160, 90);
      return atob(rest).length;
    });
    assert.equal(pixels, 160 * 90 * 4);
  });
});

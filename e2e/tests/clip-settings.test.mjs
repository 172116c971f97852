// The clip inspector and the Templates tab in the real program with real media: selecting a video
// clip shows its tabs; scale, opacity, speed and an effect parameter each commit one undo step that
// shows in the preview; a mask and a look chosen in the inspector show there; a Moves card plays its
// move; bad typed values revert or clamp; a deleted clip's inspector gives way; the aspect change and
// a whole template are one undo step each.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startEditorProject } from '../lib/editor-project.mjs';
import { waitFor } from '../lib/user-window.mjs';

const RED = [255, 0, 0];
const BLUE = [0, 0, 255];
const BLACK = [0, 0, 0];
const CYAN = [0, 255, 255];
const near = (rgb, want, tolerance = 48) => rgb.every((v, i) => Math.abs(v - want[i]) <= tolerance);

const GRID = [0.1, 0.3, 0.5, 0.7, 0.9];
// Samples on a 5 × 5 grid: 12 is the centre, 11 the middle of the left third, 1 near the top.
const previewSamples = (page) => page.evaluate(async (grid) => {
  const h = document.querySelector('.preview-canvas canvas').duriraPreview;
  const image = await h.capture();
  return grid.flatMap((fy) => grid.map((fx) => {
    const at = (Math.floor(fy * image.height) * image.width + Math.floor(fx * image.width)) * 4;
    return [image.data[at], image.data[at + 1], image.data[at + 2]];
  }));
}, GRID);
const previewState = (page) => page.evaluate(() => {
  const h = document.querySelector('.preview-canvas canvas')?.duriraPreview;
  return h === undefined ? null : { frame: h.frame, settled: h.settled };
});

describe('the clip inspector', () => {
  let opened;
  let page;
  let root;
  let sources;
  const answerDialog = (answer) => opened.answerDialog(answer);
  // Saves and reads the project file, waiting a while for the write (none comes when nothing changed).
  const saved = async () => {
    const file = path.join(root, 'project.json');
    const before = await stat(file).then((s) => s.mtimeMs, () => 0);
    await page.locator('.workspace-timeline').click({ position: { x: 5, y: 5 } }).catch(() => {});
    await page.keyboard.press('Control+s');
    await waitFor(async () => (await stat(file).then((s) => s.mtimeMs, () => 0)) > before, { timeout: 2000, what: 'the saved project' })
      .catch(() => {});
    await page.waitForTimeout(150);
    return JSON.parse(await readFile(file, 'utf8'));
  };
  const clips = async () => (await saved()).sequences[0].tracks.flatMap((t) => t.clips);
  const videoClip = async () => (await clips()).find((c) => c.stream === 'video');
  const settled = () => waitFor(async () => (await previewState(page))?.settled === true, { timeout: 30000, what: 'a settled preview' });
  const samples = async () => {
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await settled();
    return previewSamples(page);
  };
  const inspector = () => page.getByRole('region', { name: 'Inspector', exact: true });
  const undo = () => page.getByRole('button', { name: 'Undo', exact: true }).click();
  const type = async (name, text) => {
    const field = inspector().getByRole('textbox', { name, exact: true });
    await field.fill(text);
    await field.press('Enter');
  };
  const selectClip = async () => {
    const box = await page.locator('.preview-canvas').boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
    await inspector().getByRole('tablist', { name: 'Clip settings' }).waitFor();
  };

  before(async () => {
    // One second of red, then one of blue, 320×240 at 30 frames a second, with a tone.
    const colour = (name) => ['-f', 'lavfi', '-i', `color=c=${name}:size=320x240:rate=30:duration=1`];
    const media = {
      'colours.mp4': [
        ...colour('red'), ...colour('blue'), '-f', 'lavfi', '-i', 'sine=frequency=440:sample_rate=48000:duration=2',
        '-filter_complex', '[0][1]concat=n=2:v=1:a=0[v]', '-map', '[v]', '-map', '2', '-c:v', 'libx264', '-g', '15', '-pix_fmt', 'yuv420p', '-c:a', 'aac',
      ],
    };
    for (const [name, c] of [['park', 'green'], ['lake', 'navy'], ['sky', 'white']]) media[`${name}.png`] = ['-f', 'lavfi', '-i', `color=c=${c}:size=640x360`, '-frames:v', '1'];
    opened = await startEditorProject({ project: 'Inspector', media });
    ({ page, root, sources } = opened);
    const probed = execFileSync('ffprobe', ['-v', 'error', '-show_entries', 'stream=codec_type', '-of', 'csv=p=0', path.join(sources, 'colours.mp4')], { encoding: 'utf8' });
    assert.deepEqual(probed.trim().split('\n').sort(), ['audio', 'video']);
    await settled();
  });

  after(() => opened?.close());

  test('nothing selected shows the sequence settings; the aspect change is one undo step', async () => {
    await inspector().getByRole('heading', { name: 'Sequence' }).waitFor();
    await inspector().getByText('1920×1080 · 30 fps').waitFor();
    const aspects = inspector().getByRole('radiogroup', { name: 'Aspect' });
    assert.equal(await aspects.getByRole('radio', { name: '16:9 YouTube' }).getAttribute('aria-checked'), 'true');
    await aspects.getByRole('radio', { name: '1:1 Square' }).click();
    assert.deepEqual(((s) => [s.aspect, s.width, s.height])((await saved()).sequences[0]), ['1:1', 1080, 1080]);
    await undo();
    assert.deepEqual(((s) => [s.aspect, s.width, s.height])((await saved()).sequences[0]), ['16:9', 1920, 1080]);
  });

  test('a video clip shows Clip, Look and Motion; the shown tab is kept', async () => {
    await selectClip();
    const tabs = inspector().getByRole('tablist', { name: 'Clip settings' }).getByRole('tab');
    assert.deepEqual(await tabs.allTextContents(), ['Clip', 'Look', 'Motion']);
    await inspector().getByRole('heading', { name: 'colours.mp4' }).waitFor();
    await inspector().getByRole('tab', { name: 'Clip' }).press('ArrowLeft');
    assert.equal(await inspector().getByRole('tab', { name: 'Motion' }).getAttribute('aria-selected'), 'true');
    // The keyframe buttons wrap inside the column: nothing scrolls sideways.
    for (const tab of ['Clip', 'Look', 'Motion']) {
      await inspector().getByRole('tab', { name: tab }).click();
      const sideways = await inspector().locator('.inspector').evaluate((column) => column.scrollWidth - column.clientWidth);
      assert.equal(sideways, 0, `the ${tab} tab scrolls ${sideways} px sideways`);
    }
    await inspector().getByRole('tab', { name: 'Clip' }).click();
  });

  test('scale and opacity each commit one undo step that shows in the preview', async () => {
    await selectClip();
    const before = await samples();
    assert.ok(near(before[12], RED) && near(before[11], RED), `${before[12]} ${before[11]}`);

    await type('Scale (%)', '50');
    assert.deepEqual((await videoClip()).values.scale, [0.5, 0.5]);
    const smaller = await samples();
    assert.ok(near(smaller[12], RED) && near(smaller[11], BLACK), `${smaller[12]} ${smaller[11]}`);
    await undo();
    assert.equal((await videoClip()).values.scale, undefined);
    assert.ok(near((await samples())[11], RED));

    // Letters revert; a value above the range commits the maximum, once.
    await selectClip();
    await type('Opacity (%)', 'lots');
    assert.equal((await videoClip()).values.opacity, undefined);
    assert.equal(await inspector().getByRole('textbox', { name: 'Opacity (%)' }).inputValue(), '100');
    await type('Opacity (%)', '250');
    assert.equal((await videoClip()).values.opacity, undefined);
    await type('Opacity (%)', '50');
    assert.deepEqual((await videoClip()).values.opacity, [0.5]);
    const faded = (await samples())[12];
    assert.ok(faded[0] > 90 && faded[0] < 170 && faded[2] < 40, `${faded}`);
    await undo();
    assert.equal((await videoClip()).values.opacity, undefined);
    assert.ok(near((await samples())[12], RED));
  });

  test('a speed of 2× is one undo step, and the playhead frame then shows the blue second', async () => {
    await selectClip();
    for (let i = 0; i < 20; i += 1) await page.getByRole('button', { name: 'Forward a frame' }).click();
    assert.ok(near((await samples())[12], RED));
    await inspector().getByRole('combobox', { name: 'Speed' }).click();
    await page.getByRole('option', { name: '2×', exact: true }).click();
    const fast = await videoClip();
    assert.equal(fast.speed, 2);
    assert.equal(fast.duration, 30);
    assert.ok(near((await samples())[12], BLUE), 'frame 20 at 2× plays source frame 40');
    await inspector().getByText('Plays 00:02:00 of the source in 00:01:00.').waitFor();
    await undo();
    const back = await videoClip();
    assert.deepEqual([back.speed, back.duration], [1, 60]);
    assert.ok(near((await samples())[12], RED));
    await page.getByRole('button', { name: 'Go to the start' }).click();
  });

  test('an effect parameter is one undo step that shows in the preview', async () => {
    // The effect comes from the project file itself: adding one through the Effects tab has tests of its own.
    await saved();
    await page.getByRole('button', { name: 'Close project' }).click();
    const file = path.join(root, 'project.json');
    const project = JSON.parse(await readFile(file, 'utf8'));
    const clip = project.sequences[0].tracks.flatMap((t) => t.clips).find((c) => c.stream === 'video');
    clip.effects = [{ id: 'fx-1', type: 'invert', enabled: true, params: { amount: 1 } }];
    await writeFile(file, JSON.stringify(project, null, 2) + '\n');
    await page.locator('.recent-entry').first().click();
    const discard = page.getByRole('button', { name: 'Discard them' });
    if (await discard.isVisible().catch(() => false)) await discard.click();
    await page.locator('.preview-canvas').waitFor();
    await settled();
    assert.ok(near((await samples())[12], CYAN), `${(await samples())[12]}`);

    await selectClip();
    await inspector().getByRole('tab', { name: 'Look' }).click();
    const effects = inspector().getByRole('list', { name: "The clip's effects, drawn from the top down" });
    const amount = effects.getByRole('slider', { name: 'Amount' });
    await amount.focus();
    await amount.press('Home');
    assert.equal((await videoClip()).effects[0].params.amount, 0);
    assert.ok(near((await samples())[12], RED), `${(await samples())[12]}`);
    await undo();
    assert.equal((await videoClip()).effects[0].params.amount, 1);
    assert.ok(near((await samples())[12], CYAN));

    // Switched off and taken off, each its own step.
    await selectClip();
    await effects.getByRole('switch', { name: 'Invert' }).click();
    assert.equal((await videoClip()).effects[0].enabled, false);
    await effects.getByRole('button', { name: 'Take Invert off' }).click();
    assert.deepEqual((await videoClip()).effects, []);
    await undo();
    await undo();
    assert.equal((await videoClip()).effects[0].enabled, true);
  });

  test('a mask chosen in the inspector shows on the preview, and the blend mode is one command', async () => {
    await selectClip();
    await inspector().getByRole('tab', { name: 'Look' }).click();
    // Take the invert off first so the picture is plain red.
    await inspector().getByRole('button', { name: 'Take Invert off' }).click();
    const plain = await samples();
    assert.ok(near(plain[1], RED) && near(plain[12], RED), `${plain[1]} ${plain[12]}`);
    await inspector().getByRole('button', { name: 'Mask', exact: true }).click();
    await inspector().getByRole('combobox', { name: 'Shape' }).click();
    await page.getByRole('option', { name: 'Ellipse', exact: true }).click();
    assert.equal((await videoClip()).mask.type, 'ellipse');
    const masked = await samples();
    assert.ok(near(masked[12], RED) && near(masked[1], BLACK), `centre ${masked[12]}, top ${masked[1]}`);
    await inspector().getByRole('switch', { name: 'Show what is outside it' }).click();
    const outside = await samples();
    assert.ok(near(outside[12], BLACK) && near(outside[1], RED), `centre ${outside[12]}, top ${outside[1]}`);
    await undo();
    await undo();
    assert.equal((await videoClip()).mask, null);

    await inspector().getByRole('button', { name: 'Blend', exact: true }).click();
    await inspector().getByRole('combobox', { name: 'Blend' }).click();
    await page.getByRole('option', { name: /^Screen/ }).click();
    assert.equal((await videoClip()).blend, 'screen');
    await undo();
    assert.equal((await videoClip()).blend, 'normal');
  });

  test('a click on the curve square adds a point on the curve as one step; the arrow keys move one', async () => {
    await selectClip();
    await inspector().getByRole('tab', { name: 'Look' }).click();
    await inspector().getByRole('button', { name: 'Curves', exact: true }).click();
    const square = inspector().getByRole('group', { name: 'Master curve' });
    const box = await square.boundingBox();
    await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.9);
    const curves = () => videoClip().then((c) => c.effects.find((e) => e.type === 'curves'));
    assert.equal((await curves()).params.master, '0,0 0.5,0.5 1,1');
    await inspector().getByRole('slider', { name: 'Master point 3' }).press('ArrowDown');
    assert.equal((await curves()).params.master, '0,0 0.5,0.5 1,0.99');
    assert.equal(await inspector().getByRole('slider', { name: 'Master point 2' }).getAttribute('aria-valuetext'), '50% in, 50% out');
    await undo();
    await undo();
    assert.equal(await curves(), undefined);
  });

  test('a look chosen in the Filter section is one undo step that shows in the preview', async () => {
    await selectClip();
    await inspector().getByRole('tab', { name: 'Look' }).click();
    assert.ok(near((await samples())[12], RED));
    await inspector().getByRole('button', { name: 'Filter', exact: true }).click();
    await inspector().getByRole('button', { name: 'Look: Choose a look' }).click();
    // The picker's own drawer draws the cards in its view.
    const looks = inspector().getByRole('group', { name: 'Looks' });
    await waitFor(async () => (await looks.locator('canvas[data-drawn="yes"]').count()) >= 2, { timeout: 30000, what: 'look cards drawn' });
    await inspector().getByRole('searchbox', { name: 'Find a look' }).fill('classic black white');
    await looks.getByRole('region', { name: 'Black and white' }).getByRole('button', { name: 'Classic', exact: true }).click();
    const filter = () => videoClip().then((c) => c.effects.find((e) => e.type === 'filter'));
    assert.deepEqual((await filter()).params, { look: 'bw-classic', strength: 1 });
    await inspector().getByRole('button', { name: 'Look: Classic' }).waitFor();
    // Red through a black-and-white look is a grey.
    const grey = (await samples())[12];
    assert.ok(Math.max(...grey) - Math.min(...grey) < 24 && grey[0] < 200, `${grey}`);
    await undo();
    assert.equal(await filter(), undefined);
    assert.ok(near((await samples())[12], RED));
  });

  test('a Moves card plays its move while pointed at; choosing it is one undo step', async () => {
    await selectClip();
    await inspector().getByRole('tab', { name: 'Motion' }).click();
    const card = inspector().getByRole('group', { name: 'Moves' }).getByRole('button', { name: 'Slide from the left', exact: true });
    const canvas = card.locator('canvas');
    await card.scrollIntoViewIfNeeded();
    await waitFor(async () => (await canvas.getAttribute('data-drawn')) === 'yes', { timeout: 30000, what: 'the card still' });
    const frames = new Set([await canvas.evaluate((c) => c.toDataURL())]);
    await card.hover();
    await waitFor(async () => frames.add(await canvas.evaluate((c) => c.toDataURL())).size >= 4, { timeout: 30000, what: 'four different frames' });
    await card.click();
    assert.deepEqual((await videoClip()).animations.in, { type: 'slide-left', duration: 18, params: {} });
    await undo();
    assert.equal((await videoClip()).animations.in, null);
  });

  test('a clip deleted while its inspector is open gives way to the sequence settings', async () => {
    await selectClip();
    await page.locator('.workspace-timeline').click({ position: { x: 5, y: 5 } }).catch(() => {});
    await selectClip();
    await page.keyboard.press('Delete');
    await inspector().getByRole('heading', { name: 'Sequence' }).waitFor();
    assert.equal(await videoClip(), undefined);
    await undo();
    assert.ok(await videoClip());
  });

  test('"Daily montage" with three picked clips adds its tracks in one undo step', async () => {
    await answerDialog(['park', 'lake', 'sky'].map((n) => path.join(sources, `${n}.png`)));
    await page.getByRole('tab', { name: 'Media' }).click();
    await page.getByRole('button', { name: 'Import' }).first().click();
    await waitFor(async () => (await saved()).media.length === 4, { timeout: 60000, what: 'the pictures imported' });
    const before = (await saved()).sequences[0].tracks.map((t) => t.name);

    await page.getByRole('tab', { name: 'Templates' }).click();
    await page.getByRole('searchbox', { name: 'Search the templates' }).fill('vlog montage');
    await page.getByRole('button', { name: 'Daily montage', exact: true }).first().click();
    const dialog = page.getByRole('dialog', { name: 'Daily montage' });
    const toggles = dialog.getByRole('group', { name: 'Your clips' }).getByRole('button');
    // The first five in media order are preselected: the video and the three pictures. Unpicking the
    // video numbers the pictures again.
    const pressed = () => toggles.evaluateAll((all) => all.filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.textContent));
    assert.deepEqual(await pressed(), ['1 · colours.mp4', '2 · park.png', '3 · lake.png', '4 · sky.png']);
    await dialog.getByRole('button', { name: '1 · colours.mp4' }).click();
    assert.deepEqual(await pressed(), ['1 · park.png', '2 · lake.png', '3 · sky.png']);
    await dialog.getByText('3 picked for 5 slots.').waitFor();
    await dialog.getByRole('textbox', { name: 'Title' }).fill('Our weekend');
    await dialog.getByRole('button', { name: 'Add to the timeline' }).click();
    await page.getByText('Added Daily montage from 00:00:00 to 00:14:15, on its own tracks. Every part of it can be changed on the timeline.').waitFor();

    const after = (await saved()).sequences[0];
    assert.deepEqual(after.tracks.map((t) => t.name).slice(0, 2), ['Template text', 'Template']);
    const template = after.tracks.find((t) => t.name === 'Template');
    assert.deepEqual(template.clips.filter((c) => c.kind === 'media').map((c) => c.mediaId),
      ((m) => [m[1], m[2], m[3], m[1], m[2]].map((x) => x.id))((await saved()).media));
    assert.equal(after.tracks.find((t) => t.name === 'Template text').clips[0].text, 'Our weekend');
    await undo();
    assert.deepEqual((await saved()).sequences[0].tracks.map((t) => t.name), before);
  });

  test('the template cards are drawn by a compositor: a still and a moving strip of 12 frames', async () => {
    await page.getByRole('tab', { name: 'Templates' }).click();
    const frames = (key) => page.locator('.templates-panel').evaluate((element, key) => element.duriraTemplates.frames(key)
      .then((f) => ({ still: f.still, strip: f.strip }), (error) => ({ error: error.message })), key);
    const montage = await frames('tpl-vlog-quick');
    assert.match(montage.still, /^data:image\/png;base64,/);
    assert.equal(montage.strip.length, 12);
    assert.ok(new Set(montage.strip).size > 1, 'the strip moves');
    assert.deepEqual(await frames('tpl-none'), { error: 'no template tpl-none' });
    await waitFor(async () => (await page.locator('.template-picture img').count()) > 0, { timeout: 30000, what: 'a card still' });
  });
});

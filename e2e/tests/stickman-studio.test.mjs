// The Stickman studio in the real window. One local HTTPS server stands in for Groq: its chat completions
// direct and stage the script, its transcriptions hear the take back; the narration is spoken by the real
// voice worker on the stand-in voice pack. Start → Script → Scenes → Voice → Add lands one batch that plays
// and exports with the figures drawn, one undo takes it away, and the bad inputs each end in their sentence.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { answerJson } from '../lib/local-servers.mjs';
import { savedProject } from '../lib/saved-project.mjs';
import { chatReply as reply, closeStudioWindow, exportFilm, heardReply, madeUpWord, startStudioWindow, studioControls, studioFolders } from '../lib/studio-window.mjs';
import { waitFor } from '../lib/user-window.mjs';

const ffmpeg = (args, out) => execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', ...args, out]);
const HOSTS = ['api.groq.com'];

const word = (n) => madeUpWord(n, 2);
const sentence = (from) => {
  const run = Array.from({ length: 4 }, (_, k) => word(from + k));
  return `${run[0][0].toUpperCase()}${run[0].slice(1)} ${run.slice(1).join(' ')}.`;
};
const SCRIPT = [0, 4, 8].map(sentence).join(' ');
const PLACES = [['street', 'push_in'], ['city', 'pan_left'], ['room', 'static']];

const chatReply = (body, content) => reply('chatcmpl-stickman', body, content);

describe('stickman studio', () => {
  let user, durira, page, server, service, files, root, shots;
  const seen = [];
  const shoot = (name) => page.screenshot({ path: path.join(shots, name) });
  const { dialog, button, step, currentStep, openStudio, closeStudio } = studioControls(() => page, { name: 'Stickman Studio', tab: 'Stickman', opener: 'Make a stickman video' });
  const stateFile = () => path.join(root, '.durira', 'studios', 'stickman.json');
  const stored = async () => JSON.parse(await readFile(stateFile(), 'utf8')).draft;
  // The preview's picture at `frame` once drawn: its dark pixels and a hash of all of them.
  const previewPixels = async (frame) => {
    await waitFor(() => page.evaluate((f) => {
      const h = document.querySelector('.preview-canvas canvas')?.duriraPreview;
      return h !== undefined && h.frame === f && h.settled;
    }, frame), { what: `the preview at frame ${frame}`, timeout: 20000 });
    return page.evaluate(async () => {
      const image = await document.querySelector('.preview-canvas canvas').duriraPreview.capture();
      let dark = 0;
      let hash = 0;
      for (let i = 0; i < image.data.length; i += 4) {
        if (image.data[i] + image.data[i + 1] + image.data[i + 2] < 270) dark++;
        hash = (Math.imul(hash, 31) + image.data[i] + 7 * image.data[i + 1]) >>> 0;
      }
      return { dark, hash };
    });
  };
  const clipsOf = (document) => document.sequences[0].tracks.flatMap((t) => t.clips);
  // The project closed, its saved files changed by `change`, and opened again with the studio.
  const edited = async (change) => {
    await page.waitForTimeout(500);
    await savedProject(page, root);
    await page.getByRole('button', { name: 'Close project' }).click();
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await change();
    await page.locator('.recent-entry').first().click();
    await page.getByRole('tab', { name: 'Stickman', exact: true }).waitFor();
    await openStudio();
  };
  const editDocument = (change) => async () => {
    const file = path.join(root, 'project.json');
    const document = JSON.parse(await readFile(file, 'utf8'));
    change(document);
    await writeFile(file, JSON.stringify(document));
  };

  // Groq: the director, the staged chunks and the hearing of the take.
  async function groq(request, response) {
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    const body = Buffer.concat(chunks);
    if (request.url.endsWith('/audio/transcriptions')) {
      const { seconds, reply: heard } = heardReply(SCRIPT, body, request.headers['content-type']);
      seen.push({ kind: 'hear', seconds });
      return answerJson(response, 200, heard);
    }
    const ask = JSON.parse(body.toString('utf8'));
    const [system, user_] = [ask.messages[0].content, ask.messages[1].content];
    // No direction: the chunks are staged on their own.
    if (system.startsWith('You are the DIRECTOR')) return answerJson(response, 200, chatReply(ask, '{}'));
    const narration = user_.slice('Narration:\n\n'.length).split('\n\nDIRECTION FOR THIS PART')[0];
    seen.push({ kind: 'chunk', narration });
    const scenes = narration.match(/[^.]+\./g).map((text, i) => ({
      narration: text.trim(), duration_seconds: 3, background: PLACES[i % 3][0], camera: PLACES[i % 3][1], location: `place ${i}`,
      characters: [
        { id: 'hero', action: 'walk', start: 0, end: 3, x: 0.35, y: 0.96, scale: 0.66 },
        { id: 'old_friend', action: 'wave', start: 0, end: 3, x: 0.7, y: 0.96, scale: 0.66, facing: 'left' },
      ],
    }));
    return answerJson(response, 200, chatReply(ask, JSON.stringify(scenes)));
  }

  before(async () => {
    ({ files, shots } = await studioFolders('durira-stickman-'));
    ({ user, durira, page, server, service, root } = await startStudioWindow({
      files, hosts: HOSTS, project: 'Figures', card: /^Stickman/, opener: 'Make a stickman video',
      serve: () => (request, response) => void groq(request, response).catch((e) => answerJson(response, 500, { error: { message: String(e) } })),
    }));
  });

  after(() => closeStudioWindow({ user, durira, server, service }, ['groq']));

  test('without an account the start step says what to connect; a saved draft of version 2 opens as a new draft and is kept', async () => {
    await mkdir(path.dirname(stateFile()), { recursive: true });
    const future = JSON.stringify({ version: 2, draft: { step: 'add', topic: 'from a later Durira', script: 'Kept.' } });
    await writeFile(stateFile(), future);
    await openStudio();
    await dialog().getByText("No language model is connected to plan the scenes with. Groq's and Gemini's free tiers need no card.").waitFor();
    assert.equal(await currentStep(), '1. Start');
    assert.equal(await dialog().getByRole('textbox', { name: 'Topic' }).inputValue(), '');
    for (const label of ['2. Script', '3. Scenes', '4. Voice', '5. Add']) assert.ok(await step(label).isDisabled(), label);
    assert.ok(await button('Write the script').isDisabled());
    await dialog().getByText('Figures: Ink · Colours: Paper').waitFor();
    await dialog().getByText('What the video is about. For this look: Why people who talk less seem smarter.').waitFor();
    await shoot('stickman-studio-no-account.png');
    await button('Change the figures').click();
    await dialog().getByText("The look's (Ink)", { exact: true }).waitFor();
    await dialog().getByText("The look's (Paper)", { exact: true }).waitFor();
    await shoot('stickman-studio-figures.png');
    await button('Done').click();
    await closeStudio();
    // Opening changed nothing, so the stored draft is as it was.
    assert.equal(await readFile(stateFile(), 'utf8'), future);
  });

  test('a script is planned into scenes, listed by place and shot, and kept in the draft', async () => {
    assert.equal((await durira.call('vault_set', { account: 'groq', secret: 'groq-key-1234' })).status, 200);
    await openStudio();
    await dialog().getByText('Write with').waitFor();
    await dialog().getByRole('radio', { name: 'From my script' }).click();
    await dialog().getByRole('textbox', { name: 'Your script' }).fill(SCRIPT);
    await dialog().getByText(/^This run, the script and its scenes: /).waitFor();
    await shoot('stickman-studio-start.png');
    await button('Use my script').click();
    await waitFor(async () => (await currentStep()) === '2. Script', { what: 'the script step' });
    await button('Plan the scenes').click();
    await waitFor(async () => (await currentStep()) === '3. Scenes', { what: 'the scenes step', timeout: 60000 });
    await dialog().getByText('Scene 1 · Street · Push in', { exact: true }).waitFor();
    await dialog().getByText('Scene 2 · City · Pan left', { exact: true }).waitFor();
    await dialog().getByText('Scene 3 · Room · Static', { exact: true }).waitFor();
    assert.equal(await dialog().getByText('With Hero and Old friend', { exact: true }).count(), 3);
    await dialog().getByText(/^3 scenes, about 0:\d\d: each scene's length follows the narration once it is made\.$/).waitFor();
    assert.ok(seen.some((s) => s.kind === 'chunk'));
    const draft = await waitFor(async () => {
      const d = await stored().catch(() => null);
      return d?.step === 'scenes' ? d : null;
    }, { what: 'the planned scenes kept' });
    assert.equal(draft.scenes.map((s) => s.narration).join(' '), SCRIPT);
    await shoot('stickman-studio-scenes.png');
  });

  test('the narration is made on this computer and heard back', async () => {
    await button('Make the narration').click();
    await waitFor(async () => (await currentStep()) === '4. Voice', { what: 'the voice step' });
    await dialog().getByRole('radio', { name: 'A voice on this computer' }).check();
    await waitFor(() => button('Make the voice').isEnabled(), { what: 'the voice ready', timeout: 30000 });
    await button('Make the voice').click();
    await dialog().getByText(/^Heard 100% of the script in the take/).waitFor({ timeout: 120000 });
    const draft = await waitFor(async () => ((await stored()).take?.verdict === 'good' ? stored() : null), { what: 'the take kept' });
    assert.ok(draft.take.seconds > 1);
    assert.ok((await readdir(path.join(root, 'media'))).some((n) => n.startsWith('Stickman voice')));
  });

  test('Add lands one batch "Add a stickman video" that plays and exports with the figures, and one undo takes it away', async () => {
    await button('Captions').click();
    await waitFor(async () => (await currentStep()) === '5. Add', { what: 'the add step' });
    await button('Add to timeline').click();
    const said = dialog().locator('.studio-added p[role="status"], .studio-alert[role="alert"]').first();
    await said.waitFor({ timeout: 60000 });
    assert.match(await said.textContent(), /^Added a 0:\d\d stickman video of 3 scenes\.$/);
    await shoot('stickman-studio-added.png');
    await closeStudio();
    const draft = await stored();
    const document = await savedProject(page, root);
    const sequence = document.sequences[0];
    const tracks = sequence.tracks.filter((t) => t.id.startsWith('stickman-'));
    const prefix = tracks[0].id.replace(/-captions$/, '');
    assert.match(prefix, /^stickman-[0-9a-f]{32}$/);
    assert.deepEqual(tracks.map((t) => [t.id.slice(prefix.length), t.kind, t.name]), [
      ['-captions', 'caption', 'Captions'], ['-scenes', 'generator', 'Stick figures'], ['-voice', 'audio', 'Voice'],
    ]);
    assert.equal(sequence.tracks.indexOf(tracks[0]), 0);
    assert.equal([sequence.width, sequence.height].join('×'), '1080×1920');
    const scenes = tracks[1].clips;
    assert.deepEqual(scenes.map((c) => c.id), [0, 1, 2].map((i) => `${prefix}-scene-${i}`));
    assert.ok(scenes.every((c) => c.scene.studio === 'stickman' && c.scene.payload.schema === 'durira.stickman.scene/1'));
    const voice = tracks[2].clips[0];
    assert.equal(voice.duration, Math.min(scenes.reduce((n, c) => n + c.duration, 0), Math.floor(draft.take.seconds * 30 + 1e-6)));
    assert.deepEqual(sequence.markers.map((m) => [m.label, m.frame]), scenes.map((c, i) => [`Scene ${i + 1}`, c.start]));

    // The preview draws the figures and moves them: two moments of the first scene differ.
    await page.locator('.workspace-timeline').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Home');
    const at0 = await previewPixels(0);
    await page.locator('.preview-canvas').screenshot({ path: path.join(shots, 'stickman-studio-preview-0.png') });
    for (let i = 0; i < 12; i++) await page.keyboard.press('ArrowRight');
    const at12 = await previewPixels(12);
    await page.locator('.preview-canvas').screenshot({ path: path.join(shots, 'stickman-studio-preview-12.png') });
    assert.ok(at0.dark > 50 && at12.dark > 50, `ink drawn: ${at0.dark} and ${at12.dark} dark pixels`);
    assert.notEqual(at0.hash, at12.hash, 'the figures move between frame 0 and frame 12');

    // The export's frames show the figures: dark ink on the paper, in more than one place.
    const { film, probe } = await exportFilm({ page, user }, path.join(files, 'out'), 'stickman');
    assert.equal(probe.streams.find((s) => s.codec_type === 'video').codec_name, 'h264');
    assert.ok(Math.abs(Number(probe.format.duration) - draft.take.seconds) < 0.5, `${probe.format.duration} s for a take of ${draft.take.seconds} s`);
    ffmpeg(['-ss', '1', '-i', film, '-frames:v', '1', '-vf', 'scale=270:480'], path.join(shots, 'stickman-studio-frame.png'));
    const grey = execFileSync('ffmpeg', ['-v', 'error', '-ss', '1', '-i', film, '-frames:v', '1', '-vf', 'scale=54:96', '-f', 'rawvideo', '-pix_fmt', 'gray', '-']);
    const dark = [...grey].filter((v) => v < 90).length;
    const light = [...grey].filter((v) => v > 180).length;
    assert.ok(light > grey.length / 2, `${light} of ${grey.length} pixels are paper`);
    assert.ok(dark > 10, `${dark} pixels of ink`);

    // One undo takes the whole video away.
    await page.locator('.workspace-timeline').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Control+z');
    const undone = await savedProject(page, root);
    assert.deepEqual(undone.sequences[0].tracks.filter((t) => t.id.startsWith('stickman-')), []);
    assert.deepEqual(undone.sequences[0].markers, []);
    assert.deepEqual(clipsOf(undone), []);
  });

  test('a sequence at 25 fps refuses the build with its sentence, nothing added and the draft kept', async () => {
    await edited(editDocument((d) => void (d.sequences[0].fps = { numerator: 25, denominator: 1 })));
    await waitFor(async () => (await currentStep()) === '5. Add', { what: 'the add step' });
    const before_ = await readFile(stateFile(), 'utf8');
    await button('Add to timeline').click();
    await dialog().getByRole('alert').getByText('A stickman video is drawn at 30 frames a second, and this sequence runs at 25.00.').waitFor({ timeout: 30000 });
    await shoot('stickman-studio-25fps.png');
    await page.waitForTimeout(400);
    assert.equal(await readFile(stateFile(), 'utf8'), before_);
    await closeStudio();
    assert.deepEqual(clipsOf(await savedProject(page, root)), []);
  });
});

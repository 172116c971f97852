// The Whiteboard studio in the real window. One local HTTPS server stands in for Groq: its chat completions
// write the script, plan the boards and judge them (a judge that finds every drawing wrong), its
// transcriptions hear the take back; the narration is spoken by the real voice worker on the stand-in voice
// pack. Start → Script → Scenes → Voice → Add lands one batch, one undo takes it away, the preview and the
// export show the boards, and the bad inputs each end in their sentence with nothing added.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { answerJson } from '../lib/local-servers.mjs';
import { savedProject } from '../lib/saved-project.mjs';
import { chatReply as reply, closeStudioWindow, exportFilm, heardReply, playFromStart, scriptOf, startStudioWindow, studioControls, studioFolders } from '../lib/studio-window.mjs';
import { waitFor } from '../lib/user-window.mjs';

const HOSTS = ['api.groq.com'];
const chatReply = (body, content) => reply('chatcmpl-wb', body, content);

describe('whiteboard studio', () => {
  let user, durira, page, server, service, files, root, shots;
  const state = {};
  const seen = [];
  const shoot = (name) => page.screenshot({ path: path.join(shots, name) });
  const { dialog, button, step, currentStep, openStudio, closeStudio } = studioControls(() => page, { name: 'Whiteboard Studio', tab: 'Whiteboard', opener: 'Make a whiteboard video' });
  const draftFile = () => path.join(root, '.durira', 'studios', 'whiteboard.json');
  const stored = async () => JSON.parse(await readFile(draftFile(), 'utf8')).draft;
  const clipsOf = (document) => document.sequences[0].tracks.flatMap((t) => t.clips);
  // The project closed, its files changed by `change`, and opened again with the studio open.
  const reopened = async (change = async () => {}) => {
    await page.waitForTimeout(500);
    if (await dialog().count()) await closeStudio();
    await savedProject(page, root);
    await page.getByRole('button', { name: 'Close project' }).click();
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    const file = path.join(root, 'project.json');
    const document = JSON.parse(await readFile(file, 'utf8'));
    await change(document);
    await writeFile(file, JSON.stringify(document));
    await page.locator('.recent-entry').first().click();
    await page.getByRole('tab', { name: 'Whiteboard', exact: true }).waitFor();
    await openStudio();
  };

  async function groq(request, response) {
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    const body = Buffer.concat(chunks);
    if (request.url.endsWith('/audio/transcriptions')) return answerJson(response, 200, heardReply(state.script, body, request.headers['content-type']).reply);
    const ask = JSON.parse(body.toString('utf8'));
    const [system, user_] = [ask.messages[0].content, ask.messages[1].content];
    const schema = ask.response_format?.json_schema?.name;
    if (schema === 'whiteboard_judge') {
      // A judge that rejects every drawing and asks for an abstraction, which the planner refuses.
      const scenes = [...user_.matchAll(/^\[?(\d+)\]?[:.]? /gm)].map((m, i) => ({ i, fit: 0, replace: { old: 'apple', new: 'concept' } }));
      seen.push({ kind: 'judge' });
      return answerJson(response, 200, chatReply(ask, JSON.stringify({ scenes })));
    }
    if (schema === 'whiteboard_plan') {
      const narration = /"""\n([\s\S]*)\n"""/.exec(user_)[1];
      const sentences = narration.split(/(?<=\.)\s+/);
      const scenes = [];
      for (let i = 0; i < sentences.length; i += 2) {
        scenes.push({ narration: sentences.slice(i, i + 2).join(' '), layout: 'list', title: 'Points', points: [{ visual: 'apple', text: 'one' }, { visual: 'tree', text: 'two' }] });
      }
      seen.push({ kind: 'plan', scenes: scenes.length });
      return answerJson(response, 200, chatReply(ask, JSON.stringify({ scenes })));
    }
    const words = Number(/~(\d+) words\)/.exec(user_)?.[1] ?? 40);
    seen.push({ kind: 'script', system: system.slice(0, 20) });
    state.script = scriptOf(Math.min(words, 48));
    return answerJson(response, 200, chatReply(ask, JSON.stringify({ script: state.script })));
  }

  before(async () => {
    ({ files, shots } = await studioFolders('durira-wb-studio-'));
    ({ user, durira, page, server, service, root } = await startStudioWindow({
      files, hosts: HOSTS, project: 'Boards', card: /^Whiteboard/, opener: 'Make a whiteboard video',
      serve: () => (request, response) => void groq(request, response).catch((e) => answerJson(response, 500, { error: { message: String(e) } })),
    }));
  });

  after(() => closeStudioWindow({ user, durira, server, service }, ['groq']));

  test('without a language model the start step says what to connect, and only Start opens', async () => {
    await openStudio();
    await dialog().getByText("No language model is connected to plan the boards with. Groq's and Gemini's free tiers need no card.").waitFor();
    assert.ok(await button('Write the script').isDisabled());
    for (const label of ['2. Script', '3. Scenes', '4. Voice', '5. Add']) assert.ok(await step(label).isDisabled(), label);
    await dialog().getByText('What the video is about. For this look: ', { exact: false }).waitFor();
    await dialog().getByText('A hand holding the pen: light skin, right hand').waitFor();
    await closeStudio();
  });

  test('the script is written, the boards planned past a judge that rejects them all, and the scenes are back after reopening', async () => {
    assert.equal((await durira.call('vault_set', { account: 'groq', secret: 'groq-key-1234' })).status, 200);
    await openStudio();
    await dialog().getByText('Write with').waitFor();
    await dialog().getByRole('textbox', { name: 'Topic' }).fill('how tides turn');
    await dialog().getByText(/^This run, the script and its boards: /).waitFor();
    await button('Change the hand').click();
    await dialog().getByText('Left-handed').click();
    await dialog().getByText('A hand holding the pen: light skin, left hand').waitFor();
    await shoot('whiteboard-studio-start.png');
    await button('Write the script').click();
    await waitFor(async () => (await currentStep()) === '2. Script', { what: 'the script step', timeout: 30000 });
    assert.equal(await dialog().getByRole('textbox', { name: 'Script' }).inputValue(), state.script);
    await button('Plan the boards').click();
    await waitFor(async () => (await currentStep()) === '3. Scenes', { what: 'the scenes step', timeout: 60000 });
    assert.ok(seen.some((s) => s.kind === 'judge'), JSON.stringify(seen));
    const list = dialog().getByRole('list', { name: 'Planned scenes' });
    const count = await list.locator('li').count();
    assert.ok(count >= 2, `${count} scenes`);
    await dialog().getByText(new RegExp(`^${count} scenes, about \\d+ seconds: each scene's length follows the narration once it is made\\.$`)).waitFor();
    await list.getByText('Scene 1', { exact: true }).waitFor();
    await shoot('whiteboard-studio-scenes.png');
    const draft = await waitFor(async () => {
      const d = await stored().catch(() => null);
      return d?.step === 'scenes' ? d : null;
    }, { what: 'the scenes kept' });
    assert.equal(draft.scenes.length, count);
    assert.equal(draft.scenes.map((s) => s.narration).join(' '), state.script.split('\n').join(' '));
    assert.equal(draft.leftHanded, true);
    await reopened();
    await waitFor(async () => (await currentStep()) === '3. Scenes', { what: 'the scenes step again', timeout: 10000 });
    assert.equal(await dialog().getByRole('list', { name: 'Planned scenes' }).locator('li').count(), count);
  });

  test('the narration is made on this computer, heard back and kept', async () => {
    await button('Make the narration').click();
    await waitFor(async () => (await currentStep()) === '4. Voice', { what: 'the voice step' });
    await dialog().getByRole('radio', { name: 'A voice on this computer' }).check();
    await waitFor(() => button('Make the voice').isEnabled(), { what: 'the voice ready', timeout: 30000 });
    await button('Make the voice').click();
    // The stand-in voice reads faster than a person: the check by ear calls the take short, and it is used as it is.
    const said = dialog().getByText(/^Heard 100% of the script in the take|^The take is only /).first();
    await said.waitFor({ timeout: 120000 }).finally(() => shoot('whiteboard-studio-voice.png'));
    const take = await waitFor(async () => (await stored()).take, { what: 'the take kept' });
    assert.ok(take.seconds > 1 && take.words.length > 0, JSON.stringify(take).slice(0, 200));
    if (/^The take is only /.test(await said.textContent())) await dialog().getByText('I have listened to it: use this take').click();
    assert.ok((await readdir(path.join(root, 'media'))).some((n) => n.startsWith('Whiteboard voice')));
    await button('Captions').click();
    await waitFor(async () => (await currentStep()) === '5. Add', { what: 'the add step' });
  });

  test('a sequence at 25 fps ends in its sentence with nothing added and the draft kept', async () => {
    await reopened((d) => void (d.sequences[0].fps = { numerator: 25, denominator: 1 }));
    await waitFor(async () => (await currentStep()) === '5. Add', { what: 'the add step' });
    await button('Add to timeline').click();
    await dialog().getByRole('alert').getByText('A whiteboard video is drawn at 30 frames a second, and this sequence runs at 25.00.').waitFor({ timeout: 30000 });
    assert.equal((await stored()).step, 'add');
    await closeStudio();
    assert.deepEqual(clipsOf(await savedProject(page, root)), []);
  });

  test('Add lands one batch, the preview and the export show the boards, and one undo takes it away', async () => {
    await reopened((d) => void (d.sequences[0].fps = { numerator: 30, denominator: 1 }));
    await waitFor(async () => (await currentStep()) === '5. Add', { what: 'the add step' });
    await shoot('whiteboard-studio-add.png');
    await button('Add to timeline').click();
    const said = dialog().locator('.studio-added p[role="status"], .studio-alert[role="alert"]').first();
    await said.waitFor({ timeout: 120000 });
    assert.match(await said.textContent(), /^Added a 0:\d\d whiteboard video of \d+ scenes on \d+ boards?\.$/);
    await dialog().getByRole('button', { name: 'Start a new video' }).waitFor();
    await shoot('whiteboard-studio-added.png');
    const draft = await stored();
    const document = await savedProject(page, root);
    const sequence = document.sequences[0];
    assert.equal([sequence.width, sequence.height].join('×'), '1920×1080');
    const tracks = sequence.tracks.filter((t) => t.id.startsWith('whiteboard-'));
    const prefix = tracks[0].id.replace(/-captions$/, '');
    assert.match(prefix, /^whiteboard-[0-9a-f]{32}$/);
    assert.deepEqual(tracks.map((t) => [t.id.slice(prefix.length), t.kind, t.name]), [
      ['-captions', 'caption', 'Captions'], ['-boards', 'generator', 'Whiteboard'], ['-voice', 'audio', 'Voice'],
    ]);
    const boards = tracks[1].clips;
    assert.ok(boards.length >= 1);
    for (const b of boards) {
      assert.equal(b.scene.studio, 'whiteboard');
      assert.equal(b.scene.payload.schema, 'durira.whiteboard.board/1');
      assert.equal(b.scene.payload.look.left_handed, true);
    }
    assert.equal(boards.reduce((n, b) => n + b.scene.payload.end_scene - b.scene.payload.first_scene, 0), draft.scenes.length);
    assert.equal(tracks[0].clips.length, draft.scenes.length);
    assert.deepEqual(sequence.markers.map((m) => m.label), draft.scenes.map((_, i) => `Scene ${i + 1}`));

    // The preview draws the boards: past the first second the picture is a light board with dark ink.
    await closeStudio();
    await playFromStart(page, 2500);
    await shoot('whiteboard-studio-preview.png');

    const { film, probe } = await exportFilm({ page, user }, path.join(files, 'out'), 'boards');
    const video = probe.streams.find((st) => st.codec_type === 'video');
    assert.deepEqual([video.width, video.height], [1920, 1080]);
    assert.ok(Math.abs(Number(probe.format.duration) - draft.take.seconds) < 0.5, `${probe.format.duration} s for ${draft.take.seconds} s`);
    const at = Math.min(3, draft.take.seconds / 2);
    execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', '-ss', String(at), '-i', film, '-frames:v', '1', '-vf', 'scale=480:270', path.join(shots, 'whiteboard-studio-frame.png')]);
    const rgb = execFileSync('ffmpeg', ['-v', 'error', '-ss', String(at), '-i', film, '-frames:v', '1', '-vf', 'scale=192:108', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
    let light = 0;
    let ink = 0;
    for (let i = 0; i < rgb.length; i += 3) {
      const v = (rgb[i] + rgb[i + 1] + rgb[i + 2]) / 3;
      if (v > 200) light++;
      else if (v < 110) ink++;
    }
    const pixels = rgb.length / 3;
    assert.ok(light > pixels * 0.6, `${light} of ${pixels} light`);
    assert.ok(ink > pixels * 0.002, `${ink} of ${pixels} inked`);

    await page.locator('.workspace-timeline').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Control+z');
    const undone = await savedProject(page, root);
    assert.deepEqual(undone.sequences[0].tracks.filter((t) => t.id.startsWith('whiteboard-')), []);
    assert.deepEqual(undone.sequences[0].markers, []);
    assert.deepEqual(clipsOf(undone), []);
  });

  test('a saved scene without narration reopens as the default draft', async () => {
    await reopened(async () => {
      const saved = JSON.parse(await readFile(draftFile(), 'utf8'));
      delete saved.draft.scenes[0].narration;
      await writeFile(draftFile(), JSON.stringify(saved));
    });
    await waitFor(async () => (await currentStep()) === '1. Start', { what: 'the start step' });
    assert.equal(await dialog().getByRole('textbox', { name: 'Topic' }).inputValue(), '');
    assert.ok(await step('3. Scenes').isDisabled());
    await closeStudio();
  });
});

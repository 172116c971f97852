// The Story studio in the real window. One local HTTPS server stands in for Groq (its chat completions write
// the script and cut it into scenes, its transcriptions hear the take back) and for Pexels and Pixabay (their
// searches, thumbnails and clip files); the narration is spoken by the real voice worker on the stand-in voice
// pack. Start → Script → Scenes → Voice → Add lands one batch, one undo takes it away, and the draft is back
// after the project is closed and opened again at each step. The bad inputs each end in their sentence.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { answerJson } from '../lib/local-servers.mjs';
import { PICTURE_HOSTS, pictureServer } from '../lib/picture-server.mjs';
import { savedProject } from '../lib/saved-project.mjs';
import { STOCK_HOSTS, stockServer } from '../lib/stock-server.mjs';
import { chatReply as reply, closeStudioWindow, exportFilm, heardReply, playFromStart, scriptOf, startStudioWindow, studioControls, studioFolders } from '../lib/studio-window.mjs';
import { waitFor } from '../lib/user-window.mjs';

const ffmpeg = (args, out) => execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', ...args, out]);
const HOSTS = [...STOCK_HOSTS, ...PICTURE_HOSTS, 'api.groq.com'];

const chatReply = (body, content) => reply('chatcmpl-story', body, content);

describe('story studio', () => {
  let user, durira, page, server, service, files, root, shots;
  const state = { scenes: 'pairs', plain: true };
  const seen = [];
  const painted = [];
  const shoot = (name) => page.screenshot({ path: path.join(shots, name) });
  const { dialog, button, step, currentStep, openStudio, closeStudio } = studioControls(() => page, { name: 'Story Studio', tab: 'Story', opener: 'Make a story' });
  const stored = async () => JSON.parse(await readFile(path.join(root, '.durira', 'studios', 'story.json'), 'utf8')).draft;
  // The project closed and opened again, and the studio with it: the draft's step is shown again.
  const reopen = async (label) => {
    await page.waitForTimeout(500);
    await closeStudio();
    await savedProject(page, root);
    await page.getByRole('button', { name: 'Close project' }).click();
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.locator('.recent-entry').first().click();
    await page.getByRole('tab', { name: 'Story', exact: true }).waitFor();
    await openStudio();
    await waitFor(async () => (await currentStep()) === label, { what: `the ${label} step`, timeout: 10000 });
  };

  // Groq: the script, the scenes and the hearing of the take.
  async function groq(request, response) {
    const chunks = [];
    for await (const chunk of request) chunks.push(chunk);
    const body = Buffer.concat(chunks);
    if (request.url.endsWith('/audio/transcriptions')) {
      const { seconds, reply: heard } = heardReply(state.script, body, request.headers['content-type']);
      seen.push({ kind: 'hear', seconds });
      return answerJson(response, 200, heard);
    }
    const ask = JSON.parse(body.toString('utf8'));
    const [system, user_] = [ask.messages[0].content, ask.messages[1].content];
    if (system.startsWith('You write prompts for an image model')) {
      const asks = [...user_.matchAll(/^Scene (\d+) - write (\d+) new picture/gm)].map((m) => [Number(m[1]), Number(m[2])]);
      seen.push({ kind: 'more pictures', asks });
      const scenes = asks.map(([index, need]) => ({ index, pictures: Array.from({ length: need }, (_, k) => `a wide shot of lighthouse ${index}-${k} at dusk on a rocky coast`) }));
      return answerJson(response, 200, chatReply(ask, JSON.stringify({ scenes })));
    }
    if (system.startsWith('You are a video director')) {
      const lines = [...user_.matchAll(/^\[(\d+)\] /gm)].map((m) => Number(m[1]));
      seen.push({ kind: 'scenes', lines: lines.length });
      const scenes = [];
      // Two lines a scene; or, "fewer", one scene for the first line and nothing for the rest.
      const step_ = state.scenes === 'fewer' ? lines.length : 2;
      for (let from = 0; from < lines.length; from += step_) {
        scenes.push({
          from, to: state.scenes === 'fewer' ? 0 : Math.min(from + 1, lines.length - 1), visual_prompt: 'a red sky over a city', search_queries: [state.query ?? 'red sky'], mood: 'cinematic',
          ...(user_.includes('PICTURES:') ? { pictures: [`a close shot of a harbour ${from} at night with one lantern`] } : {}),
        });
      }
      return answerJson(response, 200, chatReply(ask, JSON.stringify({ scenes })));
    }
    const words = Number(/~(\d+) words\)/.exec(user_)?.[1] ?? 40);
    seen.push({ kind: 'script', words });
    if (state.slowScript) {
      // Held until the page gives up on it.
      await new Promise((resolve) => response.once('close', resolve));
      seen.push({ kind: 'script given up' });
      return;
    }
    state.script = scriptOf(words);
    return answerJson(response, 200, chatReply(ask, JSON.stringify({ script: state.script })));
  }

  before(async () => {
    ({ files, shots } = await studioFolders('durira-story-'));
    ffmpeg(['-f', 'lavfi', '-i', 'color=c=red:size=360x640:rate=30', '-t', '4', '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p'], path.join(files, 'red.mp4'));
    ffmpeg(['-f', 'lavfi', '-i', 'color=c=blue:size=640x360:rate=30', '-t', '5', '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p'], path.join(files, 'blue.mp4'));
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=160x90', '-frames:v', '1'], path.join(files, 'thumb.png'));
    ffmpeg(['-f', 'lavfi', '-i', 'sine=frequency=330:duration=8', '-ac', '2', '-ar', '48000'], path.join(files, 'tone.wav'));
    for (const [n, colour] of ['green', 'yellow', 'purple'].entries()) ffmpeg(['-f', 'lavfi', '-i', `color=c=${colour}:size=540x960`, '-frames:v', '1'], path.join(files, `painted-${n + 1}.png`));
    const colours = await Promise.all(['painted-1.png', 'painted-2.png', 'painted-3.png'].map((n) => readFile(path.join(files, n))));
    ({ user, durira, page, server, service, root } = await startStudioWindow({
      files, hosts: HOSTS, project: 'Stories', card: /^Story/, opener: 'Make a story',
      serve: (certificate) => {
        const stock = stockServer(certificate, files, state, seen).listeners('request')[0];
        const painter = pictureServer(certificate, colours, {}, painted).listeners('request')[0];
        return (request, response) => {
          const host = (request.headers.host ?? '').split(':')[0];
          if (host === 'api.groq.com') return void groq(request, response).catch((e) => answerJson(response, 500, { error: { message: String(e) } }));
          if (PICTURE_HOSTS.includes(host)) return painter(request, response);
          return stock(request, response);
        };
      },
    }));
  });

  after(() => closeStudioWindow({ user, durira, server, service }, ['groq', 'pexels', 'pixabay']));

  test('without accounts the start step says what to connect, and only Start opens', async () => {
    await openStudio();
    await dialog().getByText("No language model is connected to write with. Groq's and Gemini's free tiers need no card.").waitFor();
    assert.ok(await button('Write the script').isDisabled());
    for (const label of ['2. Script', '3. Scenes', '4. Voice', '5. Add']) assert.ok(await step(label).isDisabled(), label);
    await dialog().getByText('Look: Clean Stock').waitFor();
    await shoot('story-studio-no-account.png');
    await closeStudio();
  });

  test('Start writes the script, and the draft is back after reopening at the script step', async () => {
    for (const account of ['groq', 'pexels', 'pixabay']) assert.equal((await durira.call('vault_set', { account, secret: `${account}-key-1234` })).status, 200);
    await openStudio();
    await dialog().getByText('Write with').waitFor();
    await dialog().getByRole('textbox', { name: 'Topic' }).fill('how cities grow');
    await dialog().getByText(/^This run, the script and its scenes: /).waitFor();
    await dialog().getByText('Tone: educational · Audience: general').waitFor();
    await shoot('story-studio-start.png');
    await reopen('1. Start');
    assert.equal(await dialog().getByRole('textbox', { name: 'Topic' }).inputValue(), 'how cities grow');
    await button('Write the script').click();
    await waitFor(async () => (await currentStep()) === '2. Script', { what: 'the script step', timeout: 30000 });
    assert.equal(await dialog().getByRole('textbox', { name: 'Script' }).inputValue(), state.script);
    await dialog().getByText(/^Write more: .*\. Shorter: .*\. Finding the scenes: .*\.$/).waitFor();
    assert.ok(await step('3. Scenes').isDisabled());
    await shoot('story-studio-script.png');
    await reopen('2. Script');
    assert.equal(await dialog().getByRole('textbox', { name: 'Script' }).inputValue(), state.script);
    const draft = await stored();
    assert.equal(draft.step, 'script');
    assert.equal(draft.topic, 'how cities grow');
    assert.equal(draft.llm, 'groq');
  });

  test('a stock search that finds nothing says so, and a model that answers fewer scenes still covers the script', async () => {
    state['api.pexels.com'] = 'empty';
    state['pixabay.com'] = 'empty';
    state.scenes = 'fewer';
    // A query of its own: the libraries' answers are cached by query, and the next case asks the same ones.
    state.query = 'an empty street';
    await button('Find the scenes').click();
    await dialog().getByText('No footage was found.', { exact: false }).waitFor({ timeout: 60000 });
    assert.equal(await currentStep(), '3. Scenes');
    const draft = await waitFor(async () => {
      const d = await stored();
      return d.step === 'scenes' ? d : null;
    }, { what: 'the scenes kept' });
    // One scene for one line was answered; the repair gave the rest of the lines scenes of their own.
    const lines = state.script.split('\n').length;
    assert.ok(draft.scenes.length > 1, JSON.stringify(draft.scenes.length));
    assert.equal(draft.scenes.map((s) => s.narration).join(' '), state.script.split('\n').join(' '));
    assert.ok(draft.scenes.every((s) => s.candidates.length === 0 && s.chosen === null), `${lines} lines`);
    await dialog().getByText("Nothing was found for this scene: search again, or it shows the scene before's footage.").first().waitFor();
    await shoot('story-studio-nothing-found.png');
    delete state['api.pexels.com'];
    delete state['pixabay.com'];
    state.scenes = 'pairs';
    delete state.query;
    await step('2. Script').click();
  });

  test('Scenes finds stock footage for every scene, and the draft is back at the scenes step', async () => {
    await button('Find the scenes').click();
    await waitFor(async () => (await dialog().getByRole('button', { name: /^Use the clip by / }).count()) > 0, { what: 'the candidates', timeout: 60000 });
    const draft = await waitFor(async () => {
      const d = await stored();
      return d.step === 'scenes' && d.scenes.some((s) => s.candidates.length > 0) ? d : null;
    }, { what: 'the found scenes kept' });
    assert.ok(draft.scenes.length >= 2);
    assert.ok(draft.scenes.every((s) => s.candidates.length > 0 && s.chosen?.candidate === 0), JSON.stringify(draft.scenes.map((s) => s.chosen)));
    await shoot('story-studio-scenes.png');
    await reopen('3. Scenes');
    assert.equal(await dialog().locator('.story-scene').count(), draft.scenes.length);
  });

  test('Voice makes the take on this computer, and the draft is back at the voice step', async () => {
    await button('Choose the voice').click();
    await waitFor(async () => (await currentStep()) === '4. Voice', { what: 'the voice step' });
    await dialog().getByRole('radio', { name: 'A voice on this computer' }).check();
    await button('Make the voice').waitFor();
    await waitFor(() => button('Make the voice').isEnabled(), { what: 'the voice ready', timeout: 30000 });
    await button('Make the voice').click();
    await dialog().getByText(/^Heard 100% of the script in the take/).waitFor({ timeout: 120000 });
    const draft = await waitFor(async () => {
      const d = await stored();
      return d.take !== null ? d : null;
    }, { what: 'the take kept in the draft' });
    assert.equal(draft.take.verdict, 'good');
    const media = await readdir(path.join(root, 'media'));
    assert.ok(media.some((n) => n.startsWith('Story voice')), media.join());
    await shoot('story-studio-voice.png');
    await reopen('4. Voice');
    await dialog().getByText(/^Heard 100% of the script in the take/).waitFor();
  });

  // The words that end "Add to timeline": the added line, or the alert.
  const addedOrFailed = async () => {
    const said = dialog().locator('.studio-added p[role="status"], .studio-alert[role="alert"]').first();
    await said.waitFor({ timeout: 120000 });
    return said.textContent();
  };
  const clipsOf = (document) => document.sequences[0].tracks.flatMap((t) => t.clips);

  test('Add lands one batch "Add a story", one undo takes it all away, and the story plays and exports', async () => {
    await button('Captions and music').click();
    await waitFor(async () => (await currentStep()) === '5. Add', { what: 'the add step' });
    await shoot('story-studio-add.png');
    await reopen('5. Add');
    await button('Add to timeline').click();
    assert.match(await addedOrFailed(), /^Added a 0:\d\d story of \d+ scenes\.$/);
    await dialog().getByRole('button', { name: 'Start a new story' }).waitFor();
    await shoot('story-studio-added.png');
    const draft = await stored();
    const document = await savedProject(page, root);
    const sequence = document.sequences[0];
    const tracks = sequence.tracks.filter((t) => t.id.startsWith('story-'));
    const prefix = tracks[0].id.replace(/-captions$/, '');
    assert.deepEqual(tracks.map((t) => [t.id.slice(prefix.length), t.name]), [
      ['-captions', 'Captions'], ['-look', 'Story look'], ['-video', 'Story'], ['-scenes', 'Story scenes'], ['-voice', 'Voice'],
    ].filter(([id]) => tracks.some((t) => t.id === prefix + id)));
    for (const id of ['-captions', '-video', '-scenes', '-voice']) assert.ok(tracks.some((t) => t.id === prefix + id), id);
    assert.equal([sequence.width, sequence.height].join('×'), '1080×1920');
    const byTrack = (id) => tracks.find((t) => t.id === prefix + id).clips;
    assert.equal(byTrack('-scenes').length, draft.scenes.length);
    assert.equal(byTrack('-captions').length, draft.scenes.length);
    assert.ok(byTrack('-video').length >= draft.scenes.length);
    assert.equal(sequence.markers.filter((m) => m.id.startsWith(prefix)).length, draft.scenes.length);
    assert.deepEqual(sequence.markers.slice(0, 2).map((m) => m.label), ['Scene 1', 'Scene 2']);
    const media = await readdir(path.join(root, 'media'));
    assert.ok(media.some((n) => /^(pexels|pixabay)-\d+/.test(n)), media.join());

    // The preview plays the story: its picture is no longer the empty black frame.
    await closeStudio();
    await playFromStart(page, 1500);
    await shoot('story-studio-preview.png');

    // The export: an MP4 of the story's length whose frames show the footage and the captions. A 33 s story at
    // 1080 × 1920, every frame drawn by the graphics device: minutes on a software device beside another browser test.
    const { film, probe } = await exportFilm({ page, user }, path.join(files, 'out'), 'story', 480000);
    const video = probe.streams.find((st) => st.codec_type === 'video');
    assert.equal(video.codec_name, 'h264');
    assert.ok(Math.abs(Number(probe.format.duration) - draft.take.seconds) < 0.5, `${probe.format.duration} s for a take of ${draft.take.seconds} s`);
    ffmpeg(['-ss', '1', '-i', film, '-frames:v', '1', '-vf', 'scale=270:480'], path.join(shots, 'story-studio-frame.png'));
    // The footage is red and blue: the frame is coloured, not black.
    const rgb = execFileSync('ffmpeg', ['-v', 'error', '-ss', '1', '-i', film, '-frames:v', '1', '-vf', 'scale=27:48', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
    let coloured = 0;
    for (let i = 0; i < rgb.length; i += 3) if (Math.max(rgb[i], rgb[i + 2]) > 120 && rgb[i + 1] < 90) coloured++;
    assert.ok(coloured > rgb.length / 3 / 3, `${coloured} coloured pixels`);

    // One undo takes the whole story away.
    await page.locator('.workspace-timeline').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Control+z');
    const undone = await savedProject(page, root);
    assert.deepEqual(undone.sequences[0].tracks.filter((t) => t.id.startsWith('story-')), []);
    assert.deepEqual(undone.sequences[0].markers, []);
    assert.deepEqual(clipsOf(undone), []);
  });

  // The project closed, its saved document changed by `change`, and opened again with the studio at the add step.
  const edited = async (change) => {
    await page.waitForTimeout(500);
    await savedProject(page, root);
    await page.getByRole('button', { name: 'Close project' }).click();
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    const file = path.join(root, 'project.json');
    const document = JSON.parse(await readFile(file, 'utf8'));
    change(document);
    await writeFile(file, JSON.stringify(document));
    await page.locator('.recent-entry').first().click();
    await page.getByRole('tab', { name: 'Story', exact: true }).waitFor();
    await openStudio();
    await waitFor(async () => (await currentStep()) === '5. Add', { what: 'the add step' });
  };
  let voice = null;

  test('a sequence at 25 fps and a take no longer in the project each end in their sentence, nothing added', async () => {
    await edited((d) => void (d.sequences[0].fps = { numerator: 25, denominator: 1 }));
    await button('Add to timeline').click();
    await dialog().getByRole('alert').getByText('A story is cut at 30 frames a second, and this sequence runs at 25.00.').waitFor({ timeout: 30000 });
    await closeStudio();
    assert.deepEqual(clipsOf(await savedProject(page, root)), []);
    const take = (await stored()).take.mediaId;
    await edited((d) => {
      d.sequences[0].fps = { numerator: 30, denominator: 1 };
      voice = d.media.find((m) => m.id === take);
      d.media = d.media.filter((m) => m.id !== take);
    });
    await button('Add to timeline').click();
    await dialog().getByRole('alert').getByText("The story's voice is not in the project: make it again.").waitFor({ timeout: 30000 });
    await shoot('story-studio-take-gone.png');
    assert.equal((await stored()).step, 'add');
    await closeStudio();
    assert.deepEqual(clipsOf(await savedProject(page, root)), []);
  });

  test('a download cut off halfway gives way to the next clip; "Start a new story" keeps the accounts and deletes the draft', async () => {
    await edited((d) => void d.media.push(voice));
    // A sound of the project as the music.
    await closeStudio();
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify([path.join(files, 'tone.wav')]) + '\n');
    await page.getByRole('tab', { name: 'Media', exact: true }).click();
    await page.getByRole('button', { name: 'Import' }).first().click();
    await page.getByText('tone.wav', { exact: true }).first().waitFor();
    await openStudio();
    await dialog().getByRole('combobox', { name: 'Music' }).click();
    await page.getByRole('option', { name: 'tone.wav' }).click();
    // The first scene's clip is cut off halfway: that scene shows its next candidate.
    const first = (await stored()).scenes[0].candidates[0];
    state.broken = `${first.clipId}.mp4`;
    // Its earlier download goes, so that it is fetched again.
    for (const file of await readdir(path.join(root, 'media'))) if (/^(pexels|pixabay)-/.test(file)) await rm(path.join(root, 'media', file));
    await button('Add to timeline').click();
    assert.match(await addedOrFailed(), /^Added a 0:\d\d story of \d+ scenes\.$/);
    delete state.broken;
    // Nothing half-written is kept, and the first scene shows a whole clip.
    const media = await readdir(path.join(root, 'media'));
    assert.ok(!media.some((n) => n.endsWith('.part')), media.join());
    assert.deepEqual(await readdir(path.join(root, '.durira', 'incoming')).catch(() => []), []);
    const document = await savedProject(page, root);
    const scene0 = document.sequences[0].tracks.find((t) => t.id.endsWith('-video')).clips.filter((c) => /-scene-0-/.test(c.id));
    assert.ok(scene0.length > 0, JSON.stringify(scene0));
    const shown = document.media.find((m) => m.id === scene0[0].mediaId);
    const whole = [await readFile(path.join(files, 'red.mp4')), await readFile(path.join(files, 'blue.mp4'))].map((b) => b.length);
    assert.ok(whole.includes((await readFile(path.join(root, shown.path))).length), `${shown.path} is a whole clip`);
    // The music is ducked under the voice within the story's one undo step.
    const music = document.sequences[0].tracks.find((t) => t.id.endsWith('-music'));
    assert.equal(music?.name, 'Music');
    assert.ok(music.clips.every((c) => (c.keyframes.volume ?? []).length > 1), JSON.stringify(music.clips.map((c) => c.keyframes.volume)));
    await closeStudio();
    await page.locator('.workspace-timeline').click({ position: { x: 5, y: 5 } });
    await page.keyboard.press('Control+z');
    assert.deepEqual(clipsOf(await savedProject(page, root)), []);
    await openStudio();
    await dialog().getByRole('button', { name: 'Start a new story' }).click();
    await waitFor(async () => (await currentStep()) === '1. Start', { what: 'the start step' });
    assert.equal(await dialog().getByRole('textbox', { name: 'Topic' }).inputValue(), '');
    await dialog().getByText('Groq', { exact: true }).first().waitFor();
    assert.ok(await step('2. Script').isDisabled());
    await page.waitForTimeout(500);
    await assert.rejects(readFile(path.join(root, '.durira', 'studios', 'story.json'), 'utf8'), { code: 'ENOENT' });
    // The first change writes the new draft, with the voice and the writing account kept.
    await dialog().getByRole('textbox', { name: 'Topic' }).fill('rivers');
    const fresh = await waitFor(() => stored().catch(() => null), { what: 'the new draft' });
    assert.deepEqual([fresh.step, fresh.topic, fresh.llm, fresh.voice?.kind, fresh.take, fresh.scenes], ['start', 'rivers', 'groq', 'local', null, []]);

    // Closing in the middle of writing stops the step; the project closed and opened again has the draft as it was.
    state.slowScript = true;
    await button('Write the script').click();
    await dialog().getByRole('progressbar', { name: 'Writing the script…' }).waitFor();
    await button('Stop').waitFor();
    await shoot('story-studio-writing.png');
    await closeStudio();
    await waitFor(() => seen.some((s) => s.kind === 'script given up'), { what: 'the request given up' });
    state.slowScript = false;
    await page.getByRole('button', { name: 'Close project' }).click();
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.locator('.recent-entry').first().click();
    await page.getByRole('tab', { name: 'Story', exact: true }).waitFor();
    await openStudio();
    assert.equal(await currentStep(), '1. Start');
    assert.equal(await dialog().getByRole('textbox', { name: 'Topic' }).inputValue(), 'rivers');
    assert.equal(await dialog().getByRole('alert').count(), 0);
    await closeStudio();
  });

  test('a painted look: the scenes get picture prompts, "Paint" paints them on the image account, and Add shows them', async () => {
    assert.equal((await durira.call('vault_set', { account: 'gemini', secret: 'gemini-key-5678' })).status, 200);
    await openStudio();
    await dialog().getByRole('radio', { name: 'From my script' }).click();
    state.script = scriptOf(40);
    await dialog().getByRole('textbox', { name: 'Your script' }).fill(state.script);
    await button('Change the look').click();
    await dialog().getByRole('button', { name: /^Dark Psychology/ }).click();
    await button('Keep this look').click();
    await dialog().getByText('Paint with').waitFor();
    await dialog().getByText(/Its pictures are painted on your image account\.$/).waitFor();
    await button('Use my script').click();
    await waitFor(async () => (await currentStep()) === '2. Script', { what: 'the script step' });
    await button('Find the scenes').click();
    const paint = dialog().getByRole('button', { name: /^Paint \d+ pictures$/ });
    await paint.waitFor({ timeout: 60000 });
    const count = Number(/\d+/.exec(await paint.textContent())[0]);
    await dialog().getByText(new RegExp(`^${count} pictures to paint on Google Gemini`)).waitFor();
    assert.equal(await dialog().getByText(/^To paint: /).count(), count);
    await shoot('story-studio-to-paint.png');
    await paint.click();
    await dialog().getByText('Every picture is painted.').waitFor({ timeout: 60000 });
    assert.equal(painted.length, count);
    await waitFor(async () => (await dialog().locator('img.story-thumb').count()) === count, { what: 'the painted thumbnails', timeout: 20000 });
    await shoot('story-studio-painted.png');
    await button('Choose the voice').click();
    await dialog().getByRole('combobox', { name: 'Check it with' }).click();
    await page.getByRole('option', { name: 'Groq' }).click();
    await button('Make the voice').click();
    const said = dialog().locator('.narration-voice-take p, .studio-alert[role="alert"]').first();
    await said.waitFor({ timeout: 120000 });
    // The stand-in voice reads a short script faster than a person: a take it judges too short is used anyway.
    const verdict = await said.textContent();
    assert.match(verdict, /^(Heard 100% of the script in the take|The take is only 0:\d\d, far shorter)/);
    if (verdict.startsWith('The take is only')) await dialog().getByRole('switch', { name: 'I have listened to it: use this take' }).click();
    await button('Captions and music').click();
    await button('Add to timeline').click();
    assert.match(await addedOrFailed(), /^Added a 0:\d\d story of \d+ scenes\.$/);
    const document = await savedProject(page, root);
    const shots_ = document.sequences[0].tracks.find((t) => t.id.endsWith('-video')).clips;
    const pictures = new Set(document.media.filter((m) => m.kind === 'image' && /Scene \d+ - /.test(m.path)).map((m) => m.id));
    // The stand-in paints three pictures in turn, and the project keeps each once.
    assert.equal(pictures.size, 3);
    assert.ok(shots_.every((c) => pictures.has(c.mediaId)), JSON.stringify(shots_.map((c) => c.mediaId)));
    assert.equal(new Set(shots_.map((c) => c.mediaId)).size, 3);
    await closeStudio();
  });
});

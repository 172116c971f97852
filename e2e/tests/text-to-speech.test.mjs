// The Text to speech tab in the real window: a typed sentence spoken by the real voice worker on the
// stand-in voice pack, heard back by a local stand-in of Groq's transcription endpoint, and placed at
// the playhead with its caption clip as one undo step; the take kept as project media (ffprobe); and
// what goes wrong: nothing to hear it with, a text far too long, a take in which nothing is heard.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readFile } from 'node:fs/promises';
import https from 'node:https';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { binary } from '../lib/durira.mjs';
import { answerJson, closeServer, listenLocal, makeTestCertificate } from '../lib/local-servers.mjs';
import { servedVoicePack } from '../lib/standInPacks.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const run = promisify(execFile);
const root = path.resolve(path.dirname(binary), '../..');
const shots = path.join(root, 'build', 'screenshots');

// Long words, so that the stand-in voice (25 ms a phoneme) takes about as long as a person would.
const SENTENCE = 'Extraordinary international understanding transforms neighbouring communities, encouraging unexpected conversations.';
const WORDS = SENTENCE.replace(/[.,]/g, '').split(' ');

const probe = async (file) => JSON.parse((await run('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', file])).stdout);

describe('the Text to speech tab', () => {
  let user, service, durira, page, groq, projectRoot;
  const groqAnswers = [];

  const saved = async () => {
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    return JSON.parse(await readFile(path.join(projectRoot, 'project.json'), 'utf8'));
  };
  const clipsOf = (project) => project.sequences[0].tracks.flatMap((t) => t.clips.map((c) => ({ ...c, track: t.kind })));
  const panel = () => page.getByRole('region', { name: 'Text to speech' });
  const make = () => panel().getByRole('button', { name: 'Make the voice' });
  // A fresh panel asks for the accounts again.
  const reopen = async () => {
    await page.getByRole('tab', { name: 'Captions' }).click();
    await page.getByRole('tab', { name: 'Text to speech' }).click();
    await panel().waitFor({ timeout: 30000 });
  };

  before(async () => {
    user = await privateUser();
    const folder = path.join(user.folders.base, 'sources');
    await mkdir(shots, { recursive: true });
    let packsFile;
    ({ service, packsFile } = await servedVoicePack(folder));

    // Groq's transcription endpoint, answering with what the test puts in groqAnswers.
    const certificate = makeTestCertificate(folder, ['api.groq.com']);
    groq = https.createServer({ key: certificate.key, cert: certificate.cert }, (request, response) => {
      request.resume();
      request.on('end', () => answerJson(response, 200, groqAnswers.shift()));
    });
    const groqPort = await listenLocal(groq, 0);
    durira = await startDurira({
      user,
      env: {
        DURIRA_TEST_SPEECH_PACKS: packsFile, DURIRA_TEST_SPEECH_CA: service.file('tls.pem'), DURIRA_TEST_CA_FILE: certificate.ca,
        DURIRA_TEST_CONNECT_TO: `api.groq.com:443:127.0.0.1:${groqPort}`,
      },
    });
    const done = await durira.call('speech_download', { pack: 'voice', progress: { __channel: 'voice' } });
    assert.equal(done.status, 200, JSON.stringify(done.value));
    page = durira.page;
    await page.getByRole('heading', { name: 'Start a video' }).waitFor({ timeout: 90000 });
    await page.getByRole('textbox', { name: 'Name' }).fill('Spoken text');
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    projectRoot = path.join(user.videos, 'Durira Projects', 'Spoken text');
    await page.getByRole('tab', { name: 'Text to speech' }).click();
    await panel().waitFor({ timeout: 30000 });
  });

  after(async () => {
    await durira?.close().catch(() => {});
    if (groq) await closeServer(groq);
    await service?.stop();
    await user?.remove();
  });

  test('without an account to hear the take, the panel says how to get one and makes nothing', async () => {
    await panel().getByRole('textbox', { name: 'Text' }).fill(SENTENCE);
    await panel().getByText("Voices on an account speak many more languages. Azure Speech's free tier and Gemini's need no card.").waitFor();
    // This computer hears only with the captions pack, which is not here.
    await panel().getByText('Hearing English on this computer needs the captions pack: download it in Auto captions, or choose an account to hear it.').waitFor();
    await panel().getByRole('button', { name: 'Listen to Heart' }).waitFor();
    assert.equal(await make().isEnabled(), false);
  });

  test('"Make the voice" puts the voice and its caption clip at the playhead as one undo step, the take kept as project media', async () => {
    assert.equal((await durira.call('vault_set', { account: 'groq', secret: 'gsk_test_key_for_tts' })).value, null);
    await reopen();
    await panel().getByRole('combobox', { name: 'Heard back by' }).click();
    await page.getByRole('option', { name: /^Groq/ }).click();
    await panel().getByRole('textbox', { name: 'Text' }).fill(SENTENCE);
    await panel().getByRole('switch', { name: 'Add its words as captions' }).click();
    await panel().getByText(/^Each take is free, made on this computer; hearing it back: /).waitFor();
    await waitFor(() => make().isEnabled(), { timeout: 30000, what: 'a ready local voice' });
    await page.screenshot({ path: path.join(shots, 'text-to-speech.png') });

    const heard = WORDS.map((word, i) => ({ word, start: 0.2 + i * 0.5, end: 0.6 + i * 0.5 }));
    groqAnswers.push({ text: SENTENCE, language: 'english', duration: 5, segments: [], words: heard });
    await make().click();
    const said = panel().getByRole('status');
    await said.waitFor({ timeout: 120000 });
    assert.match(await said.textContent(), /^Added a 0:\d\d voice at 00:00:00\. Heard 100% of the text in the take, 0:\d\d long\.$/);

    const project = await saved();
    const clips = clipsOf(project);
    assert.equal(clips.length, 2, JSON.stringify(clips));
    const voice = clips.find((c) => c.kind === 'media');
    const caption = clips.find((c) => c.kind === 'caption');
    assert.deepEqual([voice.track, voice.start, caption.start], ['audio', 0, 6]);
    assert.equal(caption.text, WORDS.join(' '));
    const media = project.media.find((m) => m.id === voice.mediaId);
    assert.match(media.path, /Voice - Extraordinary international understandin.*\.wav$/);
    const [stream] = (await probe(path.join(projectRoot, media.path))).streams;
    assert.deepEqual([stream.codec_name, stream.sample_rate, stream.channels], ['pcm_s16le', '24000', 1]);
    assert.equal(voice.duration, Math.floor(Number(stream.duration) * 30 + 1e-9));

    await page.getByRole('button', { name: 'Undo', exact: true }).click();
    const undone = await saved();
    assert.deepEqual(clipsOf(undone), []);
    assert.ok(undone.media.some((m) => m.id === voice.mediaId), 'the take stays in the project');
  });

  test('a take in which nothing is heard is placed whole and said as a failure; a text of 100,000 characters adds nothing', async () => {
    groqAnswers.push({ text: '', language: 'english', duration: 5, segments: [], words: [] });
    await make().click();
    const alert = panel().getByRole('alert');
    await alert.waitFor({ timeout: 120000 });
    assert.match(await alert.textContent(), /^Added a 0:\d\d voice at 00:00:00\. The take missed part of the text: 0% of it was heard\. /);
    const placed = await saved();
    assert.deepEqual(clipsOf(placed).map((c) => c.kind), ['media']);
    await page.getByRole('button', { name: 'Undo', exact: true }).click();

    const before = await saved();
    await panel().getByRole('textbox', { name: 'Text' }).fill('word '.repeat(20000));
    await make().click();
    await panel().getByText('The text is longer than Durira reads at once (20,000 characters): make the voice in parts.').waitFor({ timeout: 60000 });
    const after = await saved();
    assert.deepEqual(clipsOf(after), []);
    assert.equal(after.media.length, before.media.length);
    assert.equal(await make().isEnabled(), true);
  });

  test('"Read aloud…" on a text clip fills the panel with its words and puts the voice at the clip’s start, not the playhead', async () => {
    await page.keyboard.press('Home');
    await page.getByRole('tab', { name: 'Text', exact: true }).click();
    await page.getByRole('button', { name: 'Add Plain text' }).first().click();
    const words = page.getByRole('textbox', { name: 'Words' });
    await words.fill(SENTENCE);
    await words.press('Control+Enter');
    await words.evaluate((element) => element.blur());
    await page.keyboard.press('End');
    const readAloud = page.getByRole('button', { name: 'Read aloud…' });
    await page.screenshot({ path: path.join(shots, 'text-clip-read-aloud.png') });
    await readAloud.click();
    // The drawer shows Text to speech, its text the clip's and the voice going at the clip's start.
    await panel().waitFor({ timeout: 30000 });
    assert.equal(await panel().getByRole('textbox', { name: 'Text' }).inputValue(), SENTENCE);
    const note = panel().getByText("It goes at the text clip's start, 00:00:00.");
    await note.waitFor();
    await page.screenshot({ path: path.join(shots, 'text-to-speech-read-aloud.png') });
    const playhead = clipsOf(await saved()).find((c) => c.kind === 'text').duration;

    groqAnswers.push({ text: SENTENCE, language: 'english', duration: 5, segments: [], words: WORDS.map((word, i) => ({ word, start: 0.2 + i * 0.5, end: 0.6 + i * 0.5 })) });
    await panel().getByRole('combobox', { name: 'Heard back by' }).click();
    await page.getByRole('option', { name: /^Groq/ }).click();
    await waitFor(() => make().isEnabled(), { timeout: 30000, what: 'a ready panel' });
    await make().click();
    await panel().getByRole('status').filter({ hasText: /^Added a / }).waitFor({ timeout: 120000 });
    const voice = clipsOf(await saved()).find((c) => c.kind === 'media');
    assert.ok(playhead > 0, 'the playhead stood at the text clip’s end');
    assert.equal(voice.start, 0);

    // Edited, the text is the panel's own again and goes at the playhead.
    await panel().getByRole('textbox', { name: 'Text' }).fill('Something else to say.');
    assert.equal(await note.count(), 0);
  });
});

// Automatic captions and caption translation in the real program: the captions pack downloaded from a
// local HTTPS server through the dialog, the sequence's speech heard by the real speech worker on the
// stand-in models, the words placed as one trend-clean caption clip; then its captions translated by
// a local Ollama stand-in that leaves one caption out, on a new track above the hidden source; and a Groq
// account over a local stand-in of its transcription endpoint, once without word times.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { appendFile, copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { binary } from '../lib/durira.mjs';
import { answerJson as answer, closeServer, listenLocal, makeTestCertificate, readBody } from '../lib/local-servers.mjs';
import { UpdateService } from '../lib/updateService.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const run = promisify(execFile);
const root = path.resolve(path.dirname(binary), '../..');
const build = path.resolve(path.dirname(binary), '..');
const CAPTIONS = 'captions-parakeet-tdt-0.6b-v3';
const CAPTIONS_FILES = ['parakeet/encoder.int8.onnx', 'parakeet/decoder.int8.onnx', 'parakeet/joiner.int8.onnx', 'parakeet/tokens.txt', 'vad/silero_vad.onnx'];

// Ollama's OpenAI-style endpoint with its model listed; it translates only caption 1, each time it is asked.
function ollamaServer(seen) {
  return http.createServer(async (request, response) => {
    const text = await readBody(request);
    if (request.url === '/v1/models') return answer(response, 200, { object: 'list', data: [{ id: 'qwen3:4b', object: 'model', owned_by: 'library' }] });
    const body = JSON.parse(text);
    seen.push(body);
    const lines = body.messages[1].content.split('\n').slice(3).map((line) => JSON.parse(line));
    const cards = lines.filter((card) => card.n === 1).map((card) => ({ n: card.n, text: `hola ${card.text.split(' ').length} mundo` }));
    answer(response, 200, {
      id: `chatcmpl-${seen.length}`, object: 'chat.completion', created: 1765929600, model: body.model, system_fingerprint: 'fp_ollama',
      choices: [{ index: 0, message: { role: 'assistant', content: JSON.stringify({ cards }) }, finish_reason: 'stop' }],
      usage: { prompt_tokens: 30, completion_tokens: 12, total_tokens: 42 },
    });
  });
}

describe('automatic captions and translation', () => {
  let user;
  let service;
  let durira;
  let page;
  let projectRoot;
  let speech;
  const ollamaSeen = [];
  const ollama = ollamaServer(ollamaSeen);
  let groq;
  const groqAnswers = [];
  const groqSeen = [];

  const saved = async () => {
    await page.keyboard.press('Control+s');
    await page.waitForTimeout(500);
    return JSON.parse(await readFile(path.join(projectRoot, 'project.json'), 'utf8')).sequences[0];
  };
  const status = () => page.locator('.captions-status').textContent();

  before(async () => {
    user = await privateUser();
    const folder = path.join(user.folders.base, 'sources');
    const models = path.join(folder, 'models');
    await mkdir(path.join(models, 'vad'), { recursive: true });
    await run('/usr/bin/python3', [path.join(root, 'core/speech/tests/fixtures/make_stand_in_models.py'), models]);
    await copyFile(path.join(build, 'speech-test/silero_vad.onnx'), path.join(models, 'vad/silero_vad.onnx'));
    service = await UpdateService.start();
    const pack = {};
    for (const file of CAPTIONS_FILES) {
      const bytes = await readFile(path.join(models, file));
      const route = `/packs/${CAPTIONS}/${file}`;
      service.serve(route, bytes);
      pack[file] = { url: `https://localhost:${service.port}${route}`, sha256: createHash('sha256').update(bytes).digest('hex'), size_bytes: bytes.length };
    }
    const packsFile = path.join(folder, 'packs.json');
    await writeFile(packsFile, JSON.stringify({ hosts: [`localhost:${service.port}`], packs: { [CAPTIONS]: pack } }));

    // Two spoken phrases 3 s apart, 16 kHz mono: two stretches of speech for the worker's VAD.
    const phrase = path.join(folder, 'phrase.wav');
    await run('/usr/bin/espeak-ng', ['-w', path.join(folder, 'phrase-22k.wav'), 'hello there, this is the first sentence']);
    await run('/usr/bin/sox', [path.join(folder, 'phrase-22k.wav'), '-r', '16000', '-c', '1', '-b', '16', '-e', 'signed-integer', phrase, 'pad', '0.5', '0']);
    speech = path.join(folder, 'speech.wav');
    await run('/usr/bin/sox', [phrase, phrase, speech, 'pad', '0', '3']);
    await run('/usr/bin/sox', [phrase, path.join(folder, 'gap.wav'), 'pad', '0', '3']);
    await run('/usr/bin/sox', [path.join(folder, 'gap.wav'), phrase, speech]);

    await listenLocal(ollama, 11434);
    // Groq's transcription endpoint, answering in its verbose JSON with what the test puts in groqAnswers.
    const certificate = makeTestCertificate(folder, ['api.groq.com']);
    groq = https.createServer({ key: certificate.key, cert: certificate.cert }, async (request, response) => {
      groqSeen.push({ url: request.url, type: request.headers['content-type'], body: await readBody(request) });
      answer(response, 200, groqAnswers.shift());
    });
    const groqPort = await listenLocal(groq, 0);
    durira = await startDurira({
      user,
      env: {
        DURIRA_TEST_SPEECH_PACKS: packsFile, DURIRA_TEST_SPEECH_CA: service.file('tls.pem'), DURIRA_TEST_CA_FILE: certificate.ca,
        DURIRA_TEST_CONNECT_TO: `api.groq.com:443:127.0.0.1:${groqPort}`,
      },
    });
    page = durira.page;
    await page.getByRole('heading', { name: 'Start a video' }).waitFor({ timeout: 90000 });
    await page.getByRole('textbox', { name: 'Name' }).fill('Spoken');
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    projectRoot = path.join(user.videos, 'Durira Projects', 'Spoken');
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify([speech]) + '\n');
    await page.getByRole('button', { name: 'Import' }).first().click();
    const add = page.getByRole('button', { name: 'Add speech.wav to the timeline' });
    await waitFor(() => add.isEnabled(), { timeout: 60000, what: 'the media row' });
    await add.click();
    await page.locator('.timeline-clip').first().waitFor();
    await page.getByRole('tab', { name: 'Captions' }).click();
  });

  after(async () => {
    await durira?.close().catch(() => {});
    await closeServer(ollama);
    if (groq) await closeServer(groq);
    await service?.stop();
    await user?.remove();
  });

  test('"Auto captions…" downloads the captions pack, hears the speech and adds one trend-clean caption clip at the heard times', async () => {
    const parts = await page.getByRole('button', { name: 'Auto captions…' }).evaluate((button) => button.duriraAutoCaptions.parts(false));
    assert.equal(parts.length, 1, JSON.stringify(parts));
    assert.deepEqual([parts[0].sampleRate, parts[0].channels], [16000, 1]);
    assert.ok(parts[0].rms > 0.01 && parts[0].peak <= 1, JSON.stringify(parts[0]));

    await page.getByRole('button', { name: 'Auto captions…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Auto captions' });
    await dialog.getByText(/^0:0\d of sound will be heard on this computer\. Silences of two seconds or more are left out\.$/).waitFor();
    await dialog.getByText(/^Captions on this computer need the captions pack, a \d+ [KM]B download, once\./).waitFor({ timeout: 30000 });
    await dialog.getByRole('button', { name: 'Download the captions pack' }).click();
    const make = dialog.getByRole('button', { name: 'Make captions' });
    await waitFor(() => make.isEnabled(), { timeout: 60000, what: 'the downloaded pack' });
    await make.click();
    await waitFor(async () => (await page.locator('.captions-status').count()) > 0, { timeout: 120000, what: 'the captions' });
    assert.match(await status(), /^Added captions: 4 words from 0:0\d of sound\.$/);
    assert.equal(await dialog.count(), 0);

    const sequence = await saved();
    const fps = sequence.fps.numerator / sequence.fps.denominator;
    assert.equal(sequence.tracks[0].kind, 'caption');
    assert.equal(sequence.tracks[0].name, 'Captions');
    const [clip] = sequence.tracks[0].clips;
    assert.equal(clip.preset, 'trend-clean');
    assert.equal(clip.text, 'hello world hello world');
    // The same sound heard straight through the speech command gives the same words, a frame at most apart.
    const direct = await durira.callRaw('speech_recognise', await readFile(speech), { 'x-durira-pack': 'captions', 'x-durira-language': 'en' });
    const heard = JSON.parse(direct.body.toString());
    assert.deepEqual(heard.words.map((w) => w.text), ['hello', 'world', 'hello', 'world']);
    clip.words.forEach((word, i) => {
      assert.ok(Math.abs(clip.start + word.start - Math.round(heard.words[i].start * fps)) <= 1, `${JSON.stringify(word)} against ${JSON.stringify(heard.words[i])}`);
      assert.ok(Math.abs(clip.start + word.end - Math.round(heard.words[i].end * fps)) <= 1, `${JSON.stringify(word)} against ${JSON.stringify(heard.words[i])}`);
    });
  });

  test('"Translate…" puts the model\'s translation on a track above the hidden source and names the caption it left out twice', async () => {
    await page.getByRole('tab', { name: 'Styles' }).click();
    await page.getByRole('button', { name: /^Add captions in / }).first().click();
    await page.getByRole('button', { name: 'Translate…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Translate captions' });
    await dialog.getByText('2 captions to translate.').waitFor();
    await dialog.getByText(/^This translation: Runs on this computer with Ollama: no account, no cost\.$/).waitFor({ timeout: 30000 });
    await dialog.getByRole('button', { name: 'Translate', exact: true }).click();
    await waitFor(async () => /^Translated/.test((await status()) ?? ''), { timeout: 60000, what: 'the translation' });
    assert.equal(await status(),
      'Translated 1 caption into Spanish on a new track; the originals are hidden. Caption 2 was not translated: the model left it out twice.');
    assert.equal(ollamaSeen.length, 2);
    assert.equal(ollamaSeen[0].messages[1].content, ollamaSeen[1].messages[1].content);
    assert.equal(ollamaSeen[0].temperature, 0.2);

    const sequence = await saved();
    const [added, source] = sequence.tracks;
    assert.equal(added.name, 'Captions · Spanish');
    assert.equal(added.hidden, false);
    assert.equal(source.hidden, true);
    assert.equal(added.clips.length, 1);
    const original = source.clips.find((c) => c.start === added.clips[0].start);
    assert.equal(added.clips[0].text, 'hola 4 mundo');
    assert.equal(added.clips[0].duration, original.duration);
    assert.equal(added.clips[0].preset, original.preset);
    assert.deepEqual(added.clips[0].words.map((w) => w.text), ['hola', '4', 'mundo']);
    assert.equal(added.clips[0].words.at(-1).end, original.duration);
  });

  test('the clip menu\'s "Translate caption…" opens the translation for that caption alone', async () => {
    const sequence = await saved();
    const clip = sequence.tracks[0].clips[0];
    await page.locator(`[data-clip-id="${clip.id}"]`).click();
    await page.locator(`[data-clip-id="${clip.id}"]`).click({ button: 'right' });
    await page.getByRole('menu').last().locator('[role^="menuitem"]', { hasText: 'Translate caption…' }).first().click();
    const dialog = page.getByRole('dialog', { name: 'Translate captions' });
    await dialog.getByText('1 caption to translate.').waitFor();
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await dialog.count(), 0);
  });

  test('a Groq account hears the sound too; an answer without word times places nothing and says so', async () => {
    assert.equal((await durira.call('vault_set', { account: 'groq', secret: 'gsk_test_key_for_captions' })).value, null);
    const verbose = (words) => ({ text: 'Hello there, friend.', language: 'english', duration: 9, segments: [], words });
    groqAnswers.push(verbose([]), verbose([{ word: 'Hello', start: 0.6, end: 0.9 }, { word: 'there', start: 1.0, end: 1.3 }, { word: 'friend', start: 1.4, end: 1.9 }]));
    await page.getByRole('button', { name: 'Auto captions…' }).click();
    const dialog = page.getByRole('dialog', { name: 'Auto captions' });
    await dialog.getByRole('combobox', { name: 'Account' }).click();
    await page.getByRole('option', { name: /^Groq/ }).click();
    await dialog.getByText(/of sound will be sent\./).waitFor();
    await dialog.getByRole('button', { name: 'Make captions' }).click();
    await dialog.getByText('Groq sent the words without their times, so Durira could not place them.').waitFor({ timeout: 60000 });
    const before = (await saved()).tracks.flatMap((t) => t.clips).length;
    await dialog.getByRole('button', { name: 'Make captions' }).click();
    await waitFor(async () => /^Added captions: 3 words/.test((await status()) ?? ''), { timeout: 60000, what: 'the Groq captions' });
    assert.equal(groqSeen.length, 2);
    assert.equal(groqSeen[0].url, '/openai/v1/audio/transcriptions');
    assert.match(groqSeen[0].type, /^multipart\/form-data/);
    assert.match(groqSeen[0].body, /filename="durira-captions-1\.wav"/);
    const clips = (await saved()).tracks.flatMap((t) => t.clips);
    assert.equal(clips.length, before + 1);
    assert.ok(clips.some((c) => c.kind === 'caption' && c.text === 'Hello there, friend.'), JSON.stringify(clips.map((c) => c.text)));
  });
});

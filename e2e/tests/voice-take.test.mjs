// Narration takes in the real program: the script spoken by the real voice worker on the stand-in voice
// pack, heard back by a local stand-in of Groq's transcription endpoint (its verbose JSON, with a stray
// "um" the voice added) or by the real speech worker on the stand-in recogniser, judged, cut and kept
// as project media checked by ffprobe; an own recording heard on this computer; and voice answers that
// are no WAV or lie in their header.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { appendFile, copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import https from 'node:https';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { binary } from '../lib/durira.mjs';
import { answerJson, closeServer, listenLocal, makeTestCertificate } from '../lib/local-servers.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { VOICE_FILES, VOICE_PACK, voicePackSources, workerChildren } from '../lib/standInPacks.mjs';
import { UpdateService } from '../lib/updateService.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const run = promisify(execFile);
const root = path.resolve(path.dirname(binary), '../..');
const build = path.resolve(path.dirname(binary), '..');
const takeScript = pageScript('takeEntry.ts');

const CAPTIONS = 'captions-parakeet-tdt-0.6b-v3';
const CAPTIONS_FILES = ['parakeet/encoder.int8.onnx', 'parakeet/decoder.int8.onnx', 'parakeet/joiner.int8.onnx', 'parakeet/tokens.txt', 'vad/silero_vad.onnx'];

// Long words, so that the stand-in voice (25 ms a phoneme) takes about as long as a person would.
const SCRIPT = 'Extraordinary international understanding transforms neighbouring communities, ' +
  'encouraging unexpected conversations between generations, strengthening imaginative collaborations everywhere.';

// The bytes of a multipart form's `file` part.
function filePart(body, type) {
  const boundary = /boundary=(.+)$/.exec(type)[1];
  const start = body.indexOf('\r\n\r\n', body.indexOf('name="file"')) + 4;
  return body.subarray(start, body.indexOf(`\r\n--${boundary}`, start));
}

const probe = async (file) => JSON.parse((await run('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json', file])).stdout);

describe('narration takes', () => {
  let user, service, durira, groq, projectRoot;
  const groqAnswers = [];
  const groqSeen = [];

  const act = (work, arg) => durira.page.evaluate(work, arg);
  const take = (ask) => act((a) => globalThis.__take.take(a), ask);
  const saved = async () => {
    await act(() => globalThis.__take.store.getState().session.save());
    return JSON.parse(await readFile(path.join(projectRoot, 'project.json'), 'utf8'));
  };

  before(async () => {
    user = await privateUser();
    const folder = path.join(user.folders.base, 'sources');
    const models = path.join(folder, 'models');
    await mkdir(path.join(models, 'vad'), { recursive: true });
    const sources = await voicePackSources(models);
    await run('/usr/bin/python3', [path.join(root, 'core/speech/tests/fixtures/make_stand_in_models.py'), models]);
    await copyFile(path.join(build, 'speech-test/silero_vad.onnx'), path.join(models, 'vad/silero_vad.onnx'));
    for (const file of CAPTIONS_FILES) sources[file] = path.join(models, file);
    service = await UpdateService.start();
    const packs = { [VOICE_PACK]: {}, [CAPTIONS]: {} };
    for (const [pack, files] of [[VOICE_PACK, VOICE_FILES], [CAPTIONS, CAPTIONS_FILES]]) {
      for (const file of files) {
        const bytes = await readFile(sources[file]);
        const route = `/packs/${pack}/${file}`;
        service.serve(route, bytes);
        packs[pack][file] = { url: `https://localhost:${service.port}${route}`, sha256: createHash('sha256').update(bytes).digest('hex'), size_bytes: bytes.length };
      }
    }
    const packsFile = path.join(folder, 'packs.json');
    await writeFile(packsFile, JSON.stringify({ hosts: [`localhost:${service.port}`], packs }));

    // Groq's transcription endpoint, answering with what the test puts in groqAnswers.
    const certificate = makeTestCertificate(folder, ['api.groq.com']);
    groq = https.createServer({ key: certificate.key, cert: certificate.cert }, (request, response) => {
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', () => {
        groqSeen.push({ url: request.url, type: request.headers['content-type'], body: Buffer.concat(chunks) });
        answerJson(response, 200, groqAnswers.shift());
      });
    });
    const groqPort = await listenLocal(groq, 0);
    durira = await startDurira({
      user,
      env: {
        DURIRA_TEST_SPEECH_PACKS: packsFile, DURIRA_TEST_SPEECH_CA: service.file('tls.pem'), DURIRA_TEST_CA_FILE: certificate.ca,
        DURIRA_TEST_CONNECT_TO: `api.groq.com:443:127.0.0.1:${groqPort}`,
      },
    });
    for (const pack of ['voice', 'captions']) {
      const done = await durira.call('speech_download', { pack, progress: { __channel: pack } });
      assert.equal(done.status, 200, JSON.stringify(done.value));
    }
    assert.equal((await durira.call('vault_set', { account: 'groq', secret: 'gsk_test_key_for_takes' })).value, null);
    // A same-origin document without the editor, so that the test's store holds the only open project.
    await durira.page.goto(`${durira.origin}/no-editor-here`);
    await durira.page.evaluate(await takeScript);
    projectRoot = await act(async () => {
      await globalThis.__take.store.getState().createProject('Narrated');
      return globalThis.__take.store.getState().session.root;
    });
  });

  after(async () => {
    await durira?.close().catch(() => {});
    if (groq) await closeServer(groq);
    await service?.stop();
    await user?.remove();
  });

  test('a local voice take heard by Groq is judged good, its stray "um" cut out, and kept as project media', async () => {
    // Groq hears every word of the script, 0.4 s each, and an "um" of 0.3 s after the sixth.
    const words = SCRIPT.replace(/[.,]/g, '').split(' ');
    const heard = [];
    let at = 0.1;
    words.forEach((word, i) => {
      heard.push({ word, start: at, end: at + 0.35 });
      at += 0.4;
      if (i === 5) {
        heard.push({ word: 'um', start: at, end: at + 0.3 });
        at += 0.35;
      }
    });
    groqAnswers.push({ text: `${SCRIPT} um`, language: 'english', duration: at, segments: [], words: heard });
    const made = await take({ script: SCRIPT, voice: { kind: 'local', voice: 'af_heart' }, hearing: 'groq', fileName: 'Story voice.wav' });
    assert.equal(made.failure, undefined, made.failure);
    assert.deepEqual(made.stages, ['speaking', 'hearing', 'keeping']);
    const { take: kept } = made;
    assert.equal(kept.verdict, 'good', made.summary);
    assert.equal(kept.heard, 1);
    assert.equal(kept.tries, 1);
    assert.ok(Math.abs(kept.cutSeconds - 0.34) < 0.001, String(kept.cutSeconds));
    assert.deepEqual(kept.words.map((w) => w.word), words);
    // The words after the cut moved 0.34 s earlier.
    assert.deepEqual(kept.words[6], { word: words[6], start: Number((heard[7].start - 0.34).toFixed(3)), end: Number((heard[7].end - 0.34).toFixed(3)) });
    assert.match(made.summary, /^Heard 100% of the script in the take, 0:\d\d long\. The voice added words the script does not have: 0\.3 s of them were cut out\./);

    // Groq was sent the take at 16 kHz mono, as the captions part it is.
    assert.equal(groqSeen.length, 1);
    assert.equal(groqSeen[0].url, '/openai/v1/audio/transcriptions');
    const sent = path.join(user.folders.base, 'sent.wav');
    await writeFile(sent, filePart(groqSeen[0].body, groqSeen[0].type));
    const [sentStream] = (await probe(sent)).streams;
    assert.deepEqual([sentStream.codec_name, sentStream.sample_rate, sentStream.channels], ['pcm_s16le', '16000', 1]);
    const spoken = Number(sentStream.duration);
    assert.ok(Math.abs(spoken - (kept.seconds + kept.cutSeconds)) < 0.01, `${spoken} against ${kept.seconds}`);

    // Kept in the project at the voice's own 24 kHz, the cut time shorter than what was heard.
    const project = await saved();
    const media = project.media.find((m) => m.id === kept.mediaId);
    assert.ok(media, JSON.stringify(project.media));
    assert.match(media.path, /Story voice.*\.wav$/);
    const [stream] = (await probe(path.join(projectRoot, media.path))).streams;
    assert.deepEqual([stream.codec_name, stream.sample_rate, stream.channels], ['pcm_s16le', '24000', 1]);
    assert.ok(Math.abs(Number(stream.duration) - kept.seconds) < 0.001, `${stream.duration} against ${kept.seconds}`);
  });

  test('a local voice take in which the speech worker hears nothing is kept as missing words, and both workers are let go', async () => {
    const before = (await saved()).media.length;
    const made = await take({ script: SCRIPT, voice: { kind: 'local', voice: 'bf_emma' }, hearing: 'local', fileName: 'Story voice.wav' });
    assert.equal(made.failure, undefined, made.failure);
    const { take: kept } = made;
    // The stand-in voice's steps hold no speech for the worker's voice detector: nothing is heard.
    assert.deepEqual(kept.words, []);
    assert.deepEqual([kept.verdict, kept.heard, kept.tries, kept.expectedSeconds], ['missing-words', 0, 1, 7]);
    assert.match(made.summary, /^The take missed part of the script: 0% of it was heard\. Listen to it in the project before you use it, or make it again\./);
    // The voice worker was rested and the speech worker ended once the take was heard.
    await waitFor(async () => (await workerChildren(durira.child.pid, '--voice-worker')).length === 0, { what: 'the voice worker to rest' });
    await waitFor(async () => (await workerChildren(durira.child.pid, '--speech-worker')).length === 0, { what: 'the speech worker to end' });
    const project = await saved();
    assert.equal(project.media.length, before + 1);
    const media = project.media.find((m) => m.id === kept.mediaId);
    const [stream] = (await probe(path.join(projectRoot, media.path))).streams;
    assert.ok(Math.abs(Number(stream.duration) - kept.seconds) < 0.001);
  });

  test('an own recording is heard on this computer with its word times; one removed from the project says so', async () => {
    // Two spoken phrases 3 s apart: the stand-in recogniser says "hello world" for each.
    const folder = path.join(user.folders.base, 'sources');
    await run('/usr/bin/espeak-ng', ['-w', path.join(folder, 'phrase-22k.wav'), 'hello there, this is the first sentence']);
    await run('/usr/bin/sox', [path.join(folder, 'phrase-22k.wav'), '-r', '16000', '-c', '1', '-b', '16', '-e', 'signed-integer', path.join(folder, 'phrase.wav'), 'pad', '0.5', '3']);
    const own = path.join(folder, 'own voice.wav');
    await run('/usr/bin/sox', [path.join(folder, 'phrase.wav'), path.join(folder, 'phrase.wav'), own]);
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify([own]) + '\n');
    const mediaId = await act(async () => {
      await globalThis.__take.store.getState().importDialog();
      return globalThis.__take.store.getState().lastImport[0].media.id;
    });
    const heard = await act(({ script, id }) => globalThis.__take.hear(script, id), { script: 'Hello world. Hello world.', id: mediaId });
    assert.equal(heard.failure, undefined, heard.failure);
    const { take: kept } = heard;
    assert.deepEqual(kept.words.map((w) => w.word), ['hello', 'world', 'hello', 'world']);
    assert.ok(kept.words.every((w, i) => w.end >= w.start && (i === 0 || w.start >= kept.words[i - 1].end)), JSON.stringify(kept.words));
    assert.ok(kept.words[2].start > 3, JSON.stringify(kept.words));
    const [stream] = (await probe(own)).streams;
    assert.ok(Math.abs(kept.seconds - Number(stream.duration)) < 0.05, `${kept.seconds} against ${stream.duration}`);
    // Four words said in about 11 s where the script needs 2.
    assert.deepEqual([kept.verdict, kept.heard, kept.expectedSeconds, kept.cutSeconds, kept.tries], ['too-long', 1, 2, 0, 1]);
    assert.match(heard.summary, /^The take runs 0:1\d, far longer than the script's 0:02: the voice may have run on past it\./);
    await waitFor(async () => (await workerChildren(durira.child.pid, '--speech-worker')).length === 0, { what: 'the speech worker to end' });

    const gone = await act(({ script }) => globalThis.__take.hear(script, 'no-such-media'), { script: 'Hello world.' });
    assert.equal(gone.failure, 'That sound is no longer in the project.');
  });

  test('a voice answer that is no WAV, or whose header lies, ends in its sentence and leaves the project whole', async () => {
    const before = await saved();
    // A 24-bit header over 16-bit samples, and an HTML page.
    const wav = Buffer.alloc(44 + 4800);
    wav.write('RIFF', 0, 'latin1');
    wav.writeUInt32LE(36 + 4800, 4);
    wav.write('WAVEfmt ', 8, 'latin1');
    wav.writeUInt32LE(16, 16);
    wav.writeUInt16LE(1, 20);
    wav.writeUInt16LE(1, 22);
    wav.writeUInt32LE(24000, 24);
    wav.writeUInt32LE(48000, 28);
    wav.writeUInt16LE(2, 32);
    wav.writeUInt16LE(24, 34);
    wav.write('data', 36, 'latin1');
    wav.writeUInt32LE(4800, 40);
    const cases = [
      [[...Buffer.from('<html><body>Service unavailable</body></html>')], 'ElevenLabs failed: the voice did not come back as a WAV file.'],
      [[...wav], "ElevenLabs failed: the voice's WAV is not 16-bit PCM."],
      [[...wav.subarray(0, 36)], "ElevenLabs failed: the voice's WAV holds no sound."],
    ];
    for (const [voiceAnswer, sentence] of cases) {
      const made = await take({ script: SCRIPT, voice: { kind: 'account', account: 'elevenlabs', voice: 'v1' }, hearing: 'local', fileName: 'Story voice.wav', voiceAnswer });
      assert.equal(made.failure, sentence);
      assert.deepEqual(made.stages, ['speaking']);
    }
    const after = await saved();
    assert.deepEqual(after.media, before.media);
  });
});

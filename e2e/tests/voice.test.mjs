// Local voices over real IPC and in the real window: the voice pack (the stand-in Kokoro model made by
// python3-onnx, the real CMU dictionary, the letter-to-sound fixture and the 28 real voice files from
// npm) downloaded from a local HTTPS server, takes made by the real voice worker through ONNX Runtime,
// checked by ffprobe, stopped with voice_end, and the voice picker listing the voices and playing Listen.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { pageScript } from '../lib/pageModules.mjs';
import { VOICE_FILES, VOICE_PACK, voicePackSources, workerChildren } from '../lib/standInPacks.mjs';
import { UpdateService } from '../lib/updateService.mjs';
import { startDurira, waitFor } from '../lib/user-window.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const coded = (code, message) => ({ code, message });
const voiceScript = pageScript('voiceEntry.ts');

const PACK = VOICE_PACK;
const FILES = VOICE_FILES;
// About 150 token ids: two do not fit one piece, so four make four pieces.
const LONG_SENTENCE = 'The quiet river carried the small wooden boat past the old mill, the sleeping village and the long ' +
  'green fields where the farmers had gathered their harvest before the rain. ';

const voiceWorkers = (parent) => workerChildren(parent, '--voice-worker');

function collect(socket) {
  const byChannel = new Map();
  (async () => {
    for (;;) {
      const message = await socket.next();
      if (message.channel === undefined) continue;
      if (!byChannel.has(message.channel)) byChannel.set(message.channel, []);
      byChannel.get(message.channel).push(message.message);
    }
  })();
  return byChannel;
}

describe('local voices', () => {
  let service, durira, folder, byChannel;

  const speak = (text, voice = 'af_heart', speed = 1, id = 'p') =>
    durira.call('voice_speak', { text, voice, speed, progress: { __channel: id } });
  const messages = async (answer, id) => {
    const count = Number(new RegExp(`${id}=(\\d+)`).exec(answer.headers['x-durira-channel-counts'] ?? '')?.[1] ?? 0);
    for (let i = 0; i < 200 && (byChannel.get(id)?.length ?? 0) < count; i++) await sleep(10);
    return byChannel.get(id) ?? [];
  };
  // The take answer: u32 length, the facts' JSON text, the WAV.
  const take = (body) => {
    const n = body.readUInt32LE(0);
    return { json: body.subarray(4, 4 + n).toString('utf8'), wav: body.subarray(4 + n) };
  };

  before(async () => {
    folder = await mkdtemp(path.join(tmpdir(), 'durira-voice-'));
    const models = path.join(folder, 'models');
    const sources = await voicePackSources(models);
    service = await UpdateService.start();
    const files = {};
    for (const file of FILES) {
      const bytes = await readFile(sources[file]);
      service.serve(`/packs/${PACK}/${file}`, bytes);
      files[file] = {
        url: `https://localhost:${service.port}/packs/${PACK}/${file}`,
        sha256: createHash('sha256').update(bytes).digest('hex'),
        size_bytes: bytes.length,
      };
    }
    const packsFile = path.join(folder, 'packs.json');
    await writeFile(packsFile, JSON.stringify({ hosts: [`localhost:${service.port}`], packs: { [PACK]: files } }));
    durira = await startDurira({ env: { DURIRA_TEST_SPEECH_PACKS: packsFile, DURIRA_TEST_SPEECH_CA: service.file('tls.pem') } });
    byChannel = collect(await durira.openSocket());
  });

  after(async () => {
    await durira?.browser.close().catch(() => {});
    if (durira && durira.child.exitCode === null && durira.child.signalCode === null) await durira.stop();
    await durira?.user.remove();
    await service?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  test('requests are checked in order, and no worker starts before the pack is whole', async () => {
    const cases = [
      [['   ', 'nobody', 1], coded('nothing_to_say', 'there is no text to say')],
      [['x'.repeat(20001), 'af_heart', 1], coded('too_large', 'a text is longer than Durira says at once (20000 characters)')],
      [['Hello', 'AF_HEART', 1], coded('voice_unknown', 'the voice pack has no voice "AF_HEART"')],
      [['Hello', 'af_heart', 2.01], coded('speed', 'a voice speaks at 0.5 to 2 times, not 2.01')],
      [['Hello', 'af_heart', 0.49], coded('speed', 'a voice speaks at 0.5 to 2 times, not 0.49')],
      [['\u3042'.repeat(20000), 'af_heart', 0.5], coded('pack_missing', 'the voice pack has not been downloaded')],
    ];
    for (const [[text, voice, speed], error] of cases) {
      const answer = await speak(text, voice, speed);
      assert.equal(answer.status, 422, text.slice(0, 10));
      assert.deepEqual(answer.value, error);
    }
    assert.deepEqual(await voiceWorkers(durira.child.pid), []);

    const done = await durira.call('speech_download', { pack: 'voice', progress: { __channel: 'download' } });
    assert.equal(done.status, 200, JSON.stringify(done.value));
    const status = (await durira.call('speech_status', { pack: 'voice' })).value;
    assert.equal(status.packReady, true);

    // One receipt gone: the pack is not whole, and no worker is started.
    const receipt = path.join(durira.folders.data, 'app.durira.desktop/models', PACK, 'voices/bm_lewis.bin.checked');
    const kept = await readFile(receipt);
    await rm(receipt);
    assert.deepEqual((await speak('Hello')).value, coded('pack_missing', 'the voice pack has not been downloaded'));
    assert.deepEqual(await voiceWorkers(durira.child.pid), []);
    await writeFile(receipt, kept);
  });

  test('a take comes back as its length, its facts and a 24 kHz mono 16-bit WAV; four pieces report four quarters', async () => {
    const answer = await speak('Hello, Zorblax.', 'bf_emma', 1.25, 'hello');
    assert.equal(answer.status, 200, answer.body.toString());
    assert.equal(answer.headers['content-type'], 'application/octet-stream');
    const { json, wav } = take(answer.body);
    assert.match(json, /^\{"seconds":[0-9.]+,"guessed":\["Zorblax"\]\}$/);
    assert.equal(wav.subarray(0, 4).toString('latin1'), 'RIFF');
    const file = path.join(folder, 'hello.wav');
    await writeFile(file, wav);
    const probe = JSON.parse((await run('ffprobe', ['-v', 'error', '-show_streams', '-of', 'json', file])).stdout);
    const stream = probe.streams[0];
    assert.deepEqual([stream.codec_name, stream.sample_rate, stream.channels], ['pcm_s16le', '24000', 1]);
    assert.ok(Math.abs(Number(stream.duration) - JSON.parse(json).seconds) < 0.001);
    assert.deepEqual(await messages(answer, 'hello'), [1]);

    const four = await speak(LONG_SENTENCE.repeat(4), 'af_heart', 1, 'four');
    assert.equal(four.status, 200);
    assert.deepEqual(await messages(four, 'four'), [0.25, 0.5, 0.75, 1]);
    // The worker was kept between the takes.
    assert.equal((await voiceWorkers(durira.child.pid)).length, 1);
    const scratch = await readdir(path.join(durira.folders.cache, 'app.durira.desktop/speech'));
    assert.equal(scratch.filter((name) => new RegExp(`^take-${durira.child.pid}-\\d+\\.wav$`).test(name)).length, 2);
  });

  test('voice_end during a take stops it and leaves no worker; a killed worker is a stopped take', async () => {
    await durira.call('voice_rest');
    assert.deepEqual(await voiceWorkers(durira.child.pid), []);
    const long = `${LONG_SENTENCE.repeat(120)}`.slice(0, 20000);
    // The stand-in pack speaks a whole take faster than a test can catch it, so the take is sent to a worker
    // that is held still: a short take starts the worker, which is then stopped before the long take reaches it.
    const heldWorker = async () => {
      assert.equal((await speak('Hello.')).status, 200);
      const found = await voiceWorkers(durira.child.pid);
      assert.equal(found.length, 1);
      process.kill(found[0], 'SIGSTOP');
      return found[0];
    };
    // Time for the take to be handed to the worker; its answer cannot come before the worker goes on.
    const handedOver = () => sleep(500);

    await heldWorker();
    const pending = speak(long, 'am_adam', 1, 'ended');
    await handedOver();
    assert.equal((await durira.call('voice_end')).status, 200);
    assert.deepEqual((await pending).value, coded('stopped', 'the speech worker has stopped'));
    await waitFor(async () => (await voiceWorkers(durira.child.pid)).length === 0, { what: 'the worker to end' });

    const worker = await heldWorker();
    const killed = speak(long, 'am_adam', 1, 'killed');
    await handedOver();
    process.kill(worker, 'SIGKILL');
    assert.deepEqual((await killed).value, coded('stopped', 'the speech worker has stopped'));
    // The next take starts a fresh worker.
    assert.equal((await speak('Hello again.')).status, 200);
  });

  test('the picker lists the 28 voices with their words and plays Listen through the model', async () => {
    const { page } = durira;
    // Already whole when the earlier tests ran; a download that finds every file ready asks for nothing.
    assert.equal((await durira.call('speech_download', { pack: 'voice', progress: { __channel: 'again' } })).status, 200);
    await page.evaluate(await voiceScript);
    await page.evaluate(() => {
      window.__played = [];
      const play = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function () {
        window.__played.push(new Promise((resolve) => {
          this.addEventListener('loadedmetadata', () => resolve({ src: this.src, duration: this.duration }), { once: true });
          this.addEventListener('error', () => resolve({ src: this.src, error: true }), { once: true });
        }));
        return play.call(this);
      };
      window.__picker = window.__voice.showPicker();
    });
    await waitFor(() => page.evaluate(() => window.__picker.ready()), { what: 'the picker to be ready' });
    await page.click('#voice-picker-test [role="combobox"]');
    // The list opens in the page's floating layer.
    await page.waitForSelector('[role="listbox"] [role="option"]');
    const options = await page.$$eval('[role="listbox"] [role="option"]', (all) => all.map((o) => o.textContent));
    assert.equal(options.length, 28);
    assert.equal(options[0], 'HeartAmerican · female · the clearest');
    assert.ok(options.includes('GeorgeBritish · male · clear'));
    assert.equal(options.at(-1), 'AdamAmerican · male · rough');
    await page.keyboard.press('Escape');

    await page.click('#voice-picker-test button[aria-label="Listen to Heart"]');
    await waitFor(() => page.evaluate(() => window.__played.length === 1), { what: 'the sample to play' });
    const played = await page.evaluate(() => window.__played[0]);
    assert.match(played.src, /^blob:/);
    assert.ok(!played.error && played.duration > 1, JSON.stringify(played));
    await page.evaluate(() => window.__picker.remove());
  });
});

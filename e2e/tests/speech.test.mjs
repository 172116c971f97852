// Speech over real IPC: packs downloaded from a local HTTPS server (resumed with Range, checked,
// given receipts), parts heard by the real speech worker on stand-in models, the worker kept, ended
// and killed with durira, and subtitle files opened and saved through scripted dialogs.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFile, mkdir, mkdtemp, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { binary, startDurira } from '../lib/durira.mjs';
import { UpdateService } from '../lib/updateService.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const coded = (code, message) => ({ code, message });
const root = path.resolve(path.dirname(binary), '../..');
const build = path.resolve(path.dirname(binary), '..');

const CAPTIONS = 'captions-parakeet-tdt-0.6b-v3';
const WHISPER = 'captions-whisper-turbo';
const CAPTIONS_FILES = ['parakeet/encoder.int8.onnx', 'parakeet/decoder.int8.onnx', 'parakeet/joiner.int8.onnx',
  'parakeet/tokens.txt', 'vad/silero_vad.onnx'];
const WHISPER_FILES = ['whisper/encoder.int8.onnx', 'whisper/decoder.int8.onnx', 'whisper/tokens.txt', 'vad/silero_vad.onnx'];

// The children of a process whose command line starts with the speech worker switch.
async function speechWorkers(parent) {
  const found = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = await readFile(`/proc/${entry}/status`, 'utf8');
      const cmdline = (await readFile(`/proc/${entry}/cmdline`, 'utf8')).split('\0');
      if (Number(/PPid:\s+(\d+)/.exec(status)[1]) === parent && cmdline[1] === '--speech-worker') found.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

async function gone(pid) {
  for (let i = 0; i < 100; i++, await sleep(50)) {
    try {
      const status = await readFile(`/proc/${pid}/status`, 'utf8');
      if (/State:\s+Z/.test(status)) return true;
    } catch {
      return true;
    }
  }
  return false;
}

// Every channel message of the socket, by channel id.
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

describe('speech packs, recognition and subtitle files', () => {
  // The log once it holds a line matching `pattern`.
  const logged = async (pattern) => {
    let log = '';
    for (let i = 0; i < 300 && !pattern.test(log); i++, await sleep(50)) log = await readFile(durira.folders.logFile, 'utf8').catch(() => '');
    assert.match(log, pattern);
  };
  let service;
  let durira;
  let folder;
  let byChannel;
  let packsFolder;
  const files = new Map(); // route → bytes
  let parts;

  const served = (pack, file) => `/packs/${pack}/${file}`;
  const download = (pack, id) => durira.call('speech_download', { pack, progress: { __channel: id } });
  const status = async (pack) => (await durira.call('speech_status', pack ? { pack } : {})).value;
  const recognise = (bytes, headers = {}) => durira.callRaw('speech_recognise', bytes, headers);
  const messages = async (answer, id) => {
    const count = Number(new RegExp(`${id}=(\\d+)`).exec(answer.headers['x-durira-channel-counts'] ?? '')?.[1] ?? 0);
    for (let i = 0; i < 200 && (byChannel.get(id)?.length ?? 0) < count; i++) await sleep(10);
    return byChannel.get(id) ?? [];
  };

  before(async () => {
    folder = await mkdtemp(path.join(tmpdir(), 'durira-speech-'));
    const models = path.join(folder, 'models');
    await run('/usr/bin/python3', [path.join(root, 'core/speech/tests/fixtures/make_stand_in_models.py'), models]);
    await mkdir(path.join(models, 'vad'));
    await copyFile(path.join(build, 'speech-test/silero_vad.onnx'), path.join(models, 'vad/silero_vad.onnx'));
    service = await UpdateService.start();
    const packs = {};
    for (const [pack, list] of [[CAPTIONS, CAPTIONS_FILES], [WHISPER, WHISPER_FILES]]) {
      packs[pack] = {};
      for (const file of list) {
        const bytes = await readFile(path.join(models, file));
        files.set(served(pack, file), bytes);
        service.serve(served(pack, file), bytes);
        packs[pack][file] = {
          url: `https://localhost:${service.port}${served(pack, file)}`,
          sha256: createHash('sha256').update(bytes).digest('hex'),
          size_bytes: bytes.length,
        };
      }
    }
    const packsFile = path.join(folder, 'packs.json');
    await writeFile(packsFile, JSON.stringify({ hosts: [`localhost:${service.port}`], packs }));
    const dialogs = path.join(folder, 'dialogs');
    await mkdir(dialogs);
    durira = await startDurira({
      env: { DURIRA_TEST_SPEECH_PACKS: packsFile, DURIRA_TEST_SPEECH_CA: service.file('tls.pem'), DURIRA_TEST_DIALOGS: dialogs },
    });
    packsFolder = path.join(durira.folders.data, 'app.durira.desktop', 'models');
    await logged(/ INFO Durira .* started/);
    byChannel = collect(await durira.openSocket());

    const spoken = async (name, words, extra = []) => {
      const raw = path.join(folder, `${name}-22k.wav`);
      const out = path.join(folder, `${name}.wav`);
      await run('/usr/bin/espeak-ng', ['-w', raw, words]);
      await run('/usr/bin/sox', [raw, ...extra, '-r', '16000', '-c', '1', '-b', '16', '-e', 'signed-integer', out, 'pad', '0.5', '0.5']);
      return readFile(out);
    };
    parts = {
      hello: await spoken('hello', 'hello there, this is the first sentence'),
      second: await spoken('second', 'and here comes the second one'),
    };
    const long = path.join(folder, 'long.wav');
    await run('/usr/bin/sox', [...Array(40).fill(path.join(folder, 'hello.wav')), long]);
    parts.long = await readFile(long);
    const slow = path.join(folder, 'rate.wav');
    await run('/usr/bin/sox', [path.join(folder, 'hello.wav'), '-r', '22050', slow]);
    parts.wrongRate = await readFile(slow);
  });
  after(async () => {
    if (durira && durira.child.exitCode === null && durira.child.signalCode === null) await durira.stop();
    await service?.stop();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  test('a pack download is cut off, resumed with a Range request, checked and given receipts', async () => {
    const before = await status();
    const total = [...files.entries()].filter(([r]) => r.startsWith(`/packs/${CAPTIONS}/`)).reduce((s, [, b]) => s + b.length, 0);
    assert.deepEqual(Object.keys(before), ['runtime', 'packBytes', 'packHeld', 'packReady']);
    assert.deepEqual(before, { runtime: true, packBytes: total, packHeld: 0, packReady: false });
    assert.deepEqual((await recognise(parts.hello)).status, 422);

    const encoder = files.get(served(CAPTIONS, CAPTIONS_FILES[0]));
    const half = Math.floor(encoder.length / 2);
    service.serve(served(CAPTIONS, CAPTIONS_FILES[0]), encoder, { truncateAt: half });
    const cut = await download('captions', 'cut');
    assert.deepEqual(cut.value, coded('download', `the host stopped after ${half} of ${encoder.length} bytes`));
    assert.equal((await status()).packHeld, half);
    const part = path.join(packsFolder, CAPTIONS, `${CAPTIONS_FILES[0]}.part`);
    assert.equal((await stat(part)).size, half);

    service.serve(served(CAPTIONS, CAPTIONS_FILES[0]), encoder);
    const done = await download(undefined, 'resumed');
    assert.equal(done.status, 200, JSON.stringify(done.value));
    assert.equal(done.value, null);
    const asked = service.requests.filter((r) => r.url === served(CAPTIONS, CAPTIONS_FILES[0]));
    assert.equal(asked.at(-1).range, `bytes=${half}-`);
    assert.equal(asked.at(-1).agent, 'Durira/0.1.1');
    const progress = await messages(done, 'resumed');
    assert.ok(progress.length >= CAPTIONS_FILES.length);
    assert.ok(progress.every((p, i) => p.total === total && (i === 0 || p.held >= progress[i - 1].held)), JSON.stringify(progress));
    assert.equal(progress[0].held, half);
    assert.equal(progress.at(-1).held, total);
    assert.deepEqual(await status('captions'), { runtime: true, packBytes: total, packHeld: total, packReady: true });
    for (const file of CAPTIONS_FILES) {
      const receipt = JSON.parse(await readFile(path.join(packsFolder, CAPTIONS, `${file}.checked`), 'utf8'));
      assert.deepEqual(Object.keys(receipt), ['sha256', 'size', 'modified']);
      assert.equal(receipt.size, files.get(served(CAPTIONS, file)).length);
    }

    // Ready files are not asked for again.
    const count = service.requests.length;
    const again = await download('captions', 'again');
    assert.equal(again.value, null);
    assert.equal(service.requests.length, count);
    assert.deepEqual((await messages(again, 'again')).map((p) => p.held).at(-1), total);
    await logged(/the captions pack was downloaded and checked/);
    await logged(/the captions pack's download failed: the host stopped after/);
  });

  test('bad downloads: a corrupted byte, a wrong resume, a range ignored, a redirect elsewhere, a stop, a second download', async () => {
    const encoder = files.get(served(WHISPER, WHISPER_FILES[0]));
    const whisperFolder = path.join(packsFolder, WHISPER);
    const corrupted = Buffer.from(encoder);
    corrupted[100] ^= 0xff;
    service.serve(served(WHISPER, WHISPER_FILES[0]), corrupted);
    const bad = await download('whisper', 'bad');
    assert.deepEqual(bad.value, coded('download', 'whisper-turbo-int8-encoder is not the file its manifest names: its SHA-256 differs'));
    await assert.rejects(stat(path.join(whisperFolder, `${WHISPER_FILES[0]}.part`)));
    await assert.rejects(stat(path.join(whisperFolder, `${WHISPER_FILES[0]}.checked`)));
    await assert.rejects(stat(path.join(whisperFolder, WHISPER_FILES[0])));
    assert.equal((await status('whisper')).packReady, false);

    // Held, then answered from byte 0 as if resuming: the part is dropped.
    const some = Math.floor(encoder.length / 2);
    service.serve(served(WHISPER, WHISPER_FILES[0]), encoder, { truncateAt: some });
    assert.equal((await download('whisper', 'w1')).value.code, 'download');
    service.serve(served(WHISPER, WHISPER_FILES[0]), encoder, { range: 0 });
    assert.deepEqual((await download('whisper', 'w2')).value, coded('download', 'the host went on from another place in the file'));
    await assert.rejects(stat(path.join(whisperFolder, `${WHISPER_FILES[0]}.part`)));

    // A 200 answer to a Range request starts the file over.
    service.serve(served(WHISPER, WHISPER_FILES[0]), encoder, { truncateAt: some });
    assert.equal((await download('whisper', 'w3')).value.code, 'download');
    service.serve(served(WHISPER, WHISPER_FILES[0]), encoder, { range: 'ignore' });
    const decoder = served(WHISPER, WHISPER_FILES[1]);
    service.serve(decoder, '', { location: `https://127.0.0.1:${service.port}${decoder}` });
    assert.deepEqual((await download('whisper', 'w4')).value,
      coded('download', 'a redirect to a host Durira does not download models from'));
    assert.equal((await readFile(path.join(whisperFolder, `${WHISPER_FILES[0]}.checked`), 'utf8')).length > 0, true);

    // A redirect on the same host is followed.
    service.serve(`${decoder}-moved`, files.get(decoder));
    service.serve(decoder, '', { location: `https://localhost:${service.port}${decoder}-moved` });
    const tokens = served(WHISPER, WHISPER_FILES[2]);
    service.serve(tokens, files.get(tokens), { holdAt: 10 });
    const stopped = download('whisper', 'w5');
    for (let i = 0; i < 200 && !service.requests.some((r) => r.url === tokens); i++) await sleep(20);
    await sleep(200);
    assert.deepEqual((await download('whisper', 'busy')).value, coded('busy', 'a speech pack is already downloading'));
    assert.equal((await durira.call('speech_stop_download')).value, null);
    assert.deepEqual((await stopped).value, coded('stopped', 'the download was stopped'));
    service.release();
    assert.equal((await stat(path.join(whisperFolder, `${WHISPER_FILES[2]}.part`))).size, 10);
    service.serve(tokens, files.get(tokens));
    const finished = await download('whisper', 'w6');
    assert.equal(finished.value, null, JSON.stringify(finished.value));
    assert.equal(service.requests.filter((r) => r.url === tokens).at(-1).range, 'bytes=10-');
    assert.equal((await status('whisper')).packReady, true);
    assert.deepEqual((await download('Captions', 'x')).value, coded('pack_unknown', 'there is no pack "Captions"'));
    await logged(/the languages pack's download was stopped/);
  });

  test('parts are heard by one kept worker, which speech_end ends', async () => {
    const first = await recognise(parts.hello);
    assert.equal(first.status, 200, first.body.toString());
    const heard = JSON.parse(first.body.toString());
    assert.deepEqual(Object.keys(heard), ['text', 'words']);
    assert.equal(heard.text, 'hello world');
    assert.deepEqual(heard.words.map((w) => w.text), ['hello', 'world']);
    assert.ok(heard.words.every((w) => w.end > w.start && w.start >= 0));
    const [worker] = await speechWorkers(durira.child.pid);
    assert.ok(worker, 'a speech worker runs');
    const second = await recognise(parts.second, { 'x-durira-pack': 'captions', 'x-durira-language': 'nowhere' });
    assert.equal(second.status, 200);
    assert.deepEqual(await speechWorkers(durira.child.pid), [worker]);

    // Another pack or language starts another worker.
    const german = await recognise(parts.hello, { 'x-durira-pack': 'whisper', 'x-durira-language': 'de' });
    assert.equal(german.status, 200, german.body.toString());
    assert.ok(await gone(worker));
    const [whisper] = await speechWorkers(durira.child.pid);
    assert.notEqual(whisper, worker);

    assert.equal((await durira.call('speech_end')).value, null);
    assert.ok(await gone(whisper));
    assert.deepEqual(await speechWorkers(durira.child.pid), []);
    const scratch = path.join(durira.folders.cache, 'app.durira.desktop', 'speech');
    assert.deepEqual((await readdir(scratch)).filter((n) => n.startsWith('part-')), []);
  });

  test('bad parts and requests end in their coded errors and leave no scratch file', async () => {
    const scratch = path.join(durira.folders.cache, 'app.durira.desktop', 'speech');
    const old = path.join(scratch, 'part-1-1.wav');
    const take = path.join(scratch, 'take-1-1.wav');
    await writeFile(old, 'x');
    await writeFile(take, 'x');
    const twoDaysAgo = new Date(Date.now() - 2 * 86400 * 1000);
    const { utimes } = await import('node:fs/promises');
    await utimes(old, twoDaysAgo, twoDaysAgo);
    await utimes(take, twoDaysAgo, twoDaysAgo);

    const cases = [
      [Buffer.alloc(33554433), {}, coded('too_large', 'a part of the sound is larger than Durira hears at once')],
      [parts.hello, { 'x-durira-pack': '' }, coded('pack_unknown', 'there is no pack ""')],
      [parts.hello, { 'x-durira-pack': 'voice' }, coded('pack_missing', 'the voice pack does not hear speech')],
      [parts.hello, { 'x-durira-pack': 'whisper' }, coded('language_unknown', "the languages pack was not told the speech's language")],
      [parts.hello, { 'x-durira-pack': 'whisper', 'x-durira-language': 'EN' }, coded('language_unknown', 'the languages pack does not hear "EN"')],
      [parts.wrongRate, {}, null],
    ];
    for (const [body, headers, expected] of cases) {
      const answer = await recognise(body, headers);
      assert.equal(answer.status, 422);
      const value = JSON.parse(answer.body.toString());
      if (expected) assert.deepEqual(value, expected);
      else assert.equal(value.code, 'worker');
    }
    const json = await durira.call('speech_recognise', {});
    assert.deepEqual(json.value, coded('worker', 'the part was not sent as bytes'));
    const left = await readdir(scratch);
    assert.ok(!left.includes('part-1-1.wav'));
    assert.ok(left.includes('take-1-1.wav'));
    assert.deepEqual(left.filter((n) => n.startsWith('part-')), []);
    await logged(/a part could not be heard: the part is at 22050 Hz, not 16000/);
  });

  test('a worker killed mid-request is started again, and SIGKILL of durira ends the worker', async () => {
    assert.equal((await recognise(parts.hello)).status, 200);
    const [victim] = await speechWorkers(durira.child.pid);
    assert.ok(victim);
    const pending = recognise(parts.long);
    await sleep(300);
    process.kill(victim, 'SIGKILL');
    const answer = await pending;
    assert.equal(answer.status, 200, answer.body.toString());
    await logged(/the speech worker ended by itself, with exit code 0x00000089: starting it again/);
    const [kept] = await speechWorkers(durira.child.pid);
    assert.ok(kept);
    process.kill(durira.child.pid, 'SIGKILL');
    await durira.exited;
    assert.ok(await gone(kept));
  });
});

describe('subtitle files through the dialogs', () => {
  let durira;
  let folder;
  let dialogs;
  const answer = (...values) => writeFile(path.join(dialogs, 'answers.jsonl'), values.map((v) => `${JSON.stringify(v)}\n`).join(''));
  const asked = async () => {
    try {
      return (await readFile(path.join(dialogs, 'asked.jsonl'), 'utf8')).trim().split('\n').filter(Boolean).map((l) => JSON.parse(l));
    } catch {
      return [];
    }
  };

  before(async () => {
    folder = await mkdtemp(path.join(tmpdir(), 'durira-subtitles-'));
    dialogs = path.join(folder, 'dialogs');
    await mkdir(dialogs);
    durira = await startDurira({ env: { DURIRA_TEST_DIALOGS: dialogs } });
  });
  after(async () => {
    await durira.stop();
    await rm(folder, { recursive: true, force: true });
  });

  test('files open in UTF-8, UTF-16 and windows-1252; large or binary files are refused', async () => {
    const text = '1\n00:00:01,000 --> 00:00:02,000\nCafé — “ok”\n';
    const utf16le = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
    const utf16be = Buffer.from(utf16le);
    for (let i = 0; i < utf16be.length; i += 2) [utf16be[i], utf16be[i + 1]] = [utf16le[i + 1], utf16le[i]];
    const files = {
      'plain.srt': Buffer.from(text),
      'bom.srt': Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(text)]),
      'le.vtt': utf16le,
      'be.vtt': utf16be,
      'latin.srt': Buffer.from([0x43, 0x61, 0x66, 0xe9, 0x20, 0x80]),
    };
    const expected = { 'latin.srt': 'Café €' };
    for (const [name, bytes] of Object.entries(files)) {
      await writeFile(path.join(folder, name), bytes);
      await answer(path.join(folder, name));
      const opened = await durira.call('subtitles_open');
      assert.equal(opened.status, 200, JSON.stringify(opened.value));
      assert.deepEqual(Object.keys(opened.value), ['fileName', 'text']);
      assert.deepEqual(opened.value, { fileName: name, text: expected[name] ?? text });
    }
    const request = (await asked()).at(-1);
    assert.deepEqual(request, { kind: 'open-file', title: 'Import captions', folder: null, filters: [{ name: 'Subtitles', extensions: ['srt', 'vtt'] }] });

    await writeFile(path.join(folder, 'big.srt'), Buffer.alloc(17 * 1000 * 1000, 0x41));
    await answer(path.join(folder, 'big.srt'));
    assert.equal((await durira.call('subtitles_open')).value, 'the file is 17000000 bytes, more than a subtitle file can be');
    await writeFile(path.join(folder, 'nul.srt'), Buffer.from('a\0b'));
    await answer(path.join(folder, 'nul.srt'));
    assert.equal((await durira.call('subtitles_open')).value, 'the file is not a text file');
    await answer(null);
    assert.equal((await durira.call('subtitles_open')).value, null);
  });

  test('captions save atomically under the kind\'s extension', async () => {
    const before = (await asked()).length;
    assert.equal((await durira.call('subtitles_save', { name: 'x', kind: 'SRT', text: '' })).value,
      'a file is saved as srt, vtt or txt, not SRT');
    assert.equal((await asked()).length, before);

    const target = path.join(folder, 'out');
    await mkdir(target);
    await writeFile(path.join(target, 'notes.srt'), 'old');
    const saves = [
      [{ name: '   ', kind: 'vtt' }, 'captions.VTT', 'captions.VTT', 'Untitled.vtt'],
      [{ name: ' Trip ', kind: 'srt' }, 'notes', 'notes.srt', 'Trip.srt'],
      [{ name: 'a/b', kind: 'txt' }, 'notes.txt', 'notes.txt', 'a_b.txt'],
      [{ name: 'Trip', kind: 'srt' }, 'notes.txt', 'notes.txt.srt', 'Trip.srt'],
      [{ name: 'Story credits', kind: 'txt', title: 'Save the credits' }, 'credits', 'credits.txt', 'Story credits.txt'],
    ];
    for (const [args, chosen, saved, suggested] of saves) {
      await answer(path.join(target, chosen));
      const text = `saved as ${saved}\n`;
      const answerValue = await durira.call('subtitles_save', { ...args, text });
      assert.equal(answerValue.value, path.join(target, saved));
      assert.equal(await readFile(path.join(target, saved), 'utf8'), text);
      const request = (await asked()).at(-1);
      assert.equal(request.title, args.title ?? 'Save captions');
      assert.equal(request.defaultName, suggested);
    }
    assert.deepEqual((await readdir(target)).sort(), ['captions.VTT', 'credits.txt', 'notes.srt', 'notes.txt', 'notes.txt.srt']);
    await answer(null);
    assert.equal((await durira.call('subtitles_save', { name: 'x', kind: 'srt', text: 'y' })).value, null);
  });
});

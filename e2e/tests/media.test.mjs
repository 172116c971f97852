// Media commands over real IPC against the running program: byte reads, cached records, raw-body headers,
// made files and proxies, and discarding a file with everything derived from it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { makeFolders, startDurira } from '../lib/durira.mjs';

const jpeg = (length) => Buffer.concat([Buffer.from([0xff, 0xd8, 0xff]), randomBytes(length - 3)]);
const encodePath = (text) => encodeURIComponent(text);

function wavFile(frames) {
  const data = randomBytes(frames * 4);
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(2, 22);
  header.writeUInt32LE(48000, 24);
  header.writeUInt32LE(192000, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

function sql(root, statement) {
  return execFileSync('sqlite3', ['-cmd', '.timeout 5000', path.join(root, '.durira', 'project.db'), statement], { encoding: 'utf8' }).trim();
}

describe('media commands of an open project', () => {
  let durira;
  let root;

  // Answers the JSON value of a call that must succeed.
  async function ok(name, args) {
    const answer = await durira.call(name, args);
    assert.equal(answer.status, 200, `${name}: ${answer.body}`);
    return answer.value;
  }
  async function refused(name, args) {
    const answer = await durira.call(name, args);
    assert.equal(answer.status, 422, `${name} answered ${answer.status}`);
    return answer.value;
  }
  async function bytes(name, args) {
    const answer = await durira.call(name, args);
    assert.equal(answer.status, 200, `${name}: ${answer.body}`);
    assert.match(answer.headers['content-type'], /^application\/octet-stream/);
    return answer.body;
  }
  async function raw(name, body, headers) {
    const answer = await durira.callRaw(name, body, headers);
    const value = answer.body.length ? JSON.parse(answer.body.toString('utf8')) : undefined;
    return { status: answer.status, value };
  }
  // Streams a made file in the given order of its pieces and finishes it.
  async function makeFile(name, content, order) {
    const id = await ok('media_made_begin', { name });
    const pieces = [];
    for (let at = 0; at < content.length; at += 65536) pieces.push(at);
    for (const at of order(pieces)) {
      const written = await raw('media_made_write', content.subarray(at, at + 65536), { 'x-made': String(id), 'x-position': String(at) });
      assert.equal(written.status, 200, JSON.stringify(written.value));
    }
    return ok('media_made_finish', { id });
  }

  before(async () => {
    const folders = await makeFolders();
    const videos = path.join(folders.base, 'videos');
    await mkdir(videos);
    await writeFile(path.join(folders.config, 'user-dirs.dirs'), `XDG_VIDEOS_DIR="${videos}"\n`);
    durira = await startDurira({ folders });
    const opened = await ok('project_create', { name: 'Media', document: '{}\n' });
    root = opened.root;
  });
  after(async () => assert.equal(await durira.stop(), 0));

  test('any byte range of a media file reads back exactly, cut at its end', async () => {
    const content = randomBytes((40 << 20) + 17);
    await writeFile(path.join(root, 'media', 'long.bin'), content);
    assert.equal(await ok('media_size', { path: 'media/long.bin' }), content.length);
    const ranges = [
      [0, 1],
      [0, 33554432],
      [123457, 123457 + 65536],
      [content.length - 33554432, content.length],
      [content.length - 10, content.length + 1000],
      [33554431, 33554432 + 5000],
    ];
    for (const [start, end] of ranges) {
      const read = await bytes('media_read', { path: 'media/long.bin', start, end });
      assert.ok(read.equals(content.subarray(start, end)), `${start}..${end}`);
    }
    assert.equal((await bytes('media_read', { path: 'media/long.bin', start: content.length, end: content.length + 1 })).length, 0);
    assert.equal(await refused('media_read', { path: 'media/long.bin', start: 0, end: 33554433 }), '0..33554433 is not a range the editor reads');
    assert.equal(await refused('media_read', { path: 'media/long.bin', start: 7, end: 7 }), '7..7 is not a range the editor reads');
    assert.match(await refused('media_read', { path: 'media/none.bin', start: 0, end: 1 }), /^could not open media\/none\.bin: /);
    assert.match(await refused('media_size', { path: 'media/none.bin' }), /^could not read media\/none\.bin: /);
    assert.match(await refused('media_read', { path: '../outside.bin', start: 0, end: 1 }), /is not a path inside the project/);
  });

  test('thumbnails, frames, peaks and probes store and read back byte-exactly', async () => {
    const file = 'media/my clip+1 é.mov';
    const thumb = jpeg(524288);
    const frame = jpeg(262144);
    const peaks = randomBytes(2097152);
    const x = { 'x-path': encodePath(file) };
    assert.equal((await bytes('media_thumb', { path: file, atMs: 1500, width: 320 })).length, 0);
    assert.equal((await raw('media_put_thumb', thumb, { ...x, 'x-at-ms': '1500', 'x-width': '320' })).status, 200);
    assert.equal((await raw('media_put_frame', frame, { ...x, 'x-at-ms': '+1500', 'x-height': '0090' })).status, 200);
    assert.equal((await raw('media_put_peaks', peaks, { ...x, 'x-per-second': '1000' })).status, 200);
    assert.ok((await bytes('media_thumb', { path: file, atMs: 1500, width: 320 })).equals(thumb));
    assert.equal((await bytes('media_thumb', { path: file, atMs: 1500, width: 160 })).length, 0);
    assert.ok((await bytes('media_frame', { path: file, atMs: 1500, height: 90 })).equals(frame));
    const answer = await bytes('media_peaks', { path: file });
    assert.equal(answer.length, 2097156);
    assert.equal(answer.readUInt32LE(0), 1000);
    assert.ok(answer.subarray(4).equals(peaks));
    assert.equal((await raw('media_put_peaks', Buffer.alloc(0), { 'x-path': 'media%2Fquiet.wav', 'x-per-second': '25' })).status, 200);
    assert.deepEqual([...(await bytes('media_peaks', { path: 'media/quiet.wav' }))], [25, 0, 0, 0]);
    assert.equal((await bytes('media_peaks', { path: 'media/never.wav' })).length, 0);

    const kept = await makeFile('probed.wav', wavFile(100), (pieces) => pieces);
    assert.equal(await ok('media_probe', { path: kept.path }), null);
    const probe = '{"durationSeconds":0.002,"hasAudio":true}';
    assert.equal(await ok('media_set_probe', { path: kept.path, probe }), null);
    assert.equal(await ok('media_probe', { path: kept.path }), probe);
    assert.equal(await refused('media_set_probe', { path: 'media/never.wav', probe }), 'media/never.wav was not imported');
  });

  test('the header rules hold over real requests', async () => {
    const body = jpeg(100);
    const good = { 'x-path': 'media%2Fa.mov', 'x-at-ms': '0', 'x-width': '160' };
    const cases = [
      [{}, 200, null],
      [{ 'x-at-ms': '+12' }, 200, null],
      [{ 'x-at-ms': '0042' }, 200, null],
      [{ 'x-at-ms': '4294967295' }, 200, null],
      [{ 'x-at-ms': '4294967296' }, 422, 'x-at-ms is not a whole number'],
      [{ 'x-at-ms': '-1' }, 422, 'x-at-ms is not a whole number'],
      [{ 'x-at-ms': '1.5' }, 422, 'x-at-ms is not a whole number'],
      [{ 'x-at-ms': '+' }, 422, 'x-at-ms is not a whole number'],
      [{ 'x-at-ms': '' }, 422, 'x-at-ms is not a whole number'],
      [{ 'x-at-ms': '1\u00e9' }, 422, 'the request has no x-at-ms header'],
      [{ 'x-at-ms': null }, 422, 'the request has no x-at-ms header'],
      [{ 'x-width': null }, 422, 'the request has no x-width header'],
      [{ 'x-at-ms': null, 'x-width': null }, 422, 'the request has no x-at-ms header'],
      [{ 'x-path': null, 'x-width': null }, 422, 'the request has no x-path header'],
      [{ 'x-path': 'media/a%' }, 422, 'x-path is not percent-encoded'],
      [{ 'x-path': 'media/%G1' }, 422, 'x-path is not percent-encoded'],
      [{ 'x-path': 'media/%FF' }, 422, 'x-path is not UTF-8'],
      [{ 'x-path': 'media%2fb+c%20d.mov' }, 200, null],
      [{ 'x-path': '..%2Fa.mov' }, 422, /is not a path inside the project/],
    ];
    for (const [change, status, message] of cases) {
      const headers = { ...good };
      for (const [name, value] of Object.entries(change)) {
        if (value === null) delete headers[name];
        else headers[name] = value;
      }
      const answer = await raw('media_put_thumb', body, headers);
      assert.equal(answer.status, status, JSON.stringify(change));
      if (message instanceof RegExp) assert.match(answer.value, message);
      else assert.equal(answer.value ?? null, message, JSON.stringify(change));
    }
    assert.ok((await bytes('media_thumb', { path: 'media/b+c d.mov', atMs: 0, width: 160 })).equals(body));
    const mixedCase = await raw('media_put_thumb', body, { 'X-Path': 'media%2Fa.mov', 'X-At-Ms': '7', 'X-WIDTH': '160' });
    assert.equal(mixedCase.status, 200);

    // A JSON body is refused before any header is read (the host itself turns away a body that is not an object).
    const json = await durira.call('media_put_thumb', { bytes: [1, 2, 3] });
    assert.equal(json.status, 422);
    assert.equal(json.value, 'a thumbnail is sent as bytes');
    for (const [name, sentence] of [
      ['media_put_frame', 'a filmstrip frame is sent as bytes'],
      ['media_put_peaks', 'peaks are sent as bytes'],
      ['media_made_write', "a made file's bytes are sent as bytes"],
      ['media_proxy_write', "a proxy's bytes are sent as bytes"],
    ]) {
      assert.equal((await durira.call(name, {})).value, sentence);
    }
    for (const [name, id] of [['media_made_write', 'x-made'], ['media_proxy_write', 'x-proxy']]) {
      assert.equal((await raw(name, body, { [id]: '4294967296', 'x-position': '0' })).value, 'number too large to fit in target type');
      assert.equal((await raw(name, body, { [id]: '99999999999999999999', 'x-position': '0' })).value, `${id} is not a whole number`);
      assert.equal((await raw(name, body, { [id]: '1' })).value, 'the request has no x-position header');
    }
    assert.equal((await raw('media_made_write', body, { 'x-made': '4294967295', 'x-position': '18446744073709551615' })).value, 'there is no such file being made');
    assert.equal((await raw('media_proxy_write', body, { 'x-proxy': '4294967295', 'x-position': '0' })).value, 'there is no such proxy');
  });

  test('a WAV streamed in out-of-order pieces is kept once in media', async () => {
    const wav = wavFile(48000);
    const first = await makeFile('take.wav', wav, (pieces) => pieces.reverse());
    assert.deepEqual(Object.keys(first), ['originalName', 'path', 'bytes', 'alreadyPresent', 'error']);
    assert.match(first.path, /^media\/take-[0-9a-f]{12}\.wav$/);
    assert.deepEqual(first, { originalName: 'take.wav', path: first.path, bytes: wav.length, alreadyPresent: false, error: null });
    assert.ok((await readFile(path.join(root, first.path))).equals(wav));
    const shuffled = (pieces) => pieces.map((p) => [Math.random(), p]).sort((a, b) => a[0] - b[0]).map(([, p]) => p);
    const again = await makeFile('take.wav', wav, shuffled);
    assert.deepEqual(again, { ...first, alreadyPresent: true });
    assert.equal((await readdir(path.join(root, 'media'))).filter((name) => name.startsWith('take-')).length, 1);
    assert.deepEqual(await readdir(path.join(root, '.durira', 'incoming')), []);
    assert.equal(await refused('media_made_begin', { name: 'notes.txt' }), 'notes.txt is not a video, sound or picture Durira keeps');
  });

  test('a proxy streams in, is listed, and discarding the media removes it all', async () => {
    const kept = await makeFile('clip.wav', wavFile(2000), (pieces) => pieces);
    const file = kept.path;
    const name = path.basename(file);
    const proxy = randomBytes(300000);
    const id = await ok('media_proxy_begin', { path: file });
    for (const at of [200000, 0, 100000]) {
      const written = await raw('media_proxy_write', proxy.subarray(at, at + 100000), { 'x-proxy': String(id), 'x-position': String(at) });
      assert.equal(written.status, 200);
    }
    const row = await ok('media_proxy_finish', { id, width: 640, height: 360 });
    assert.deepEqual(Object.keys(row), ['path', 'file', 'width', 'height']);
    assert.deepEqual(row, { path: file, file: `.durira/proxies/${name}.mp4`, width: 640, height: 360 });
    assert.ok((await readFile(path.join(root, row.file))).equals(proxy));
    assert.deepEqual((await ok('media_proxies')).filter((r) => r.path === file), [row]);
    assert.equal(await refused('media_proxy_begin', { path: 'elsewhere/clip.mov' }), 'only files in media/ have proxies, not elsewhere/clip.mov');

    const refusedId = await ok('media_proxy_begin', { path: file });
    await raw('media_proxy_write', Buffer.from('bad'), { 'x-proxy': String(refusedId), 'x-position': '0' });
    assert.match(await refused('media_proxy_finish', { id: refusedId, width: 0, height: 360 }), /8192/);
    assert.ok((await readFile(path.join(root, row.file))).equals(proxy), 'the earlier proxy stays');
    assert.deepEqual((await ok('media_proxies')).filter((r) => r.path === file), [row]);

    const converted = path.join(root, '.durira', 'converted', `${name}.mp4`);
    await mkdir(path.dirname(converted), { recursive: true });
    await writeFile(converted, 'converted copy');
    sql(root, `INSERT INTO conversions (path, file) VALUES ('${file}', '.durira/converted/${name}.mp4')`);
    await ok('media_set_probe', { path: file, probe: '{}' });
    await raw('media_put_thumb', jpeg(50), { 'x-path': encodePath(file), 'x-at-ms': '0', 'x-width': '320' });
    await raw('media_put_frame', jpeg(50), { 'x-path': encodePath(file), 'x-at-ms': '0', 'x-height': '90' });
    await raw('media_put_peaks', Buffer.from([1, 2]), { 'x-path': encodePath(file), 'x-per-second': '50' });
    assert.equal((await bytes('media_read', { path: file, start: 0, end: 4 })).toString(), 'RIFF');

    assert.equal(await ok('media_discard', { path: file }), null);
    for (const gone of [path.join(root, file), path.join(root, row.file), converted]) {
      await assert.rejects(readFile(gone), { code: 'ENOENT' }, gone);
    }
    for (const table of ['media', 'thumbs', 'frames', 'peaks', 'proxies', 'conversions']) {
      assert.equal(sql(root, `SELECT count(*) FROM ${table} WHERE path = '${file}'`), '0', table);
    }
    assert.equal(await ok('media_probe', { path: file }), null);
    assert.match(await refused('media_read', { path: file, start: 0, end: 4 }), /^could not open /);
  });

  test('made files and proxies finish only into the project they began in', async () => {
    const made = await ok('media_made_begin', { name: 'late.wav' });
    const proxy = await ok('media_proxy_begin', { path: 'media/late.mov' });
    await raw('media_made_write', Buffer.from('late'), { 'x-made': String(made), 'x-position': '0' });
    assert.equal(await ok('project_close'), null);
    assert.equal(await refused('media_made_finish', { id: made }), 'no project is open');
    assert.equal(await refused('media_proxy_finish', { id: proxy, width: 640, height: 360 }), 'the project this proxy was made for is closed');
    assert.equal(await refused('media_read', { path: 'media/long.bin', start: 0, end: 1 }), 'no project is open');
    assert.equal(await refused('media_proxies'), 'no project is open');
    // A conversion's size is checked before the project.
    for (const [width, height] of [[1920, null], [1, 100]]) {
      const convert = { path: 'media/a.mov', width, height, onProgress: { __channel: 'late' } };
      assert.equal(await refused('media_convert', convert), 'a picture is 2 to 16384 pixels on each side');
    }
    assert.equal(await refused('media_convert', { path: 'media/a.mov', width: null, height: null, onProgress: { __channel: 'late' } }), 'no project is open');
    assert.deepEqual(await readdir(path.join(root, '.durira', 'incoming')), []);
    assert.deepEqual((await readdir(path.join(root, '.durira', 'proxies'))).filter((n) => n.startsWith('late')), []);
    assert.equal(await ok('media_made_discard', { id: made }), null);
    assert.equal((await raw('media_put_thumb', jpeg(10), { 'x-path': 'media%2Fa.mov', 'x-at-ms': '0', 'x-width': '1' })).value, 'no project is open');
  });
});

// Self-update against a local HTTPS update service with a test key: the checks' offers and refusals,
// the seen file, the installer's download and check, and the install that ends durira with 0.
import assert from 'node:assert/strict';
import { readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startDurira } from '../lib/durira.mjs';
import { machineBucket, UpdateService } from '../lib/updateService.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const coded = (code, message) => ({ code, message });
const OLD = coded('old_manifest', 'the update service sent an older list of updates than one Durira has already taken');

describe('a build without an update key', () => {
  let durira;
  before(async () => (durira = await startDurira()));
  after(async () => assert.equal(await durira.stop(), 0));

  test('does not update itself', async () => {
    const status = await durira.call('update_status');
    assert.deepEqual(Object.keys(status.value), ['enabled', 'current']);
    assert.deepEqual(status.value, { enabled: false, current: '0.1.1' });
    const missing = await durira.call('update_check', {});
    assert.equal(missing.value, 'invalid args `channel` for command `update_check`: the key is missing');
    for (const channel of ['stable', 'Nightly']) {
      const checked = await durira.call('update_check', { channel });
      assert.equal(checked.status, 422);
      assert.deepEqual(checked.value, coded('disabled', 'this build of Durira does not update itself'));
    }
    assert.deepEqual((await durira.call('update_install')).value, coded('not_downloaded', 'the update has not been downloaded'));
  });
});

describe('a build with a test key and a local update service', () => {
  let service;
  let durira;
  let socket;
  let bucket;
  let platform;
  let seenFile;
  const check = async (channel = 'stable') => {
    const answer = await durira.call('update_check', { channel });
    return answer.status === 200 ? { offer: answer.value } : { failure: answer.value };
  };
  // A manifest for this computer's installer entry, offered to every bucket unless changed.
  const manifest = (changes = {}, entry = { url: `https://localhost:${service.port}/files/none`, signature: 'x' }) => ({
    version: '0.2.0',
    notes: 'Faster exports',
    pub_date: '2026-01-01T00:00:00Z',
    platforms: { [platform]: entry },
    ...changes,
  });

  before(async () => {
    service = await UpdateService.start();
    bucket = await machineBucket();
    platform = `linux-${process.arch === 'arm64' ? 'aarch64' : 'x86_64'}`;
    durira = await startDurira({ env: await service.env() });
    // The page checks once as it starts; the tests begin after that, so its check and download
    // cannot land among theirs.
    const pageChecked = () => service.requests.some((r) => r.url === '/updates/stable/latest.json');
    for (let i = 0; i < 3000 && !pageChecked(); i++) await sleep(20);
    assert.ok(pageChecked(), 'the page made its start-up check');
    seenFile = path.join(durira.folders.data, 'app.durira.desktop', 'update-seen-stable.txt');
    socket = await durira.openSocket();
  });
  after(async () => {
    if (durira.child.exitCode === null) await durira.stop();
    await service.stop();
  });

  test('update_status answers enabled and the running version, in that order', async () => {
    const status = await durira.call('update_status');
    assert.deepEqual(Object.keys(status.value), ['enabled', 'current']);
    assert.deepEqual(status.value, { enabled: true, current: '0.1.1' });
  });

  test('a channel is one of the three names, and nothing published answers null', async () => {
    assert.deepEqual((await check('Stable')).failure, coded('channel', 'there is no such channel'));
    assert.deepEqual(await check('beta'), { offer: null });
    const asked = service.requests.find((r) => r.url === '/updates/beta/latest.json');
    assert.equal(asked.accept, 'application/json');
    assert.equal(asked.agent, 'Durira/0.1.1');
  });

  test('manifests that are not signed by the update key, or cannot be read, are refused', async () => {
    const good = JSON.stringify(manifest());
    const refused = (cause) => coded('unsigned_manifest', `the update manifest was refused: ${cause}`);
    const odd = (cause) => coded('odd_manifest', `the update manifest could not be read (${cause})`);
    const cases = [
      { name: 'no signature file', publish: () => service.publish('stable', good, { signature: null }), failure: refused('it has no signature') },
      { name: 'a tampered manifest', publish: async () => service.publish('stable', good.replace('0.2.0', '0.3.0'), { signature: await service.sign(good) }), failure: refused("its signature does not match Durira's update key") },
      { name: 'another key', publish: () => service.publish('stable', good, { key: 'other' }), failure: refused("its signature does not match Durira's update key") },
      { name: 'a signature that is not minisign', publish: () => service.publish('stable', good, { signature: 'bm90IGEgc2lnbmF0dXJl' }), failure: refused('its signature cannot be read') },
      { name: 'a signature that is not text', publish: () => service.publish('stable', good, { signature: Buffer.from([0xff, 0xfe, 0x41]) }), failure: refused('its signature is not text') },
      { name: 'not JSON', publish: () => service.publish('stable', '{"version":'), failure: odd('it is not JSON') },
      { name: 'an odd version', publish: () => service.publish('stable', manifest({ version: 'V2.0.0' })), failure: odd('version V2.0.0: the major version number is not a whole number') },
      { name: 'platforms of the wrong type', publish: () => service.publish('stable', manifest({ platforms: [] })), failure: odd('it has no platforms') },
      { name: 'a fractional rollout', publish: () => service.publish('stable', manifest({ rollout: 50.5 })), failure: odd('rollout must be a whole number from 0 to 100') },
      { name: 'too long', publish: () => service.publish('stable', JSON.stringify(manifest({ notes: 'x'.repeat(65536) }))), failure: odd('it is too long') },
      { name: 'a redirect', publish: () => service.serve('/updates/stable/latest.json', '', { status: 301 }), failure: coded('unreachable', "Durira's update service could not be reached (it answered HTTP 301)") },
    ];
    for (const c of cases) {
      await c.publish();
      assert.deepEqual((await check()).failure, c.failure, c.name);
    }
    await assert.rejects(readFile(seenFile), 'no refused manifest is recorded as seen');
  });

  test('a manifest of exactly 64 KiB is read', async () => {
    const body = JSON.stringify(manifest({ rollout: 0, notes: '' }));
    const padded = body.replace('"notes":""', `"notes":"${'x'.repeat(65536 - body.length)}"`);
    assert.equal(Buffer.byteLength(padded), 65536);
    await service.publish('stable', padded);
    assert.deepEqual(await check(), { offer: null });
    await rm(seenFile);
  });

  test('the offer follows versions, minimums, rollout buckets and rollback', async () => {
    const cases = [
      { name: 'a newer release for every bucket', changes: {}, offer: { version: '0.2.0', notes: 'Faster exports', required: false } },
      { name: 'the running version', changes: { version: '0.1.1' }, offer: null },
      { name: 'an older release', changes: { version: '0.1.0' }, offer: null },
      { name: 'an older release with rollback', changes: { version: 'v0.1.0', rollback: true }, offer: { version: 'v0.1.0', notes: 'Faster exports', required: false } },
      { name: 'rollout up to this bucket', changes: { rollout: bucket }, offer: null },
      { name: 'below the minimum at rollout 0', changes: { rollout: 0, minimum_version: '0.2.0', notes: 7 }, offer: { version: '0.2.0', notes: null, required: true } },
    ];
    if (bucket < 99) cases.push({ name: 'rollout past this bucket', changes: { rollout: bucket + 1 }, offer: { version: '0.2.0', notes: 'Faster exports', required: false } });
    for (const c of cases) {
      await service.publish('stable', manifest(c.changes));
      const checked = await check();
      assert.deepEqual(checked, { offer: c.offer }, c.name);
      if (c.offer) assert.deepEqual(Object.keys(checked.offer), ['version', 'notes', 'required']);
    }
    assert.equal(await readFile(seenFile, 'utf8'), '2026-01-01T00:00:00Z', 'checks offering nothing record the date too');
  });

  test('the seen file refuses older manifests and ignores a corrupt record', async () => {
    await writeFile(seenFile, '2026-06-01T00:00:00Z\n');
    await service.publish('stable', manifest({ pub_date: '2026-05-31T23:59:59Z' }));
    assert.deepEqual((await check()).failure, OLD);
    const { pub_date, ...undated } = manifest();
    await service.publish('stable', undated);
    assert.deepEqual((await check()).failure, OLD);
    await service.publish('stable', manifest({ pub_date: '2026-06-01T00:00:00Z' }));
    assert.equal((await check()).offer.version, '0.2.0');
    assert.equal(await readFile(seenFile, 'utf8'), '2026-06-01T00:00:00Z');

    await writeFile(seenFile, Buffer.from([0xff, 0xfe, 0x00]));
    await service.publish('stable', manifest({ pub_date: '2026-01-02T00:00:00Z' }));
    assert.equal((await check()).offer.version, '0.2.0');
    assert.equal(await readFile(seenFile, 'utf8'), '2026-01-02T00:00:00Z');

    await rm(seenFile);
  });

  test('manifest dates are compared as moments, and a bad one is refused before it is recorded', async () => {
    await writeFile(seenFile, '2026-06-01T00:00:00Z');
    // 08:00 at +09:00 is 23:00 the day before in UTC, though it sorts after the record as text.
    await service.publish('stable', manifest({ pub_date: '2026-06-01T08:00:00+09:00' }));
    assert.deepEqual((await check()).failure, OLD);
    await service.publish('stable', manifest({ pub_date: '2026-06-01T09:00:00+09:00' }));
    assert.equal((await check()).offer.version, '0.2.0');
    assert.equal(await readFile(seenFile, 'utf8'), '2026-06-01T09:00:00+09:00');

    for (const [date, cause] of [['2999-01-01T00:00:00Z', 'lies in the future'], ['yesterday', 'is not an RFC 3339 date and time']]) {
      await service.publish('stable', manifest({ pub_date: date }));
      assert.deepEqual((await check()).failure, coded('odd_manifest', `the update manifest could not be read (its date ${date} ${cause})`));
      assert.equal(await readFile(seenFile, 'utf8'), '2026-06-01T09:00:00+09:00', `${date} is not recorded`);
    }

    // A future record an earlier version kept closes nothing.
    await writeFile(seenFile, '2999-01-01T00:00:00Z');
    await service.publish('stable', manifest({ pub_date: '2026-07-01T00:00:00Z' }));
    assert.equal((await check()).offer.version, '0.2.0');
    assert.equal(await readFile(seenFile, 'utf8'), '2026-07-01T00:00:00Z');
    await rm(seenFile);
  });

  test('an installer on another host is refused and leaves nothing pending', async () => {
    await service.publish('stable', manifest({}, { url: `https://127.0.0.1:${service.port}/files/a.run`, signature: 'x' }));
    assert.deepEqual((await check()).failure, coded('untrusted_address', "the update's installer is not on Durira's update service"));
    const download = await durira.call('update_download', { progress: { __channel: 'refused' } });
    assert.deepEqual(download.value, coded('nothing_pending', 'no update is waiting'));
    await rm(seenFile);
  });

  test('a download that ends after a newer check replaced its release keeps nothing', async () => {
    const installer = '#!/bin/sh\nexit 0\n';
    const older = await service.installer('slow.run', installer, { delayMs: 1500 });
    await service.publish('stable', manifest({}, older));
    assert.equal((await check()).offer.version, '0.2.0');
    const slow = durira.call('update_download', { progress: { __channel: 'slow' } });
    // The newer release is published only once the download of the older one is under way.
    for (let i = 0; i < 500 && !service.requests.some((r) => r.url === '/files/slow.run'); i++) await sleep(20);
    await service.publish('stable', manifest({ version: '0.3.0' }, await service.installer('newer.run', installer)));
    assert.equal((await check()).offer.version, '0.3.0');
    assert.equal((await slow).value, null);
    assert.deepEqual((await durira.call('update_install')).value, coded('not_downloaded', 'the update has not been downloaded'));
    await rm(seenFile);
  });

  test('the installer is downloaded and checked, refused when truncated or tampered, and installed', async () => {
    const marker = path.join(durira.folders.base, 'installed');
    const installer = `#!/bin/sh\nprintf '%s\\n' "$@" > ${marker}.part\ncp "$0" ${marker}.copy\nmv ${marker}.part ${marker}\n`;
    const entry = await service.installer('durira-0.2.0.run', installer);
    const download = (id) => durira.call('update_download', { progress: { __channel: id } });
    await service.publish('stable', manifest({}, entry));
    assert.equal((await check()).offer.version, '0.2.0');
    assert.deepEqual((await durira.call('update_install')).value, coded('not_downloaded', 'the update has not been downloaded'));

    service.serve('/files/durira-0.2.0.run', installer, { truncateAt: 20 });
    const truncated = await download('truncated');
    assert.equal(truncated.value.code, 'unreachable');
    assert.match(truncated.value.message, /^the update could not be downloaded \(.+\)$/);

    service.serve('/files/durira-0.2.0.run', installer.replace('printf', 'echo  '));
    const tampered = await download('tampered');
    assert.equal(tampered.value.code, 'signature');
    assert.match(tampered.value.message, /^the update's signature does not match \(.+\)$/);
    assert.deepEqual((await durira.call('update_install')).value, coded('not_downloaded', 'the update has not been downloaded'));

    service.serve('/files/durira-0.2.0.run', installer);
    const done = await download('good');
    assert.equal(done.status, 200);
    assert.equal(done.value, null);
    const count = Number(/good=(\d+)/.exec(done.headers['x-durira-channel-counts'])[1]);
    const fractions = [];
    while (fractions.length < count) {
      const message = await socket.next();
      if (message.channel === 'good') fractions.push(message.message);
    }
    assert.ok(fractions.every((f, i) => f > 0 && f <= 1 && (i === 0 || f >= fractions[i - 1])), String(fractions));
    assert.equal(fractions.at(-1), 1);
    assert.equal(service.requests.filter((r) => r.url === '/files/durira-0.2.0.run').at(-1).accept, 'application/octet-stream');

    const installed = await durira.call('update_install');
    assert.equal(installed.value, null);
    assert.equal((await durira.exited).code, 0);
    assert.equal(await readFile(marker, 'utf8'), '--passive\n');
    assert.equal(await readFile(`${marker}.copy`, 'utf8'), installer);
    const log = await readFile(durira.folders.logFile, 'utf8');
    for (const line of ['update 0.2.0 offered on stable', 'update 0.2.0 refused: ', 'update 0.2.0 downloaded and checked', 'installing update 0.2.0', 'the update check failed (old_manifest)'])
      assert.ok(log.includes(line), line);
  });
});

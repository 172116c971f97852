// Cloning a voice in the real window, with a local HTTPS server standing in for ElevenLabs (its voice
// list and its voice-adding form; its host pointed at it and its certificate trusted only by the durira
// under test): a recording under 10 seconds is refused, a longer one is sent whole as "audio/wav", the
// new voice is chosen for the narration, and what the user confirmed is a line of voice-clones.jsonl.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, mkdtemp, readFile } from 'node:fs/promises';
import https from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { answerJson, closeServer, listenLocal, makeTestCertificate } from '../lib/local-servers.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const narrationScript = pageScript('narrationEntry.ts');
const HOST = 'api.elevenlabs.io';
const tone = (seconds, out) =>
  execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', '-f', 'lavfi', '-i', `sine=frequency=220:sample_rate=16000:duration=${seconds}`, '-c:a', 'pcm_s16le', out]);

// The named parts of a multipart form: their headers and bytes.
function formParts(body, type) {
  const boundary = Buffer.from(`--${/boundary=(.+)$/.exec(type)[1]}`);
  const parts = [];
  let at = body.indexOf(boundary);
  for (;;) {
    const next = body.indexOf(boundary, at + boundary.length);
    if (next < 0) break;
    const part = body.subarray(at + boundary.length + 2, next - 2);
    const split = part.indexOf('\r\n\r\n');
    const head = part.subarray(0, split).toString();
    parts.push({ name: /name="([^"]*)"/.exec(head)[1], filename: /filename="([^"]*)"/.exec(head)?.[1], type: /content-type: (.+)/i.exec(head)?.[1], bytes: part.subarray(split + 4) });
    at = next;
  }
  return parts;
}

describe('voice cloning', () => {
  let user, durira, page, server, files, shots;
  const voices = [{ voice_id: 'stock-1', name: 'Rachel', category: 'premade', labels: { gender: 'female' } }];
  const added = [];

  before(async () => {
    files = await mkdtemp(path.join(tmpdir(), 'durira-clone-'));
    shots = path.join(tmpdir(), 'durira-screenshots');
    await mkdir(shots, { recursive: true });
    tone(9.5, path.join(files, 'short take.wav'));
    tone(12, path.join(files, 'my voice.wav'));
    execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', '-f', 'lavfi', '-i', 'anullsrc=r=16000:cl=mono', '-t', '12', '-c:a', 'pcm_s16le', path.join(files, 'quiet room.wav')]);
    const certificate = makeTestCertificate(files, [HOST]);
    server = https.createServer({ key: certificate.key, cert: certificate.cert }, (request, response) => {
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', () => {
        const url = new URL(request.url, `https://${HOST}`);
        if (request.method === 'GET' && url.pathname === '/v2/voices') return answerJson(response, 200, { voices, has_more: false });
        if (request.method === 'POST' && url.pathname === '/v1/voices/add') {
          added.push({ key: request.headers['xi-api-key'], parts: formParts(Buffer.concat(chunks), request.headers['content-type']) });
          voices.push({ voice_id: 'clone-7', name: 'My voice', category: 'cloned' });
          return answerJson(response, 200, { voice_id: 'clone-7', requires_verification: true });
        }
        answerJson(response, 404, { detail: 'no such route' });
      });
    });
    const port = await listenLocal(server, 0);
    user = await privateUser();
    durira = await startDurira({ user, env: { DURIRA_TEST_CA_FILE: certificate.ca, DURIRA_TEST_CONNECT_TO: `${HOST}:443:127.0.0.1:${port}` } });
    page = durira.page;
    assert.equal((await durira.call('vault_set', { account: 'elevenlabs', secret: 'sk_clone_test_key' })).status, 200);
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.evaluate(await narrationScript);
    await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify([path.join(files, 'short take.wav'), path.join(files, 'my voice.wav'), path.join(files, 'quiet room.wav')]) + '\n');
    const imported = await page.evaluate(async () => {
      const { store } = globalThis.__narration;
      await store.getState().createProject('Cloning');
      await store.getState().importDialog();
      return store.getState().session.project.media.map((m) => [m.kind, m.durationSeconds]);
    });
    assert.deepEqual(imported, [['audio', 9.5], ['audio', 12], ['audio', 12]]);
  });

  after(async () => {
    await durira?.close().catch(() => {});
    if (server) await closeServer(server);
    await user?.remove();
  });

  test('a short recording is refused, a longer one is cloned on ElevenLabs, chosen, and the consent kept on this computer', async () => {
    await page.evaluate(async () => (globalThis.__chooser = await globalThis.__narration.showChooser()));
    const chooser = page.locator('#narration-test');
    // ElevenLabs is the voice account: its first listed voice is taken.
    await waitFor(() => page.evaluate(() => globalThis.__chooser.narration().voice?.voice === 'stock-1'), { what: 'the listed voice' });
    assert.ok(await chooser.getByRole('radio', { name: 'A voice on your account' }).isChecked());

    await chooser.getByRole('radio', { name: 'Your voice, cloned' }).check();
    const screen = chooser.getByRole('region', { name: 'Clone a voice' });
    const cloneButton = screen.getByRole('button', { name: 'Clone the voice' });
    await screen.getByText('It is shorter than 10 seconds: choose a longer one.').waitFor();
    await screen.getByRole('radio', { name: 'My own voice' }).check();
    assert.ok(await cloneButton.isDisabled(), 'a 9.5-second recording cannot be cloned');
    await page.screenshot({ path: path.join(shots, 'voice-clone-too-short.png') });

    // A silent recording is refused before anything is sent, and the screen can clone again.
    await screen.getByRole('combobox', { name: 'A recording of the voice' }).click();
    await page.getByRole('option', { name: /^quiet room\.wav/ }).click();
    await cloneButton.click();
    await screen.getByRole('alert').getByText('The voice could not be cloned. Quiet room.wav is silent: choose a recording in which the voice can be heard.').waitFor();
    assert.equal(added.length, 0);
    await page.screenshot({ path: path.join(shots, 'voice-clone-silent.png') });

    await screen.getByRole('combobox', { name: 'A recording of the voice' }).click();
    await page.getByRole('option', { name: /^my voice\.wav/ }).click();
    await waitFor(async () => (await screen.getByText('It is shorter than 10 seconds: choose a longer one.').count()) === 0, { what: 'the error to go' });
    assert.ok(await cloneButton.isEnabled());
    await page.screenshot({ path: path.join(shots, 'voice-clone-ready.png') });
    const before = Date.now();
    await cloneButton.click();

    const said = chooser.getByRole('status').filter({ hasText: 'is cloned on' });
    await said.waitFor();
    assert.equal(
      await said.textContent(),
      'My voice is cloned on ElevenLabs, and chosen for the narration. ElevenLabs asks you to verify the voice on its site before it speaks.',
    );
    // The recording went whole, as the WAV it is, under its shown name, with the account's key.
    assert.equal(added.length, 1);
    const [{ key, parts }] = added;
    assert.equal(key, 'sk_clone_test_key');
    assert.deepEqual(parts.filter((p) => p.name === 'name').map((p) => p.bytes.toString()), ['My voice']);
    const [file] = parts.filter((p) => p.name === 'files');
    assert.deepEqual([file.filename, file.type], ['my voice.wav', 'audio/wav']);
    assert.ok(file.bytes.equals(await readFile(path.join(files, 'my voice.wav'))));
    assert.equal(parts.some((p) => p.name === 'remove_background_noise'), false);

    // The kept consent, one line in the application data folder.
    const kept = await readFile(path.join(user.folders.data, 'app.durira.desktop', 'voice-clones.jsonl'), 'utf8');
    assert.match(kept, /^\{"account":"elevenlabs","voiceId":"clone-7","name":"My voice","consent":"own","at":\d+\}\n$/);
    const { at } = JSON.parse(kept);
    assert.ok(at >= before && at <= Date.now(), String(at));

    // The new voice, listed again, is the narration's.
    await waitFor(async () => (await chooser.getByRole('combobox', { name: 'Voice' }).textContent()).includes('My voice'), { what: 'the clone in the list' });
    assert.deepEqual(await page.evaluate(() => globalThis.__chooser.narration().voice), { kind: 'account', account: 'elevenlabs', voice: 'clone-7' });
    await page.screenshot({ path: path.join(shots, 'voice-clone-chosen.png') });
    await page.evaluate(() => globalThis.__chooser.remove());
  });
});

// The Accounts dialog in the real window: a key saved into and removed from the real private keyring,
// a card's limits and costs, "Get a key" through the system opener (a recorder here), and the Test of
// Ollama and llama.cpp against local servers speaking their formats: not running, without the model,
// still loading, and working.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { closeServer, listenLocal } from '../lib/local-servers.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const lookUp = (account) => {
  try {
    return execFileSync('secret-tool', ['lookup', 'target', `Durira/${account}`], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch {
    return null;
  }
};

function answer(response, status, value) {
  const body = JSON.stringify(value);
  response.writeHead(status, { 'Content-Type': 'application/json; charset=utf-8', 'Content-Length': Buffer.byteLength(body) });
  response.end(body);
}

// Ollama's OpenAI-style model list, with or without the model Durira plans with.
function ollamaServer(state) {
  return http.createServer((request, response) => {
    if (request.url !== '/v1/models') return answer(response, 404, { error: { message: 'not found' } });
    const models = state.hasModel ? ['llama3.2:3b', 'qwen3:4b'] : ['llama3.2:3b'];
    answer(response, 200, { object: 'list', data: models.map((id) => ({ id, object: 'model', created: 1765929600, owned_by: 'library' })) });
  });
}

// llama-server: 503 while it loads its model, then its model list.
function llamaServer(state) {
  return http.createServer((request, response) => {
    if (state.loading) return answer(response, 503, { error: { code: 503, message: 'Loading model', type: 'unavailable_error' } });
    answer(response, 200, { object: 'list', data: [{ id: '/models/Qwen3-4B-Q4_K_M.gguf', object: 'model', owned_by: 'llamacpp' }] });
  });
}

describe('the Accounts dialog', () => {
  let durira;
  let user;
  let page;
  let dialog;
  const ollama = { hasModel: false };
  const llama = { loading: true };
  let llamaHttp;

  before(async () => {
    user = await privateUser();
    // A browser association of this user's own, so that the system opener hands addresses to a recorder.
    const recorder = path.join(user.folders.base, 'browser.sh');
    await writeFile(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${path.join(user.folders.base, 'opened.txt')}'\n`);
    await chmod(recorder, 0o755);
    await mkdir(path.join(user.folders.data, 'applications'), { recursive: true });
    await writeFile(
      path.join(user.folders.data, 'applications', 'durira-test-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${recorder} %u\nMimeType=x-scheme-handler/https;\n`,
    );
    await writeFile(path.join(user.folders.config, 'mimeapps.list'), '[Default Applications]\nx-scheme-handler/https=durira-test-browser.desktop\n');
    durira = await startDurira({ user });
    page = durira.page;
    await page.getByRole('button', { name: 'Accounts', exact: true }).click();
    dialog = page.getByRole('dialog', { name: 'Accounts' });
    await dialog.waitFor();
  });

  after(async () => {
    await durira?.close();
    if (llamaHttp) await closeServer(llamaHttp);
    await user?.remove();
  });

  const card = (title) => dialog.getByRole('region', { name: title, exact: true });
  const open = async (title) => {
    const head = card(title).getByRole('button', { name: new RegExp(`^${title.replace('.', '\\.')}`) });
    if ((await head.getAttribute('aria-expanded')) !== 'true') await head.click();
    return card(title);
  };
  const badge = (title) => card(title).locator('.account-card-head .badge');

  test('shows the free tier limits and costs, saves a key into the keyring, opens the key page and removes the key', async () => {
    assert.equal(await dialog.getByRole('tab', { selected: true }).textContent(), 'Free, no card needed');
    const pexels = await open('Pexels');
    await pexels.getByText('Free tier: 200 requests an hour and 20,000 a month.').waitFor();
    assert.equal(await pexels.locator('.account-cost dd').textContent(), 'Free within your free tier');
    assert.equal(await pexels.getByRole('button', { name: 'Test', exact: true }).isDisabled(), true);
    await pexels.getByText('Save a key first.').waitFor();

    const key = 'pexels-e2e-0123456789abcdef';
    await pexels.getByLabel('API key').fill(`  ${key} `);
    await pexels.getByRole('button', { name: 'Save' }).click();
    await pexels.getByText('Saved in the system keyring on this computer. Test it next.').waitFor();
    assert.equal(lookUp('pexels'), key);
    assert.equal(await pexels.getByLabel('API key').inputValue(), '');
    assert.equal(await pexels.getByLabel('API key').getAttribute('placeholder'), 'A key is saved');
    assert.equal(await badge('Pexels').textContent(), 'Key saved');
    assert.equal(await page.evaluate(() => document.body.innerHTML.includes('pexels-e2e')), false);

    await pexels.getByRole('button', { name: 'Get a key' }).click();
    await pexels.getByText('www.pexels.com/api/new/ opened in your browser.').waitFor();
    const opened = path.join(user.folders.base, 'opened.txt');
    await waitFor(async () => (await readFile(opened, 'utf8').catch(() => '')) !== '', { what: 'the opener to be called' });
    assert.equal(await readFile(opened, 'utf8'), 'https://www.pexels.com/api/new/\n');

    await pexels.getByRole('button', { name: 'Remove key' }).click();
    const ask = page.getByRole('dialog', { name: 'Remove key' });
    await ask.getByText('Remove the key from this computer? To use Pexels again, you would paste it again.').waitFor();
    await ask.getByRole('button', { name: 'Remove', exact: true }).click();
    await pexels.getByText('The key was removed from this computer.').waitFor();
    assert.equal(lookUp('pexels'), null);
    assert.equal(await badge('Pexels').textContent(), 'Not connected');
  });

  test('a Cloudflare account ID typed with capitals and spaces is stored trimmed and lower-cased', async () => {
    const cloudflare = await open('Cloudflare Workers AI');
    const field = cloudflare.getByLabel('Account ID');
    await field.fill(' 0123456789ABCDEF0123456789abcde ');
    await cloudflare.getByText('An account ID is 32 characters: the digits 0 to 9 and the letters a to f.').waitFor();
    await field.fill(' 0123456789ABCDEF0123456789ABCDEF ');
    const stored = await page.evaluate(() => localStorage.getItem('durira:cloudflare-account-id'));
    assert.equal(stored, '0123456789abcdef0123456789abcdef');
  });

  test('tests Ollama: not running, without its model, then working', async () => {
    await dialog.getByRole('tab', { name: 'No account: on this computer' }).click();
    const card = await open('Ollama');
    assert.equal(await badge('Ollama').textContent(), 'Not tested');
    const test = card.getByRole('button', { name: 'Test', exact: true });

    await test.click();
    await card.getByText('Nothing answered at localhost:11434. Start Ollama, then test again.').waitFor({ timeout: 30000 });
    assert.equal(await badge('Ollama').textContent(), 'Did not work: could not reach Ollama');

    const server = ollamaServer(ollama);
    await listenLocal(server, 11434);
    try {
      await test.click();
      await card.getByText('Ollama is running, but qwen3:4b is not on it yet. In a terminal, run: ollama pull qwen3:4b').waitFor();
      assert.equal(await badge('Ollama').textContent(), 'Did not work: qwen3:4b is not on it yet');
      ollama.hasModel = true;
      await test.click();
      await card.getByText('Ollama is running on this computer. qwen3:4b is ready.').waitFor();
      assert.equal(await badge('Ollama').textContent(), 'Works');
    } finally {
      await closeServer(server);
    }
    const log = await readFile(user.folders.logFile, 'utf8');
    assert.match(log, /shown: Ollama's Test: Did not work: qwen3:4b is not on it yet/);
    assert.match(log, /PROVIDER_TEST \{"provider":"ollama","result":"works","status":200\}/);
  });

  test('tests llama.cpp: not running, loading its model, then working; results stay while the program runs', async () => {
    const card = await open('llama.cpp');
    const test = card.getByRole('button', { name: 'Test', exact: true });
    await test.click();
    await card.getByText('Nothing answered at localhost:8080. Start llama.cpp, then test again.').waitFor({ timeout: 30000 });
    llamaHttp = llamaServer(llama);
    await listenLocal(llamaHttp, 8080);
    await test.click();
    await card.getByText('llama.cpp is still loading its model. Test again in a moment.').waitFor();
    llama.loading = false;
    await test.click();
    await card.getByText('llama.cpp is running on this computer. It serves Qwen3-4B-Q4_K_M.gguf.').waitFor();
    assert.equal(await badge('llama.cpp').textContent(), 'Works');

    await dialog.getByRole('button', { name: 'Close', exact: true }).last().click();
    await page.getByRole('button', { name: 'Accounts', exact: true }).click();
    await dialog.getByRole('tab', { name: 'No account: on this computer' }).click();
    assert.equal(await badge('llama.cpp').textContent(), 'Works');
    assert.equal(await badge('Ollama').textContent(), 'Works');
  });
});

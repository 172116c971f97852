// The vault against a locked keyring whose unlock prompt nobody answers: the program still ends.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { startDurira } from '../lib/durira.mjs';
import { startPrivateKeyring } from '../lib/keyring.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let keyring;
before(async () => {
  keyring = await startPrivateKeyring();
  await keyring.lock();
});
after(() => keyring?.stop());

test('SIGTERM ends durira while vault_set waits for a locked keyring', async () => {
  const durira = await startDurira({ env: keyring.env });
  const stored = durira.call('vault_set', { account: 'openai', secret: 'sk-waiting' }).catch((error) => ({ error }));
  // The keyring now waits on its unlock prompt.
  await sleep(1500);
  // Ending takes some seconds on its own (the window closes); waiting out the keyring's 30 s limit
  // would take longer than the bound.
  const ended = Date.now();
  const code = await Promise.race([durira.stop(), sleep(45000).then(() => 'still running')]);
  if (code === 'still running') durira.child.kill('SIGKILL');
  assert.equal(code, 0);
  assert.ok(Date.now() - ended < 25000, `durira took ${Date.now() - ended} ms to end`);
  await stored;
});

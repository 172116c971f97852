// The update screens in the real window: a ready update announced in the header and the About
// dialog and installed through the close flow, and a required update's dialog through a failed
// download, "Try again" and the restart.
import assert from 'node:assert/strict';
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { UpdateService } from '../lib/updateService.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const exists = (file) => stat(file).then(() => true, () => false);
const platform = `linux-${process.arch === 'arm64' ? 'aarch64' : 'x86_64'}`;

describe('the update screens', () => {
  let service;
  before(async () => (service = await UpdateService.start()));
  after(async () => service.stop());

  // A user whose installer leaves a marker file with its arguments when it runs.
  async function userWithInstaller(name) {
    const user = await privateUser();
    const marker = path.join(user.folders.base, 'installed');
    const installer = `#!/bin/sh\nprintf '%s\\n' "$@" > ${marker}\n`;
    return { user, marker, installer, entry: await service.installer(name, installer) };
  }

  test('a ready update is announced, and "Restart to update" installs it through the close flow', async () => {
    const { user, marker, entry } = await userWithInstaller('ready.run');
    await service.publish('stable', { version: '0.2.0', pub_date: '2026-01-01T00:00:00Z', platforms: { [platform]: entry } });
    const durira = await startDurira({ user, env: await service.env() });
    try {
      const { page } = durira;
      await page.getByRole('button', { name: 'Create', exact: true }).click();
      await page.getByRole('region', { name: 'Library' }).waitFor();

      const restart = page.getByRole('button', { name: 'Restart to update' });
      await restart.waitFor({ timeout: 30000 });
      assert.equal(await restart.getAttribute('title'), 'Durira 0.2.0 is ready');

      await page.getByRole('button', { name: 'About Durira' }).click();
      const about = page.getByRole('dialog', { name: 'About Durira' });
      await about.getByText('Durira checks the Stable channel once a day; Settings changes the channel.').waitFor();
      assert.equal(await about.getByRole('status').textContent(), 'Durira 0.2.0 is ready. Restart Durira to install it.');
      assert.equal(await about.getByRole('button', { name: 'Check for updates' }).isDisabled(), true);
      await about.getByRole('button', { name: 'Close', exact: true }).last().click();

      await restart.click();
      assert.equal((await durira.exited).code, 0);
      await waitFor(() => exists(marker), { what: 'the installer to run' });
      assert.equal(await readFile(marker, 'utf8'), '--passive\n');
      const log = await readFile(user.folders.logFile, 'utf8');
      assert.ok(log.includes('installing update 0.2.0'));
    } finally {
      await durira.browser.close().catch(() => {});
      if (durira.child.exitCode === null) await durira.stop({ keepFolders: true });
      await user.remove();
    }
  });

  test("a required update's dialog cannot be closed, offers Try again after a failed download, and restarts", async () => {
    const { user, marker, installer } = await userWithInstaller('required.run');
    const wrong = { url: `https://localhost:${service.port}/files/required.run`, signature: await service.sign(installer, { key: 'other' }) };
    const manifest = (entry) => ({ version: '0.2.0', minimum_version: '0.2.0', rollout: 0, pub_date: '2026-02-01T00:00:00Z', platforms: { [platform]: entry } });
    await service.publish('stable', manifest(wrong));
    const durira = await startDurira({ user, env: await service.env() });
    try {
      const { page } = durira;
      const dialog = page.getByRole('dialog', { name: 'An update is required' });
      await dialog.waitFor({ timeout: 30000 });
      await dialog.getByText('A new version of Durira is required: this version (0.1.1) is no longer supported.').waitFor();
      await dialog
        .getByText("The update's signature does not match, so it was not installed. Try again later. You can go on editing for now, but exports wait until Durira is updated.")
        .waitFor();
      assert.deepEqual(await dialog.locator('.dialog-footer button').allTextContents(), ['Not now', 'Try again']);
      assert.equal(await dialog.getByRole('button', { name: 'Close' }).count(), 0);
      await page.keyboard.press('Escape');
      assert.equal(await dialog.isVisible(), true);

      await dialog.getByRole('button', { name: 'Not now' }).click();
      await dialog.waitFor({ state: 'hidden' });
      await page.getByRole('button', { name: 'About Durira' }).click();
      const about = page.getByRole('dialog', { name: 'About Durira' });
      await about.getByRole('status').getByText("The update's signature does not match").waitFor();
      // "Not now" lasts only while the phase stays failed: a new check that fails shows the dialog again.
      await about.getByRole('button', { name: 'Check for updates' }).click();
      await dialog.getByRole('button', { name: 'Try again' }).waitFor();

      await service.publish('stable', manifest(await service.installer('required.run', installer)));
      await dialog.getByRole('button', { name: 'Try again' }).click();
      await dialog.getByText('Durira 0.2.0 is required: this version (0.1.1) is no longer supported.').waitFor();
      await dialog.getByText('It is downloaded and checked. Restart to update: Durira asks to save your work first.').waitFor();
      // The program ends as the installer starts, which may close the page before the click has settled.
      await dialog.getByRole('button', { name: 'Restart to update' }).click().catch(() => {});
      assert.equal((await durira.exited).code, 0);
      await waitFor(() => exists(marker), { what: 'the installer to run' });
    } finally {
      await durira.browser.close().catch(() => {});
      if (durira.child.exitCode === null) await durira.stop({ keepFolders: true });
      await user.remove();
    }
  });
});

// Starts durira with its Chromium window for a test user and a test debugging port, and hands back the window's
// page. A `user` (from privateUser) keeps its folders across starts, so a later start sees the same
// state, projects and Videos folder.
import { mkdir, writeFile } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { chromium } from 'playwright-core';

import { makeFolders, removeFolders, startDurira as startProgram } from './durira.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const freePort = () =>
  new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });

// A user of its own: home, XDG folders, a Videos folder and a folder of scripted dialogs.
export async function privateUser() {
  const folders = await makeFolders();
  const home = path.join(folders.base, 'home');
  const dialogs = path.join(folders.base, 'dialogs');
  await mkdir(path.join(home, 'Videos'), { recursive: true });
  await mkdir(dialogs);
  await writeFile(path.join(folders.config, 'user-dirs.dirs'), 'XDG_VIDEOS_DIR="$HOME/Videos"\n');
  return {
    root: folders.base,
    folders,
    dialogs,
    videos: path.join(home, 'Videos'),
    env: { HOME: home, XDG_STATE_HOME: folders.state, XDG_DATA_HOME: folders.data, XDG_CONFIG_HOME: folders.config, XDG_CACHE_HOME: folders.cache },
    remove: () => removeFolders(folders),
  };
}

// Polls until the check answers true.
export async function waitFor(check, { what = 'the condition', timeout = 15000 } = {}) {
  for (const started = Date.now(); ; await sleep(50)) {
    if (await check()) return;
    if (Date.now() - started > timeout) throw new Error(`timed out waiting for ${what}`);
  }
}

// Starts durira for the user (a new one when none is given) and connects to its window's page.
export async function startDurira({ user, env = {} } = {}) {
  const owner = user ?? (await privateUser());
  const debugPort = await freePort();
  const durira = await startProgram({
    folders: owner.folders,
    env: { HOME: owner.env.HOME, DURIRA_TEST_DIALOGS: owner.dialogs, DURIRA_TEST_DEBUG_PORT: String(debugPort), ...env },
  });
  let browser;
  for (const started = Date.now(); !browser; await sleep(100)) {
    try {
      browser = await chromium.connectOverCDP(`http://127.0.0.1:${debugPort}`);
    } catch (error) {
      if (Date.now() - started > 15000) throw new Error(`${error.message}\n${durira.stderr()}`);
    }
  }
  let page;
  for (const started = Date.now(); !page; await sleep(100)) {
    page = browser.contexts().flatMap((context) => context.pages()).find((p) => p.url().startsWith(durira.origin));
    if (!page && Date.now() - started > 15000) throw new Error('the window did not show the page');
  }
  await page.waitForLoadState('load');
  durira.user = owner;
  durira.browser = browser;
  durira.page = page;
  // Ends durira; the user's folders stay when the user was given.
  durira.close = async () => {
    await browser.close().catch(() => {});
    return durira.stop({ keepFolders: true });
  };
  return durira;
}

// Starts durira with its Chromium window for a test user and a test debugging port, and hands back the window's
// page. A `user` (from privateUser) keeps its folders across starts, so a later start sees the same
// state, projects and Videos folder.
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { makeFolders, removeFolders, startDurira as startProgram } from './durira.mjs';
import { connectWindow, freePort, waitFor } from './window.mjs';

export { waitFor };

// A user of its own: home, XDG folders, a Videos folder and a folder of scripted dialogs.
export async function privateUser() {
  const folders = await makeFolders();
  const home = path.join(folders.base, 'home');
  const dialogs = path.join(folders.base, 'dialogs');
  await mkdir(path.join(home, 'Videos'), { recursive: true });
  await mkdir(dialogs);
  await writeFile(path.join(folders.config, 'user-dirs.dirs'), 'XDG_VIDEOS_DIR="$HOME/Videos"\n');
  return {
    folders,
    home,
    dialogs,
    videos: path.join(home, 'Videos'),
    remove: () => removeFolders(folders),
  };
}

// Starts durira for the user (a new one when none is given) and connects to its window's page.
export async function startDurira({ user, env = {} } = {}) {
  const owner = user ?? (await privateUser());
  const debugPort = await freePort();
  const durira = await startProgram({
    folders: owner.folders,
    env: { HOME: owner.home, DURIRA_TEST_DIALOGS: owner.dialogs, DURIRA_TEST_DEBUG_PORT: String(debugPort), ...env },
  });
  const { browser, page } = await connectWindow(durira, debugPort);
  durira.user = owner;
  durira.browser = browser;
  durira.page = page;
  // Ends durira; the user's folders stay.
  durira.close = async () => {
    await durira.browser.close().catch(() => {});
    return durira.stop({ keepFolders: true });
  };
  // Kills durira as a crash would, and lets go of its browser.
  durira.kill = async () => {
    durira.child.kill('SIGKILL');
    await durira.exited;
    await durira.browser.close().catch(() => {});
  };
  // Runs `work(arg)` in the page with the debugger let go, as a user's window runs: an attached debugger slows the
  // page's own work, its reads above all. The page keeps the outcome; the window is looked at again every `pollMs`.
  durira.detached = async (work, arg, { pollMs = 2000 } = {}) => {
    await durira.page.evaluate(`globalThis.__detached = null; (${work})(${JSON.stringify(arg)}).then(
      (value) => { globalThis.__detached = { value }; }, (error) => { globalThis.__detached = { error: String(error?.stack ?? error) }; }); 0`);
    for (;;) {
      await durira.browser.close();
      await new Promise((resolve) => setTimeout(resolve, pollMs));
      // A page busy in a long stretch of work may not answer the attach in time; the work goes on meanwhile.
      for (let tries = 1; ; tries += 1) {
        try {
          ({ browser: durira.browser, page: durira.page } = await connectWindow(durira, debugPort));
          break;
        } catch (error) {
          if (tries === 5 || durira.child.exitCode !== null) throw error;
        }
      }
      const outcome = await durira.page.evaluate(() => globalThis.__detached);
      if (outcome?.error !== undefined) throw new Error(outcome.error);
      if (outcome !== null && outcome !== undefined) return outcome.value;
    }
  };
  return durira;
}

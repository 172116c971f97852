// The set-up of tests that drive the page's own modules in the real window: a private user, durira's window on a
// same-origin page without the editor (so the test's modules hold the only open project), the modules from
// fixtures/ENTRY, and optionally an empty project made over IPC with media made by ffmpeg in its media folder.
import path from 'node:path';

import { ffmpeg } from './media.mjs';
import { pageScript } from './pageModules.mjs';
import { privateUser, startDurira } from './user-window.mjs';

// `entry`: the fixture to build, or `script`: one built already (or its promise); `project`: the name of a project
// to create; `media`: { file name: ffmpeg arguments } for its media folder.
// Answers { user, durira, page, root, close() }; close() ends durira and removes the user.
export async function startPageProject({ entry, script = entry ? pageScript(entry) : null, project, media = {}, user, env } = {}) {
  const owner = user ?? (await privateUser());
  const durira = await startDurira({ user: owner, env });
  const { page } = durira;
  const close = async () => {
    await durira.close().catch(() => {});
    await owner.remove();
  };
  try {
    await page.goto(`${durira.origin}/no-editor-here`);
    if (script) await page.evaluate(await script);
    let root = null;
    if (project !== undefined) {
      const made = await durira.call('project_create', { name: project, document: '{}\n' });
      if (made.status !== 200) throw new Error(`project_create answered ${made.status}: ${JSON.stringify(made.value)}`);
      root = made.value.root;
      for (const [name, args] of Object.entries(media)) ffmpeg(args, path.join(root, 'media', name));
    }
    return { user: owner, durira, page, root, close };
  } catch (error) {
    await close();
    throw error;
  }
}

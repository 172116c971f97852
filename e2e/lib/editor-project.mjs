// The set-up of tests that drive the editor as a user does: a private user with source files made by ffmpeg, durira's
// window, a project created from the start screen, and one source imported through the scripted file dialog and
// added to the timeline.
import { appendFile, mkdir } from 'node:fs/promises';
import path from 'node:path';

import { ffmpeg } from './media.mjs';
import { privateUser, startDurira, waitFor } from './user-window.mjs';

// `project`: its name; `media`: { file name: ffmpeg arguments } made in `sources`; `add`: the file to import and add
// (none when null). Answers { user, durira, page, root, sources, answerDialog(answer), close() }.
export async function startEditorProject({ project, media = {}, add = Object.keys(media)[0] ?? null, env, startTimeout } = {}) {
  const user = await privateUser();
  const sources = path.join(user.folders.base, 'sources');
  const answerDialog = (answer) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');
  let durira;
  const close = async () => {
    await durira?.close().catch(() => {});
    await user.remove();
  };
  try {
    await mkdir(sources);
    for (const [name, args] of Object.entries(media)) ffmpeg(args, path.join(sources, name));
    durira = await startDurira({ user, env });
    const { page } = durira;
    await page.getByRole('heading', { name: 'Start a video' }).waitFor({ timeout: startTimeout });
    await page.getByRole('textbox', { name: 'Name' }).fill(project);
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    if (add !== null) {
      await answerDialog([path.join(sources, add)]);
      await page.getByRole('button', { name: 'Import' }).first().click();
      const button = page.getByRole('button', { name: `Add ${add} to the timeline` });
      await waitFor(() => button.isEnabled(), { timeout: 60000, what: 'the media row' });
      await button.click();
    }
    return { user, durira, page, root: path.join(user.videos, 'Durira Projects', project), sources, answerDialog, close };
  } catch (error) {
    await close();
    throw error;
  }
}

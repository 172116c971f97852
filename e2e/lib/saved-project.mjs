// The open project as saved: Control+S in the window, a short wait for the file to change (no write
// comes when nothing changed), then the project file read back.
import { readFile, stat } from 'node:fs/promises';
import path from 'node:path';

import { waitFor } from './window.mjs';

export async function savedProject(page, root) {
  const file = path.join(root, 'project.json');
  const changed = () => stat(file).then((s) => s.mtimeMs, () => 0);
  const before = await changed();
  await page.locator('.workspace-timeline').click({ position: { x: 5, y: 5 } }).catch(() => {});
  await page.keyboard.press('Control+s');
  await waitFor(async () => (await changed()) > before, { timeout: 2000, what: 'the saved project' }).catch(() => {});
  await page.waitForTimeout(150);
  return JSON.parse(await readFile(file, 'utf8'));
}

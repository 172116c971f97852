// The frame as a user meets it in the real program's window: the start screen, the workspace with
// its splitters and library tabs, the About dialog's diagnostics, closing the project, recovery
// after a kill and the unsaved-changes question when the window closes.
import assert from 'node:assert/strict';
import { appendFile, readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { pageScript } from '../lib/pageModules.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const editorScript = pageScript('editorEntry.ts');
const exists = (file) => stat(file).then(() => true, () => false);

describe('the application frame', () => {
  let user, durira, page;
  const answerDialog = (answer) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');
  const root = () => path.join(user.videos, 'Durira Projects', 'My video');

  before(async () => {
    user = await privateUser();
    durira = await startDurira({ user });
    page = durira.page;
  });

  after(async () => {
    await durira?.browser.close().catch(() => {});
    if (durira?.child.exitCode === null) await durira.stop({ keepFolders: true });
    await user?.remove();
  });

  test('the start screen creates "My video" and shows the workspace', async () => {
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.getByText('No recent projects').waitFor();
    assert.equal(await page.getByRole('textbox', { name: 'Name' }).getAttribute('placeholder'), 'My video');
    const shapes = page.getByRole('group', { name: 'Shape' }).getByRole('button');
    assert.deepEqual(await shapes.allTextContents(), ['16:9 YouTube', '9:16 Shorts', '1:1 Square', '4:5 Portrait', '21:9 Cinema']);
    await page.getByRole('button', { name: 'Create', exact: true }).click();

    await page.getByRole('region', { name: 'Library' }).waitFor();
    for (const name of ['Library', 'Preview', 'Inspector', 'Timeline']) assert.equal(await page.getByRole('region', { name, exact: true }).count(), 1, name);
    assert.equal(await page.getByRole('separator').count(), 3);
    const tabs = page.getByRole('tablist', { name: 'Library tabs' }).getByRole('tab');
    assert.equal(await tabs.count(), 15);
    assert.equal(await page.getByRole('tab', { selected: true }).textContent(), 'Media');
    await page.getByRole('tab', { name: 'Media' }).press('ArrowUp');
    assert.equal(await page.getByRole('tab', { selected: true }).textContent(), 'Transitions');
    assert.match(await page.locator('.frame-project').textContent(), /^My video$/);

    const saved = JSON.parse(await readFile(path.join(root(), 'project.json'), 'utf8'));
    assert.equal(saved.name, 'My video');
    assert.deepEqual([saved.sequences[0].width, saved.sequences[0].height], [1920, 1080]);
  });

  test("an uncaught error naming the open project reaches durira.log with the name replaced", async () => {
    const marker = `named${Date.now()}`;
    await page.evaluate((text) => {
      setTimeout(() => { throw new Error(`${text} in My video`); }, 0);
    }, marker);
    const line = async () => (await readFile(user.folders.logFile, 'utf8').catch(() => '')).split('\n').find((l) => l.includes(marker));
    await waitFor(async () => Boolean(await line()), { what: 'the error in the log' });
    const logged = await line();
    assert.match(logged, new RegExp(`ERROR page: uncaught Error: ${marker} in \\[name\\]`));
    assert.ok(!logged.includes('My video'), logged);
  });

  test('splitter sizes are kept in durira:layout and applied to the grid', async () => {
    const library = page.getByRole('separator', { name: 'Resize the library' });
    const before = Number(await library.getAttribute('aria-valuenow'));
    await library.focus();
    await library.press('ArrowRight');
    await library.press('ArrowRight');
    const layout = () => page.evaluate(() => localStorage.getItem('durira:layout'));
    assert.deepEqual(JSON.parse(await layout()), { library: before + 32, inspector: null, timeline: null });
    const column = () => page.evaluate(() => getComputedStyle(document.querySelector('.workspace')).gridTemplateColumns.split(' ')[0]);
    assert.equal(await column(), `${before + 32}px`);

    const timeline = page.getByRole('separator', { name: 'Resize the timeline' });
    const box = await timeline.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y - 60, { steps: 4 });
    await page.mouse.up();
    const dragged = JSON.parse(await layout());
    assert.ok(dragged.timeline > 120, `timeline ${dragged.timeline}`);
    assert.equal(dragged.library, before + 32);

    // Put back, both panels go back to their defaults and the key is removed.
    await library.press('Enter');
    await timeline.dblclick();
    assert.equal(await layout(), null);
    assert.equal(await column(), `${before}px`);
  });

  test('About shows the version and saves a diagnostics report through the dialog', async () => {
    await page.getByRole('button', { name: 'About Durira' }).click();
    const about = page.getByRole('dialog', { name: 'About Durira' });
    await about.getByText(/^Version \d+\.\d+\.\d+$/).waitFor();
    const report = path.join(user.folders.base, 'report.txt');
    await answerDialog(report);
    await about.getByRole('button', { name: 'Save diagnostics…' }).click();
    await about.getByText(`Saved ${report}. It holds no media, keys or project names.`).waitFor();
    const text = await readFile(report, 'utf8');
    assert.match(text, /^Durira diagnostics, /);
    assert.match(text, /\nA project open: yes\nMedia files: 0\nTracks: 2\nClips: 0\nLast edits: none\n/);
    assert.ok(!text.includes('My video'));
    const asked = (await readFile(path.join(user.dialogs, 'asked.jsonl'), 'utf8')).trim().split('\n').map((line) => JSON.parse(line));
    assert.equal(asked.at(-1).title, 'Save diagnostics');
    assert.match(asked.at(-1).defaultName, /^durira-diagnostics-\d{4}-\d\d-\d\d\.txt$/);

    await about.getByRole('button', { name: 'Show the third-party notices' }).click();
    assert.match(await about.getByLabel('Third-party notices').textContent(), /react/);
    await about.getByRole('button', { name: 'Close' }).first().click();
    await about.waitFor({ state: 'detached' });
  });

  test('"Close project" returns to the start screen with the project under recent projects', async () => {
    await page.getByRole('button', { name: 'Close project' }).click();
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    const entry = page.locator('.recent-entry');
    await entry.waitFor();
    assert.equal(await entry.locator('.recent-name').textContent(), 'My video');
    assert.equal(await entry.locator('.recent-root').textContent(), root());
    // openedAt is whole seconds: the entry shows the moment the list holds, in local time.
    const [{ openedAt }] = JSON.parse(await readFile(path.join(user.folders.data, 'app.durira.desktop', 'recent-projects.json'), 'utf8'));
    const at = new Date(openedAt * 1000);
    const two = (n) => String(n).padStart(2, '0');
    const shown = `opened ${at.getFullYear()}-${two(at.getMonth() + 1)}-${two(at.getDate())}, ${two(at.getHours())}:${two(at.getMinutes())}`;
    assert.ok(Math.abs(Date.now() - at.getTime()) < 600000, `openedAt ${openedAt}`);
    assert.equal(await entry.locator('.recent-opened').textContent(), shown);
  });

  test('after a kill the recovery dialog comes, and closing with unsaved changes asks first', async () => {
    // Edits made through the page's editor store reach the autosave folder; then the program is killed.
    await page.evaluate(await editorScript);
    await page.evaluate(async (at) => {
      const store = globalThis.__editor;
      await store.getState().openRecent(at);
      const { history, mainSequence } = store.getState().session;
      history.execute({ type: 'renameTrack', sequenceId: mainSequence.id, trackId: mainSequence.tracks[0].id, name: 'Renamed' });
    }, root());
    await waitFor(() => exists(path.join(root(), '.durira', 'autosave', 'snapshot.json')), { what: 'the autosave snapshot' });
    await durira.kill();

    durira = await startDurira({ user });
    page = durira.page;
    await page.locator('.recent-entry').click();
    const recovery = page.getByRole('dialog', { name: 'Recover unsaved changes?' });
    await recovery.getByText('My video has changes that were not saved the last time it closed. Recover them, or open the project as it was last saved.').waitFor();
    assert.deepEqual(await recovery.locator('.dialog-footer button').allTextContents(), ['Discard them', 'Recover changes']);
    // "Recover changes" holds the focus once it can be pressed, so Enter recovers; nothing discards by default.
    await waitFor(() => recovery.getByRole('button', { name: 'Recover changes' }).isEnabled(), { what: 'Recover changes enabled' });
    await waitFor(async () => (await page.evaluate(() => document.activeElement?.textContent)) === 'Recover changes', { what: 'the focus on Recover changes' });
    await page.keyboard.press('Enter');
    await page.getByText('· unsaved').waitFor();
    // A space stands between the name and "· unsaved" on screen, not only in the text.
    const gap = await page.locator('.frame-project').evaluate((project) => {
      const range = document.createRange();
      range.selectNodeContents(project.firstChild);
      return project.querySelector('.frame-unsaved').getBoundingClientRect().left - range.getBoundingClientRect().right;
    });
    assert.ok(gap >= 2, `the name and "· unsaved" are ${gap}px apart`);

    // Let the program answer the window's beforeunload question, not the test's browser.
    page.on('dialog', () => {});
    await page.close({ runBeforeUnload: true });
    const unsaved = page.getByRole('dialog', { name: 'Save changes to My video?' });
    await unsaved.getByText('Changes made since the last save are lost if you close without saving them.').waitFor();
    assert.deepEqual(await unsaved.locator('.dialog-footer button').allTextContents(), ["Don't save", 'Cancel', 'Save']);
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Save');
    await unsaved.getByRole('button', { name: "Don't save" }).click();
    const { code } = await durira.exited;
    assert.equal(code, 0);
    // Not saved: the rename never reached project.json, and the autosave was dropped.
    const saved = JSON.parse(await readFile(path.join(root(), 'project.json'), 'utf8'));
    assert.notEqual(saved.sequences[0].tracks[0].name, 'Renamed');
    assert.equal(await exists(path.join(root(), '.durira', 'autosave', 'snapshot.json')), false);
  });
});

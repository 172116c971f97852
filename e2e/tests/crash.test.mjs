// Kills durira at random moments while it saves the document, appends to the autosave journal, imports files and
// writes made media, and checks after each kill what a crash may leave: project.json whole, project.db passing
// SQLite's integrity check, every media file matching the digest in its name, and the project opening again.
// DURIRA_CRASH_ROUNDS sets the number of rounds (24 unless set; more by hand).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';

import { startDurira } from '../lib/durira.mjs';
import { killWithWindow } from '../lib/kill.mjs';
import { privateUser } from '../lib/user-window.mjs';

const rounds = Number(process.env.DURIRA_CRASH_ROUNDS ?? 24);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const integrity = (database) => execFileSync('sqlite3', [database, 'PRAGMA integrity_check'], { encoding: 'utf8' }).trim();

test(`durira killed at random moments ${rounds} times leaves a whole project every time`, { timeout: 60000 + rounds * 15000 }, async () => {
  const user = await privateUser();
  const clips = path.join(user.folders.base, 'clips');
  await mkdir(clips);
  const sources = [];
  for (let i = 0; i < 3; i++) {
    sources.push(path.join(clips, `clip-${i}.mov`));
    await writeFile(sources.at(-1), randomBytes(3 << 20));
  }
  const documents = new Set();
  const document = (round, k) => {
    const text = JSON.stringify({ round, k, pad: 'd'.repeat(512 * 1024) });
    documents.add(text);
    return text;
  };
  const root = path.join(user.videos, 'Durira Projects', 'Crash');
  const start = () => startDurira({ folders: user.folders, env: { HOME: user.home, DURIRA_TEST_DIALOGS: user.dialogs } });
  let random = 20260101;
  const next = (below) => ((random = (random * 1103515245 + 12345) % 2147483648) % below);

  try {
    for (let round = 0; round <= rounds; round++) {
      const durira = await start();
      const opened = round === 0 ? await durira.call('project_create', { name: 'Crash', document: document(0, 0) }) : await durira.call('project_open_recent', { root });
      assert.equal(opened.status, 200, `round ${round}: the project did not open: ${opened.body}`);
      // The open swept what the killed run had staged.
      assert.deepEqual(await readdir(path.join(root, '.durira', 'incoming')), [], `round ${round}: leftovers in incoming`);
      if (round === rounds) {
        await durira.stop({ keepFolders: true });
        break;
      }

      // Everything at once, until the kill.
      let killed = false;
      const loop = async (step) => {
        for (let k = 1; !killed; k++) await step(k).catch(() => {});
      };
      const work = [
        loop((k) => durira.call('project_save', { document: document(round, k) })),
        loop((k) => durira.call('project_autosave_append', { line: JSON.stringify({ round, k, pad: 'a'.repeat(65536) }) })),
        (async () => {
          await writeFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(sources) + '\n');
          await durira.call('media_import_dialog');
        })().catch(() => {}),
        (async () => {
          const made = await durira.call('media_made_begin', { name: `take-${round}.webm` });
          const bytes = randomBytes(2 << 20);
          for (let at = 0; at < bytes.length && !killed; at += 65536) {
            await durira.callRaw('media_made_write', bytes.subarray(at, at + 65536), { 'x-made': String(made.value), 'x-position': String(at) });
          }
          await durira.call('media_made_finish', { id: made.value });
        })().catch(() => {}),
      ];
      await sleep(30 + next(700));
      await killWithWindow(durira);
      killed = true;
      // Calls still under way fail on their own; none of them can reach the next run.
      void Promise.all(work);

      const text = await readFile(path.join(root, 'project.json'), 'utf8');
      assert.ok(documents.has(text), `round ${round}: project.json is not a whole document (${text.length} bytes)`);
      assert.equal(integrity(path.join(root, '.durira', 'project.db')), 'ok', `round ${round}`);
      for (const name of await readdir(path.join(root, 'media'))) {
        const digest = createHash('sha256').update(await readFile(path.join(root, 'media', name))).digest('hex');
        assert.equal(name.match(/-([0-9a-f]{12})\.[a-z0-9]+$/)?.[1], digest.slice(0, 12), `round ${round}: media/${name}`);
      }
    }
  } finally {
    await user.remove();
  }
});

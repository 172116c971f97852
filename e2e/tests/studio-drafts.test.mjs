// The studios' drafts over real IPC: the 4 MiB limit byte for byte, files changed by hand, names and the missing
// project, overlapping writes, and kills in the middle of writes.
import assert from 'node:assert/strict';
import { readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startDurira } from '../lib/durira.mjs';
import { killWithWindow } from '../lib/kill.mjs';
import { startPageProject } from '../lib/page-project.mjs';
import { privateUser, waitFor } from '../lib/user-window.mjs';

const LIMIT = 4194304;
const NAME_RULE = "a studio's state is named in lower-case letters, digits and dashes";
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A text of exactly `bytes` UTF-8 bytes that mixes one- to four-byte characters.
function textOf(bytes, seed) {
  const pieces = ['a', 'é', '€', '🎬', '"', '\\', '\n', String(seed)];
  let text = '';
  let length = 0;
  for (let i = 0; length + 4 <= bytes; i++) {
    const piece = pieces[(i * 7 + seed) % pieces.length];
    text += piece;
    length += Buffer.byteLength(piece);
  }
  return text + 'x'.repeat(bytes - length);
}

describe('studio drafts', () => {
  let user, durira, root;
  const start = () => startDurira({ folders: user.folders, env: { HOME: user.home, DURIRA_TEST_DIALOGS: user.dialogs } });
  const studios = () => path.join(root, '.durira', 'studios');
  const read = (name) => durira.call('studio_state_read', { name });
  const write = (name, state) => durira.call('studio_state_write', { name, state });

  before(async () => {
    user = await privateUser();
    durira = await start();
  });

  after(async () => {
    if (durira?.child.exitCode === null && durira?.child.signalCode === null) await durira.stop({ keepFolders: true });
    await user?.remove();
  });

  test('without a project every call answers that none is open, and the stand-in is null regardless', async () => {
    for (const answer of [await read('story'), await write('story', '{}'), await write('story', null)]) {
      assert.equal(answer.status, 422);
      assert.equal(answer.value, 'no project is open');
    }
    const stand = await durira.call('studio_stand_in');
    assert.equal(stand.status, 200);
    assert.equal(stand.value, null);
    const made = await durira.call('project_create', { name: 'Drafts', document: '{}\n' });
    assert.equal(made.status, 200, made.body.toString());
    root = made.value.root;
    assert.equal((await durira.call('studio_stand_in')).value, null);
  });

  test('bad names are refused before anything is touched, and a state left out is an argument error', async () => {
    for (const name of ['', 'a'.repeat(41), 'my_story', 'story.json', '../story', 'Story', 'café', 'a b']) {
      for (const answer of [await read(name), await write(name, '{}'), await write(name, null)]) {
        assert.equal(answer.status, 422, name);
        assert.equal(answer.value, NAME_RULE, name);
      }
    }
    const longest = '-'.repeat(20) + '0'.repeat(20);
    assert.equal((await write(longest, '{"version":1,"draft":{}}')).status, 200);
    assert.equal((await read(longest)).value, '{"version":1,"draft":{}}');
    assert.equal((await write(longest, null)).status, 200);
    const missing = await durira.call('studio_state_write', { name: 'story' });
    assert.equal(missing.status, 422);
    assert.match(missing.value, /`state`/);
  });

  test('a draft of exactly 4 MiB round-trips byte for byte; one byte more is not kept, and a null write deletes', async () => {
    assert.equal((await read('story')).value, null);
    const text = textOf(LIMIT, 1);
    assert.equal(Buffer.byteLength(text), LIMIT);
    const kept = await write('story', text);
    assert.equal(kept.status, 200, kept.body.toString());
    assert.equal(kept.value, null);
    assert.ok((await readFile(path.join(studios(), 'story.json'))).equals(Buffer.from(text)));
    const back = await read('story');
    assert.equal(back.status, 200);
    assert.ok(back.value === text, 'the draft came back changed');

    const bigger = await write('story', text + 'y');
    assert.equal(bigger.status, 422);
    assert.equal(bigger.value, "the studio's state is too big to keep");
    assert.ok((await readFile(path.join(studios(), 'story.json'))).equals(Buffer.from(text)));

    assert.equal((await write('story', null)).value, null);
    assert.equal((await read('story')).value, null);
    assert.equal((await write('story', null)).value, null);
    assert.deepEqual(await readdir(studios()), []);
  });

  test('files changed by hand: not UTF-8 is not text, grown past 4 MiB is too big to read', async () => {
    await writeFile(path.join(studios(), 'images.json'), Buffer.from([0x7b, 0x22, 0xff, 0xfe, 0x22, 0x7d]));
    const garbage = await read('images');
    assert.equal(garbage.status, 422);
    assert.equal(garbage.value, "the studio's state is not text");
    await writeFile(path.join(studios(), 'images.json'), 'a'.repeat(LIMIT + 1));
    const grown = await read('images');
    assert.equal(grown.status, 422);
    assert.equal(grown.value, "the studio's state is too big to read");
    await writeFile(path.join(studios(), 'images.json'), 'not json, but text');
    assert.equal((await read('images')).value, 'not json, but text');
    assert.equal((await write('images', null)).status, 200);
  });

  test('overlapping writes of one studio leave one whole draft and nothing beside it', async () => {
    const texts = [0, 1, 2, 3].map((seed) => textOf((1 << 20) + seed * 1000, seed + 2));
    for (let round = 0; round < 5; round++) {
      const answers = await Promise.all(texts.map((text) => write('stickman', text)));
      assert.deepEqual(answers.map((a) => a.status), [200, 200, 200, 200]);
      const stored = await readFile(path.join(studios(), 'stickman.json'), 'utf8');
      assert.ok(texts.includes(stored), `round ${round}: the draft is not one whole write (${stored.length} characters)`);
      assert.deepEqual(await readdir(studios()), ['stickman.json']);
    }
    assert.equal((await write('stickman', null)).status, 200);
  });

  test('a kill in the middle of writes leaves the old or a new draft whole, and no temporary file', { timeout: 120000 }, async () => {
    const old = textOf(LIMIT, 9);
    assert.equal((await write('whiteboard', old)).status, 200);
    const texts = new Set([old]);
    for (const delay of [15, 60, 150, 400]) {
      let killed = false;
      const loop = (async () => {
        for (let k = 0; !killed; k++) {
          const text = textOf(LIMIT - k, k + delay);
          texts.add(text);
          await write('whiteboard', text).catch(() => {});
        }
      })();
      await sleep(delay);
      const pid = durira.child.pid;
      await killWithWindow(durira);
      killed = true;
      void loop;
      const stored = await readFile(path.join(studios(), 'whiteboard.json'), 'utf8');
      assert.ok(texts.has(stored), `after ${delay} ms: the draft is not a whole write (${stored.length} characters)`);
      // An unnamed temporary goes with the process; a staged one lives only between its link and its rename.
      const beside = (await readdir(studios())).filter((name) => name !== 'whiteboard.json');
      assert.ok(beside.every((name) => name.startsWith(`.whiteboard.json.${pid}-`)), `after ${delay} ms: ${beside}`);

      durira = await start();
      const opened = await durira.call('project_open_recent', { root });
      assert.equal(opened.status, 200, opened.body.toString());
      assert.deepEqual(await readdir(studios()), ['whiteboard.json']);
      assert.equal((await read('whiteboard')).value, stored);
    }
  });
});

describe('the page keeps its draft through the studio host', () => {
  let opened, durira, root;

  before(async () => {
    opened = await startPageProject({ entry: 'studioEntry.ts', project: 'Page drafts' });
    ({ durira, root } = opened);
  });

  after(() => opened?.close());

  test('a change is kept after 300 ms and read back; a draft edited by hand into garbage gives the default draft', async () => {
    const file = path.join(root, '.durira', 'studios', 'story.json');
    const draft = '{"version":1,"draft":{"topic":"Tides","seconds":45}}';
    await durira.page.evaluate(() => {
      const { studioHost, DraftKeeper } = globalThis.__studio;
      globalThis.__keeper = new DraftKeeper(studioHost(), 'story');
      globalThis.__keeper.changed({ topic: 'Tides', seconds: 45 });
    });
    await waitFor(async () => (await readFile(file, 'utf8').catch(() => null)) === draft, { timeout: 5000, what: 'the kept draft' });
    const kept = await durira.page.evaluate(() => globalThis.__studio.loadDraft(globalThis.__studio.studioHost(), 'story', { topic: '', seconds: 60, voice: 'af_heart' }));
    assert.deepEqual(kept, { topic: 'Tides', seconds: 45, voice: 'af_heart' });

    for (const garbage of [Buffer.from('{"version":1,"draft":{"topic":"Ti'), Buffer.from([0xff, 0x00, 0x7b]), Buffer.from('{"version":2,"draft":{}}')]) {
      await writeFile(file, garbage);
      const loaded = await durira.page.evaluate(() => globalThis.__studio.loadDraft(globalThis.__studio.studioHost(), undefined, { topic: '', seconds: 60 }));
      assert.deepEqual(loaded, { topic: '', seconds: 60 }, garbage.toString('hex'));
    }
  });
});

// The page's byte reads of project media in the real window: the answer worker's reads against the same reads on
// the page's main thread, for bytes across reads and blocks, refusals, and answers kept while later ones come in.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { startPageProject } from '../lib/page-project.mjs';

const SIZE = (24 << 20) + 12345;

describe('media reads through the answer worker', () => {
  let opened, durira;

  before(async () => {
    opened = await startPageProject({ entry: 'readEntry.ts', project: 'Reads' });
    durira = opened.durira;
    // Every 4-byte word holds its own offset, so a byte out of place or from another read shows.
    const file = Buffer.alloc(SIZE);
    for (let at = 0; at + 4 <= SIZE; at += 4) file.writeUInt32LE(at, at);
    await writeFile(path.join(opened.root, 'media', 'words.bin'), file);
  });

  after(() => opened?.close());

  test('ranges across reads and blocks come back whole and in order, read by the worker', async () => {
    const outcome = await durira.page.evaluate(async (size) => {
      const { worker, ReadAhead, answersReadOffThread } = globalThis.__read;
      const wrong = [];
      const check = (what, bytes, start, end) => {
        if (bytes.length !== end - start) return wrong.push(`${what} ${start}..${end}: ${bytes.length} bytes`);
        for (let i = 0; i < bytes.length; i += 1) {
          const at = start + i;
          if (at + 4 - (at % 4) > size) break;
          if (bytes[i] !== ((at - (at % 4)) >>> (8 * (at % 4))) % 256) return wrong.push(`${what} ${start}..${end}: byte ${at} is ${bytes[i]}`);
        }
      };
      const before = answersReadOffThread.count;
      // Straight reads, several at once, of odd lengths and places; the large ones asked first, so answers come back
      // in another order than asked.
      const ranges = [[5 << 20, (5 << 20) + (16 << 20)], [1 << 20, 9 << 20], [0, 1], [3, 70001], [(8 << 20) - 5, (8 << 20) + 5], [size - 9, size]];
      const got = await Promise.all(ranges.map(([s, e]) => worker.read('media/words.bin', s, e)));
      ranges.forEach(([s, e], i) => check('read', got[i], s, e));
      // The player's way: many small reads in order, then jumps, through the read-ahead's growing blocks.
      const ahead = new ReadAhead(worker, 'media/words.bin', size);
      const pieces = [];
      for (let at = 0; at < size; at += 40000 + (at % 7)) pieces.push([at, Math.min(size, at + 40000 + (at % 7))]);
      pieces.push([12, 900], [size - 100, size], [(16 << 20) - 3, (16 << 20) + 70000]);
      for (const [s, e] of pieces) check('ahead', await ahead.read(s, e), s, e);
      return { wrong, offThread: answersReadOffThread.count - before };
    }, SIZE);
    assert.deepEqual(outcome.wrong, []);
    assert.ok(outcome.offThread >= 10, `the worker read ${outcome.offThread} answers`);
  });

  test('a refused or failed read rejects as on the main thread, never as empty bytes', async () => {
    const cases = [
      ['media/none.bin', 0, 10],
      ['../outside.bin', 0, 10],
      ['media/words.bin', 10, 10],
      ['media/words.bin', 0, (64 << 20) + 1],
      ['media/words.bin', SIZE + 10, SIZE + 20],
    ];
    const outcomes = await durira.page.evaluate(async (cases) => {
      const { worker, main, answersReadOffThread } = globalThis.__read;
      const settle = (p) => p.then((bytes) => ({ bytes: bytes.length }), (error) => ({ error: typeof error === 'string' ? error : `not a sentence: ${error}` }));
      const out = [];
      for (const [p, s, e] of cases) {
        const before = answersReadOffThread.count;
        const there = await settle(worker.read(p, s, e));
        out.push({ there, offThread: answersReadOffThread.count - before, here: await settle(main.read(p, s, e)) });
      }
      return out;
    }, cases);
    outcomes.forEach(({ there, here, offThread }, i) => {
      assert.deepEqual(there, here, `case ${cases[i]}`);
      assert.equal(offThread, 1, `case ${cases[i]}: answered by the worker`);
    });
    assert.deepEqual(outcomes.map(({ there }) => Object.keys(there)[0]), ['error', 'error', 'error', 'error', 'bytes']);
    assert.equal(outcomes[4].there.bytes, 0);
    assert.match(outcomes[0].there.error, /media\/none\.bin/);
  });

  test('an answer kept stays whole while later answers come in', async () => {
    const outcome = await durira.page.evaluate(async () => {
      const { worker } = globalThis.__read;
      const kept = await worker.read('media/words.bin', 0, 1 << 20);
      const copy = kept.slice();
      const later = [];
      for (let i = 1; i <= 8; i += 1) later.push(await worker.read('media/words.bin', i << 20, (i + 1) << 20));
      const buffers = new Set([kept.buffer, ...later.map((b) => b.buffer)]);
      let same = true;
      for (let i = 0; i < copy.length; i += 1) if (kept[i] !== copy[i]) same = false;
      return { length: kept.byteLength, same, buffers: buffers.size };
    });
    assert.deepEqual(outcome, { length: 1 << 20, same: true, buffers: 9 });
  });
});

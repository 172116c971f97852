// Stock videos in the real window, with one local HTTPS server standing in for Pexels and Pixabay
// (their search answers, thumbnails and files; their hosts pointed at it and its certificate trusted
// only by the durira under test): the merged results, a download with progress that Stop ends leaving
// nothing behind, a clip put beneath every picture filling the frame and seen in the exported video,
// and the failures: no account, a refused key, answers that are no JSON or far too long, a stalled
// download and one over 512 MiB.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, mkdtemp, readFile, readdir } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { closeServer, listenLocal, makeTestCertificate } from '../lib/local-servers.mjs';
import { STOCK_HOSTS as HOSTS, stockServer } from '../lib/stock-server.mjs';
import { privateUser, startDurira, waitFor } from '../lib/user-window.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const ffmpeg = (args, out) => execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', ...args, out]);

describe('stock videos', () => {
  let user, durira, page, server, files, root, shots;
  const state = {};
  const seen = [];
  const answerDialog = (answer) => appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(answer) + '\n');
  const panel = () => page.locator('.stock-panel');
  const results = () => panel().getByRole('list', { name: 'Stock videos' }).getByRole('button').evaluateAll((b) => b.map((e) => e.getAttribute('aria-label')));
  const leftovers = async () => {
    const incoming = await readdir(path.join(root, '.durira', 'incoming')).catch(() => []);
    const media = await readdir(path.join(root, 'media')).catch(() => []);
    return { incoming, parts: media.filter((n) => n.endsWith('.part')), stock: media.filter((n) => /^(pexels|pixabay)-/.test(n)) };
  };
  // The document as saved now.
  const saved = async () => {
    await page.keyboard.press('Control+s');
    await sleep(800);
    return JSON.parse(await readFile(path.join(root, 'project.json'), 'utf8'));
  };
  const shoot = (name) => page.screenshot({ path: path.join(shots, name) });

  before(async () => {
    files = await mkdtemp(path.join(tmpdir(), 'durira-stock-'));
    shots = path.join(tmpdir(), 'durira-screenshots');
    await mkdir(shots, { recursive: true });
    ffmpeg(['-f', 'lavfi', '-i', 'color=c=red:size=360x640:rate=30', '-t', '4', '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p'], path.join(files, 'red.mp4'));
    ffmpeg(['-f', 'lavfi', '-i', 'color=c=blue:size=640x360:rate=30', '-t', '5', '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p'], path.join(files, 'blue.mp4'));
    ffmpeg(['-f', 'lavfi', '-i', 'testsrc2=size=160x90', '-frames:v', '1'], path.join(files, 'thumb.png'));
    const certificate = makeTestCertificate(files, HOSTS);
    server = stockServer(certificate, files, state, seen);
    const port = await listenLocal(server, 0);
    user = await privateUser();
    durira = await startDurira({
      user,
      env: { DURIRA_TEST_CA_FILE: certificate.ca, DURIRA_TEST_CONNECT_TO: HOSTS.map((h) => `${h}:443:127.0.0.1:${port}`).join(',') },
    });
    page = durira.page;
    await page.getByRole('heading', { name: 'Start a video' }).waitFor();
    await page.getByRole('textbox', { name: 'Name' }).fill('Stock');
    await page.getByRole('button', { name: 'Create', exact: true }).click();
    await page.getByText('No media yet').waitFor();
    root = path.join(user.videos, 'Durira Projects', 'Stock');
  });

  after(async () => {
    for (const account of ['pexels', 'pixabay']) await durira?.call('vault_delete', { account }).catch(() => {});
    await durira?.close().catch(() => {});
    if (server) await closeServer(server);
    await user?.remove();
  });

  const showStock = async () => {
    await page.getByRole('button', { name: 'This project', exact: true }).click();
    await page.getByRole('button', { name: 'Stock videos', exact: true }).click();
  };

  test('without an account the panel says how to connect one', async () => {
    await showStock();
    await panel().getByText('No stock library is connected. Pexels and Pixabay are free: connect one to find millions of videos.').waitFor();
    await panel().getByRole('button', { name: 'Connect accounts…' }).click();
    await page.getByRole('dialog', { name: 'Accounts' }).waitFor();
    await shoot('stock-no-account.png');
    await page.keyboard.press('Escape');
    assert.deepEqual(seen, []);
  });

  test('both libraries answer, merged in turn, in the sequence’s shape, with thumbnails through the bridge', async () => {
    for (const account of ['pexels', 'pixabay']) assert.equal((await durira.call('vault_set', { account, secret: `${account}-key-1234` })).status, 200);
    await showStock();
    const labels = await waitFor(async () => ((await results().catch(() => [])).length > 0 ? results() : null), { timeout: 30000, what: 'the results' });
    assert.deepEqual(labels, [
      'Add 4 s by Ana Ruiz on Pexels', 'Add 5 s by Bo on Pixabay', 'Add 6 s by Cy on Pexels', 'Add 9 s by Bo on Pixabay', 'Add 7 s by Di on Pexels',
    ]);
    const pexels = seen.find((s) => s.host === 'api.pexels.com');
    assert.deepEqual([pexels.query.query, pexels.query.orientation, pexels.query.per_page], ['abstract background', 'landscape', '40']);
    assert.equal(pexels.authorization, 'pexels-key-1234');
    assert.equal(seen.find((s) => s.host === 'pixabay.com').query.key, 'pixabay-key-1234');
    await waitFor(() => panel().locator('img[data-clip="pexels-101"]').count().then((n) => n === 1), { timeout: 30000, what: 'the first thumbnail' });
    await waitFor(() => panel().locator('img').evaluateAll((imgs) => imgs.length === 5 && imgs.every((i) => i.complete && i.naturalWidth === 160)), { timeout: 30000, what: 'every thumbnail drawn' });
    await panel().getByText(/^Videos from Pexels and Pixabay, each downloaded into this project when chosen\./).waitFor();
    await shoot('stock-results.png');
  });

  test('a download shows its progress; Stop, even of a stalled one, leaves nothing behind', async () => {
    const before = (await saved()).media.length;
    await panel().getByRole('button', { name: 'Add 6 s by Cy on Pexels' }).click();
    const status = panel().locator('.stock-download');
    await status.getByText(/^Downloading Cy on Pexels: \d+%$/).waitFor({ timeout: 30000 });
    assert.ok(await panel().getByRole('button', { name: 'Add 4 s by Ana Ruiz on Pexels' }).isDisabled());
    await sleep(1500); // it stalls here
    await shoot('stock-downloading.png');
    await status.getByRole('button', { name: 'Stop' }).click();
    await panel().getByText('Stopped: nothing was added.').waitFor({ timeout: 10000 });
    assert.deepEqual(await leftovers(), { incoming: [], parts: [], stock: [] });
    assert.equal((await saved()).media.length, before);
    assert.ok(await panel().getByRole('button', { name: 'Add 4 s by Ana Ruiz on Pexels' }).isEnabled());
  });

  test('a file over 512 MiB is refused with its reason and adds nothing', async () => {
    await panel().getByRole('button', { name: 'Add 7 s by Di on Pexels' }).click();
    await panel().getByText(/^The clip was not added: .*536870912 bytes/).waitFor({ timeout: 120000 });
    assert.deepEqual(await leftovers(), { incoming: [], parts: [], stock: [] });
    assert.equal((await saved()).media.length, 0);
  });

  test('a clip goes beneath every picture, fills the frame, and shows in the export', async () => {
    // A title on the top track first, at the playhead.
    await page.getByRole('tab', { name: 'Text', exact: true }).click();
    await page.getByRole('button', { name: 'Add Plain text' }).first().click();
    await page.getByRole('tab', { name: 'Media', exact: true }).click();
    await showStock();
    state.slow = true;
    await panel().getByRole('button', { name: 'Add 4 s by Ana Ruiz on Pexels' }).click();
    await panel().locator('.stock-download').getByText(/^Downloading Ana Ruiz on Pexels: \d+%$/).waitFor({ timeout: 30000 });
    await panel().getByText(/^Added 4 s by Ana Ruiz on Pexels at .+, beneath every picture\.$/).waitFor({ timeout: 60000 });
    state.slow = false;
    const document = await saved();
    assert.equal(document.media.length, 1);
    assert.match(document.media[0].path, /^media\/pexels-101-[0-9a-f]+\.mp4$/);
    const tracks = document.sequences[0].tracks;
    const stockAt = tracks.findIndex((t) => t.clips.some((c) => c.name === 'Stock: Ana Ruiz on Pexels'));
    // Below every other picture track (the title's among them), above the sound.
    const pictureTracks = tracks.map((t, i) => [t, i]).filter(([t]) => t.kind !== 'audio');
    assert.equal(pictureTracks.at(-1)[1], stockAt, JSON.stringify(tracks.map((t) => [t.name, t.kind])));
    assert.ok(tracks[stockAt].name.startsWith('Background') && tracks.slice(0, stockAt).some((t) => t.clips.some((c) => c.kind === 'text')), JSON.stringify(tracks.map((t) => t.name)));
    const clip = tracks[stockAt].clips[0];
    assert.equal(clip.stream, 'video');
    assert.ok(Math.abs(clip.values.scale[0] - 3.16) < 0.01 && clip.values.scale[1] === clip.values.scale[0], JSON.stringify(clip.values));
    assert.deepEqual(await leftovers().then((l) => [l.incoming, l.parts]), [[], []]);
    await shoot('stock-added.png');

    // Exported, the frame's corners are the clip's red: it fills the frame beneath the title.
    const out = path.join(user.folders.base, 'out');
    await mkdir(out, { recursive: true });
    await page.keyboard.press('Control+e');
    const dialog = page.getByRole('dialog', { name: 'Export' });
    await dialog.waitFor();
    await dialog.getByRole('button', { name: 'WhatsApp 720p small' }).click();
    await answerDialog(path.join(out, 'stock'));
    await dialog.getByRole('button', { name: 'Export', exact: true }).click();
    await dialog.locator('li[data-export]').first().getByText('Exported', { exact: true }).waitFor({ timeout: 600000 });
    await page.keyboard.press('Escape');
    const frame = path.join(out, 'frame.rgb');
    execFileSync('ffmpeg', ['-v', 'error', '-nostdin', '-y', '-ss', '1', '-i', path.join(out, 'stock.mp4'), '-frames:v', '1', '-vf', 'scale=64:36', '-f', 'rawvideo', '-pix_fmt', 'rgb24', frame]);
    const rgb = await readFile(frame);
    const at = (x, y) => [...rgb.subarray((y * 64 + x) * 3, (y * 64 + x) * 3 + 3)];
    for (const [x, y] of [[1, 1], [62, 1], [1, 34], [62, 34], [32, 3]]) {
      const [r, g, b] = at(x, y);
      assert.ok(r > 180 && g < 70 && b < 70, `pixel ${x},${y} is ${[r, g, b]}, not the clip's red`);
    }
  });

  test('a refused key, an answer that is no JSON and one of 10,000 clips each end in words, and the panel searches again', async () => {
    const search = async (words) => {
      await panel().getByRole('textbox', { name: 'Search stock videos' }).fill(words);
      await panel().getByRole('button', { name: 'Search', exact: true }).click();
    };
    state['pixabay.com'] = 'refused';
    await search('ocean');
    await panel().getByRole('list', { name: 'Problems' }).getByText(/^Pixabay: /).waitFor({ timeout: 30000 });
    assert.deepEqual((await results()).filter((l) => l.includes('Pixabay')), []);
    assert.ok((await results()).includes('Add 4 s by Ana Ruiz on Pexels'));
    assert.equal(await panel().getByRole('button', { name: 'Abstract', exact: true }).getAttribute('aria-pressed'), 'false');

    state['api.pexels.com'] = 'html';
    await search('ocean waves');
    const failed = panel().getByText(/^The search did not answer: Pexels: .+ Pixabay: .+/);
    await failed.waitFor({ timeout: 30000 });
    await shoot('stock-failed.png');

    state['api.pexels.com'] = 'many';
    state['pixabay.com'] = 'many';
    await search('forest');
    // Until this search has begun, the last one's failure still shows.
    await waitFor(async () => (await failed.count()) === 0 && (await panel().getByText('Searching…').count()) === 0 &&
      ((await results().catch(() => [])).length > 0 || (await panel().getByRole('list', { name: 'Problems' }).count()) > 0), { timeout: 60000, what: 'the long answers read' });
    const shown = await results().catch(() => []);
    const words = await panel().textContent();
    // Each library's answer is cut to the 40 clips asked for; one too big to read is named above the rest.
    assert.equal(shown.filter((l) => l.endsWith('on Pixabay')).length, 40, words.slice(0, 400));
    const pexels = shown.filter((l) => l.endsWith('on Pexels')).length;
    assert.ok(pexels === 40 || (pexels === 0 && /Pexels: .+/.test(words)), `${pexels} Pexels clips; ${words.slice(0, 400)}`);

    state['api.pexels.com'] = 'ok';
    state['pixabay.com'] = 'ok';
    await panel().getByRole('button', { name: 'Snow', exact: true }).click();
    await waitFor(async () => (await results().catch(() => [])).length === 5, { timeout: 30000, what: 'the panel searching again' });
  });
});

// What the studio tests share: made-up scripts, the stand-in language model's replies, the window started
// with one local HTTPS server in place of the providers and the stand-in voice pack downloaded, and the
// studio dialog's controls.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, mkdir, mkdtemp, readdir } from 'node:fs/promises';
import https from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { closeServer, listenLocal, makeTestCertificate } from './local-servers.mjs';
import { servedVoicePack } from './standInPacks.mjs';
import { privateUser, startDurira } from './user-window.mjs';

// Made-up words, all different, so that the stand-in voice (25 ms a phoneme) reads about as fast as a person.
const SYLLABLES = ['kara', 'lomi', 'neru', 'tavo', 'sipe', 'dune', 'mola', 'rika', 'vesu', 'pona'];
export const madeUpWord = (n, syllables = 3) => Array.from({ length: syllables }, (_, k) => SYLLABLES[Math.floor(n / 10 ** k) % 10]).join('');

// `count` made-up words in sentences of eight, one sentence a line.
export function scriptOf(count) {
  const lines = [];
  for (let i = 0; i < count; i += 8) {
    const run = Array.from({ length: Math.min(8, count - i) }, (_, k) => madeUpWord(i + k));
    run[0] = run[0][0].toUpperCase() + run[0].slice(1);
    lines.push(`${run.join(' ')}.`);
  }
  return lines.join('\n');
}

// A chat completion answering `body` with `content`.
export const chatReply = (id, body, content) => ({
  id, object: 'chat.completion', created: 1765929600, model: body.model,
  choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }],
  usage: { prompt_tokens: 400, completion_tokens: 300, total_tokens: 700 },
});

// The bytes of a multipart form's `file` part.
export function filePart(body, type) {
  const boundary = /boundary=(.+)$/.exec(type)[1];
  const start = body.indexOf('\r\n\r\n', body.indexOf('name="file"')) + 4;
  return body.subarray(start, body.indexOf(`\r\n--${boundary}`, start));
}

// A transcription of the 16 kHz WAV sent in the form `body` that hears `script` evenly spread: its seconds and the reply.
export function heardReply(script, body, type) {
  const seconds = (filePart(body, type).length - 44) / 32000;
  const words = script.replace(/[.,]/g, '').split(/\s+/);
  const each = seconds / words.length;
  return {
    seconds,
    reply: {
      text: script, language: 'english', duration: seconds, segments: [],
      words: words.map((w, i) => ({ word: w, start: i * each, end: (i + 0.9) * each })),
    },
  };
}

// A fresh folder for the test's files, and the screenshots' folder.
export async function studioFolders(prefix) {
  const shots = path.join(tmpdir(), 'durira-screenshots');
  await mkdir(shots, { recursive: true });
  return { files: await mkdtemp(path.join(tmpdir(), prefix)), shots };
}

// A private user's durira whose `hosts` reach one local HTTPS server answering with `serve(certificate)`, the
// stand-in voice pack downloaded, and a new project `project` made from the start screen's `card`, open at the
// studio's tab that shows `opener`.
export async function startStudioWindow({ files, hosts, serve, project, card, opener }) {
  const certificate = makeTestCertificate(files, hosts);
  const server = https.createServer({ key: certificate.key, cert: certificate.cert }, serve(certificate));
  const port = await listenLocal(server, 0);
  const { service, packsFile } = await servedVoicePack(files);
  const user = await privateUser();
  const durira = await startDurira({
    user,
    env: {
      DURIRA_TEST_SPEECH_PACKS: packsFile, DURIRA_TEST_SPEECH_CA: service.file('tls.pem'), DURIRA_TEST_CA_FILE: certificate.ca,
      DURIRA_TEST_CONNECT_TO: hosts.map((h) => `${h}:443:127.0.0.1:${port}`).join(','),
    },
  });
  const page = durira.page;
  assert.equal((await durira.call('speech_download', { pack: 'voice', progress: { __channel: 'voice' } })).status, 200);
  await page.getByRole('heading', { name: 'Start a video' }).waitFor();
  await page.getByRole('textbox', { name: 'Name' }).fill(project);
  // The start screen's card opens the project at the studio's tab.
  await page.getByRole('button', { name: card }).click();
  await page.getByRole('button', { name: opener, exact: true }).waitFor();
  return { user, durira, page, server, service, root: path.join(user.videos, 'Durira Projects', project) };
}

// The window's end: the `accounts` stored in the test forgotten, and everything started stopped.
export async function closeStudioWindow({ user, durira, server, service }, accounts) {
  for (const account of accounts) await durira?.call('vault_delete', { account }).catch(() => {});
  await durira?.close().catch(() => {});
  if (server) await closeServer(server);
  await service?.stop();
  await user?.remove();
}

// The studio dialog `name`, opened by `opener` on the tab `tab` of the window `page()`.
export function studioControls(page, { name, tab, opener }) {
  const dialog = () => page().getByRole('dialog', { name });
  const button = (label) => dialog().getByRole('button', { name: label, exact: true });
  return {
    dialog,
    button,
    step: (label) => dialog().getByRole('navigation', { name: 'Steps' }).getByRole('button', { name: label, exact: true }),
    currentStep: () => dialog().locator('.studio-step-button[aria-current="step"]').textContent(),
    openStudio: async () => {
      await page().getByRole('tab', { name: tab, exact: true }).click();
      await page().getByRole('button', { name: opener, exact: true }).click();
      await dialog().waitFor();
    },
    closeStudio: async () => {
      await button('Close').last().click();
      await dialog().waitFor({ state: 'detached' });
    },
  };
}

// The open sequence played from its start for `ms` and stopped.
export async function playFromStart(page, ms) {
  await page.locator('.workspace-timeline').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('Home');
  await page.keyboard.press('Space');
  await page.waitForTimeout(ms);
  await page.keyboard.press('Space');
}

// The open sequence exported as `out`/`name`.mp4 through the Export dialog: the file and ffprobe's account of it.
export async function exportFilm({ page, user }, out, name, timeout = 240000) {
  await mkdir(out, { recursive: true });
  await page.keyboard.press('Control+e');
  const exporter = page.getByRole('dialog', { name: 'Export' });
  await exporter.waitFor();
  await appendFile(path.join(user.dialogs, 'answers.jsonl'), JSON.stringify(path.join(out, name)) + '\n');
  await exporter.getByRole('button', { name: 'Export', exact: true }).click();
  await exporter.locator('li[data-export]').first().getByText('Exported', { exact: true }).waitFor({ timeout });
  await page.keyboard.press('Escape');
  const film = path.join(out, (await readdir(out)).find((n) => n.endsWith('.mp4')));
  const probe = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_streams', '-show_format', '-of', 'json', film], { encoding: 'utf8' }));
  return { film, probe };
}

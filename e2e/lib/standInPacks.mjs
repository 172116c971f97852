// What the tests of local voices and speech share: the voice pack's 28 voices and files, the stand-in
// pack's sources and its download served, and the live worker children of a running durira.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import { binary } from './durira.mjs';
import { UpdateService } from './updateService.mjs';

export const VOICE_PACK = 'voice-kokoro-82m-v1.0';
export const VOICES = ['af_alloy', 'af_aoede', 'af_bella', 'af_heart', 'af_jessica', 'af_kore', 'af_nicole', 'af_nova',
  'af_river', 'af_sarah', 'af_sky', 'am_adam', 'am_echo', 'am_eric', 'am_fenrir', 'am_liam', 'am_michael', 'am_onyx',
  'am_puck', 'am_santa', 'bf_alice', 'bf_emma', 'bf_isabella', 'bf_lily', 'bm_daniel', 'bm_fable', 'bm_george', 'bm_lewis'];
export const VOICE_FILES = ['kokoro/model_uint8.onnx', 'kokoro/cmudict.dict', 'kokoro/g2p_en.npz', ...VOICES.map((v) => `voices/${v}.bin`)];

// The stand-in voice pack: its model made in `models`, each pack file's path by its name in the pack.
export async function voicePackSources(models) {
  const build = path.resolve(path.dirname(binary), '..');
  const root = path.resolve(build, '..');
  await promisify(execFile)('/usr/bin/python3', [path.join(root, 'core/voice/kokoro/tests/fixtures/make_kokoro_stand_in.py'), models]);
  const sources = {
    'kokoro/model_uint8.onnx': path.join(models, 'model_uint8.onnx'),
    'kokoro/cmudict.dict': path.join(root, 'core/voice/text/tests/dictionary/node_modules/cmudict.dict'),
    'kokoro/g2p_en.npz': path.join(root, 'core/voice/text/tests/fixtures/g2p_random.npz'),
  };
  for (const v of VOICES) sources[`voices/${v}.bin`] = path.join(build, 'voice-test/voices', `${v}.bin`);
  return sources;
}

// The stand-in voice pack made under `folder`/models and served as the speech packs' download: the serving
// service (stop it after) and the packs file for DURIRA_TEST_SPEECH_PACKS, `folder`/packs.json.
export async function servedVoicePack(folder) {
  const models = path.join(folder, 'models');
  await mkdir(models, { recursive: true });
  const sources = await voicePackSources(models);
  const service = await UpdateService.start();
  const pack = {};
  for (const file of VOICE_FILES) {
    const bytes = await readFile(sources[file]);
    const route = `/packs/${VOICE_PACK}/${file}`;
    service.serve(route, bytes);
    pack[file] = { url: `https://localhost:${service.port}${route}`, sha256: createHash('sha256').update(bytes).digest('hex'), size_bytes: bytes.length };
  }
  const packsFile = path.join(folder, 'packs.json');
  await writeFile(packsFile, JSON.stringify({ hosts: [`localhost:${service.port}`], packs: { [VOICE_PACK]: pack } }));
  return { service, packsFile };
}

// The live children of `parent` started with the worker switch `which` ("--voice-worker", "--speech-worker").
export async function workerChildren(parent, which) {
  const found = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = await readFile(`/proc/${entry}/status`, 'utf8');
      const cmdline = (await readFile(`/proc/${entry}/cmdline`, 'utf8')).split('\0');
      if (Number(/PPid:\s+(\d+)/.exec(status)[1]) === parent && cmdline[1] === which && !/State:\s+Z/.test(status)) found.push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  return found;
}

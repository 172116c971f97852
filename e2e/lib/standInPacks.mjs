// What the tests of local voices and speech share: the voice pack's 28 voices and files, and the live
// worker children of a running durira.
import { readdir, readFile } from 'node:fs/promises';

export const VOICE_PACK = 'voice-kokoro-82m-v1.0';
export const VOICES = ['af_alloy', 'af_aoede', 'af_bella', 'af_heart', 'af_jessica', 'af_kore', 'af_nicole', 'af_nova',
  'af_river', 'af_sarah', 'af_sky', 'am_adam', 'am_echo', 'am_eric', 'am_fenrir', 'am_liam', 'am_michael', 'am_onyx',
  'am_puck', 'am_santa', 'bf_alice', 'bf_emma', 'bf_isabella', 'bf_lily', 'bm_daniel', 'bm_fable', 'bm_george', 'bm_lewis'];
export const VOICE_FILES = ['kokoro/model_uint8.onnx', 'kokoro/cmudict.dict', 'kokoro/g2p_en.npz', ...VOICES.map((v) => `voices/${v}.bin`)];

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

// The measuring page's view of its surroundings: the application host speaks the harness commands,
// the browser host serves a run in an ordinary browser from its query string and memory.

import { browserConfig, type SpikeConfig } from '../model/spike/spikeRules';

export type SpikeFile = 'clip' | 'export';

export interface SpikeHost {
  readonly kind: string;
  config(): Promise<SpikeConfig>;
  size(file: SpikeFile): Promise<number>;
  read(file: SpikeFile, start: number, end: number): Promise<Uint8Array>;
  writeExport(position: number, bytes: Uint8Array): Promise<void>;
  phase(name: string): Promise<void>;
  log(text: string): void;
  finish(result: unknown): Promise<void>;
}

/** The word the application host reports as its kind. */
export const APP_HOST = 'durira';

async function call(name: string, body: BodyInit, headers: Record<string, string>): Promise<unknown> {
  const response = await fetch(`/ipc/${name}`, { method: 'POST', headers, body, credentials: 'same-origin' });
  const type = response.headers.get('content-type') ?? '';
  const answer: unknown = type.startsWith('application/octet-stream')
    ? new Uint8Array(await response.arrayBuffer())
    : await response.json().catch(() => null);
  if (response.status !== 200) throw new Error(typeof answer === 'string' ? answer : `${name} failed with HTTP ${response.status}`);
  return answer;
}

const json = (name: string, args: object = {}) => call(name, JSON.stringify(args), { 'Content-Type': 'application/json' });

export function appHost(): SpikeHost {
  // Log lines go out in order, and the result only after them: the program exits once it has the result.
  let logged: Promise<unknown> = Promise.resolve();
  return {
    kind: APP_HOST,
    config: async () => (await json('spike_config')) as SpikeConfig,
    size: async (file) => (await json('spike_size', { file })) as number,
    read: async (file, start, end) => (await json('spike_read', { file, start, end })) as Uint8Array,
    writeExport: async (position, bytes) => {
      await call('spike_write', bytes as Uint8Array<ArrayBuffer>, { 'Content-Type': 'application/octet-stream', 'x-position': String(position) });
    },
    phase: async (name) => {
      await json('spike_phase', { name });
    },
    log: (line) => {
      logged = logged.then(() => json('spike_log', { line })).catch(() => {});
    },
    finish: async (result) => {
      await logged;
      await json('spike_finish', { result });
    },
  };
}

interface SpikeGlobals {
  __DURIRA_SPIKE_EXPORT__?: Uint8Array;
  __DURIRA_SPIKE_RESULT__?: unknown;
}

export const fetchFailed = (address: string, status: number) => `${address}: HTTP ${status}`;

export function browserHost(win: Window): SpikeHost {
  let clip: Promise<Uint8Array> | null = null;
  let exported = new Uint8Array(0);
  let length = 0;
  // Read when asked, so that a bad query string fails the run like any other failure.
  const settings = () => browserConfig(win.location.search);
  const clipBytes = () =>
    (clip ??= fetch(settings().clip).then(async (response) => {
      if (!response.ok) throw new Error(fetchFailed(settings().clip, response.status));
      return new Uint8Array(await response.arrayBuffer());
    }));
  const bytesOf = async (file: SpikeFile) => (file === 'clip' ? clipBytes() : exported.subarray(0, length));
  return {
    kind: 'browser',
    config: async () => settings(),
    size: async (file) => (await bytesOf(file)).length,
    read: async (file, start, end) => (await bytesOf(file)).slice(start, end),
    writeExport: async (position, bytes) => {
      const end = position + bytes.length;
      if (end > exported.length) {
        const grown = new Uint8Array(Math.max(end, exported.length * 2));
        grown.set(exported.subarray(0, length));
        exported = grown;
      }
      exported.set(bytes, position);
      length = Math.max(length, end);
    },
    phase: async () => {},
    log: (text) => console.log(`[spike] ${text}`),
    finish: async (result) => {
      const globals = win as unknown as SpikeGlobals;
      globals.__DURIRA_SPIKE_EXPORT__ = exported.slice(0, length);
      globals.__DURIRA_SPIKE_RESULT__ = result;
      console.log(`[spike] result ${JSON.stringify(result)}`);
    },
  };
}

/** The application host when the harness window's global is there, else the browser host. */
export function chooseHost(win: Window): SpikeHost {
  return '__DURIRA_SPIKE__' in win ? appHost() : browserHost(win);
}

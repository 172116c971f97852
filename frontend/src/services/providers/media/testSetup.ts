// A provider context over recorded replies, for the media adapters' tests.
import { ProviderContext } from '../context';
import { FakeClock, MemoryVault, recordedFetch, type Reply, type Sent } from '../testing';

export const ACCOUNTS = ['gemini', 'bfl', 'replicate', 'fal', 'cloudflare', 'openai', 'groq', 'azure-speech', 'elevenlabs', 'pexels', 'pixabay'];

export function mediaSetup(replies: (Reply | ((sent: Sent) => Reply))[], clock = new FakeClock()) {
  const { fetch, sent } = recordedFetch(replies);
  const logs: [string, string, Record<string, unknown>][] = [];
  const vault = new MemoryVault(ACCOUNTS);
  const context = new ProviderContext({ vault, fetch, clock, logger: (level, event, details) => logs.push([level, event, details]) });
  return { context, sent, logs, vault, clock };
}

export const json = (value: unknown, status = 200, headers: Record<string, string> = {}): Reply => ({
  status,
  body: JSON.stringify(value),
  headers: { 'content-type': 'application/json', ...headers },
});

export const PNG = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10, 1, 2, 3]);
export const JPEG = new Uint8Array([255, 216, 255, 224, 9, 9]);
export const png64 = () => btoa(String.fromCharCode(...PNG));
export const bytes = (body: Uint8Array, type = ''): Reply => ({ body, headers: type ? { 'content-type': type } : {} });

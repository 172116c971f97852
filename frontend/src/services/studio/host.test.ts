import { afterEach, describe, expect, test, vi } from 'vitest';
import type { AppEvents } from '../ipc/commands';
import { AnthropicAdapter } from '../providers/adapters/anthropic';
import { GeminiAdapter } from '../providers/adapters/gemini';
import { OpenAiCompatibleAdapter } from '../providers/adapters/openaiCompatible';
import type { BridgeInit, FetchLike } from '../providers/bridge';
import { ProviderContext } from '../providers/context';
import { PexelsStock } from '../providers/media/stock';
import { json } from '../providers/media/testSetup';
import { FakeClock, MemoryVault, recordedFetch, type Reply, type Sent } from '../providers/testing';
import { speechCommands } from '../captions/speechClient';
import { DraftKeeper, draftFromText, draftText, loadDraft } from './drafts';
import { CLIP_MAX_BYTES, createStudioHost, FREE_WITHIN, VOICE_CACHE_MS, type StudioHostDeps } from './host';
import { createRecognitionHost } from './recognitionHost';

class MemoryStorage {
  readonly items = new Map<string, string>();
  getItem = (key: string) => this.items.get(key) ?? null;
  setItem = (key: string, value: string) => void this.items.set(key, value);
  removeItem = (key: string) => void this.items.delete(key);
}

type Handler = (payload: AppEvents['media-fetch']) => void;

/** The native side as the host sees it: recorded calls, a media-fetch event bus, answers by command. */
function native(answers: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  const calls: [string, unknown][] = [];
  const handlers = new Set<Handler>();
  const invoke = vi.fn(async (name: string, args?: Record<string, unknown>) => {
    calls.push([name, args]);
    const answer = answers[name];
    return answer ? answer(args ?? {}) : null;
  });
  const listen = (_event: 'media-fetch', handler: Handler) => {
    handlers.add(handler);
    return () => handlers.delete(handler);
  };
  const emit = (payload: AppEvents['media-fetch']) => handlers.forEach((h) => h(payload));
  return { calls, invoke, listen, emit, handlers };
}

function hostWith(options: { keys?: string[]; replies?: (Reply | ((sent: Sent) => Reply))[]; fetch?: FetchLike; deps?: Partial<StudioHostDeps> } = {}) {
  const recorded = recordedFetch(options.replies ?? []);
  const clock = new FakeClock();
  const context = new ProviderContext({ vault: new MemoryVault(options.keys ?? []), fetch: options.fetch ?? recorded.fetch, clock });
  const ipc = native();
  const storage = new MemoryStorage();
  const host = createStudioHost({
    context: () => context,
    invoke: ipc.invoke as never,
    listen: ipc.listen,
    storage,
    now: clock.now,
    fetch: options.fetch ?? recorded.fetch,
    localWorks: async () => false,
    ...options.deps,
  });
  return { host, ipc, storage, clock, sent: recorded.sent, context };
}

const ids = (list: { id: string }[]) => list.map((a) => a.id);

afterEach(() => {
  vi.useRealTimers();
});

describe('accounts by use', () => {
  test('keyed providers count with their key, in catalogue order; the stand-in is asked once, a failure counting as none', async () => {
    const ipc = native({
      studio_stand_in: () => {
        throw new Error('no answer');
      },
    });
    const { host } = hostWith({ keys: ['pixabay', 'groq', 'elevenlabs', 'anthropic'], deps: { invoke: ipc.invoke as never, localWorks: async () => true } });
    const accounts = await host.accounts();
    expect(ids(accounts.llm)).toEqual(['groq', 'anthropic', 'ollama', 'llamacpp']);
    expect(ids(accounts.stock)).toEqual(['pixabay']);
    expect(ids(accounts.voice)).toEqual(['elevenlabs']);
    expect(accounts.llm[0]).toEqual({ id: 'groq', title: 'Groq', connection: 'free-tier' });
    expect((await host.stock()).map((a) => a.descriptor.id)).toEqual(['pixabay']);
    expect(ipc.calls.filter(([name]) => name === 'studio_stand_in')).toHaveLength(1);
  });

  test('a language model on this computer that does not answer is left out after 2 s, its test aborted', async () => {
    vi.useFakeTimers();
    const asked: { url: string; signal: AbortSignal }[] = [];
    // Ollama's server is installed but not running: the request neither answers nor fails until aborted.
    const hanging: FetchLike = (url: string, init: BridgeInit = {}) =>
      new Promise((_resolve, reject) => {
        const signal = init.signal!;
        asked.push({ url, signal });
        signal.addEventListener('abort', () => reject(new DOMException('The request was cancelled.', 'AbortError')));
      });
    const { host } = hostWith({ fetch: hanging, deps: { localWorks: undefined } });
    let answered: Awaited<ReturnType<typeof host.accounts>> | null = null;
    void host.accounts().then((a) => (answered = a));
    await vi.advanceTimersByTimeAsync(1999);
    expect(answered).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(answered).not.toBeNull();
    expect(ids(answered!.llm)).toEqual([]);
    expect(asked.map((a) => a.url).sort()).toEqual(['http://localhost:11434/v1/models', 'http://localhost:8080/v1/models']);
    expect(asked.every((a) => a.signal.aborted)).toBe(true);
  });

  test('a local server that answers its test in time is offered', async () => {
    const { host } = hostWith({
      replies: [(sent) => (sent.url.includes('11434') ? json({ data: [{ id: 'qwen3:4b' }] }) : json({}, 503))],
      deps: { localWorks: undefined },
    });
    expect(ids((await host.accounts()).llm)).toEqual(['ollama']);
  });
});

describe('adapters by id', () => {
  const { host } = hostWith();
  test.each([
    ['anthropic', AnthropicAdapter],
    ['gemini', GeminiAdapter],
    ['deepseek', OpenAiCompatibleAdapter],
    ['ollama', OpenAiCompatibleAdapter],
    ['pexels', PexelsStock],
  ])('%s', (id, kind) => {
    const adapter = host.llm(id);
    expect(adapter).toBeInstanceOf(kind);
    expect(adapter.descriptor.id).toBe(id);
  });

  test('an id it cannot build, speech from a provider without it, and cloning where it cannot are refused', async () => {
    expect(() => host.llm('nope')).toThrow('the Story Studio cannot use nope');
    await expect(host.speak('pexels', { text: 'hi', voice: 'v' })).rejects.toThrow('pexels does not speak');
    await expect(host.cloneVoice('gemini', { name: 'Me', samples: [] })).rejects.toThrow('gemini does not clone a voice');
    expect([host.clones('elevenlabs'), host.clones('gemini'), host.clones('azure-speech')]).toEqual([true, false, false]);
    expect(await host.voices('pexels')).toEqual([]);
  });
});

describe('voice lists', () => {
  const voicePage = (id: string) => json({ voices: [{ voice_id: id, name: id }], has_more: false });

  test('asked twice within a day they reach the provider once; after a day, and after a clone, they are asked again', async () => {
    const { host, sent, clock, storage } = hostWith({
      keys: ['elevenlabs'],
      replies: [voicePage('a'), voicePage('b'), json({ voice_id: 'mine' }), voicePage('c')],
    });
    const asks = () => sent.filter((s) => s.url.includes('/v2/voices')).length;
    expect(ids(await host.voices('elevenlabs'))).toEqual(['a']);
    clock.time += VOICE_CACHE_MS - 1;
    expect(ids(await host.voices('elevenlabs'))).toEqual(['a']);
    expect(asks()).toBe(1);
    clock.time += 1;
    expect(ids(await host.voices('elevenlabs'))).toEqual(['b']);
    expect(asks()).toBe(2);
    const stored = JSON.parse(storage.getItem('durira:voices:elevenlabs')!);
    expect(stored).toEqual({ at: clock.time, voices: [{ id: 'b', name: 'b', detail: '' }] });

    const sample = { bytes: new Uint8Array([1, 2]), mimeType: 'audio/wav', name: 'me.wav' };
    expect(await host.cloneVoice('elevenlabs', { name: 'Me', samples: [sample] })).toEqual({ voiceId: 'mine', requiresVerification: false });
    expect(ids(await host.voices('elevenlabs'))).toEqual(['c']);
    expect(asks()).toBe(3);
  });

  test.each([
    ['not JSON', '{'],
    ['no time', JSON.stringify({ voices: [] })],
    ['voices not a list', JSON.stringify({ at: 0, voices: {} })],
  ])('an unreadable entry (%s) counts as missing', async (_name, entry) => {
    const { host, storage, sent } = hostWith({ keys: ['elevenlabs'], replies: [voicePage('fresh')] });
    storage.setItem('durira:voices:elevenlabs', entry);
    expect(ids(await host.voices('elevenlabs'))).toEqual(['fresh']);
    expect(sent).toHaveLength(1);
  });
});

describe('costs in words', () => {
  const { host } = hostWith();
  test.each([
    ['ollama', 'llm', { requests: 1, inputTokens: 1000 }, 'Free: it runs on this computer'],
    ['groq', 'llm', { requests: 1, inputTokens: 1000, outputTokens: 500 }, FREE_WITHIN],
    ['groq', 'llm', { requests: 1, inputTokens: 300000 }, 'More than your free tier allows: this run needs about 300,000 tokens, and 200,000 of 200,000 are left for a day.'],
    ['anthropic', 'llm', { requests: 1, inputTokens: 1000000 }, /^About \$\d+(\.\d+)?$/],
    ['elevenlabs', 'tts', { requests: 1, characters: 1000 }, /^About \$/],
  ] as const)('%s %s', (id, capability, usage, words) => {
    const text = host.cost(id, capability, usage);
    if (typeof words === 'string') expect(text).toBe(words);
    else expect(text).toMatch(words);
  });

  test('a price not known is an upper bound, and an id of no provider is refused', () => {
    const { host: unknownModel } = hostWith();
    const adapter = unknownModel.llm('together') as OpenAiCompatibleAdapter;
    vi.spyOn(adapter.profile.llm, 'defaultModel', 'get').mockReturnValue('no-such-model');
    expect(unknownModel.cost('together', 'llm', { requests: 1, inputTokens: 1000 })).toMatch(/^Up to \$/);
    expect(() => host.cost('nobody', 'llm', {})).toThrow('there is no provider nobody');
  });
});

describe('stock downloads', () => {
  test('two at once get ids n and n+1, see only their own progress, and a cancel names its own id', async () => {
    const { host, ipc } = hostWith();
    const finish = new Map<number, (value: unknown) => void>();
    ipc.invoke.mockImplementation(async (name: string, args?: Record<string, unknown>) => {
      ipc.calls.push([name, args]);
      if (name !== 'media_fetch') return null;
      return new Promise((resolve) => finish.set(args!.id as number, resolve));
    });
    const progress = { a: [] as unknown[][], b: [] as unknown[][] };
    const cancel = new AbortController();
    const a = host.fetchClip('https://videos.pexels.com/a.mp4', 'a.mp4', (...p) => progress.a.push(p));
    const b = host.fetchClip('https://videos.pexels.com/b.mp4', 'b.mp4', (...p) => progress.b.push(p), cancel.signal);
    await vi.waitFor(() => expect(finish.size).toBe(2));
    const [first, second] = [...finish.keys()];
    expect(second).toBe(first + 1);
    expect(ipc.calls.find(([name]) => name === 'media_fetch')![1]).toEqual({ id: first, url: 'https://videos.pexels.com/a.mp4', name: 'a.mp4', maxBytes: CLIP_MAX_BYTES });
    ipc.emit({ id: first, held: 10, total: 100 });
    ipc.emit({ id: second, held: 5, total: null });
    ipc.emit({ id: second + 7, held: 1, total: 1 });
    cancel.abort();
    cancel.abort();
    expect(ipc.calls.filter(([name]) => name === 'media_fetch_cancel')).toEqual([['media_fetch_cancel', { id: second }]]);
    finish.get(first)!({ path: 'media/a.mp4' });
    finish.get(second)!({ error: 'stopped' });
    expect(await a).toEqual({ path: 'media/a.mp4' });
    expect(await b).toEqual({ error: 'stopped' });
    expect(progress).toEqual({ a: [[10, 100]], b: [[5, null]] });
    expect(ipc.handlers.size).toBe(0);
  });

  test('a failing cancel is ignored and a failed download still stops listening', async () => {
    const { host, ipc } = hostWith();
    ipc.invoke.mockImplementation(async (name: string) => {
      if (name === 'media_fetch_cancel') throw new Error('gone');
      if (name === 'media_fetch') throw 'the download failed';
      return null;
    });
    const cancel = new AbortController();
    const pending = host.fetchClip('https://x/y.mp4', 'y.mp4', () => {}, cancel.signal);
    cancel.abort();
    await expect(pending).rejects.toBe('the download failed');
    expect(ipc.handlers.size).toBe(0);
  });
});

describe('thumbnails', () => {
  test('a success is its bytes and type, anything else null', async () => {
    const { host } = hostWith({ replies: [{ body: new Uint8Array([1, 2, 3]), headers: { 'content-type': 'image/jpeg' } }, { status: 404, body: 'no' }] });
    expect(await host.thumb('https://images.pexels.com/a.jpg')).toEqual({ bytes: new Uint8Array([1, 2, 3]), type: 'image/jpeg' });
    expect(await host.thumb('https://images.pexels.com/b.jpg')).toBeNull();
    expect(await host.thumb('https://images.pexels.com/c.jpg')).toBeNull();
  });
});

describe('drafts', () => {
  test('read and write name the Story studio unless told', async () => {
    const { host, ipc } = hostWith();
    await host.readState();
    await host.readState('images');
    await host.writeState('{"version":1,"draft":{}}');
    await host.writeState(null, 'stickman');
    expect(ipc.calls.filter(([name]) => name !== 'studio_stand_in')).toEqual([
      ['studio_state_read', { name: 'story' }],
      ['studio_state_read', { name: 'images' }],
      ['studio_state_write', { name: 'story', state: '{"version":1,"draft":{}}' }],
      ['studio_state_write', { name: 'stickman', state: null }],
    ]);
  });

  const defaults = { topic: '', seconds: 60, voice: 'af_heart' };
  test.each([
    ['nothing stored', null],
    ['garbage', 'this is not {JSON'],
    ['cut short', '{"version":1,"draft":{"topic":"Ca'],
    ['version 2', '{"version":2,"draft":{"topic":"Cats"}}'],
    ['a list as the draft', '{"version":1,"draft":["Cats"]}'],
    ['no draft', '{"version":1}'],
    ['a list', '[1]'],
    ['a number', '7'],
    ['the version as text', '{"version":"1","draft":{"topic":"Cats"}}'],
  ])('%s gives the default draft', (_name, text) => {
    expect(draftFromText(text, defaults)).toBe(defaults);
  });

  test('a stored draft is laid over the default one, checked by the studio, and written back in compact form', async () => {
    const stored = draftText({ topic: 'Cats', extra: [1] });
    expect(stored).toBe('{"version":1,"draft":{"topic":"Cats","extra":[1]}}');
    expect(draftFromText(stored, defaults)).toEqual({ topic: 'Cats', seconds: 60, voice: 'af_heart', extra: [1] });
    const check = (d: typeof defaults) => ({ ...d, seconds: Math.min(d.seconds, 30) });
    expect(draftFromText('{"version":1,"draft":{"seconds":600}}', defaults, check).seconds).toBe(30);
    const failing = { readState: async () => Promise.reject(new Error('no project is open')) };
    expect(await loadDraft(failing, 'story', defaults)).toBe(defaults);
  });

  test('changes are written once 300 ms after the last, a failed write is dropped, a new draft deletes the file', async () => {
    vi.useFakeTimers();
    const writes: [string | null, string | undefined][] = [];
    const host = { writeState: vi.fn(async (state: string | null, name?: string) => (writes.push([state, name]), writes.length === 1 ? Promise.reject(new Error('full')) : null)) };
    const keeper = new DraftKeeper(host, 'whiteboard');
    keeper.changed({ n: 1 });
    await vi.advanceTimersByTimeAsync(200);
    keeper.changed({ n: 2 });
    await vi.advanceTimersByTimeAsync(299);
    expect(writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(writes).toEqual([['{"version":1,"draft":{"n":2}}', 'whiteboard']]);
    keeper.changed({ n: 3 });
    await keeper.discard();
    await vi.advanceTimersByTimeAsync(1000);
    expect(writes).toEqual([['{"version":1,"draft":{"n":2}}', 'whiteboard'], [null, 'whiteboard']]);
  });
});

describe('recognition host', () => {
  const commands = (runtime: boolean | Error) => ({
    ...speechCommands(vi.fn() as never, vi.fn() as never),
    status: async () => {
      if (runtime instanceof Error) throw runtime;
      return { runtime, bytes: 10, held: 0, ready: false };
    },
  });
  const contextWith = (keys: string[]) => () => new ProviderContext({ vault: new MemoryVault(keys), fetch: recordedFetch([]).fetch, clock: new FakeClock() });

  test.each([
    ['the speech runtime and a Groq key', true, ['groq'], ['local', 'groq']],
    ['no speech runtime', false, ['groq', 'openai'], ['groq', 'openai']],
    ['a failed status', new Error('no answer'), [], []],
  ])('accounts with %s', async (_name, runtime, keys, expected) => {
    const host = createRecognitionHost({ context: contextWith(keys), commands: commands(runtime), invoke: vi.fn() as never });
    expect(ids(await host.accounts())).toEqual(expected);
  });

  test('costs in the studio words; an id that hears nothing is refused before anything is asked', async () => {
    const invoke = vi.fn(async () => null);
    const host = createRecognitionHost({ context: contextWith([]), commands: commands(true), invoke: invoke as never });
    expect(host.cost('local', 600, 1, 'en')).toBe('Free: it runs on this computer');
    expect(host.cost('groq', 600, 1, 'es')).toBe(FREE_WITHIN);
    expect(host.cost('openai', 3600, 6, 'en')).toMatch(/^About \$0\.\d+$/);
    expect(() => host.cost('anthropic', 60, 1, 'en')).toThrow('anthropic does not make captions here');
    const part = { from: 0, to: 30, seconds: 1, wav: new Uint8Array(44) };
    await expect(host.recognise('pexels', part, 0, undefined, 'en')).rejects.toThrow('pexels does not make captions here');
    expect(invoke).not.toHaveBeenCalled();
  });
});

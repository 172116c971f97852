import { describe, expect, test, vi } from 'vitest';
import { ProviderError } from '../../model/providers/errors';
import type { SoundPart } from '../../model/captions/soundParts';
import type { SoundEntry } from '../../model/plan/mediaPlan';
import { SpeechFailure } from '../voice/localVoice';
import { CaptionRunError, hearSound } from './autoCaptions';
import { captionsFailureText } from './failures';
import { createCaptionsService, LOCAL_ACCOUNT, LOCAL_COST, speechCommands, type CaptionsService, type Heard } from './speechClient';
import { translateCards } from './translate';
import { json, mediaSetup } from '../providers/media/testSetup';

const fps = { numerator: 30, denominator: 1 };
const part = (from: number, to: number): SoundPart => ({ from, to, seconds: (to - from) / 30, wav: new Uint8Array(44) });

function fakeService(answers: ((index: number) => Heard | Promise<Heard>)[]) {
  const finished: string[] = [];
  const service: CaptionsService = {
    accounts: async () => [],
    cost: () => '',
    async *parts(request) {
      for (const p of [part(0, 300), part(300, 600), part(900, 1200)].slice(0, answers.length)) {
        request.onMixed?.(p.to - p.from);
        yield p;
      }
    },
    recognise: async (_id, _part, index) => answers[index](index),
    finish: async (id) => void finished.push(id),
    pack: async () => ({ runtime: true, bytes: 1, held: 1, ready: true }),
    downloadPack: async () => {},
  };
  return { service, finished };
}

const plan = { segments: [] as SoundEntry[], spans: [{ from: 0, to: 600 }, { from: 900, to: 1200 }], seconds: 30, parts: 2 };
const runWith = (service: CaptionsService, signal = new AbortController().signal, onProgress = vi.fn()) =>
  hearSound({ service, fps, plan, account: LOCAL_ACCOUNT, language: 'en', media: {} as never, lookup: () => undefined, signal, onProgress });

describe('an automatic captions run', () => {
  test('every part is heard in turn, its words moved to sequence seconds, and the worker is let go', async () => {
    const { service, finished } = fakeService([
      () => ({ text: 'Hello, world.', words: [{ text: 'hello', start: 0.5, end: 1 }, { text: 'world', start: 1.2, end: 1.6 }] }),
      () => ({ text: '', words: [] }),
      () => ({ text: 'Bye', words: [{ text: 'bye', start: 0, end: 0.4 }] }),
    ]);
    const onProgress = vi.fn();
    const heard = await runWith(service, undefined, onProgress);
    expect(heard.words).toEqual([{ text: 'Hello,', start: 0.5, end: 1 }, { text: 'world.', start: 1.2, end: 1.6 }, { text: 'Bye', start: 30, end: 30.4 }]);
    expect(finished).toEqual(['local']);
    expect(onProgress.mock.calls[0][0]).toEqual({ stage: 'mixing', mixed: 0, heard: 0, total: 30 });
    expect(onProgress.mock.calls.some(([p]) => p.stage === 'listening')).toBe(true);
    expect(onProgress.mock.calls.at(-1)![0]).toMatchObject({ stage: 'mixing', heard: 30, mixed: 30 });
  });

  test('a recognition that fails half-way places nothing, still lets the worker go, and says nothing was added', async () => {
    const { service, finished } = fakeService([
      () => ({ text: 'one', words: [{ text: 'one', start: 0, end: 1 }] }),
      () => Promise.reject(new SpeechFailure({ code: 'ended', message: 'the speech worker ended' })),
    ]);
    const failure = await runWith(service).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(SpeechFailure);
    expect(finished).toEqual(['local']);
    expect(captionsFailureText(failure, 'This computer')).toMatch(/^Durira's speech worker stopped before it had heard all the sound: nothing was added\./);
  });

  test('text without word times stops the run in the account\'s name', async () => {
    const { service } = fakeService([() => ({ text: 'hello there', words: [] })]);
    await expect(hearSound({ service, fps, plan, account: { id: 'groq', title: 'Groq', connection: 'free-tier' }, language: 'en', media: {} as never,
      lookup: () => undefined, signal: new AbortController().signal })).rejects.toThrow('Groq sent the words without their times, so Durira could not place them');
  });

  test('no spans is no sound to caption', async () => {
    const { service } = fakeService([]);
    await expect(hearSound({ service, fps, plan: { ...plan, spans: [] }, account: LOCAL_ACCOUNT, language: 'en', media: {} as never, lookup: () => undefined,
      signal: new AbortController().signal })).rejects.toBeInstanceOf(CaptionRunError);
  });

  test('an abort during a recognition ends the run at once', async () => {
    const controller = new AbortController();
    const { service, finished } = fakeService([() => new Promise(() => controller.abort(new DOMException('stopped', 'AbortError')))]);
    const commands = speechCommands(vi.fn() as never, (() => new Promise(() => {})) as never);
    service.recognise = (_id, p, _i, signal) => {
      const waiting = commands.recognise(p.wav, signal, 'captions', 'en');
      controller.abort(new DOMException('stopped', 'AbortError'));
      return waiting;
    };
    await expect(runWith(service, controller.signal)).rejects.toMatchObject({ name: 'AbortError' });
    expect(finished).toEqual(['local']);
  });
});

describe('failure sentences', () => {
  test.each([
    [new SpeechFailure({ code: 'pack_missing', message: 'x' }), 'The pack for this language is not on this computer. Download it, then try again.'],
    [new SpeechFailure({ code: 'worker', message: 'the model file is broken' }), 'Captions on this computer failed: the model file is broken.'],
    [new ProviderError('groq', 'auth', 'groq: 401'), 'Groq refused the key. Check it in Accounts, or make a new one.'],
    [new ProviderError('groq', 'rate-limited', 'groq: slow down', { retryAfterMs: 40000 }), "That is more than Groq's limits allow just now. Try again in 40 seconds."],
    [new ProviderError('groq', 'network', 'groq: the connection to https://api.groq.com failed: reset'),
      'Durira could not reach Groq (the connection to https://api.groq.com failed: reset). Check the internet connection, then try again.'],
    [new ProviderError('groq', 'bad-request', 'groq: the audio is too long'), 'Groq could not take the sound: the audio is too long.'],
    [new Error('a clip\'s sound could not be mixed'), "The sound could not be prepared: a clip's sound could not be mixed."],
  ])('%s', (error, text) => {
    expect(captionsFailureText(error, 'Groq')).toBe(text);
  });
});

describe('translating cards', () => {
  const cards = [1, 2, 3].map((n) => ({ n, clipId: `c${n}`, text: `line ${n}` }));

  test('an answer with fewer lines than asked is asked once more; what is still missing comes back as null', async () => {
    const asked: string[] = [];
    const adapter = {
      complete: vi.fn(async ({ user }: { user: string }) => {
        asked.push(user);
        return asked.length === 1
          ? { value: { cards: [{ n: 1, text: 'uno' }, { n: 2, text: 'dos' }, { n: 2, text: 'dos' }] } }
          : { value: { cards: [{ n: 2, text: 'DOS' }] } };
      }),
    };
    const progress = vi.fn();
    const texts = await translateCards({ adapter: adapter as never, cards, languageName: 'Spanish', signal: new AbortController().signal, onProgress: progress });
    expect([...texts.entries()]).toEqual([[1, 'uno'], [2, 'DOS'], [3, null]]);
    expect(asked).toHaveLength(2);
    expect(asked[0]).toBe(asked[1]);
    expect(progress.mock.calls).toEqual([[1, 1]]);
    expect(adapter.complete.mock.calls[0][0]).toMatchObject({ schemaName: 'caption_translation', temperature: 0.2, stage: 'captions.translate' });
  });

  test('a complete answer is asked once, and an abort between requests stops the translation', async () => {
    const controller = new AbortController();
    const adapter = { complete: vi.fn(async () => { controller.abort(); return { value: { cards: cards.map((c) => ({ n: c.n, text: 'x' })) } }; }) };
    const many = Array.from({ length: 41 }, (_, i) => ({ n: i + 1, clipId: `c${i}`, text: 'hi' }));
    await expect(translateCards({ adapter: adapter as never, cards: many, languageName: 'French', signal: controller.signal }))
      .rejects.toThrow('The translation was stopped.');
    expect(adapter.complete).toHaveBeenCalledTimes(1);
  });
});

describe('caption accounts', () => {
  const commands = (runtime: boolean | Error) => ({
    ...speechCommands(vi.fn() as never, vi.fn() as never),
    status: async () => {
      if (runtime instanceof Error) throw runtime;
      return { runtime, bytes: 10, held: 0, ready: false };
    },
  });
  const contextWith = (keys: string[]) => () => ({ vault: { has: async (account: string) => keys.includes(account) } }) as never;

  test.each([
    ['the runtime and a Groq key', true, ['groq', 'gemini'], ['local', 'groq']],
    ['no runtime, an OpenAI key', false, ['openai'], ['openai']],
    ['a failing status counts as no runtime', new Error('no answer'), [], []],
  ])('%s', async (_name, runtime, keys, ids) => {
    const service = createCaptionsService(contextWith(keys), commands(runtime));
    expect((await service.accounts()).map((a) => a.id)).toEqual(ids);
  });

  test('the local account is free', () => {
    expect(createCaptionsService(contextWith([]), commands(true)).cost(LOCAL_ACCOUNT, 60, 1, 'en')).toBe(LOCAL_COST);
  });
});

describe('recognition through a provider', () => {
  test('Groq gets the part as a numbered WAV file, with whisper-large-v3 for a language other than English', async () => {
    const reply = () => json({ text: 'Hola.', duration: 2, words: [{ word: 'Hola.', start: 0.1, end: 0.6 }], segments: [] });
    const { context, sent } = mediaSetup([reply(), reply()]);
    const service = createCaptionsService(() => context, speechCommands(vi.fn() as never, vi.fn() as never));
    const heard = await service.recognise('groq', part(0, 60), 2, undefined, 'es');
    expect(heard).toEqual({ text: 'Hola.', words: [{ text: 'Hola.', start: 0.1, end: 0.6 }] });
    const form = sent[0].form!;
    expect([(form.get('file') as File).name, (form.get('file') as File).type, form.get('model'), form.get('language')])
      .toEqual(['durira-captions-3.wav', 'audio/wav', 'whisper-large-v3', 'es']);
    await service.recognise('groq', part(0, 60), 0, undefined, 'en');
    expect(sent[1].form!.get('model')).toBe('whisper-large-v3-turbo');
  });
});

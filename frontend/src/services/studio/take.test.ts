import { describe, expect, it, vi } from 'vitest';
import type { MediaRef } from '../../model/document/project';
import { partWav, readPartWav } from '../../model/captions/soundParts';
import { ProviderError } from '../../model/providers/errors';
import { writeWav } from '../../model/sound/wav';
import { NOT_WAV, NOT_PCM16, readTakeWav } from '../../model/studio/takeSound';
import type { ImportedFile, MadeWriter } from '../project/projectHost';
import type { MadeMediaProject } from '../media/madeMedia';
import { SpeechFailure, type LocalVoiceClient } from '../voice/localVoice';
import { failureWords } from './failureWords';
import { makeTake, NO_LOCAL_VOICES, NOT_KEPT, type MakeTakeRequest, type TakeStage } from './take';

const SCRIPT = 'a river carried one boat then past our old mill and one sleeping village';

/** Heard words one after the other, 0.4 s each. */
const timed = (text: string, from = 0) => text.split(' ').map((t, i) => ({ text: t, start: from + 0.4 * i, end: from + 0.4 * i + 0.35 }));

/** A stereo 16-bit WAV of `seconds` at `rate`: the first channel a ramp, the second silence. */
function stereoWav(seconds: number, rate: number): Uint8Array {
  const frames = Math.round(seconds * rate);
  const pcm = new Uint8Array(frames * 4);
  const view = new DataView(pcm.buffer);
  for (let i = 0; i < frames; i += 1) view.setInt16(4 * i, Math.round(((i % 100) / 100) * 16000), true);
  const wav = writeWav(pcm, rate);
  new DataView(wav.buffer).setUint16(22, 2, true);
  new DataView(wav.buffer).setUint16(32, 4, true);
  return wav;
}

const monoWav = (seconds: number, rate: number) => partWav(new Float32Array(Math.round(seconds * rate)).fill(0.25), rate);

/** A project that keeps what is written to it; `refuse` makes its import give nothing. */
function project(refuse = false) {
  const kept: { name: string; bytes: Uint8Array }[] = [];
  const discarded: string[] = [];
  const made: MadeMediaProject<MediaRef> = {
    host: {
      media: {
        async beginMade(name: string): Promise<MadeWriter> {
          let bytes = new Uint8Array(0);
          return {
            async write(position: number, piece: Uint8Array) {
              const next = new Uint8Array(Math.max(bytes.length, position + piece.length));
              next.set(bytes);
              next.set(piece, position);
              bytes = next;
            },
            async finish() {
              kept.push({ name, bytes });
              return { path: `media/${name}` } as ImportedFile;
            },
            async discard() {
              discarded.push(name);
            },
          } as MadeWriter;
        },
      },
    },
    async addImported(files) {
      if (refuse) return [];
      return files.map((f) => ({ kind: 'added', media: { id: `id-${kept.length}`, path: f.path, kind: 'audio', durationSeconds: null } }) as never);
    },
  };
  return { made, kept, discarded };
}

function localVoice(wav: Uint8Array, guessed: string[] = []) {
  const calls: string[] = [];
  const client = {
    speak: vi.fn(async (_request: unknown, onProgress?: (share: number) => void) => {
      calls.push('speak');
      onProgress?.(1);
      return { wav, seconds: 0, guessed };
    }),
    rest: vi.fn(async () => {
      calls.push('rest');
      throw new Error('resting failed');
    }),
  } as unknown as LocalVoiceClient;
  return { client, calls };
}

function hosts(heard: (index: number) => { text: string; words: { text: string; start: number; end: number }[] }, spoken: Uint8Array[] = []) {
  const parts: { seconds: number; wav: Uint8Array; from: number; to: number }[] = [];
  const finished: string[] = [];
  let asked = 0;
  const recognitionHost = {
    recognise: vi.fn(async (_account: string, part: { seconds: number; wav: Uint8Array; from: number; to: number }) => {
      parts.push(part);
      return heard(parts.length - 1);
    }),
    finish: vi.fn(async (account: string) => {
      finished.push(account);
      throw new Error('finishing failed');
    }),
  };
  const speak = vi.fn(async () => ({ audio: spoken[Math.min(asked++, spoken.length - 1)] }));
  return {
    recognitionHost: recognitionHost as unknown as MakeTakeRequest['recognitionHost'],
    studioHost: { speak } as unknown as MakeTakeRequest['studioHost'],
    recognise: recognitionHost.recognise, parts, finished, speak,
  };
}

function request({ studioHost, recognitionHost, ...fields }: Partial<MakeTakeRequest> & Pick<MakeTakeRequest, 'studioHost' | 'recognitionHost' | 'project' | 'voice'>): MakeTakeRequest {
  return { script: SCRIPT, hearing: 'local', fileName: 'Story voice.wav', studioHost, recognitionHost, ...fields } as MakeTakeRequest;
}

const all = () => ({ text: SCRIPT, words: timed(SCRIPT) });

describe('a take with a voice on this computer', () => {
  it('is spoken, heard at 16 kHz, judged and kept at its own rate, with the guessed words', async () => {
    const wav = monoWav(6, 24000);
    const { client, calls } = localVoice(wav, ['Zorblax']);
    const h = hosts(all);
    const p = project();
    const stages: TakeStage[] = [];
    const progress: number[] = [];
    const take = await makeTake(request({
      ...h, project: p.made, voice: { kind: 'local', voice: 'af_heart' }, localVoice: client, onStage: (s) => stages.push(s), onProgress: (s) => progress.push(s),
    }));
    expect(take).toMatchObject({ mediaId: 'id-1', verdict: 'good', heard: 1, tries: 1, cutSeconds: 0, guessed: ['Zorblax'], seconds: 6, expectedSeconds: 6 });
    expect(take.words).toEqual(timed(SCRIPT).map((w) => ({ word: w.text, start: w.start, end: w.end })));
    expect(stages).toEqual(['speaking', 'hearing', 'keeping']);
    expect(progress).toEqual([1]);
    expect(calls).toEqual(['speak', 'rest']);
    expect(h.parts).toHaveLength(1);
    expect(h.parts[0]).toMatchObject({ from: 0, to: 0, seconds: 6 });
    expect(readPartWav(h.parts[0].wav)).toMatchObject({ sampleRate: 16000, channels: 1 });
    expect(readTakeWav(h.parts[0].wav).samples.length).toBe(96000);
    expect(p.kept.map((k) => k.name)).toEqual(['Story voice.wav']);
    expect(readPartWav(p.kept[0].bytes)).toMatchObject({ sampleRate: 24000, channels: 1 });
    expect(h.finished).toEqual(['local']);
  });

  it('that fails the check is not made twice', async () => {
    const { client } = localVoice(monoWav(6, 24000));
    const h = hosts(() => ({ text: '', words: [] }));
    const take = await makeTake(request({ ...h, project: project().made, voice: { kind: 'local', voice: 'af_heart' }, localVoice: client }));
    expect([take.verdict, take.heard, take.tries]).toEqual(['missing-words', 0, 1]);
    expect(client.speak).toHaveBeenCalledTimes(1);
    expect(take.guessed).toBeUndefined();
  });

  it('without the local voices fails, and the hearing account is still finished', async () => {
    const h = hosts(all);
    await expect(makeTake(request({ ...h, project: project().made, voice: { kind: 'local', voice: 'af_heart' }, localVoice: null }))).rejects.toThrow(NO_LOCAL_VOICES);
    expect(h.finished).toEqual(['local']);
  });
});

describe('a take with an account\'s voice', () => {
  it('is heard from its first channel at 16 kHz and kept mono at 24 kHz', async () => {
    const h = hosts(all, [stereoWav(6, 24000)]);
    const p = project();
    const take = await makeTake(request({ ...h, project: p.made, voice: { kind: 'account', account: 'elevenlabs', voice: 'v1', wordsPerMinute: 140 }, hearing: 'groq' }));
    expect(h.speak).toHaveBeenCalledWith('elevenlabs', expect.objectContaining({ text: SCRIPT, voice: 'v1', stage: 'story.voice' }));
    expect(readTakeWav(h.parts[0].wav).samples.length).toBe(96000);
    const kept = readTakeWav(p.kept[0].bytes);
    expect([kept.rate, kept.samples.length]).toEqual([24000, 144000]);
    expect(readPartWav(p.kept[0].bytes).channels).toBe(1);
    expect(kept.samples[50]).toBeCloseTo(0.5 * (16000 / 32768), 3);
    // 14 words at 140 a minute.
    expect(take.expectedSeconds).toBeCloseTo(6, 9);
    expect(h.finished).toEqual(['groq']);
  });

  it.each([
    ['the second is good', [{ text: '', words: [] }, all()], 2, 'good'],
    ['neither is good and the second heard more', [{ text: '', words: [] }, { text: '', words: timed('a river carried') }], 2, 'missing-words'],
    ['neither is good and the first heard more', [{ text: '', words: timed('a river carried one boat') }, { text: '', words: timed('a river') }], 1, 'missing-words'],
  ])('that fails is made again, and when %s that one is kept', async (_, answers, keptTry, verdict) => {
    const h = hosts((i) => answers[i], [monoWav(6, 24000), monoWav(5, 24000)]);
    const stages: TakeStage[] = [];
    const take = await makeTake(request({ ...h, project: project().made, voice: { kind: 'account', account: 'gemini', voice: 'Kore' }, onStage: (s) => stages.push(s) }));
    expect(stages).toEqual(['speaking', 'hearing', 'again', 'speaking', 'hearing', 'keeping']);
    expect([take.tries, take.verdict, take.seconds]).toEqual([2, verdict, keptTry === 1 ? 6 : 5]);
  });

  it('has the stray words it added cut out of the kept sound and its words', async () => {
    const before = timed('a river carried one boat then past');
    const um = { text: 'um', start: 2.8, end: 3.1 };
    const after = timed('our old mill and one sleeping village', 3.2);
    const h = hosts(() => ({ text: '', words: [...before, um, ...after] }), [monoWav(6, 24000)]);
    const p = project();
    const take = await makeTake(request({ ...h, project: p.made, voice: { kind: 'account', account: 'gemini', voice: 'Kore' } }));
    expect(take.cutSeconds).toBeCloseTo(0.34, 9);
    expect(take.seconds).toBeCloseTo(6 - 0.34, 9);
    expect(readTakeWav(p.kept[0].bytes).samples.length).toBe(144000 - 8160);
    expect(take.words.map((w) => w.word)).not.toContain('um');
    expect(take.words[7]).toEqual({ word: 'our', start: 2.86, end: 3.21 });
  });
});

describe('a take that cannot be made', () => {
  const lying = () => {
    const wav = monoWav(1, 24000);
    new DataView(wav.buffer).setUint16(34, 24, true);
    return wav;
  };
  it.each([
    ['an answer that is not a WAV', new TextEncoder().encode('<html>Service unavailable</html>'), NOT_WAV],
    ['a WAV whose header says 24-bit', lying(), NOT_PCM16],
  ])('ends in its sentence for %s, nothing kept and the hearing finished', async (_, audio, message) => {
    const h = hosts(all, [audio]);
    const p = project();
    await expect(makeTake(request({ ...h, project: p.made, voice: { kind: 'account', account: 'gemini', voice: 'Kore' } }))).rejects.toThrow(message);
    expect(p.kept).toEqual([]);
    expect(h.recognise).not.toHaveBeenCalled();
    expect(h.finished).toEqual(['local']);
  });

  it('says so when the project keeps nothing', async () => {
    const h = hosts(all, [monoWav(6, 24000)]);
    await expect(makeTake(request({ ...h, project: project(true).made, voice: { kind: 'account', account: 'gemini', voice: 'Kore' } }))).rejects.toThrow(NOT_KEPT);
  });

  it('stops when asked to, and the hearing is finished', async () => {
    const stop = new AbortController();
    const h = hosts(() => {
      stop.abort(new DOMException('stopped', 'AbortError'));
      return all();
    }, [monoWav(6, 24000)]);
    const p = project();
    const error = await makeTake(request({ ...h, project: p.made, voice: { kind: 'account', account: 'gemini', voice: 'Kore' }, signal: stop.signal })).catch((e: unknown) => e);
    expect(failureWords(error)).toBe('Stopped.');
    expect(p.kept).toEqual([]);
    expect(h.finished).toEqual(['local']);
  });
});

describe('failure words', () => {
  const p = (kind: ConstructorParameters<typeof ProviderError>[1], message: string, provider = 'groq', retryAfterMs?: number) =>
    new ProviderError(provider, kind, `${provider}: ${message}`, retryAfterMs === undefined ? {} : { retryAfterMs });
  it.each([
    [p('no-key', 'no key'), 'There is no key for Groq any more. Connect the account again in Accounts.'],
    [p('auth', 'invalid api key (HTTP 401)'), 'Groq refused the key. Check it in Accounts, or make a new one.'],
    [p('billing', 'insufficient_quota (HTTP 402)'), "Groq says the account has no credit left, or has reached its spending limit. Add credit on Groq's site, then try again."],
    [p('rate-limited', 'slow down (HTTP 429)', 'groq', 7000), "That is more than Groq's limits allow just now. Try again in 7 seconds."],
    [p('rate-limited', 'slow down (HTTP 429)'), "That is more than Groq's limits allow just now. Try again in a little while."],
    [p('bad-request', 'the audio is too long (HTTP 400)'), 'Groq could not take the request: the audio is too long (HTTP 400).'],
    [p('unavailable', 'HTTP 503'), 'Groq is not answering properly just now. Try again in a little while.'],
    [p('refused', 'content_policy (HTTP 400)'), 'Groq refused the words it was given. Change them, or use another account.'],
    [p('network', 'the connection failed: refused', 'ollama'), 'Ollama is not running on this computer. Start it (Accounts says how), or choose another account to write with, then try again.'],
    [p('network', 'the connection failed: timed out'), 'Durira could not reach Groq (the connection failed: timed out). Check the internet connection, then try again.'],
    [p('malformed', 'returned non-JSON (begins: "<html>")'), 'Groq\'s answer could not be read (returned non-JSON (begins: "<html>")). Try again.'],
    [p('cancelled', 'the request was cancelled'), 'Stopped.'],
    [p('auth', 'no', 'nowhere'), 'nowhere refused the key. Check it in Accounts, or make a new one.'],
    [new SpeechFailure({ code: 'stopped', message: 'the speech worker has stopped' }), "Durira's speech worker stopped before it had heard the whole take. Try again, and if it stops again, use Save diagnostics in About Durira and send the file to support."],
    [new SpeechFailure({ code: 'ended', message: 'x' }), "Durira's speech worker stopped before it had heard the whole take. Try again, and if it stops again, use Save diagnostics in About Durira and send the file to support."],
    [new SpeechFailure({ code: 'pack_missing', message: 'x' }), 'The pack for this language is not on this computer. Download it, then try again.'],
    [new SpeechFailure({ code: 'worker', message: 'the speech worker stopped answering' }), 'Hearing the take on this computer failed: the speech worker stopped answering.'],
    [new DOMException('stopped', 'AbortError'), 'Stopped.'],
    [new Error(NOT_WAV), 'The voice did not come back as a WAV file.'],
    [new Error(''), 'Something went wrong.'],
  ])('%s reads as its sentence', (error, text) => {
    expect(failureWords(error)).toBe(text);
  });

  it('names the account of any other failure', () => {
    expect(failureWords(new Error(NOT_WAV), 'elevenlabs')).toBe('ElevenLabs failed: the voice did not come back as a WAV file.');
    expect(failureWords(new Error('the worker went away'), 'local')).toBe('This computer failed: the worker went away.');
  });
});

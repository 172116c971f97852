import { describe, expect, it } from 'vitest';
import { createLocalVoiceClient, decodeTake, SpeechFailure } from './localVoice';
import { KOKORO_VOICES, packOfferWords, sizeWords, voiceFailureWords } from './voices';

function answer(facts: string, wav: number[] = [82, 73, 70, 70]): Uint8Array {
  const json = new TextEncoder().encode(facts);
  const out = new Uint8Array(4 + json.length + wav.length);
  new DataView(out.buffer).setUint32(0, json.length, true);
  out.set(json, 4);
  out.set(wav, 4 + json.length);
  return out;
}

describe('the take answer', () => {
  it('gives the facts and a copy of the WAV bytes', () => {
    const bytes = answer('{"seconds":1.5,"guessed":["Zorblax",3,null]}');
    const take = decodeTake(bytes);
    expect(take).toEqual({ wav: new Uint8Array([82, 73, 70, 70]), seconds: 1.5, guessed: ['Zorblax'] });
    bytes[bytes.length - 1] = 0;
    expect(take.wav[3]).toBe(70);
    expect(decodeTake(answer('{"seconds":null}'))).toMatchObject({ seconds: 0, guessed: [] });
  });

  it('refuses an answer that is empty or cut short', () => {
    expect(() => decodeTake(new Uint8Array(3))).toThrow(new SpeechFailure({ code: 'worker', message: 'the take came back empty' }));
    const short = new Uint8Array(54);
    new DataView(short.buffer).setUint32(0, 100, true);
    expect(() => decodeTake(short)).toThrow('the take came back cut short');
    try {
      decodeTake(short);
    } catch (failure) {
      expect((failure as SpeechFailure).code).toBe('worker');
    }
  });
});

describe('the voice catalogue and its words', () => {
  it('lists the 28 voices in grade order, each described from its id', () => {
    expect(KOKORO_VOICES).toHaveLength(28);
    expect(new Set(KOKORO_VOICES.map((v) => v.id)).size).toBe(28);
    const detail = (id: string) => KOKORO_VOICES.find((v) => v.id === id)?.detail;
    expect(KOKORO_VOICES[0]).toMatchObject({ id: 'af_heart', name: 'Heart', detail: 'American · female · the clearest' });
    expect(detail('bm_george')).toBe('British · male · clear');
    expect(detail('am_adam')).toBe('American · male · rough');
    expect(detail('bf_emma')).toBe('British · female · very clear');
    expect(detail('bm_lewis')).toBe('British · male · fair');
  });

  it('writes pack sizes in powers of 1000', () => {
    expect(packOfferWords(350_000_000, 120_000_000)).toBe(
      'Voices on this computer need the voice pack, a 350 MB download. 120 MB of it is here from an earlier download.');
    expect(packOfferWords(350_000_000, 0)).toBe(
      'Voices on this computer need the voice pack, a 350 MB download, once. Then each voice speaks here, free, and nothing is sent anywhere.');
    expect([sizeWords(1_250_000_000), sizeWords(12), sizeWords(999_999), sizeWords(1_000_000)]).toEqual(['1.3 GB', '1 KB', '1000 KB', '1 MB']);
  });

  it('chooses the failure words by code', () => {
    expect(voiceFailureWords({ code: 'pack_missing', message: 'x' })).toBe('The voice pack is not on this computer. Download it, then try again.');
    expect(voiceFailureWords({ code: 'worker', message: '  kokoro could not say a piece of the text: bad ' }))
      .toBe('The voice could not be made on this computer: Kokoro could not say a piece of the text: bad.');
    expect(voiceFailureWords({ code: 'ipc', message: '' })).toBe('The voice could not be made on this computer: Something went wrong.');
    expect(voiceFailureWords(null, true)).toBe('Stopped: nothing was added.');
  });
});

describe('the local voice client', () => {
  type Call = [string, Record<string, unknown> | undefined];
  function client(answers: Record<string, (args: Record<string, unknown> | undefined) => Promise<unknown>>) {
    const calls: Call[] = [];
    const invoke = ((name: string, args?: Record<string, unknown>) => {
      calls.push([name, args]);
      return answers[name]?.(args) ?? Promise.resolve(null);
    }) as Parameters<typeof createLocalVoiceClient>[0];
    return { calls, voices: createLocalVoiceClient(invoke, () => ({ done: Promise.resolve(), stop() {} })) };
  }

  it('asks for a take at speed 1 unless told and reads the status', async () => {
    const { calls, voices } = client({
      voice_speak: () => Promise.resolve(answer('{"seconds":2,"guessed":[]}')),
      speech_status: () => Promise.resolve({ runtime: true, packBytes: 9, packHeld: 4, packReady: false }),
    });
    expect((await voices.speak({ text: 'Hi', voice: 'af_heart' })).seconds).toBe(2);
    expect(calls[0][1]).toMatchObject({ text: 'Hi', voice: 'af_heart', speed: 1 });
    expect(await voices.status()).toEqual({ runtime: true, bytes: 9, held: 4, ready: false });
    expect(calls[1]).toEqual(['speech_status', { pack: 'voice' }]);
  });

  it('stops a take with voice_end and rejects at once with the abort reason', async () => {
    const { calls, voices } = client({ voice_speak: () => new Promise(() => {}) });
    const controller = new AbortController();
    const take = voices.speak({ text: 'Hi', voice: 'af_heart' }, undefined, controller.signal);
    controller.abort(new Error('user stop'));
    await expect(take).rejects.toThrow('user stop');
    expect(calls.map(([name]) => name)).toEqual(['voice_speak', 'voice_end']);
    await expect(voices.speak({ text: 'Hi', voice: 'af_heart' }, undefined, controller.signal)).rejects.toThrow('user stop');
    expect(calls).toHaveLength(2);
  });

  it('keeps the code of a coded failure and calls anything else "ipc"', async () => {
    const { voices } = client({
      voice_speak: () => Promise.reject({ code: 'pack_missing', message: 'the voice pack has not been downloaded' }),
      voice_rest: () => Promise.reject('Durira did not answer'),
    });
    await expect(voices.speak({ text: 'Hi', voice: 'af_heart' })).rejects.toMatchObject({ name: 'SpeechFailure', code: 'pack_missing' });
    await expect(voices.rest()).rejects.toMatchObject({ code: 'ipc', message: 'Durira did not answer' });
  });

  it('stops a download with speech_stop_download and rethrows the abort reason', async () => {
    let refuse: (reason: unknown) => void = () => {};
    const { calls, voices } = client({ speech_download: () => new Promise((_, reject) => (refuse = reject)) });
    const controller = new AbortController();
    const download = voices.download(() => {}, controller.signal);
    controller.abort(new Error('stopped by hand'));
    refuse({ code: 'stopped', message: 'the download was stopped' });
    await expect(download).rejects.toThrow('stopped by hand');
    expect(calls.map(([name]) => name)).toEqual(['speech_download', 'speech_stop_download']);
  });
});

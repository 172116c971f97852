import { describe, expect, it } from 'vitest';
import { ProviderError } from '../../../model/providers/errors';
import { cutText, readWav, writeWav } from './speechText';
import { bytes, json, mediaSetup } from './testSetup';
import { GeminiTranscription, OpenAiTranscription } from './transcription';
import { AzureSpeechVoices, ElevenLabsVoices, GeminiVoices, voiceLocale } from './voices';

const failure = async (promise: Promise<unknown>) => {
  const error = await promise.then(
    () => null,
    (e: unknown) => e,
  );
  expect(error).toBeInstanceOf(ProviderError);
  return error as ProviderError;
};

const sentence = (n: number, length: number) => `${`Sentence ${n} `.padEnd(length - 1, 'x')}.`;
const pcm = (samples: number, value = 1) => new Uint8Array(samples * 2).fill(value);

describe('cutting a text into pieces', () => {
  it('cuts 7000 characters into three pieces at sentence ends, each within 3000', () => {
    const sentences = Array.from({ length: 14 }, (_, i) => sentence(i, 499));
    const pieces = cutText(sentences.join(' '), 3000);
    expect(pieces).toHaveLength(3);
    expect(pieces.every((p) => p.length <= 3000 && p.endsWith('.'))).toBe(true);
    expect(pieces.join(' ')).toBe(sentences.join(' '));
  });

  it('cuts a sentence longer than the limit between words', () => {
    const words = Array.from({ length: 700 }, (_, i) => `w${String(i).padStart(3, '0')}`);
    const text = `${words.join(' ')}.`;
    expect(text.length).toBe(3500);
    const pieces = cutText(text, 3000);
    expect(pieces.map((p) => p.length)).toEqual([2999, 500]);
    expect(pieces.join(' ')).toBe(text);
  });

  it.each([
    ['  ', 10, []],
    ['Short  and\n\tsweet. ', 100, ['Short and sweet.']],
    ['Is it? "Yes!" he said. And then', 12, ['Is it?', '"Yes!"', 'he said.', 'And then']],
  ])('cuts %j at %i into %j', (text, limit, pieces) => {
    expect(cutText(text, limit)).toEqual(pieces);
  });
});

describe('WAV files', () => {
  it('writes a 44-byte header that reads back', () => {
    const wav = writeWav(pcm(100), 24000);
    expect(wav.length).toBe(244);
    expect(String.fromCharCode(...wav.subarray(0, 4), ...wav.subarray(8, 12))).toBe('RIFFWAVE');
    const read = readWav(wav)!;
    expect([read.sampleRate, read.pcm.length]).toEqual([24000, 200]);
  });
});

describe('Azure Speech', () => {
  it('speaks each piece as SSML in the voice locale and joins the sound into one take', async () => {
    const { context, sent } = mediaSetup([bytes(pcm(24000), 'audio/x-wav'), bytes(pcm(12000), 'audio/x-wav')]);
    const text = `${sentence(1, 2000)} ${sentence(2, 2000)}`;
    const take = await new AzureSpeechVoices(context, 'westeurope').speak({ text, voice: "de-DE-Kat'ja & <Neural>" });
    expect(sent[0].url).toBe('https://westeurope.tts.speech.microsoft.com/cognitiveservices/v1');
    expect(sent[0].headers).toEqual({
      'ocp-apim-subscription-key': 'DURIRAKEY.azure-speech.DURIRAKEY',
      'content-type': 'application/ssml+xml',
      'x-microsoft-outputformat': 'raw-24khz-16bit-mono-pcm',
      'user-agent': 'Durira',
    });
    expect(sent[0].body).toBe(
      `<speak version='1.0' xml:lang='de-DE'><voice name='de-DE-Kat&apos;ja &amp; &lt;Neural&gt;'>${sentence(1, 2000)}</voice></speak>`,
    );
    expect([take.sampleRate, take.durationSeconds, take.audio.length]).toEqual([24000, 1.5, 44 + 72000]);
    expect(take.usage).toEqual({ requests: 2, characters: 4000 });
    expect(take.usd).toBeCloseTo((4000 / 1e6) * 16, 12);
  });

  it.each([
    ['en-GB-RyanNeural', 'en-GB'],
    ['fil-PH-AngeloNeural', 'fil-PH'],
    ['Custom Voice', 'en-US'],
  ])('takes the locale of %s as %s', (voice, locale) => {
    expect(voiceLocale(voice)).toBe(locale);
  });

  it('fails a region that is not one, an answer that is not sound, and a piece that fails, with no partial take', async () => {
    const { context, sent } = mediaSetup([
      { status: 200, body: '<html>sign in</html>', headers: { 'content-type': 'text/html; charset=utf-8' } },
      bytes(pcm(10)),
      json({ error: { code: 'Throttling', message: 'Too many requests' } }, 429),
    ]);
    const bad = await failure(new AzureSpeechVoices(context, 'West Europe').speak({ text: 'Hi.', voice: 'en-US-AvaNeural' }));
    expect([bad.kind, bad.message]).toEqual(['bad-request', 'azure-speech: not an Azure region: West Europe']);
    expect(sent).toHaveLength(0);
    const azure = new AzureSpeechVoices(context, 'eastus');
    expect((await failure(azure.speak({ text: 'Hi.', voice: 'en-US-AvaNeural' }))).message).toBe('azure-speech: expected audio, got text/html');
    const long = `${sentence(1, 2500)} ${sentence(2, 2500)}`;
    expect((await failure(azure.speak({ text: long, voice: 'en-US-AvaNeural' }))).kind).toBe('rate-limited');
    expect((await failure(azure.speak({ text: ' ', voice: 'en-US-AvaNeural' }))).message).toBe('azure-speech: there is no text to speak');
  });

  it('lists the neural voices that are not deprecated, sorted by locale name, gender and name', async () => {
    const { context, sent } = mediaSetup([
      json([
        { ShortName: 'en-US-GuyNeural', DisplayName: 'Guy', Locale: 'en-US', LocaleName: 'English (United States)', Gender: 'Male', VoiceType: 'Neural', Status: 'GA', WordsPerMinute: '150' },
        { ShortName: 'de-DE-KatjaNeural', DisplayName: 'Katja', Locale: 'de-DE', LocaleName: 'German (Germany)', Gender: 'Female', VoiceType: 'Neural', Status: 'GA', SecondaryLocaleList: ['de-DE', 'fr-FR'] },
        { ShortName: 'en-US-AvaNeural', DisplayName: 'Ava', Locale: 'en-US', LocaleName: 'English (United States)', Gender: 'Female', VoiceType: 'Neural', Status: 'GA' },
        { ShortName: 'en-US-Old', Locale: 'en-US', LocaleName: 'English (United States)', VoiceType: 'Neural', Status: 'Deprecated' },
        { ShortName: 'en-US-Std', Locale: 'en-US', LocaleName: 'English (United States)', VoiceType: 'Standard', Status: 'GA' },
        { DisplayName: 'No name', Locale: 'en-US', VoiceType: 'Neural' },
      ]),
    ]);
    const voices = await new AzureSpeechVoices(context, 'eastus').voices();
    expect(sent[0].url).toBe('https://eastus.tts.speech.microsoft.com/cognitiveservices/voices/list');
    expect(voices).toEqual([
      { id: 'en-US-AvaNeural', name: 'Ava', detail: 'Female · English (United States)', locales: ['en-US'] },
      { id: 'en-US-GuyNeural', name: 'Guy', detail: 'Male · English (United States)', locales: ['en-US'], wordsPerMinute: 150 },
      { id: 'de-DE-KatjaNeural', name: 'Katja', detail: 'Female · German (Germany)', locales: ['de-DE', 'fr-FR'] },
    ]);
  });
});

describe('ElevenLabs', () => {
  it('asks for 24 kHz PCM per piece with the model', async () => {
    const { context, sent } = mediaSetup([bytes(pcm(2400), 'audio/pcm')]);
    const take = await new ElevenLabsVoices(context).speak({ text: 'Hello there.', voice: 'voice/1', model: 'eleven_multilingual_v2' });
    expect(sent[0].url).toBe('https://api.elevenlabs.io/v1/text-to-speech/voice%2F1?output_format=pcm_24000');
    expect(sent[0].headers).toEqual({ 'xi-api-key': 'DURIRAKEY.elevenlabs.DURIRAKEY', 'content-type': 'application/json', accept: 'audio/pcm' });
    expect(JSON.parse(sent[0].body)).toEqual({ text: 'Hello there.', model_id: 'eleven_multilingual_v2' });
    expect(take.durationSeconds).toBeCloseTo(0.1, 9);
    expect(take.usd).toBeCloseTo((12 / 1e6) * 100, 12);
  });

  it('a quota answer on the second piece ends the take as billing, and nothing more is asked', async () => {
    const quota = json({ detail: { status: 'quota_exceeded', message: 'This request exceeds your quota of 10000. You have 12 credits remaining.' } }, 401);
    const { context, sent } = mediaSetup([bytes(pcm(100), 'audio/pcm'), quota]);
    const text = `${sentence(1, 2500)} ${sentence(2, 2500)} ${sentence(3, 2500)}`;
    const error = await failure(new ElevenLabsVoices(context).speak({ text, voice: 'v', model: 'eleven_v3' }));
    expect([error.kind, error.status]).toEqual(['billing', 401]);
    expect(error.message).toContain('quota_exceeded');
    expect(sent).toHaveLength(2);
  });

  it.each([
    [230, 3, 230],
    [600, 5, 500],
  ])('reads an account of %i voices in %i pages (%i voices)', async (total, pages, read) => {
    const replies = Array.from({ length: Math.ceil(total / 100) }, (_, page) => {
      const count = Math.min(100, total - page * 100);
      const voices = Array.from({ length: count }, (_, i) => ({ voice_id: `v${page * 100 + i}`, name: `Voice ${i}`, category: 'premade', labels: {} }));
      const more = (page + 1) * 100 < total;
      return json({ voices, has_more: more, next_page_token: more ? `t+${page + 1}` : null });
    });
    const { context, sent } = mediaSetup(replies);
    const voices = await new ElevenLabsVoices(context).voices();
    expect(voices).toHaveLength(read);
    expect(sent).toHaveLength(pages);
    expect(sent.map((s) => s.url).slice(0, 2)).toEqual([
      'https://api.elevenlabs.io/v2/voices?page_size=100',
      'https://api.elevenlabs.io/v2/voices?page_size=100&next_page_token=t%2B1',
    ]);
  });

  it('describes a voice by its labels, led by "Your own" for a clone', async () => {
    const { context } = mediaSetup([
      json({ voices: [{ voice_id: 'c1', category: 'cloned', labels: { gender: 'female', accent: 'british', use_case: 'narration' } }, { name: 'nameless' }], has_more: false }),
    ]);
    expect(await new ElevenLabsVoices(context).voices()).toEqual([{ id: 'c1', name: 'c1', detail: 'Your own · Female · British · Narration' }]);
  });

  it('clones a voice from a multipart form, refusing a blank name or no recording before sending', async () => {
    const { context, sent } = mediaSetup([json({ voice_id: 'new1', requires_verification: true })]);
    const eleven = new ElevenLabsVoices(context);
    const sample = { bytes: new Uint8Array([1, 2, 3]), mimeType: 'audio/wav', name: 'me.wav' };
    expect((await failure(eleven.clone({ name: '  ', samples: [sample] }))).message).toBe('elevenlabs: a cloned voice needs a name');
    expect((await failure(eleven.clone({ name: 'Me', samples: [] }))).message).toBe('elevenlabs: a cloned voice needs a recording of it');
    expect(sent).toHaveLength(0);
    const made = await eleven.clone({ name: ' Me ', samples: [sample], removeBackgroundNoise: true, description: 'calm' });
    expect(made).toEqual({ voiceId: 'new1', requiresVerification: true });
    expect(sent[0].url).toBe('https://api.elevenlabs.io/v1/voices/add');
    const form = sent[0].form!;
    expect([form.get('name'), form.get('remove_background_noise'), form.get('description')]).toEqual(['Me', 'true', 'calm']);
    const file = form.get('files') as File;
    expect([file.name, file.type, file.size]).toEqual(['me.wav', 'audio/wav', 3]);
  });
});

describe('Gemini voice', () => {
  const audio = (mimeType: string, data: Uint8Array) =>
    json({ candidates: [{ content: { parts: [{ inlineData: { mimeType, data: btoa(String.fromCharCode(...data)) } }] }, finishReason: 'STOP' }] });

  it.each([
    ['audio/L16;codec=pcm;rate=24000', pcm(240), 24000],
    ['audio/L16;codec=pcm', pcm(240), 24000],
    ['audio/L16;rate=16000', pcm(160), 16000],
    ['audio/wav', writeWav(pcm(441), 44100), 44100],
  ])('takes a reply of %s at its rate', async (type, data, rate) => {
    const { context, sent } = mediaSetup([audio(type, data)]);
    const take = await new GeminiVoices(context).speak({ text: 'Hello.', voice: 'Kore' });
    expect(JSON.parse(sent[0].body)).toEqual({
      contents: [{ role: 'user', parts: [{ text: 'Hello.' }] }],
      generationConfig: { responseModalities: ['AUDIO'], speechConfig: { voiceConfig: { prebuiltVoiceConfig: { voiceName: 'Kore' } } } },
    });
    expect(take.sampleRate).toBe(rate);
    expect(take.durationSeconds).toBeCloseTo(0.01, 9);
  });

  it('lists its 30 prebuilt voices and prices characters when no tokens were reported', async () => {
    const { context } = mediaSetup([audio('audio/L16;rate=24000', pcm(10))]);
    const gemini = new GeminiVoices(context);
    const voices = await gemini.voices();
    expect(voices).toHaveLength(30);
    expect(voices[3]).toEqual({ id: 'Kore', name: 'Kore', detail: 'Firm' });
    const take = await gemini.speak({ text: 'x'.repeat(1400), voice: 'Kore' });
    expect(take.usd).toBeCloseTo((350 * 0.5 + 3200 * 9) / 1e6, 12);
  });
});

describe('transcription', () => {
  const clip = (size: number) => new Uint8Array(size);

  it('OpenAI refuses a file over its limit before sending, naming both sizes', async () => {
    const { context, sent } = mediaSetup([]);
    const error = await failure(new OpenAiTranscription(context, 'openai').transcribe({ audio: clip(30000000), mimeType: 'audio/mpeg' }));
    expect([error.kind, error.message]).toEqual(['bad-request', 'openai: the audio is 28.6 MB; OpenAI takes at most 25 MB per file']);
    expect(sent).toHaveLength(0);
  });

  it('Groq sends a verbose form with word timings and bills a 4-second clip as 10 seconds', async () => {
    const { context, sent } = mediaSetup([
      json({
        text: ' Hello world.', language: 'en', duration: 4,
        words: [{ word: ' Hello', start: 0, end: 0.5 }, { word: 'world. ', start: 0.6, end: 1 }],
        segments: [{ text: ' Hello world.', start: 0, end: 1 }],
      }),
    ]);
    const result = await new OpenAiTranscription(context, 'groq').transcribe({ audio: clip(1000), mimeType: 'audio/wav', durationSeconds: 4, language: 'en' });
    expect(sent[0].url).toBe('https://api.groq.com/openai/v1/audio/transcriptions');
    expect(sent[0].headers).toEqual({ authorization: 'Bearer DURIRAKEY.groq.DURIRAKEY' });
    const form = sent[0].form!;
    expect([form.get('model'), form.get('response_format'), form.getAll('timestamp_granularities[]'), form.get('language')]).toEqual([
      'whisper-large-v3-turbo', 'verbose_json', ['word', 'segment'], 'en',
    ]);
    expect((form.get('file') as File).name).toBe('audio');
    expect(result.words).toEqual([{ text: 'Hello', start: 0, end: 0.5 }, { text: 'world.', start: 0.6, end: 1 }]);
    expect(result.usage).toEqual({ requests: 1, audioSeconds: 10 });
    expect(result.usd).toBeCloseTo((10 / 3600) * 0.04, 12);
    expect(result.wordTimings).toBe(true);
  });

  it('a profile without transcription and an answer without text fail', async () => {
    const { context } = mediaSetup([json({ segments: [] })]);
    expect((await failure(new OpenAiTranscription(context, 'mistral').transcribe({ audio: clip(1), mimeType: 'audio/wav' }))).message).toBe(
      'mistral: Mistral does not transcribe speech here',
    );
    expect((await failure(new OpenAiTranscription(context, 'openai').transcribe({ audio: clip(1), mimeType: 'audio/wav' }))).message).toBe(
      'openai: the transcription had no text',
    );
  });

  it('Gemini sends the audio inline with its prompt and schema, and times the text from the audio tokens', async () => {
    const reply = json({
      candidates: [{ content: { parts: [{ text: '{"text":"Guten Tag.","language":"de"}' }] }, finishReason: 'STOP' }],
      usageMetadata: { promptTokenCount: 400, candidatesTokenCount: 10, promptTokensDetails: [{ modality: 'AUDIO', tokenCount: 320 }] },
    });
    const { context, sent } = mediaSetup([reply]);
    const result = await new GeminiTranscription(context).transcribe({ audio: clip(3), mimeType: 'audio/wav', language: 'German' });
    const body = JSON.parse(sent[0].body);
    expect(body.contents[0].parts).toEqual([
      { inlineData: { mimeType: 'audio/wav', data: 'AAAA' } },
      { text: 'Transcribe this audio verbatim. The speech is in German. Reply with JSON: {"text": the transcript, "language": its ISO 639-1 code}.' },
    ]);
    expect(body.generationConfig).toMatchObject({ responseMimeType: 'application/json', maxOutputTokens: 16000, thinkingConfig: { thinkingBudget: 0 } });
    expect(result).toMatchObject({ text: 'Guten Tag.', language: 'de', durationSeconds: 10, words: [], segments: [{ text: 'Guten Tag.', start: 0, end: 10 }], wordTimings: false });
  });

  it('Gemini refuses audio too large to send inline, and a reply without a transcript', async () => {
    const { context, sent } = mediaSetup([json({ candidates: [{ content: { parts: [{ text: 'sorry' }] }, finishReason: 'STOP' }] })]);
    const gemini = new GeminiTranscription(context);
    const big = await failure(gemini.transcribe({ audio: clip(14942209), mimeType: 'audio/wav' }));
    expect(big.message).toBe('gemini: the audio is too large to send inline (Gemini takes 20 MB a request); use a shorter clip');
    expect(sent).toHaveLength(0);
    const none = await failure(gemini.transcribe({ audio: clip(3), mimeType: 'audio/wav' }));
    expect([none.kind, none.message]).toEqual(['malformed', 'gemini: the transcription was not usable JSON (STOP)']);
  });
});

import { describe, expect, it } from 'vitest';
import { providerDescriptor } from './catalogue';
import { capabilityWords, CONNECTION_SETTINGS, freeTierText, keyPageText, PLANNED_RUNS, readSettings, settingStorageKey } from './connections';

describe('connection settings', () => {
  it('are stored under their own keys', () => {
    expect(CONNECTION_SETTINGS.map(settingStorageKey)).toEqual(['durira:cloudflare-account-id', 'durira:azure-speech-region']);
  });

  it.each([
    ['cloudflare', { accountId: '  0123456789ABCDEF0123456789abcdef \n' }, { accountId: '0123456789abcdef0123456789abcdef' }, undefined],
    ['cloudflare', { accountId: '0123456789abcdef0123456789abcde' }, {}, 'account ID'],
    ['cloudflare', { accountId: '0123456789abcdef0123456789abcdeg' }, {}, 'account ID'],
    ['cloudflare', {}, {}, 'account ID'],
    ['azure-speech', { region: ' West Europe ' }, { region: 'westeurope' }, undefined],
    ['azure-speech', { region: 'us-gov-virginia' }, { region: 'us-gov-virginia' }, undefined],
    ['azure-speech', { region: '1eastus' }, {}, 'region'],
    ['azure-speech', { region: 'e2' }, {}, 'region'],
    ['groq', {}, {}, undefined],
  ])('%s with %j reads %j (missing: %s)', (provider, typed, values, missing) => {
    const read = readSettings(provider, typed);
    expect(read.values).toEqual(values);
    expect(read.missing?.words).toBe(missing);
  });
});

describe('what a card says', () => {
  it.each([
    ['azure-speech', 'Free tier: 20 requests a minute, 500,000 characters a month, at most 3,000 characters a request.'],
    [
      'groq',
      'Free tier for writing: 30 requests a minute and 1,000 a day, 8,000 tokens a minute and 200,000 a day. Free tier for captions: 20 requests a minute and 2,000 a day, 2 hours of audio an hour and 8 hours a day.',
    ],
    ['mistral', 'Free tier: 2 requests a minute, 1 billion tokens a month.'],
    ['cloudflare', 'Free tier: 10,000 neurons a day, 720 requests a minute.'],
    ['gemini', "Google Gemini does not publish its free tier's limits: they show in your account."],
  ])('%s: %s', (id, text) => {
    expect(freeTierText(providerDescriptor(id))).toBe(text);
  });

  it.each([
    ['gemini', 'Writing, pictures, voices and captions'],
    ['openai', 'Writing, pictures and captions'],
    ['pexels', 'Stock video'],
  ])('%s can do: %s', (id, words) => {
    expect(capabilityWords(providerDescriptor(id))).toBe(words);
  });

  it('shows a key page by host and path, with the fragment the portal needs', () => {
    expect(keyPageText('https://portal.azure.com/#create/Microsoft.CognitiveServicesSpeechServices')).toBe(
      'portal.azure.com/#create/Microsoft.CognitiveServicesSpeechServices',
    );
    expect(keyPageText('https://console.groq.com/keys')).toBe('console.groq.com/keys');
  });

  it('plans runs with tokens at one per 3 characters', () => {
    expect(PLANNED_RUNS.map((run) => [run.label, run.usage])).toEqual([
      ["A 10-scene story's script", { requests: 2, inputTokens: 2520, outputTokens: 2815 }],
      ['A one-minute whiteboard plan', { requests: 3, inputTokens: 8096, outputTokens: 33500 }],
      ['Ten pictures', { requests: 10, images: 10, megapixels: 10.48576 }],
      ['A minute of voice', { requests: 1, characters: 828 }],
      ['Ten minutes of captions', { requests: 1, audioSeconds: 600 }],
      ["A 10-scene story's footage", { requests: 20 }],
    ]);
  });
});

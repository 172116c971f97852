import { describe, expect, it } from 'vitest';
import { providerDescriptor } from '../../model/providers/catalogue';
import { testWords, waitWords, type TestOutcome } from '../../model/providers/testOutcome';
import { INTERACTIVE_LONGEST_WAIT_MS } from './broker';
import { ProviderContext } from './context';
import { PROVIDER_TESTS, testExtras, testProvider } from './keyTest';
import { FakeClock, MemoryVault, recordedFetch, type Reply } from './testing';

const ALL = Object.keys(PROVIDER_TESTS);

function setup(replies: Reply[], clock = new FakeClock()) {
  const { fetch, sent } = recordedFetch(replies);
  const logs: [string, string, Record<string, unknown>][] = [];
  const context = new ProviderContext({ vault: new MemoryVault(ALL), fetch, clock, logger: (...line) => logs.push(line), longestWaitMs: INTERACTIVE_LONGEST_WAIT_MS });
  return { context, sent, logs, clock };
}

const json = (value: unknown, status = 200, headers: Record<string, string> = {}): Reply => ({
  status, body: JSON.stringify(value), headers: { 'content-type': 'application/json', ...headers },
});

const SETTINGS = { accountId: ' 0123456789ABCDEF0123456789abcdef ', region: 'West Europe ' };

async function words(provider: string, reply: Reply) {
  const { context, sent } = setup([reply]);
  const outcome = await testProvider(context, provider, { settings: SETTINGS });
  return { ...testWords(outcome, providerDescriptor(provider), testExtras(provider)), outcome, sent };
}

describe('the Test requests', () => {
  it.each([
    ['gemini', 'https://generativelanguage.googleapis.com/v1beta/models?pageSize=1', { 'x-goog-api-key': 'DURIRAKEY.gemini.DURIRAKEY' }],
    ['groq', 'https://api.groq.com/openai/v1/models', { authorization: 'Bearer DURIRAKEY.groq.DURIRAKEY' }],
    ['cloudflare', 'https://api.cloudflare.com/client/v4/accounts/0123456789abcdef0123456789abcdef/ai/models/search?per_page=1', { authorization: 'Bearer DURIRAKEY.cloudflare.DURIRAKEY' }],
    ['pexels', 'https://api.pexels.com/videos/search?query=nature&per_page=1', { authorization: 'DURIRAKEY.pexels.DURIRAKEY' }],
    ['pixabay', 'https://pixabay.com/api/videos/?key=DURIRAKEY.pixabay.DURIRAKEY&q=nature&per_page=3', {}],
    ['azure-speech', 'https://westeurope.tts.speech.microsoft.com/cognitiveservices/voices/list', { 'ocp-apim-subscription-key': 'DURIRAKEY.azure-speech.DURIRAKEY' }],
    ['anthropic', 'https://api.anthropic.com/v1/models?limit=1', { 'x-api-key': 'DURIRAKEY.anthropic.DURIRAKEY' }],
    ['bfl', 'https://api.bfl.ai/v1/credits', { 'x-key': 'DURIRAKEY.bfl.DURIRAKEY' }],
    ['fal', 'https://queue.fal.run/fal-ai/flux/requests/00000000-0000-4000-8000-000000000000/status', { authorization: 'Key DURIRAKEY.fal.DURIRAKEY' }],
    ['elevenlabs', 'https://api.elevenlabs.io/v2/voices?page_size=1&include_total_count=false', { 'xi-api-key': 'DURIRAKEY.elevenlabs.DURIRAKEY' }],
    ['ollama', 'http://localhost:11434/v1/models', {}],
    ['llamacpp', 'http://localhost:8080/v1/models', {}],
  ])('%s asks GET %s with its key header', async (provider, url, headers) => {
    const { sent } = await words(provider, json({}));
    expect([sent[0].method, sent[0].url]).toEqual(['GET', url]);
    expect(sent[0].headers).toMatchObject(headers);
  });
});

describe('reading the answers', () => {
  it.each<[string, Reply, string, string]>([
    ['openrouter', json({ data: { limit: 10, limit_remaining: -1, free_model_daily_requests: { remaining: 45, limit: 50 } } }), 'Works',
      "OpenRouter accepted the key. 45 of today's 50 free requests are left. $0 of the key's $10.00 limit is left."],
    ['openrouter', json({ error: 'x' }), 'Did not work: OpenRouter answered with an error', 'OpenRouter answered HTTP 200: “no key data”'],
    ['cloudflare', json({ success: false, errors: [{ code: 10000, message: 'Authentication error' }] }, 404), 'Did not work: the account ID was not found',
      'Cloudflare Workers AI does not know this account ID. Copy it again from your Cloudflare Workers AI dashboard.'],
    ['cloudflare', json({ success: false, errors: [{ message: 'no access' }] }), 'Did not work: Cloudflare Workers AI answered with an error', 'Cloudflare Workers AI answered HTTP 200: “no access”'],
    ['cloudflare', json({ errors: [{ message: 'Invalid API Token' }] }, 401), 'Did not work: the key was refused',
      'Cloudflare Workers AI refused the key. Check that it was copied whole, and that it can use Workers AI on this account ID, or make a new one.'],
    ['pexels', json({ videos: [] }, 200, { 'x-ratelimit-remaining': '19990', 'x-ratelimit-limit': '20000' }), 'Works',
      "Pexels accepted the key. 19,990 of this month's 20,000 requests are left."],
    ['pixabay', { status: 400, body: '[ERROR 400] Invalid or missing API key ([key]).', headers: { 'content-type': 'text/html' } }, 'Did not work: the key was refused',
      'Pixabay refused the key. Check that it was copied whole, or make a new one.'],
    ['deepseek', json({ is_available: false, balance_infos: [] }), 'Did not work: no credit left',
      "DeepSeek says the account has no credit left, or has reached its spending limit. Add credit on DeepSeek's site, then test again."],
    ['deepseek', json({ is_available: true, balance_infos: [{ currency: 'CNY', total_balance: '110.00' }, { currency: 'USD', total_balance: '5.00' }] }), 'Works',
      'DeepSeek accepted the key. Its balance is 110.00 CNY and 5.00 USD.'],
    ['openai', json({ error: { message: 'You have insufficient permissions for this operation. Missing scopes: api.model.read.', type: 'invalid_request_error', code: 'missing_scope' } }, 403),
      'Did not work: the key lacks a permission',
      "OpenAI knows the key, but it lacks a permission Durira needs. On OpenAI's API keys page, give the key All permissions, or Read for Models and Write for Model capabilities."],
    ['openai', json({ data: [] }), 'Works', 'OpenAI accepted the key. Whether the account has credit shows on its first run.'],
    ['anthropic', json({ type: 'error', error: { type: 'invalid_request_error', message: 'Your credit balance is too low to access the Anthropic API.' } }, 400), 'Did not work: no credit left',
      "Anthropic Claude says the account has no credit left, or has reached its spending limit. Add credit on Anthropic Claude's site, then test again."],
    ['gemini', json({ error: { code: 400, message: 'User location is not supported for the API use.', status: 'FAILED_PRECONDITION' } }, 400), 'Did not work: not offered in this country',
      'Google Gemini says it does not serve this country or region: “FAILED_PRECONDITION: User location is not supported for the API use.”'],
    ['groq', { status: 200, body: '<html><body>Sign in to the hotel network</body></html>', headers: { 'content-type': 'text/html' } }, 'Did not work: the answer was not Groq\'s',
      'The answer did not come from Groq. If this network asks you to sign in on a web page first, do that, then test again.'],
    ['mistral', json({ message: 'Service unavailable' }, 503), 'Did not work: Mistral is having trouble', 'Mistral could not answer just now (HTTP 503). Try again later.'],
    ['together', json({ error: { message: 'Too many requests' } }, 429, { 'retry-after': '120' }), 'Did not work: too many requests, try again in 2 minutes',
      'Together AI says there have been too many requests. Try again in 2 minutes.'],
    ['bfl', json({ detail: 'Invalid API key format' }, 422), 'Did not work: the key was refused', 'Black Forest Labs says this is not one of its keys. Copy the key again, whole, and paste it.'],
    ['bfl', json({ credits: 250 }), 'Works', 'Black Forest Labs accepted the key. It has 250 credits, about $2.50.'],
    ['bfl', json({ credits: 0 }), 'Did not work: no credit left',
      "Black Forest Labs says the account has no credit left, or has reached its spending limit. Add credit on Black Forest Labs's site, then test again."],
    ['replicate', json({ detail: 'Request was throttled. Expected available in 7 seconds.' }, 429), 'Did not work: too many requests, try again in 7 seconds',
      'Replicate says there have been too many requests. Try again in 7 seconds.'],
    ['replicate', json({ username: 'ana', type: 'user' }), 'Works', 'Replicate accepted the key. The account is ana. Whether the account has credit shows on its first run.'],
    ['fal', json({ status: 'NOT_FOUND', detail: 'Request not found' }, 404), 'Works', 'fal accepted the key. Whether the account has credit shows on its first run.'],
    ['elevenlabs', json({ detail: { status: 'missing_permissions', message: 'The API key you used is missing the permission voices_read' } }, 401),
      'Did not work: the key lacks a permission',
      "ElevenLabs knows the key, but it lacks a permission Durira needs. On ElevenLabs' API keys page, turn on Text to Speech and Voices (read) for it."],
    ['ollama', json({ object: 'list', data: [{ id: 'llama3.2:3b', object: 'model' }] }), 'Did not work: qwen3:4b is not on it yet',
      'Ollama is running, but qwen3:4b is not on it yet. In a terminal, run: ollama pull qwen3:4b'],
    ['ollama', json({ object: 'list', data: [{ id: 'qwen3:4b' }] }), 'Works', 'Ollama is running on this computer. qwen3:4b is ready.'],
    ['llamacpp', json({ error: { code: 503, message: 'Loading model', type: 'unavailable_error' } }, 503), 'Did not work: still loading its model',
      'llama.cpp is still loading its model. Test again in a moment.'],
    ['llamacpp', json({ object: 'list', data: [{ id: '/models/Qwen3-4B-Q4_K_M.gguf' }] }), 'Works', 'llama.cpp is running on this computer. It serves Qwen3-4B-Q4_K_M.gguf.'],
  ])('%s answering %j: %s', async (provider, reply, state, sentence) => {
    const said = await words(provider, reply);
    expect([said.state, said.sentence]).toEqual([state, sentence]);
  });

  it('cuts a failure message over 200 characters to 199 and "…"', async () => {
    const said = await words('mistral', json({ message: 'm'.repeat(250) }, 400));
    expect(said.outcome).toMatchObject({ result: 'failed', reason: 'answer' });
    expect(said.sentence).toBe(`Mistral answered HTTP 400: “${'m'.repeat(199)}…”`);
  });
});

describe('outcomes before and around the request', () => {
  it('a Cloudflare account ID of 31 digits and an Azure region that is not one are incomplete before any request', async () => {
    const { context, sent } = setup([]);
    const cloudflare = await testProvider(context, 'cloudflare', { settings: { accountId: '0'.repeat(31) } });
    const azure = await testProvider(context, 'azure-speech', { settings: { region: 'e' } });
    expect([cloudflare, azure]).toEqual([
      { result: 'incomplete', setting: 'account ID' },
      { result: 'incomplete', setting: 'region' },
    ]);
    expect(testWords(cloudflare, providerDescriptor('cloudflare'))).toEqual({
      state: 'Did not work: the account ID is missing', sentence: 'Enter the account ID first.', works: false,
    });
    expect(sent).toHaveLength(0);
  });

  it('a provider without a saved key is no-key, and one without a Test is a programming error', async () => {
    const { fetch, sent } = recordedFetch([]);
    const context = new ProviderContext({ vault: new MemoryVault([]), fetch, clock: new FakeClock() });
    const outcome = await testProvider(context, 'groq');
    expect(testWords(outcome, providerDescriptor('groq')).sentence).toBe('No key is saved for Groq. Paste one, then Save.');
    expect(sent).toHaveLength(0);
    await expect(testProvider(context, 'nobody')).rejects.toThrow('Durira has no Test for nobody');
  });

  it('a local server that is not running: nothing answered at its address', async () => {
    const fetchFails = new ProviderContext({
      vault: new MemoryVault(),
      clock: new FakeClock(),
      fetch: async () => {
        throw new TypeError('Durira could not connect to http://localhost:11434: connection refused');
      },
    });
    const outcome = await testProvider(fetchFails, 'ollama');
    expect(outcome).toEqual({ result: 'unreachable', message: 'the connection failed: Durira could not connect to http://localhost:11434: connection refused' });
    expect(testWords(outcome, providerDescriptor('ollama'), testExtras('ollama'))).toEqual({
      state: 'Did not work: could not reach Ollama', sentence: 'Nothing answered at localhost:11434. Start Ollama, then test again.', works: false,
    });
  });

  it('a Test held back by a full minute window names the wait and does not cool the provider off further', async () => {
    const clock = new FakeClock();
    const { context, sent, logs } = setup([], clock);
    const groq = providerDescriptor('groq');
    context.limiter.record('groq', groq.ceilings, 'llm', { requests: 30 });
    clock.time += 20000;
    const outcome = await testProvider(context, 'groq');
    expect(outcome).toEqual({ result: 'rate-limited', heldBack: true, waitMs: 40000 });
    expect(testWords(outcome, groq)).toEqual({
      state: 'Did not work: too many requests, try again in 40 seconds',
      sentence: "Durira held the Test back, to stay inside Groq's limits. Try again in 40 seconds.",
      works: false,
    });
    expect(sent).toHaveLength(0);
    clock.time += 40000;
    expect(context.limiter.entries('groq').some((e) => e.at > clock.time - 60000)).toBe(false);
    expect(logs.at(-1)).toEqual(['warn', 'PROVIDER_TEST', { provider: 'groq', result: 'rate-limited', status: null }]);
  });

  it('a rate-limited answer cools the provider off for its wait', async () => {
    const clock = new FakeClock();
    const { context } = setup([json({ error: { message: 'slow down' } }, 429, { 'retry-after': '30' })], clock);
    await testProvider(context, 'mistral');
    const next = await testProvider(context, 'mistral');
    expect(next).toEqual({ result: 'rate-limited', heldBack: true, waitMs: 30000 });
  });

  it('an aborted Test is cancelled', async () => {
    const { context } = setup([json({})]);
    const controller = new AbortController();
    controller.abort();
    const outcome: TestOutcome = await testProvider(context, 'groq', { signal: controller.signal });
    expect(testWords(outcome, providerDescriptor('groq'))).toMatchObject({ state: 'Did not work: the Test was stopped', sentence: 'The Test was stopped before it finished.' });
  });
});

describe('wait words', () => {
  it.each([
    [0, '1 second'],
    [1200, '2 seconds'],
    [89000, '89 seconds'],
    [89001, '2 minutes'],
    [90000, '2 minutes'],
    [120000, '2 minutes'],
    [130000, '3 minutes'],
    [89 * 60000, '89 minutes'],
    [89 * 60000 + 1, '2 hours'],
    [6 * 3600000, '6 hours'],
    [6 * 3600000 + 1000, '7 hours'],
    [48 * 3600000, '2 days'],
    [50 * 3600000, '3 days'],
  ])('%i ms reads %s', (ms, text) => {
    expect(waitWords(ms)).toBe(text);
  });
});

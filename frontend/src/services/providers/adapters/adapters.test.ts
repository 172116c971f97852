import { describe, expect, it } from 'vitest';
import { ProviderContext } from '../context';
import { estimateCost } from '../estimate';
import type { TextRequest } from '../jsonCall';
import { FakeClock, MemoryVault, recordedFetch, type Reply } from '../testing';
import { AnthropicAdapter } from './anthropic';
import { GeminiAdapter } from './gemini';
import { openAiCompatible } from './openaiCompatible';

const SCHEMA = { type: 'object', properties: { scenes: { type: 'array', minItems: 1 } } };
const REQUEST: TextRequest = {
  system: 'Plan the scenes.',
  user: 'A film about bees.',
  jsonSchema: SCHEMA,
  schemaName: 'scene plan (draft)',
  temperature: 0.7,
  maxTokens: 2000,
};
const ACCOUNTS = ['anthropic', 'gemini', 'openai', 'deepseek', 'groq', 'openrouter', 'mistral', 'together'];

function setup(replies: (Reply | ((sent: import('../testing').Sent) => Reply))[], clock = new FakeClock()) {
  const { fetch, sent } = recordedFetch(replies);
  const logs: [string, string, Record<string, unknown>][] = [];
  const vault = new MemoryVault(ACCOUNTS);
  const context = new ProviderContext({ vault, fetch, clock, logger: (level, event, details) => logs.push([level, event, details]) });
  return { context, sent, logs, vault, events: () => logs.map(([, event]) => event) };
}

const json = (value: unknown): Reply => ({ body: JSON.stringify(value) });
const chat = (content: string, finish = 'stop', usage: Record<string, unknown> = { prompt_tokens: 100, completion_tokens: 20 }) =>
  json({ choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: finish }], usage });

const JSON_SCHEMA_FORMAT =
  '"response_format":{"type":"json_schema","json_schema":{"name":"scene_plan__draft_","schema":{"type":"object","properties":{"scenes":{"type":"array","minItems":1}}},"strict":false}}';
const MESSAGES = '"messages":[{"role":"system","content":"Plan the scenes."},{"role":"user","content":"A film about bees."}]';

describe('chat-completions profiles', () => {
  it.each([
    [
      'mistral', 'https://api.mistral.ai/v1/chat/completions', { authorization: 'Bearer DURIRAKEY.mistral.DURIRAKEY' },
      `{"model":"mistral-small-latest",${MESSAGES},"max_tokens":2000,"temperature":0.7,${JSON_SCHEMA_FORMAT}}`,
    ],
    [
      'deepseek', 'https://api.deepseek.com/chat/completions', { authorization: 'Bearer DURIRAKEY.deepseek.DURIRAKEY' },
      '{"model":"deepseek-flash","messages":[{"role":"system","content":"Plan the scenes.\\n\\nReply with JSON only."},{"role":"user","content":"A film about bees."}],"max_tokens":2000,"temperature":0.7,"response_format":{"type":"json_object"}}',
    ],
    [
      'openai', 'https://api.openai.com/v1/chat/completions', { authorization: 'Bearer DURIRAKEY.openai.DURIRAKEY' },
      `{"model":"gpt-5.4-mini",${MESSAGES},"max_completion_tokens":10000,"reasoning_effort":"medium",${JSON_SCHEMA_FORMAT}}`,
    ],
    [
      'groq', 'https://api.groq.com/openai/v1/chat/completions', { authorization: 'Bearer DURIRAKEY.groq.DURIRAKEY' },
      `{"model":"openai/gpt-oss-120b",${MESSAGES},"max_completion_tokens":7988,"temperature":0.7,"reasoning_effort":"medium",${JSON_SCHEMA_FORMAT}}`,
    ],
    [
      'openrouter', 'https://openrouter.ai/api/v1/chat/completions', { authorization: 'Bearer DURIRAKEY.openrouter.DURIRAKEY', 'x-title': 'Durira' },
      `{"model":"openai/gpt-oss-120b:free",${MESSAGES},"max_tokens":10000,"temperature":0.7,"reasoning_effort":"medium",${JSON_SCHEMA_FORMAT}}`,
    ],
    [
      'together', 'https://api.together.xyz/v1/chat/completions', { authorization: 'Bearer DURIRAKEY.together.DURIRAKEY' },
      `{"model":"openai/gpt-oss-120b",${MESSAGES},"max_tokens":10000,"temperature":0.7,"reasoning_effort":"medium",${JSON_SCHEMA_FORMAT}}`,
    ],
    [
      'ollama', 'http://localhost:11434/v1/chat/completions', {},
      `{"model":"qwen3:4b",${MESSAGES},"max_tokens":10000,"temperature":0.7,"reasoning_effort":"medium",${JSON_SCHEMA_FORMAT}}`,
    ],
    [
      'llamacpp', 'http://localhost:8080/v1/chat/completions', {},
      `{"model":"qwen3-4b",${MESSAGES},"max_tokens":10000,"temperature":0.7,"reasoning_effort":"medium",${JSON_SCHEMA_FORMAT}}`,
    ],
  ])('%s sends its body byte for byte', async (id, url, keyHeaders, body) => {
    const { context, sent } = setup([chat('{"scenes":[]}')]);
    const result = await openAiCompatible(context, id).complete(REQUEST);
    expect(result.value).toEqual({ scenes: [] });
    expect(sent[0].url).toBe(url);
    expect(sent[0].method).toBe('POST');
    expect(sent[0].headers).toEqual({ 'content-type': 'application/json', ...keyHeaders });
    expect(sent[0].body).toBe(body);
  });

  it('lowers a Groq cap to the minute token window less the prompt, down to a floor of 1024', () => {
    const { context, logs } = setup([]);
    const groq = openAiCompatible(context, 'groq');
    const ask = (chars: number) =>
      groq.buildBody({ system: 'x'.repeat(chars / 2), user: 'y'.repeat(chars / 2), model: 'llama-3.3-70b-versatile', maxTokens: 16000 });
    expect(ask(12000).max_completion_tokens).toBe(4000);
    expect(ask(30000).max_completion_tokens).toBe(1024);
    expect(logs[0]).toEqual([
      'warn', 'LLM_BUDGET_CLAMPED',
      { provider: 'groq', model: 'llama-3.3-70b-versatile', asked: 16000, sent: 4000, note: 'the free tier allows 8000 tokens a minute, prompt included' },
    ]);
  });

  it('ignores an effort that is not a level, and sends pictures as data addresses', () => {
    const { context, logs } = setup([]);
    const body = openAiCompatible(context, 'openai').buildBody({ ...REQUEST, effort: 'extreme', images: [new Uint8Array([137, 80, 78, 71])] });
    expect(body.reasoning_effort).toBeUndefined();
    expect(body.max_completion_tokens).toBe(4048);
    expect(logs[0]).toEqual(['warn', 'LLM_EFFORT_IGNORED', { provider: 'openai', effort: 'extreme', note: 'not one of low, medium, high, xhigh, max' }]);
    expect((body.messages as { content: unknown }[])[1].content).toEqual([
      { type: 'image_url', image_url: { url: 'data:image/png;base64,iVBORw==' } },
      { type: 'text', text: 'A film about bees.' },
    ]);
  });

  it('records usage with cached tokens and its price', async () => {
    const { context, logs } = setup([
      chat('{"ok":1}', 'stop', { prompt_tokens: 1000000, completion_tokens: 1000000, prompt_tokens_details: { cached_tokens: 400000 } }),
    ]);
    const result = await openAiCompatible(context, 'openai').complete({ ...REQUEST, stage: 'script' });
    expect(result.usage).toEqual({ requests: 1, inputTokens: 600000, cacheReadTokens: 400000, outputTokens: 1000000 });
    expect(result.usd).toBeCloseTo(0.45 + 0.03 + 4.5, 9);
    expect(context.meter.records).toHaveLength(1);
    expect(logs.find(([, event]) => event === 'PROVIDER_USAGE')![2]).toMatchObject({ provider: 'openai', usd: '4.980000', stage: 'script' });
  });

  it('estimates a run against what the free tier has left', async () => {
    const { context } = setup(Array.from({ length: 3 }, () => chat('{"a":1}')));
    const openrouter = openAiCompatible(context, 'openrouter');
    for (let i = 0; i < 3; i++) await openrouter.complete(REQUEST);
    expect(estimateCost(openrouter, 'llm', { requests: 48 }, undefined, context).summary).toBe(
      'Free tier: this run needs about 48 requests, and 47 of 50 are left for a day.',
    );
    expect(estimateCost(openAiCompatible(context, 'openai'), 'llm', { inputTokens: 1000000 }, 'gpt-9').summary).toBe(
      'This run ≈ up to $0.75 on your OpenAI account.',
    );
  });

  it('prices a local server at nothing and DeepSeek by its cache hits', async () => {
    const local = setup([chat('{"a":1}')]);
    expect((await openAiCompatible(local.context, 'ollama').complete(REQUEST)).usd).toBe(0);
    const deep = setup([chat('{"a":1}', 'stop', { prompt_tokens: 100, prompt_cache_hit_tokens: 60, completion_tokens: 5 })]);
    expect((await openAiCompatible(deep.context, 'deepseek').complete(REQUEST)).usage).toMatchObject({ inputTokens: 40, cacheReadTokens: 60 });
  });

  it('drops a refused parameter, sends again, and leaves it out of later requests to that model', async () => {
    const refusal = { status: 400, body: '{"error":{"message":"Unsupported parameter: \'temperature\' is not supported with this model.","type":"invalid_request_error"}}' };
    const { context, sent, logs } = setup([refusal, chat('{"a":1}'), chat('{"a":2}')]);
    const adapter = openAiCompatible(context, 'mistral');
    const first = await adapter.complete(REQUEST);
    expect(first.calls).toBe(2);
    expect(JSON.parse(sent[0].body).temperature).toBe(0.7);
    expect('temperature' in JSON.parse(sent[1].body)).toBe(false);
    expect(logs.find(([, event]) => event === 'LLM_HINT_DROPPED')![2]).toMatchObject({ provider: 'mistral', dropped: 'temperature' });
    await adapter.complete(REQUEST);
    expect('temperature' in JSON.parse(sent[2].body)).toBe(false);
  });

  it('falls back from a refused json_schema to json_object', async () => {
    const refusal = { status: 400, body: '{"error":{"message":"response_format json_schema is not supported"}}' };
    const { context, sent } = setup([refusal, chat('{"a":1}')]);
    await openAiCompatible(context, 'together').complete({ ...REQUEST, model: 'meta-llama/llama-3.3-70b-instruct-turbo' });
    expect(JSON.parse(sent[1].body).response_format).toEqual({ type: 'json_object' });
  });

  it.each([
    ['a 2xx whose body is an error', json({ error: { message: 'overloaded' } }), { kind: 'malformed', message: 'deepseek: the reply had no choices' }],
    ['a content filter', chat('', 'content_filter'), { kind: 'refused', message: 'deepseek: deepseek-flash declined to answer' }],
    ['an HTML error page', { status: 503, headers: { 'content-type': 'text/html' }, body: '<html><h1>Service Unavailable</h1></html>' }, { kind: 'unavailable', message: 'deepseek: Service Unavailable (HTTP 503)' }],
    ['a 429 with odd retry headers', { status: 429, headers: { 'retry-after': 'whenever', 'x-ratelimit-reset-requests': '2m' }, body: '{}' }, { kind: 'rate-limited', retryAfterMs: 120000 }],
    ['a wrong key', { status: 401, body: '{"error":{"message":"Authentication Fails, Your api key: ****abcd is invalid","type":"authentication_error"}}' }, { kind: 'auth' }],
    ['an empty account', { status: 402, body: '{"error":{"message":"Insufficient Balance"}}' }, { kind: 'billing' }],
  ])('classifies %s', async (_name, reply, expected) => {
    const { context } = setup([reply, reply]);
    await expect(openAiCompatible(context, 'deepseek').complete({ ...REQUEST, attempts: 1 })).rejects.toMatchObject({ name: 'ProviderError', ...expected });
  });

  it('retries an unavailable provider, then ends a reply without JSON with the malformed sentence', async () => {
    const { context, events } = setup([
      { status: 503, body: '{"error":"busy"}' },
      chat('Sorry, I can only chat.'),
      chat('Still no.'),
    ]);
    await expect(openAiCompatible(context, 'mistral').complete({ ...REQUEST, attempts: 3 })).rejects.toMatchObject({
      kind: 'malformed',
      message: 'mistral: no usable JSON from mistral-small-latest after 3 attempt(s): no JSON in the reply; the reply begins: "Still no."',
    });
    expect(events()).toEqual(['LLM_RETRY', 'PROVIDER_USAGE', 'LLM_UNUSABLE', 'PROVIDER_USAGE', 'LLM_UNUSABLE']);
  });

  it('keeps the complete objects of a reply cut at the cap, and asks again when a check refuses a value', async () => {
    const { context, events, logs } = setup([
      chat('{"scenes":[{"n":1},{"n":2},{"n":3', 'length'),
      chat('{"scenes":[]}'),
      chat('{"scenes":[{"n":1}]}'),
    ]);
    const adapter = openAiCompatible(context, 'mistral');
    const cut = await adapter.complete({ ...REQUEST, salvageKey: 'scenes' });
    expect(cut).toMatchObject({ value: { scenes: [{ n: 1 }, { n: 2 }], _truncated: true }, salvaged: true, truncated: true });
    expect(logs.find(([, e]) => e === 'LLM_TRUNCATED')![2]).toMatchObject({ maxTokens: 2000 });
    expect(events()).toContain('LLM_SALVAGED');
    const checked = await adapter.complete({ ...REQUEST, accept: (v) => ((v as { scenes: unknown[] }).scenes.length ? null : 'no scenes') });
    expect(checked).toMatchObject({ value: { scenes: [{ n: 1 }] }, calls: 2 });
  });
});

const anthropicReply = (text: string, stop = 'end_turn') =>
  json({
    content: [{ type: 'thinking', thinking: 'hmm' }, { type: 'text', text }],
    stop_reason: stop,
    usage: { input_tokens: 10, output_tokens: 5, cache_read_input_tokens: 3, cache_creation_input_tokens: 2 },
  });

describe('the Anthropic adapter', () => {
  it('sends a thinking model its effort and strict format, byte for byte', async () => {
    const { context, sent } = setup([anthropicReply('{"scenes":[]}')]);
    const result = await new AnthropicAdapter(context).complete(REQUEST);
    expect(sent[0].url).toBe('https://api.anthropic.com/v1/messages');
    expect(sent[0].headers).toEqual({
      'content-type': 'application/json', 'x-api-key': 'DURIRAKEY.anthropic.DURIRAKEY', 'anthropic-version': '2026-10-21',
    });
    expect(sent[0].body).toBe(
      '{"model":"claude-haiku-5-5","max_tokens":10000,"system":[{"type":"text","text":"Plan the scenes.","cache_control":{"type":"ephemeral"}}],"messages":[{"role":"user","content":"A film about bees."}],"output_config":{"effort":"medium","format":{"type":"json_schema","schema":{"type":"object","properties":{"scenes":{"type":"array"}},"additionalProperties":false}}}}',
    );
    expect(result.usage).toEqual({ requests: 1, inputTokens: 10, outputTokens: 5, cacheReadTokens: 3, cacheWriteTokens: 2 });
  });

  it('sends an older model neither effort nor format, and pictures as base64 blocks', () => {
    const { context } = setup([]);
    const body = new AnthropicAdapter(context).buildBody({ ...REQUEST, model: 'claude-sonnet-4-5', images: [new Uint8Array([1, 2, 3])] });
    expect(body).toEqual({
      model: 'claude-sonnet-4-5',
      max_tokens: 2000,
      system: [{ type: 'text', text: 'Plan the scenes.', cache_control: { type: 'ephemeral' } }],
      messages: [{ role: 'user', content: [{ type: 'image', source: { type: 'base64', media_type: 'image/png', data: 'AQID' } }, { type: 'text', text: 'A film about bees.' }] }],
    });
    expect('output_config' in new AnthropicAdapter(context).buildBody({ ...REQUEST, jsonSchema: { type: 'object', properties: {}, additionalProperties: {} } , model: 'claude-haiku-4-5' })).toBe(false);
  });

  it('streams a large cap and reads the events', async () => {
    const events = [
      ['message_start', { type: 'message_start', message: { usage: { input_tokens: 40, output_tokens: 1 } } }],
      ['content_block_start', { type: 'content_block_start', index: 1, content_block: { type: 'text', text: '' } }],
      ['content_block_start', { type: 'content_block_start', index: 0, content_block: { type: 'thinking', thinking: '' } }],
      ['content_block_delta', { type: 'content_block_delta', index: 1, delta: { type: 'text_delta', text: '{"scenes":' } }],
      ['ping', { type: 'ping' }],
      ['content_block_delta', { type: 'content_block_delta', index: 1, delta: { type: 'text_delta', text: '[1]}' } }],
      ['message_delta', { type: 'message_delta', delta: { stop_reason: 'end_turn' }, usage: { output_tokens: 30 } }],
    ];
    const stream = events.map(([event, data]) => `event: ${event}\ndata: ${JSON.stringify(data)}\n\n`).join('');
    const { context, sent } = setup([{ headers: { 'content-type': 'text/event-stream' }, body: stream }]);
    const result = await new AnthropicAdapter(context).complete({ ...REQUEST, maxTokens: 9000, effort: 'high' });
    expect(JSON.parse(sent[0].body)).toMatchObject({ max_tokens: 25000, stream: true });
    expect(result).toMatchObject({ value: { scenes: [1] }, usage: { inputTokens: 40, outputTokens: 31 } });
  });

  it('keeps the complete scenes of a stream that ended early', async () => {
    const events = [
      { type: 'message_start', message: { usage: { input_tokens: 40 } } },
      { type: 'content_block_start', index: 0, content_block: { type: 'text', text: '' } },
      { type: 'content_block_delta', index: 0, delta: { type: 'text_delta', text: '{"scenes":[{"n":1},{"n":2},{"n' } },
    ];
    const stream = events.map((data) => `data: ${JSON.stringify(data)}\n\n`).join('');
    const { context } = setup([{ body: stream }]);
    const result = await new AnthropicAdapter(context).complete({ ...REQUEST, maxTokens: 9000, effort: 'high', salvageKey: 'scenes' });
    expect(result).toMatchObject({ value: { scenes: [{ n: 1 }, { n: 2 }], _truncated: true }, salvaged: true, truncated: false });
  });

  it('retries a stream that failed overloaded, and fails a stream event that is not JSON', async () => {
    const overloaded = 'event: error\ndata: {"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}}\n\n';
    const retried = setup([{ body: overloaded }, { body: overloaded }]);
    await expect(new AnthropicAdapter(retried.context).complete({ ...REQUEST, maxTokens: 9000, effort: 'high' })).rejects.toMatchObject({
      kind: 'unavailable', message: 'anthropic: the stream failed: Overloaded',
    });
    expect(retried.events()).toEqual(['LLM_RETRY']);
    const broken = setup([{ body: 'data: {"type":"message_start"\n\n' }]);
    await expect(new AnthropicAdapter(broken.context).complete({ ...REQUEST, maxTokens: 9000, effort: 'high' })).rejects.toMatchObject({
      kind: 'malformed', message: 'anthropic: the reply stream carried an event that is not JSON',
    });
  });

  it('asks a thinking model once more at effort low when it spent the cap on thinking', async () => {
    const empty = json({ content: [{ type: 'thinking', thinking: '...' }], stop_reason: 'max_tokens', usage: { input_tokens: 10, output_tokens: 10000 } });
    const { context, sent, events } = setup([empty, empty]);
    await expect(new AnthropicAdapter(context).complete({ ...REQUEST, attempts: 1 })).rejects.toMatchObject({
      kind: 'malformed',
      message: 'anthropic: no usable JSON from claude-haiku-5-5 after 1 attempt(s): the output cap was spent before any answer',
    });
    const second = JSON.parse(sent[1].body);
    expect(second.max_tokens).toBe(16000);
    expect(second.output_config.effort).toBe('low');
    expect(events()).toContain('LLM_THINKING_EXHAUSTED');
  });

  it('throws refused for a refusal and reads a reply without content as malformed', async () => {
    const { context } = setup([anthropicReply('I will not write that.', 'refusal'), json({ type: 'message' })]);
    const adapter = new AnthropicAdapter(context);
    await expect(adapter.complete(REQUEST)).rejects.toMatchObject({ kind: 'refused', message: 'anthropic: claude-haiku-5-5 declined to answer: I will not write that.' });
    await expect(adapter.complete(REQUEST)).rejects.toMatchObject({ kind: 'malformed', message: 'anthropic: the reply had no content list' });
  });
});

describe('the Gemini adapter', () => {
  const candidate = (parts: unknown[], finishReason = 'STOP') => ({
    candidates: [{ content: { role: 'model', parts }, finishReason }],
    usageMetadata: { promptTokenCount: 100, cachedContentTokenCount: 30, candidatesTokenCount: 20, thoughtsTokenCount: 50 },
  });

  it('sends thinking by level, the schema and the temperature, byte for byte', async () => {
    const { context, sent } = setup([json(candidate([{ text: 'plan', thought: true }, { text: '{"scenes":[]}' }]))]);
    const result = await new GeminiAdapter(context).complete(REQUEST);
    expect(sent[0].url).toBe('https://generativelanguage.googleapis.com/v1beta/models/gemini-3.8-flash:generateContent');
    expect(sent[0].headers).toEqual({ 'content-type': 'application/json', 'x-goog-api-key': 'DURIRAKEY.gemini.DURIRAKEY' });
    expect(sent[0].body).toBe(
      '{"systemInstruction":{"parts":[{"text":"Plan the scenes."}]},"contents":[{"role":"user","parts":[{"text":"A film about bees."}]}],"generationConfig":{"responseMimeType":"application/json","maxOutputTokens":10000,"responseJsonSchema":{"type":"object","properties":{"scenes":{"type":"array","minItems":1}}},"temperature":0.7,"thinkingConfig":{"thinkingLevel":"medium"}}}',
    );
    expect(result).toMatchObject({ value: { scenes: [] }, usage: { inputTokens: 70, cacheReadTokens: 30, outputTokens: 70 } });
  });

  it.each([
    ['gemini-2.5-flash', 'high', { thinkingBudget: 24576 }],
    ['gemini-2.5-flash', 'low', { thinkingBudget: 1024 }],
    ['gemini-3-flash-preview', 'max', { thinkingLevel: 'high' }],
    ['gemini-3.1-flash-image', 'high', undefined],
  ])('thinks for %s at %s', (model, effort, thinking) => {
    const { context } = setup([]);
    const config = new GeminiAdapter(context).buildBody({ ...REQUEST, model, effort }).generationConfig as Record<string, unknown>;
    expect(config.thinkingConfig).toEqual(thinking);
  });

  it('is refused by a prompt block reason and malformed without candidates', async () => {
    const { context } = setup([json({ promptFeedback: { blockReason: 'SAFETY' } }), json({ usageMetadata: {} })]);
    const adapter = new GeminiAdapter(context);
    await expect(adapter.complete(REQUEST)).rejects.toMatchObject({ kind: 'refused', message: 'gemini: gemini-3.8-flash declined to answer' });
    await expect(adapter.complete(REQUEST)).rejects.toMatchObject({ kind: 'malformed', message: 'gemini: the reply had no candidates' });
  });

  it('asks again with the least thinking after thinking used the cap, and drops a refused schema', async () => {
    const refusal = { status: 400, body: '{"error":{"code":400,"message":"Invalid JSON payload received. Unknown name \\"responseJsonSchema\\"","status":"INVALID_ARGUMENT"}}' };
    const { context, sent, events } = setup([json(candidate([], 'MAX_TOKENS')), refusal, json(candidate([{ text: '{"a":1}' }]))]);
    const result = await new GeminiAdapter(context).complete(REQUEST);
    expect(result.value).toEqual({ a: 1 });
    expect(result.calls).toBe(3);
    const last = JSON.parse(sent[2].body).generationConfig;
    expect(last).toEqual({ responseMimeType: 'application/json', maxOutputTokens: 16000, temperature: 0.7, thinkingConfig: { thinkingLevel: 'low' } });
    expect(events()).toEqual(['PROVIDER_USAGE', 'LLM_TRUNCATED', 'LLM_THINKING_EXHAUSTED', 'LLM_HINT_DROPPED', 'PROVIDER_USAGE']);
  });
});

describe('keys', () => {
  it('never reach what the page sends, logs, throws or returns', async () => {
    const echo = (status: number) => (sent: import('../testing').Sent): Reply => ({
      status,
      body: JSON.stringify({ error: { message: `bad key ${sent.headers.authorization ?? sent.headers['x-api-key'] ?? sent.headers['x-goog-api-key']}` } }),
    });
    const { context, sent, logs, vault } = setup([chat('{"a":1}'), echo(401), echo(400), echo(500)]);
    const seen: unknown[] = [];
    seen.push(await openAiCompatible(context, 'openai').complete(REQUEST));
    for (const adapter of [openAiCompatible(context, 'groq'), new AnthropicAdapter(context), new GeminiAdapter(context)]) {
      seen.push(await adapter.complete({ ...REQUEST, attempts: 1 }).catch((error: Error) => ({ name: error.name, message: error.message })));
    }
    expect(JSON.stringify(seen)).toContain('[redacted]');
    const everything = JSON.stringify({ sent, logs, seen, meter: context.meter.records, hints: context.hints });
    for (const key of vault.keys.values()) expect(everything).not.toContain(key);
    expect(sent.map((s) => s.headers.authorization ?? s.headers['x-api-key'] ?? s.headers['x-goog-api-key'])).toEqual([
      'Bearer DURIRAKEY.openai.DURIRAKEY', 'Bearer DURIRAKEY.groq.DURIRAKEY', 'DURIRAKEY.anthropic.DURIRAKEY', 'DURIRAKEY.gemini.DURIRAKEY',
    ]);
  });
});

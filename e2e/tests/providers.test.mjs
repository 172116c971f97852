// The page's text-model adapters through the real net_fetch: the llama.cpp and Ollama profiles
// against local servers answering in those servers' own formats, and a keyed provider whose key the
// page never holds.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { readdir, readFile } from 'node:fs/promises';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { answerJson as answer, closeServer, listenLocal, makeTestCertificate, readBody } from '../lib/local-servers.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { startDurira } from '../lib/user-window.mjs';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const providersScript = pageScript('providersEntry.ts');

// llama.cpp's server: OpenAI-style chat completions with its own fields, errors as {error: {code, message, type}}.
function llamaServer(seen) {
  return http.createServer(async (request, response) => {
    const body = JSON.parse(await readBody(request));
    seen.push({ path: request.url, headers: request.headers, body });
    if (request.url !== '/v1/chat/completions') return answer(response, 404, { error: { code: 404, message: 'File Not Found', type: 'not_found_error' } });
    if ('reasoning_effort' in body) {
      return answer(response, 400, { error: { code: 400, message: "Unsupported param: reasoning_effort", type: 'invalid_request_error' } });
    }
    answer(response, 200, {
      choices: [{ finish_reason: 'stop', index: 0, message: { role: 'assistant', content: '{"title":"Bees","scenes":[{"n":1},{"n":2}]}' } }],
      created: 1765929600,
      model: body.model,
      system_fingerprint: 'b6120-1a2b3c4d',
      object: 'chat.completion',
      usage: { completion_tokens: 17, prompt_tokens: 42, total_tokens: 59 },
      id: 'chatcmpl-e2e',
      timings: { prompt_n: 42, prompt_ms: 31.5, predicted_n: 17, predicted_ms: 120.2 },
    });
  });
}

// Ollama's OpenAI-compatible endpoint: its own ids and fingerprint, errors as {error: {message, type, param, code}}.
function ollamaServer(seen) {
  let running = 0;
  return http.createServer(async (request, response) => {
    running++;
    const body = JSON.parse(await readBody(request));
    const entry = { path: request.url, body, started: Date.now(), runningWith: running };
    seen.push(entry);
    const user = body.messages?.[1]?.content ?? '';
    let content = '{"ok":true}';
    let finish = 'stop';
    if (user.includes('prose')) content = 'Here is your plan!\n\n```json\n{"title":"Bees","scenes":[{"n":1}]}\n```\n\nLet me know if you want changes.';
    if (user.includes('cut')) {
      content = '{"title":"Bees","scenes":[{"n":1,"say":"a } inside"},{"n":2},{"n":3,"say":"and th';
      finish = 'length';
    }
    if (user.includes('slow')) await sleep(400);
    if (user.includes('huge')) {
      running--;
      response.writeHead(200, { 'Content-Type': 'application/json' });
      return response.end(Buffer.alloc(50 * 1024 * 1024, 0x20));
    }
    entry.ended = Date.now();
    running--;
    answer(response, 200, {
      id: `chatcmpl-${seen.length}`,
      object: 'chat.completion',
      created: 1765929600,
      model: body.model,
      system_fingerprint: 'fp_ollama',
      choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: finish }],
      usage: { prompt_tokens: 30, completion_tokens: 12, total_tokens: 42 },
    });
  });
}

describe('text models through the network bridge', () => {
  const llamaSeen = [];
  const ollamaSeen = [];
  const groqSeen = [];
  const servers = [];
  const key = `gsk_${randomBytes(24).toString('hex')}`;
  let durira;
  let page;

  before(async () => {
    servers.push(llamaServer(llamaSeen), ollamaServer(ollamaSeen));
    await listenLocal(servers[0], 8080);
    await listenLocal(servers[1], 11434);
    const scratch = path.join((await import('node:os')).tmpdir());
    const certificate = makeTestCertificate(await (await import('node:fs/promises')).mkdtemp(path.join(scratch, 'durira-providers-')), ['api.groq.com']);
    // Groq stands in for the keyed providers: it echoes the authorization it got, as a careless server might.
    const groq = https.createServer({ key: certificate.key, cert: certificate.cert }, async (request, response) => {
      await readBody(request);
      groqSeen.push(request.headers.authorization);
      answer(response, 401, { error: { message: `Invalid API Key: ${request.headers.authorization}`, type: 'invalid_request_error', code: 'invalid_api_key' } });
    });
    servers.push(groq);
    const groqPort = await listenLocal(groq, 0);
    durira = await startDurira({
      env: { DURIRA_TEST_CA_FILE: certificate.ca, DURIRA_TEST_CONNECT_TO: `api.groq.com:443:127.0.0.1:${groqPort}` },
    });
    page = durira.page;
    await page.evaluate(await providersScript);
  });

  after(async () => {
    if (durira) await durira.close();
    for (const server of servers) await closeServer(server);
    await durira?.user.remove();
  });

  const complete = (provider, request) => page.evaluate(([p, r]) => globalThis.__providers.complete(p, r), [provider, request]);
  const logs = () => page.evaluate(() => globalThis.__providers.logs);
  const request = (user, extra = {}) => ({
    system: 'Plan the scenes as JSON.',
    user,
    jsonSchema: { type: 'object', properties: { title: { type: 'string' }, scenes: { type: 'array' } } },
    schemaName: 'scene plan',
    maxTokens: 800,
    stage: 'e2e',
    ...extra,
  });

  test('llama.cpp answers JSON with usage, after the adapter dropped the parameter it refused', async () => {
    const { result, error } = await complete('llamacpp', request('a film about bees'));
    assert.equal(error, undefined, JSON.stringify(error));
    assert.deepEqual(result.value, { title: 'Bees', scenes: [{ n: 1 }, { n: 2 }] });
    assert.deepEqual(result.usage, { requests: 1, inputTokens: 42, outputTokens: 17 });
    assert.equal(result.usd, 0);
    assert.equal(result.calls, 2);
    assert.equal(llamaSeen[0].body.reasoning_effort, 'medium');
    assert.equal('reasoning_effort' in llamaSeen[1].body, false);
    assert.equal(llamaSeen[1].headers.authorization, undefined);
    assert.deepEqual(llamaSeen[1].body.response_format.json_schema.name, 'scene_plan');
    const events = await logs();
    const dropped = events.find((e) => e.event === 'LLM_HINT_DROPPED');
    assert.equal(dropped.details.dropped, 'reasoning_effort');
    assert.match(dropped.details.reason, /^llamacpp: invalid_request_error: Unsupported param: reasoning_effort \(HTTP 400\)$/);
    const usage = events.filter((e) => e.event === 'PROVIDER_USAGE').at(-1);
    assert.deepEqual(usage.details, { provider: 'llamacpp', capability: 'llm', model: 'qwen3-4b', requests: 1, inputTokens: 42, cacheReadTokens: 0, outputTokens: 17, usd: '0.000000', stage: 'e2e' });
    const records = await page.evaluate(() => globalThis.__providers.records());
    assert.equal(records.at(-1).provider, 'llamacpp');

    // The model's refusal is remembered: the next request leaves the parameter out from the start.
    const again = await complete('llamacpp', request('a film about ants'));
    assert.equal(again.result.calls, 1);
    assert.equal(llamaSeen.length, 3);
  });

  test('Ollama replies wrapped in prose are parsed, and a reply cut at the cap keeps its complete scenes', async () => {
    const prose = await complete('ollama', request('prose please'));
    assert.deepEqual(prose.result.value, { title: 'Bees', scenes: [{ n: 1 }] });
    assert.equal(prose.result.salvaged, false);
    const cut = await complete('ollama', request('cut it', { salvageKey: 'scenes' }));
    assert.deepEqual(cut.result.value, { scenes: [{ n: 1, say: 'a } inside' }, { n: 2 }], _truncated: true });
    assert.equal(cut.result.salvaged, true);
    assert.equal(cut.result.truncated, true);
    const events = (await logs()).map((e) => e.event);
    assert.ok(events.includes('LLM_TRUNCATED') && events.includes('LLM_SALVAGED'), events.join(' '));
    assert.equal(ollamaSeen[0].body.model, 'qwen3:4b');
  });

  test('a reply of 50 MB is cut off by the bridge at the JSON cap and read as malformed', async () => {
    const { error } = await complete('ollama', request('huge', { attempts: 1 }));
    assert.deepEqual(error, { name: 'ProviderError', kind: 'malformed', message: 'ollama: response too large (over 5242880 bytes)', status: undefined });
  });

  test('the broker holds a second Ollama call until the first has ended', async () => {
    const before = ollamaSeen.length;
    const both = await page.evaluate(
      ([a, b]) => Promise.all([globalThis.__providers.complete('ollama', a), globalThis.__providers.complete('ollama', b)]),
      [request('slow one'), request('slow two')],
    );
    for (const { error } of both) assert.equal(error, undefined, JSON.stringify(error));
    const [first, second] = ollamaSeen.slice(before);
    assert.equal(first.runningWith, 1);
    assert.equal(second.runningWith, 1);
    assert.ok(second.started >= first.ended, `the second started ${first.ended - second.started} ms before the first ended`);
  });

  test('a key reaches the provider but never the page: not its memory, its logs or its errors', async () => {
    const stored = await durira.call('vault_set', { account: 'groq', secret: key });
    assert.equal(stored.status, 200, stored.body);
    assert.equal(await page.evaluate(() => globalThis.__providers.keyOf('groq')), 'DURIRAKEY.groq.DURIRAKEY');
    const { error } = await complete('groq', request('a film about bees', { attempts: 1 }));
    assert.equal(groqSeen.at(-1), `Bearer ${key}`);
    assert.equal(error.kind, 'auth');
    assert.equal(error.message, 'groq: invalid_api_key: Invalid API Key: Bearer [redacted] (HTTP 401)');

    const cdp = await page.context().newCDPSession(page);
    const chunks = [];
    cdp.on('HeapProfiler.addHeapSnapshotChunk', ({ chunk }) => chunks.push(chunk));
    await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
    await cdp.detach();
    const heap = chunks.join('');
    assert.ok(heap.includes('DURIRAKEY.groq.DURIRAKEY'), 'the heap snapshot holds the page strings');
    assert.equal(heap.includes(key), false, 'the key is in the page memory');
    assert.equal(JSON.stringify(await logs()).includes(key), false);
    for (const file of await filesUnder(durira.user.folders.base)) {
      assert.equal((await readFile(file)).includes(key), false, `${file} holds the key`);
    }
  });
});

async function filesUnder(folder) {
  const found = [];
  for (const entry of await readdir(folder, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) found.push(path.join(entry.parentPath ?? entry.path, entry.name));
  }
  return found;
}

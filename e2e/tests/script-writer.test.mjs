// The script writer in the running program, on the page's studio host and the real net_fetch:
// Ollama and the llama.cpp server stand in as local servers answering in their own formats (no
// language model can be run here). A topic and a length become a cleaned script, lengthened when it
// came out short and shortened on request; broken, cut-off, deep and huge answers end in a sentence.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';

import { answerJson as answer, closeServer, listenLocal, readBody } from '../lib/local-servers.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { startDurira, waitFor } from '../lib/user-window.mjs';

const scriptModules = pageScript('scriptEntry.ts');

// Made-up words, all different, so that no sentence restates another.
const SYLLABLES = ['ka', 'lo', 'mi', 'ne', 'ru', 'ta', 'vo', 'si', 'pe', 'du'];
const word = (n) => SYLLABLES[n % 10] + SYLLABLES[Math.floor(n / 10) % 10] + SYLLABLES[Math.floor(n / 100) % 10];
// `count` words from word number `from`, in sentences of eight.
function sentences(from, count) {
  const out = [];
  for (let i = 0; i < count; i += 8) {
    const run = Array.from({ length: Math.min(8, count - i) }, (_, k) => word(from + i + k));
    run[0] = run[0][0].toUpperCase() + run[0].slice(1);
    out.push(`${run.join(' ')}.`);
  }
  return out.join(' ');
}

const chatReply = (body, content, finish = 'stop') => ({
  id: 'chatcmpl-e2e',
  object: 'chat.completion',
  created: 1765929600,
  model: body.model,
  choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: finish }],
  usage: { prompt_tokens: 120, completion_tokens: 80, total_tokens: 200 },
});

const userOf = (body) => body.messages?.[1]?.content ?? '';
const wordsAsked = (user) => Number(/about (\d+) words/.exec(user)?.[1]);

// Ollama's OpenAI-compatible endpoint and its model list.
function ollamaServer(seen) {
  return http.createServer(async (request, response) => {
    if (request.method === 'GET' && request.url === '/v1/models') {
      return answer(response, 200, { object: 'list', data: [{ id: 'qwen3:4b', object: 'model', created: 1765929600, owned_by: 'library' }] });
    }
    const body = JSON.parse(await readBody(request));
    const user = userOf(body);
    seen.push({ path: request.url, body, user });
    const topic = /^Topic: (.*)$/m.exec(user)?.[1] ?? '';
    const continuing = user.includes('You are CONTINUING');
    switch (topic) {
      case 'octopus hearts':
        if (!continuing) {
          // 92 words (40 s) with a label, bold, a stage direction, a heading mark and a bullet to clean away.
          const script = `Narration: **${sentences(0, 8)}** [music swells]\n\n## ${sentences(8, 40)}\n- ${sentences(48, 44)}`;
          return answer(response, 200, chatReply(body, JSON.stringify({ script })));
        } else {
          // It starts by saying again the script's last sentence.
          const last = user.split('\n</script_so_far>')[0].split('. ').at(-1);
          return answer(response, 200, chatReply(body, JSON.stringify({ script: `${last} ${sentences(500, wordsAsked(user))}` })));
        }
      case 'prose':
        return answer(response, 200, chatReply(body, `<outline>1. Hook\n2. Turn</outline>\n<script>\n${sentences(200, 140)}\n</script>\nHope that helps!`));
      case 'only marks':
        return answer(response, 200, chatReply(body, JSON.stringify({ script: '**[pause]** ##' })));
      case 'html':
        response.writeHead(200, { 'Content-Type': 'text/html' });
        return response.end('<html><body><h1>502 Bad Gateway</h1></body></html>');
      case 'cut off':
        return answer(response, 200, chatReply(body, `{"outline": "1. Hook", "script": "${sentences(0, 40)} And th`, 'length'));
      case 'deep':
        return answer(response, 200, chatReply(body, `${'['.repeat(10000)}${']'.repeat(10000)}`));
      case 'deep object':
        return answer(response, 200, chatReply(body, `{"script": ${'{"a":'.repeat(10000)}1${'}'.repeat(10000)}}`));
      case 'deep reply': {
        const text = `${'{"choices":'.repeat(10000)}null${'}'.repeat(10000)}`;
        response.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(text) });
        return response.end(text);
      }
      case 'huge': {
        // 100 MB with no length given: sent until the reader stops taking it.
        response.writeHead(200, { 'Content-Type': 'application/json' });
        const chunk = Buffer.alloc(1024 * 1024, 0x20);
        let sent = 0;
        const more = () => {
          while (sent < 100 && !response.destroyed) {
            sent++;
            if (!response.write(chunk)) return response.once('drain', more);
          }
          response.end();
        };
        return more();
      }
      case 'huge announced':
        response.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': 100 * 1024 * 1024 });
        return response.write(Buffer.alloc(64 * 1024, 0x20));
      case 'slow': {
        const ended = new Promise((resolve) => response.once('close', resolve));
        await Promise.race([ended, new Promise((resolve) => setTimeout(resolve, 30000))]);
        if (!response.destroyed) answer(response, 200, chatReply(body, JSON.stringify({ script: sentences(0, 140) })));
        return;
      }
      default:
        return answer(response, 404, { error: { message: `no answer for ${topic}`, type: 'not_found' } });
    }
  });
}

// llama.cpp's server: it refuses reasoning_effort as the real one does, then answers the plan and
// the script of a long request, the continuation of "Write more", and a shortening.
function llamaServer(seen) {
  return http.createServer(async (request, response) => {
    if (request.method === 'GET' && request.url === '/v1/models') {
      return answer(response, 200, { object: 'list', data: [{ id: 'qwen3-4b.gguf', object: 'model', created: 1765929600, owned_by: 'llamacpp' }] });
    }
    const body = JSON.parse(await readBody(request));
    const user = userOf(body);
    seen.push({ path: request.url, body, user });
    if ('reasoning_effort' in body) {
      return answer(response, 400, { error: { code: 400, message: 'Unsupported param: reasoning_effort', type: 'invalid_request_error' } });
    }
    if (body.messages[0].content.startsWith('You edit narration scripts')) {
      // The first whole sentences of the script, up to the words asked for.
      const script = user.split('<script>\n')[1].split('\n</script>')[0];
      const keep = Math.floor(wordsAsked(user) / 8);
      return answer(response, 200, chatReply(body, JSON.stringify({ script: script.split('. ').slice(0, keep).join('. ') + '.' })));
    }
    if (user.includes('You are CONTINUING')) return answer(response, 200, chatReply(body, JSON.stringify({ script: sentences(700, wordsAsked(user)) })));
    const words = Number(/~(\d+) words\)/.exec(user)[1]);
    return answer(response, 200, chatReply(body, JSON.stringify({ outline: '1. Hook - 90 words\n2. Turn - 90 words\n3. Payoff - 96 words', script: sentences(0, words) })));
  });
}

describe('the script writer', () => {
  const ollamaSeen = [];
  const llamaSeen = [];
  const servers = [];
  let durira;
  let page;

  before(async () => {
    servers.push(ollamaServer(ollamaSeen), llamaServer(llamaSeen));
    await listenLocal(servers[0], 11434);
    await listenLocal(servers[1], 8080);
    durira = await startDurira();
    page = durira.page;
    await page.evaluate(await scriptModules);
  });

  after(async () => {
    if (durira) await durira.close();
    for (const server of servers) await closeServer(server);
    await durira?.user.remove();
  });

  const write = (provider, topic, seconds, id) => page.evaluate((args) => globalThis.__script.write(...args), [provider, topic, seconds, id]);
  const wordsOf = (text) => text.split(/\s+/).filter(Boolean).length;

  test('both local servers are offered to write with', async () => {
    const accounts = await page.evaluate(() => globalThis.__script.accounts());
    const ids = accounts.map((account) => account.id);
    assert.ok(ids.includes('ollama') && ids.includes('llamacpp'), ids.join(' '));
  });

  test('a 60-second script that came out at 40 s is cleaned and lengthened once, without its repeated sentence', async () => {
    const { result, error } = await write('ollama', 'octopus hearts', 60);
    assert.equal(error, undefined, JSON.stringify(error));
    const [first, second] = ollamaSeen.filter((s) => s.user.includes('Topic: octopus hearts'));
    assert.match(first.user, /^Target spoken length: ~60 seconds \(~138 words\)\.$/m);
    assert.equal(first.body.temperature, 0.7);
    assert.equal(first.body.response_format.json_schema.name, 'script');
    assert.match(second.user, /^Target spoken length: ~20 seconds \(~46 words\)\.$/m);
    assert.match(second.user, /Write ONLY the continuation: about 46 words, and no more\./);

    // A single line break stays; the blank line and the marks go.
    const written = `${sentences(0, 48)}\n${sentences(48, 44)}`;
    assert.equal(result.script, `${written}\n\n${sentences(500, 46)}`);
    assert.equal(result.estimatedSeconds, 60);
    assert.equal(wordsOf(result.script), 138);
    assert.ok(!/[#*[\]]|Narration/.test(result.script), result.script);
  });

  test('a 120-second script is planned, and then made longer and shorter', async () => {
    const { result, error } = await write('llamacpp', 'tides', 120);
    assert.equal(error, undefined, JSON.stringify(error));
    assert.equal(result.script, sentences(0, 276));
    assert.equal(result.estimatedSeconds, 120);
    const asked = llamaSeen.at(-1);
    assert.match(asked.user, /1\. First plan it in the JSON "outline" field: about 3 sections in order/);
    assert.equal('reasoning_effort' in asked.body, false);

    const more = await page.evaluate((args) => globalThis.__script.more(...args), ['llamacpp', '', result.script, 30]);
    assert.equal(more.error, undefined, JSON.stringify(more.error));
    assert.equal(more.result, `${result.script}\n\n${sentences(700, 69)}`);
    assert.match(llamaSeen.at(-1).user, /^Topic: the script's own subject$/m);

    const shorter = await page.evaluate((args) => globalThis.__script.shorten(...args), ['llamacpp', result.script, 45]);
    assert.equal(shorter.error, undefined, JSON.stringify(shorter.error));
    assert.match(llamaSeen.at(-1).user, /^Shorten this script to about 103 words; it has 276\. Return the whole shortened script\.$/m);
    assert.equal(shorter.result.script, sentences(0, 96));
    assert.equal(shorter.result.estimatedSeconds, 42);
    assert.equal(shorter.result.fromOriginal, 1);
  });

  test('an answer in prose is taken from between its script tags', async () => {
    const { result, error } = await write('ollama', 'prose', 60);
    assert.equal(error, undefined, JSON.stringify(error));
    assert.deepEqual(result, { script: sentences(200, 140), estimatedSeconds: 61 });
  });

  // Each ends in the provider's malformed error, which the studios word as one sentence.
  const unreadable = (why) => `Ollama's answer could not be read (${why}). Try again.`;
  const noJson = (reason, reply) =>
    unreadable(`no usable JSON from qwen3:4b after 2 attempt(s): ${reason}; the reply begins: ${JSON.stringify(reply.slice(0, 240))}`);
  const failures = [
    ['a reply that is not JSON', 'html', unreadable('returned non-JSON (begins: "<html><body><h1>502 Bad Gateway</h1></body></html>")')],
    ['an answer cut off inside its JSON', 'cut off', noJson('no JSON in the reply', `{"outline": "1. Hook", "script": "${sentences(0, 40)} And th`)],
    ['an answer nested 10,000 deep', 'deep', noJson('no JSON in the reply', '['.repeat(10000))],
    ['a script nested 10,000 deep', 'deep object', noJson('the reply has no script text', `{"script": ${'{"a":'.repeat(10000)}`)],
    ['a reply nested 10,000 deep', 'deep reply', unreadable('the reply had no choices')],
    ['100 MB sent without a length', 'huge', unreadable('response too large (over 5242880 bytes)')],
    ['100 MB announced', 'huge announced', unreadable('response too large (over 5242880 bytes)')],
  ];
  for (const [what, topic, words] of failures) {
    test(`${what} ends in a sentence`, async () => {
      const { error } = await write('ollama', topic, 60);
      assert.equal(error?.kind, 'malformed', JSON.stringify(error));
      assert.equal(error.words, words);
    });
  }

  test('a script of nothing but marks is no script', async () => {
    const { error } = await write('ollama', 'only marks', 60);
    assert.equal(error?.words, 'Ollama failed: the model sent back no script.', JSON.stringify(error));
  });

  test('a stop during a request ends the step as stopped, and the program writes on', async () => {
    const before = ollamaSeen.length;
    const running = write('ollama', 'slow', 60, 'slow-one');
    await waitFor(() => ollamaSeen.length > before, { what: 'the slow request' });
    await page.evaluate(() => globalThis.__script.stop('slow-one'));
    const { error } = await running;
    assert.deepEqual([error?.name, error?.message, error?.words], ['AbortError', 'The step was stopped.', 'Stopped.']);

    const again = await write('ollama', 'prose', 60);
    assert.equal(again.error, undefined, JSON.stringify(again.error));
  });
});

// Planning a five-minute stickman video in the real window, with a local Ollama stand-in that answers at once:
// the director's request, the chunks three at a time, reading and staging every scene and the script cover. The
// page's own time is the whole run less the time some request was in flight; medians of BENCH_RUNS (5) runs after
// one warm-up, beside the target of 150 ms, and the longest task the page ran (target: none over 50 ms).
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/stickman_plan.mjs   (inside scripts/test-session.sh's session)
import http from 'node:http';
import { loadavg } from 'node:os';

import { studioRuns } from '../lib/bench.mjs';
import { answerJson, readBody } from '../lib/local-servers.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const TARGET_MS = 150;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');

const VOCABULARY = (
  'she he they walked into the office sat at her desk phone rang coffee was cold boss looked worried friend laughed ' +
  'because nobody knew why city lights street rain suddenly everything changed money saved every month habit small ' +
  'steps mountain climbed finally won and then later that night home kitchen table letter read quietly smiled back'
).split(' ');
const LENGTHS = [8, 12, 15, 9, 11, 14, 6, 10, 13, 7];
// 750 words: five minutes at 2.5 words a second, in sentences of 6 to 15 words.
const SENTENCES = [];
for (let i = 0, n = 0; n < 750; i++) {
  const length = Math.min(LENGTHS[i % LENGTHS.length], 750 - n);
  const words = Array.from({ length }, (_, k) => VOCABULARY[(i * 7 + k * 3) % VOCABULARY.length]);
  words[0] = words[0][0].toUpperCase() + words[0].slice(1);
  SENTENCES.push(`${words.join(' ')}.`);
  n += length;
}
const SCRIPT = SENTENCES.join(' ');

const chatReply = (body, content) => ({
  id: 'chatcmpl-bench', object: 'chat.completion', created: 1765929600, model: body.model,
  choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }],
  usage: { prompt_tokens: 1200, completion_tokens: 800, total_tokens: 2000 },
});

const PLACES = [['office', 'an open-plan office with tall windows', 'room'], ['street', 'a rainy street under orange lamps', 'street'], ['home', 'a small kitchen at night', 'room'], ['peak', 'a windy mountain top at dawn', 'mountains'], ['park', 'a city park with a pond', 'hills']];
const direction = (sentences) => ({
  cast: [
    { id: 'hero', role: 'the narrator', hair: 'long', accessory: 'none', build: 'adult' },
    { id: 'boss', role: 'her manager', hair: 'bald', accessory: 'tie', build: 'adult' },
    { id: 'friend', role: 'her best friend', hair: 'curly', accessory: 'glasses', build: 'adult' },
  ],
  places: PLACES.map(([id, location, background]) => ({ id, location, background })),
  shots: Array.from({ length: Math.ceil(sentences / 2) }, (_, k) => ({
    first: 2 * k, place: PLACES[k % 5][0], cast: k % 3 === 0 ? ['hero'] : ['hero', k % 2 ? 'boss' : 'friend'], visual: `moment ${k}`, size: ['wide', 'medium', 'close'][k % 3],
  })),
});

// A fully staged scene for each pair of sentences, as a model following the prompt writes them.
function scenes(narration) {
  const sentences = narration.match(/[^.!?]+[.!?]+/g) ?? [narration];
  const out = [];
  for (let i = 0; i < sentences.length; i += 2) {
    const text = sentences.slice(i, i + 2).map((s) => s.trim()).join(' ');
    const seconds = Math.max(2, text.split(' ').length / 2.5);
    const k = out.length;
    const place = PLACES[k % 5];
    out.push({
      narration: text, duration_seconds: seconds, background: place[2], location: place[1], camera: ['static', 'push_in', 'pan_left'][k % 3], caption: k % 4 === 0 ? `PART ${k}` : '',
      characters: [
        { id: 'hero', action: 'walk', start: 0, end: seconds / 2, x: 0.3, y: 0.96, scale: 0.66, facing: 'right', expression: 'worried', gesture: 'explain' },
        { id: 'hero', action: 'idle', start: seconds / 2, end: seconds, x: 0.4, y: 0.96, scale: 0.66, facing: 'right', expression: 'happy', gesture: 'point' },
        { id: k % 2 ? 'boss' : 'friend', action: k % 2 ? 'sit' : 'laugh', start: 0, end: seconds, x: 0.7, y: 0.96, scale: 0.64, facing: 'left', expression: 'neutral' },
      ],
      props: [{ name: k % 2 ? 'desk' : 'coffee_mug', x: 0.82, y: 0.95, scale: 0.4 }],
      crowds: k % 5 === 0 ? [{ x: 0.5, y: 0.8, width: 0.6, count: 8, scale: 0.22, facing: 'right', action: 'idle' }] : [],
    });
  }
  return out;
}

const ollama = http.createServer(async (request, response) => {
  if (request.method === 'GET') return answerJson(response, 200, { object: 'list', data: [{ id: 'qwen3:4b', object: 'model' }] });
  const body = JSON.parse(await readBody(request));
  const [system, user] = [body.messages[0].content, body.messages[1].content];
  if (system.startsWith('You are the DIRECTOR')) {
    const count = Number(/NARRATION \((\d+) sentences\)/.exec(user)[1]);
    return answerJson(response, 200, chatReply(body, JSON.stringify(direction(count))));
  }
  const narration = user.slice('Narration:\n\n'.length).split('\n\nDIRECTION FOR THIS PART')[0];
  return answerJson(response, 200, chatReply(body, JSON.stringify(scenes(narration))));
});

const ask = { writer: 'ollama', script: SCRIPT, look: 'storytime', pace: 'balanced', aspect: '9:16' };
const runs = (await studioRuns({ server: ollama, entry: 'stickmanEntry.ts', call: '__stickman.plan', ask, runs: RUNS })).map(({ result, longest }) => ({
  ...result.timing, longest, scenes: result.scenes.length, coverage: result.cover.coverage,
}));

const page = median(runs.map((r) => r.pageMs));
const requests = median(runs.map((r) => r.requestMs));
const longest = Math.max(...runs.map((r) => r.longest));
console.log(`a 300 s stickman video (${SCRIPT.split(' ').length} words, ${SENTENCES.length} sentences): ${runs[0].scenes} scenes, script cover ${runs[0].coverage}; medians of ${RUNS} runs; load average ${load()}`);
console.log(`page's own work: ${page.toFixed(1)} ms, target ${TARGET_MS} ms, ratio ${(page / TARGET_MS).toFixed(2)}; the requests in flight: ${requests.toFixed(1)} ms; longest task ${longest.toFixed(0)} ms (target: none over 50 ms)`);

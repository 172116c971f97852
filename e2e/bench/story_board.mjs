// A five-minute painted story's storyboard and picture plan in the real window, with a local Ollama stand-in
// that answers at once: the page's own work (cutting lines, building the requests, reading and repairing the
// answers, planning the pictures) beside the time spent on the requests themselves, and the longest task the
// page ran. Medians of BENCH_RUNS (5) runs after one warm-up; target: under 100 ms of the page's own time and
// no long task over 50 ms.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/story_board.mjs   (inside scripts/test-session.sh's session)
import http from 'node:http';
import { loadavg } from 'node:os';

import { studioRuns } from '../lib/bench.mjs';
import { answerJson, readBody } from '../lib/local-servers.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');

const SYLLABLES = ['ka', 'lo', 'mi', 'ne', 'ru', 'ta', 'vo', 'si', 'pe', 'du'];
const word = (n) => SYLLABLES[n % 10] + SYLLABLES[Math.floor(n / 10) % 10] + SYLLABLES[Math.floor(n / 100) % 10];
// 86 sentences of eight words: 688 words, five minutes of narration, in paragraphs of ten sentences.
const SENTENCES = Array.from({ length: 86 }, (_, s) => `${Array.from({ length: 8 }, (_, k) => word(s * 8 + k)).join(' ')}.`);
const SCRIPT = Array.from({ length: 9 }, (_, p) => SENTENCES.slice(p * 10, p * 10 + 10).join(' ')).join('\n');

const chatReply = (body, content) => ({
  id: 'chatcmpl-bench', object: 'chat.completion', created: 1765929600, model: body.model,
  choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }],
  usage: { prompt_tokens: 1200, completion_tokens: 800, total_tokens: 2000 },
});

// Scenes of two lines with two pictures each, so that the plan asks for more of every scene.
const ollama = http.createServer(async (request, response) => {
  if (request.method === 'GET') return answerJson(response, 200, { object: 'list', data: [{ id: 'qwen3:4b', object: 'model' }] });
  const body = JSON.parse(await readBody(request));
  const [system, user] = [body.messages[0].content, body.messages[1].content];
  if (system.startsWith('You are a video director')) {
    const lines = [...user.matchAll(/^\[(\d+)\] /gm)].length;
    const scenes = [];
    for (let from = 0; from < lines; from += 2) {
      scenes.push({ from, to: Math.min(lines - 1, from + 1), pictures: [`wide shot of the harbour ${from} at dawn, gulls over the water`, `close-up of a rope ${from} at noon`], search_queries: ['harbour'], mood: 'cinematic' });
    }
    return answerJson(response, 200, chatReply(body, JSON.stringify({ scenes })));
  }
  const scenes = [...user.matchAll(/^Scene (\d+) - write (\d+) new picture/gm)].map(([, index, n]) => ({
    index: Number(index), pictures: Array.from({ length: Number(n) }, (_, k) => `medium shot ${k} of the quay ${index} at dusk`),
  }));
  return answerJson(response, 200, chatReply(body, JSON.stringify({ scenes })));
});

const runs = (await studioRuns({ server: ollama, entry: 'storyEntry.ts', call: '__story.board', runs: RUNS,
  ask: { writer: 'ollama', script: SCRIPT, seconds: 300, look: 'cosmos', pacing: 'balanced', shape: '9:16' } })).map(
  ({ result: board, longest }) => ({ ...board.timing, longest, scenes: board.scenes.length, pictures: board.plan.pictures.length }),
);

const page = median(runs.map((r) => r.pageMs));
const requests = median(runs.map((r) => r.requestMs));
const longest = Math.max(...runs.map((r) => r.longest));
console.log(`a 300 s painted story (${SCRIPT.length} characters): ${runs[0].scenes} scenes, ${runs[0].pictures} pictures planned; medians of ${RUNS} runs; load average ${load()}`);
console.log(`page's own work: ${page.toFixed(1)} ms, the requests: ${requests.toFixed(1)} ms, ratio ${(page / requests).toFixed(2)}; longest task ${longest.toFixed(0)} ms (target: under 100 ms, no task over 50 ms)`);

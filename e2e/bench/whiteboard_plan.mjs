// Planning a five-minute whiteboard video in the real window, with a local Ollama stand-in that answers at
// once: the page's own work (chunking, building the requests, reading and repairing the answers, laying out
// every board, the drawing check) beside the time spent on the requests, and the longest task the page ran.
// Medians of BENCH_RUNS (5) runs after one warm-up; target: under 150 ms of the page's own time and no long
// task over 50 ms.
//
//   DURIRA_BINARY=build/desktop/durira node e2e/bench/whiteboard_plan.mjs   (inside scripts/test-session.sh's session)
import http from 'node:http';
import { loadavg } from 'node:os';

import { studioRuns } from '../lib/bench.mjs';
import { answerJson, readBody } from '../lib/local-servers.mjs';

const RUNS = Number(process.env.BENCH_RUNS ?? 5);
const TARGET_MS = 150;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((l) => l.toFixed(1)).join(' ');

const SYLLABLES = ['ka', 'lo', 'mi', 'ne', 'ru', 'ta', 'vo', 'si', 'pe', 'du'];
const word = (n) => SYLLABLES[n % 10] + SYLLABLES[Math.floor(n / 10) % 10] + SYLLABLES[Math.floor(n / 100) % 10];
// 94 sentences of eight words: 752 words, five minutes of narration at 2.5 words a second.
const SENTENCES = Array.from({ length: 94 }, (_, s) => `${Array.from({ length: 8 }, (_, k) => word(s * 8 + k)).join(' ')}.`);
const SCRIPT = SENTENCES.join(' ');

const chatReply = (body, content) => ({
  id: 'chatcmpl-bench', object: 'chat.completion', created: 1765929600, model: body.model,
  choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }],
  usage: { prompt_tokens: 3000, completion_tokens: 1500, total_tokens: 4500 },
});

// One of each kind of board in turn, so that every layout engine path is timed.
const SLOTS = [
  () => ({ layout: 'title', title: 'The harbour at dawn', subtitle: 'A short walk', visual: 'ship' }),
  () => ({ layout: 'split', title: 'Ropes', visual: 'the old fishing boats', headline: 'Tied tight', points: ['Knots hold', 'Ropes stretch', 'Tides pull'] }),
  () => ({ layout: 'chart', title: 'Catch', kind: 'bar', unit: 'kg', data: [{ label: 'Mon', value: '1,250' }, { label: 'Tue', value: 900 }, { label: 'Wed', value: 1500000 }] }),
  () => ({ layout: 'thought', visual: { who: 'host', pose: 'think', mood: 'thinking' }, text: 'Will the weather hold today?' }),
  () => ({ layout: 'list', title: 'What to pack', points: [{ visual: 'umbrella', text: 'Umbrella' }, { visual: 'coffee', text: 'Hot coffee' }, { visual: 'map-pin', text: 'A map' }, { visual: 'phone', text: 'Phone' }] }),
  () => ({ layout: 'stat', stat: '73% of boats leave before six', caption: 'every morning', visual: 'clock' }),
  () => ({ layout: 'chart', title: 'Share', kind: 'pie', data: [{ label: 'Cod', value: 1 }, { label: 'Hake', value: 1 }, { label: 'Sole', value: 1 }] }),
  () => ({ layout: 'mindmap', center: 'The quay', branches: [{ label: 'Boats', visual: 'ship' }, { label: 'Nets' }, { label: 'Gulls' }, { label: 'Crates' }, { label: 'Ice' }] }),
  () => ({ layout: 'quiz', question: 'Which boat leaves first?', options: ['The red one', 'The blue one', 'The small one'], answer: 'B', visual: 'ship' }),
  () => ({ layout: 'timeline', events: [{ when: '1890', text: 'First pier' }, { when: '1950', text: 'Cold store' }, { when: '2020', text: 'New market' }] }),
  () => ({ layout: 'table', columns: ['', 'Cod', 'Hake'], rows: [['Price', '12', '9'], ['Weight', '3', '2']] }),
  () => ({ layout: 'quote', quote: 'The sea gives and the sea takes', by: 'An old sailor' }),
];

const ollama = http.createServer(async (request, response) => {
  if (request.method === 'GET') return answerJson(response, 200, { object: 'list', data: [{ id: 'qwen3:4b', object: 'model' }] });
  const body = JSON.parse(await readBody(request));
  const user = body.messages[1].content;
  if (body.response_format?.json_schema?.name === 'whiteboard_judge') {
    const scenes = [...user.matchAll(/^(\d+): .* -> drawn: ([^,\n]+)/gm)].map(([, i, name]) => (
      Number(i) % 3 === 0 ? { i: Number(i), fit: 0.3, replace: { old: name, new: 'anchor chain' } } : { i: Number(i), fit: 0.9 }));
    return answerJson(response, 200, chatReply(body, JSON.stringify({ scenes })));
  }
  // Scenes of three sentences each, taking the board kinds in turn.
  const sentences = /"""\n([\s\S]*)\n"""/.exec(user)[1].split(/(?<=\.)\s+/);
  const scenes = [];
  for (let at = 0; at < sentences.length; at += 3) {
    scenes.push({ narration: sentences.slice(at, at + 3).join(' '), ...SLOTS[(at / 3) % SLOTS.length]() });
  }
  return answerJson(response, 200, chatReply(body, JSON.stringify({ scenes })));
});

const runs = (await studioRuns({ server: ollama, entry: 'whiteboardPlanEntry.ts', call: '__whiteboardPlan.plan', runs: RUNS,
  ask: { writer: 'ollama', script: SCRIPT, pace: 'balanced', aspect: '16:9', captions: true } })).map(
  ({ result: planned, longest }) => ({ ...planned.timing, longest, pictograms: planned.pictograms, scenes: planned.scenes.length, elements: planned.scenes.reduce((n, s) => n + s.elements.length, 0) }),
);

const page = median(runs.map((r) => r.pageMs));
const requests = median(runs.map((r) => r.requestMs));
const longest = Math.max(...runs.map((r) => r.longest));
console.log(`a 300 s whiteboard video (${SCRIPT.split(' ').length} words): ${runs[0].scenes} scenes, ${runs[0].elements} elements, ${runs[0].pictograms} pictograms to match; medians of ${RUNS} runs; load average ${load()}`);
console.log(`page's own work (layout and repair): ${page.toFixed(1)} ms, target ${TARGET_MS} ms, ratio ${(page / TARGET_MS).toFixed(2)}; the requests: ${requests.toFixed(1)} ms; longest task ${longest.toFixed(0)} ms (target: none over 50 ms)`);

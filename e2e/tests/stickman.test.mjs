// The Stickman studio's ground in the real program's page: the served pack.npz and icon_props.json.gz
// load, clips of walk, sit and wave drawn as skeleton sheets and read back, the benchmark of cold
// pack loads and of staging 100 scenes, and the planner over the page's studio host and the real
// net_fetch, with Ollama's format spoken by a local stand-in (no language model can be had here).
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';

import { answerJson, closeServer, listenLocal, readBody } from '../lib/local-servers.mjs';
import { pageScript } from '../lib/pageModules.mjs';
import { startPageProject } from '../lib/page-project.mjs';

const script = pageScript('stickmanEntry.ts');
const shots = process.env.STICKMAN_SHOTS ?? '/tmp';

// 30 sentences of ten words: three chunks for the planner.
const SENTENCES = Array.from({ length: 30 }, (_, i) => `${Array.from({ length: 10 }, (_, k) => `w${i * 10 + k}`).join(' ')}.`);
const SCRIPT = SENTENCES.join(' ');
const chatReply = (body, content) => ({
  id: 'chatcmpl-e2e', object: 'chat.completion', created: 1765929600, model: body.model,
  choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }],
  usage: { prompt_tokens: 120, completion_tokens: 80, total_tokens: 200 },
});
const CUT_DIRECTION = `{"cast": [{"id": "hero", "role": "the narrator", "hair": "long", "accessory": "glasses", "build": "adult"}, {"id": "pal", "role": "a fri`;
const DEEP = `${'['.repeat(10000)}${']'.repeat(10000)}`;

describe('stickman', () => {
  let started, page;

  before(async () => {
    started = await startPageProject({ script });
    ({ page } = started);
  });

  after(async () => {
    await started?.close();
  });

  test('plans a script: a cut-off direction kept, a chunk answered 10,000 deep staged again, every word spoken once', async () => {
    const asked = [];
    const ollama = http.createServer(async (request, response) => {
      if (request.method === 'GET') return answerJson(response, 200, { object: 'list', data: [{ id: 'qwen3:4b', object: 'model' }] });
      const body = JSON.parse(await readBody(request));
      const [system, user] = [body.messages[0].content, body.messages[1].content];
      if (system.startsWith('You are the DIRECTOR')) return answerJson(response, 200, chatReply(body, CUT_DIRECTION));
      const narration = user.slice('Narration:\n\n'.length).split('\n\nDIRECTION FOR THIS PART')[0];
      asked.push({ narration, cast: system.includes('- hero: the narrator') });
      // The middle chunk's first answer is nested far too deep to read; its gap is asked again.
      if (narration.startsWith('w110 ') && asked.filter((a) => a.narration === narration).length <= 3) return answerJson(response, 200, chatReply(body, DEEP));
      const scenes = narration.match(/[^.]+\./g).map((sentence) => ({
        narration: sentence.trim(), duration_seconds: 4, background: 'street', location: 'a rainy street',
        characters: [{ id: 'hero', action: 'walk', start: 0, end: 4, x: 0.4, y: 0.96, scale: 0.66 }],
      }));
      return answerJson(response, 200, chatReply(body, JSON.stringify(scenes)));
    });
    try {
      await listenLocal(ollama, 11434);
      const planned = await page.evaluate((script) => globalThis.__stickman.plan({ writer: 'ollama', script, look: 'storytime', pace: 'balanced', aspect: '9:16' }), SCRIPT);
      assert.equal(planned.failure, undefined, planned.failure);
      assert.equal(planned.scenes.map((s) => s.narration).join(' '), SCRIPT);
      assert.deepEqual(planned.cover, { scenes_in: 19, coverage: 0.633, gaps: 1, gap_words: 110, invented: 0, rewritten: 0, split: 0, scenes_out: 30 });
      assert.ok(asked.every((a) => a.cast), 'every chunk request carries the kept cast');
      // Three tries of the middle chunk, then its gap as chunks of its own.
      assert.equal(asked.filter((a) => a.narration.startsWith('w110 ')).length, 4);
    } finally {
      await closeServer(ollama);
    }
  });

  test('the served assets load into the pack and the icons, and clips draw as skeletons over time', async () => {
    const result = await page.evaluate(async () => {
      const s = globalThis.__stickman;
      const { pack, icons } = await s.loadStickmanAssets();
      document.body.style.margin = '0';
      const rows = [['walk', 0], ['sit', 0], ['wave', 0], ['wave', 1]].map(([action, variant]) => {
        const canvas = s.drawClipSheet(pack, pack.pick(action, variant), 8, 150);
        canvas.style.display = 'block';
        document.body.append(canvas);
        const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let ink = 0;
        for (let p = 0; p < data.length; p += 4) if (data[p] < 80 && data[p + 1] < 80) ink++;
        return { action, ink };
      });
      return { actions: pack.actions.length, car: icons.iconFor('Police Cars'), house: icons.iconDrawing('house')?.family, rows };
    });
    assert.equal(result.actions, 63);
    assert.ok(result.car, 'an icon for police cars');
    assert.equal(result.house, 'structure');
    for (const row of result.rows) assert.ok(row.ink > 2000, `${row.action} drew ${row.ink} ink pixels`);
    await page.screenshot({ path: `${shots}/stickman-clips.png` });
  });

  test('benchmark: cold pack loads (target 50 ms) and staging 100 scenes (target 20 ms)', async () => {
    const loads = await page.evaluate(() => globalThis.__stickman.timeLoads(5));
    const staging = await page.evaluate(() => globalThis.__stickman.timeStaging(5));
    assert.equal(loads.clips, 105);
    assert.equal(staging.scenes, 100);
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const load = median(loads.ours);
    const fetchOnly = median(loads.fetchOnly);
    const stage = median(staging.ms);
    console.log(`pack load: ours ${load.toFixed(1)} ms (of it the fetch ${fetchOnly.toFixed(1)} ms), target 50 ms, ratio ${(load / 50).toFixed(2)}; runs ${loads.ours.map((x) => x.toFixed(1)).join(' ')}`);
    console.log(`staging 100 scenes: ours ${stage.toFixed(1)} ms, target 20 ms, ratio ${(stage / 20).toFixed(2)}; runs ${staging.ms.map((x) => x.toFixed(1)).join(' ')}`);
  });
});

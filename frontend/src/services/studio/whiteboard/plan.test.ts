import { describe, expect, it } from 'vitest';

import { EMPTY_SCRIPT } from '../../../model/studio/whiteboard/scenePlan';
import { openAiCompatible } from '../../providers/adapters/openaiCompatible';
import { ProviderContext } from '../../providers/context';
import type { TextRequest } from '../../providers/jsonCall';
import { FakeClock, MemoryVault, recordedFetch, type Reply, type Sent } from '../../providers/testing';
import { type PlanOptions, planWhiteboard } from './plan';

const chat = (content: string): Reply => ({
  body: JSON.stringify({ choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }], usage: { prompt_tokens: 10, completion_tokens: 10 } }),
});
const failing: Reply = { status: 500, body: '{"error":{"message":"down"}}' };

interface Body {
  messages: { content: string }[];
  temperature: number;
  max_tokens: number;
  response_format: { json_schema: { name: string } };
}

/** The planner over the real OpenAI-compatible adapter, answered by `answer` per request. */
function planner(answer: (body: Body, sent: Sent) => Reply) {
  const replies = Array.from({ length: 64 }, () => (sent: Sent) => answer(JSON.parse(sent.body) as Body, sent));
  const { fetch, sent } = recordedFetch(replies);
  const context = new ProviderContext({ vault: new MemoryVault(), fetch, clock: new FakeClock(), logger: () => {} });
  const adapter = openAiCompatible(context, 'ollama');
  const asked: TextRequest[] = [];
  const llm = { complete: (request: TextRequest) => (asked.push(request), adapter.complete(request)) };
  const events: [string, Record<string, unknown>][] = [];
  const sleeps: number[] = [];
  const plan = (options: Omit<PlanOptions, 'llm'>) =>
    planWhiteboard({ llm, logger: (e, d) => events.push([e, d]), sleep: async (ms) => void sleeps.push(ms), ...options });
  const bodies = () => sent.map((s) => JSON.parse(s.body) as Body);
  return { plan, bodies, asked, events, sleeps, named: (e: string) => events.filter(([n]) => n === e) };
}

const sentence = (n: number, word: string) => `${Array.from({ length: n }, (_, i) => `${word}${i}`).join(' ')}.`;
const scriptOf = (sentences: string[]) => sentences.join(' ');
const narrationOf = (user: string) => /"""\n([\s\S]*)\n"""/.exec(user)![1];
const isJudge = (b: Body) => b.response_format.json_schema.name === 'whiteboard_judge';

/** A director that splits each chunk into scenes of `per` sentences, all list scenes with pictures. */
const director = (per: number, extra: (i: number) => Record<string, unknown> = () => ({})) => (body: Body) => {
  if (isJudge(body)) return chat('{"scenes": []}');
  const sentences = narrationOf(body.messages[1].content).split(/(?<=\.)\s+/);
  const scenes = [];
  for (let i = 0; i < sentences.length; i += per) {
    scenes.push({ narration: sentences.slice(i, i + per).join(' '), layout: 'list', title: 'Points', points: [{ visual: 'apple', text: 'one' }, { visual: 'tree', text: 'two' }], ...extra(i) });
  }
  return chat(JSON.stringify({ scenes }));
};

describe('planWhiteboard', () => {
  it('plans a 400-word script in three chunks, the first alone, the later ones without a title card', async () => {
    const sentences = Array.from({ length: 50 }, (_, i) => sentence(8, `s${i}w`));
    let inFlight = 0;
    let firstDone = false;
    const order: string[] = [];
    const { plan, bodies } = planner((body) => {
      const user = body.messages[1].content;
      if (!isJudge(body)) order.push(`${/part (\d) of 3/.exec(user)?.[1]}:${firstDone}`);
      if (user.includes('part 1 of 3')) firstDone = true;
      inFlight++;
      const reply = director(3)(body);
      inFlight--;
      return reply;
    });
    const scenes = await plan({ script: scriptOf(sentences), visualJudge: false });
    const plans = bodies().filter((b) => !isJudge(b));
    expect(plans).toHaveLength(3);
    expect(order).toEqual(['1:false', '2:true', '3:true']);
    expect(plans[0].messages[1].content).not.toContain('Do not open with a title card');
    expect(plans[1].messages[1].content).toContain('This is part 2 of 3 of the full video about: the script topic. Plan scenes for THIS part only. Do not open with a title card');
    expect(plans[2].messages[1].content).toContain('Do not open with a title card');
    expect([plans[0].temperature, plans[0].max_tokens, plans[0].response_format.json_schema.name]).toEqual([0.6, 16000, 'whiteboard_plan']);
    expect(scenes.map((s) => s.narration).join(' ')).toBe(scriptOf(sentences));
    expect(scenes.map((s) => s.sceneIndex)).toEqual(scenes.map((_, i) => i));
    expect(scenes.every((s) => s.elements.length > 0 && s.elements.every((e) => e.fixed === true))).toBe(true);
    expect(scenes[0].durationSeconds).toBe(9.6);
    expect(inFlight).toBe(0);
  });

  it('repairs unknown layouts, missing slots, 200 placed elements and hostile SVG into drawable boards', async () => {
    const s = [sentence(25, 'a'), sentence(25, 'b'), sentence(25, 'c'), sentence(25, 'd')];
    const hostile = '<svg><script>fetch("http://x")</script></svg>';
    const { plan } = planner((body) =>
      isJudge(body)
        ? chat('{"scenes": []}')
        : chat(JSON.stringify({
          scenes: [
            { narration: s[0], layout: 'Carousel', title: 'Spin', visual: 'rocket' },
            { narration: s[1], layout: 'steps', title: 'Only one', steps: [{ label: 'alone' }] },
            { narration: s[2], elements: Array.from({ length: 200 }, (_, i) => ({ type: 'circle', cx: i / 200, cy: 0.5, r: 0.05 })) },
            { narration: s[3], elements: [{ type: 'sketch', svg: hostile, x: 0.1, y: 0.1, w: 0.5, h: 0.5 }, { type: 'trace', svg: '<svg><foreignObject/></svg>' }] },
          ],
        })));
    const scenes = await plan({ script: scriptOf(s) });
    expect(scenes).toHaveLength(4);
    expect(scenes[0].elements.find((e) => e.type === 'icon')!.name).toBe('rocket');
    expect(scenes[1].elements.filter((e) => e.type === 'title').map((e) => e.text)).toEqual(['Only one']);
    expect(scenes[2].elements).toHaveLength(10);
    expect(JSON.stringify(scenes)).not.toContain('script>');
    expect(scenes[3].elements.some((e) => e.type === 'icon' && e.name === 'lightbulb')).toBe(true);
  });

  it('salvages the complete scenes of a cut-off answer', async () => {
    const s = [sentence(25, 'a'), sentence(25, 'b')];
    const cut = `{"scenes": [{"narration": ${JSON.stringify(s[0])}, "layout": "hero", "visual": "sun", "caption": "with a } in it"}, {"narration": ${JSON.stringify(s[1])}, "layout": "quote", "quo`;
    const { plan, named } = planner((body) => (isJudge(body) ? chat('{"scenes": []}') : chat(cut)));
    const scenes = await plan({ script: scriptOf(s) });
    expect(named('WB_PLAN_SALVAGED')).toHaveLength(1);
    expect(scenes.map((x) => x.narration)).toEqual(s);
    expect(scenes.map((x) => x.elements.find((e) => e.type === 'icon')!.name)).toEqual(['sun', 'lightbulb']);
  });

  it('falls back after three failed attempts, waiting 1.5 s and 3 s between them', async () => {
    const script = 'First sentence here. Second one. Third one now. And a fourth.';
    const { plan, sleeps, named, bodies } = planner((body) => (isJudge(body) ? failing : chat('{"notes": "nothing"}')));
    const scenes = await plan({ script });
    expect(bodies().filter((b) => !isJudge(b))).toHaveLength(3);
    expect(sleeps).toEqual([1500, 3000]);
    expect(named('WB_PLAN_ATTEMPT_FAILED').map(([, d]) => d.attempt)).toEqual([1, 2, 3]);
    expect(named('WB_PLAN_FALLBACK')).toHaveLength(1);
    expect(scenes.map((x) => x.narration)).toEqual(['First sentence here. Second one.', 'Third one now. And a fourth.']);
    expect(named('WB_JUDGE_SKIPPED')).toHaveLength(1);
  });

  it('asks again when a plan has a board for every sentence and keeps the shorter plan', async () => {
    const sentences = Array.from({ length: 12 }, (_, i) => sentence(5, `s${i}w`));
    let calls = 0;
    const { plan, bodies, named } = planner((body) => {
      if (isJudge(body)) return chat('{"scenes": []}');
      calls++;
      return director(calls === 1 ? 1 : 4, (i) => ({ layout: i % 2 ? 'list' : 'split', visual: 'apple' }))(body);
    });
    const scenes = await plan({ script: scriptOf(sentences), pace: 'fast' });
    expect(named('WB_PLAN_TOO_MANY')).toHaveLength(1);
    const users = bodies().filter((b) => !isJudge(b)).map((b) => b.messages[1].content);
    expect(users[1]).toContain('Your last plan for this narration had 12 scenes, too many to read');
    expect(scenes).toHaveLength(3);
  });

  it('changes nothing when the judge rejects everything with replacements it may not make', async () => {
    const s = [sentence(25, 'a'), sentence(25, 'b')];
    const judged = chat(JSON.stringify({ scenes: [0, 1].map((i) => ({ i, fit: 0, replace: { old: 'apple', new: i ? 'person-standing' : 'the main idea' } })) }));
    const { plan, named } = planner((body) => (isJudge(body) ? judged : director(1)(body)));
    const scenes = await plan({ script: scriptOf(s) });
    expect(scenes.map((x) => x.elements.filter((e) => e.type === 'icon').map((e) => e.name))).toEqual([['apple', 'tree'], ['apple', 'tree']]);
    expect(named('WB_JUDGE')[0][1]).toMatchObject({ checked: 2, scenes: 2, replaced: [] });
  });

  it('renames a badly fitting drawing the judge replaces', async () => {
    const s = [sentence(25, 'a'), sentence(25, 'b')];
    const { plan, bodies, asked, named } = planner((body) => (isJudge(body) ? chat('{"scenes": [{"i": 1, "fit": 0.2, "replace": {"old": "tree", "new": "ship"}}]}') : director(1)(body)));
    const scenes = await plan({ script: scriptOf(s), language: 'en' });
    expect(scenes[1].elements.filter((e) => e.type === 'icon').map((e) => e.name)).toEqual(['apple', 'ship']);
    const judge = bodies().find(isJudge)!;
    expect(judge.temperature).toBe(0.2);
    expect(asked.map((r) => [r.schemaName, r.stage, r.maxTokens, r.effort, r.attempts])).toEqual([
      ['whiteboard_plan', 'whiteboard.plan', 16000, 'low', 1], ['whiteboard_judge', 'whiteboard.judge', 1500, 'low', 1],
    ]);
    expect(judge.messages[1].content).toMatch(/^LIBRARY: apple, atom, audience, /);
    expect(judge.messages[1].content).toContain(`\n\nSCENES:\n0: ${JSON.stringify(s[0])} -> drawn: apple, tree\n1: `);
    expect(named('WB_JUDGE')[0][1].replaced).toEqual(['1: tree -> ship']);
  });

  it('refuses an empty script and ends on a stop', async () => {
    const { plan } = planner(director(1));
    await expect(plan({ script: '  \n ' })).rejects.toThrow(EMPTY_SCRIPT);
    const stop = new AbortController();
    const stopping = planner((body) => {
      stop.abort();
      return director(1)(body);
    });
    await expect(stopping.plan({ script: 'One two. Three four.', signal: stop.signal })).rejects.toMatchObject({ name: 'AbortError' });
  });
});

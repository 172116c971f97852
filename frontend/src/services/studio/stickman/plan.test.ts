import { describe, expect, it } from 'vitest';
import { ProviderError } from '../../../model/providers/errors';
import { pyJoinSplit } from '../../../model/py';
import { sentencesOf } from '../../../model/studio/stickman/director';
import { MOTION_MANIFEST, MotionPack } from '../../../model/studio/stickman/motionPack';
import type { TextRequest, TextResult } from '../../providers/jsonCall';
import { CountingLimiter, type PlanLogger, type PlanOptions, planStickman } from './plan';

const catalogue = new MotionPack(MOTION_MANIFEST, new Map());
const words = (n: number, from: number) => Array.from({ length: n }, (_, k) => `w${from + k}`).join(' ');
// 30 sentences of ten words: three chunks.
const SCRIPT = Array.from({ length: 30 }, (_, i) => `${words(10, i * 10)}.`).join(' ');

const DIRECTION = {
  cast: [{ id: 'hero', role: 'the narrator', hair: 'long', accessory: 'glasses', build: 'adult' }, { id: 'pal', role: 'a friend', hair: 'curly', accessory: 'cap', build: 'adult' }],
  places: [{ id: 'park', location: 'a sunny park with a pond', background: 'hills' }, { id: 'home', location: 'a cosy living room', background: 'room' }],
  shots: [{ first: 0, place: 'park', cast: ['hero'], visual: 'walking', size: 'wide' }, { first: 12, place: 'home', cast: ['hero', 'pal'], visual: 'talking', size: 'medium' }],
};

const narrationOf = (user: string) => user.slice('Narration:\n\n'.length).split('\n\nDIRECTION FOR THIS PART')[0];
const sceneFor = (narration: string, location: string) => ({
  narration, duration_seconds: 4, background: 'hills', location, caption: '',
  characters: [{ id: 'hero', action: 'walk', start: 0, end: 4, x: 0.4, y: 0.95, scale: 0.6 }],
});
/** One scene per sentence, as a model that follows the rules would answer. */
const perSentence = (request: TextRequest) => JSON.stringify(sentencesOf(narrationOf(request.user)).map((s) => sceneFor(s, 'park')));

type Answer = (request: TextRequest, call: number) => string | Promise<string>;

function model(director: Answer | null, chunk: Answer) {
  const requests: TextRequest[] = [];
  let running = 0;
  let most = 0;
  const complete = async (request: TextRequest): Promise<TextResult> => {
    requests.push(request);
    running++;
    most = Math.max(most, running);
    try {
      const call = requests.length;
      await new Promise((resolve) => setTimeout(resolve, 0));
      const text = await (request.schemaName === 'stickman_direction' ? (director ?? (() => '{}'))(request, call) : chunk(request, call));
      return { value: null, text, truncated: false, salvaged: false, calls: 1, provider: 'p', model: request.model ?? 'm', usage: {}, usd: 0 };
    } finally {
      running--;
    }
  };
  return { llm: { complete }, requests, most: () => most };
}

function logs() {
  const events: { level: string; event: string; fields: Record<string, unknown> }[] = [];
  const logger: PlanLogger = (entry) => events.push(entry);
  return { events, logger, names: () => events.map((e) => e.event) };
}

const plan = (m: ReturnType<typeof model>, extra: Partial<PlanOptions> = {}) => planStickman(SCRIPT, { llm: m.llm, catalogue, look: 'storytime', pace: 'balanced', aspect: '9:16', ...extra });

describe('planStickman', () => {
  it('directs, stages every chunk three at a time in order, and covers the script word for word', async () => {
    // Later chunks answer first.
    const m = model(() => JSON.stringify(DIRECTION), async (request) => {
      await new Promise((resolve) => setTimeout(resolve, 30 - narrationOf(request.user).length / 20));
      return perSentence(request);
    });
    const log = logs();
    const [scenes, report] = await plan(m, { logger: log.logger, chunkModel: 'small' });
    expect(pyJoinSplit(scenes.map((s) => s.narration).join(' '))).toBe(SCRIPT);
    expect(scenes.map((s) => s.index)).toEqual(scenes.map((_, i) => i));
    expect(m.requests.map((r) => r.schemaName)).toEqual(['stickman_direction', 'stickman_scenes', 'stickman_scenes', 'stickman_scenes']);
    expect(m.requests[0]).toMatchObject({ temperature: 0.7, effort: 'medium', stage: 'stickman.director', attempts: 1, maxTokens: 2500 + 60 * 30 });
    expect(m.requests[1]).toMatchObject({ temperature: 0.6, effort: 'low', stage: 'stickman.chunks', attempts: 1, maxTokens: 16000, model: 'small' });
    expect(m.requests[1].system).toContain('THE DIRECTOR HAS CAST AND LOCATED THIS WHOLE VIDEO.');
    expect(m.requests[1].system).toContain('THIS VIDEO IS VERTICAL');
    expect(m.requests[1].user).toContain('DIRECTION FOR THIS PART');
    expect(m.most()).toBeLessThanOrEqual(3);
    expect(log.names()).toEqual(['STICKMAN_DIRECTED']);
    expect(report.cover).toMatchObject({ coverage: 1, gaps: 0, invented: 0, scenes_out: 30 });
    // The director's looks and places.
    expect(new Set(scenes.flatMap((s) => s.characters.map((b) => b.look)))).toEqual(new Set(['hair:long;acc:glasses;build:adult']));
    expect(new Set(scenes.map((s) => s.location))).toEqual(new Set(['a sunny park with a pond']));
  });

  it('goes on without the director when its call fails, and keeps a cut-off direction', async () => {
    const failing = model(() => Promise.reject(new ProviderError('p', 'network', 'the network is down')), perSentence);
    const log = logs();
    const [scenes] = await plan(failing, { logger: log.logger });
    expect(scenes).toHaveLength(30);
    expect(log.events[0]).toMatchObject({ level: 'warn', event: 'STICKMAN_DIRECTOR_FAILED', fields: { note: 'no direction; staging the script chunk by chunk' } });
    expect(failing.requests[1].system).not.toContain('THE DIRECTOR HAS CAST');

    const full = JSON.stringify(DIRECTION);
    const cut = model(() => full.slice(0, full.indexOf('"role":"a friend"')), perSentence);
    const cutLog = logs();
    await plan(cut, { logger: cutLog.logger });
    expect(cutLog.events.slice(0, 2)).toMatchObject([
      { level: 'warn', event: 'STICKMAN_DIRECTOR_SALVAGED', fields: { note: 'the reply was cut off; kept the cast, places and finished shots', cast: 1, places: 0, shots: 0 } },
      { level: 'info', event: 'STICKMAN_DIRECTED', fields: { cast: 1 } },
    ]);
    expect(cut.requests[1].system).toContain('- hero: the narrator');
    await expect(plan(model(null, perSentence), { director: false }).then(([s]) => s.length)).resolves.toBe(30);
  });

  it('tries an unusable chunk three times, the third on the fallback model, then stages the script plainly', async () => {
    const nine = JSON.stringify(Array.from({ length: 40 }, (_, i) => sceneFor(`s${i}`, 'x')));
    const m = model(null, () => nine);
    const log = logs();
    const [scenes, report] = await plan(m, { logger: log.logger, director: false, chunkModel: 'small', fallbackModel: 'big' });
    expect(m.requests).toHaveLength(9);
    expect(m.requests.filter((r) => r.model === 'big')).toHaveLength(3);
    const unusable = log.events.find((e) => e.event === 'STICKMAN_CHUNK_UNUSABLE')!;
    expect(unusable.fields.reason).toBe('40 scenes for a 110-word chunk is not a plan');
    expect((unusable.fields.begins as string).length).toBe(240);
    expect(log.names().filter((n) => n === 'STICKMAN_CHUNK_GAVE_UP')).toHaveLength(3);
    expect(log.names().filter((n) => n === 'STICKMAN_CHUNK_FALLBACK')).toHaveLength(3);
    expect(log.events.find((e) => e.event === 'STICKMAN_PLAN_EMPTY')).toMatchObject({ level: 'error' });
    expect(pyJoinSplit(scenes.map((s) => s.narration).join(' '))).toBe(SCRIPT);
    expect(report.defaultCharacters).toBe(scenes.length);
  });

  it('stages a gap the chunks left out again, as chunks of its own', async () => {
    const m = model(null, (request) => {
      const text = narrationOf(request.user);
      // The first answer leaves out the first chunk's last two sentences.
      const sentences = sentencesOf(text);
      return JSON.stringify((text.startsWith('w0 ') ? sentences.slice(0, -2) : sentences).map((s) => sceneFor(s, 'gap')));
    });
    const log = logs();
    const [scenes, report] = await plan(m, { director: false, logger: log.logger });
    const missing = `${words(10, 90)}. ${words(10, 100)}.`;
    expect(m.requests.at(-1)!.user).toBe(`Narration:\n\n${missing}`);
    expect(pyJoinSplit(scenes.map((s) => s.narration).join(' '))).toBe(SCRIPT);
    expect(report.cover).toMatchObject({ gaps: 1, gap_words: 20 });
    expect(log.names()).toEqual([]);
  });

  it('drops and counts malformed scene values, and salvages a cut-off chunk answer', async () => {
    const m = model(null, (request) => {
      const answer = perSentence(request);
      if (!narrationOf(request.user).startsWith('w0 ')) return answer;
      const values = JSON.parse(answer) as object[];
      return JSON.stringify([{ narration: 'bad', characters: 5 }, ...values]).slice(0, -3);
    });
    const log = logs();
    const [, report] = await plan(m, { director: false, logger: log.logger });
    expect(report.scenesDropped.get('malformed')).toBe(1);
    expect(log.events.find((e) => e.event === 'STICKMAN_CHUNK_SALVAGED')).toMatchObject({ fields: { chunk: 0 } });
  });

  it('survives model text nested 10,000 deep', async () => {
    const deep = `${'['.repeat(10000)}${']'.repeat(10000)}`;
    const m = model(() => `{"cast": ${deep}}`, () => deep);
    const log = logs();
    const [scenes] = await plan(m, { logger: log.logger });
    expect(log.names()).toContain('STICKMAN_DIRECTOR_UNUSABLE');
    expect(log.names()).toContain('STICKMAN_PLAN_EMPTY');
    expect(pyJoinSplit(scenes.map((s) => s.narration).join(' '))).toBe(SCRIPT);
  });

  it.each([
    ['auth', new ProviderError('p', 'auth', 'the key was refused')],
    ['billing', new ProviderError('p', 'billing', 'no credit')],
    ['no-key', new ProviderError('p', 'no-key', 'no key')],
  ])('ends the whole planning on a %s failure, starting no further request', async (_, failure) => {
    const m = model(null, () => Promise.reject(failure));
    await expect(plan(m, { director: false })).rejects.toBe(failure);
    expect(m.requests).toHaveLength(3);
  });

  it('retries other failures and ends with a stop as an abort', async () => {
    let calls = 0;
    const flaky = model(null, (request) => (++calls <= 2 ? Promise.reject(new ProviderError('p', 'unavailable', 'busy')) : perSentence(request)));
    const log = logs();
    expect((await plan(flaky, { director: false, logger: log.logger }))[0]).toHaveLength(30);
    expect(log.names().filter((n) => n === 'STICKMAN_CHUNK_FAILED')).toHaveLength(2);

    const stop = new AbortController();
    const stopped = model(null, (request, call) => {
      if (call === 2) stop.abort();
      return perSentence(request);
    });
    await expect(plan(stopped, { director: false, signal: stop.signal })).rejects.toMatchObject({ name: 'AbortError' });
    expect(stopped.requests.length).toBeLessThanOrEqual(3);
  });

  it('treats the narration as a numbered list when its style or the look\'s script style is one', async () => {
    const listLook = model(() => '{}', perSentence);
    await plan(listLook, { look: 'psych_paper' });
    expect(listLook.requests[0].user).not.toContain('NARRATION STYLE');
    expect(listLook.requests[1].system).toContain('THIS NARRATION IS A NUMBERED LIST.');
    const story = model(() => '{}', perSentence);
    await plan(story, { look: 'storytime' });
    expect(story.requests[1].system).not.toContain('THIS NARRATION IS A NUMBERED LIST.');
    const styled = model(() => '{}', perSentence);
    await plan(styled, { look: 'storytime', style: 'list' });
    expect(styled.requests[0].user).toContain('NARRATION STYLE: Numbered list: ');
    expect(styled.requests[1].system).toContain('THIS NARRATION IS A NUMBERED LIST.');
  });

  it('gives an empty script no scenes', async () => {
    const m = model(null, perSentence);
    const [scenes, report] = await planStickman('  \n ', { llm: m.llm, catalogue });
    expect([scenes, report.summary, m.requests.length]).toEqual([[], 'clean', 0]);
  });
});

describe('CountingLimiter', () => {
  it('runs at most its count at once and lets the waiting in in order', async () => {
    const limiter = new CountingLimiter(2);
    const order: string[] = [];
    let running = 0;
    let most = 0;
    const job = (name: string, ms: number) => limiter.run(async () => {
      running++;
      most = Math.max(most, running);
      order.push(`start ${name}`);
      await new Promise((resolve) => setTimeout(resolve, ms));
      running--;
      if (name === 'b') throw new Error('b failed');
      return name;
    });
    const results = await Promise.allSettled([job('a', 20), job('b', 5), job('c', 5), job('d', 5)]);
    expect(results.map((r) => (r.status === 'fulfilled' ? r.value : 'failed'))).toEqual(['a', 'failed', 'c', 'd']);
    expect(order).toEqual(['start a', 'start b', 'start c', 'start d']);
    expect(most).toBe(2);
  });
});

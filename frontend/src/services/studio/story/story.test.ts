import { describe, expect, it } from 'vitest';

import { ProviderError } from '../../../model/providers/errors';
import { storyLook } from '../../../model/studio/story/looks';
import type { SceneDraft } from '../../../model/studio/story/scenes';
import { openAiCompatible } from '../../providers/adapters/openaiCompatible';
import { ProviderContext } from '../../providers/context';
import type { PictureRequest } from '../../providers/media/pictures';
import { FakeClock, MemoryVault, recordedFetch, type Reply, type Sent } from '../../providers/testing';
import type { ScriptModel } from '../script';
import { NOT_KEPT, paintPictures, planPictures, type PaintedScene } from './pictures';
import { EMPTY_SCRIPT, NO_USABLE_CHUNK, splitScenes } from './scenes';

const chat = (content: string): Reply => ({
  body: JSON.stringify({ choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }], usage: { prompt_tokens: 10, completion_tokens: 10 } }),
});

function ollama(replies: (Reply | ((sent: Sent) => Reply))[]) {
  const { fetch, sent } = recordedFetch(replies);
  const context = new ProviderContext({ vault: new MemoryVault(), fetch, clock: new FakeClock(), logger: () => {} });
  const model: ScriptModel = { adapter: openAiCompatible(context, 'ollama') };
  const bodies = () => sent.map((s) => JSON.parse(s.body) as { messages: { content: string }[]; temperature: number; max_tokens: number; response_format: { json_schema: { name: string } } });
  return { model, bodies, user: (i: number) => bodies()[i].messages[1].content };
}

const sentence = (n: number, word: string) => `${Array.from({ length: n }, (_, i) => `${word}${i}`).join(' ')}.`;

describe('splitScenes', () => {
  it('asks once for a short script and answers repaired, numbered scenes', async () => {
    const script = [sentence(6, 'a'), sentence(6, 'b'), sentence(6, 'c')].join(' ');
    const { model, bodies, user } = ollama([chat(JSON.stringify({ scenes: [{ from: 0, to: 0, visual_prompt: 'a sea', search_queries: ['sea'], mood: 'calm' }, { from: 2, to: 1, visual_prompt: 'a hill', search_queries: ['hill'], mood: 'playful' }] }))]);
    const scenes = await splitScenes(model, script, 30, '9:16', null, null);
    expect(scenes.map((s) => [s.sceneIndex, s.narration, s.visualPrompt, s.mood, s.durationSeconds])).toEqual([
      [0, sentence(6, 'a'), 'a sea', 'cinematic', 2.61],
      [1, `${sentence(6, 'b')} ${sentence(6, 'c')}`, 'a hill', 'playful', 5.22],
    ]);
    expect(bodies()).toHaveLength(1);
    expect(bodies()[0].temperature).toBe(0.5);
    expect(bodies()[0].response_format.json_schema.name).toBe('storyboard');
    expect(user(0)).toContain('[2] c0 c1 c2 c3 c4 c5.\n<<<SCRIPT_END>>>');
    expect(user(0)).not.toContain('PICTURES:');
  });

  it('asks a 7000-character stock script in two chunks, the second with its section line, and renumbers', async () => {
    const lines = Array.from({ length: 100 }, (_, i) => `${sentence(9, `l${i}w`)}`.padEnd(69, '.'));
    const script = lines.join('\n');
    expect(script.length).toBeGreaterThan(6000);
    const answer = (sent: Sent) => {
      const count = /Lines: 0 to (\d+)\./.exec((JSON.parse(sent.body) as { messages: { content: string }[] }).messages[1].content)![1];
      return chat(JSON.stringify({ scenes: [{ from: 0, to: Number(count), visual_prompt: 'v', search_queries: ['q'], mood: 'energetic' }] }));
    };
    const { model, user } = ollama([answer, answer]);
    const scenes = await splitScenes(model, script, 300, '16:9', null, null);
    expect(user(0)).toContain('This is section 1 of 2 of a longer video.');
    expect(user(1)).toContain('This is section 2 of 2 of a longer video.');
    expect(scenes.map((s) => s.sceneIndex)).toEqual(scenes.map((_, i) => i));
    expect(scenes.map((s) => s.narration).join(' ')).toBe(lines.join(' '));
  });

  it('a painted look asks for pictures within 2000 characters a request', async () => {
    const script = Array.from({ length: 60 }, (_, i) => sentence(8, `s${i}w`)).join(' ');
    const reply = chat(JSON.stringify({ scenes: [{ from: 0, to: 99, pictures: ['p'], search_queries: ['q'], mood: 'playful' }] }));
    const { model, user } = ollama([reply, reply]);
    const scenes = await splitScenes(model, script, 120, '9:16', 3.5, 'cold light');
    expect(user(0)).toContain('PICTURES: this video is a sequence of painted pictures in this style: cold light.');
    expect(user(1)).toContain('This is section 2 of 2');
    expect(scenes.length).toBeGreaterThanOrEqual(2);
  });

  it('fails on an empty script, and when no chunk gives a usable scene', async () => {
    await expect(splitScenes(ollama([]).model, ' \n ', 60, '9:16', null, null)).rejects.toThrow(EMPTY_SCRIPT);
    const lines = Array.from({ length: 100 }, (_, i) => sentence(9, `l${i}w`).padEnd(69, '.')).join('\n');
    const { model } = ollama([chat('{"scenes": []}'), chat('{"scenes": [{"to": 1}]}')]);
    await expect(splitScenes(model, lines, 300, '9:16', null, null)).rejects.toThrow(NO_USABLE_CHUNK);
  });
});

const draft = (sceneIndex: number, narration: string, picturePrompts: string[], visualPrompt = `visual ${sceneIndex}`): SceneDraft => ({
  sceneIndex, narration, visualPrompt, searchQueries: ['q'], durationSeconds: 3, mood: 'cinematic', picturePrompts,
});

describe('planPictures', () => {
  const look = storyLook('cosmos', 'balanced', false, 20)!; // short, 2.5 s a picture

  it('asks the scenes that are short of prompts for the difference, and chooses within the budget', async () => {
    const scenes = [draft(0, sentence(12, 'a'), ['a1', 'a2']), draft(1, sentence(12, 'b'), ['b1']), draft(2, '  ', [])];
    const { model, bodies, user } = ollama([chat(JSON.stringify({ scenes: [{ index: 0, pictures: ['a3', 'a4', 'a5'] }, { index: '1', pictures: ['b2', 'b3', 'b4', 'b5'] }, { index: 9, pictures: ['x'] }] }))]);
    const plan = await planPictures(scenes, look, 20, model);
    // 20 s at 2.5 s a picture: 8, split 4, 3 and 1 by words (the blank scene counts one word).
    expect(plan.budget).toBe(8);
    expect(user(0)).toContain('Scene 0 - write 2 new picture(s).\nNarration: <<<a0');
    expect(user(0)).toContain('Already has: a1 | a2');
    expect(user(0)).toContain('Scene 1 - write 2 new picture(s).');
    expect(user(0)).not.toContain('Scene 2 -');
    expect(bodies()[0].temperature).toBe(0.8);
    expect(bodies()[0].response_format.json_schema.name).toBe('more_pictures');
    expect(plan.scenes.map((s) => s.picturePrompts)).toEqual([['a1', 'a2', 'a3', 'a4'], ['b1', 'b2', 'b3'], []]);
    expect(plan.pictures.map((p) => `${p.sceneIndex}:${p.k}:${p.prompt}`)).toEqual(['0:0:a1', '0:1:a2', '0:2:a3', '0:3:a4', '1:0:b1', '1:1:b2', '1:2:b3', '2:0:visual 2']);
    expect(plan.shortfall).toBe(0);
  });

  it('an answer that cannot be read adds nothing, and without a model nothing is asked', async () => {
    const scenes = [draft(0, sentence(30, 'a'), ['a1'])];
    const { model } = ollama([chat('not json at all')]);
    const plan = await planPictures(scenes, look, 20, model);
    expect(plan.pictures.map((p) => p.prompt)).toEqual(['a1']);
    expect(plan.shortfall).toBe(7);
    expect((await planPictures(scenes, look, 20, null)).pictures).toHaveLength(1);
  });
});

describe('paintPictures', () => {
  const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 1, 2, 3]);
  const jpeg = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 9]);
  const html = new TextEncoder().encode('<html><body>Sign in</body></html>');
  const look = storyLook('noir_true_crime', 'balanced', false, 60)!;

  function project(failKeep = false) {
    const kept: { name: string; bytes: number[] }[] = [];
    let n = 0;
    return {
      kept,
      host: {
        media: {
          beginMade: async (name: string) => {
            const bytes: number[] = [];
            return {
              write: async (_at: number, piece: Uint8Array) => void bytes.push(...piece),
              finish: async () => {
                if (failKeep) throw new Error('disk full');
                kept.push({ name, bytes });
                return { path: `media/${name}` } as never;
              },
              discard: async () => {},
            };
          },
        },
      },
      addImported: async () => [{ kind: 'added' as const, name: 'n', media: { id: `m${++n}` } }],
    };
  }

  const maker = (answers: Record<string, Uint8Array | 'refused' | 'empty' | 'fail'>) => {
    const asked: PictureRequest[] = [];
    return {
      asked,
      generate: async (_provider: string, request: PictureRequest) => {
        asked.push(request);
        const key = Object.keys(answers).find((k) => request.prompt.startsWith(k));
        const answer = key === undefined ? png : answers[key];
        if (answer === 'refused') throw new ProviderError('openai', 'refused', 'declined');
        if (answer === 'fail') throw new ProviderError('openai', 'unavailable', 'down');
        return { images: answer === 'empty' ? [] : [{ data: answer, mimeType: 'image/png' }], provider: 'openai', model: 'm', usage: {}, usd: 0 };
      },
    };
  };

  const painted = (sceneIndex: number, prompts: string[], pictures: string[] = [], visual = `visual ${sceneIndex}`): PaintedScene => ({ ...draft(sceneIndex, 'said', prompts, visual), pictures });

  it('paints what is not painted yet, at the shape’s size with the look’s art prompt, and keeps each picture named by its scene', async () => {
    const images = maker({ 'b jpeg': jpeg });
    const target = project();
    const events: string[] = [];
    const out = await paintPictures(images, target, [painted(0, ['a done', 'a new.'], ['m0']), painted(1, ['b jpeg/../x'])], look, 'openai', '16:9', {
      onPainted: (scene, id, prompt) => events.push(`${scene} ${id} ${prompt}`),
    }, undefined);
    expect(images.asked.map((r) => [r.prompt.slice(0, 12), r.size, r.count, r.stage])).toEqual([
      ['a new. 1940s', { width: 1680, height: 960 }, 1, 'story.paint'], ['b jpeg/../x.', { width: 1680, height: 960 }, 1, 'story.paint'],
    ]);
    expect(images.asked[0].prompt).toBe(`a new. ${look.art_prompt}`);
    expect(target.kept.map((k) => k.name)).toEqual(['Scene 1 - a new.png', 'Scene 2 - b jpeg_.._x.jpg']);
    expect(target.kept[1].bytes).toEqual([...jpeg]);
    expect(out.map((s) => s.pictures)).toEqual([['m0', 'm1'], ['m2']]);
    expect(events).toEqual(['0 m1 a new.', '1 m2 b jpeg/../x']);
  });

  it('a prompt refused, then refused again as the scene’s visual, is dropped with the refusal’s sentence', async () => {
    const images = maker({ 'c bad': 'refused', 'visual 0': 'refused', 'd other': 'refused' });
    const dropped: string[] = [];
    const out = await paintPictures(images, project(), [painted(0, ['c bad', 'd other', 'e fine']), painted(1, ['c bad'], [], 'a calm sea')], look, 'openai', '9:16', {
      onDropped: (_s, prompt, why) => dropped.push(`${prompt}: ${why}`),
    });
    expect(images.asked.map((r) => r.prompt.split('.')[0])).toEqual(['c bad', 'visual 0', 'd other', 'visual 0', 'e fine', 'c bad', 'a calm sea']);
    expect(out.map((s) => [s.picturePrompts, s.pictures])).toEqual([[['e fine'], ['m1']], [['c bad'], ['m2']]]);
    const refusal = 'OpenAI refused the words it was given. Change them, or use another account.';
    expect(dropped).toEqual([`c bad: ${refusal}`, `d other: ${refusal}`]);
  });

  it('an answer that is no picture, a failing provider and a failed keep end the step, keeping only whole pictures', async () => {
    const target = project();
    await expect(paintPictures(maker({ 'f html': html }), target, [painted(0, ['a ok', 'f html'])], look, 'openai', '9:16')).rejects.toThrow('openai sent back something that is not a picture');
    expect(target.kept.map((k) => k.name)).toEqual(['Scene 1 - a ok.png']);
    await expect(paintPictures(maker({ 'g': 'fail' }), project(), [painted(0, ['g down'])], look, 'openai', '9:16')).rejects.toMatchObject({ kind: 'unavailable' });
    await expect(paintPictures(maker({}), project(true), [painted(0, ['h'])], look, 'openai', '9:16')).rejects.toThrow(NOT_KEPT);
  });

  it('a stop ends the step as stopped', async () => {
    const stop = new AbortController();
    stop.abort();
    await expect(paintPictures(maker({}), project(), [painted(0, ['h'])], look, 'openai', '9:16', {}, stop.signal)).rejects.toMatchObject({ name: 'AbortError' });
  });
});

import { describe, expect, test } from 'vitest';
import { defaultStoryDraft, NO_WRITING_ACCOUNT, type StoryScene } from '../../../model/studio/story/draft';
import { SAYS_MORE } from '../../../model/studio/script';
import type { StudioHost } from '../host';
import { paintCounts, searchSentences, shorterStep, writeStep, writerOf } from './steps';

// A writing account whose model answers `script` as its JSON.
const hostAnswering = (script: string, seen: string[] = []): Pick<StudioHost, 'llm'> => ({
  llm: () => ({
    complete: async (request: { user: string }) => {
      seen.push(request.user);
      return { value: { script }, text: JSON.stringify({ script }) };
    },
  }) as unknown as ReturnType<StudioHost['llm']>,
});

const scene = (prompts: number, pictures: number): StoryScene => ({
  sceneIndex: 0, narration: 'A.', visualPrompt: 'a', searchQueries: ['a'], durationSeconds: 2, mood: 'cinematic',
  picturePrompts: Array.from({ length: prompts }, (_, i) => `p${i}`), candidates: [], chosen: null, pictures: Array.from({ length: pictures }, (_, i) => `m${i}`),
});

describe('the step runs', () => {
  test('a writing step without a writing account fails with its sentence', () => {
    expect(() => writerOf(hostAnswering('x'), null)).toThrow(NO_WRITING_ACCOUNT);
    // A stock library writes nothing.
    expect(() => writerOf({ llm: () => ({ search: async () => [] }) as unknown as ReturnType<StudioHost['llm']> }, 'pexels')).toThrow(NO_WRITING_ACCOUNT);
  });

  test('"Use my script" only moves on; "Write the script" replaces the script and clears the scenes and take', async () => {
    const seen: string[] = [];
    const host = hostAnswering('Rivers carve valleys over thousands of years, and the valleys shape the towns beside them.', seen);
    expect(await writeStep(host, { ...defaultStoryDraft(), from: 'script', script: 'Mine.', llm: 'groq' })).toEqual({ step: 'script' });
    expect(seen).toEqual([]);
    const written = await writeStep(host, { ...defaultStoryDraft(), topic: 'rivers', seconds: 30, llm: 'groq', scenes: [scene(1, 0)] });
    expect(written).toMatchObject({ step: 'script', scenes: [], take: null });
    expect(written.script).toMatch(/^Rivers carve valleys/);
    expect(seen[0]).toMatch(/^Topic: rivers$/m);
  });

  test('"Shorter" says so when the shorter script says things the old one did not', async () => {
    const draft = { ...defaultStoryDraft(), llm: 'groq', seconds: 30, script: 'The tide comes in twice a day. '.repeat(20).trim() };
    const own = await shorterStep(hostAnswering('The tide comes in twice a day.'), draft);
    expect(own.notice).toBeNull();
    const strayed = await shorterStep(hostAnswering('Volcanoes erupt under the ocean floor and nobody sees them.'), draft);
    expect(strayed.notice).toBe(SAYS_MORE);
    expect(strayed.change).toMatchObject({ scenes: [], take: null });
  });

  test.each([
    [[scene(3, 0), scene(2, 2)], { toDo: 3, painted: 2 }],
    [[scene(0, 0)], { toDo: 0, painted: 0 }],
    [[scene(2, 2), scene(1, 1)], { toDo: 0, painted: 3 }],
  ])('pictures to paint and painted: %#', (scenes, counts) => {
    expect(paintCounts(scenes)).toEqual(counts);
  });

  test('search failures are one sentence per library, joined by blanks', () => {
    const errors = new Map([['pexels', { reason: 'the key was refused' }], ['pixabay', { reason: 'timed out' }]]);
    expect(searchSentences(errors)).toBe('Pexels failed: the key was refused. Pixabay failed: timed out.');
    expect(searchSentences(new Map())).toBe('');
  });
});

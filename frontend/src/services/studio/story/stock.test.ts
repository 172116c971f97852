import { describe, expect, it } from 'vitest';

import { providerDescriptor } from '../../../model/providers/catalogue';
import { PyRandom } from '../../../model/py';
import type { StockClip } from '../../../model/stock/clips';
import type { StockAdapter, StockSearch } from '../../providers/media/stock';
import type { ImportedFile } from '../../ipc/commands';
import { NO_STOCK_ACCOUNT } from '../../../model/studio/story/stock';
import { openAiCompatible } from '../../providers/adapters/openaiCompatible';
import { ProviderContext } from '../../providers/context';
import { FakeClock, MemoryVault, recordedFetch } from '../../providers/testing';
import type { ScriptModel } from '../script';
import { fetchChosen, findFootage, findSceneFootage, saveCredits, searchAgain, searchScene, type FootageProject, type SceneSearch } from './stock';

const clip = (provider: StockClip['provider'], clipId: string, over: Partial<StockClip> = {}): StockClip => ({
  provider, clipId, previewUrl: 'p', thumbUrl: 't', hdUrl: 'h', duration: 8, width: 1920, height: 1080, tags: [], attribution: {}, ...over,
});

/** A library that answers each query from `answer`, recording what it was asked. */
function library(id: 'pexels' | 'pixabay', answer: (request: StockSearch) => StockClip[] | Error) {
  const asked: StockSearch[] = [];
  const adapter = {
    descriptor: providerDescriptor(id),
    search: async (request: StockSearch) => {
      asked.push(request);
      const found = answer(request);
      if (found instanceof Error) throw found;
      return found;
    },
  } as unknown as StockAdapter;
  return { adapter, asked };
}

const search = (over: Partial<SceneSearch> = {}): SceneSearch => ({
  target: 10, orientation: 'landscape', mood: 'calm', random: new PyRandom(3), ...over,
});

describe('searchScene', () => {
  it('answers nothing without a library', async () => {
    expect(await searchScene([], ['sea'], search(), () => {})).toEqual([]);
  });

  it('asks every library each widened query until 18 clips are found, reporting a failing library', async () => {
    const pexels = library('pexels', (r) => Array.from({ length: 10 }, (_, i) => clip('pexels', `${r.query}-${i % 7}`)));
    const pixabay = library('pixabay', (r) => (r.query === 'harbour boats' ? new Error('429 too many requests') : [clip('pixabay', '1')]));
    const errors: string[][] = [];
    const found = await searchScene([pexels.adapter, pixabay.adapter], ['Harbour boats at dawn', 'Fishing nets'], search({ target: 2 }), (...e) => errors.push(e));
    expect(pexels.asked.map((r) => r.query)).toEqual(['harbour boats', 'fishing nets', 'abstract background motion']);
    expect(pixabay.asked).toHaveLength(3);
    expect(pexels.asked[0]).toMatchObject({ orientation: 'landscape', minDuration: 2, perPage: 12 });
    expect(errors).toEqual([['pixabay', 'harbour boats', '429 too many requests']]);
    expect(found).toHaveLength(18);
    expect(new Set(found.map((c) => `${c.provider}/${c.clipId}`)).size).toBe(18);
  });

  it('ranks the scene place first, leaves keyed clips out unless the terms ask for keying, and is reproducible', async () => {
    const clips = [
      clip('pixabay', 'india', { tags: ['india'] }),
      clip('pixabay', 'keyed', { tags: ['Green Screen'] }),
      clip('pixabay', 'plain'),
      clip('pixabay', 'karachi', { tags: ['karachi'] }),
    ];
    const pixabay = library('pixabay', () => clips);
    const ids = async (terms: string[]) =>
      (await searchScene([pixabay.adapter], terms, search({ target: 20 }), () => {})).map((c) => c.clipId);
    expect(await ids(['Karachi skyline at night'])).toEqual(['karachi', 'plain', 'india']);
    expect(pixabay.asked[0]!.minDuration).toBe(14);
    expect(await ids(['Karachi skyline at night'])).toEqual(await ids(['Karachi skyline at night']));
    expect(await ids(['dancer on green screen'])).toContain('keyed');
  });

  it('ends on a stop instead of reporting it', async () => {
    const stop = new AbortController();
    const pexels = library('pexels', () => {
      stop.abort();
      return new Error('aborted');
    });
    const errors: unknown[] = [];
    await expect(searchScene([pexels.adapter], ['sea'], search({ signal: stop.signal }), (...e) => errors.push(e))).rejects.toThrow();
    expect(pexels.asked).toHaveLength(1);
    expect(errors).toEqual([]);
  });
});

describe('findSceneFootage', () => {
  it('searches four scenes at a time, picks without repeats and keeps the first failure of each library', async () => {
    let running = 0;
    let most = 0;
    const shared = Array.from({ length: 6 }, (_, i) => clip('pexels', `s${i}`));
    const pexels = {
      descriptor: providerDescriptor('pexels'),
      search: async (request: StockSearch) => {
        running += 1;
        most = Math.max(most, running);
        await new Promise((resolve) => setTimeout(resolve, 1));
        running -= 1;
        return request.query.startsWith('empty') ? [] : shared;
      },
    } as unknown as StockAdapter;
    const pixabay = library('pixabay', (r) => new Error(`down for ${r.query}`));
    const scenes = ['harbour', 'market', 'empty', 'temple', 'street', 'river'].map((term) => ({ terms: [term], durationSeconds: 4, mood: 'calm' }));
    const run = () => findSceneFootage([pexels, pixabay.adapter], scenes, 'portrait', 11);
    const found = await run();
    expect(most).toBe(4);
    const picked = found.scenes.map((scene) => scene.candidates[0]!.clipId);
    expect(new Set(picked).size).toBe(6);
    expect(found.scenes.every((scene) => scene.chosen !== null && scene.candidates.length === 6)).toBe(true);
    expect([...found.errors]).toEqual([['pixabay', { query: 'harbour', reason: 'down for harbour' }]]);
    expect((await run()).scenes.map((scene) => scene.candidates[0]!.clipId)).toEqual(picked);
  });
});

describe('fetchChosen', () => {
  const file = (name: string, over: Partial<ImportedFile> = {}): ImportedFile => ({ originalName: name, path: `/p/${name}`, bytes: 10, alreadyPresent: false, error: null, ...over });

  function standIns(answers: Record<string, ImportedFile | Error>) {
    const asked: string[] = [];
    const host = {
      fetchClip: async (address: string, name: string) => {
        asked.push(`${address} ${name}`);
        const answer = answers[address] ?? file(name);
        if (answer instanceof Error) throw answer;
        return answer;
      },
    };
    const project: FootageProject<string> = {
      media: (id) => (id === 'kept' ? 'media:kept' : null),
      importFetched: async (imported) => (imported.originalName.includes('refused') ? null : `media:${imported.originalName}`),
    };
    return { host, project, asked };
  }

  it('moves past clips that fail, have no address or no path, and remembers what it fetched', async () => {
    const { host, project, asked } = standIns({
      'h/broken': new Error('connection reset'),
      'h/empty': file('x', { path: null }),
      'h/bad': file('x', { error: 'too large' }),
    });
    const candidates = [
      clip('pexels', 'first'),
      clip('pexels', 'broken', { hdUrl: 'h/broken' }),
      clip('pexels', 'none', { hdUrl: '', previewUrl: '' }),
      clip('pexels', 'empty', { hdUrl: 'h/empty' }),
      clip('pexels', 'bad', { hdUrl: 'h/bad' }),
      clip('pixabay', 'a/b', { hdUrl: '', previewUrl: 'p/ab' }),
    ];
    const fetched = new Map<string, string>();
    expect(await fetchChosen(host, project, { candidates, chosen: { candidate: 1 } }, fetched)).toBe('media:pixabay-a-b.mp4');
    expect(asked).toEqual(['h/broken pexels-broken.mp4', 'h/empty pexels-empty.mp4', 'h/bad pexels-bad.mp4', 'p/ab pixabay-a-b.mp4']);
    expect(await fetchChosen(host, project, { candidates: candidates.slice(5), chosen: { candidate: 0 } }, fetched)).toBe('media:pixabay-a-b.mp4');
    expect(asked).toHaveLength(4);
  });

  it('gives the project media chosen, none for a removed one, an empty scene or a refused import', async () => {
    const { host, project } = standIns({});
    const fetched = new Map<string, string>();
    expect(await fetchChosen(host, project, { candidates: [], chosen: { mediaId: 'kept' } }, fetched)).toBe('media:kept');
    expect(await fetchChosen(host, project, { candidates: [], chosen: { mediaId: 'gone' } }, fetched)).toBeNull();
    expect(await fetchChosen(host, project, { candidates: [], chosen: null }, fetched)).toBeNull();
    expect(await fetchChosen(host, project, { candidates: [clip('pexels', 'refused')], chosen: { candidate: 0 } }, fetched)).toBeNull();
  });

  it('ends on a stop', async () => {
    const stop = new AbortController();
    const { project, asked } = standIns({});
    const host = { fetchClip: async (address: string) => { asked.push(address); stop.abort(); throw new Error('aborted'); } };
    const scene = { candidates: [clip('pexels', 'a'), clip('pexels', 'b')], chosen: { candidate: 0 } };
    await expect(fetchChosen(host, project, scene, new Map(), stop.signal)).rejects.toThrow();
    expect(asked).toEqual(['h']);
  });
});

/** A language model on this computer that answers the storyboard `scenes` once. */
function director(scenes: object[]): ScriptModel {
  const content = JSON.stringify({ scenes });
  const { fetch } = recordedFetch([{ body: JSON.stringify({ choices: [{ index: 0, message: { role: 'assistant', content }, finish_reason: 'stop' }], usage: { prompt_tokens: 1, completion_tokens: 1 } }) }]);
  return { adapter: openAiCompatible(new ProviderContext({ vault: new MemoryVault(), fetch, clock: new FakeClock(), logger: () => {} }), 'ollama') };
}

const script = 'The harbour wakes before dawn. Boats leave one by one. The market fills with fish by noon.';

describe('findFootage', () => {
  const board = [
    { from: 0, to: 0, visual_prompt: 'a harbour', search_queries: ['harbour dawn'], mood: 'cinematic' },
    { from: 1, to: 2, visual_prompt: 'boats', search_queries: ['fishing boats'], mood: 'energetic' },
  ];

  it('splits the script, searches each scene on its own terms and picks a clip for each', async () => {
    // Only the scenes' own terms find anything, so each scene's pick shows which terms it was searched with.
    const pexels = library('pexels', (r) => (['harbour dawn', 'fishing boats'].includes(r.query) ? [clip('pexels', r.query)] : []));
    const pixabay = library('pixabay', (r) => new Error(`down for ${r.query}`));
    const errors: string[] = [];
    const scenes = await findFootage(
      { stock: async () => [pexels.adapter, pixabay.adapter] }, director(board), { script, seconds: 30, look: 'classic_stock' }, '16:9',
      (library, query, reason) => errors.push(`${library}: ${query}: ${reason}`),
    );
    expect(scenes.map((s) => [s.sceneIndex, s.candidates[0]!.clipId, s.chosen, s.pictures])).toEqual([
      [0, 'harbour dawn', { candidate: 0 }, []], [1, 'fishing boats', { candidate: 0 }, []],
    ]);
    expect(pexels.asked.every((r) => r.orientation === 'landscape')).toBe(true);
    expect(errors).toEqual(['pixabay: harbour dawn: down for harbour dawn']);
  });

  it("a look with its own queries searches them for every scene", async () => {
    const pexels = library('pexels', (r) => [clip('pexels', r.query)]);
    const scenes = await findFootage({ stock: async () => [pexels.adapter] }, director(board), { script, seconds: 30, look: 'storytime' }, '9:16', () => {});
    const looked = pexels.asked.map((r) => r.query);
    expect(looked.filter((q) => q === 'oddly satisfying')).toHaveLength(2);
    expect(looked.some((q) => q === 'harbour dawn' || q === 'fishing boats')).toBe(false);
    expect(scenes).toHaveLength(2);
  });

  it('without a stock library it fails before asking the model', async () => {
    await expect(findFootage({ stock: async () => [] }, director([]), { script, seconds: 30, look: null }, '9:16', () => {})).rejects.toThrow(NO_STOCK_ACCOUNT);
  });
});

describe('searchAgain and the credits', () => {
  it('answers the new candidates for one term without repeats', async () => {
    const pexels = library('pexels', () => [clip('pexels', '1'), clip('pexels', '1'), clip('pexels', '2', { duration: 30 })]);
    const found = await searchAgain({ stock: async () => [pexels.adapter] }, { sceneIndex: 2, durationSeconds: 6, mood: 'cinematic' }, 'lighthouse', '1:1', () => {});
    expect(found.map((c) => c.clipId).sort()).toEqual(['1', '2']);
    expect(pexels.asked[0]).toMatchObject({ query: 'lighthouse', orientation: 'square' });
    expect(pexels.asked[0]!.minDuration).toBeCloseTo(4.2, 9);
  });

  it('saves the credits as a text file and names it; a cancelled dialog says nothing', async () => {
    const saved: unknown[] = [];
    const files = { save: async (...args: unknown[]) => (saved.push(args), '/home/me/Story credits.txt') };
    const scenes = [{ candidates: [clip('pexels', '9', { attribution: { photographer: 'Ana', sourceUrl: 'https://www.pexels.com/video/9/' } })], chosen: { candidate: 0 } }];
    expect(await saveCredits(files, scenes)).toBe('The credits are saved as Story credits.txt.');
    expect(saved).toEqual([['Story credits', 'txt', 'This story: credits\n\nFootage\nScene 1: by Ana on Pexels, https://www.pexels.com/video/9/\n\nVideos provided by Pexels.\n']]);
    expect(await saveCredits({ save: async () => null }, scenes)).toBeNull();
  });
});

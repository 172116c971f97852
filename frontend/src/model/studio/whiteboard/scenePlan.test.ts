import { describe, expect, it } from 'vitest';

import { castOf } from './cast';
import { PACES } from './paces';
import { DIRECTOR_SYSTEM, JUDGE_SYSTEM, applyJudge, judgeLines, judgeName, planUser } from './planPrompts';
import {
  CHUNK_WORDS, MOST_SCENES, type SceneDraft, checkElement, checkedElements, chunkScript, cleanText, fallbackScenes, foldShort, normalizeScene,
  quizAnswer, readNumber, resolveVisual, sceneList, slugOf, splitStat, varyPoses, wantedScenes, withMissingTail, wordsOf,
} from './scenePlan';

const cast = castOf([], 0);
const sentence = (n: number, word: string) => `${Array.from({ length: n }, (_, i) => `${word}${i}`).join(' ')}.`;

describe('chunks', () => {
  it('cuts a 400-word script into three chunks of whole sentences', () => {
    const sentences = Array.from({ length: 50 }, (_, i) => sentence(8, `s${i}w`));
    const chunks = chunkScript(sentences.join(' '));
    expect(CHUNK_WORDS).toBe(137);
    expect(chunks.map((c) => wordsOf(c).length)).toEqual([136, 136, 128]);
    expect(chunks.join(' ')).toBe(sentences.join(' '));
    for (const c of chunks) expect(c.endsWith('.')).toBe(true);
  });

  it('keeps a sentence longer than a chunk whole and cuts after Urdu and Hindi full stops', () => {
    expect(chunkScript(`${sentence(200, 'x')} Short one.`)).toEqual([sentence(200, 'x'), 'Short one.']);
    expect(chunkScript('پہلا۔ دوسرا۔')).toEqual(['پہلا۔ دوسرا۔']);
    expect(chunkScript('a.b c')).toEqual(['a.b c']);
  });

  it.each([
    [30, 'balanced', [2, 3]], [5, 'balanced', [1, 1]], [60, 'fast', [7, 12]], [54, 'slow', [3, 4]],
  ] as const)('%s seconds at %s asks for %j scenes', (seconds, pace, count) => {
    expect(wantedScenes(seconds, PACES[pace])).toEqual(count);
  });
});

describe('slots', () => {
  it.each([
    ['Up → down ⇒ out', 80, 'Up -> down -> out'],
    ['• “Quoted” – here…', 80, '"Quoted" - here...'],
    ['2×3 ≥ 5 ≠ 7 ≈ 8', 80, '2x3 >= 5 != 7 ~ 8'],
    ['rocket 🚀 launch\u200b now', 80, 'rocket launch now'],
    ['a\u00a0 b\n\tc', 80, 'a b c'],
    ['abcdefghij', 4, 'abcd'],
  ])('cleans %j to %j', (raw, limit, clean) => {
    expect(cleanText(raw, limit)).toBe(clean);
  });

  it.each([
    ['40%', ['40%', '']],
    ['73% of adults sleep too little', ['73%', 'of adults sleep too little']],
    ['$2.5 million lost every year', ['$2.5 million', 'lost every year']],
    ['3 to 5 hours a night online', ['3 to 5', 'hours a night online']],
    ['Nearly everyone sleeps badly', ['Nearly everyone', '']],
  ])('splits the stat %j', (raw, parts) => {
    expect(splitStat(raw)).toEqual(parts);
  });

  it('starts the caption with the rest of a long stat', () => {
    const s = normalizeScene({ layout: 'stat', stat: '40% of people skip breakfast', caption: 'every day' }, cast);
    expect([s.stat, s.caption]).toEqual(['40%', 'of people skip breakfast - every day']);
  });

  it.each([
    ['B', ['a', 'b', 'c'], 1], ['2', ['a', 'b', 'c'], 2], [0, ['a', 'b'], 0], ['Paris', ['London', 'Paris'], 1], ['E', ['a', 'b'], undefined],
    [5, ['a', 'b'], undefined], [1.5, ['a', 'b'], undefined], [Infinity, ['a', 'b'], Infinity],
  ] as const)('reads the quiz answer %j', (answer, options, index) => {
    expect(quizAnswer(answer, options)).toBe(index);
  });

  it.each([
    ['1,250', 1250], ['1,5', 1.5], ['1.250.000', 1250000], ['12.5%', 12.5], ['١٢٣', 123], ['४२', 42], ['about 7 million', 7], ['none', null],
  ])('reads the number %j', (text, value) => {
    expect(readNumber(text)).toBe(value);
  });

  it('keeps chart data that are numbers from 0 to below 10^15, at most six', () => {
    const s = normalizeScene({ layout: 'chart', kind: 'donut', data: [{ label: 'a', value: '1,200' }, { label: 'b', value: -1 }, { label: 'c', value: 1e15 }, ...Array.from({ length: 8 }, (_, i) => ({ label: `d${i}`, value: i }))] }, cast);
    expect(s.kind).toBe('bar');
    expect((s.data as { value: number }[]).map((d) => d.value)).toEqual([1200, 0, 1, 2, 3, 4]);
  });

  it('keeps a table only with two columns, one named, and a row with a cell', () => {
    expect(normalizeScene({ layout: 'table', columns: [null, 'Cats'], rows: [['Legs', '4']] }, cast)).toMatchObject({ columns: ['', 'Cats'], rows: [['Legs', '4']] });
    expect(normalizeScene({ layout: 'table', columns: ['', ''], rows: [['a', 'b']] }, cast).columns).toBeUndefined();
    expect(normalizeScene({ layout: 'table', columns: ['a', 'b'], rows: [['', '']] }, cast).columns).toBeUndefined();
  });
});

describe('visuals', () => {
  it.each([
    [{ who: 'boss', pose: 'facepalm' }, 'cast:man_suit.facepalm.neutral.right'],
    [{ role: 'host', mood: 'happy' }, 'cast:woman.stand.happy.right'],
    [{ pose: 'run' }, 'cast:woman.run.neutral.right'],
    [{ who: 'grandpa', pose: 'nonsense' }, 'cast:grandpa.stand.neutral.right'],
    [{ name: 'rocket' }, 'rocket'],
    ['Rocket', 'rocket'],
    ['team', 'team'],
    ['cast:boy.wave.happy.left', 'cast:boy.wave.happy.left'],
    ['cast:nobody.wave', ''],
    ['the old wooden boats', 'gen:old-wooden-boat'],
    ['gen:paper-cups', 'gen:paper-cup'],
    ['a big idea', ''],
    ['key tips', ''],
    ['ox', ''],
  ])('resolves %j to %j', (visual, name) => {
    expect(resolveVisual(visual, cast)).toBe(name);
  });

  it('cuts a slug to three words and 48 characters', () => {
    expect(slugOf('extraordinarily complicated mechanical contraptions here')).toBe('gen:extraordinarily-complicated-mechanical');
    expect(slugOf('x'.repeat(60))!.length).toBe(4 + 48);
  });
});

const scene = (layout: string, narration: string): SceneDraft => ({ layout, narration });

describe('repairs', () => {
  it('merges a 2-word scene between two list scenes into the previous one at balanced pace', () => {
    const long = sentence(25, 'w');
    const { scenes, folded } = foldShort([scene('list', long), scene('hero', 'Two words'), scene('list', long)], PACES.balanced, 'en', false, false);
    expect(folded).toBe(1);
    expect(scenes.map((s) => s.narration)).toEqual([`${long} Two words`, long]);
  });

  it('carries a short scene after a title into the next one, and never merges the kept first and last', () => {
    const long = sentence(25, 'w');
    const carried = foldShort([scene('title', 'Hi there'), scene('hero', 'Short bit'), scene('list', long)], PACES.balanced, 'en', false, false);
    expect(carried.scenes.map((s) => s.narration)).toEqual(['Hi there', `Short bit ${long}`]);
    const kept = foldShort([scene('hero', 'One'), scene('list', long), scene('hero', 'End')], PACES.balanced, 'en', true, true);
    expect(kept.scenes).toHaveLength(3);
    const tail = foldShort([scene('list', long), scene('title', 'T'), scene('hero', 'Tail end')], PACES.balanced, 'en', false, false);
    expect(tail.scenes.map((s) => s.narration)).toEqual([long, 'T', 'Tail end']);
  });

  it('appends the words a plan left out: a short tail to the last scene, a long one as fallback scenes', () => {
    const chunk = `${sentence(10, 'a')} ${sentence(5, 'b')}`;
    const short = withMissingTail([scene('hero', sentence(10, 'a'))], chunk, (t) => fallbackScenes(t, cast));
    expect(short.map((s) => s.narration)).toEqual([chunk]);
    const half = Array.from({ length: 20 }, (_, i) => sentence(6, `s${i}w`));
    const planned = half.slice(0, 10).map((n) => scene('list', n));
    const mended = withMissingTail(planned, half.join(' '), (t) => fallbackScenes(t, cast));
    expect(mended.map((s) => s.narration).join(' ')).toBe(half.join(' '));
    expect(mended.slice(10).map((s) => s.layout)).toEqual(['hero', 'thought', 'hero', 'speech', 'hero']);
  });

  it('makes fallback scenes two sentences at a time, titled by five words', () => {
    const text = 'One two three four five six. Seven. Eight nine ten eleven. Twelve. 十三。十四。';
    const scenes = fallbackScenes(text, cast);
    expect(scenes.map((s) => [s.layout, s.visual])).toEqual([
      ['hero', 'lightbulb'], ['thought', 'cast:woman.think.thinking.right'], ['hero', 'idea-spark'],
    ]);
    expect(scenes[0]).toMatchObject({ title: 'One two three four five', narration: 'One two three four five six. Seven.' });
    expect(scenes[1].text).toBe('Eight nine ten eleven. Twelve.');
    expect(fallbackScenes('', cast)).toEqual([{ layout: 'hero', narration: '', visual: 'idea-spark' }]);
  });
});

describe('elements a model placed', () => {
  const sketch = (svg: string) => ({ type: 'sketch', svg, x: 0.1, y: 0.1, w: 0.2, h: 0.2 });
  it.each([
    ['a script element', '<svg><script>alert(1)</script></svg>'],
    ['a foreignObject', '<svg viewBox="0 0 10 10"><foreignObject><div/></foreignObject></svg>'],
    ['an image', '<svg><image href="http://x/y.png"/></svg>'],
    ['a use with a namespace', '<svg><svg:use href="#a"/></svg>'],
    ['a use after a blank', '<svg>< use href="#a"/></svg>'],
    ['no svg at all', '<path d="M0 0"/>'],
    ['a sketch over 4000 characters', `<svg>${'<path d="M0 0"/>'.repeat(300)}</svg>`],
  ])('refuses a sketch with %s', (_, svg) => {
    expect(checkElement(sketch(svg))).toBeNull();
  });

  it('gives an SVG without a view box the 100 box, clamps numbers and sizes, and keeps fills it knows', () => {
    expect(checkElement(sketch('<svg><path d="M0 0L9 9"/></svg>'))!.svg).toBe('<svg viewBox="0 0 100 100"><path d="M0 0L9 9"/></svg>');
    expect(checkElement({ type: 'title', text: 'Hi', x: 2, y: 'abc', size: 0.9, fill: 'url(#x)', color: '#1234567890' })).toEqual({ type: 'title', text: 'Hi', x: 1, y: 0.5, size: 0.32 });
    expect(checkElement({ type: 'text', text: 't'.repeat(200), size: 0.9, fill: 'series:2' })).toMatchObject({ size: 0.12, fill: 'series:2' });
    expect((checkElement({ type: 'bubble', text: 'b'.repeat(100) })!.text as string).length).toBe(70);
    expect(checkElement({ type: 'icon', name: 'not-a-thing!', svg: '<svg viewBox="0 0 1 1"/>' })).toMatchObject({ type: 'sketch' });
    expect(checkElement({ type: 'icon', name: 'not-a-thing!' })).toBeNull();
    expect(checkElement({ type: 'laser' })).toBeNull();
  });

  it('keeps at most 10 of the first 20 elements', () => {
    const many = Array.from({ length: 200 }, (_, i) => ({ type: i < 5 ? 'laser' : 'circle', cx: 0.5, cy: 0.5, r: 0.1 }));
    expect(checkedElements(many)).toHaveLength(10);
    expect(checkedElements([...Array.from({ length: 15 }, () => ({ type: 'laser' })), ...many.slice(5)])).toHaveLength(5);
  });
});

describe('the scene list', () => {
  it('keeps 240 scenes, appending later narration to the last, skipping empty ones, timed by words', () => {
    const scenes = Array.from({ length: 250 }, (_, i) => ({ narration: i === 3 ? ' ' : `word${i} two three four five six seven eight`, elements: [] }));
    const out = sceneList(scenes, 'en');
    expect(out).toHaveLength(MOST_SCENES);
    expect(out[MOST_SCENES - 1].narration.split(' ').filter((w) => w.startsWith('word'))).toHaveLength(10);
    expect(out[0].durationSeconds).toBe(3.2);
    expect(sceneList([{ narration: 'hi', elements: [] }], 'en')[0].durationSeconds).toBe(3);
    expect(sceneList([{ narration: '这是一个很长的句子用来测试时间长度的计算方法对不对', elements: [] }], 'zh')[0].durationSeconds).toBe(5);
  });

  it('gives a figure shown in the scene before the next pose of the cycle, except on a sign', () => {
    const fig = (name: string) => ({ type: 'icon', name });
    const scenes = [
      { layout: 'hero', elements: [fig('cast:man.stand.neutral.right')] },
      { layout: 'thought', elements: [fig('cast:man.stand.neutral.right')] },
      { layout: 'thought', elements: [fig('cast:man.present.neutral.right')] },
      { layout: 'sign', elements: [fig('cast:man.talk.neutral.right')] },
      { layout: 'hero', elements: [fig('cast:man.hips.neutral.right')] },
      { layout: 'hero', elements: [fig('cast:man.hips.neutral.right')] },
    ];
    varyPoses(scenes);
    expect(scenes.map((s) => s.elements[0].name)).toEqual([
      'cast:man.stand.neutral.right', 'cast:man.present.neutral.right', 'cast:man.talk.neutral.right', 'cast:man.talk.neutral.right',
      'cast:man.hips.neutral.right', 'cast:man.stand.neutral.right',
    ]);
  });
});

describe('the drawing check', () => {
  const planned = (): { sceneIndex: number; narration: string; elements: Record<string, unknown>[] }[] => [
    { sceneIndex: 0, narration: 'Boats on the sea', elements: [{ type: 'icon', name: 'car' }, { type: 'icon', name: 'car' }, { type: 'icon', name: 'cast:man.stand.neutral.right' }] },
    { sceneIndex: 1, narration: 'A teacher speaks', elements: [{ type: 'icon', name: 'book' }] },
    { sceneIndex: 2, narration: 'Nothing drawn', elements: [{ type: 'title', text: 'T' }] },
  ];

  it('lists the drawings of each scene without figures or repeats', () => {
    expect(judgeLines(planned())).toEqual(['0: "Boats on the sea" -> drawn: car', '1: "A teacher speaks" -> drawn: book']);
  });

  it.each([
    ['a good fit', { i: 0, fit: 0.8, replace: { old: 'car', new: 'ship' } }, null],
    ['a missing fit', { i: 0, replace: { old: 'car', new: 'ship' } }, null],
    ['an unknown scene', { i: 9, fit: 0.1, replace: { old: 'car', new: 'ship' } }, null],
    ['an old name not drawn', { i: 0, fit: 0.1, replace: { old: 'tree', new: 'ship' } }, null],
    ['a figure as the new name', { i: 0, fit: 0.1, replace: { old: 'car', new: 'cast:boy.stand.neutral.right' } }, null],
    ['a person for a thing', { i: 0, fit: 0.1, replace: { old: 'car', new: 'person-standing' } }, null],
    ['an abstraction', { i: 0, fit: 0.1, replace: { old: 'car', new: 'the main idea' } }, null],
    ['a library name', { i: 0, fit: 0.1, replace: { old: 'car', new: 'ship' } }, 'ship'],
    ['a concrete thing', { i: 0, fit: 0.2, replace: { old: 'car', new: 'Fishing-Boats' } }, 'gen:fishing-boat'],
  ])('with %s renames the first icon to %j', (_, entry, renamed) => {
    const scenes = planned();
    const changes = applyJudge(scenes, { scenes: [entry] });
    expect(scenes[0].elements.map((e) => e.name)).toEqual([renamed ?? 'car', 'car', 'cast:man.stand.neutral.right']);
    expect(changes).toHaveLength(renamed ? 1 : 0);
  });

  it('lets a person drawing replace a person drawing', () => {
    const scenes = [{ sceneIndex: 0, narration: 'x', elements: [{ type: 'icon', name: 'person-standing' }] }];
    applyJudge(scenes, { scenes: [{ i: 0, fit: 0, replace: { old: 'person-standing', new: 'teacher-presenting' } }] });
    expect(scenes[0].elements[0].name).toBe('teacher-presenting');
    expect(judgeName('tb:nothing-here')).toBeNull();
  });
});

describe('the request', () => {
  const base = {
    chunk: 'Text.', number: 1, of: 1, aspectRatio: '16:9', language: 'en', pace: PACES.balanced, seconds: 30.4, count: [2, 3] as [number, number],
    reserveFirst: false, reserveLast: false,
  };
  it('says the pace, the count and the narration', () => {
    expect(planUser(base)).toBe(
      'PACE: balanced - a scene is 9-14 seconds of narration (22-35 words): usually two or three sentences, never one short sentence on its own. '
        + 'This narration is about 30 seconds, so plan 2-3 scenes and no more: each board must be read before the next one comes. Give each board time to be read.'
        + '\n\nNarration script:\n"""\nText.\n"""',
    );
  });
  it('adds the part, portrait, direction, cast, language, too-many and reserve notes', () => {
    const user = planUser({ ...base, number: 2, of: 3, topicHint: 'sleep', aspectRatio: '9:16', direction: 'calm', castLine: 'host = woman', language: 'de', pace: PACES.fast, count: [1, 1], tooManyBefore: 6, reserveFirst: true, reserveLast: true });
    expect(user).toContain('This is part 2 of 3 of the full video about: sleep. Plan scenes for THIS part only. Do not open with a title card - the video has already begun.');
    expect(user).toContain('VERTICAL 9:16 video');
    expect(user).toContain('STYLE DIRECTION for this channel: calm');
    expect(user).toContain('THE CAST (each role is always this person): host = woman. Stage scenes');
    expect(user).toContain("The narration is in language 'de'");
    expect(user).toContain('PACE: fast - a scene is 5-9 seconds of narration (12-22 words). This narration');
    expect(user).toContain('plan 1 scene and no more');
    expect(user).toContain('Your last plan for this narration had 6 scenes, too many to read');
    expect(user).not.toContain("'title' card");
    expect(user).not.toContain("'quote'");
  });
});

describe('the prompts', () => {
  it('hold the sentences the studio relies on', () => {
    expect(DIRECTOR_SYSTEM.startsWith('You are the storyboard director of a premium hand-drawn whiteboard explainer studio.\nA layout engine places everything for you - you choose WHAT each scene shows, never where.\n')).toBe(true);
    for (const line of [
      'Output STRICT JSON only (no markdown, no commentary): {"scenes": [{"narration": "<verbatim excerpt>", "layout": "<layout>", ...slots}]}',
      '"narration" is VERBATIM, contiguous script text, in order; every word of the script is used exactly once across all scenes. Never rewrite it.',
      'Titles max 5 words; labels max 5 words; bubble/sign text max 9 words; points max 6 words each; a quote max 14 words.',
      'Never use the same layout twice in a row.', 'At most one diagram in three scenes.', 'The last scene lands the takeaway (quote, sign or question).',
      'VARIETY: a video never draws the same object twice unless the story returns to it; every scene shows the viewer something new.',
      'shield-check', 'clipboard (planning, a checklist)',
    ]) expect(DIRECTOR_SYSTEM).toContain(line);
    expect(JUDGE_SYSTEM.startsWith('You check the drawings chosen for a hand-drawn whiteboard explainer against the narration each one sits under.')).toBe(true);
  });
});

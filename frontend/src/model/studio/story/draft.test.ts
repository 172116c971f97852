import { describe, expect, test } from 'vitest';
import {
  candidateLabel, checkStoryDraft, defaultStoryDraft, lengthLabel, newStory, paintLabel, refusedNotice, scenesUsage, sequenceShape, shorterUsage,
  startUsage, stepOpen, storyShape, toPaint, toneLine, type StoryDraft, type StoryScene,
} from './draft';
import { SHORTEN_SYSTEM } from '../scriptPrompts';
import { DIRECTOR_SYSTEM } from './scenePrompts';

const LOCAL = new Set(['af_heart', 'bm_george']);
// The stored fields laid over the defaults, as the drafts store reads them back.
const read = (stored: object) => checkStoryDraft({ ...defaultStoryDraft(), ...JSON.parse(JSON.stringify(stored)) }, LOCAL);

const scene = (i: number): StoryScene => ({
  sceneIndex: i, narration: `Scene ${i}.`, visualPrompt: 'a road', searchQueries: ['road'], durationSeconds: 2, mood: 'cinematic', picturePrompts: [],
  candidates: [], chosen: null, pictures: [],
});
const take = { mediaId: 'm1', seconds: 20, words: [], verdict: 'good' as const, heard: 1, expectedSeconds: 20, cutSeconds: 0, tries: 1 as const };

describe('reading a stored story draft', () => {
  test('the defaults', () => {
    const d = defaultStoryDraft();
    expect([d.step, d.from, d.seconds, d.tone, d.audience, d.aspect, d.look, d.pacing, d.captions]).toEqual([
      'start', 'topic', 60, 'educational', 'general', '9:16', 'classic_stock', 'balanced', { on: true, style: 'trend-clean' },
    ]);
  });

  test.each([
    ['a step that is not one of the five', { step: 'done', topic: 'rivers' }],
    ['an unknown shape', { aspect: '4:3', topic: 'rivers' }],
    ['a script that is not text', { script: 12, topic: 'rivers' }],
    ['scenes that are not a list', { scenes: {}, topic: 'rivers' }],
  ])('%s gives the defaults alone', (_, stored) => {
    expect(read(stored)).toEqual(defaultStoryDraft());
  });

  test.each([
    ['an unknown look becomes classic_stock', { look: 'retro' }, { look: 'classic_stock' }],
    ['a plain story stays plain', { look: null }, { look: null }],
    ['an unknown pacing becomes the default', { pacing: 'frantic' }, { pacing: 'balanced' }],
    ['a local voice not on this computer becomes none', { voice: { kind: 'local', voice: 'xx_nobody' } }, { voice: null }],
    ['a known local voice stays', { voice: { kind: 'local', voice: 'bm_george' } }, { voice: { kind: 'local', voice: 'bm_george' } }],
    ['an account voice stays', { voice: { kind: 'account', account: 'elevenlabs', voice: 'v1' } }, { voice: { kind: 'account', account: 'elevenlabs', voice: 'v1' } }],
  ])('%s', (_, stored, wanted) => {
    expect(read({ step: 'script', script: 'Hello there.', ...stored })).toMatchObject({ step: 'script', script: 'Hello there.', ...wanted });
  });

  test('a draft written and read back is the same draft', () => {
    const d: StoryDraft = { ...defaultStoryDraft(), step: 'add', script: 'One. Two.', scenes: [scene(0), scene(1)], take, musicId: 'm2', llm: 'groq' };
    expect(read(d)).toEqual(d);
  });
});

describe('steps', () => {
  test.each([
    ['start', {}, true],
    ['script', { script: '   ' }, false],
    ['script', { script: 'Hi.' }, true],
    ['scenes', { script: 'Hi.' }, false],
    ['scenes', { scenes: [scene(0)] }, true],
    ['voice', { scenes: [scene(0)] }, true],
    ['add', { scenes: [scene(0)] }, false],
    ['add', { take }, false],
    ['add', { scenes: [scene(0)], take }, true],
  ] as const)('%s with %j is open: %s', (step, fields, open) => {
    expect(stepOpen({ ...defaultStoryDraft(), ...fields }, step)).toBe(open);
  });
});

test('a new story keeps the accounts, the voice, the captions and the shape, and nothing else', () => {
  const d: StoryDraft = {
    ...defaultStoryDraft(), step: 'add', topic: 'bees', script: 'Bees.', scenes: [scene(0)], take, llm: 'groq', hear: 'local', aspect: '16:9',
    voice: { kind: 'local', voice: 'bm_george' }, captions: { on: false, style: 'bold' }, musicId: 'm9', look: null,
  };
  expect(newStory(d)).toEqual({ ...defaultStoryDraft(), llm: 'groq', hear: 'local', aspect: '16:9', voice: { kind: 'local', voice: 'bm_george' }, captions: { on: false, style: 'bold' } });
  expect(newStory({ ...d, voice: { kind: 'media', mediaId: 'r1' } }).voice).toBeNull();
});

test.each([
  [1920, 1080, '16:9'], [1080, 1920, '9:16'], [1080, 1080, '1:1'], [1100, 1080, '1:1'], [1080, 1350, '9:16'], [1440, 1080, '16:9'],
] as const)('a %d×%d sequence is %s', (w, h, shape) => {
  expect(sequenceShape(w, h)).toBe(shape);
});

test('an empty timeline takes the draft shape, a timeline with clips the sequence shape', () => {
  expect(storyShape({ aspect: '1:1' }, { width: 1920, height: 1080, empty: true })).toBe('1:1');
  expect(storyShape({ aspect: '1:1' }, { width: 1920, height: 1080, empty: false })).toBe('16:9');
});

describe('cost usage', () => {
  test('finding the scenes asks once up to 6000 characters, else a request per 4500', () => {
    expect(scenesUsage(6000, 120, null).requests).toBe(1);
    const two = scenesUsage(7000, 120, null);
    expect(two.requests).toBe(2);
    // Two answers of the budget for 60 s each: 15 scenes × 175 × 1.3 + 200 = 3612 tokens.
    expect(two.outputTokens).toBe(2 * 3612);
    expect(two.inputTokens).toBeGreaterThan(Math.ceil(7000 / 3) + Math.ceil((2 * DIRECTOR_SYSTEM.length) / 3));
  });

  test('pictures add their tokens to the storyboard answer', () => {
    // 90 s at 2.5 s a picture: 36 pictures × 32 × 1.3 more than the plain answer (6 s scenes either way).
    expect((scenesUsage(900, 90, 2.5).outputTokens ?? 0) - (scenesUsage(900, 90, null).outputTokens ?? 0)).toBe(Math.trunc(36 * 32 * 1.3));
  });

  test('the start estimate of a topic adds the script to the scenes of a script of its length', () => {
    const topic = startUsage({ ...defaultStoryDraft(), topic: 'bees', seconds: 120 });
    expect(topic.requests).toBe(2);
    // Answer tokens for 120 s (120 × 3.5 + 200) and the planning 1500, plus the scenes of 120 s.
    expect(topic.outputTokens).toBe(620 + 1500 + scenesUsage(Math.round(120 * 2.3 * 6), 120, null).outputTokens!);
    const own = startUsage({ ...defaultStoryDraft(), from: 'script', script: 'Bees dance. '.repeat(40) });
    expect(own.requests).toBe(1);
  });

  test('shorter counts its system text, the script and 120 characters', () => {
    const script = 'word '.repeat(300).trim();
    const u = shorterUsage({ ...defaultStoryDraft(), script, seconds: 300 });
    expect(u.requests).toBe(1);
    // 300 words read in 130 s; the target is 0.75 of it, 97.5 s, and the answer is counted for 1.5 × that.
    expect(u.outputTokens).toBe(Math.trunc(1.5 * 97.5 * 3.5) + 200);
    expect(u.inputTokens).toBe(Math.ceil((SHORTEN_SYSTEM.length + script.length + 120) / 3));
  });
});

describe('texts', () => {
  test.each([
    [30, '0:30'], [90, '1:30'], [600, '10:00'],
  ])('%d s reads %s', (s, text) => expect(lengthLabel(s)).toBe(text));

  test('tone line with a blank audience', () => {
    expect(toneLine({ tone: 'calm', audience: ' ' })).toBe('Tone: calm · Audience: everyone');
  });

  test('pictures to paint, and the paint button', () => {
    expect(toPaint(1, 'Gemini', '')).toBe('1 picture to paint on Gemini.');
    expect(toPaint(4, 'Gemini', 'Free within your free tier')).toBe('4 pictures to paint on Gemini: Free within your free tier.');
    expect([paintLabel(1, 0), paintLabel(5, 0), paintLabel(3, 2)]).toEqual(['Paint 1 picture', 'Paint 5 pictures', 'Paint the rest (3)']);
    expect(refusedNotice(1, 'Gemini refused the words it was given.')).toBe(
      "1 picture was refused twice and left out: Gemini refused the words it was given. A scene with none shows its neighbour's.",
    );
    expect(refusedNotice(2, 'X.')).toMatch(/^2 pictures were refused twice/);
  });

  test('a candidate without a photographer is by its author', () => {
    expect(candidateLabel({ attribution: {}, duration: 7.6 }, 'Pexels')).toBe('Use the clip by its author on Pexels, 8 seconds');
    expect(candidateLabel({ attribution: { photographer: 'Ana' }, duration: 12.2 }, 'Pixabay')).toBe('Use the clip by Ana on Pixabay, 12 seconds');
  });
});

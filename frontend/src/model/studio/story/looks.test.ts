import { describe, expect, test } from 'vitest';

import { baseStyle, isBaseStyle } from '../../captions/baseStyles';
import {
  SHELVES, STORY_LOOKS, defaultPacing, gradeParts, isPaintedLook, normalisePacing, pictureBudget, splitByWeight, storyFormat, storyLook,
  storyLookByKey,
} from './looks';

describe('the looks table', () => {
  test('33 looks with unique keys, on known shelves, each with its own caption style in the catalogue', () => {
    expect(STORY_LOOKS).toHaveLength(33);
    expect(new Set(STORY_LOOKS.map((l) => l.key)).size).toBe(33);
    const shelves = new Set<string>(SHELVES.map((s) => s.id));
    for (const look of STORY_LOOKS) {
      expect(look.categories.every((c) => shelves.has(c)), look.key).toBe(true);
      expect(isBaseStyle(look.caption.style), `${look.key}: ${look.caption.style}`).toBe(true);
      expect(look.best_for, look.key).toHaveLength(3);
      // Painted looks carry an art style and direction; stock looks clip seconds instead.
      expect(look.art_prompt !== '' && look.art_direction !== '', look.key).toBe(isPaintedLook(look));
      expect(look.clip_seconds === null, look.key).toBe(isPaintedLook(look));
    }
    expect(STORY_LOOKS.filter(isPaintedLook)).toHaveLength(22);
  });

  test.each([
    ['dark_psychology', 'Dark Psychology', 'ai_art', 'dynamic', 'flash', [1.8, 1.1, 0.7], 'impact_word_glow', '#FF9A3C', '9:16'],
    ['storytime', 'Storytime', 'stock', 'gentle', 'cut', [6, 4, 3], 'tiktok_bold', '#FFE14D', '9:16'],
    ['noir_true_crime', 'Noir', 'ai_art', 'gentle', 'dip', [3, 2, 1.3], 'typewriter_real', '#FFFFFF', '16:9'],
    ['classic_stock', 'Clean Stock', 'stock', 'gentle', 'cut', [8, 5, 3], 'highlight', '#FFD700', '16:9'],
  ] as const)('%s reads as the table has it', (key, name, visual, motion, transition, shots, style, highlight, aspect) => {
    const look = storyLookByKey(`  ${key} `)!;
    expect([look.name, look.visual, look.motion, look.transition, look.suggested_aspect]).toEqual([name, visual, motion, transition, aspect]);
    expect([look.shot_seconds.calm, look.shot_seconds.balanced, look.shot_seconds.fast]).toEqual(shots);
    expect([look.caption.style, look.caption.highlight_color]).toEqual([style, highlight]);
  });

  test('grades, gradients and the one look with stock queries', () => {
    expect(storyLookByKey('horror_tale')!.grade).toEqual({
      contrast: 1.15, brightness: -0.05, saturation: 0.55, warmth: -0.45, split_tone: false, black_lift: 0.02, vignette: 0.55, grain: 0.08, mono: false,
    });
    expect(storyLookByKey('noir_true_crime')!.grade.mono).toBe(true);
    expect(storyLookByKey('mythology')!.grade.split_tone).toBe(true);
    expect(storyLookByKey('wellness')!.preview).toEqual({ from: '#F4EFE6', via: '#CFE8E0', to: '#9FD3C7', accent: '#7EDFC0' });
    expect(STORY_LOOKS.filter((l) => l.stock_queries.length > 0).map((l) => l.key)).toEqual(['storytime']);
    expect(storyLookByKey('storytime')!.stock_queries).toEqual(['oddly satisfying', 'kinetic sand cutting', 'satisfying slime', 'soap cutting', 'paint mixing satisfying']);
    expect(storyLookByKey('retro')).toBeNull();
  });

  test('the looks that name new caption styles find them with the look’s own colours', () => {
    for (const [key, colour, highlight] of [['roarbold', '#FFFFFF', '#FFD700'], ['ledgerpop', '#FFFFFF', '#FFC83D'], ['tiktok_bold', '#FFFFFF', '#FFE14D'], ['tiktok_classic', '#FFFFFF', '#FFD166']]) {
      expect([baseStyle(key).key, baseStyle(key).defaultColor, baseStyle(key).defaultHighlight]).toEqual([key, colour, highlight]);
    }
  });
});

describe('pacing and format', () => {
  test.each([
    ['  Fast ', 'fast'], ['calm', 'calm'], ['quick', 'balanced'], ['', 'balanced'], [null, 'balanced'],
  ])('normalisePacing(%j) is %s', (text, pacing) => expect(normalisePacing(text)).toBe(pacing));

  test.each([
    [undefined, 'short'], [90, 'short'], [90.5, 'medium'], [240, 'medium'], [241, 'long'],
  ])('storyFormat(%s) is %s', (seconds, format) => expect(storyFormat(seconds)).toBe(format));

  test('the default pacing is fast only for a short story with a dynamic look', () => {
    expect(defaultPacing(storyLookByKey('dark_psychology'), 60)).toBe('fast');
    expect(defaultPacing(storyLookByKey('dark_psychology'), 120)).toBe('balanced');
    expect(defaultPacing(storyLookByKey('horror_tale'), 60)).toBe('balanced');
    expect(defaultPacing(null, 60)).toBe('balanced');
  });
});

describe('picture budgets', () => {
  test.each([
    [60, 'balanced', 24], // ceil(60 ÷ 2.5)
    [90, 'balanced', 36],
    [600, 'fast', 200], // long: 3 s a picture
    [150, 'calm', 25], // medium: 6 s
    [0, 'fast', 1],
    [100000, 'fast', 600],
  ] as const)('%s s at %s pace: %s pictures', (seconds, pacing, pictures) => expect(pictureBudget(seconds, pacing)).toBe(pictures));
});

describe('splitByWeight', () => {
  test.each([
    [[5, 1, 1], 3, [1, 1, 1]],
    [[5, 1, 1], 2, [1, 1, 0]],
    [[2, 1], 10, [7, 3]],
    [[1, 1, 1, 1], 2, [1, 0, 1, 0]],
    [[0, 0], 4, [2, 2]],
    [[-3, 1], 3, [1, 2]],
    [[10, 1, 1, 1], 5, [2, 1, 1, 1]],
    [[], 5, []],
    [[1, 2], 0, [0, 0]],
    [[1, 2], 3.9, [1, 2]],
  ])('%j of %s gives %j', (weights, total, split) => {
    const out = splitByWeight(weights, total);
    expect(out).toEqual(split);
    if (weights.length > 0) expect(out.reduce((a, b) => a + b, 0)).toBe(Math.trunc(total));
  });
});

describe('the look record', () => {
  test('a painted look at a pace and length', () => {
    const look = storyLook('cosmos', ' FAST', true, 200)!;
    expect(look).toMatchObject({ v: 1, key: 'cosmos', pacing: 'fast', format: 'medium', shot_seconds: 1.2, image_seconds: 2, clip_seconds: null, sfx: 'soft' });
    expect(look.art_prompt).toMatch(/^breathtaking photorealistic space art/);
  });

  test('a stock look carries its clip seconds, a gentle one no sound effect, and an unknown key no record', () => {
    expect(storyLook('nature_doc', 'calm', true, 60)).toMatchObject({ image_seconds: null, clip_seconds: 7, shot_seconds: 6, sfx: null, art_prompt: '' });
    expect(storyLook('sports_stock', 'fast', false, 60)!.sfx).toBeNull();
    expect(storyLook('sports_stock', 'fast', true, 60)!.sfx).toBe('whoosh');
    expect(storyLook('nothing', 'fast', true, 60)).toBeNull();
  });

  test('the grade is copied, not shared', () => {
    const look = storyLook('cosmos', 'fast', true, 200)!;
    (look.grade as { contrast: number }).contrast = 9;
    expect(storyLookByKey('cosmos')!.grade.contrast).toBe(1.12);
  });
});

describe('gradeParts', () => {
  test('classic_stock is not neutral, so it gets a colour grade', () => {
    expect(gradeParts(storyLookByKey('classic_stock')!.grade)).toEqual({
      colour: { contrast: 1.04, brightness: 0, saturation: 1.02, warmth: 0, split_tone: false, black_lift: 0, mono: false }, vignette: 0.12, grain: 0,
    });
  });

  test('a neutral or missing grade has none, and missing amounts are 0', () => {
    expect(gradeParts({ contrast: 1, vignette: 0.3 })).toEqual({ colour: null, vignette: 0.3, grain: 0 });
    expect(gradeParts(null)).toEqual({ colour: null, vignette: 0, grain: 0 });
    expect(gradeParts({ mono: true }).colour?.mono).toBe(true);
  });
});

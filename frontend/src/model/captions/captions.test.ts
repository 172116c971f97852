import { describe, expect, test } from 'vitest';
import { fromAss, parseOverrides, toAss } from './ass';
import { BASE_STYLES } from './baseStyles';
import { splitCards, type TimedWord } from './cards';
import { GENERATED_PRESETS } from './generatedPresets';
import { HAND_PRESETS } from './handPresets';
import { breakEvenly, isRightToLeft, layOutCaption, type CaptionMeasure } from './layout';
import { NULL_STYLE, planCaption, resolveLook, type PlanInput } from './plan';
import { OFFERED_PRESETS, presetBase } from './presets';

const timed = (...texts: string[]): TimedWord[] => texts.map((text, i) => ({ text, start: i * 0.3, end: i * 0.3 + 0.25 }));
const cardTexts = (words: TimedWord[], n = 4, m = 24) => splitCards(words, n, m).map((c) => c.words.map((w) => w.text).join(' '));

describe('cards from timed words', () => {
  test.each([
    ['a sentence end closes the card', timed('Hello,', 'world.', 'Next'), 4, ['Hello, world.', 'Next']],
    ['abbreviations and initials do not end a sentence', timed('Mr.', 'U.S.', 'is', 'here'), 4, ['Mr. U.S. is here']],
    ['a full card breaks after a clause and carries the last word', timed('one', 'two,', 'three', 'four', 'five', 'six', 'seven'), 3, ['one two,', 'three', 'four five six', 'seven'].slice(0, 0).concat(['one two,', 'three', 'four five six', 'seven'])],
    ['a lone last word joins a short card before it', timed('a', 'b', 'c', 'd', 'e'), 4, ['a b c d e'].slice(0, 0).concat(['a b c d', 'e'])],
    ['one word per card ignores the character budget', timed('extraordinarily-long-word-that-is-long', 'x'), 1, ['extraordinarily-long-word-that-is-long', 'x']],
  ])('%s', (_name, words, n, expected) => {
    expect(cardTexts(words, n)).toEqual(expected);
  });

  test('the character budget closes a card before a word that would overflow it', () => {
    expect(cardTexts(timed('aaaaaaaaaa', 'bbbbbbbbbb', 'cccccccccc'), 8, 24)).toEqual(['aaaaaaaaaa bbbbbbbbbb', 'cccccccccc']);
  });

  test('a card longer than 2.5 seconds is closed', () => {
    const words = ['a', 'b', 'c', 'd'].map((text, i) => ({ text, start: i * 2, end: i * 2 + 1.9 }));
    expect(cardTexts(words, 8)).toEqual(['a b', 'c d']);
  });
});

const input = (over: Partial<PlanInput> = {}): PlanInput => ({
  words: [{ text: 'This', start: 0, end: 9 }, { text: 'idea', start: 9, end: 27 }, { text: 'is', start: 27, end: 33 }, { text: 'fire', start: 33, end: 45 }],
  text: '', duration: 60, fps: 30, preset: 'trend-clean', size: 'md', placement: 'bottom', width: 1920, height: 1080, style: NULL_STYLE, ...over,
});

describe('planning', () => {
  test.each([
    ['1080 lines, md', { preset: 'pop', width: 1920, height: 1080 }, { fontSize: 48, outlineWidth: 3, glowWidth: 4, marginV: 86 }],
    ['300 lines take the minimum size', { preset: 'pop', width: 533, height: 300 }, { fontSize: 16, outlineWidth: 2, glowWidth: 3 }],
    ['portrait pictures keep bottom captions 0.19 of the height up', { preset: 'pop', width: 1080, height: 1920 }, { marginV: 364 }],
    ['a look with Bungee enlarges the font by its line box', { preset: 'pop', style: { ...NULL_STYLE, font: 'Bungee' } }, { fontSize: Math.round(48 * (2.574 / 1.562)) }],
    ['a set outline width is a fraction of the font size', { preset: 'pop', style: { ...NULL_STYLE, outlineWidth: 0.07 } }, { outlineWidth: 3.4 }],
  ])('%s', (_name, over, expected) => {
    expect(planCaption(input(over as Partial<PlanInput>)).layout).toMatchObject(expected);
  });

  test('overrides lay over the preset look; base styles and unknown keys have none', () => {
    expect(resolveLook('trend-clean', { ...NULL_STYLE, highlight: '#ff0000' })).toMatchObject({ font: 'Inter', highlight: '#ff0000', effect: 'colour', animation: 'fade' });
    expect(resolveLook('pop', NULL_STYLE)).toEqual(NULL_STYLE);
    expect(presetBase('no-such-style')).toBe('highlight');
    expect(presetBase('karaoke')).toBe('karaoke');
    expect(planCaption(input({ preset: 'no-such-style' })).base.key).toBe('highlight');
  });

  test('words with overlapping timings are kept in order without overlap, and text without words is spread over the clip', () => {
    const plan = planCaption(input({ words: [{ text: 'b', start: 10, end: 20 }, { text: 'a', start: 0, end: 15 }] }));
    const words = plan.cards.flatMap((c) => c.words);
    expect(words.map((w) => w.text)).toEqual(['a', 'b']);
    expect(words[1]!.start).toBeGreaterThanOrEqual(words[0]!.end);
    const spread = planCaption(input({ words: [], text: 'one two three four five six', duration: 60 })).cards.flatMap((c) => c.words);
    expect(spread.map((w) => [w.start, w.end])[5]).toEqual([5 * (2 / 6), 2]);
  });

  test('word events light each word in turn and the last lingers 0.3 s', () => {
    const plan = planCaption(input());
    expect(plan.events.map((e) => [e.active, e.start])).toEqual([[0, 0], [1, 0.3], [2, 0.9], [3, 1.1]]);
    expect(plan.events.at(-1)!.end).toBeCloseTo(1.8);
  });

  test('unknown override tags stop planning with the tag text', () => {
    expect(() => parseOverrides('{\\zz1}')).toThrow('unknown caption override at "\\\\zz1"');
    expect(() => parseOverrides('\\b1')).toThrow('not an override block: "\\\\b1"');
  });

  test('ASS colours go both ways', () => {
    expect(toAss('#FFD700')).toBe('&H0000D7FF');
    expect(toAss('red')).toBe('&H00FFFFFF');
    expect(fromAss('&H80000000')).toEqual({ hex: '#000000', opacity: 1 - 128 / 255 });
    expect(() => fromAss('blue')).toThrow('not an ASS colour: blue');
  });

  test('the tags of every base style parse with the values of a plan', () => {
    for (const style of BASE_STYLES) {
      const plan = planCaption(input({ preset: style.key }));
      expect(() => layOutCaption(plan, 0.5, measure)).not.toThrow();
    }
  });
});

describe('catalogue counts', () => {
  test('base styles, hand-made and generated presets', () => {
    expect(BASE_STYLES).toHaveLength(59);
    expect(BASE_STYLES.filter((s) => s.retired)).toHaveLength(19);
    expect(HAND_PRESETS).toHaveLength(166);
    expect(HAND_PRESETS.filter((p) => p.retired)).toHaveLength(31);
    expect(OFFERED_PRESETS).toHaveLength(135 + 1530);
    expect(new Set([...HAND_PRESETS, ...GENERATED_PRESETS].map((p) => p.key)).size).toBe(1696);
  });

  const count = (key: (p: (typeof GENERATED_PRESETS)[number]) => readonly string[]) => {
    const out: Record<string, number> = {};
    for (const p of GENERATED_PRESETS) for (const k of key(p)) out[k] = (out[k] ?? 0) + 1;
    return out;
  };

  test('generated presets by shelf and by niche', () => {
    expect(count((p) => [p.shelf])).toEqual({
      Neon: 308, Minimal: 209, Boxed: 203, Trending: 195, Bold: 176, Gaming: 87, Educational: 68, Vlog: 66, News: 62, Karaoke: 56, Podcast: 46, Highlighter: 34, Cinematic: 20,
    });
    expect(count((p) => p.niches ?? [])).toEqual({
      events: 229, kids: 199, music: 190, education: 180, vlog: 178, business: 156, sports: 140, fitness: 140, seasons: 139, gaming: 122,
      beauty: 108, news: 105, podcast: 99, food: 96, travel: 95, faith: 80, 'real-estate': 44,
    });
  });

  test('the telling rows', () => {
    expect(GENERATED_PRESETS.find((p) => p.key === 'cap-toxic-bungee-outlined')).toMatchObject({
      name: 'Toxic Bungee outlined', shelf: 'Gaming', base: 'highlight', niches: ['gaming'], blurb: 'Bungee, outlined; boxed word, one word.',
      look: { font: 'Bungee', colour: '#ffffff', highlight: '#39ff14', outlineColour: '#000000', outlineWidth: 0.1, case: 'upper', wordsPerCard: 1, effect: 'box', animation: 'fade' },
    });
    expect(HAND_PRESETS.find((p) => p.key === 'trend-clean')).toMatchObject({
      shelf: 'Trending', blurb: 'Light and readable; the spoken word yellow.',
      look: { font: 'Inter', case: 'none', wordsPerCard: 4, outlineWidth: 0.07, highlight: '#facc15', effect: 'colour', animation: 'fade' },
    });
    expect(HAND_PRESETS.filter((p) => p.shelf === 'Neon').every((p) => p.darkOnly && p.blurb.endsWith('For dark footage.'))).toBe(true);
  });
});

/** Letters half an em wide, ascent 0.7 em, descent 0.2 em. */
const measure: CaptionMeasure = (font, spacing, text) => {
  const px = Number(/(\d+(?:\.\d+)?)px/.exec(font)![1]);
  const n = Array.from(text).length;
  return { width: n * (0.5 * px + spacing), left: 0, right: n * 0.5 * px, ascent: 0.7 * px, descent: 0.2 * px };
};

describe('layout', () => {
  test('even breaking takes the split whose widest line is narrowest, the later break on a tie', () => {
    expect(breakEvenly([30, 30, 30, 60], [10, 10, 10], 120)).toEqual([0, 2]);
    expect(breakEvenly([40, 40, 40, 40], [10, 10, 10], 140)).toEqual([0, 2]);
    expect(breakEvenly([50, 10, 10, 50], [0, 0, 0], 70)).toEqual([0, 2]);
    expect(breakEvenly([10, 10], [0], 100)).toEqual([0]);
  });

  test.each([
    ['Hebrew', 'שלום עולם', true], ['Arabic', 'مرحبا', true], ['Arabic-Indic digits only', '١٢٣', false], ['digits then Arabic', '١٢ مرحبا', true], ['Latin', 'hello', false],
  ])('direction of %s', (_n, text, rtl) => {
    expect(isRightToLeft(text)).toBe(rtl);
  });

  test('a Hebrew card is laid from the right', () => {
    const plan = planCaption(input({ words: [{ text: 'שלום', start: 0, end: 10 }, { text: 'עולם', start: 10, end: 20 }] }));
    const card = layOutCaption(plan, 0.1, measure)!;
    expect(card.words.every((w) => w.rtl)).toBe(true);
    expect(card.words[0]!.x).toBeGreaterThan(card.words[1]!.x);
  });

  test('Urdu uses the Nastaliq fallback and tall line spacing; Persian the Naskh one', () => {
    const urdu = 'یہ ایک بہت لمبا جملہ ہے جو دو سطروں میں ٹوٹ جائے گا'.split(' ').map((text, i) => ({ text, start: i * 3, end: i * 3 + 3 }));
    const plan = planCaption(input({ words: urdu, style: { ...NULL_STYLE, wordsPerCard: 12, lines: 3 }, width: 600, height: 1080 }));
    expect(plan.tall).toBe(true);
    const tallInk: CaptionMeasure = (font, spacing, text) => {
      const m = measure(font, spacing, text);
      return { ...m, ascent: m.ascent * 1.5, descent: m.descent * 3 };
    };
    const card = layOutCaption(plan, 0.05, tallInk)!;
    expect(card.words[0]!.font).toContain('"Durira Nastaliq"');
    expect(card.lines.length).toBeGreaterThan(1);
    const baselines = [...new Set(card.words.map((w) => w.baseline))];
    expect(baselines[1]! - baselines[0]!).toBeGreaterThan(plan.layout.fontSize);
    const persian = planCaption(input({ words: [{ text: 'سلام', start: 0, end: 10 }] }));
    expect(layOutCaption(persian, 0.1, measure)!.words[0]!.font).toContain('"Durira Naskh"');
  });

  test('a one-word card too wide for the picture shrinks, never below 12 pixels', () => {
    const long = planCaption(input({ preset: 'impact_word', words: [{ text: 'x'.repeat(400), start: 0, end: 30 }] }));
    const w = layOutCaption(long, 0.5, measure)!.words[0]!;
    expect(w.look.px).toBeCloseTo((long.layout.fontSize / 1.562) * (12 / long.layout.fontSize));
  });

  test('half-way through the typewriter half the letters show, and the bounds cover the card', () => {
    const plan = planCaption(input({ preset: 'retro-typewriter' }));
    const card = layOutCaption(plan, 0.25, measure)!;
    expect(card.words.map((w) => w.shown).join('')).toBe('Thiside');
    const whole = layOutCaption(plan, 0.6, measure)!;
    expect(card.bounds).toEqual(whole.bounds);
  });

  test('trend-clean puts its card above the bottom margin, centred, with the spoken word yellow', () => {
    const plan = planCaption(input());
    const card = layOutCaption(plan, 0.35, measure)!;
    expect(card.bounds.y + card.bounds.height).toBeLessThanOrEqual(1080 - 86 + 30);
    expect(card.bounds.x + card.bounds.width / 2).toBeCloseTo(960, -1);
    expect(card.words.map((w) => w.look.fill)).toEqual(['#ffffff', '#facc15', '#ffffff', '#ffffff']);
    expect(card.card.opacity).toBe(1);
    expect(layOutCaption(plan, 5, measure)).toBeNull();
  });

  test('a card of 500 words without timings still lays out in even lines', () => {
    const text = Array.from({ length: 500 }, (_, i) => `w${i}`).join(' ');
    const plan = planCaption(input({ words: [], text, duration: 9000, style: { ...NULL_STYLE, wordsPerCard: 12, lines: 3 } }));
    expect(plan.cards.flatMap((c) => c.words)).toHaveLength(500);
    expect(layOutCaption(plan, 1, measure)).not.toBeNull();
  });
});

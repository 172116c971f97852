import { describe, expect, test } from 'vitest';
import { bakeLut, chainOf, type Step } from './colourOps';
import { withFilter, withoutFilter } from './chooseFilter';
import { COLOUR_FILTERS, FILTER_SHELVES, filterByKey, lutOf, OFFERED_FILTERS } from './colourFilters';
import { madeKey, MADE_FILTERS } from './made';

const entry = (data: Uint8Array, size: number, r: number, g: number, b: number) => {
  const at = (g * size * size + b * size + r) * 4;
  return Array.from(data.slice(at, at + 4));
};
const run = (steps: Step[], rgb: [number, number, number]) => chainOf(steps)([...rgb]);

describe('the colour filter catalogue', () => {
  test('467 filters: 111 hand-made (36 offered, 75 retired) and 356 made ones; 392 offered on 17 shelves', () => {
    expect(COLOUR_FILTERS).toHaveLength(467);
    expect(new Set(COLOUR_FILTERS.map((f) => f.key)).size).toBe(467);
    const hand = COLOUR_FILTERS.filter((f) => !f.made);
    expect([hand.length, hand.filter((f) => f.retired).length, MADE_FILTERS.length]).toEqual([111, 75, 356]);
    expect(MADE_FILTERS.every((f) => f.key.startsWith('f-') && f.key === madeKey(f.name))).toBe(true);
    expect(OFFERED_FILTERS).toHaveLength(392);
    expect(Object.fromEntries(FILTER_SHELVES.map((s) => [s.name, s.filters.length]))).toEqual({
      Life: 9, Moody: 9, Film: 7, Cinematic: 12, Vintage: 6, 'Black and white': 46, 'Light and shade': 16, 'Colour balance': 12,
      'Colour shift': 12, 'Selective colour': 48, 'Split tone': 32, Duotone: 64, 'Gradient map': 32, 'Colour wash': 16,
      'Cross process': 32, Stylised: 31, 'Seasons and holidays': 8,
    });
    const family = (name: string) => MADE_FILTERS.filter((f) => f.family === name).length;
    expect(['black and white', 'selective', 'splash', 'split tone', 'duotone', 'tritone', 'gradient', 'cross', 'stylised', 'light', 'wash', 'colour shift', 'hue colour', 'light colour', 'seasons', 'cinematic', 'grade', 'film'].map(family))
      .toEqual([39, 24, 24, 32, 32, 32, 32, 32, 31, 16, 16, 12, 8, 4, 8, 7, 6, 1]);
    // Hand-made filters come before made ones on a shelf; Portrait, Bright and Food show under Life.
    expect(FILTER_SHELVES[0].filters.map((f) => f.key)).toEqual(['life-soft-day', 'life-golden-hour', 'life-city', 'life-park', 'portrait-dreamy', 'bright-pop', 'bright-candy', 'f-warm-sun-vivid', 'f-fresh-spring-vivid']);
    expect(filterByKey('food-grill')?.retired).toBe(true);
    expect(OFFERED_FILTERS.some((f) => f.key === 'food-grill')).toBe(false);
    expect(madeKey('Hues turned 90° back, vivid')).toBe('f-hues-turned-90deg-back-vivid');
  });

  test.each([
    ['f-copper-red-filter-soft', [['monochrome', 0.8, 0.2, 0, -0.25], ['fade', 0.04, 0.012], ['tone', '#8a4b2a', 0.55]]],
    ['f-keep-orange-wide', [['keepHue', 30, 60, 0.92], ['contrast', 0.12]]],
    ['f-orange-on-cyanotype', [['keepHue', 30, 40, 1], ['tone', '#1f4e79', 0.45], ['contrast', 0.12]]],
    ['f-red-and-lilac-deep', [['splitTone', '#b8322e', '#c6a8e8', 0.85, 0], ['contrast', 0.08]]],
    ['f-indigo-and-gold-duotone', [['gradientMap', ['#241a5c', '#f2c94c'], 1]]],
    ['f-purple-violet-and-lemon', [['gradientMap', ['#2e0f4f', '#7a4fd0', '#f7ef9a'], 1]]],
    ['f-royal-gradient', [['gradientMap', ['#0b0a26', '#3a2a8a', '#c8a03a', '#fff4d0'], 1]]],
    ['f-hues-turned-90deg-back-vivid', [['hueShift', -90], ['saturation', 1.35]]],
    ['f-low-key-rich', [['curve', [[0, 0], [0.5, 0.3], [1, 0.92]]], ['saturation', 1.25]]],
    ['f-violet-wash-strong', [['tone', '#6a3fb5', 0.55]]],
    ['f-cool-colours-only-punchy', [['satByHue', [[30, 0.3], [120, 1], [210, 1.3], [300, 0.5]]], ['contrast', 0.25]]],
    ['f-colour-in-the-shadows-punchy', [['satByLuma', 1.3, 0.1], ['contrast', 0.3]]],
    ['f-pumpkin-night', [['gradientMap', ['#1a0b2e', '#ff7a1a'], 1]]],
    ['f-teal-and-orange-grade-hard-and-rich', [['splitTone', '#0e6b7a', '#f08a3a', 0.7, 0], ['contrast', 0.38], ['saturation', 1.25]]],
    ['f-icy-green-vivid-and-dim', [['whiteBalance', -0.45, -0.12], ['saturation', 1.32], ['exposure', -0.25]]],
    ['f-film-print-cool-deep-shadows-soft-highlights-and-faded', [['filmic', 0.7, 0.7], ['whiteBalance', -0.22, 0], ['fade', 0.07, 0.02]]],
  ])('the made filter %s', (key, steps) => {
    expect(filterByKey(key)?.steps).toEqual(steps);
  });

  test('named families are there by key', () => {
    for (const key of ['f-cross-lowered-reds-lifted-greens-and-lowered-blues', 'f-greens-to-yellow-and-skies-to-violet']) expect(filterByKey(key), key).not.toBeNull();
  });
});

describe('colour operations and the 3D table', () => {
  test('bw-classic takes pure red to a grey of 0.21 before its contrast step, and every entry of its table is grey', () => {
    expect(run([['monochrome', 0.2126, 0.7152, 0.0722]], [1, 0, 0])[0]).toBeCloseTo(0.2126, 6);
    const classic = lutOf('bw-classic')!;
    expect(classic.size).toBe(33);
    expect(classic.data).toHaveLength(33 ** 3 * 4);
    const grey = (data: Uint8Array) => data.every((_, i) => i % 4 !== 0 || (data[i] === data[i + 1] && data[i] === data[i + 2]));
    expect(grey(classic.data)).toBe(true);
    for (const toned of ['bw-sepia', 'bw-cyanotype', 'f-copper-red-filter-soft']) expect(grey(lutOf(toned)!.data), toned).toBe(false);
  });

  test('a two-colour gradient map maps black and white to its two colours exactly', () => {
    const lut = lutOf('f-indigo-and-gold-duotone')!;
    expect(entry(lut.data, 33, 0, 0, 0)).toEqual([0x24, 0x1a, 0x5c, 255]);
    expect(entry(lut.data, 33, 32, 32, 32)).toEqual([0xf2, 0xc9, 0x4c, 255]);
  });

  test('keepHue leaves greys and removes all colour beyond its width at amount 1', () => {
    const keep: Step[] = [['keepHue', 0, 30, 1]];
    expect(run(keep, [0.4, 0.4, 0.4])).toEqual([0.4, 0.4, 0.4]);
    const green = run(keep, [0.1, 0.8, 0.2]);
    expect(green[0]).toBeCloseTo(green[1], 9);
    expect(green[1]).toBeCloseTo(green[2], 9);
    expect(run(keep, [0.9, 0.1, 0.1])).toEqual([0.9, 0.1, 0.1]);
  });

  test.each([
    ['fade 0.1 lifts black to 26', [['fade', 0.1]], [0, 0, 0], [26, 26, 26]],
    ['no step keeps the colour', [], [8, 16, 32], [64, 128, 255]],
    ['exposure +1 doubles linear light (and clamps)', [['exposure', 1]], [16, 16, 32], [175, 175, 255]],
    ['contrast −1 flattens to the pivot', [['contrast', -1]], [0, 16, 32], [128, 128, 128]],
    ['saturation 0 leaves the luma', [['saturation', 0]], [32, 0, 0], [54, 54, 54]],
    ['a one-point curve is a constant', [['curve', [[0.3, 0.25]]]], [4, 20, 31], [64, 64, 64]],
    ['the negative curve', [['curve', [[0, 1], [1, 0]]]], [0, 8, 32], [255, 191, 0]],
    ['hue shift 120° sends red toward green', [['hueShift', 120]], [32, 0, 0], [0, 113, 0]],
    ['channel mix swaps red and blue', [['channelMix', [0, 0, 1], [0, 1, 0], [1, 0, 0]]], [32, 8, 0], [0, 64, 255]],
    ['an unknown step is left out', [['sparkle', 3]], [32, 0, 0], [255, 0, 0]],
  ] as [string, Step[], number[], number[]][])('%s', (_, steps, [r, g, b], want) => {
    expect(entry(bakeLut(steps), 33, r, g, b).slice(0, 3)).toEqual(want);
  });

  test('an unknown filter gives no table; a table is baked once and kept', () => {
    expect(lutOf('no-such-filter')).toBeNull();
    expect(lutOf('life-city')).toBe(lutOf('life-city'));
    expect(lutOf('life-city', 17)!.data).toHaveLength(17 ** 3 * 4);
  });
});

describe('choosing a filter for a clip', () => {
  const fx = (id: string, type: string, params = {}) => ({ id, type, enabled: true, params });

  test('a new filter stands after the keying and before the other tools and effects', () => {
    const list = withFilter([fx('fx-1', 'chroma-key'), fx('fx-2', 'adjust'), fx('fx-4', 'blur')], 'bw-noir');
    expect(list.map((e) => `${e.id}:${e.type}`)).toEqual(['fx-1:chroma-key', 'fx-3:filter', 'fx-2:adjust', 'fx-4:blur']);
    expect(list[1].params).toEqual({ look: 'bw-noir', strength: 1 });
    expect(withFilter([fx('fx-1', 'chroma-key')], 'bw-noir').map((e) => e.type)).toEqual(['chroma-key', 'filter']);
  });

  test('an existing filter takes the new look, keeps its strength and is switched on; a second one in the list goes', () => {
    const list = withFilter([{ ...fx('fx-1', 'filter', { look: 'bw-noir', strength: 0.4 }), enabled: false }, fx('fx-2', 'blur'), fx('fx-3', 'filter', { look: 'bw-sepia' })], 'life-city');
    expect(list).toEqual([{ id: 'fx-1', type: 'filter', enabled: true, params: { look: 'life-city', strength: 0.4 } }, fx('fx-2', 'blur')]);
    expect(withFilter(list, 'life-park', 0.8)[0].params).toEqual({ look: 'life-park', strength: 0.8 });
    expect(withoutFilter(list)).toEqual([fx('fx-2', 'blur')]);
  });
});

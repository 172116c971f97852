import { describe, expect, test } from 'vitest';
import { EFFECT_DEFINITIONS, effectByKey, offeredEffects } from './effectCatalogue';
import { checkValues, EFFECT_CATEGORIES } from './effects';

const CATALOGUE: Readonly<Record<string, string>> = {
  Blur: 'blur zoom-blur motion-blur spin-blur tilt-shift lens-blur frosted-glass',
  Distort: 'fisheye bulge pinch swirl wave ripple kaleidoscope mirror split-screen glass-tiles heat-haze',
  Glitch: 'glitch rgb-split chromatic-aberration block-glitch jitter pixelate mosaic digital-noise',
  Light: 'glow bloom soft-focus halation light-leak lens-flare sun-rays flash strobe sparkle vignette',
  Stylise: 'shake zoom-pulse edges neon-edges sketch cartoon posterise emboss halftone crosshatch oil-paint letterbox noise',
  Colour: 'invert threshold duotone thermal infrared colour-splash gradient-map night-vision',
  Retro: 'vhs scan-lines crt old-film film-dust dither',
  Weather: 'snow rain bokeh',
  'Colour tools': 'adjust filter curves hsl chroma-key',
  Studio: 'story-grade grain',
  Background: 'bg-solid bg-gradient bg-radial bg-grain bg-mesh bg-clouds bg-marble bg-aurora bg-bokeh bg-rays bg-spotlight bg-stripes bg-checks bg-dots bg-hexagons bg-cells bg-plasma bg-grid bg-vapor bg-waves bg-contours bg-stars bg-confetti',
};

const MOVING = 'wave ripple heat-haze glitch block-glitch jitter digital-noise vhs old-film film-dust adjust light-leak flash strobe sparkle snow rain bokeh grain shake zoom-pulse night-vision noise';

const packed = (key: string, params: Record<string, number | string> = {}) => {
  const definition = effectByKey(key)!;
  return definition.pack(checkValues(definition, params));
};

describe('the effect catalogue', () => {
  test('holds 97 effects by category, in the picker\'s order, with unique keys', () => {
    expect(EFFECT_DEFINITIONS).toHaveLength(97);
    expect(new Set(EFFECT_DEFINITIONS.map((d) => d.key)).size).toBe(97);
    for (const [category, keys] of Object.entries(CATALOGUE)) {
      expect(EFFECT_DEFINITIONS.filter((d) => d.category === category).map((d) => d.key), category).toEqual(keys.split(' '));
    }
    expect(offeredEffects().map((d) => d.key)).toEqual(EFFECT_CATEGORIES.flatMap((c) => CATALOGUE[c].split(' ')));
    expect(effectByKey('no-such-effect')).toBeNull();
  });

  test('the effects that move by themselves, and how far some draw outside the layer', () => {
    const moving = new Set([...MOVING.split(' '), ...CATALOGUE.Background.split(' ').filter((k) => k !== 'bg-solid')]);
    expect(new Set(EFFECT_DEFINITIONS.filter((d) => d.moves).map((d) => d.key))).toEqual(moving);
    const reach = (key: string, params: Record<string, number>) => effectByKey(key)!.reach?.(checkValues(effectByKey(key)!, params)) ?? 0;
    expect([reach('blur', { radius: 0.05 }), reach('motion-blur', { distance: 0.1 }), reach('lens-blur', {}), reach('wave', {}), reach('rgb-split', {}), reach('glow', {}), reach('bloom', {})])
      .toEqual([0.1, 0.05, 0.02, 0.02, 0.008, 0.025, 0]);
    expect(EFFECT_DEFINITIONS.filter((d) => d.data !== undefined).map((d) => `${d.key}:${d.data}`)).toEqual(['filter:lut', 'curves:curves', 'hsl:bands']);
  });

  test('parameters as the picker and the inspector show them', () => {
    const params = (key: string) => effectByKey(key)!.params.map((p) => (p.kind === 'number' ? `${p.key} ${p.min}..${p.max} ${p.default} ${p.step}${p.unit}` : p.kind === 'colour' ? `${p.key} ${p.default}` : `${p.key} ${p.options.map((o) => o.value).join('/')} ${p.default}`));
    expect(params('swirl')).toEqual(['angle -720..720 180 1°', 'radius 0.05..1 0.4 0.01%', 'x 0..1 0.5 0.01%', 'y 0..1 0.5 0.01%']);
    expect(params('wave')).toEqual(['amplitude 0..0.1 0.02 0.001%', 'frequency 0.5..20 4 0.5', 'speed 0..4 1 0.1']);
    expect(params('mirror')).toEqual(['side left/right/top/bottom/four left']);
    expect(params('letterbox')).toEqual(['shape 235/185/square/vertical 235', 'colour #000000']);
    expect(params('chroma-key')).toEqual(['key #00b140', 'tolerance 0..1 0.25 0.01%', 'softness 0..1 0.1 0.01%', 'spill 0..1 0.5 0.01%', 'shrink 0..1 0 0.01%']);
    expect(params('bg-grain')).toEqual(['base #101426', 'one #f7647c', 'two #36d399', 'speed 0..2 0.4 0.05', 'size 0.5..2 1 0.05', 'angle -180..180 30 1°', 'grain 0..1 0.5 0.01%']);
    expect(params('bg-solid')).toEqual(['base #101426']);
    const named = (key: string) => effectByKey(key)!.params.slice(0, 3).map((p) => p.name);
    expect([named('bg-solid'), named('bg-grain')]).toEqual([['Colour'], ['Background', 'Colour one', 'Colour two']]);
    expect(params('adjust')).toHaveLength(17);
    expect(params('hsl').slice(0, 3)).toEqual(['red-hue -1..1 0 0.01%', 'red-saturation -1..1 0 0.01%', 'red-lightness -1..1 0 0.01%']);
    expect(effectByKey('hsl')!.params.map((p) => p.name).slice(21)).toEqual(['Magenta hue', 'Magenta saturation', 'Magenta lightness']);
    const look = effectByKey('filter')!.params[0];
    expect(look.kind === 'choice' && [look.options.length, look.default, look.options[0]]).toEqual([467, 'life-soft-day', { value: 'life-soft-day', label: 'Soft day' }]);
  });

  test.each([
    ['numbers in order, angles in radians', 'motion-blur', { distance: 0.1, angle: 90 }, { a: [0.1, Math.PI / 2, 0, 0] }],
    ['centres after the effect\'s own numbers', 'bulge', {}, { a: [0.5, 0.35, 0.5, 0.5] }],
    ['ripple puts its centre in b', 'ripple', { x: 0.2, y: 0.7 }, { a: [0.012, 12, 1, 0], b: [0.2, 0.7, 0, 0] }],
    ['segments rounded', 'kaleidoscope', { segments: 6.6 }, { a: [7, 0, 0, 0] }],
    ['the dither size rounded', 'dither', { levels: 3.4, size: 2.6 }, { a: [3, 3, 0, 0] }],
    ['the kept hue and range in turns', 'colour-splash', { hue: 90, width: 36 }, { a: [0.25, 0.1, 0, 0] }],
    ['a vignette of amount 0 packs 0', 'vignette', { amount: 0 }, { a: [0, 0, 0, 0] }],
    ['a vignette packs 0.15 + 1.25 · amount', 'vignette', { amount: 0.4 }, { a: [0.65, 0, 0, 0] }],
    ['film grain of amount 0 packs 0', 'grain', { amount: 0 }, { a: [0, 0, 0, 0] }],
    ['film grain packs whole levels', 'grain', { amount: 0.001 }, { a: [1 / 255, 0, 0, 0] }],
    ['bloom adds its fixed radius', 'bloom', {}, { a: [0.6, 0.7, 0.05, 0] }],
    ['halation adds radius and threshold', 'halation', {}, { a: [0.5, 0.015, 0.6, 0] }],
    ['a colour goes to c', 'light-leak', { colour: '#ff0000' }, { a: [0.6, 0.4, 0, 0], c: [1, 0, 0, 1] }],
    ['duotone: highlights in b, shadows in c', 'duotone', { dark: '#000000', light: '#ffffff' }, { b: [1, 1, 1, 1], c: [0, 0, 0, 1] }],
    ['gradient map: mid-tones in a', 'gradient-map', { dark: '#000000', mid: '#ff0000', light: '#ffffff' }, { a: [1, 0, 0, 1], b: [1, 1, 1, 1], c: [0, 0, 0, 1] }],
    ['split screen "Two across"', 'split-screen', { layout: '2' }, { a: [2, 1, 0, 0] }],
    ['split screen "Three by three"', 'split-screen', { layout: '9' }, { a: [3, 3, 0, 0] }],
    ['letterbox "Vertical 9 : 16"', 'letterbox', { shape: 'vertical' }, { a: [9 / 16, 0, 0, 0], c: [0, 0, 0, 1] }],
    ['mirror packs the side\'s index', 'mirror', { side: 'four' }, { a: [4, 0, 0, 0] }],
    ['adjust packs fade in w', 'adjust', { exposure: 1, hue: 180, grain: 0.5, fade: 0.25 }, { a: [1, 0, 0, 0], c: [0, 0, 0, Math.PI], d: [0, 0, 0, 0.5], w: 0.25 }],
    ['the filter carries the table size', 'filter', { strength: 0.5 }, { a: [0.5, 0, 0, 0], w: 33 }],
    ['backgrounds: speed, size, angle, extra; one, base, two', 'bg-grain', { one: '#ff0000', base: '#00ff00', two: '#0000ff', angle: 180 }, { a: [0.4, 1, Math.PI, 0.5], b: [1, 0, 0, 1], c: [0, 1, 0, 1], d: [0, 0, 1, 1] }],
  ])('packing: %s', (_, key, params, want) => {
    const got = packed(key, params);
    for (const [field, value] of Object.entries(want)) {
      if (typeof value === 'number') expect(got.w).toBeCloseTo(value, 9);
      else (value as number[]).forEach((v, i) => expect(got[field as 'a'][i], `${field}[${i}]`).toBeCloseTo(v, 9));
    }
  });

  test('bad stored values are clamped or fall back to defaults, per kind', () => {
    const swirl = effectByKey('swirl')!;
    expect(checkValues(swirl, { angle: 5000, radius: 'wide', x: true, y: Number.NaN })).toEqual({ angle: 720, radius: 0.4, x: 1, y: 0.5 });
    expect(checkValues(effectByKey('split-screen')!, { layout: 4 })).toEqual({ layout: '4' });
    expect(checkValues(effectByKey('neon-edges')!, { colour: '#00f0f', strength: -3 })).toEqual({ colour: '#00f0ff', strength: 0 });
    expect(checkValues(effectByKey('filter')!, { look: 'no-such-filter' })).toEqual({ look: 'life-soft-day', strength: 1 });
    expect(checkValues(effectByKey('filter')!, { look: 'bright-vivid' }).look).toBe('bright-vivid');
  });
});

import { describe, expect, test } from 'vitest';
import { effectByKey } from './effectCatalogue';
import { applyLook, LOOKS, lookByKey } from './looks';

describe('looks', () => {
  test('131 looks in 7 categories, 97 of them moving, each of 2 to 4 known effects with their own parameters', () => {
    expect(LOOKS).toHaveLength(131);
    const counts = Object.fromEntries(['Retro', 'Light', 'Stylise', 'Glitch', 'Weather', 'Distort', 'Colour'].map((c) => [c, LOOKS.filter((l) => l.category === c).length]));
    expect(counts).toEqual({ Retro: 12, Light: 35, Stylise: 23, Glitch: 19, Weather: 9, Distort: 11, Colour: 22 });
    expect(LOOKS.filter((l) => l.moves)).toHaveLength(97);
    expect(new Set(LOOKS.map((l) => l.key)).size).toBe(131);
    for (const look of LOOKS) {
      expect(look.parts.length, look.key).toBeGreaterThanOrEqual(2);
      expect(look.parts.length, look.key).toBeLessThanOrEqual(4);
      for (const part of look.parts) {
        const definition = effectByKey(part.kind);
        expect(definition, part.kind).not.toBeNull();
        const keys = definition!.params.map((p) => p.key);
        for (const key of Object.keys(part.params)) expect(keys, `${look.key}: ${part.kind}.${key}`).toContain(key);
      }
    }
  });

  test.each([
    ['look-tape-soft-tape-scan-lines-grainy-dark-corners', 'Soft tape, scan lines, grainy, dark corners', 'vhs scan-lines noise vignette',
      'retro vhs tape 80s 90s camcorder vhs scanlines grain noise vignette'],
    ['look-tape-worn-tape-on-a-crt-grainy', 'Worn tape, on a CRT, grainy', 'vhs crt noise', 'retro vhs tape 80s 90s camcorder vhs worn crt tv screen grain noise'],
    ['look-dream-soft-focus-pink-leak', 'Soft focus, pink leak', 'soft-focus light-leak', 'dreamy soft romantic aesthetic soft light leak pink'],
    ['look-party-shake-pink-neon-glowing', 'Shake, pink neon, glowing', 'shake neon-edges glow', 'party club dance beat shake neon edges pink glow'],
    ['look-vision-night-vision-scope', 'Night vision, scope', 'night-vision vignette', 'camera vision spy security night vision green vignette'],
  ])('%s reads "%s"', (key, name, kinds, words) => {
    const look = lookByKey(key)!;
    expect(look.name).toBe(name);
    expect(look.parts.map((p) => p.kind).join(' ')).toBe(kinds);
    expect(look.words).toBe(words);
  });

  test('applying a look appends its parts in order with the smallest free ids; twice gives each part twice', () => {
    const look = lookByKey('look-party-pulse-club-lights')!;
    const before = [{ id: 'fx-1', type: 'blur', enabled: true, params: {} }, { id: 'fx-3', type: 'invert', enabled: false, params: {} }];
    const once = applyLook(before, look);
    expect(once.slice(0, 2)).toEqual(before);
    expect(once.slice(2)).toEqual([
      { id: 'fx-2', type: 'zoom-pulse', enabled: true, params: { strength: 0.08, rate: 2 } },
      { id: 'fx-4', type: 'bokeh', enabled: true, params: { colour: '#ff7ad9', amount: 0.6 } },
    ]);
    const twice = applyLook(once, look);
    expect(twice.map((e) => `${e.id}:${e.type}`).slice(4)).toEqual(['fx-5:zoom-pulse', 'fx-6:bokeh']);
    // Parameters a part leaves out take the effect's defaults.
    const glow = applyLook([], lookByKey('look-weather-rain-glowing')!)[1];
    expect(glow.params).toEqual({ strength: 0.5, radius: 0.025, threshold: 0.55 });
  });

  test('a look of still parts does not move; one with a strobe does', () => {
    expect(lookByKey('look-art-poster-inked')!.moves).toBe(false);
    expect(lookByKey('look-party-strobe-neon-glowing')!.moves).toBe(true);
    expect(lookByKey('look-no-such-look')).toBeNull();
  });
});

import { describe, expect, test } from 'vitest';
import { effectByKey, offeredEffects } from './effectCatalogue';
import { appendEffect, appendLookParts, checkValues, choiceParam, colourParam, nextEffectId, numberParam, packChoice, packColour, type EffectDefinition } from './effects';
import { curveFunction, curvesTable, readCurve, writeCurve, bandsTable } from './toneCurves';
import { blendModeInfo, blendModesOf, BLEND_GROUPS } from './blendModes';
import { readColour, shapeFill } from './colours';

const sample: EffectDefinition = {
  key: 'sample',
  name: 'Sample',
  category: 'Colour',
  params: [
    numberParam('amount', 'Amount', 0, 1, 0.5),
    numberParam('angle', 'Angle', -180, 180, 0, { unit: '°' }),
    colourParam('tint', 'Tint', '#ff0000'),
    choiceParam('side', 'Side', [['left', 'Left'], ['right', 'Right']], 'left'),
  ],
  pack: () => ({ a: [0, 0, 0, 0], b: [0, 0, 0, 0], c: [0, 0, 0, 0], d: [0, 0, 0, 0] }),
  body: '',
  moves: false,
};

describe('effect values', () => {
  test('stored values are checked by kind', () => {
    expect(checkValues(sample, { amount: true, angle: 900, tint: '#12345', side: 'up' })).toEqual({ amount: 1, angle: 180, tint: '#ff0000', side: 'left' });
    expect(checkValues(sample, { amount: 'x', angle: -20, tint: '#A0b0C0ff', side: 'right' })).toEqual({ amount: 0.5, angle: -20, tint: '#A0b0C0ff', side: 'right' });
    expect(sample.params[1]).toMatchObject({ step: 1, unit: '°' });
    expect(sample.params[0]).toMatchObject({ step: 0.01, unit: '%' });
  });

  test('packing colours and choices', () => {
    expect(packColour('#ff800080')).toEqual([1, 128 / 255, 0, 1]);
    expect(packColour('red')).toEqual([1, 1, 1, 1]);
    expect(packChoice(sample, 'side', 'right')).toBe(1);
    expect(packChoice(sample, 'side', 'nowhere')).toBe(0);
  });

  test('effect lists get the smallest free id, and looks append their parts in order', () => {
    const blur = effectByKey('blur')!;
    const list = appendEffect([{ id: 'fx-2', type: 'blur', enabled: true, params: {} }], blur, { radius: 0.05 });
    expect(list[1]).toEqual({ id: 'fx-1', type: 'blur', enabled: true, params: { radius: 0.05 } });
    expect(nextEffectId(list)).toBe('fx-3');
    const look = appendLookParts([], [{ type: 'invert', params: {} }, { type: 'no-such', params: {} }, { type: 'vignette', params: { amount: 0.2 } }], effectByKey);
    expect(look.map((e) => [e.id, e.type])).toEqual([['fx-1', 'invert'], ['fx-2', 'vignette']]);
    expect(effectByKey('no-such')).toBeNull();
    expect(offeredEffects().some((d) => d.key === 'curves')).toBe(false);
  });
});

describe('tone curves', () => {
  test('points are read clamped and sorted, unreadable pairs skipped, and written back short', () => {
    expect(readCurve('1,1 0.5,x 0,0 2,-1 nope 0.25,0.3')).toEqual([[0, 0], [0.25, 0.3], [1, 1], [1, 0]]);
    expect(writeCurve([[0.5, 0.33333], [0, 0.1]])).toBe('0,0.1 0.5,0.333');
  });

  test('one point, or a line through (0, 0) and (1, 1), changes nothing', () => {
    const identity = Array.from({ length: 256 }, (_, i) => i);
    for (const text of ['0.3,0.9', '0,0 1,1', '']) {
      const table = curvesTable(text, text, text, text);
      expect(Array.from({ length: 256 }, (_, i) => table[4 * i + 3])).toEqual(identity);
    }
  });

  test('the spline is monotone between rising points and flat beyond the ends', () => {
    const f = curveFunction(readCurve('0.1,0.2 0.3,0.25 0.35,0.9 0.9,0.95'));
    let last = -1;
    for (let x = 0; x <= 1; x += 0.01) {
      const y = f(x);
      expect(y).toBeGreaterThanOrEqual(last - 1e-12);
      last = y;
    }
    expect(f(0)).toBe(0.2);
    expect(f(1)).toBe(0.95);
    expect(f(0.35)).toBeCloseTo(0.9, 12);
  });

  test('the bands table stores shifts and centre hues as bytes', () => {
    const bytes = bandsTable({ 'red-hue': 1, 'green-saturation': -1, 'blue-lightness': 0 });
    expect(Array.from(bytes.slice(0, 4))).toEqual([255, 128, 128, 0]);
    expect(Array.from(bytes.slice(12, 16))).toEqual([128, 0, 128, 85]);
    expect(bytes[5 * 4 + 3]).toBe(Math.round((225 / 360) * 255));
  });
});

describe('blend modes and colours', () => {
  test('modes by group as pickers show them', () => {
    expect(BLEND_GROUPS.map(blendModesOf)).toEqual([
      ['normal'], ['multiply', 'darken', 'colour-burn'], ['screen', 'lighten', 'colour-dodge', 'add'],
      ['overlay', 'hard-light', 'soft-light'], ['difference', 'exclusion'], ['hue', 'saturation', 'colour', 'luminosity'],
    ]);
    expect(blendModeInfo('colour-dodge')).toMatchObject({ name: 'Colour dodge', drawing: 'advanced' });
    expect(blendModeInfo('toString')).toBeNull();
  });

  test('colours read with their alpha; anything else is opaque black; unknown fills are grey', () => {
    expect(readColour('#FF000080')).toEqual({ rgb: 0xff0000, alpha: 128 / 255 });
    expect(readColour('#00ff0000')).toEqual({ rgb: 0x00ff00, alpha: 0 });
    expect(readColour('red')).toEqual({ rgb: 0, alpha: 1 });
    expect(shapeFill('teal')).toBe(0x12a594);
    expect(shapeFill('constructor')).toBe(0x808080);
  });
});

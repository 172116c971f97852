import { describe, expect, it } from 'vitest';
import { TRANSITION_FAMILIES } from '../catalogues/transitions';
import { FAMILY_COUNT, cutProgramName, cutSource, familyOf, glCutFragment, wgslCutModule } from './cutPrograms';

describe('cut programs', () => {
  it('has one program per catalogued family, named by its number', () => {
    expect(FAMILY_COUNT).toBe(TRANSITION_FAMILIES.length);
    expect(TRANSITION_FAMILIES.map((f) => f.shader)).toEqual(Array.from({ length: FAMILY_COUNT }, (_, i) => i));
    expect(cutProgramName(7)).toBe('durira-cut-7');
  });

  it('draws a family number that is not a whole number from 0 to 44 as the dissolve', () => {
    for (const family of [45, -1, 2.5, Number.NaN]) {
      expect(familyOf(family)).toBe(0);
      expect(glCutFragment(family)).toBe(glCutFragment(0));
    }
    expect(familyOf(44)).toBe(44);
  });

  it('writes every family for both back ends, each with its own body', () => {
    const bodies = new Set<string>();
    for (let family = 0; family < FAMILY_COUNT; family += 1) {
      expect(() => wgslCutModule(family)).not.toThrow();
      expect(wgslCutModule(family)).toContain('fn cut(uv: vec2<f32>, p: f32');
      bodies.add(cutSource(family));
    }
    expect(bodies.size).toBe(FAMILY_COUNT);
  });
});

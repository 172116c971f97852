import { describe, expect, it } from 'vitest';
import { FONT_FILES } from './fontFiles';
import {
  FONT_FACE_ENTRIES, FONT_GROUPS, SCRIPT_FACES, SUBSET_ENTRIES, SYSTEM_STAND_INS, familyStack, familyWeights, fontString, isTallScript, nearestWeight, scriptFamilies,
} from '../../model/fonts/fontRegistry';
import { faceSpecs } from './registerFonts';

describe('font registry', () => {
  it('holds 73 entries of 46 families, 118 extra subsets and 21 script faces, every file bundled with a range', () => {
    expect(FONT_FACE_ENTRIES).toHaveLength(73);
    expect(new Set(FONT_FACE_ENTRIES.map((e) => e.family)).size).toBe(46);
    expect(SUBSET_ENTRIES).toHaveLength(118);
    expect(SCRIPT_FACES).toHaveLength(21);
    const specs = faceSpecs();
    for (const spec of specs) {
      expect(FONT_FILES.has(spec.file), spec.file).toBe(true);
      expect(spec.range, spec.file).toMatch(/^U\+[0-9A-F]/);
    }
    expect(specs[0]).toMatchObject({ family: 'Inter', file: 'inter-latin-400-normal' });
    expect(specs.at(-1)).toMatchObject({ family: 'Durira Hebrew', file: 'noto-sans-hebrew-hebrew-700-normal', weight: 700 });
    const notShipped = FONT_GROUPS.flatMap((g) => g.families).filter((f) => !FONT_FACE_ENTRIES.some((e) => e.family === f));
    expect(notShipped).toEqual(FONT_GROUPS.find((g) => g.name === 'System')!.families);
    expect(notShipped).toEqual(SYSTEM_STAND_INS.map((s) => s.family));
  });

  it.each([
    ['Orbitron', 800, [500, 700, 900], 700],
    ['Arial', 500, [400, 700], 400],
    ['Oswald', 800, [400, 700], 700],
    ['Teko', 550, [500, 600], 500],
    ['Playfair Display', 900, [400, 700], 700],
    ['No Such Family', 650, [400, 700], 700],
  ])('%s offers its weights and the nearest to %d', (family, weight, weights, nearest) => {
    expect(familyWeights(family)).toEqual(weights);
    expect(nearestWeight(family, weight)).toBe(nearest);
  });

  it.each([
    ['a Persian word', 'سلام دوست', ['Durira Naskh']],
    ['an Urdu letter', 'ٹوپی', ['Durira Nastaliq']],
    ['Hindi then Thai', 'สวัสดี नमस्ते', ['Durira Devanagari', 'Durira Thai']],
    ['Hebrew and Georgian', 'שלום ქართ', ['Durira Georgian', 'Durira Hebrew']],
    ['Latin and Cyrillic', 'Hello Привет', []],
  ])('script faces for %s', (_name, text, families) => {
    expect(scriptFamilies(text)).toEqual(families);
  });

  it('writes the family stack and font string with quoted names', () => {
    expect(familyStack('Montserrat', 'سلام')).toBe('"Montserrat", "Durira Naskh", "Segoe UI", "Arial", sans-serif');
    expect(familyStack('My "odd" \\ face', 'x')).toBe('"My \\"odd\\" \\\\ face", "Segoe UI", "Arial", sans-serif');
    expect(fontString({ italic: true, weight: 699.6, font: 'Inter' }, 48, 'Hi')).toBe('italic 700 48px "Inter", "Segoe UI", "Arial", sans-serif');
  });

  it('marks Indic, Urdu and Vietnamese text tall', () => {
    expect([isTallScript('नमस्ते'), isTallScript('ٹ'), isTallScript('سلام'), isTallScript('Việt'), isTallScript('Hello')]).toEqual([true, true, false, true, false]);
  });
});

import { describe, expect, it } from 'vitest';
import { validateProject } from '../document/validate';
import { newProject, newSequence, newTextClip, newTrack } from '../document/project';
import { textAnimationByKey } from '../catalogues/textAnimations';
import { OFFERED_LOOKS, RETIRED_LOOKS, TEXT_LOOKS, TEXT_SHELVES, catalogueLook, legible } from './textLooks';
import { solid } from './handLooks';

const count = (items: readonly string[]) => items.reduce<Record<string, number>>((acc, k) => ({ ...acc, [k]: (acc[k] ?? 0) + 1 }), {});

describe('text looks', () => {
  it('holds 1633 looks, 1588 offered, 13 hand-written or base looks a shelf', () => {
    expect(TEXT_LOOKS).toHaveLength(1633);
    expect(new Set(TEXT_LOOKS.map((l) => l.key)).size).toBe(1633);
    expect(OFFERED_LOOKS).toHaveLength(1588);
    expect(RETIRED_LOOKS.size).toBe(45);
    const early = count(TEXT_LOOKS.filter((l) => !l.key.startsWith('tx-')).map((l) => l.category));
    for (const shelf of TEXT_SHELVES) expect(early[shelf], shelf).toBe(13);
    for (const l of TEXT_LOOKS) expect(l.style.preset).toBe(l.key);
  });

  it('spreads the generated looks by shelf, theme, treatment and variant as counted', () => {
    const generated = TEXT_LOOKS.filter((l) => l.key.startsWith('tx-'));
    expect(generated).toHaveLength(1373);
    expect(count(generated.map((l) => l.category))).toMatchObject({ Outline: 179, Gaming: 169, Quotes: 7, Handwritten: 5 });
    expect(count(generated.map((l) => l.key.split('-')[1]!))).toMatchObject({ classic: 116, ink: 50, festive: 58 });
    expect(generated.filter((l) => l.key.endsWith('-capitals'))).toHaveLength(569);
    expect(generated.filter((l) => l.style.italic).every((l) => l.style.font === 'Playfair Display')).toBe(true);
    expect(generated.filter((l) => l.style.italic)).toHaveLength(37);
    expect(generated.filter((l) => l.key.includes('-double-outline'))).toHaveLength(188);
    expect(catalogueLook(generated[0]!.key)!.label).toMatch(/^[A-Z][a-z]+ /);
  });

  it('has only styles the document accepts and animations the catalogue knows', () => {
    const clips = TEXT_LOOKS.map((l, i) => newTextClip({ id: `c${i}`, start: i * 10, duration: 10, text: l.sample, style: l.style }));
    const project = newProject('p', { sequences: [newSequence('s', { tracks: [{ ...newTrack('t', 'text'), clips }] })] });
    expect(validateProject(project)).toEqual([]);
    for (const l of TEXT_LOOKS) {
      for (const phase of ['in', 'out', 'loop'] as const) {
        const anim = l.animations[phase];
        if (anim !== null) expect(textAnimationByKey(anim.type)?.phases, `${l.key} ${phase} ${anim.type}`).toContain(phase);
      }
    }
  });

  it('keeps retired looks resolvable but off the shelves', () => {
    expect(catalogueLook('kin-typewriter')?.label).toBe('Typewriter');
    expect(OFFERED_LOOKS.some((l) => l.key === 'kin-typewriter')).toBe(false);
    expect(OFFERED_LOOKS.filter((l) => l.category === 'Basic')[0]!.key).toBe('plain');
  });

  it.each([
    ['white with nothing else gets the dark shadow', solid('#ffffff'), [], 1],
    ['a translucent white does not', solid('#ffffff7f'), [], 0],
    ['a dark fill does not', solid('#111111'), [], 0],
  ])('legibility: %s', (_name, fill, strokes, shadows) => {
    const base = catalogueLook('plain')!.style;
    expect(legible({ ...base, fill, strokes, shadows: [] }).shadows).toHaveLength(shadows);
  });
});

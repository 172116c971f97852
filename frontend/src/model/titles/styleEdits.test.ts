import { describe, expect, it } from 'vitest';
import { DEFAULT_TEXT_STYLE } from '../document/project';
import { addOutline, addStop, contrastColour, fillKind, sizeEntry, summaries, weightName, withFamily } from './styleEdits';

describe('text inspector rules', () => {
  it.each([['7', 8], ['abc', null], ['', null], ['64.6', 65], ['9000', 600], ['120', 120], ['1e3', null]])('a size entry of %j commits %s', (text, size) => {
    expect(sizeEntry(text)).toBe(size);
  });

  it('adds an outline outside the others, up to four', () => {
    const white = { ...DEFAULT_TEXT_STYLE, strokes: [] };
    expect(addOutline(white).strokes).toEqual([{ colour: '#000000', width: 0.08 }]);
    let style = addOutline(DEFAULT_TEXT_STYLE);
    expect(style.strokes[0]).toEqual({ colour: '#ffffff', width: 0.11 });
    style = addOutline(addOutline(addOutline(style)));
    expect(style.strokes).toHaveLength(4);
  });

  it('adds a gradient stop in the middle of the widest gap', () => {
    const fill = { kind: 'linear' as const, angle: 0, stops: [{ at: 0, colour: '#000000' }, { at: 0.2, colour: '#ffffff' }, { at: 1, colour: '#ffffff80' }] };
    expect(addStop(fill)).toMatchObject({ stops: [{ at: 0 }, { at: 0.2 }, { at: 0.6, colour: '#ffffffc0' }, { at: 1 }] });
  });

  it('switches fill kinds keeping the colours', () => {
    const g = fillKind({ kind: 'solid', colour: '#ffffff' }, 'linear');
    expect(g).toEqual({ kind: 'linear', angle: 0, stops: [{ at: 0, colour: '#ffffff' }, { at: 1, colour: contrastColour('#ffffff') }] });
    expect(fillKind(g, 'solid')).toEqual({ kind: 'solid', colour: '#ffffff' });
    expect(contrastColour('#ffffff')).toBe('#8c8c8c');
    expect(contrastColour('#000000aa', 1)).toBe('#ffffffaa');
  });

  it('keeps the nearest weight across families and names weights', () => {
    expect(withFamily({ ...DEFAULT_TEXT_STYLE, weight: 800 }, 'Oswald').weight).toBe(700);
    expect([weightName(700), weightName(550)]).toEqual(['Bold', '550']);
    expect(summaries.font(DEFAULT_TEXT_STYLE)).toBe('Inter · Bold · 64 px · Centre');
  });
});

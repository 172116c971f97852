import { describe, expect, it } from 'vitest';
import { playingTextAnimations } from '../catalogues/textAnimations';
import { DEFAULT_TEXT_STYLE } from '../document/project';
import { applyCase, breakLines, layOut, type TextMeasurer } from './layout';
import { lookedPieces, margins, pieceUnit, wholeMove } from './pieces';

// Every code point 10 pixels wide; ascent 8, descent 2.
const width = (t: string) => [...t].length * 10;
const measurer: TextMeasurer = {
  advance: width,
  ink: (t) => ({ left: 0, right: width(t), ascent: 8, descent: 2 }),
  ascent: 8,
  descent: 2,
};
const measure = (t: string) => measurer.advance(t);

describe('case rules', () => {
  it.each([
    ['none', 'o\'Neil-smith (UK)', 'o\'Neil-smith (UK)'],
    ['upper', 'straße', 'STRASSE'],
    ['lower', 'HeLLo', 'hello'],
    ['title', "o'neil-smith (uk)", "O'Neil-Smith (Uk)"],
    ['title', 'the “quick” [brown] fox', 'The “Quick” [Brown] Fox'],
  ] as const)('%s turns %j into %j', (rule, text, out) => {
    expect(applyCase(text, rule)).toBe(out);
  });
});

describe('line breaking', () => {
  it.each([
    ['words wrap at the width', 'aaa bbb ccc', 75, ['aaa bbb', 'ccc']],
    ['a word longer than the width is cut between clusters', 'abcdefghij', 40, ['abcd', 'efgh', 'ij']],
    ['an emoji with a skin tone stays whole', '👍🏽👍🏽👍🏽', 50, ['👍🏽👍🏽', '👍🏽']],
    ['a cluster wider than the line still is not split', '👍🏽👍🏽', 15, ['👍🏽', '👍🏽']],
    ['two line feeds give an empty middle line', 'one\n\ntwo', 1000, ['one', '', 'two']],
    ['trailing spaces are dropped', 'hi   ', 1000, ['hi']],
    ['a too-narrow width still takes one cluster a line', 'ab', 1, ['a', 'b']],
  ])('%s', (_name, text, width, lines) => {
    expect(breakLines(text, measure, width)).toEqual(lines);
  });

  it('counts an empty middle line in the height and places lines by alignment', () => {
    const layout = layOut('abc\n\nab', measurer, 1000, 12, 'right');
    expect(layout.lines.map((l) => [l.text, l.x, l.baseline])).toEqual([['abc', 0, 9], ['', 30, 21], ['ab', 10, 33]]);
    expect(layout.height).toBe(12 + 2 * 12);
    expect(layout.words.map((w) => [w.text, w.line, w.index])).toEqual([['abc', 0, 0], ['ab', 2, 1]]);
    expect(layout.letters).toHaveLength(5);
  });

  it('lays out 10,000 characters without a fault', () => {
    const text = 'word '.repeat(2000);
    const layout = layOut(text, measurer, 300, 12, 'center');
    expect(layout.words).toHaveLength(2000);
    expect(layout.lines.every((l) => l.advance <= 300)).toBe(true);
  });
});

describe('pieces and margins', () => {
  const anim = (type: string, duration = 10) => ({ type, duration, params: {} });
  const none = { in: null, out: null, loop: null };

  it('letter animations work by word in Arabic and by letter in Latin text', () => {
    const playing = playingTextAnimations({ ...none, in: anim('fade-letters') }, 2, 30);
    expect(pieceUnit(layOut('مرحبا بك', measurer, 1000, 12, 'center'), playing)).toBe('word');
    expect(pieceUnit(layOut('Hi you', measurer, 1000, 12, 'center'), playing)).toBe('letter');
  });

  it('staggers letters so that earlier ones are further along', () => {
    const layout = layOut('abcd', measurer, 1000, 12, 'left');
    const pieces = lookedPieces(layout, playingTextAnimations({ ...none, in: anim('fade-letters') }, 4, 30));
    const opacities = pieces.map((p) => p.combined.opacity);
    expect(opacities[0]).toBeGreaterThan(opacities[3]!);
    expect(pieces.map((p) => p.text)).toEqual(['a', 'b', 'c', 'd']);
  });

  it('moves the node, not the pieces, for whole-text moves, mirrored going out for onward kinds', () => {
    const layout = layOut('ab', measurer, 1000, 12, 'left');
    const entering = playingTextAnimations({ ...none, in: anim('slide-right') }, 0, 30);
    const leaving = playingTextAnimations({ ...none, out: anim('slide-right') }, 29, 30);
    expect(wholeMove(entering).x).toBeLessThan(0);
    expect(wholeMove(leaving).x).toBeGreaterThan(0);
    expect(lookedPieces(layout, entering)[0]!.combined.x).toBe(0);
  });

  it('keeps room for the widest outline, shadows and piece moves', () => {
    const layout = layOut('ab', measurer, 1000, 12, 'left');
    const style = { ...DEFAULT_TEXT_STYLE, strokes: [{ colour: '#000000', width: 0.1 }], shadows: [{ colour: '#000000', x: 0.2, y: 0, blur: 0.1 }] };
    const rest = margins(layout, style, 100, []);
    expect(rest.x).toBeCloseTo(-(0.25 + 0.1 + 0.4) * 100);
    const moving = margins(layout, style, 100, playingTextAnimations({ ...none, in: anim('rise-letters') }, 0, 30));
    expect(moving.x).toBeLessThan(rest.x);
  });
});

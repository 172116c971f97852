import { describe, expect, test } from 'vitest';
import type { CaptionClip } from '../document/project';
import {
  A_SHADOW, NO_SHADOW, STYLES_OWN, boxChoices, canReset, captionsInScope, colourNames, sectionCleared, sectionSet, styleDefaults,
  trackCaptions,
} from './captionInspector';
import { caption, captionProject, run, trackOf } from './fixtures/captionProject';
import { NULL_STYLE } from './plan';
import { changeCaptions, changeLook, changeStyle, clearLook } from './restyle';

const withStyle = (clip: CaptionClip, style: Partial<CaptionClip['style']>): CaptionClip => ({ ...clip, style: { ...NULL_STYLE, ...style } });

function project() {
  return captionProject([
    trackOf('t', [
      caption('a', 0, 30, [['one', 0, 30]]),
      withStyle(caption('b', 40, 30, [['two', 0, 30]]), { colour: '#ff0000' }),
      { ...caption('c', 80, 30, [['three', 0, 30]]), size: 'lg' as const },
    ]),
    trackOf('u', [caption('d', 0, 30, [['other', 0, 30]])]),
  ]);
}

const clipsOf = (p: ReturnType<typeof project>) => new Map(p.sequences[0]!.tracks.flatMap((t) => t.clips as CaptionClip[]).map((c) => [c.id, c]));

describe('the captions a change reaches', () => {
  test('this caption alone, or every caption on its track and no other', () => {
    const sequence = project().sequences[0]!;
    expect(trackCaptions(sequence, 'b').map((c) => c.id)).toEqual(['b', 'a', 'c']);
    expect(captionsInScope(sequence, 'b', false).map((c) => c.id)).toEqual(['b']);
    expect(captionsInScope(sequence, 'b', true).map((c) => c.id)).toEqual(['b', 'a', 'c']);
    expect(captionsInScope(sequence, 'd', true).map((c) => c.id)).toEqual(['d']);
    expect(trackCaptions(sequence, 'gone')).toEqual([]);
  });

  test.each([
    ['a look change on the track writes only the captions it changes', (s: ReturnType<typeof project>['sequences'][0]) => changeLook(s, 'a', true, { colour: '#ff0000' }),
      "Change captions' look", { a: '#ff0000', b: '#ff0000', c: '#ff0000', d: null }],
    ['a style choice sets the preset and clears the overrides', (s: ReturnType<typeof project>['sequences'][0]) => changeStyle(s, 'a', true, 'pop'),
      "Change captions' style", { a: null, b: null, c: null, d: null }],
  ])('%s', (_name, make, label, colours) => {
    const p = project();
    const command = make(p.sequences[0]!);
    if (label === "Change captions' look") expect(command).toMatchObject({ type: 'batch', commands: [{ clipId: 'a' }, { clipId: 'c' }] });
    expect(command).toMatchObject({ type: 'batch', label });
    const after = clipsOf(run(p, command));
    expect(Object.fromEntries([...after].map(([id, c]) => [id, c.style.colour]))).toEqual(colours);
  });

  test('size changes skip captions that already have it, and one change is a single step', () => {
    const p = project();
    const command = changeCaptions(p.sequences[0]!, 'a', true, { size: 'lg' });
    expect(command).toMatchObject({ type: 'batch', label: 'Change captions', commands: [{ clipId: 'a' }, { clipId: 'b' }] });
    expect(changeCaptions(p.sequences[0]!, 'c', false, { size: 'lg' })).toBeNull();
    expect(changeCaptions(p.sequences[0]!, 'a', false, { placement: 'top' })).toMatchObject({ type: 'updateClip', clipId: 'a' });
  });

  test('reset is offered only while a caption in scope has overrides', () => {
    const sequence = project().sequences[0]!;
    expect(canReset(captionsInScope(sequence, 'a', false))).toBe(false);
    expect(canReset(captionsInScope(sequence, 'a', true))).toBe(true);
    expect(clipsOf(run(project(), clearLook(sequence, 'a', true))).get('b')!.style).toEqual(NULL_STYLE);
  });
});

describe('override choices', () => {
  test("each section's \"Use the style's\" clears its own fields", () => {
    const style = { ...NULL_STYLE, outlineWidth: 0.1, font: 'Anton' };
    expect(sectionSet(style, 'outline')).toBe(true);
    expect(sectionSet(style, 'colours')).toBe(false);
    expect(sectionCleared('outline')).toEqual({ outlineColour: null, outlineWidth: null });
    expect(sectionCleared('words')).toEqual({ wordsPerCard: null, lines: null });
  });

  test('a style without a box offers its own as the None', () => {
    expect(boxChoices(null)).toEqual([[null, 'None'], [A_SHADOW, 'Box']]);
    expect(boxChoices('#000000b3')).toEqual([[null, STYLES_OWN], [NO_SHADOW, 'None'], [A_SHADOW, 'Box']]);
  });

  test('karaoke styles name their colours sung and to come', () => {
    expect(styleDefaults('karaoke').karaoke).toBe(true);
    expect(colourNames(true)).toEqual(['Sung', 'To come']);
    expect(colourNames(styleDefaults('trend-clean').karaoke)).toEqual(['Words', 'Spoken']);
    expect(styleDefaults('trend-clean')).toMatchObject({ font: 'Inter', outlineWidth: expect.any(Number) });
  });
});

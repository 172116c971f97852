import { describe, expect, it } from 'vitest';
import {
  newAdjustmentClip, newGeneratorClip, newMediaClip, newSequence, newShapeClip, newTextClip,
  type Clip, type ClipEffect, type ClipMask, type MediaClip,
} from '../document/project';
import { History } from '../edit/history';
import { editProject } from '../edit/fixtures/editProject';
import { curveFromShape, SPEED_PRESETS } from '../keyframes/speedCurve';
import { effectByKey } from '../render/effectCatalogue';
import type { EffectDefinition } from '../render/effects';
import { CLIP_FIELDS, curvePreset, fitScale, resetTransform, speedChoices } from './clipTab';
import { addCurvePoint, channelPoints, curveSamples, isStraight, keyCurvePoint, moveCurvePoint, pointText } from './curvePoints';
import { clipTitle, commitNumber, shownTab, tabsOf } from './fields';
import { adjustGroups, chromaSummary, filterSummary, hslRanges, hslSummary } from './gradeSections';
import { chooseLook, lookGroups, lookName, presentLook } from './lookPicker';
import { maskSummary, moveEffect, paramText, paramValue, setGradeEffect, switchMask } from './look';
import { chooseMove, moveLength, movesSummary, phaseRoom } from './moves';
import { aspectCommand, ASPECT_CHOICES, backgroundCommand, chosenAspect, formatLine } from './sequenceSettings';

const media = (fields: Partial<MediaClip> = {}) => newMediaClip({ id: 'c', start: 0, duration: 30, mediaId: 'm-video', ...fields });

describe('tabs by clip kind', () => {
  const rows: [string, Clip, string[]][] = [
    ['a sound clip', media({ stream: 'audio' }), ['clip', 'sound']],
    ['a video clip', media(), ['clip', 'look', 'motion']],
    ['a text clip', newTextClip({ id: 't', start: 0, duration: 10 }), ['clip', 'look']],
    ['an adjustment layer', newAdjustmentClip({ id: 'a', start: 0, duration: 10 }), ['clip', 'look']],
    ['a shape', newShapeClip({ id: 's', start: 0, duration: 10 }), ['clip', 'look', 'motion']],
    ['a generator', newGeneratorClip({ id: 'g', start: 0, duration: 10, scene: { studio: 'story', payload: {} } }), ['clip']],
  ];
  it.each(rows)('%s', (_name, clip, tabs) => expect(tabsOf(clip)).toEqual(tabs));

  it('keeps the remembered tab only where the clip has it', () => {
    expect(shownTab('motion', ['clip', 'look', 'motion'])).toBe('motion');
    expect(shownTab('motion', ['clip', 'sound'])).toBe('clip');
  });

  it('titles a clip by its kind, with fallbacks', () => {
    const project = editProject();
    expect(clipTitle(media(), project)).toBe('clip.mp4');
    expect(clipTitle(media({ mediaId: 'gone' }), project)).toBe('Media');
    expect(clipTitle(newTextClip({ id: 't', start: 0, duration: 1, text: '  ' }), project)).toBe('Text');
    expect(clipTitle(newShapeClip({ id: 's', start: 0, duration: 1 }), project)).toBe('Shape');
  });
});

describe('number fields commit once, clamped, or revert', () => {
  const opacity = CLIP_FIELDS.opacity;
  const rows: [string, string, number, number | null][] = [
    ['letters revert', 'abc', 50, null],
    ['an empty entry reverts', '   ', 50, null],
    ['a value above the range commits the maximum', '250', 40, 100],
    ['nothing when clamped to the value already shown', '250', 100, null],
    ['below the range commits the minimum', '-5', 40, 0],
    ['the same value at the field precision reverts', '40.3', 40, null],
    ['a new value commits rounded to the field precision', '41.6', 40, 42],
    ['Infinity is not a number here', 'Infinity', 40, null],
  ];
  it.each(rows)('%s', (_name, typed, shown, committed) => expect(commitNumber(typed, opacity, shown)).toBe(committed));

  it('keeps the limits of each field', () => {
    expect(commitNumber('99999999', CLIP_FIELDS.x, 0)).toBe(100000);
    expect(commitNumber('0', CLIP_FIELDS.scale, 100)).toBe(1);
    expect(commitNumber('12.34', CLIP_FIELDS.rotation, 0)).toBe(12.3);
    expect(commitNumber('900', CLIP_FIELDS.volume, 100)).toBe(200);
  });

  it('takes a transition length as a whole number of at least 1, clamped to the room', () => {
    const length = { min: 1, max: 12, decimals: 0, whole: true };
    expect(commitNumber('0', length, 6)).toBeNull();
    expect(commitNumber('40', length, 6)).toBe(12);
    expect(commitNumber('2.5', length, 6)).toBeNull();
  });
});

describe('transform and speed', () => {
  it('fits, fills and stretches 4:3 media in a 16:9 frame', () => {
    const frame = { width: 1920, height: 1080 };
    expect(fitScale('fit', frame, 1440, 1080)).toEqual([1, 1]);
    expect(fitScale('fill', frame, 1440, 1080)[0]).toBeCloseTo(4 / 3);
    expect(fitScale('stretch', frame, 1440, 1080)).toEqual([4 / 3, 1]);
  });

  it('resets position, scale, rotation and flips in one batch, and nothing when there is nothing', () => {
    const clip = media({ flipX: true, values: { rotation: [30], opacity: [0.5] }, keyframes: { scale: [{ frame: 0, value: [2, 2], easing: { type: 'linear' } }] } });
    const reset = resetTransform('main', clip);
    expect(reset).toMatchObject({ type: 'batch', label: 'Reset transform' });
    expect(JSON.stringify(reset)).toContain('"opacity":[0.5]');
    expect(resetTransform('main', media())).toBeNull();
  });

  it('offers a speed of 3 as an extra choice, but not beside a curve', () => {
    expect(speedChoices(media({ speed: 3 }))).toEqual([0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4]);
    expect(speedChoices(media({ speed: 3, curve: curveFromShape(SPEED_PRESETS[0].shape, 30) }))).not.toContain(3);
  });

  it('recognises a preset curve at the clip length and calls a moved one custom', () => {
    const curve = curveFromShape(SPEED_PRESETS[1].shape, 30);
    expect(curvePreset(media({ curve }))?.name).toBe('Hero');
    expect(curvePreset(media({ curve: curve.map((p, i) => (i === 1 ? { ...p, speed: p.speed + 0.01 } : p)) }))).toBeNull();
  });
});

describe('sequence settings', () => {
  it.each([
    ['16:9 at its own size', '16:9', 1920, 1080, '16:9 YouTube'],
    ['custom at the ratio of 2560×1080', 'custom', 5120, 2160, '21:9 Cinema'],
    ['custom at another ratio', 'custom', 1920, 800, null],
  ] as const)('marks %s', (_name, aspect, width, height, label) => {
    expect(chosenAspect({ aspect, width, height })?.label ?? null).toBe(label);
  });

  it('changes the aspect as one command that undoes in one step', () => {
    const project = editProject();
    const history = new History(project);
    const square = ASPECT_CHOICES.find((c) => c.aspect === '1:1')!;
    history.execute(aspectCommand(project.sequences[0], square)!);
    expect(history.project.sequences[0]).toMatchObject({ aspect: '1:1', width: 1080, height: 1080 });
    expect(aspectCommand(history.project.sequences[0], square)).toBeNull();
    history.undo();
    expect(history.project.sequences[0]).toMatchObject({ aspect: '16:9', width: 1920, height: 1080 });
  });

  it('sets a colour lower-cased, and nothing when unchanged', () => {
    const sequence = newSequence('s');
    expect(backgroundCommand(sequence, { kind: 'colour', colour: '#000000' })).toBeNull();
    expect(backgroundCommand(sequence, { kind: 'colour', colour: '#FFAA00' })).toMatchObject({ background: { colour: '#ffaa00' } });
    expect(formatLine({ width: 1920, height: 1080, fps: { numerator: 30000, denominator: 1001 } })).toBe('1920×1080 · 29.97 fps');
  });
});

const grade = (key: string): EffectDefinition => ({
  key, name: key, category: 'Colour tools', params: [], pack: () => ({ a: [0, 0, 0, 0], b: [0, 0, 0, 0], c: [0, 0, 0, 0], d: [0, 0, 0, 0] }), body: '', moves: false,
});
const fx = (id: string, type: string): ClipEffect => ({ id, type, enabled: true, params: {} });

describe('the Look tab', () => {
  it('puts a new Adjust after Filter and before the other effects', () => {
    const out = setGradeEffect([fx('fx-1', 'filter'), fx('fx-2', 'blur')], grade('adjust'), { exposure: 0.2 });
    expect(out.map((e) => e.type)).toEqual(['filter', 'adjust', 'blur']);
    expect(out[1]).toMatchObject({ id: 'fx-3', enabled: true, params: { exposure: 0.2 } });
  });

  it('merges into a present grade effect and turns it on', () => {
    const out = setGradeEffect([{ ...fx('fx-1', 'filter'), enabled: false, params: { look: 'a', strength: 0.5 } }], grade('filter'), { look: 'b' });
    expect(out).toEqual([{ id: 'fx-1', type: 'filter', enabled: true, params: { look: 'b', strength: 0.5 } }]);
  });

  it('moves an effect one place and not past the ends', () => {
    const list = [fx('1', 'blur'), fx('2', 'invert'), fx('3', 'vignette')];
    expect(moveEffect(list, '2', -1).map((e) => e.id)).toEqual(['2', '1', '3']);
    expect(moveEffect(list, '3', 1).map((e) => e.id)).toEqual(['1', '2', '3']);
  });

  it('shows parameter values by their unit and step, clamped or defaulted', () => {
    const blur = effectByKey('blur')!;
    const number = blur.params.find((p) => p.kind === 'number')!;
    if (number.kind !== 'number') throw new Error('blur has a number parameter');
    expect(paramValue(number, 'x')).toBe(number.default);
    expect(paramValue(number, number.max + 100)).toBe(number.max);
    const base = { kind: 'number', key: 'k', name: 'K', min: -10, max: 10, default: 0 } as const;
    expect(paramText({ ...base, step: 1, unit: '°' }, 44.6)).toBe('45°');
    expect(paramText({ ...base, step: 0.01, unit: '%' }, 0.256)).toBe('26%');
    expect(paramText({ ...base, step: 0.1, unit: '' }, 1.23)).toBe('1.2');
    expect(paramText({ ...base, step: 0.01, unit: '' }, 1.234)).toBe('1.23');
  });

  it('keeps the place, rotation, feather and inversion when a rectangle becomes an ellipse', () => {
    const rect: ClipMask = { type: 'rectangle', params: { x: 0.2, y: 0.7, rotation: 30, width: 0.3, height: 0.4, roundness: 0.5 }, feather: 40, inverted: true };
    const ellipse = switchMask(rect, 'ellipse')!;
    expect(ellipse).toMatchObject({ type: 'ellipse', feather: 40, inverted: true, params: { x: 0.2, y: 0.7, rotation: 30, width: 0.6, height: 0.6 } });
    expect(ellipse.params.roundness).toBeUndefined();
    expect(maskSummary(ellipse)).toBe('Ellipse, feathered, inverted');
    expect(maskSummary(switchMask(null, 'text'))).toBe('Text: TEXT');
    expect(switchMask(rect, null)).toBeNull();
  });
});

describe('the Moves', () => {
  const withOut = media({ animations: { in: null, out: { type: 'fade', duration: 20, params: {} }, loop: null } });

  it('gives an in animation on a 30-frame clip with a 20-frame way out at most 10 frames', () => {
    expect(phaseRoom(withOut, 'in')).toBe(10);
    expect(chooseMove(withOut, 'in', 'fade', 30)?.in).toEqual({ type: 'fade', duration: 10, params: {} });
    expect(moveLength({ ...withOut, animations: chooseMove(withOut, 'in', 'fade', 30)! }, 'in', '9,5', 30)).toBeNull();
  });

  it('offers nothing without room, and nothing changes for the present choice', () => {
    const full = media({ animations: { in: null, out: { type: 'fade', duration: 30, params: {} }, loop: null } });
    expect(phaseRoom(full, 'in')).toBe(0);
    expect(chooseMove(full, 'in', 'fade', 30)).toBeNull();
    expect(chooseMove(withOut, 'out', 'fade', 30)).toBeNull();
    expect(chooseMove(withOut, 'out', null, 30)?.out).toBeNull();
  });

  it('reads a typed length with a comma and clamps it to the room', () => {
    const clip = media({ duration: 90, animations: { in: { type: 'fade', duration: 18, params: {} }, out: null, loop: null } });
    expect(moveLength(clip, 'in', '0,5', 30)?.in?.duration).toBe(15);
    expect(moveLength(clip, 'in', '99', 30)?.in?.duration).toBe(90);
    expect(moveLength(clip, 'in', '0', 30)?.in?.duration).toBe(1);
    expect(moveLength(clip, 'in', 'soon', 30)).toBeNull();
    expect(movesSummary(withOut.animations)).toBe('Going: Fade');
  });
});

describe('the curve editor points', () => {
  it('completes stored points with their ends and shows a straight default below two', () => {
    expect(channelPoints('0.5,0.7')).toEqual([[0, 0], [1, 1]]);
    expect(channelPoints('0.2,0.1 0.8,0.9')).toEqual([[0, 0.1], [0.2, 0.1], [0.8, 0.9], [1, 0.9]]);
    expect(isStraight(channelPoints(undefined))).toBe(true);
    expect(curveSamples(channelPoints(''))).toHaveLength(65);
  });

  it('adds on the present curve only between 0.01 and 0.99 and away from other points', () => {
    const straight = channelPoints('');
    expect(addCurvePoint(straight, 0.5)).toEqual([[0, 0], [0.5, 0.5], [1, 1]]);
    expect(addCurvePoint(straight, 0.995)).toBeNull();
    expect(addCurvePoint([[0, 0], [0.5, 0.5], [1, 1]], 0.505)).toBeNull();
  });

  it('keeps the ends at in 0 and 1, inner points 0.01 from neighbours, out inside 0..1, three decimals', () => {
    const points = [[0, 0], [0.3, 0.3], [0.6, 0.6], [1, 1]] as const;
    expect(moveCurvePoint(points, 0, 0.4, 0.2)[0]).toEqual([0, 0.2]);
    expect(moveCurvePoint(points, 1, 0.9, 1.4)[1]).toEqual([0.59, 1]);
    expect(keyCurvePoint(points, 2, 'ArrowDown', false)![2]).toEqual([0.6, 0.59]);
    expect(keyCurvePoint(points, 2, 'ArrowLeft', false)).toBeNull();
    expect(keyCurvePoint(points, 2, 'ArrowLeft', true)![2]).toEqual([0.59, 0.6]);
    expect(keyCurvePoint(points, 0, 'Delete', false)).toBeNull();
    expect(keyCurvePoint(points, 1, 'Backspace', false)).toHaveLength(3);
    expect(pointText([0.255, 0.5])).toBe('26% in, 50% out');
  });
});

describe('the grade sections', () => {
  const num = (key: string, name: string) => ({ kind: 'number', key, name, min: -1, max: 1, step: 0.01, default: 0, unit: '%' }) as const;
  const def = (key: string, params: EffectDefinition['params']): EffectDefinition => ({ ...grade(key), params });

  it('groups Adjust by Light, Colour, Detail and Finish, leaving empty groups out', () => {
    const adjust = def('adjust', [num('fade', 'Fade'), num('exposure', 'Exposure'), num('contrast', 'Contrast'), num('odd', 'Odd')]);
    expect(adjustGroups(adjust).map((g) => [g.name, g.params.map((p) => p.key)])).toEqual([['Light', ['exposure', 'contrast']], ['Finish', ['fade']]]);
  });

  it('finds the HSL ranges and sums up those with a change', () => {
    const hsl = def('hsl', ['red', 'green', 'blue', 'cyan'].flatMap((r) => ['hue', 'saturation', 'lightness'].map((p) => num(`${r}-${p}`, `${r[0].toUpperCase()}${r.slice(1)} ${p}`))));
    expect(hslRanges(hsl).map((r) => r.name)).toEqual(['Red', 'Green', 'Blue', 'Cyan']);
    const effect = { ...fx('fx-1', 'hsl'), params: { 'red-hue': 0.2, 'green-lightness': -0.1, 'blue-saturation': 0.5, 'cyan-hue': 0.1 } };
    expect(hslSummary(hsl, effect)).toBe('Red, Green, Blue and 1 more');
    expect(hslSummary(hsl, null)).toBe('None');
  });

  it('sums up a filter by look and strength, and a key by its colour', () => {
    expect(filterSummary({ ...fx('fx-1', 'filter'), params: { look: 'warm', strength: 0.75 } }, (k) => k.toUpperCase())).toBe('WARM 75%');
    expect(filterSummary({ ...fx('fx-1', 'filter'), enabled: false, params: { look: 'bw-classic' } }, lookName)).toBe('Classic 100% (off)');
    const chroma = def('chroma-key', [{ kind: 'colour', key: 'key', name: 'Key', default: '#00b140' }]);
    expect(chromaSummary(chroma, fx('fx-1', 'chroma-key'))).toBe('#00b140');
    expect(chromaSummary(chroma, null)).toBe('Off');
  });
});

describe('the Filter section\'s look picker', () => {
  it('groups the looks by shelf in catalogue order and finds them by name, shelf and words', () => {
    const all = lookGroups('');
    expect(all[0].name).toBe('Life');
    expect(all.map((g) => g.name)).toContain('Black and white');
    expect(all.every((g) => g.cards.length > 0)).toBe(true);
    const found = lookGroups('classic black white');
    expect(found.map((g) => [g.name, g.cards.map((c) => c.key)])).toContainEqual(['Black and white', expect.arrayContaining(['bw-classic'])]);
    expect(found.some((g) => g.name === 'Life')).toBe(false);
    expect(lookGroups('zzzz')).toEqual([]);
  });

  it('names a look, or shows a key the catalogue does not hold as it is', () => {
    expect(lookName('bw-classic')).toBe('Classic');
    expect(lookName('gone-look')).toBe('gone-look');
  });

  const rows: [string, ClipEffect[], string, ClipEffect[] | null][] = [
    ['a new filter goes after the key and before Adjust, at full strength', [fx('fx-1', 'chroma-key'), fx('fx-2', 'adjust'), fx('fx-3', 'blur')], 'bw-classic',
      [fx('fx-1', 'chroma-key'), { ...fx('fx-4', 'filter'), params: { look: 'bw-classic', strength: 1 } }, fx('fx-2', 'adjust'), fx('fx-3', 'blur')]],
    ['another look keeps the strength and turns the filter on', [{ ...fx('fx-1', 'filter'), enabled: false, params: { look: 'life-city', strength: 0.4 } }], 'bw-classic',
      [{ ...fx('fx-1', 'filter'), params: { look: 'bw-classic', strength: 0.4 } }]],
    ['the same look switched off is turned on', [{ ...fx('fx-1', 'filter'), enabled: false, params: { look: 'bw-classic', strength: 0.4 } }], 'bw-classic',
      [{ ...fx('fx-1', 'filter'), params: { look: 'bw-classic', strength: 0.4 } }]],
    ['the same look, on, changes nothing', [{ ...fx('fx-1', 'filter'), params: { look: 'bw-classic', strength: 0.4 } }], 'bw-classic', null],
  ];
  it.each(rows)('%s', (_name, effects, key, want) => {
    const chosen = chooseLook(effects, key);
    if (want === null) expect(chosen).toBeNull();
    else expect(chosen?.map((e) => ({ id: e.id, type: e.type, enabled: e.enabled, look: e.params.look, strength: e.params.strength })))
      .toEqual(want.map((e) => ({ id: e.id, type: e.type, enabled: e.enabled, look: e.params.look, strength: e.params.strength })));
    expect(presentLook(chosen ?? effects)).toBe(key);
  });
});

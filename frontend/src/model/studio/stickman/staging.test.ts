import { describe, expect, it } from 'vitest';
import { MOTION_MANIFEST, MotionPack } from './motionPack';
import { type Beat, backgroundVariety, clipVariants, fitFigure, gestureFor, moodMarks, plainBackgroundFit, retimeScenes, situationIn, splitBeats, splitText } from './staging';

const pack = new MotionPack(MOTION_MANIFEST, new Map());
const beat = (over: Partial<Beat> = {}): Beat => ({
  character_id: 'hero', action: 'idle', start: 0, end: 6, x: 0.5, y: 0.82, scale: 0.62, facing: 'right', variant: 0, expression: 'neutral',
  gesture: '', word_index: -1, situation: '', marks: [], look: '', ...over,
});

describe('cues', () => {
  it.each([
    ['She sat at her desk typing', 'sit_at_desk'],
    ['He was fast asleep', 'sleep'],
    ['She knelt on her knees', 'kneel'],
    ['He picks up the phone', 'phone_call'],
    ['They sat on the floor together', 'sit_floor'],
    ['She sat there', 'seated'],
    ['Then he sat down', 'sit'],
    ['He imagined a castle', ''],
  ])('%s is the situation %s', (text, situation) => {
    expect(situationIn(text)).toBe(situation);
  });

  it.each([
    ['He imagined a castle', ['thought']],
    ['Suddenly, the lights went out', ['exclaim']],
    ['She was so nervous', ['sweat']],
    ['They won the cup', ['sparkle']],
    ["They won't stop", []],
    ['A quiet morning', []],
  ])('%s brings the marks %j', (text, marks) => {
    expect(moodMarks(text)).toEqual(marks);
  });

  it('finds gestures by cue, avoiding one, and rotates the fallbacks', () => {
    expect(gestureFor('I think so', '', 0, false)).toBe('think');
    expect(gestureFor('I think it is the first', 'think', 0, false)).toBe('count');
    expect(gestureFor('zzz', '', 0, true)).toBe('');
    const s = [...'zzz'].reduce((a, c) => a + c.codePointAt(0)!, 0);
    const fallbacks = ['explain', 'present', 'offer', 'calm', 'hands_on_hips', 'count'];
    expect(gestureFor('zzz', '', 2, false)).toBe(fallbacks[(2 + s) % 6]);
    expect(gestureFor('zzz', 'explain', 0, false)).toBe(fallbacks.slice(1)[s % 5]);
  });
});

describe('splitText', () => {
  it.each([
    ['One. Two. Three.', 1, ['One. Two. Three.']],
    ['We came, we saw, we left', 3, ['We came', 'we saw', 'we left']],
    ['We came, we saw, we left', 2, ['We came we saw', 'we left']],
    ['It rained but we went out and then it cleared', 3, ['It rained', 'we went out', 'it cleared']],
    ['a b c d e f', 2, ['a b c', 'd e f']],
    ['a b c', 2, ['a b c']],
    ['', 3, ['']],
  ])('%j in %i pieces', (text, n, pieces) => {
    expect(splitText(text, n)).toEqual(pieces);
  });
});

describe('fitFigure and the plain-background fit', () => {
  it.each([
    [0.82, 0.62, [0.82, 0.62]],
    [0.5, 0.62, [0.5, (0.5 - 0.04) / 1.12]],
    [0.3, 0.62, [Math.min(1, 0.62 * 1.12 + 0.04), 0.62]],
    [1, 0.2, [0.2 * 1.12 + 0.7, 0.2]],
  ])('feet %s scale %s become %j', (y, scale, fitted) => {
    const [fy, fs] = fitFigure(y, scale);
    expect(fy).toBeCloseTo(fitted[0], 12);
    expect(fs).toBeCloseTo(fitted[1], 12);
  });

  it.each([
    [0.3, 0.95, 0.3, 0.95],
    [1, 0.95, 1, 1.16],
    [1.5, 0.95, 0.96 / (0.72 * 1.12), 0.04 + 0.96 / 0.72],
  ])('on paper scale %s feet %s become %s and %s', (scale, y, s, fy) => {
    const beats = [beat({ scale, y })];
    plainBackgroundFit(beats, 'paper');
    expect(beats[0].scale).toBeCloseTo(s, 12);
    expect(beats[0].y).toBeCloseTo(fy, 12);
    const street = [beat({ scale, y })];
    plainBackgroundFit(street, 'street');
    expect(street[0]).toMatchObject({ scale, y });
  });
});

describe('splitBeats', () => {
  const narration = 'She explains the plan because it matters, then she waits for an answer patiently';

  it('cuts a 6 s beat into three of 2 s with word indexes, and keeps it whole with long beats', () => {
    const pieces = splitBeats([beat()], narration, 6, 2.6, pack);
    expect(pieces.map((b) => [b.start, b.end])).toEqual([[0, 2], [2, 4], [4, 6]]);
    expect(pieces[0].word_index).toBe(-1);
    expect(pieces.slice(1).every((b) => b.word_index > 0)).toBe(true);
    expect(pieces.every((b) => b.gesture !== '')).toBe(true);
    expect(splitBeats([beat()], narration, 6, 10, pack)).toHaveLength(1);
  });

  it('gives an arm action that loops no gesture in any piece', () => {
    const pieces = splitBeats([beat({ action: 'laugh', gesture: 'explain' })], narration, 6, 2.6, pack);
    expect(pieces).toHaveLength(3);
    expect(pieces.map((b) => b.gesture)).toEqual(['', '', '']);
  });

  it('cuts a beat where the next of its character starts', () => {
    const pieces = splitBeats([beat({ end: 2 }), beat({ start: 1, end: 2, action: 'wave' })], 'hi there', 2, 2.6, pack);
    expect(pieces.map((b) => [b.action, b.start, b.end])).toEqual([['idle', 0, 1], ['wave', 1, 2]]);
  });
});

describe('list staging', () => {
  it('moves the third scene in a row on one background, unless it is the same place', () => {
    const scenes = ['a', 'b', 'c'].map((location) => ({ background: 'street', location, characters: [] }));
    backgroundVariety(scenes);
    expect(scenes.map((s) => s.background)).toEqual(['street', 'street', 'room']);
    const same = ['x', 'x', 'x'].map((location) => ({ background: 'street', location, characters: [] }));
    backgroundVariety(same);
    expect(same.map((s) => s.background)).toEqual(['street', 'street', 'street']);
  });

  it('gives a character repeating an action the next clip', () => {
    const scenes = [0, 1, 2].map(() => ({ background: 'paper', location: '', characters: [beat({ action: 'walk' }), beat({ action: 'walk', start: 6, end: 8 })] }));
    clipVariants(scenes);
    expect(scenes.map((s) => s.characters.map((b) => b.variant))).toEqual([[0, 0], [1, 1], [2, 2]]);
  });
});

describe('retimeScenes', () => {
  it('stretches beats to the target and moves a boundary to just before its word', () => {
    const scenes = [
      { duration_seconds: 4, characters: [beat({ start: 0, end: 2 }), beat({ start: 2, end: 4, word_index: 3 })] },
      { duration_seconds: 2, characters: [beat({ start: 0, end: 2 })] },
      { duration_seconds: 3, characters: [beat({ start: 0, end: 3 })] },
    ];
    retimeScenes(scenes, [8, 0.2], [[0, 1, 2, 5.12], []]);
    expect(scenes[0].characters.map((b) => [b.start, b.end])).toEqual([[0, 5], [5, 8]]);
    expect(scenes[1]).toMatchObject({ duration_seconds: 0.8 });
    expect(scenes[1].characters[0].end).toBeCloseTo(0.8, 12);
    expect(scenes[2]).toMatchObject({ duration_seconds: 3 });
    const near = [{ duration_seconds: 2, characters: [beat({ start: 0, end: 1 }), beat({ start: 1, end: 2, word_index: 0 })] }];
    retimeScenes(near, [2], [[1.95]]);
    expect(near[0].characters[0].end).toBeCloseTo(1.65, 12);
  });
});

import { describe, expect, test } from 'vitest';
import { easeInOut, glitchBands, hash01 } from './curves';
import { CLIP_ANIMATIONS, clipAnimationLook } from './clipAnimations';
import { TEXT_ANIMATIONS, animationChoices, needsDecoration, playingTextAnimations, staggerProgress, textAnimationByKey } from './textAnimations';
import {
  LEGACY_TRANSITIONS, STORY_CUTS, TRANSITION_FAMILIES, TRANSITION_PRESETS, cutSideLook, easeProgress, edgeLook, resolveTransition,
  shaderMix, storyCutLook, transitionEffect, transitionName, transitionUniforms,
} from './transitions';

const none = { in: null, out: null, loop: null };
const anim = (type: string, duration: number) => ({ type, duration, params: {} });

describe('animation catalogues', () => {
  test('keys are distinct and the lists hold what they list', () => {
    expect(TEXT_ANIMATIONS).toHaveLength(84);
    expect(new Set(TEXT_ANIMATIONS.map((a) => a.key)).size).toBe(84);
    expect(CLIP_ANIMATIONS).toHaveLength(64);
    expect(new Set(CLIP_ANIMATIONS.map((a) => a.key)).size).toBe(64);
    expect(CLIP_ANIMATIONS.filter((a) => a.phases.includes('loop'))).toHaveLength(16);
    expect(textAnimationByKey('fade-down-letters')).toMatchObject({ name: 'Fade down by letter', unit: 'letter', stagger: 0.6, seconds: 0.8 });
    expect(textAnimationByKey('drop-lines')).toMatchObject({ name: 'Drop by line', stagger: 0.5 });
    expect(textAnimationByKey('typewriter-caret')).toMatchObject({ caret: true, stagger: 1, seconds: 1.5 });
    expect(textAnimationByKey('missing')).toBeNull();
    expect(animationChoices().filter((c) => c.kind.key === 'fade').map((c) => c.phase)).toEqual(['in', 'out']);
    expect(animationChoices().filter((c) => c.kind.key === 'wave').map((c) => c.phase)).toEqual(['loop']);
    expect(needsDecoration(textAnimationByKey('underline-draw')!)).toBe(true);
    expect(needsDecoration(textAnimationByKey('fade')!)).toBe(false);
  });

  test('a 10-frame fade in', () => {
    const animations = { ...none, in: anim('fade', 10) };
    expect(clipAnimationLook('media', animations, 60, 0).opacity).toBeCloseTo(easeInOut(0.1), 12);
    expect(clipAnimationLook('media', animations, 60, 9).opacity).toBe(1);
    expect(clipAnimationLook('media', animations, 60, 30).opacity).toBe(1);
  });

  test('an onward slide enters from the left and leaves to the right', () => {
    const animations = { ...none, in: anim('slide-left', 10), out: anim('slide-left', 10) };
    expect(clipAnimationLook('shape', animations, 60, 0).x).toBeLessThan(0);
    expect(clipAnimationLook('shape', animations, 60, 59).x).toBeGreaterThan(0);
    expect(clipAnimationLook('shape', animations, 60, 30).x).toBe(0);
  });

  test('loops repeat, text clips skip text animations, wipes intersect', () => {
    const spin = { ...none, loop: anim('spin-loop', 30) };
    expect(clipAnimationLook('media', spin, 75, 15).rotation).toBe(180);
    expect(clipAnimationLook('media', spin, 75, 45).rotation).toBe(180);
    expect(clipAnimationLook('text', { ...none, in: anim('typewriter', 20) }, 60, 0)).toEqual(clipAnimationLook('text', none, 60, 0));
    expect(clipAnimationLook('text', { ...none, in: anim('fade', 20) }, 60, 0).opacity).toBe(1);
    expect(clipAnimationLook('text', { ...none, in: anim('fade-zoom', 20) }, 60, 0).opacity).toBeLessThan(1);
    const wiped = clipAnimationLook('media', { in: anim('wipe-right', 10), out: anim('wipe-left', 10), loop: null }, 12, 4);
    expect(wiped.reveal).toEqual({ left: expect.any(Number), top: 0, right: expect.any(Number), bottom: 1 });
    expect(wiped.reveal!.left).toBeGreaterThan(0);
    expect(wiped.reveal!.right).toBeLessThan(1);
  });

  test('staggering', () => {
    expect(staggerProgress(0.5, 0.6, { index: 9, count: 10 })).toBe(0);
    expect(staggerProgress(0.5, 0.6, { index: 0, count: 10 })).toBe(1);
    expect(staggerProgress(1.4, 0, { index: 3, count: 10 })).toBe(1);
  });

  test('text animations playing at a frame', () => {
    const playing = playingTextAnimations({ in: anim('underline-draw', 10), out: anim('fade', 10), loop: anim('wave', 20) }, 15, 30);
    expect(playing.map((p) => [p.phase, p.progress])).toEqual([['in', 1], ['loop', 0.75]]);
    expect(playingTextAnimations({ ...none, out: anim('fade', 10) }, 29, 30).map((p) => p.progress)).toEqual([0.1]);
  });

  test('hashes are stable and in range', () => {
    expect(hash01(3, 7)).toBe(hash01(3, 7));
    expect(hash01(3, 7)).not.toBe(hash01(4, 7));
    for (let i = 0; i < 50; i += 1) {
      expect(hash01(i, 1)).toBeGreaterThanOrEqual(0);
      expect(hash01(i, 1)).toBeLessThan(1);
    }
    expect(glitchBands(12)).toEqual(glitchBands(12));
    expect(glitchBands(12)).toHaveLength(12);
    expect(glitchBands(12).every((b) => b >= -1 && b <= 1)).toBe(true);
  });
});

describe('transition catalogues', () => {
  test('families, presets, story cuts and older types', () => {
    expect(TRANSITION_FAMILIES).toHaveLength(45);
    expect(TRANSITION_FAMILIES.map((f) => f.shader)).toEqual([...Array(45).keys()]);
    expect(TRANSITION_FAMILIES.find((f) => f.key === 'bounce')!.settings.map((s) => s.key)).toEqual(['direction']);
    expect(TRANSITION_PRESETS).toHaveLength(308);
    expect(new Set(TRANSITION_PRESETS.map((p) => p.key)).size).toBe(308);
    expect(TRANSITION_PRESETS[0].key).toBe('cut-dissolve');
    expect(TRANSITION_PRESETS[307].key).toBe('cut-doorway');
    expect(TRANSITION_PRESETS.find((p) => p.key === 'cut-wipe-down-right-feathered-quick')).toMatchObject({
      name: 'Wipe down and right, feathered, quick start', category: 'Wipes', params: { direction: 'down-right', softness: 0.4, easing: 'out' },
    });
    expect(TRANSITION_PRESETS.find((p) => p.key === 'cut-through-sky-blue')!.name).toBe('Through sky blue');
    expect(STORY_CUTS).toHaveLength(7);
    expect(LEGACY_TRANSITIONS).toHaveLength(12);
  });

  test.each([['story-whip', 'Whip in'], ['fade', 'Fade'], ['dip-black', 'Dip to black'], ['cut-doorway', 'Doorway'], ['nothing-known', 'nothing-known']])(
    'the name of %s is %s', (type, name) => expect(transitionName(type)).toBe(name),
  );

  test('parameters resolve through the record, the preset and the initial value', () => {
    expect(resolveTransition('cut-wipe-up-soft', { softness: 2 })!.values.softness).toBe(0.15);
    expect(resolveTransition('cut-wipe-up-soft', { softness: 0.5 })!.values.softness).toBe(0.5);
    expect(resolveTransition('cut-through-black', { colour: '#FFFFFF' })!.values.colour).toBe('#000000');
    expect(resolveTransition('cut-through-black', { colour: '#ffffff80' })!.values.colour).toBe('#000000');
    expect(resolveTransition('cut-through-black', { colour: '#ffffff' })!.values).toEqual({ colour: '#ffffff', easing: 'in-out' });
    expect(resolveTransition('dissolve', {})).toBeNull();
  });

  test('uniforms', () => {
    const iris = resolveTransition('cut-iris-star-in-soft', {})!;
    expect(transitionUniforms(iris.family, iris.values)).toEqual({ family: 6, dir: [0, 0, 0.15, 0], opt: [0, 1, 0, 3], colour: [0, 0, 0, 1] });
    const flash = resolveTransition('cut-flash-warm-soft', { direction: 'left' })!;
    expect(transitionUniforms(flash.family, flash.values)).toEqual({
      family: 26, dir: [0, 0, 0, 0], opt: [0.6, 0, 0, 0], colour: [1, 0xf4 / 255, 0xd6 / 255, 1],
    });
    const wipe = resolveTransition('cut-wipe-up-left-hard', {})!;
    expect(transitionUniforms(wipe.family, wipe.values).dir).toEqual([-1, -1, 0, 0]);
  });

  test.each([['linear', 0.25, 0.25], ['in', 0.5, 0.25], ['out', 0.5, 0.75], ['in-out', 0.25, 0.0625], ['in-out', 0.75, 0.9375], ['in', 2, 1]])(
    'easing %s at %s is %s', (easing, p, expected) => expect(easeProgress(p, easing)).toBeCloseTo(expected, 12),
  );

  test('shader mixes ease with the family setting, and bounce runs linearly', () => {
    expect(shaderMix('k', 'cut-bounce-left', {}, 0.3, 4)!('to')).toMatchObject({ key: 'k', side: 'to', progress: 0.3, seed: 4 });
    expect(shaderMix('k', 'cut-push-left-quick', {}, 0.5, 0)!('from').progress).toBe(0.75);
    expect(shaderMix('k', 'story-dip', {}, 0.5, 0)).toBeNull();
  });

  test.each([
    ['story-flash', 1, 10, {}, { tint: { colour: 0xffffff, amount: 0.28 } }],
    ['story-flash', 1, 10, { strength: 0.5 }, { tint: { colour: 0xffffff, amount: 0.14 } }],
    ['story-flash', 4, 10, {}, {}],
    ['story-dip', 0, 10, { strength: 7 }, { tint: { colour: 0, amount: 0.75 } }],
    ['story-glitch', 1.9, 10, {}, { glitch: 7 / 12 }],
    ['story-whip', 2, 10, {}, { smear: 12 / 4 / 720 }],
    ['story-whip', 4, 10, {}, {}],
    ['story-smear', 1, 10, {}, { smear: 10 / 4 / 720 }],
    ['story-fade-black', 5, 10, {}, { tint: { colour: 0, amount: 0.5 } }],
    ['story-fade-white', 10, 10, {}, {}],
    ['story-dip', -1, 10, {}, {}],
  ] as const)('story cut %s at frame %s', (type, n, duration, params, look) => {
    expect(storyCutLook(type, n, duration, params)).toEqual(look);
  });

  test('edge and cut looks', () => {
    expect(storyCutLook('fade', 0, 1, {})).toBeNull();
    expect(edgeLook('dip-black', 0.25)).toMatchObject({ alpha: 1, tint: { colour: 0, amount: 0.75 } });
    expect(edgeLook('flash', 0.25).tint).toEqual({ colour: 0xffffff, amount: 0.75 });
    expect(edgeLook('cut-dissolve', 1.5).alpha).toBe(1);
    expect(edgeLook('story-flash', 0.5, { fromEdge: 0, duration: 5, params: {} }).tint).toEqual({ colour: 0xffffff, amount: 0.5 });
    expect(cutSideLook('dip-white', 'out', 0.75)).toMatchObject({ visible: false, tint: { colour: 0xffffff, amount: 1 } });
    expect(cutSideLook('dip-white', 'in', 0.75)).toMatchObject({ visible: true, tint: { amount: 0.5 } });
    expect(cutSideLook('slide-right', 'in', 0.25).shift).toEqual({ x: -0.75, y: 0 });
    expect(cutSideLook('wipe-left', 'in', 0.25).reveal).toEqual({ kind: 'band', from: 0.75, to: 1 });
    expect(cutSideLook('zoom-in', 'in', 0.5)).toMatchObject({ zoom: 0.9, alpha: 0.5 });
    expect(cutSideLook('dissolve', 'in', 0.3).alpha).toBe(0.3);
    expect(cutSideLook('dissolve', 'out', 0.3).alpha).toBe(1);
    expect(transitionEffect(cutSideLook('dissolve', 'in', 0.3))).toBeNull();
    expect(transitionEffect(cutSideLook('glitch', 'in', 0.5))).toEqual({ reveal: null, tint: null, blur: 0, glitch: 1, smear: 0 });
  });
});

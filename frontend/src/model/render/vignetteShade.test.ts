import { describe, expect, test } from 'vitest';
import { IDENTITY_TRANSFORM, type RenderLayer } from '../plan/renderPlan';
import { coveringVignettes, shadePixels } from './vignetteShade';

const fx = (type: string, params: object, enabled = true) => ({ id: `fx-${type}`, type, enabled, params });
const adjustment = (effects: object[], extra: object = {}, transform: object = {}) => ({
  trackId: 't', clipId: 'a', kind: 'adjustment', local: 0, time: 0, effects, mask: null, blend: 'normal', wipe: null, transition: null, mix: null,
  transform: { ...IDENTITY_TRANSFORM, ...transform }, ...extra,
}) as unknown as RenderLayer;

describe('an adjustment layer drawn as a vignette shade', () => {
  test.each<[string, RenderLayer, number[] | null]>([
    ['a vignette over the whole frame', adjustment([fx('vignette', { amount: 0.12 })]), [0.3]],
    ['an amount past the range is held to it', adjustment([fx('vignette', { amount: 7 })]), [1.4]],
    ['two vignettes darken in turn', adjustment([fx('vignette', { amount: 0.4 }), { ...fx('vignette', { amount: 1 }), id: 'fx-2' }]), [0.65, 1.4]],
    ['amount 0 and disabled ones change nothing', adjustment([fx('vignette', { amount: 0 }), fx('invert', { amount: 1 }, false)]), []],
    ['no effect at all changes nothing', adjustment([]), []],
    ['another effect beside it needs the painted frame', adjustment([fx('vignette', { amount: 0.5 }), fx('grain', { amount: 0.2 })]), null],
    ['see-through', adjustment([fx('vignette', { amount: 0.5 })], {}, { opacity: 0.5 }), null],
    ['masked', adjustment([fx('vignette', { amount: 0.5 })], { mask: { type: 'circle', params: {}, feather: 0, inverted: false } }), null],
    ['blended otherwise', adjustment([fx('vignette', { amount: 0.5 })], { blend: 'multiply' }), null],
    ['in a transition', adjustment([fx('vignette', { amount: 0.5 })], { transition: { kind: 'fade' } }), null],
    ['not an adjustment layer', { ...adjustment([fx('vignette', { amount: 0.5 })]), kind: 'shape' } as RenderLayer, null],
  ])('%s', (_, layer, reaches) => {
    const got = coveringVignettes(layer);
    if (reaches === null) expect(got).toBeNull();
    else expect(got?.map((r) => Number(r.toFixed(6)))).toEqual(reaches);
  });

  test('the shade is clear at the centre, darkest in the corners and the same in each', () => {
    const [w, h] = [9, 16];
    const px = shadePixels([1.4], w, h, [1080, 1920]);
    const alpha = (x: number, y: number) => px[(y * w + x) * 4 + 3];
    expect(alpha(4, 7)).toBeLessThan(alpha(4, 0));
    expect(alpha(4, 0)).toBeLessThan(alpha(0, 0));
    expect(new Set([alpha(0, 0), alpha(w - 1, 0), alpha(0, h - 1), alpha(w - 1, h - 1)]).size).toBe(1);
    // Black: only alpha is set, premultiplied.
    expect(px.filter((_, i) => i % 4 !== 3).every((v) => v === 0)).toBe(true);
  });
});

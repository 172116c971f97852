import { describe, expect, test } from 'vitest';
import { IDENTITY_TRANSFORM, type RenderLayer, type Transform } from '../plan/renderPlan';
import { softLayers, softPlan, type SoftLayer, type SoftPicture } from './softPlan';

const FULL = { width: 1920, height: 1080, x: 0, y: 0, scaleX: 1, scaleY: 1 };
const base = { trackId: 't', local: 0, time: 0, effects: [], mask: null, blend: 'normal', wipe: null, transition: null, mix: null } as const;
const media = (clipId: string, transform: Partial<Transform> = {}, extra: object = {}) =>
  ({ ...base, clipId, kind: 'media', mediaId: clipId, sourceFrame: 0, transform: { ...IDENTITY_TRANSFORM, ...transform }, ...extra }) as RenderLayer;
const shape = (transform: Partial<Transform>, extra: object = {}) =>
  ({ ...base, clipId: 'shape', kind: 'shape', shape: 'rectangle', fill: 'accent', transform: { ...IDENTITY_TRANSFORM, ...transform }, ...extra }) as RenderLayer;
const generator = (clipId: string, transform: Partial<Transform> = {}, extra: object = {}) =>
  ({ ...base, clipId, kind: 'generator', cacheKey: clipId, scene: { studio: 'whiteboard', payload: {} }, transform: { ...IDENTITY_TRANSFORM, ...transform }, ...extra }) as RenderLayer;
const picture = (width: number, height: number, more: Partial<SoftPicture> = {}): SoftPicture => ({ width, height, rotation: 0, flip: false, readable: true, ...more });
const box = (l: SoftLayer) => [l.x0, l.y0, l.x1, l.y1];

describe('frames composed on the processor', () => {
  test.each<[string, RenderLayer, SoftPicture, typeof FULL, { box: number[]; u0: number; v0: number; du: number; dv: number; crop?: number[] }]>([
    ['a full-frame video maps pixel for pixel', media('v'), picture(1920, 1080), FULL, { box: [0, 0, 1920, 1080], u0: 0, v0: 0, du: 1, dv: 1 }],
    // Fitted (×3), then a third: 633.6 × 356.4 about (1536, 216).
    ['a small video moved and scaled', media('v', { x: 0.3, y: -0.3, scaleX: 0.33, scaleY: 0.33 }), picture(640, 360), FULL,
      { box: [1219, 38, 1853, 394], u0: (1219.5 - 1219.2) / 0.99 - 0.5, v0: (38.5 - 37.8) / 0.99 - 0.5, du: 1 / 0.99, dv: 1 / 0.99 }],
    ['a short letterboxes a 16:9 sequence', media('v'), picture(1920, 1080), { width: 1080, height: 1920, x: 0, y: 656, scaleX: 0.5625, scaleY: 0.5625 },
      { box: [0, 656, 1080, 1263], u0: 0.5 / 0.5625 - 0.5, v0: 0.5 / 0.5625 - 0.5, du: 1 / 0.5625, dv: 1 / 0.5625 }],
    ['a mirrored picture reads right to left', media('v', {}, {}), picture(1920, 1080, { flip: true }), FULL, { box: [0, 0, 1920, 1080], u0: 1919, v0: 0, du: -1, dv: 1 }],
    ['a crop keeps the picture where it was and reads only what is left', media('v', { crop: [0.25, 0, 0, 0.5] }), picture(1920, 1080), FULL,
      { box: [480, 0, 1920, 540], u0: 480, v0: 0, du: 1, dv: 1, crop: [480, 0, 1920, 540] }],
  ])('%s', (_, layer, shown, output, want) => {
    const plan = softPlan([layer], new Map([['v', shown]]), { width: 1920, height: 1080 }, output, null)!;
    expect(plan).toHaveLength(1);
    const [l] = plan;
    if (l.kind !== 'picture') throw new Error('a picture was expected');
    expect(box(l)).toEqual(want.box);
    for (const key of ['u0', 'v0', 'du', 'dv'] as const) expect(l[key]).toBeCloseTo(want[key], 6);
    if (want.crop !== undefined) expect([l.crop.x0, l.crop.y0, l.crop.x1, l.crop.y1]).toEqual(want.crop);
  });

  test('a shape is a rectangle of its colour at its opacity, over the background colour with its alpha', () => {
    const plan = softPlan([shape({ x: -0.3, y: 0.3, scaleX: 0.2, scaleY: 0.1, opacity: 0.7 })], new Map(), { width: 1920, height: 1080 }, FULL,
      { kind: 'colour', colour: '#20406080' })!;
    expect(plan.map((l) => (l.kind === 'colour' ? [l.rgb, ...box(l), l.alpha] : null))).toEqual([
      [0x204060, 0, 0, 1920, 1080, 128 / 255],
      [0xf5b841, 192, 810, 576, 918, 0.7],
    ]);
  });

  test('a picture not yet there and a layer that shows nothing are left out, as the device leaves them', () => {
    const plan = softPlan([media('gone'), media('v', { opacity: 0 }), media('v', { scaleX: 0 }), media('v', { crop: [0.5, 0, 0.5, 0] })], new Map([['v', picture(64, 36)]]),
      { width: 1920, height: 1080 }, FULL, { kind: 'colour', colour: '#000000' });
    expect(plan).toEqual([]);
  });

  test.each<[string, RenderLayer[], SoftPicture, Parameters<typeof softPlan>[4]]>([
    ['a mask', [media('v', {}, { mask: { type: 'circle', params: {}, feather: 0, inverted: false } })], picture(64, 36), null],
    ['an effect', [media('v', {}, { effects: [{ id: 'e', key: 'blur', values: {} }] })], picture(64, 36), null],
    ['another blend mode', [shape({}, { blend: 'overlay' })], picture(64, 36), null],
    ['a turned layer', [media('v', { rotation: 90 })], picture(64, 36), null],
    ['a picture turned by its file', [media('v')], picture(64, 36, { rotation: 90 }), null],
    ['a picture the processor cannot read', [media('v')], picture(64, 36, { readable: false }), null],
    ['an ellipse', [{ ...shape({}), shape: 'ellipse' } as RenderLayer], picture(64, 36), null],
    ['a wipe', [media('v', {}, { wipe: { left: 0, top: 0, right: 0.5, bottom: 0 } })], picture(64, 36), null],
    ['a title', [{ ...base, clipId: 't', kind: 'text', text: 'Hi', transform: IDENTITY_TRANSFORM } as unknown as RenderLayer], picture(64, 36), null],
    ['a blurred background', [media('v')], picture(64, 36), { kind: 'blur', amount: 0.5 }],
  ])('a frame with %s goes to the device', (_, layers, shown, background) => {
    expect(softPlan(layers, new Map([['v', shown]]), { width: 1920, height: 1080 }, FULL, background)).toBeNull();
  });

  // A generated clip's drawing is a picture of its canvas's size, placed as the node places its canvas.
  test('a generated clip is its drawing, fitted and moved by its transform like a picture', () => {
    // A 1080 × 1920 drawing fitted into 1920 × 1080 (× 0.5625), then halved and moved a quarter right: 303.75 × 540 about (1440, 540).
    const layer = generator('g', { x: 0.25, scaleX: 0.5, scaleY: 0.5, opacity: 0.8 });
    const plan = softPlan([media('v'), layer], new Map([['v', picture(1920, 1080)], ['g', picture(1080, 1920)]]), { width: 1920, height: 1080 }, FULL, null)!;
    expect(plan.map((l) => [l.kind, l.clipId, ...box(l), l.alpha])).toEqual([
      ['picture', 'v', 0, 0, 1920, 1080, 1],
      ['picture', 'g', 1288, 270, 1592, 810, 0.8],
    ]);
    const g = plan[1];
    if (g.kind !== 'picture') throw new Error('a picture was expected');
    const k = 0.5625 * 0.5;
    expect(g.du).toBeCloseTo(1 / k, 9);
    expect(g.u0).toBeCloseTo((1288.5 - (1440 - (1080 * k) / 2)) / k - 0.5, 6);
    expect(g.v0).toBeCloseTo((270.5 - 270) / k - 0.5, 6);
    expect(softLayers([media('v'), layer], null)).toBe(true);
  });

  test.each<[string, RenderLayer]>([
    ['effects', generator('g', {}, { effects: [{ id: 'e', key: 'blur', values: {} }] })],
    ['a mask', generator('g', {}, { mask: { type: 'circle', params: {}, feather: 0, inverted: false } })],
    ['a turn', generator('g', { rotation: 15 })],
    ['a transition', generator('g', {}, { transition: { reveal: null, tint: null, blur: 4, glitch: 0, smear: 0 } })],
    ['another blend mode', generator('g', {}, { blend: 'screen' })],
  ])('a generated clip with %s goes to the device', (_, layer) => {
    expect(softLayers([layer], null)).toBe(false);
    expect(softPlan([layer], new Map([['g', picture(640, 360)]]), { width: 1920, height: 1080 }, FULL, null)).toBeNull();
  });
});

import { describe, expect, test } from 'vitest';
import { IDENTITY_TRANSFORM, type RenderLayer, type Transform } from '../plan/renderPlan';
import type { SequenceBackground } from '../document/project';
import { softPlan, type SoftPicture } from './softPlan';
import { wholeFramePicture } from './wholeFrame';

const FULL = { width: 1920, height: 1080, x: 0, y: 0, scaleX: 1, scaleY: 1 };
const base = { trackId: 't', local: 0, time: 0, effects: [], mask: null, blend: 'normal', wipe: null, transition: null, mix: null } as const;
const generator = (clipId: string, transform: Partial<Transform> = {}) =>
  ({ ...base, clipId, kind: 'generator', cacheKey: clipId, scene: { studio: 'whiteboard', payload: {} }, transform: { ...IDENTITY_TRANSFORM, ...transform } }) as RenderLayer;
const drawing = (width: number, height: number): SoftPicture => ({ width, height, rotation: 0, flip: false, readable: true });

describe('a frame that is one drawing, pixel for pixel', () => {
  test.each<[string, RenderLayer[], SoftPicture, typeof FULL, SequenceBackground | null, { clipId: string; scaled: boolean } | null, { width: number; height: number }?]>([
    ['a full-frame drawing over black', [generator('g')], drawing(1920, 1080), FULL, null, { clipId: 'g', scaled: false }],
    ['a black colour background adds nothing', [generator('g')], drawing(1920, 1080), FULL, { kind: 'colour', colour: '#000000' }, { clipId: 'g', scaled: false }],
    ['an output scaled down from the sequence takes the drawing scaled', [generator('g')], drawing(1920, 1080), { width: 1280, height: 720, x: 0, y: 0, scaleX: 2 / 3, scaleY: 2 / 3 }, null, { clipId: 'g', scaled: true }],
    ['a portrait scene exported at 720p', [generator('g')], drawing(1080, 1920), { width: 720, height: 1280, x: 0, y: 0, scaleX: 2 / 3, scaleY: 2 / 3 }, null, { clipId: 'g', scaled: true },
      { width: 1080, height: 1920 }],
    ['a letterboxed output is composed', [generator('g')], drawing(1920, 1080), { width: 1080, height: 1920, x: 0, y: 656, scaleX: 0.5625, scaleY: 0.5625 }, null, null],
    ['another background colour shows where the drawing is clear', [generator('g')], drawing(1920, 1080), FULL, { kind: 'colour', colour: '#204060' }, null],
    ['a faded drawing is composed', [generator('g', { opacity: 0.5 })], drawing(1920, 1080), FULL, null, null],
    ['a moved drawing is composed', [generator('g', { x: 0.01 })], drawing(1920, 1080), FULL, null, null],
    ['a scaled drawing is composed', [generator('g', { scaleX: 1.1, scaleY: 1.1 })], drawing(1920, 1080), FULL, null, null],
    ['a drawing fitted into the frame takes it scaled', [generator('g')], drawing(960, 540), FULL, null, { clipId: 'g', scaled: true }],
    ['a drawing of another shape is composed', [generator('g')], drawing(1000, 1000), FULL, null, null],
    ['two drawings are composed', [generator('g'), generator('h')], drawing(1920, 1080), FULL, null, null],
  ])('%s', (_, layers, shown, output, background, want, size = { width: 1920, height: 1080 }) => {
    const pictures = new Map(layers.map((l) => [l.clipId, shown]));
    const plan = softPlan(layers, pictures, size, output, background)!;
    expect(wholeFramePicture(plan, output, shown.width, shown.height)).toEqual(want);
  });
});

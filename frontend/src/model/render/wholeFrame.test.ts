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
  test.each<[string, RenderLayer[], SoftPicture, typeof FULL, SequenceBackground | null, string | null]>([
    ['a full-frame drawing over black', [generator('g')], drawing(1920, 1080), FULL, null, 'g'],
    ['a black colour background adds nothing', [generator('g')], drawing(1920, 1080), FULL, { kind: 'colour', colour: '#000000' }, 'g'],
    ['another background colour shows where the drawing is clear', [generator('g')], drawing(1920, 1080), FULL, { kind: 'colour', colour: '#204060' }, null],
    ['a faded drawing is composed', [generator('g', { opacity: 0.5 })], drawing(1920, 1080), FULL, null, null],
    ['a moved drawing is composed', [generator('g', { x: 0.01 })], drawing(1920, 1080), FULL, null, null],
    ['a scaled drawing is composed', [generator('g', { scaleX: 1.1, scaleY: 1.1 })], drawing(1920, 1080), FULL, null, null],
    ['a drawing of another size is composed', [generator('g')], drawing(960, 540), FULL, null, null],
    ['an output scaled down from the sequence is composed', [generator('g')], drawing(1920, 1080), { width: 1280, height: 720, x: 0, y: 0, scaleX: 2 / 3, scaleY: 2 / 3 }, null, null],
    ['two drawings are composed', [generator('g'), generator('h')], drawing(1920, 1080), FULL, null, null],
  ])('%s', (_, layers, shown, output, background, want) => {
    const pictures = new Map(layers.map((l) => [l.clipId, shown]));
    const plan = softPlan(layers, pictures, { width: 1920, height: 1080 }, output, background)!;
    expect(wholeFramePicture(plan, output, shown.width, shown.height)).toBe(want);
  });
});

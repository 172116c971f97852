import { describe, expect, test } from 'vitest';
import { IDENTITY_TRANSFORM, type Transform } from '../plan/renderPlan';
import { mediaPlacement, sourceCrop, type PictureShape } from './placement';
import { canvasPlan, outputPoint, textResolution, type Sizing } from './resolution';

describe('the canvas a compositor draws', () => {
  test.each<[string, Sizing, { size: [number, number, number]; pixel: number; global: number; corners: [number, number][] }]>([
    ['a preview at twice the density', { width: 1920, height: 1080, resolution: 2 },
      { size: [1920, 1080, 2], pixel: 2, global: 1, corners: [[0, 0], [3840, 2160]] }],
    ['a thumbnail', { width: 160, height: 90 }, { size: [160, 90, 1], pixel: 1, global: 1, corners: [[0, 0], [160, 90]] }],
    ['an export at 720p of a 1080p sequence', { width: 1920, height: 1080, resolution: 3, output: { width: 1280, height: 720, x: 0, y: 0, scaleX: 2 / 3, scaleY: 2 / 3 } },
      { size: [1280, 720, 1], pixel: 2 / 3, global: 2 / 3, corners: [[0, 0], [1280, 720]] }],
    ['a letterboxed short of a 16:9 sequence', { width: 1920, height: 1080, output: { width: 1080, height: 1920, x: 0, y: 656, scaleX: 0.5625, scaleY: 0.5625 } },
      { size: [1080, 1920, 1], pixel: 0.5625, global: 0.5625, corners: [[0, 656], [1080, 1263.5]] }],
  ])('%s', (_, sizing, want) => {
    const plan = canvasPlan(sizing);
    expect([plan.width, plan.height, plan.resolution]).toEqual(want.size);
    expect(plan.pixelScale).toBeCloseTo(want.pixel, 9);
    expect(plan.globalScale).toBeCloseTo(want.global, 9);
    const corners = [outputPoint(plan, 0, 0), outputPoint(plan, sizing.width, sizing.height)].map((p) => [p.x, p.y]);
    corners.forEach((c, i) => c.forEach((v, k) => expect(v).toBeCloseTo(want.corners[i][k], 6)));
  });

  test('a size that is not a positive number is refused', () => {
    expect(() => canvasPlan({ width: 0, height: 1080 })).toThrow('the frame width must be a positive number, got 0');
    expect(() => canvasPlan({ width: 1920, height: 1080, resolution: Number.NaN })).toThrow('the resolution must be a positive number');
  });

  test('text is drawn at the larger output scale in export, never below 1', () => {
    expect(textResolution(undefined)).toBeNull();
    expect(textResolution({ width: 3840, height: 2160, x: 0, y: 0, scaleX: 2, scaleY: 2 })).toBe(2);
    expect(textResolution({ width: 1280, height: 720, x: 0, y: 0, scaleX: 0.66, scaleY: 0.66 })).toBe(1);
  });
});

describe('media placement', () => {
  const picture = (width: number, height: number, rotation: PictureShape['rotation'] = 0, flip = false): PictureShape => ({ width, height, rotation, flip });
  const with_ = (t: Partial<Transform>): Transform => ({ ...IDENTITY_TRANSFORM, ...t });

  test.each<[string, readonly [number, number, number, number], PictureShape['rotation'], boolean, [number, number, number, number]]>([
    ['kept without a turn', [0.1, 0.2, 0.3, 0.4], 0, false, [0.1, 0.2, 0.3, 0.4]],
    ['flipped: left and right swap', [0.1, 0.2, 0.3, 0.4], 0, true, [0.3, 0.2, 0.1, 0.4]],
    ['turned 90', [0.1, 0.2, 0.3, 0.4], 90, false, [0.2, 0.3, 0.4, 0.1]],
    ['turned 180', [0.1, 0.2, 0.3, 0.4], 180, false, [0.3, 0.4, 0.1, 0.2]],
    ['turned 270', [0.1, 0.2, 0.3, 0.4], 270, false, [0.4, 0.1, 0.2, 0.3]],
    ['flipped and turned 90', [0.1, 0.2, 0.3, 0.4], 90, true, [0.2, 0.1, 0.4, 0.3]],
  ])('a crop seen by the viewer, %s', (_, crop, rotation, flip, want) => {
    expect(sourceCrop(crop, rotation, flip)).toEqual(want);
  });

  test('a picture fits inside the frame, centred, and cropping never moves it', () => {
    const fitted = mediaPlacement(1920, 1080, picture(640, 480), IDENTITY_TRANSFORM)!;
    expect(fitted.scale).toEqual({ x: 2.25, y: 2.25 });
    expect(fitted.position).toEqual({ x: 960, y: 540 });
    expect(fitted.anchor).toEqual({ x: 0.5, y: 0.5 });
    const cropped = mediaPlacement(1920, 1080, picture(640, 480), with_({ crop: [0.5, 0, 0, 0.25] }))!;
    expect(cropped.visible).toEqual({ x: 320, y: 0, width: 320, height: 360 });
    // The picture's centre is the left edge of what is left, two thirds of the way down.
    expect(cropped.anchor.x).toBeCloseTo(0, 9);
    expect(cropped.anchor.y).toBeCloseTo(2 / 3, 9);
    expect(cropped.scale).toEqual(fitted.scale);
  });

  test('a turned picture fits by its turned size; its scales swap and a flip mirrors it', () => {
    const turned = mediaPlacement(1920, 1080, picture(1080, 1920, 90, true), with_({ scaleX: 2, x: 0.25, rotation: 10, opacity: 0.5 }))!;
    // Turned, 1080 × 1920 shows as 1920 × 1080: a scale of 1.
    expect(turned.scale).toEqual({ x: 1, y: -2 });
    expect(turned.rotation).toBe(100);
    expect(turned.position).toEqual({ x: 1440, y: 540 });
    expect(turned.alpha).toBe(0.5);
  });

  test('a clip cropped to nothing is not placed', () => {
    expect(mediaPlacement(1920, 1080, picture(640, 480), with_({ crop: [0.5, 0, 0.5, 0] }))).toBeNull();
    expect(mediaPlacement(1920, 1080, picture(640, 480), with_({ crop: [0, 0.7, 0, 0.3] }))).toBeNull();
    expect(mediaPlacement(1920, 1080, picture(0, 480), IDENTITY_TRANSFORM)).toBeNull();
  });
});

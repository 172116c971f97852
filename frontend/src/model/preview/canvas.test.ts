import { describe, expect, it } from 'vitest';
import { newMediaClip } from '../document/project';
import { editProperty, localAtPlayhead } from '../edit/editProperty';
import {
  cropFromHandle, cropHandleTitle, fitView, handleTitle, inQuad, normaliseDegrees, pickLayer, readGuides, scaleFromHandle,
  shuttleForward, snapGuides, snapMove, turnRotation, wheelZoom, zoomAbout, type Quad,
} from './canvas';

const box = (left: number, top: number, right: number, bottom: number): Quad => [
  { x: left, y: top }, { x: right, y: top }, { x: right, y: bottom }, { x: left, y: bottom },
];

describe('view', () => {
  it('fits the frame inside a margin of at most 20 pixels, centred', () => {
    expect(fitView({ width: 1000, height: 600 }, { width: 1920, height: 1080 })).toEqual({ scale: 0.5, left: 20, top: 30 });
    // a small region: the margin is a tenth of its shorter side
    const small = fitView({ width: 100, height: 100 }, { width: 100, height: 100 });
    expect(small.scale).toBeCloseTo(0.8);
    expect(fitView({ width: 10, height: 10 }, { width: 100, height: 100 }).scale).toBeCloseTo(0.08);
  });

  it('zooms about a point that stays put, never below 5 % or above 800 %', () => {
    const view = { scale: 1, left: 0, top: 0 };
    const zoomed = zoomAbout(view, 2, { x: 100, y: 50 });
    expect(zoomed).toEqual({ scale: 2, left: -100, top: -50 });
    let v = view;
    for (let i = 0; i < 100; i += 1) v = wheelZoom(v, -1, { x: 0, y: 0 });
    expect(v.scale).toBe(8);
    for (let i = 0; i < 200; i += 1) v = wheelZoom(v, 1, { x: 0, y: 0 });
    expect(v.scale).toBe(0.05);
  });
});

describe('snapping', () => {
  const frame = { width: 1920, height: 1080 };

  it("snaps a layer's left edge onto the 5 % safe line within the distance and names the guide", () => {
    const bounds = { left: 200, top: 300, right: 600, bottom: 500 };
    // 5 % of 1920 is 96: moving left by 100 leaves the edge at 100, 4 pixels off
    const snap = snapMove(bounds, -100, 0, snapGuides(frame, []), 6);
    expect(snap.dx).toBe(-104);
    expect(snap.guides).toEqual([{ axis: 'x', at: 96, kind: 'safe' }]);
    // exactly 6 pixels off still snaps; at 75 both safe lines (96 and 67.2) are too far
    expect(snapMove(bounds, -110, 0, snapGuides(frame, []), 6).dx).toBe(-104);
    expect(snapMove(bounds, -125, 0, snapGuides(frame, []), 6)).toEqual({ dx: -125, dy: 0, guides: [] });
  });

  it('takes the nearest of the three lines per axis and snaps to other layers', () => {
    const guides = snapGuides(frame, [box(1000, 100, 1200, 200)]);
    const snap = snapMove({ left: 0, top: 0, right: 101, bottom: 100 }, 1098, 494, guides, 6);
    // its right edge at 1199 is nearer the layer's right (1200) than its left at 1098 is to the
    // layer's centre (1100); its middle at 544 snaps to 540
    expect(snap).toEqual({ dx: 1099, dy: 490, guides: [{ axis: 'x', at: 1200, kind: 'layer' }, { axis: 'y', at: 540, kind: 'centre' }] });
    expect(snapMove({ left: 0, top: 0, right: 10, bottom: 10 }, 300, 300, guides, 6)).toEqual({ dx: 300, dy: 300, guides: [] });
  });
});

describe('picking', () => {
  const layers = [
    { clipId: 'bottom', quad: box(0, 0, 100, 100) },
    { clipId: 'middle', quad: box(10, 10, 90, 90) },
    { clipId: 'top', quad: [{ x: 50, y: 0 }, { x: 100, y: 50 }, { x: 50, y: 100 }, { x: 0, y: 50 }] as Quad },
  ];

  it('counts points on an edge and refuses points outside a turned quad', () => {
    expect(inQuad({ x: 100, y: 50 }, box(0, 0, 100, 100))).toBe(true);
    expect(inQuad({ x: 5, y: 5 }, layers[2].quad)).toBe(false);
    expect(inQuad({ x: 50, y: 50 }, layers[2].quad)).toBe(true);
  });

  it('tries layers from the top, and Alt cycles through three stacked layers and wraps round', () => {
    const at = { x: 50, y: 50 };
    expect(pickLayer(layers, at, null, false)).toBe('top');
    const order: (string | null)[] = [];
    let selected: string | null = null;
    for (let i = 0; i < 4; i += 1) {
      selected = pickLayer(layers, at, selected, true);
      order.push(selected);
    }
    expect(order).toEqual(['top', 'middle', 'bottom', 'top']);
    expect(pickLayer(layers, { x: 500, y: 500 }, 'top', true)).toBeNull();
  });
});

describe('editing on the canvas', () => {
  it.each([
    [180, -180],
    [190, -170],
    [-180, -180],
    [540, -180],
    [-190, 170],
    [359.5, -0.5],
  ])('normalises %d° to %d°', (input, expected) => {
    expect(normaliseDegrees(input)).toBeCloseTo(expected, 9);
  });

  it('turns by the change of angle about the centre; Shift snaps to 15°', () => {
    const centre = { x: 0, y: 0 };
    expect(turnRotation(10, centre, { x: 1, y: 0 }, { x: 0, y: 1 }, false)).toBe(100);
    expect(turnRotation(0, centre, { x: 1, y: 0 }, { x: 1, y: 0.2 }, true)).toBe(15);
    expect(turnRotation(170, centre, { x: 1, y: 0 }, { x: 0, y: 1 }, false)).toBe(-100);
  });

  it('scales one axis from an edge, both from a corner, each freely with Shift, keeping sign and 0.01', () => {
    const c = { x: 0, y: 0 };
    expect(scaleFromHandle('right', [1, 1], c, 0, { x: 100, y: 0 }, { x: 150, y: 0 }, false)).toEqual([1.5, 1]);
    expect(scaleFromHandle('bottom-right', [-1, 1], c, 0, { x: 100, y: 100 }, { x: 200, y: 200 }, false)).toEqual([-2, 2]);
    expect(scaleFromHandle('bottom-right', [1, 1], c, 0, { x: 100, y: 100 }, { x: 200, y: 150 }, true)).toEqual([2, 1.5]);
    expect(scaleFromHandle('right', [1, 1], c, 0, { x: 100, y: 0 }, { x: 0, y: 0 }, false)).toEqual([0.01, 1]);
    // a layer turned by 90°: the right edge handle lies below the centre
    const [sx] = scaleFromHandle('right', [1, 1], c, 90, { x: 0, y: 100 }, { x: 0, y: 300 }, false);
    expect(sx).toBeCloseTo(3);
  });

  it('crops an edge within 0 and 0.02 short of the opposite edge, to four places', () => {
    expect(cropFromHandle('left', [0, 0, 0.3, 0], 0.9, 0)).toEqual([0.68, 0, 0.3, 0]);
    expect(cropFromHandle('left', [0.1, 0, 0, 0], -0.5, 0)).toEqual([0, 0, 0, 0]);
    expect(cropFromHandle('bottom-right', [0, 0, 0, 0], -0.123456, -0.2)).toEqual([0, 0, 0.1235, 0.2]);
  });

  it('names the handles', () => {
    expect(handleTitle('top-left')).toBe('Drag the top left corner to scale; Shift scales freely');
    expect(handleTitle('left')).toBe('Drag the left edge to scale');
    expect(cropHandleTitle('bottom')).toBe('Drag the bottom edge to crop');
  });
});

describe('guides and transport', () => {
  it.each([
    ['{"thirds":true,"grid":false}', { thirds: true, grid: false }],
    ['{"grid":true}', { thirds: false, grid: true }],
    ['not json', { thirds: false, grid: false }],
    ['[1]', { thirds: false, grid: false }],
    [null, { thirds: false, grid: false }],
  ])('reads stored guides %s', (text, expected) => {
    expect(readGuides(text)).toEqual(expected);
  });

  it('doubles the forward shuttle up to 4 only while playing forwards', () => {
    expect([shuttleForward(false, 1), shuttleForward(true, 1), shuttleForward(true, 2), shuttleForward(true, 4)]).toEqual([1, 2, 4, 4]);
  });
});

describe('editProperty', () => {
  const base = newMediaClip({ id: 'a', start: 100, duration: 50, mediaId: 'm' });

  it('sets the plain value of a property without keyframes, and nothing when unchanged', () => {
    expect(editProperty('s', base, 'position', 3, [0.1, 0])).toEqual({ type: 'updateClip', sequenceId: 's', clipId: 'a', changes: { values: { position: [0.1, 0] } } });
    expect(editProperty('s', base, 'position', 3, [0, 0])).toBeNull();
  });

  it('keys an animated property at the frame, keeping the easing of a key already there', () => {
    const eased = { type: 'hold' } as const;
    const clip = { ...base, keyframes: { rotation: [{ frame: 0, value: [0], easing: { type: 'linear' } as const }, { frame: 10, value: [90], easing: eased }] } };
    expect(editProperty('s', clip, 'rotation', 10, [45])).toMatchObject({ type: 'addKeyframe', keyframe: { frame: 10, value: [45], easing: eased } });
    expect(editProperty('s', clip, 'rotation', 5, [10])).toMatchObject({ type: 'addKeyframe', keyframe: { frame: 5, easing: { type: 'linear' } } });
  });

  it('takes the playhead into the clip', () => {
    expect([localAtPlayhead(base, 90), localAtPlayhead(base, 120), localAtPlayhead(base, 400)]).toEqual([0, 20, 49]);
  });
});

import { describe, expect, it } from 'vitest';
import type { ClipMask, MaskType } from '../document/project';
import type { Point, Quad } from './canvas';
import { dragMask, fromFramePoint, maskHandles, maskOutline, maskSpace, toFramePoint, type MaskHandleKind } from './maskHandles';

const box = (left: number, top: number, right: number, bottom: number): Quad => [
  { x: left, y: top }, { x: right, y: top }, { x: right, y: bottom }, { x: left, y: bottom },
];

/** A quad turned by `degrees` about its centre. */
function turned(quad: Quad, degrees: number): Quad {
  const r = (degrees * Math.PI) / 180;
  const c = { x: (quad[0].x + quad[2].x) / 2, y: (quad[0].y + quad[2].y) / 2 };
  return quad.map((p) => ({
    x: c.x + (p.x - c.x) * Math.cos(r) - (p.y - c.y) * Math.sin(r),
    y: c.y + (p.x - c.x) * Math.sin(r) + (p.y - c.y) * Math.cos(r),
  })) as unknown as Quad;
}

const mask = (type: MaskType, params: Record<string, number | string> = {}): ClipMask => ({ type, params, feather: 0, inverted: false });
const near = (a: Point, b: Point) => {
  expect(a.x).toBeCloseTo(b.x, 6);
  expect(a.y).toBeCloseTo(b.y, 6);
};

describe('mask space', () => {
  it("is the layer's size before the clip's scale, and maps points both ways on a turned layer", () => {
    const space = maskSpace(box(100, 100, 900, 300), [2, 1]);
    expect([space.width, space.height]).toEqual([400, 200]);
    const turnedSpace = maskSpace(turned(box(100, 100, 900, 300), 30), [-2, 1]);
    for (const p of [{ x: 0, y: 0 }, { x: 400, y: 200 }, { x: 123, y: 45 }]) near(fromFramePoint(turnedSpace, toFramePoint(turnedSpace, p)), p);
  });

  it('outlines a circle of a squashed layer as the ellipse the layer draws', () => {
    // 400 × 200 of its own, drawn twice as wide: a circle of size 0.5 has a radius of 50 own pixels.
    const outline = maskOutline(mask('circle', { size: 0.5 }), maskSpace(box(100, 100, 900, 300), [2, 1]));
    expect(outline).toHaveLength(1);
    expect(outline[0].points).toHaveLength(32);
    near(outline[0].points[0], { x: 600, y: 200 });
    near(outline[0].points[8], { x: 500, y: 250 });
  });

  it('gives each shape its outline: rectangles, polygons, curves and lines', () => {
    const space = maskSpace(box(0, 0, 400, 200), [1, 1]);
    const shapes: [MaskType, number, boolean][] = [
      ['rectangle', 4, true], ['text', 4, true], ['ellipse', 32, true], ['star', 10, true], ['heart', 33, true], ['mirror', 2, false], ['linear', 2, false],
    ];
    for (const [type, points, closed] of shapes) {
      const outlines = maskOutline(mask(type), space);
      expect(outlines.length, type).toBe(type === 'mirror' ? 2 : 1);
      expect(outlines[0].points, type).toHaveLength(points);
      expect(outlines[0].closed, type).toBe(closed);
    }
    // a rectangle turned by 90° about the layer's centre
    const square = maskOutline(mask('rectangle', { width: 0.5, height: 0.5, rotation: 90 }), space)[0].points;
    near(square[0], { x: 250, y: 0 });
  });
});

describe('mask handles', () => {
  const space = maskSpace(box(0, 0, 400, 200), [1, 1]);
  it('shows the handles of each shape, the turn above its top', () => {
    const kinds = (type: MaskType) => maskHandles(mask(type), space, 0).map((h) => h.kind);
    expect(kinds('rectangle')).toEqual(['move', 'width', 'height', 'turn']);
    expect(kinds('ellipse')).toEqual(['move', 'width', 'height', 'turn']);
    expect(kinds('circle')).toEqual(['move', 'size', 'turn']);
    expect(kinds('text')).toEqual(['move', 'size', 'turn']);
    expect(kinds('mirror')).toEqual(['move', 'band', 'turn']);
    expect(kinds('linear')).toEqual(['move', 'turn']);
    const turn = maskHandles(mask('rectangle', { height: 0.5 }), space, 10).find((h) => h.kind === 'turn')!;
    near(turn.at, { x: 200, y: 100 - 50 - 10 });
  });

  it('drags each handle by its rule, clamped and rounded', () => {
    const centre = { x: 200, y: 100 };
    const cases: [MaskType, MaskHandleKind, Point, boolean, Record<string, number>][] = [
      ['rectangle', 'move', { x: 240, y: 90 }, false, { x: 0.6, y: 0.45 }],
      ['rectangle', 'width', { x: 350, y: 100 }, false, { width: 0.75 }],
      ['ellipse', 'height', { x: 200, y: 20 }, false, { height: 0.8 }],
      ['rectangle', 'width', { x: 5000, y: 100 }, false, { width: 2 }],
      ['circle', 'size', { x: 260, y: 180 }, false, { size: 1 }],
      ['text', 'size', { x: 380, y: 150 }, false, { size: 0.5 }],
      ['mirror', 'band', { x: 0, y: 101 }, false, { band: 0.02 }],
      ['linear', 'turn', { x: 300, y: 100 }, false, { rotation: 90 }],
      ['linear', 'turn', { x: 200, y: 0 }, false, { rotation: 0 }],
      ['star', 'turn', { x: 200 + Math.cos((50 * Math.PI) / 180) * 50, y: 100 + Math.sin((50 * Math.PI) / 180) * 50 }, true, { rotation: 135 }],
      ['heart', 'turn', { x: 200 + Math.cos((51.23 * Math.PI) / 180) * 50, y: 100 + Math.sin((51.23 * Math.PI) / 180) * 50 }, false, { rotation: 141.2 }],
    ];
    for (const [type, kind, to, shift, want] of cases) {
      const from = kind === 'move' ? centre : to;
      const after = dragMask(mask(type), kind, space, from, to, shift);
      for (const [key, value] of Object.entries(want)) expect(after.params[key], `${type} ${kind} ${key}`).toBeCloseTo(value, 6);
    }
  });

  it("measures sizes along the mask's own turn", () => {
    // a rectangle turned by 90°: its width runs down the layer
    const after = dragMask(mask('rectangle', { rotation: 90 }), 'width', space, { x: 0, y: 0 }, { x: 200, y: 160 }, false);
    expect(after.params.width).toBeCloseTo(0.3, 6);
  });
});

import { describe, expect, it } from 'vitest';
import { drawingStyle } from '../boardStyles';
import { Pcg64Random } from '../random';
import { blockKit } from './blockKit';
import { type Drawable } from './drawables';
import { elementDrawables, type FillRequest, svgStrokes } from './elements';
import { baseWidth, drawingWidth, ElementError, makeStroke, type Stroke } from './strokes';

const style = drawingStyle('whiteboard');
const kit = blockKit();
const W = 1920;
const H = 1080;

const draw = (el: Record<string, unknown>, seed = 7, fills: FillRequest[] = []): Drawable[] => elementDrawables(el, W, H, style, Pcg64Random.seeded(seed), kit, fills, 3);
const strokes = (d: Drawable[]): Stroke[] => d.filter((x): x is Stroke => x.type === 'stroke');
const pts = (s: Stroke): [number, number][] => Array.from({ length: s.points.length / 2 }, (_, i) => [s.points[2 * i], s.points[2 * i + 1]]);

describe('stroke widths and lengths', () => {
  it.each([
    [1080, 1, 6], [1080, 0.6, 3], [200, 1, 2], [2160, 1, 12],
  ])('a %d-pixel panel with width multiplier %d has base width %d', (h, mult, w) => {
    expect(baseWidth(h, mult)).toBe(w);
  });

  it.each([
    [6, 400, 300, 3], [6, 2000, 2000, 6], [6, 50, 50, 2], [12, 500, 278, 3], [12, 500, 250, 2],
  ])('a drawing of base width %d in a %d × %d box is drawn at %d', (w0, bw, bh, w) => {
    expect(drawingWidth(w0, bw, bh)).toBe(w);
  });

  it('running lengths are single-precision sums of the segment lengths, and tapers thin both ends', () => {
    const s = makeStroke([[0, 0], [3, 4], [3, 4.1], [10, 4.1]], 4, [0, 0, 0]);
    expect(Array.from(s.cumlen)).toEqual([0, 5, Math.fround(5 + Math.fround(Math.hypot(0, Math.fround(4.1) - 4))), Math.fround(Math.fround(5 + Math.fround(Math.fround(4.1) - 4)) + 7)]);
    expect(s.weights[0]).toBeLessThan(0.6);
    expect(s.weights[3]).toBeLessThan(0.6);
    expect(Array.from(makeStroke([[1, 1]], 4, [0, 0, 0]).weights)).toEqual([1]);
  });
});

describe('element kinds', () => {
  it('an unreadable number fails the element with its value', () => {
    expect(() => draw({ type: 'line', x1: 'abc' })).toThrow(new ElementError('abc'));
    expect(() => draw({ type: 'circle', r: [1] })).toThrow('not a number: [1]');
    expect(strokes(draw({ type: 'line', x1: '0.25', y1: true, x2: 0 }))).toHaveLength(1);
  });

  it.each([
    ['line', 'ink'], ['underline', 'accent'], ['arrow', 'accent'], ['circle', 'accent'], ['rect', 'accent'],
  ] as const)('a %s is drawn in the %s colour unless told otherwise', (type, colour) => {
    for (const s of strokes(draw({ type }))) expect(s.color).toEqual(style[colour]);
    for (const s of strokes(draw({ type, color: '#102030' }))) expect(s.color).toEqual([16, 32, 48]);
  });

  it('a line keeps its ends exactly and takes y2 from y1 when only y1 is given', () => {
    const [s] = strokes(draw({ type: 'line', x1: 0.1, y1: 0.3, x2: 0.6 }));
    const p = pts(s);
    expect(p[0]).toEqual([Math.fround(192), Math.fround(324)]);
    expect(p[p.length - 1]).toEqual([Math.fround(1152), Math.fround(324)]);
    expect(p.length).toBe(Math.trunc(960 / 14));
    expect(p.some(([, y]) => y !== p[0][1])).toBe(true);
  });

  it('a circle is 64 points overlapping itself, a rectangle four sides, an arrow a shaft and two barbs', () => {
    const [ring] = strokes(draw({ type: 'circle', cx: 0.5, cy: 0.5, r: 0.1 }));
    expect(pts(ring)).toHaveLength(64);
    expect(pts(ring)[0][0]).toBeCloseTo(960 + 108 * Math.cos(-1.35), 3);
    expect(strokes(draw({ type: 'rect' }))).toHaveLength(4);
    const arrow = strokes(draw({ type: 'arrow', x1: 0.1, y1: 0.5, x2: 0.9, y2: 0.5 }));
    expect(arrow.map((s) => s.points.length / 2)).toEqual([Math.max(8, Math.trunc(1536 / 12)), 2, 2]);
    const tip = pts(arrow[0]).at(-1) as [number, number];
    for (const barb of arrow.slice(1)) {
      expect(pts(barb)[0]).toEqual(tip);
      const end = pts(barb)[1];
      expect(Math.hypot(end[0] - tip[0], end[1] - tip[1])).toBeCloseTo(Math.max(10, 0.022 * H), 3);
    }
  });

  it("an arrow's bend direction changes with the seed", () => {
    const mid = (seed: number): number => {
      const [shaft] = strokes(draw({ type: 'arrow', x1: 0.1, y1: 0.5, x2: 0.9, y2: 0.5 }, seed));
      const p = pts(shaft);
      return Math.sign(p[p.length >> 1][1] - 540);
    };
    const sides = new Set([1, 2, 3, 4, 5, 6, 7, 8].map(mid));
    expect(sides).toEqual(new Set([1, -1]));
    expect(mid(1)).toBe(mid(1));
  });

  it('a library drawing is fitted and centred in its box and queues its fill hints', () => {
    const fills: FillRequest[] = [];
    const d = strokes(draw({ type: 'icon', name: 'apple', x: 0.1, y: 0.1, w: 0.2, h: 0.4 }, 7, fills));
    expect(d.length).toBeGreaterThan(1);
    let x0 = Infinity;
    let x1 = -Infinity;
    for (const s of d) for (const [x] of pts(s)) [x0, x1] = [Math.min(x0, x), Math.max(x1, x)];
    expect((x0 + x1) / 2).toBeCloseTo(192 + 192, -1);
    expect(fills).toHaveLength(1);
    expect(fills[0].kind).toBe('hints');
    expect(draw({ type: 'icon', name: 'no-such-drawing' })).toEqual([]);
    expect(strokes(draw({ type: 'icon', name: 'no-such-drawing', svg: '<svg viewBox="0 0 10 10"><line x1="0" y1="0" x2="10" y2="10"/></svg>' }))).toHaveLength(1);
  });

  it('figure strokes draw from their own generators, faster, the same in any scene, and keep a placement', () => {
    const a = strokes(draw({ type: 'icon', name: 'cast:doctor', x: 0.1, y: 0.1, w: 0.3 }, 1));
    const b = strokes(draw({ type: 'icon', name: 'cast:doctor', x: 0.1, y: 0.1, w: 0.3 }, 99));
    expect(a.map((s) => Array.from(s.points))).toEqual(b.map((s) => Array.from(s.points)));
    expect(a.every((s) => s.speed === 1.8)).toBe(true);
    const rng = Pcg64Random.seeded(5);
    const before = rng.save();
    const first = svgStrokes('<svg viewBox="0 0 100 100"><path d="M10 10 L90 90"/></svg>', [0, 0, 200, 200], 4, [0, 0, 0], rng, { stable: true });
    expect(rng.save()).toEqual(before);
    const again = svgStrokes('<svg viewBox="0 0 100 100"><path d="M10 10 L50 90"/></svg>', [500, 500, 10, 10], 4, [0, 0, 0], rng, { stable: true, placement: first.placement ?? undefined });
    expect(again.placement).toEqual(first.placement);
    expect(pts(again.strokes[0])[0]).toEqual(pts(first.strokes[0])[0]);
  });

  it('a thought bubble is a wavy ellipse and three trailing circles, a speech bubble one outline with a tail', () => {
    const thought = strokes(draw({ type: 'bubble', bubble: 'thought', text: '' }));
    expect(thought.map((s) => s.points.length / 2)).toEqual([198, 30, 30, 30]);
    const speech = draw({ type: 'bubble', text: 'hello there', tail: 'left', x: 0.3, y: 0.25, w: 0.34 });
    const [outline] = strokes(speech);
    const lowest = pts(outline).reduce((m, p) => (p[1] > m[1] ? p : m));
    const bw = 0.34 * W;
    expect(lowest[0]).toBeCloseTo(0.3 * W + bw / 2 - 0.5 * (bw / 2), -1);
    expect(lowest[1]).toBeCloseTo(0.25 * H + 0.62 * bw * (0.5 + 0.73), -1);
    expect(speech.some((d) => d.type === 'lettering')).toBe(true);
  });

  it('infinite numbers fail the element; far-off ends and huge sizes stay bounded', () => {
    expect(() => draw({ type: 'arrow', x2: 'inf' })).toThrow('not a number: inf');
    expect(() => draw({ type: 'text', text: 'x', size: '-Infinity' })).toThrow(ElementError);
    const [shaft] = strokes(draw({ type: 'arrow', x1: 0, x2: 1e9 }));
    expect(shaft.points.length / 2).toBe(4096);
    expect(strokes(draw({ type: 'line', x1: -1e12, x2: 1e12 }))[0].points.length / 2).toBe(4096);
    const big = elementDrawables({ type: 'title', text: 'Big', size: 1e6 }, 400, 300, style, Pcg64Random.seeded(1), kit, [], 0);
    expect(big).toHaveLength(1);
    expect(big[0].type === 'lettering' && big[0].px).toBeLessThanOrEqual(300);
  });

  it('art and unknown types draw nothing', () => {
    expect(draw({ type: 'art' })).toEqual([]);
    expect(draw({ type: 'hologram' })).toEqual([]);
  });
});

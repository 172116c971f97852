import { describe, expect, it } from 'vitest';
import { drawingStyle } from '../boardStyles';
import { Pcg64Random } from '../random';
import { blockKit } from './blockKit';
import { type TimelineEntry, type Wash } from './drawables';
import { drawableBounds, layoutScene } from './layout';
import { runTexture } from './inkRun';
import { skipTexture } from './texture';

const W = 1920;
const H = 1080;
const kit = blockKit();

const lay = (elements: unknown[], options = {}, seed = 12345, key = 'whiteboard', w = W, h = H): TimelineEntry[] =>
  layoutScene(elements, w, h, drawingStyle(key), Pcg64Random.seeded(seed), kit, options);

function boundsOf(entries: TimelineEntry[], group: number): [number, number, number, number] {
  const bs = entries.filter((e) => e.group === group).map((e) => drawableBounds(e.item));
  return [Math.min(...bs.map((b) => b[0])), Math.min(...bs.map((b) => b[1])), Math.max(...bs.map((b) => b[2])), Math.max(...bs.map((b) => b[3]))];
}

// Drawn last round a full scene, so no refit moves what the tests look at.
const frame = [{ type: 'rect', x: 0.04, y: 0.06, w: 0.92, h: 0.86, fixed: true }];

describe('scene layout', () => {
  it('a second overlapping text moves below the first by at least 6 pixels, never below 0.92', () => {
    const e = lay([{ type: 'text', text: 'First line', x: 0.2, y: 0.3 }, { type: 'text', text: 'Second line', x: 0.2, y: 0.31 }, ...frame], { bake: false });
    const a = boundsOf(e, 0);
    const b = boundsOf(e, 1);
    expect(b[1] - a[3]).toBeGreaterThanOrEqual(Math.max(6, 0.012 * H) - 1e-9);
    const low = lay([{ type: 'text', text: 'First', x: 0.2, y: 0.9 }, { type: 'text', text: 'Second', x: 0.2, y: 0.9 }, ...frame], { bake: false });
    expect(boundsOf(low, 1)[1]).toBeLessThanOrEqual(0.92 * H + 1);
    const fixed = lay([{ type: 'text', text: 'First', x: 0.2, y: 0.3 }, { type: 'text', text: 'Second', x: 0.2, y: 0.3, fixed: true }, ...frame], { bake: false });
    expect(boundsOf(fixed, 1)[1]).toBeCloseTo(0.3 * H, 0);
  });

  it('a line drawn through a title is moved just under it', () => {
    const e = lay([{ type: 'title', text: 'A Title', y: 0.3 }, { type: 'line', x1: 0.35, x2: 0.65, y1: 0.33 }, ...frame], { bake: false });
    const title = boundsOf(e, 0);
    const line = e.find((x) => x.group === 1)?.item;
    expect(line?.type).toBe('stroke');
    const y = line?.type === 'stroke' ? line.points[1] : NaN;
    expect(y).toBeCloseTo(title[3] + Math.max(6, 0.015 * H), 0);
  });

  it('a scene sitting in the top-left corner is scaled up (at most 1.2) and centred', () => {
    const e = lay([{ type: 'rect', x: 0.02, y: 0.02, w: 0.2, h: 0.15 }], { bake: false });
    const [x0, y0, x1, y1] = boundsOf(e, 0);
    expect((x0 + x1) / 2 / W).toBeCloseTo(0.5, 1);
    expect((y0 + y1) / 2 / H).toBeCloseTo(0.5, 1);
    expect((x1 - x0) / W).toBeLessThanOrEqual(0.2 * 1.2 + 0.01);
    expect((x1 - x0) / W).toBeGreaterThan(0.2 * 1.15);
    const into = lay([{ type: 'rect', x: 0.02, y: 0.02, w: 0.2, h: 0.15 }], { bake: false, targetRect: [0.5, 0, 1, 0.5] });
    expect((boundsOf(into, 0)[0] + boundsOf(into, 0)[2]) / 2 / W).toBeCloseTo(0.75, 1);
  });

  it('an element with an unreadable number is left out; its neighbours draw', () => {
    const e = lay([{ type: 'text', text: 'kept', y: 0.2 }, { type: 'icon', name: 'apple', x: 'abc' }, { type: 'circle', cx: 0.5 }, ...frame]);
    expect([...new Set(e.map((x) => x.group))]).toEqual([0, 2, 3]);
  });

  it('icons take the entrance family in turn from the scene index; figures are drawn by the pen', () => {
    const icons = [0.1, 0.3, 0.5, 0.7].map((x) => ({ type: 'icon', name: 'apple', x, y: 0.4, w: 0.15 }));
    const entrances = (seed: number) => [0, 1, 2, 3].map((g) => lay([...icons, ...frame], { entrance: 'lively', entranceSeed: seed }).find((x) => x.group === g)?.entrance);
    expect(entrances(0)).toEqual(['pop', undefined, 'slide', 'zoom']);
    expect(entrances(1)).toEqual([undefined, 'slide', 'zoom', 'pop']);
    const fig = lay([{ type: 'icon', name: 'cast:man.wave', x: 0.3, y: 0.2, w: 0.3 }, ...frame], { entrance: 'pop' });
    const strokes = fig.filter((x) => x.group === 0 && x.item.type === 'run');
    expect(strokes.length).toBeGreaterThan(0);
    expect(strokes.every((x) => x.entrance === undefined && x.speedMult === 1.8)).toBe(true);
    const figure = fig.filter((x) => x.group === 0);
    expect(figure.some((x) => x.item.type === 'wash')).toBe(true);
    expect(figure.every((x) => x.castEl?.name === 'cast:man.wave')).toBe(true);
  });

  it('a drawing on the slate board gets eroded washes laid normally; on the whiteboard dilated washes multiplied', () => {
    const washes = (key: string) => lay([{ type: 'icon', name: 'apple', x: 0.3, y: 0.2, w: 0.4 }, ...frame], { bake: false }, 1, key).map((x) => x.item).filter((d): d is Wash => d.type === 'wash');
    const area = (ws: Wash[]) => ws.reduce((n, w) => n + w.image.data.filter((_, i) => i % 4 === 3 && w.image.data[i] > 0).length, 0);
    const slate = washes('slate');
    const white = washes('whiteboard');
    expect(slate.length).toBeGreaterThan(0);
    expect(slate.every((w) => w.mode === 'normal')).toBe(true);
    expect(white.every((w) => w.mode === 'multiply')).toBe(true);
    expect(area(slate)).toBeLessThan(area(white));
    expect(lay([{ type: 'icon', name: 'apple', x: 0.3, y: 0.2, w: 0.4 }, ...frame], {}, 1, 'kraft').some((x) => x.item.type === 'wash' && x.item.mode === 'normal')).toBe(true);
  });

  it('an explicit fill is one wash inside the outline; mono boards keep only series and tint fills', () => {
    const fillOf = (fill: string, mode?: string) => {
      const style = drawingStyle('whiteboard', mode ? { fill_mode: mode } : {});
      return layoutScene([{ type: 'circle', cx: 0.5, cy: 0.5, r: 0.2, fill }, ...frame], W, H, style, Pcg64Random.seeded(2), kit, {}).filter((x) => x.item.type === 'wash');
    };
    const [wash] = fillOf('#3366CC');
    expect(wash.item.type === 'wash' && Array.from(wash.item.image.data.slice(0, 3))).toEqual([0x33, 0x66, 0xcc]);
    expect(fillOf('#3366CC', 'mono')).toHaveLength(0);
    expect(fillOf('series:2', 'mono')).toHaveLength(1);
  });

  it('the same seed lays out the same scene; baking advances the generator by exactly the runs\' texture', () => {
    const scene = [{ type: 'title', text: 'Hello' }, { type: 'arrow', x1: 0.2, x2: 0.6, y1: 0.6 }, { type: 'icon', name: 'apple', x: 0.6, y: 0.4 }];
    const summary = (e: TimelineEntry[]) => e.map((x) => [x.group, x.item.type, drawableBounds(x.item)]);
    expect(summary(lay(scene))).toEqual(summary(lay(scene)));
    const a = Pcg64Random.seeded(4);
    const b = Pcg64Random.seeded(4);
    const style = drawingStyle('whiteboard', { pen_style: 'chalk' });
    const baked = layoutScene(scene, W, H, style, a, kit, {});
    layoutScene(scene, W, H, style, b, kit, { bake: false });
    for (const e of baked) if (e.item.type === 'run') skipTexture(e.item.width, e.item.height, runTexture('chalk'), b);
    expect(a.save()).toEqual(b.save());
    const run = baked.find((e) => e.item.type === 'run')?.item;
    const again = layoutScene(scene, W, H, style, Pcg64Random.seeded(4), kit, {}).find((e) => e.item.type === 'run')?.item;
    expect(run?.type === 'run' && again?.type === 'run' && Array.from(run.image().data)).toEqual(again?.type === 'run' && Array.from(again.image().data));
    expect(run?.type === 'run' && run.image().data.some((v, i) => i % 4 === 3 && v > 200)).toBe(true);
  });
});

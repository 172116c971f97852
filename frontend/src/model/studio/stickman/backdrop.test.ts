import { describe, expect, it } from 'vitest';
import { type PlanOptions, darkenCorners, isFlat, isNight, paintBackdrop, planBackdrop, roomFurniture } from './backdrop';
import { PALETTES, styleNamed } from './looks';
import { type Operation, mix } from './operations';
import { propDrawing } from './propDrawings';
import type { Prop, Scene } from './scene';
import type { Beat } from './staging';
import hashes from './fixtures/hashes.json';

const beat = (over: Partial<Beat> = {}): Beat => ({
  character_id: 'hero', action: 'idle', start: 0, end: 4, x: 0.5, y: 0.82, scale: 0.62, facing: 'right', variant: 0,
  expression: 'neutral', gesture: '', word_index: -1, situation: '', marks: [], look: '', ...over,
});
const scene = (over: Partial<Scene> = {}): Scene => ({
  index: 0, narration: '', duration_seconds: 4, background: 'paper', camera: 'static', caption: '', characters: [beat()], props: [], crowds: [], location: '', ...over,
});
const prop = (name: string, over: Partial<Prop> = {}): Prop => ({ name, x: 0.5, y: 0.8, scale: 0.2, attach: '', owner: '', carried: false, ...over });

describe('roomFurniture', () => {
  it.each([
    ['Late night at the office', ['blinds', 'board', 'plant'], true],
    ['a quiet meadow', ['window', 'picture'], false],
    ['the school canteen at lunch', ['board', 'window'], false],
    ['a corner CAFÉ', ['shelves', 'shop_window'], false],
    ['her bedroom', ['curtains', 'picture', 'lamp'], false],
    ['ghar mein rat ko', ['window', 'picture'], true],
  ])('%j is furnished with %j, night %s', (location, furniture, night) => {
    expect(roomFurniture(location)).toEqual(furniture);
    expect(isNight(location, PALETTES.sunset)).toBe(night);
  });

  it('a dark sky counts as night whatever the words', () => {
    expect(isNight('a sunny kitchen', PALETTES.midnight_blue)).toBe(true);
  });
});

const rects = (ops: Operation[]) => ops.filter((op): op is Extract<Operation, { kind: 'rectangle' }> => op.kind === 'rectangle');

describe('paintBackdrop', () => {
  it('paints paper and plain as one fill, gradient and void as one gradient', () => {
    expect(paintBackdrop('paper', PALETTES.sunset, 100, 100)).toEqual([{ kind: 'fill', colour: PALETTES.sunset.sky_top }]);
    expect(paintBackdrop('plain', PALETTES.sunset, 100, 100)).toHaveLength(1);
    expect(paintBackdrop('void', PALETTES.sunset, 100, 100)).toEqual([{ kind: 'gradient', top: PALETTES.sunset.sky_top, bottom: PALETTES.sunset.sky_bottom }]);
  });

  it('a room late at the office gets night glass in its blinds', () => {
    const p = PALETTES.sunset;
    const ops = paintBackdrop('room', p, 1280, 720, { location: 'late night at the office' });
    expect(rects(ops).some((op) => op.fill && op.fill.join() === mix(p.sky_top, [8, 10, 24], 0.55).join())).toBe(true);
    const day = paintBackdrop('room', p, 1280, 720, { location: 'the office' });
    expect(rects(day).some((op) => op.fill && op.fill.join() === mix(p.sky_bottom, [255, 255, 255], 0.55).join())).toBe(true);
  });

  it.each(['hills', 'mountains', 'city', 'forest', 'night', 'desert'])('on a flat palette %s is drawn as outlines', (background) => {
    const p = PALETTES.paper;
    expect(isFlat(p)).toBe(true);
    const scenery = paintBackdrop(background, p, 640, 360).slice(1, -2);
    // lit windows and stars are the only filled shapes in other colours
    const filled = scenery.filter((op) => (op.kind === 'polygon' || op.kind === 'ellipse' || (op.kind === 'rectangle' && op.box[2] - op.box[0] > 10)) && op.fill);
    expect(filled.length).toBeGreaterThan(0);
    for (const op of filled) if ('fill' in op) expect(op.fill).toEqual(p.sky_top);
    expect(scenery.some((op) => op.kind === 'line' || ('outline' in op && op.outline))).toBe(true);
  });

  it('puts the ground below the horizon, the cliff over two thirds of the width', () => {
    const p = PALETTES.forest;
    const ground = rects(paintBackdrop('hills', p, 1000, 500, { horizon: 400 })).at(-1)!;
    expect(ground.box).toEqual([0, 400, 999, 499]);
    const cliff = rects(paintBackdrop('cliff', p, 1000, 500, { horizon: 9999 })).at(-1)!;
    expect(cliff.box).toEqual([0, 500, 660, 499]);
  });

  it('scatters the same 139 stars inside the sky every time', () => {
    const a = rects(paintBackdrop('night', PALETTES.midnight_blue, 800, 600));
    const b = rects(paintBackdrop('night', PALETTES.midnight_blue, 800, 600));
    expect(a).toEqual(b);
    const stars = a.slice(0, 139);
    for (const star of stars) {
      expect(star.box[0]).toBeGreaterThanOrEqual(0);
      expect(star.box[0]).toBeLessThan(800);
      expect(star.box[1]).toBeLessThan(Math.trunc(0.8 * Math.trunc(0.82 * 600)));
    }
    expect(new Set(stars.map((s) => s.box[2] - s.box[0])).size).toBe(2);
    expect(stars.map((s) => [s.box[0], s.box[1], s.box[2] - s.box[0] + 1])).toEqual(hashes.stars.stars);
  });
});

describe('darkenCorners', () => {
  it('leaves the middle alone and darkens a corner by 0.12 towards the sky top mixed with black', () => {
    const w = 21;
    const data = new Uint8ClampedArray(w * w * 4).fill(200);
    darkenCorners(data, w, w, [100, 50, 0]);
    const at = (x: number, y: number) => Array.from(data.slice((y * w + x) * 4, (y * w + x) * 4 + 3));
    expect(at(10, 10)).toEqual([200, 200, 200]);
    const target = mix([100, 50, 0], [0, 0, 0], 0.35);
    expect(at(0, 0)).toEqual(target.map((t) => Math.trunc(200 * 0.88 + t * 0.12)));
  });

  it.each([[21, 21], [20, 13], [1, 7], [317, 562]])('darkens a %i × %i picture pixel for pixel as the formula says', (w, h) => {
    const data = Uint8ClampedArray.from({ length: w * h * 4 }, (_, i) => (i * 37) % 251);
    const want = data.slice();
    const target = mix([120, 90, 200], [0, 0, 0], 0.35);
    for (let y = 0; y < h; y++) {
      const v = h > 1 ? (2 * y) / (h - 1) - 1 : 0;
      for (let x = 0; x < w; x++) {
        const u = w > 1 ? (2 * x) / (w - 1) - 1 : 0;
        const k = Math.pow(Math.min(1, Math.max(0, (Math.sqrt(u * u + v * v) / Math.SQRT2 - 0.35) / 0.65)), 1.6) * 0.12;
        for (let c = 0; c < 3; c++) want[(y * w + x) * 4 + c] = Math.trunc(want[(y * w + x) * 4 + c] * (1 - k) + target[c] * k);
      }
    }
    darkenCorners(data, w, h, [120, 90, 200]);
    expect(data.filter((value, i) => value !== want[i]).length).toBe(0);
  });
});

describe('planBackdrop', () => {
  const options = (over: Partial<PlanOptions> = {}): PlanOptions => ({
    style: styleNamed('classic', PALETTES.paper), titleBottom: null, layout: { floor: 0.86 }, zoomBudget: 1,
    placeFigure: (b) => [b.x, 0.9, b.scale], spacedAt: () => [[0.5, 0.62]],
    drawing: propDrawing, travels: () => false, ...over,
  });

  it('sets the ground line, subject, bands and spotlight from the largest figure', () => {
    const plan = planBackdrop(scene({ characters: [beat({ x: 0.3, scale: 0.4 }), beat({ character_id: 'b', x: 0.7, scale: 0.62 })] }), PALETTES.paper, 1080, 1920, options());
    expect(plan.canvas).toEqual([1317, 2342]);
    expect(plan.groundY).toBeCloseTo(0.86, 9);
    expect(plan.horizon).toBe(Math.floor((2342 - 1920) / 2) + Math.trunc(1920 * 0.86));
    expect(plan.subjectScale).toBe(0.62);
    const s = (0.5 * 0.62 * 1920) / 1080;
    expect(plan.subjectBand[0]).toBeCloseTo(0.7 - s, 9);
    expect(plan.bands).toHaveLength(3);
    expect(plan.spotlight).toBe(true);
    expect(plan.hasGround).toBe(false);
    expect(plan.pivot).toEqual([0.5, 0.86]);
  });

  it('has no spotlight without beats or on a dark sky, and a ground at 0.82 without beats', () => {
    const empty = planBackdrop(scene({ characters: [] }), PALETTES.paper, 640, 360, options());
    expect([empty.spotlight, empty.groundY, empty.subjectScale, empty.bands]).toEqual([false, 0.82, 0, []]);
    expect(planBackdrop(scene(), PALETTES.mono_dark, 640, 360, options()).spotlight).toBe(false);
  });

  it('sends props behind figures to the backdrop, ground props over a band too, the rest to the front', () => {
    const plan = planBackdrop(
      scene({ background: 'street', props: [prop('tree', { x: 0.1 }), prop('barrel', { x: 0.5, scale: 0.3 }), prop('ball', { x: 0.95, scale: 0.05 }), prop('phone'), prop('unicorn_horn'), prop('sun', { y: 0.2 })] }),
      PALETTES.forest, 1920, 1080, options({ spacedAt: () => [[0.5, 0.62], [0.62, 0.62], [0.38, 0.62]] }),
    );
    expect(plan.backdropProps.map((b) => [b.prop.name, b.maySkip])).toEqual([['tree', true]]);
    expect(plan.foregroundProps.map((p) => p.name)).toEqual(['barrel', 'ball', 'sun']);
    expect(plan.scene.props.find((p) => p.name === 'phone')!.attach).toBe('r_hand');
  });

  it('puts the ceiling between the floor and the title by the zoom budget, and the pivot on the subject for a push', () => {
    const plan = planBackdrop(scene({ camera: 'push_in', characters: [beat({ x: 0.95 })] }), PALETTES.paper, 1080, 1920, options({ titleBottom: 0.2, zoomBudget: 1.18 }));
    expect(plan.ceiling).toBeCloseTo(0.86 - (0.86 - 0.2) / 1.18, 9);
    expect(plan.pivot[0]).toBe(0.85);
  });
});

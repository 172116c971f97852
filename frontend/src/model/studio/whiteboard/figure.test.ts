import { describe, expect, it } from 'vitest';
import { POSES, PRESETS } from './cast';
import { armJoints, bodyOf, figure, reachElbow, type Shape, swayAt, visibleRuns } from './figure';
import { drawingFills, drawingRegions, drawingSvg } from './library';
import { svgPolylines } from './svg';

const square = (x0: number, y0: number, x1: number, y1: number, z: number, hides = true): Shape => ({
  points: [[x0, y0], [x1, y0], [x1, y1], [x0, y1]], closed: true, z, material: 'paper', weight: 1, hides, seq: z, hints: true,
});

describe('body measures', () => {
  it.each([
    // preset, height, head ry, shoulder half-width
    ['man', 900, 90, 78 * 1.3],
    ['woman', 900, 90, 78 * 1.12],
    ['boy', 640, 102, 92 * 1.3 * 0.86],
    ['student', 800, 92, 80 * 1.3],
    ['grandpa', 860, 90, 80 * 1.3],
    ['police', 900, 90, 78 * 1.3 * 1.1],
    ['athlete', 900, 90, 78 * 1.12 * 0.92],
  ])('%s: height %d, head %d, shoulders %f', (key, H, ry, sw) => {
    const b = bodyOf(PRESETS[key]);
    expect(b.H).toBe(H);
    expect(b.ry).toBe(ry);
    expect(b.sw).toBeCloseTo(sw, 9);
    expect(b.head[1]).toBeCloseTo(968 - H + 1.04 * ry, 9);
    // The parts stack from the head down to the feet, and the legs reach them.
    expect(b.head[1] < b.shoulderY && b.shoulderY < b.waistY && b.waistY < b.hipY && b.hipY < b.crotch).toBe(true);
    expect(b.thigh + b.shin).toBeCloseTo(0.96 * (968 - b.crotch), 9);
  });
});

describe('arms', () => {
  it('a reached elbow keeps both bones their length and bends outwards', () => {
    const s: [number, number] = [560, 300];
    for (const [hand, side] of [[[600, 420], 1], [[480, 380], 1], [[440, 420], -1]] as const) {
      const e = reachElbow(s, hand as [number, number], 100, 92, side);
      expect(Math.hypot(e[0] - s[0], e[1] - s[1])).toBeCloseTo(100, 6);
      expect(Math.hypot(e[0] - hand[0], e[1] - hand[1])).toBeCloseTo(92, 6);
      const mid = [(s[0] + hand[0]) / 2, (s[1] + hand[1]) / 2];
      expect((e[0] - mid[0]) * side + 0.35 * (e[1] - mid[1])).toBeGreaterThan(0);
    }
    // Out of reach: the arm stretches towards the target, just short of straight.
    const far = reachElbow(s, [560, 900], 100, 92, 1);
    expect(Math.hypot(far[0] - s[0], far[1] - s[1])).toBeCloseTo(100, 6);
  });

  it('sways: none at phase 0, walk and run swing the arms in opposition, wave only the near arm', () => {
    expect(swayAt('wave', 0)).toEqual([0, 0, 0, 0, 0]);
    const walk = swayAt('walk', 0.25);
    expect(walk[0]).toBeCloseTo(14, 9);
    expect(walk[2]).toBeCloseTo(-14, 9);
    const wave = swayAt('wave', 0.25);
    expect(wave[0]).toBeCloseTo(6, 9);
    expect(wave[2]).toBe(0);
    const cheer = swayAt('cheer', 0.25);
    expect(cheer[0]).toBeCloseTo(cheer[2], 9);
  });

  it('a hanging arm starts at the shoulder and points down to its own side', () => {
    const b = bodyOf(PRESETS.man);
    const [s, e, w] = armJoints(b, { angles: [10, 0], hand: 'relaxed' }, -1, [0, 0]);
    expect(s[0]).toBeCloseTo(500 - b.sw * 0.76, 9);
    expect(e[0]).toBeLessThan(s[0]);
    expect(w[1]).toBeGreaterThan(e[1]);
    expect(Math.hypot(w[0] - e[0], w[1] - e[1])).toBeCloseTo(b.fore, 9);
  });
});

describe('hidden lines', () => {
  it('a nearer hiding shape cuts the farther outline; a non-hiding or farther one does not', () => {
    const back = square(0, 0, 300, 300, 1);
    const cut = visibleRuns([back, square(100, -50, 200, 350, 2)]);
    // The back square's top and bottom edges are split where the nearer one covers them.
    const backRuns = cut.filter((r) => r.points.every(([x]) => x <= 300.01) && r.points.some(([x]) => x < 99));
    expect(backRuns.length).toBeGreaterThanOrEqual(2);
    for (const r of cut) for (const [x, y] of r.points) expect(x > 102 && x < 198 && y > 0 && y < 300 && r !== cut.at(-1)).toBe(false);
    expect(visibleRuns([back, square(100, 100, 200, 200, 2, false)])).toHaveLength(2);
    expect(visibleRuns([square(100, 100, 200, 200, 0), square(0, 0, 300, 300, 1)])).toHaveLength(1);
  });
});

describe('figures', () => {
  it('"cast:doctor" is the standing, neutral doctor facing right; unknown presets are no figure', () => {
    expect(figure('cast:doctor')?.svg).toBe(figure('cast:doctor.stand.neutral.right')?.svg);
    expect(figure('cast:nobody.wave')).toBeNull();
    expect(drawingSvg('cast:nobody.wave')).toBeNull();
    expect(drawingSvg('cast:doctor')).toContain('<polyline');
  });

  it('facing left mirrors the figure about the middle', () => {
    const right = figure('cast:man_suit.point.happy.right')!;
    const left = figure('cast:man_suit.point.happy.left')!;
    const xs = (f: typeof right) => f.polylines.flatMap((r) => r.points.map(([x]) => x));
    expect(Math.max(...xs(right))).toBeCloseTo(1000 - Math.min(...xs(left)), 6);
    // The pointing arm reaches out on the facing side.
    expect(Math.max(...xs(right)) - 500).toBeGreaterThan(500 - Math.min(...xs(right)) + 50);
  });

  it('phase 1 is phase 0; a swaying pose changes between phases; closed eyes draw no pupils', () => {
    expect(figure('cast:woman.wave', 'open', 1)?.svg).toBe(figure('cast:woman.wave', 'open', 0)?.svg);
    expect(figure('cast:woman.wave', 'open', 0.25)?.svg).not.toBe(figure('cast:woman.wave', 'open', 0)?.svg);
    const pupils = (eyes: 'open' | 'closed') => figure('cast:woman', eyes)!.regions.filter(([m]) => m === 'pupil').length;
    expect(pupils('open')).toBe(2);
    expect(pupils('closed')).toBe(0);
  });

  it('figures draw inside the box, through the SVG reader', () => {
    // Every preset standing and pointing, and every pose for the broadest, biggest-haired and smallest figures.
    const cases = [...Object.keys(PRESETS).flatMap((k) => [[k, 'stand'], [k, 'point']]), ...['police', 'woman_curly', 'boy'].flatMap((k) => POSES.map((p) => [k, p]))];
    for (const [key, pose] of cases) {
      const lines = svgPolylines(drawingSvg(`cast:${key}.${pose}.joy.left`));
      expect(lines.length).toBeGreaterThan(10);
      // A jump lifts the body 70 units, so a tall figure's hair may leave the top of the box.
      const top = pose === 'jump' ? -70 : 0;
      for (const l of lines) for (const [x, y] of l.points) expect(x >= 0 && x <= 1000 && y >= top && y <= 1000, `${key}.${pose}`).toBe(true);
    }
  }, 60_000);

  it('regions and fill hints: skin, garment and pupils, inside the box', () => {
    const regions = drawingRegions('cast:doctor.think.thinking.right')!;
    expect(regions.map(([m]) => m)).toEqual(expect.arrayContaining(['skin_3', 'coat_white', 'pupil', 'hair_dark']));
    const hints = drawingFills('cast:doctor.think.thinking.right')!;
    const materials = new Set(hints.map((h) => h[2]));
    for (const m of ['skin_3', 'coat_white', 'pupil']) expect(materials.has(m)).toBe(true);
    for (const [x, y, , flag] of hints as [number, number, string, number][]) expect(x >= 0 && x <= 1000 && y >= 0 && y <= 1000 && flag === 1).toBe(true);
    expect(drawingFills('cast:nobody')).toBeNull();
  }, 30_000);
});

import { describe, expect, it } from 'vitest';
import { buildPack } from '../../../../scripts/stickmanPack.mjs';
import { JOINTS } from './catalogue';
import { type FigureInput, type PixelPose, boneWobble, drawFigure, figureLook, figureSmear, figureTileBounds, headRoomFactor, headShare, projectPose } from './figure';
import { PALETTES, styleNamed } from './looks';
import { MOTION_MANIFEST, MotionPack } from './motionPack';
import { readNpz } from './npz';
import type { Operation } from './operations';
import { TILE_LIMIT, TILE_PIXELS, TileCache } from './tileCache';
import hashes from './fixtures/hashes.json';

const J = (name: (typeof JOINTS)[number]) => JOINTS.indexOf(name);
const pack = new MotionPack(MOTION_MANIFEST, readNpz(buildPack()));
const idle = pack.sample('idle', 0.5).pose;
const paper = PALETTES.paper;

/** A frontal pose, left side at +x: shoulders and hips level, arms hanging. */
function frontal(): Float32Array {
  const p = new Float32Array(54);
  const set = (name: (typeof JOINTS)[number], x: number, y: number, z = 0) => p.set([x, y, z], J(name) * 3);
  set('hips', 0, 0.5); set('chest', 0, 0.72); set('neck', 0, 0.85); set('head', 0, 0.9);
  for (const [side, s] of [['l', 1], ['r', -1]] as const) {
    set(`${side}_shoulder`, 0.1 * s, 0.8); set(`${side}_elbow`, 0.1 * s, 0.66); set(`${side}_hand`, 0.1 * s, 0.54);
    set(`${side}_hip`, 0.06 * s, 0.48); set(`${side}_knee`, 0.06 * s, 0.25); set(`${side}_ankle`, 0.06 * s, 0.03); set(`${side}_toe`, 0.06 * s, 0, -0.05);
  }
  return p;
}

describe('figureLook', () => {
  it.each([
    ['hero', '', ['short', 'none', 'adult']],
    ['a', '', ['bald', 'beard', 'adult']],
    ['a', 'build:child', ['bald', 'beard', 'child']],
    ['', '', ['bun', 'glasses', 'adult']],
    ['hero', 'hair: CURLY ; acc:cap', ['curly', 'cap', 'adult']],
    ['hero', 'acc:tie', ['none', 'tie', 'adult']],
    ['hero', 'hair:mohawk;build:elder', ['short', 'none', 'elder']],
    ['b', 'build:giant', ['spiky', 'cap', 'adult']],
  ])('%j with look %j is %j', (id, text, [hair, accessory, build]) => {
    expect(figureLook(id, text)).toEqual({ hair, accessory, build });
  });

  it.each([
    [{ hair: 'bun', accessory: 'crown' }, 1.66],
    [{ hair: 'short', accessory: 'none' }, 1.07],
    [{ hair: 'none', accessory: 'tie' }, 1],
  ])('head room of %j is %d', (look, factor) => {
    expect(headRoomFactor({ ...look, build: 'adult' })).toBe(factor);
  });
});

describe('projectPose', () => {
  it('refuses a pose of another joint count, naming 18 and the count', () => {
    expect(() => projectPose(new Float32Array(51), { ground: [0, 0], height: 100, facing: 1 })).toThrow('a pose has 18 joints, not 17');
    expect(() => drawFigure([], { style: styleNamed('ink', paper), facing: 1, height: 100, look: figureLook('hero', '') })).toThrow('a pose has 18 joints, not 0');
  });

  it('stands on the ground point, one height tall with the head scale, head and arms proportioned', () => {
    const k = 2.5;
    const H = 200;
    const pose = projectPose(frontal(), { ground: [300, 400], height: H, facing: 1, headScale: k, turn: null, openLimbs: false });
    const T = 0.871 + 0.046 + 2 * 0.065 * k;
    expect(pose[J('l_toe')][1]).toBeCloseTo(400, 3);
    const [nx, ny] = pose[J('neck')];
    const [hx, hy] = pose[J('head')];
    expect(Math.hypot(hx - nx, hy - ny)).toBeCloseTo(((0.046 + 0.065 * k) / T) * H, 3);
    // the forearm was 0.12 long and is now 1.34 times that, in units of the figure's height
    const [ex, ey] = pose[J('l_elbow')];
    const [ax, ay] = pose[J('l_hand')];
    expect(Math.hypot(ax - ex, ay - ey)).toBeCloseTo(((0.12 * 1.34) / T) * H, 2);
    // shoulders pulled in by 0.38 of their distance from the chest
    expect(pose[J('l_shoulder')][0] - 300).toBeCloseTo(((0.1 * 0.62) / T) * H, 2);
  });

  it('opens the limbs to their clearance and mirrors a figure facing left', () => {
    const right = projectPose(frontal(), { ground: [0, 0], height: 100, facing: 1, turn: null });
    const left = projectPose(frontal(), { ground: [0, 0], height: 100, facing: -1, turn: null });
    expect(right[J('l_hand')][0] - right[J('l_shoulder')][0]).toBeGreaterThanOrEqual(14.5 - 1e-3);
    expect(right[J('r_shoulder')][0] - right[J('r_hand')][0]).toBeGreaterThanOrEqual(14.5 - 1e-3);
    // the toe's forward offset counts in the swing's length, so it stops just short of the clearance
    expect(right[J('l_toe')][0] - right[J('l_hip')][0]).toBeGreaterThan(5.9);
    for (let j = 0; j < 18; j++) {
      expect(left[j][0]).toBeCloseTo(-right[j][0], 4);
      expect(left[j][1]).toBeCloseTo(right[j][1], 4);
    }
  });

  it.each([26, -40, 90])('turns the lateral axis to %d° with the x axis', (turn) => {
    const pose = projectPose(frontal(), { ground: [0, 0], height: 1, facing: 1, turn, openLimbs: false });
    const [lx, , lz] = pose[J('l_hip')];
    const [rx, , rz] = pose[J('r_hip')];
    expect((Math.atan2(lz - rz, lx - rx) * 180) / Math.PI).toBeCloseTo(turn, 3);
  });
});

const style = (name: string) => styleNamed(name, paper);
const input = (over: Partial<FigureInput> = {}): FigureInput => ({
  style: style('classic'), facing: 1, height: 300, look: figureLook('hero', ''), expression: 'neutral', faceFill: [255, 255, 255], ...over,
});
const posed = (facing: 1 | -1 = 1, k = 2.5): PixelPose => projectPose(idle, { ground: [200, 400], height: 300, facing, headScale: k });
const sameColour = (a: readonly number[] | null | undefined, b: readonly number[]) => !!a && a.length >= 3 && a[0] === b[0] && a[1] === b[1] && a[2] === b[2] && (a.length === 3 || a[3] === (b[3] ?? 255));
const colourOf = (op: Operation) => ('colour' in op ? op.colour : 'fill' in op ? op.fill : null);

describe('drawFigure', () => {
  /** The closed-eye curves and open eyes of a face: core curves of 10 points other than the mouth, and eye ellipses. */
  const eyes = (ops: Operation[], headY: number, r: number) => ops.filter((op) =>
    (op.kind === 'line' && op.points.length === 10 && op.points[0][1] < headY) ||
    (op.kind === 'ellipse' && op.fill !== null && Math.abs((op.box[1] + op.box[3]) / 2 - (headY - 0.1 * r)) < 1e-6 && op.box[2] - op.box[0] < 0.5 * r));

  it.each([
    ['glasses', false, 2],
    ['glasses', true, 2],
    ['sunglasses', false, 0],
    ['sunglasses', true, 0],
  ])('with %s and blink %s draws %d eyes', (accessory, blink, count) => {
    const pose = posed();
    const r = headShare(2.5) * 300;
    const ops = drawFigure(pose, input({ look: { hair: 'none', accessory, build: 'adult' }, blink }));
    expect(eyes(ops, pose[0][1], r)).toHaveLength(count);
  });

  it('mirrors the face facing left: the near eye and the cap peak lie on the left', () => {
    for (const facing of [1, -1] as const) {
      const pose = posed(facing);
      const headX = pose[0][0];
      const r = headShare(2.5) * 300;
      const ops = drawFigure(pose, input({ facing, look: { hair: 'short', accessory: 'cap', build: 'adult' } }));
      const open = eyes(ops, pose[0][1], r).filter((op) => op.kind === 'ellipse') as Extract<Operation, { kind: 'ellipse' }>[];
      const near = open.reduce((a, b) => (a.box[2] - a.box[0] > b.box[2] - b.box[0] ? a : b));
      expect(Math.sign((near.box[0] + near.box[2]) / 2 - headX)).toBe(facing);
      const peak = ops.find((op) => op.kind === 'polygon' && op.points.length === 4 && op.points.some(([x]) => Math.abs(x - headX) > 1.4 * r));
      expect(peak && peak.kind === 'polygon' && Math.sign(peak.points[1][0] - headX)).toBe(facing);
    }
  });

  it('outlines a figure in its knockout colour, except a style with a halo, whose casing is the halo', () => {
    const knockout = [12, 200, 34];
    const classic = drawFigure(posed(), input({ knockout }));
    // every bone drawn has its outline: one stroke 2.6 strokes wide with round ends; the head and both hands grown by 0.8 of a stroke
    const c = 0.0125 * 1.25 * 300;
    const outline = classic.filter((op) => op.target === 'layer' && sameColour(colourOf(op), knockout));
    const bones = outline.find((op) => op.kind === 'segments');
    expect(bones?.kind === 'segments' && bones.width).toBe(Math.round(2.6 * c));
    const drawn = classic.filter((op) => op.kind === 'line' && op.ends === 'round' && op.target !== 'layer').map((op) => op.kind === 'line' && JSON.stringify(op.points));
    expect(drawn.length).toBeGreaterThan(10);
    expect(bones?.kind === 'segments' && bones.segments.map((segment) => JSON.stringify(segment)).sort()).toEqual(drawn.sort());
    const r = headShare(2.5) * 300;
    const discs = outline.filter((op) => op.kind === 'ellipse').map((op) => op.kind === 'ellipse' && (op.box[2] - op.box[0]) / 2);
    expect(discs).toEqual(expect.arrayContaining([expect.closeTo(r + 0.8 * c, 6), expect.closeTo(0.2625 * r + 0.8 * c, 6)]));
    const neonStyle = style('neon');
    const neon = drawFigure(posed(1, neonStyle.head_scale), input({ style: neonStyle, knockout }));
    expect(neon.some((op) => sameColour(colourOf(op), knockout))).toBe(false);
    expect(neon.some((op) => op.target === 'behind' && sameColour(colourOf(op), neonStyle.halo!))).toBe(true);
    expect(classic.some((op) => op.target === 'behind' && sameColour(colourOf(op), [0, 0, 0, 0]))).toBe(true);
  });

  it.each([
    [0.044, false],
    [0.046, true],
  ])('a smear of %d of the height draws a trail: %s', (share, trail) => {
    const smear = Array.from({ length: 18 }, () => [share * 300, 0] as const);
    const ops = drawFigure(posed(), input({ smear }));
    expect(ops.some((op) => op.kind === 'line' && op.colour.length === 4 && op.colour[3] === 86)).toBe(trail);
  });

  it.each([
    // Only the right hand moves: the forearm's mean is half the hand's move.
    ['a hand moving 0.1 of the height in a frame', 30, 1, true],
    ['the same move kept at 0.4 while blending to idle', 30, 0.4, false],
    ['a hand moving 0.08 of the height', 24, 1, false],
  ])('%s smears the figure: %s', (_name, move, keep, trails) => {
    const now = posed();
    const before = now.map((p, i): [number, number, number] => (i === J('r_hand') ? [p[0] - move, p[1], p[2]] : [...p]));
    const smear = figureSmear(now, before, keep, style('classic'), 300);
    expect(smear !== null).toBe(trails);
    if (smear !== null) {
      expect(smear[J('r_hand')]).toEqual([move * keep, 0]);
      expect(smear[J('head')]).toEqual([0, 0]);
      expect(drawFigure(now, input({ smear })).some((op) => op.kind === 'line' && op.colour.length === 4 && op.colour[3] === 86)).toBe(true);
    }
  });

  it('keeps a hand-drawn bone\'s bow within one 12° step and changes it across one', () => {
    const at = (degrees: number) => boneWobble(5, 6, Math.cos((degrees * Math.PI) / 180), Math.sin((degrees * Math.PI) / 180));
    expect(at(1)).toBe(at(11));
    expect(at(61)).toBe(at(71));
    expect(at(11)).not.toBe(at(13));
    for (const [i, j, dx, dy, h] of hashes.wobble) expect(boneWobble(i, j, dx, dy)).toBe(h);
    for (const degrees of [-170, -30, 0, 45, 100]) {
      expect(at(degrees)).toBeGreaterThanOrEqual(-1);
      expect(at(degrees)).toBeLessThan(1);
    }
  });

  it('composites the behind, core and front layers in that order over the base', () => {
    const ops = drawFigure(posed(), input());
    expect(ops.filter((op) => op.kind === 'composite').map((op) => op.target)).toEqual(['behind', 'core', 'front']);
    for (const op of ops) if ('width' in op && op.width > 0) expect(Number.isInteger(op.width)).toBe(true);
  });
});

describe('figureTileBounds', () => {
  it('grows the joints\' box by the margin, more with a halo and with a smear', () => {
    const pose: PixelPose = Array.from({ length: 18 }, (_, j) => [100 + j, 200 + 10 * j, 0]);
    const classic = style('classic');
    const m = Math.max(0.0125 * 1.25 * 2.6, 2 * headShare(2.5)) * 100;
    expect(figureTileBounds(pose, classic, 100)).toEqual({ x: Math.floor(100 - m), y: Math.floor(200 - m), w: Math.ceil(117 + m) - Math.floor(100 - m), h: Math.ceil(370 + m) - Math.floor(200 - m) });
    const smeared = figureTileBounds(pose, classic, 100, Array.from({ length: 18 }, () => [-90, 3] as const))!;
    const extra = Math.min(90, 50) * 1.1 + 2;
    expect(smeared.x).toBe(Math.floor(100 - m - extra));
    const neon = style('neon');
    expect(figureTileBounds(pose, neon, 100)!.x).toBe(Math.floor(100 - Math.max(0.0125 * 0.9 * 2.6, 2 * headShare(2.4)) * 100 * 3.2));
    expect(figureTileBounds([], classic, 100)).toBeNull();
  });
});

describe('TileCache', () => {
  const tile = (width: number, height: number) => ({ width, height });

  it('keeping the 97th tile empties the cache first', () => {
    const released: unknown[] = [];
    const cache = new TileCache<{ width: number; height: number }>((t) => released.push(t));
    for (let i = 0; i < TILE_LIMIT; i++) cache.keep(`k${i}`, tile(10, 10));
    expect([cache.size, released.length]).toEqual([96, 0]);
    cache.keep('k96', tile(10, 10));
    expect([cache.size, released.length, cache.get('k0'), cache.get('k96')]).toEqual([1, 96, undefined, tile(10, 10)]);
  });

  it('a tile that would pass the pixel limit empties the cache first', () => {
    let released = 0;
    const cache = new TileCache<{ width: number; height: number }>(() => released++);
    cache.keep('a', tile(3840, 1080));
    cache.keep('b', tile(3840, 1080));
    expect([cache.pixelCount, released]).toEqual([TILE_PIXELS, 0]);
    cache.keep('c', tile(1, 1));
    expect([cache.size, cache.pixelCount, released]).toEqual([1, 1, 2]);
  });
});

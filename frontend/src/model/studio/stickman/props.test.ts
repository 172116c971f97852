import { describe, expect, it } from 'vitest';
import { JOINTS } from './catalogue';
import type { PixelPose } from './figure';
import { PALETTES } from './looks';
import { luma } from './operations';
import { propDrawing } from './propDrawings';
import { type PlaceOptions, attachProps, localPaper, placeInSlot, placeProp, propColour } from './props';
import type { Prop, Scene } from './scene';
import type { Beat } from './staging';

const beat = (over: Partial<Beat> = {}): Beat => ({
  character_id: 'hero', action: 'idle', start: 0, end: 4, x: 0.5, y: 0.82, scale: 0.62, facing: 'right', variant: 0,
  expression: 'neutral', gesture: '', word_index: -1, situation: '', marks: [], look: '', ...over,
});
const prop = (name: string, over: Partial<Prop> = {}): Prop => ({ name, x: 0.5, y: 0.8, scale: 0.2, attach: '', owner: '', carried: false, ...over });
const scene = (characters: Beat[], props: Prop[], background = 'street'): Scene => ({
  index: 0, narration: '', duration_seconds: 4, background, camera: 'static', caption: '', characters, props, crowds: [], location: '',
});
const TRAVELS = new Set(['walk', 'run', 'carry_on_head', 'carry']);
const attach = (s: Scene) => attachProps(s, { drawing: propDrawing, travels: (a) => TRAVELS.has(a), outdoorGround: s.background !== 'room' });
const slots = (s: Scene) => s.props.map((p) => [p.name, p.attach, p.owner, p.carried]);

describe('attachProps', () => {
  it.each([
    ['walk', ['r_hand', 'l_hand', '']],
    ['idle', ['r_hand', 'l_hand', 'beside']],
    ['salute', ['l_hand', 'beside', 'beside']],
  ])('three phones with one %s character go to %j', (action, wanted) => {
    const out = attach(scene([beat({ action })], [prop('phone'), prop('phone'), prop('phone')]));
    expect(out.props.map((p) => p.attach)).toEqual(wanted);
    expect(out.props.map((p) => p.carried)).toEqual(wanted.map((w) => w !== ''));
  });

  it('gives a prop to the character nearest its x, by median x, and leaves sky and ground props free', () => {
    const characters = [beat({ character_id: 'a', x: 0.2 }), beat({ character_id: 'a', x: 0.3 }), beat({ character_id: 'b', x: 0.8 })];
    const out = attach(scene(characters, [prop('book', { x: 0.7 }), prop('star'), prop('chair', { x: 0.2 }), prop('map', { x: 0.2 })]));
    expect(slots(out)).toEqual([['book', 'r_hand', 'b', true], ['star', '', '', false], ['chair', '', '', false], ['map', 'r_hand', 'a', true]]);
  });

  it.each([
    [beat({ situation: 'sleep', action: 'lie_down' }), 'beside_bed'],
    [beat({ action: 'lie_down' }), 'beside'],
    [beat({ situation: 'sit_at_desk', action: 'sit' }), 'desk_top'],
    [beat({ action: 'carry_on_head' }), 'head_top'],
  ])('a held prop goes to the slot of the figure\'s state', (b, slot) => {
    expect(attach(scene([b], [prop('book')])).props[0].attach).toBe(slot);
  });

  it('a character carrying on its head without a head prop gets a box there', () => {
    const out = attach(scene([beat({ action: 'carry_on_head', x: 0.3 })], []));
    expect(out.props).toEqual([{ name: 'box', x: 0.3, y: 0.5, scale: 0.2, attach: 'head_top', owner: 'hero', carried: true }]);
  });
});

const options = (over: Partial<PlaceOptions> = {}): PlaceOptions => ({
  width: 1080, height: 1920, offset: [0, 0], groundY: 0.82, subjectScale: 0.5, ceiling: 0, bands: [], maySkip: false,
  subjectBand: [0.4, 0.6], subjectHead: [0.5, 0.4, 0.03], drawing: null, ...over,
});

describe('placeProp', () => {
  it('moves a chair asked at the only figure\'s x to the least covered candidate, the nearest of those', () => {
    const chair = propDrawing('chair');
    const placed = placeProp(prop('chair', { x: 0.5, scale: 0.16 }), options({ drawing: chair, bands: [[0.38, 0.62]] }))!;
    const d = 0.16;
    const h = (0.5 * d * 0.75 * 1920) / 1080;
    // candidates x, h, 1 − h, 0.38 − h − 0.02, 0.62 + h + 0.02: all but x uncovered, the band's two sides equally near
    expect(placed.base[0] / 1080).toBeCloseTo(0.38 - h - 0.02, 9);
    expect(placed.base[1]).toBeCloseTo(0.82 * 1920, 9);
    expect(placed.height).toBeCloseTo(d * 1920, 9);
  });

  it('skips a prop behind figures that may be skipped when every place is covered', () => {
    const tree = propDrawing('tree');
    const bands: [number, number][] = [[0, 0.34], [0.33, 0.67], [0.66, 1]];
    expect(placeProp(prop('tree', { scale: 0.5 }), options({ drawing: tree, bands, maySkip: true }))).toBeNull();
    expect(placeProp(prop('tree', { scale: 0.5 }), options({ drawing: tree, bands, maySkip: false }))).not.toBeNull();
  });

  it.each([
    ['held', 'phone', 0.82 - 0.52 * 0.5],
    ['wall', 'clock', 0.82 - 0.88 * 0.5],
  ])('a %s prop stands at the subject\'s hands or wall height, half its height lower', (_, name, y) => {
    const drawing = propDrawing(name)!;
    const placed = placeProp(prop(name, { scale: drawing.human_scale * 0.5, x: 0.1 }), options({ drawing }))!;
    expect(placed.base[1] / 1920).toBeCloseTo(y + (drawing.human_scale * 0.5) / 2, 9);
  });

  it('floats a prop above the head when it fits under the top, else beside the head', () => {
    const drawing = propDrawing('lightbulb')!;
    const d = 0.1;
    const above = placeProp(prop('lightbulb', { scale: d, x: 0.9 }), options({ drawing, subjectScale: 0.3 }))!;
    expect(above.base[1] / 1920).toBeCloseTo(0.4 - 1.3 * 0.03 - 0.015, 9);
    expect(above.base[0] / 1080).toBeCloseTo(0.5 + (0.6 * 0.03 * 1920) / 1080, 9);
    const beside = placeProp(prop('lightbulb', { scale: d, x: 0.9 }), options({ drawing, subjectScale: 0.3, subjectHead: [0.5, 0.12, 0.03] }))!;
    const h = (0.5 * d * drawing.aspect * 1920) / 1080;
    expect(beside.base[0] / 1080).toBeCloseTo(0.5 + (0.03 * 1920) / 1080 + h + 0.015, 9);
    expect(beside.base[1] / 1920).toBeCloseTo(Math.max(0.12 + d / 2, 0.03 + d), 9);
  });
});

/** A pose whose joints all stand at one point, with hips, head and hands set. */
function pose(hips: [number, number], head: [number, number], lHand: [number, number], rHand: [number, number]): PixelPose {
  const p: PixelPose = JOINTS.map(() => [hips[0], hips[1], 0]);
  p[0] = [head[0], head[1], 0];
  p[6] = [lHand[0], lHand[1], 0];
  p[9] = [rHand[0], rHand[1], 0];
  return p;
}

describe('placeInSlot', () => {
  const H = 400;
  const seated = pose([500, 700], [520, 420], [560, 640], [580, 650]);
  const slot = (name: string, attach: string, facing: 1 | -1, over: object = {}) =>
    placeInSlot(prop(name, { attach, carried: true }), { pose: seated, feetY: 900, floorY: 910, height: H, facing, frameWidth: 1080, headRadius: 30, slotIndex: 0, drawing: propDrawing(name), ...over });

  it.each([
    ['chair', 'seat', 1, [500 + 0.05 * H, 900], Math.min(0.75 * H, Math.max(0.3 * H, 200 / 0.46)), false],
    ['chair', 'seat', -1, [500 - 0.05 * H, 900], Math.min(0.75 * H, Math.max(0.3 * H, 200 / 0.46)), true],
    ['bed', 'bed', -1, [500 - 0.1 * H, 910], 0.42 * H, true],
    ['desk', 'desk', 1, [500 + 0.28 * H, 900], Math.min(0.8 * H, (200 + 0.08 * H) / 0.62), false],
    ['box', 'head_top', 1, [520, 420 - 0.98 * 30], 0.26 * H, false],
    ['phone', 'r_hand', 1, [580, 650 + 0.05 * H], 0.1 * H, false],
    ['book', 'hands', 1, [570, 645 + 0.33 * 0.17 * H], 0.17 * H, false],
  ])('%s at %s facing %d stands at %j, %d high, mirrored %s', (name, attach, facing, base, height, mirror) => {
    const out = slot(name, attach, facing as 1 | -1)!;
    expect(out.base[0]).toBeCloseTo(base[0], 9);
    expect(out.base[1]).toBeCloseTo(base[1], 9);
    expect(out.height).toBeCloseTo(height, 9);
    expect(out.mirror).toBe(mirror);
  });

  it('keeps the desk inside the edge it faces and a carried laptop on its top', () => {
    const nearEdge = pose([820, 700], [830, 420], [860, 640], [870, 650]);
    const r = Math.min(0.8 * H, (200 + 0.08 * H) / 0.62);
    const desk = placeInSlot(prop('desk', { attach: 'desk' }), { pose: nearEdge, feetY: 900, floorY: 910, height: H, facing: 1, frameWidth: 1080, headRadius: 30, slotIndex: 0, drawing: propDrawing('desk') })!;
    // the desk's own aspect (1) sets its half width; pulled back from 820 + 0.28 H but not nearer than 820 + 0.12 H
    expect(desk.base[0]).toBeCloseTo(1080 * 0.98 - r / 2, 9);
    const atEdge = pose([1000, 700], [1010, 420], [1040, 640], [1050, 650]);
    const pinned = placeInSlot(prop('desk', { attach: 'desk' }), { pose: atEdge, feetY: 900, floorY: 910, height: H, facing: 1, frameWidth: 1080, headRadius: 30, slotIndex: 0, drawing: propDrawing('desk') })!;
    expect(pinned.base[0]).toBeCloseTo(1000 + 0.12 * H, 9);
    const laptop = placeInSlot(prop('laptop', { attach: 'desk_top', carried: true }), { pose: seated, feetY: 900, floorY: 910, height: H, facing: 1, frameWidth: 1080, headRadius: 30, slotIndex: 1, drawing: propDrawing('laptop'), deskDrawing: propDrawing('desk') })!;
    expect(laptop.base[0]).toBeCloseTo(500 + 0.28 * H + Math.min(0.4 * r, 0.26 * H), 9);
    expect(laptop.base[1]).toBeCloseTo(900 - 0.62 * r, 9);
    expect(laptop.height).toBeCloseTo(0.13 * H, 9);
  });

  it('drops a tall prop in the hand below a head it would cover', () => {
    const handUp = pose([500, 700], [500, 420], [560, 640], [505, 430]);
    const out = placeInSlot(prop('broom', { attach: 'r_hand', carried: true }), { pose: handUp, feetY: 900, floorY: 910, height: H, facing: 1, frameWidth: 1080, headRadius: 30, slotIndex: 0, drawing: propDrawing('broom') })!;
    expect(out.base[1]).toBeCloseTo(420 + 1.12 * 30 + out.height, 9);
  });
});

describe('propColour', () => {
  it('keeps the prop colour without character colours or for structures, and gives icons the first character colour', () => {
    expect(propColour(PALETTES.mono_dark, propDrawing('chair'))).toEqual(PALETTES.mono_dark.prop);
    expect(propColour(PALETTES.sunset, propDrawing('wall'))).toEqual(PALETTES.sunset.prop);
    expect(propColour(PALETTES.sunset, propDrawing('heart'))).toEqual(PALETTES.sunset.characters[0]);
  });

  it.each(['chair', 'tree', 'phone', 'car', 'book'])('turns %s towards its family\'s hue and keeps the luma', (name) => {
    const palette = PALETTES.forest;
    const out = propColour(palette, propDrawing(name));
    expect(out).not.toEqual(palette.prop);
    expect(Math.abs(luma(out) - luma(palette.prop))).toBeLessThan(1.5);
    for (const c of out) expect(Number.isInteger(c) && c >= 0 && c <= 255).toBe(true);
  });
});

describe('localPaper', () => {
  /** 40 × 40 pixels: red on the left half, blue on the right. */
  const image = { width: 40, height: 40, data: Uint8ClampedArray.from({ length: 40 * 40 * 4 }, (_, i) => {
    const x = (i >> 2) % 40;
    return [x < 20 ? 200 : 10, 0, x < 20 ? 10 : 200, 255][i & 3];
  }) };

  it.each([
    [[10, 30], 10, [200, 0, 10]],
    [[30, 30], 10, [10, 0, 200]],
    [[20, 30], 12, [105, 0, 105]],
    [[0.5, 40], 1, [200, 0, 10]],
  ])('at %j, %d high, the paper is %j', (base, height, colour) => {
    expect(localPaper(image, base as [number, number], height)).toEqual(colour);
  });

  it('is the per-channel median of the sampled pixels, odd and even counts alike', () => {
    let seed = 7;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2 ** 31) % 256;
    const noisy = { width: 33, height: 29, data: Uint8ClampedArray.from({ length: 33 * 29 * 4 }, random) };
    const sorted = (xs: number[]) => [...xs].sort((a, b) => a - b);
    for (const [base, height] of [[[16, 28], 20], [[16, 28], 18], [[5, 20], 9]] as const) {
      const s = Math.max(4, 0.5 * height);
      const picked: number[][] = [[], [], []];
      for (let y = Math.max(0, Math.trunc(base[1] - height)); y < Math.trunc(base[1]); y += 3) {
        for (let x = Math.max(0, Math.trunc(base[0] - s)); x < Math.min(33, Math.trunc(base[0] + s)); x += 3) {
          for (let c = 0; c < 3; c++) picked[c].push(noisy.data[(y * 33 + x) * 4 + c]);
        }
      }
      const expected = picked.map((xs) => {
        const v = sorted(xs);
        return v.length % 2 ? v[(v.length - 1) / 2] : Math.trunc((v[v.length / 2 - 1] + v[v.length / 2]) / 2);
      });
      expect(localPaper(noisy, base as unknown as [number, number], height)).toEqual(expected);
    }
  });
});

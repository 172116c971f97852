// The Stickman backdrop: the scene plan made once per clip (ground line, main figure, bands the figures
// occupy, which props stand behind the figures and which in front) and the backdrop drawn as
// operations: sky, ground, scenery of the background, a furnished room, sun and moon.
import { pyRound } from '../../py';
import { headShare } from './figure';
import type { FigureStyle, Palette, Rgb } from './looks';
import { type Box, type Colour, type Operation, type Point, WHITE, disc, luma, mix } from './operations';
import { type AttachOptions, SKY_PROPS, attachProps, placeProp } from './props';
import type { Prop, Scene } from './scene';
import type { Beat } from './staging';

/** Building and tree variety. */
export const S = [7, 13, 5, 17, 9, 11, 3, 15, 8, 12, 6, 14, 10, 4];

export const PLAIN = new Set(['paper', 'plain', 'gradient', 'void']);

const FURNITURE_ROWS: [string[], string[]][] = [
  [['class', 'school', 'lesson', 'teacher', 'lecture', 'college', 'university', 'exam', 'tuition'], ['board', 'window']],
  [['kitchen', 'cook', 'dinner', 'breakfast', 'lunch', 'dining'], ['cabinets', 'window']],
  [['shop', 'store', 'market', 'cafe', 'café', 'restaurant', 'bakery', 'diner', 'bar', 'dhaba', 'stall'], ['shelves', 'shop_window']],
  [['office', 'work', 'desk', 'meeting', 'boss', 'company', 'cubicle', 'startup', 'bank', 'agency', 'studio', 'court'], ['blinds', 'board', 'plant']],
  [['bedroom', 'bed', 'sleep', 'dorm', 'hostel'], ['curtains', 'picture', 'lamp']],
  [['library', 'bookshop', 'bookstore', 'study'], ['shelves', 'window']],
  [['hospital', 'clinic', 'doctor', 'ward', 'nurse'], ['blinds', 'cross']],
  [['living', 'home', 'house', 'sofa', 'couch', 'family', 'apartment', 'flat', 'lounge'], ['curtains', 'picture', 'lamp', 'plant']],
];

const NIGHT_WORDS = ['night', 'dark', 'midnight', 'evening', 'late', '3 a.m', '2 a.m', 'rat ', 'رات', 'شب'];

const padded = (location: string) => ` ${location.toLowerCase()} `;

/** The furniture of a room: the first row one of whose words the location holds. */
export function roomFurniture(location: string): string[] {
  const text = padded(location);
  return FURNITURE_ROWS.find(([words]) => words.some((w) => text.includes(w)))?.[1] ?? ['window', 'picture'];
}

export function isNight(location: string, palette: Palette): boolean {
  const text = padded(location);
  return NIGHT_WORDS.some((w) => text.includes(w)) || luma(palette.sky_top) < 110;
}

/** Sky and ground close enough in brightness that scenery is drawn as outlines. */
export function isFlat(palette: Palette): boolean {
  const g = luma(palette.ground);
  return Math.abs(luma(palette.sky_top) - g) <= 18 && Math.abs(luma(palette.sky_bottom) - g) <= 18;
}

export const hasGround = (background: string) => !PLAIN.has(background);

// ---- the plan

export type Band = [number, number];

export interface ScenePlan {
  /** The scene with its carried props given a slot and an owner. */
  scene: Scene;
  canvas: [number, number];
  offset: Point;
  groundY: number;
  horizon: number;
  subjectScale: number;
  subjectBand: Band;
  subjectHead: [number, number, number];
  inkPx: number;
  zoomBudget: number;
  ceiling: number;
  bands: Band[];
  coreBands: Band[];
  spotlight: boolean;
  backdropProps: { prop: Prop; maySkip: boolean }[];
  foregroundProps: Prop[];
  pivot: Point;
  hasGround: boolean;
}

export interface PlanOptions extends Omit<AttachOptions, 'outdoorGround'> {
  style: FigureStyle;
  /** The title's bottom as a fraction of the height, or null when no title is drawn. */
  titleBottom: number | null;
  layout: { floor: number };
  zoomBudget: number;
  /** `place_figure` under the zoom budget, before the camera: [x, feet y, height share]. */
  placeFigure: (beat: Beat) => [number, number, number];
  /** The figures active at a time, placed and spaced: [x, height share] each. */
  spacedAt: (seconds: number) => [number, number][];
}

export function planBackdrop(scene: Scene, palette: Palette, width: number, height: number, options: PlanOptions): ScenePlan {
  const canvas: [number, number] = [Math.trunc(1.22 * width), Math.trunc(1.22 * height)];
  const offset: Point = [(canvas[0] - width) / 2, (canvas[1] - height) / 2];
  let largest: Beat | null = null;
  for (const beat of scene.characters) if (!largest || beat.scale > largest.scale) largest = beat;
  const [sx, feetY, share] = largest ? options.placeFigure(largest) : [0.5, 0.86, 0];
  const groundY = largest ? 0.82 + (feetY - 0.86) : 0.82;
  const half = (0.5 * share * height) / width;
  const headR = headShare(options.style.head_scale) * share;
  const floor = options.layout.floor;
  const ceiling = options.titleBottom === null ? 0 : floor - (floor - options.titleBottom) / options.zoomBudget;
  const bands: Band[] = [];
  const coreBands: Band[] = [];
  if (scene.characters.length) {
    for (const at of [0.05, 0.5, 0.95]) {
      for (const [x, c] of options.spacedAt(at * scene.duration_seconds)) {
        const h = (0.26 * c * height) / width;
        bands.push([x - h, x + h]);
        coreBands.push([x - 0.7 * h, x + 0.7 * h]);
      }
    }
  }
  const ground = hasGround(scene.background);
  const attached = attachProps(scene, { drawing: options.drawing, travels: options.travels, outdoorGround: ground && scene.background !== 'room' });
  const subjectBand: Band = [sx - half, sx + half];
  const subjectHead: [number, number, number] = [sx, feetY - share + headR, headR];
  const backdropProps: ScenePlan['backdropProps'] = [];
  const foregroundProps: Prop[] = [];
  for (const prop of attached.props) {
    if (prop.attach) continue;
    const drawing = options.drawing(prop.name);
    if (!drawing) continue;
    if (drawing.behind) {
      backdropProps.push({ prop, maySkip: true });
      continue;
    }
    if (drawing.rest === 'ground' && !SKY_PROPS.has(prop.name)) {
      const placed = placeProp(prop, { width, height, offset: [0, 0], groundY, subjectScale: share, ceiling, bands, maySkip: false, subjectBand, subjectHead, drawing });
      if (placed) {
        const x = placed.base[0] / width;
        const h = (0.5 * (placed.height / height) * drawing.aspect * height) / width;
        if (bands.some(([a, b]) => Math.max(0, Math.min(x + h, b) - Math.max(x - h, a)) > 0.15 * (b - a))) {
          backdropProps.push({ prop, maySkip: false });
          continue;
        }
      }
    }
    foregroundProps.push(prop);
  }
  const moving = scene.camera === 'push_in' || scene.camera === 'pull_out';
  return {
    scene: attached,
    canvas,
    offset,
    groundY,
    horizon: Math.floor((canvas[1] - height) / 2) + Math.trunc(height * groundY),
    subjectScale: share,
    subjectBand,
    subjectHead,
    inkPx: Math.max(1.5, 0.0125 * options.style.stroke_scale * (share || 0.6) * height * 0.82),
    zoomBudget: options.zoomBudget,
    ceiling,
    bands,
    coreBands,
    spotlight: (scene.background === 'paper' || scene.background === 'plain') && scene.characters.length > 0 && luma(palette.sky_top) >= 140,
    backdropProps,
    foregroundProps,
    pivot: [moving && largest ? Math.min(0.85, Math.max(0.15, sx)) : 0.5, Math.min(groundY + 0.04, floor)],
    hasGround: ground,
  };
}

// ---- painting

interface Look {
  palette: Palette;
  flat: boolean;
  /** Scenery line width. */
  l: number;
}

const T_OF = { far: 1, middle: 0.55, near: 0.15 } as const;
type Depth = keyof typeof T_OF;

const lineColour = (p: Palette, t: number) => mix(p.prop, p.sky_top, 0.18 + 0.5 * t);
const layerColour = (p: Palette, t: number) => mix(p.ground, p.sky_bottom, 0.25 + 0.62 * t);

function shape(look: Look, points: Point[], depth: Depth, stroke = false): Operation[] {
  const t = T_OF[depth];
  if (!look.flat) return [{ kind: 'polygon', points, fill: layerColour(look.palette, t), outline: null, width: 0 }];
  const ops: Operation[] = [{ kind: 'polygon', points, fill: look.palette.sky_top, outline: stroke ? null : lineColour(look.palette, t), width: stroke ? 0 : look.l }];
  if (stroke) ops.push({ kind: 'line', points: points.slice(1, -1), colour: lineColour(look.palette, t), width: look.l, joint: 'curve' });
  return ops;
}

function ridgePoints(points: [number, number][], height: number, W: number, n: number, eased: boolean): Point[] {
  const top: Point[] = [];
  points.forEach(([x, y], i) => {
    if (eased && i > 0) {
      const [px, py] = points[i - 1];
      for (let k = 1; k <= 9; k++) {
        const u = k / 10;
        const e = (1 - Math.cos(Math.PI * u)) / 2;
        top.push([(px + (x - px) * u) * W, n - (py + (y - py) * e) * height]);
      }
    }
    top.push([x * W, n - y * height]);
  });
  return [[-0.05 * W, n], ...top, [1.05 * W, n]];
}

const ridge = (look: Look, W: number, n: number, points: [number, number][], height: number, depth: Depth, eased: boolean) =>
  shape(look, ridgePoints(points, height, W, n, eased), depth, true);

function sunOrMoon(look: Look, x: number, y: number, r: number): Operation[] {
  const p = look.palette;
  if (look.flat) return [{ kind: 'ellipse', box: [x - r, y - r, x + r, y + r], fill: null, outline: mix(p.accent, p.sky_top, 0.2), width: look.l }];
  if (luma(p.sky_top) < 110) {
    const moon = mix(p.sky_top, WHITE, 0.8);
    return [disc(x, y, 1.6 * r, mix(p.sky_top, moon, 0.12)), disc(x, y, r, moon), disc(x + 0.42 * r, y - 0.147 * r, r, mix(p.sky_top, p.sky_bottom, 0.3))];
  }
  const sun = mix(mix(p.sky_bottom, [255, 232, 150], 0.72), WHITE, 0.25);
  return [disc(x, y, 1.7 * r, mix(p.sky_bottom, sun, 0.35)), disc(x, y, r, sun)];
}

function buildings(look: Look, W: number, n: number, rows: [number, number, number, Depth][]): Operation[] {
  const ops: Operation[] = [];
  const p = look.palette;
  rows.forEach(([hf, wf, start, depth], row) => {
    const last = row === rows.length - 1;
    let x = -0.04 * W;
    for (let k = 0; k < 42 && x <= W; k++) {
      const q = S[(k + start) % 14];
      const bw = W * (wf + (q % 5) * 0.01);
      const bh = n * (0.08 + ((q % 7) * hf) / 7);
      const box: Box = [x, n - bh, x + bw, n];
      ops.push(look.flat
        ? { kind: 'rectangle', box, fill: p.sky_top, outline: lineColour(p, T_OF[depth]), width: look.l }
        : { kind: 'rectangle', box, fill: layerColour(p, T_OF[depth]), outline: null, width: 0 });
      if (last) {
        const m = Math.max(3, Math.trunc(0.011 * W));
        const margin = Math.max(2, 0.16 * bw);
        const glass = look.flat ? mix(lineColour(p, T_OF.middle), p.sky_top, 0.35) : mix(p.caption, p.ground, 0.35);
        for (let i = 0, wx = x + margin; wx + 0.6 * m <= x + bw - margin; i++, wx += 2 * m) {
          for (let j = 0, wy = n - bh + margin; wy + 0.6 * m <= n - margin; j++, wy += 2 * m) {
            if ((5 * k + 7 * i + 3 * j) % 5 < 2) ops.push({ kind: 'rectangle', box: [wx, wy, wx + 0.6 * m, wy + 0.6 * m], fill: glass, outline: null, width: 0 });
          }
        }
      }
      x += bw + 0.01 * W;
    }
  });
  return ops;
}

function tree(look: Look, x: number, base: number, r: number, round: boolean, depth: Depth): Operation[] {
  const p = look.palette;
  const colour = look.flat ? p.sky_top : layerColour(p, T_OF[depth]);
  const outline = look.flat ? lineColour(p, T_OF[depth]) : null;
  const trunk = look.flat ? p.sky_top : mix(colour, p.ground, 0.45);
  const half = Math.max(1, 0.07 * r);
  const crownBottom = base - 0.32 * r;
  const ops: Operation[] = [{ kind: 'rectangle', box: [x - half, crownBottom, x + half, base], fill: trunk, outline, width: outline ? look.l : 0 }];
  if (round) {
    const q = 0.24 * r;
    const b = crownBottom - 0.75 * q;
    for (const [cx, cy, cr] of [[x - 0.55 * q, b, 0.9 * q], [x + 0.55 * q, b, 0.9 * q], [x, b - 0.45 * q, q]]) {
      ops.push({ kind: 'ellipse', box: [cx - cr, cy - cr, cx + cr, cy + cr], fill: colour, outline, width: outline ? look.l : 0 });
    }
  } else {
    for (let i = 0; i < 3; i++) {
      const apex = base - r * (1 - 0.2 * i);
      const line = crownBottom + 0.1 * r - 0.12 * r * i;
      const hw = 0.24 * r * (0.65 + 0.2 * i);
      ops.push({ kind: 'polygon', points: [[x, apex], [x + hw, line], [x - hw, line]], fill: colour, outline, width: outline ? look.l : 0 });
    }
  }
  return ops;
}

/** The ridge's height at x (pixels) along its straight edges. */
function ridgeYAt(points: Point[], x: number): number {
  for (let i = 1; i < points.length; i++) {
    const [x0, y0] = points[i - 1];
    const [x1, y1] = points[i];
    if (x >= x0 && x <= x1 && x1 > x0) return y0 + ((y1 - y0) * (x - x0)) / (x1 - x0);
  }
  return points[points.length - 1][1];
}

function scenery(background: string, look: Look, W: number, n: number): Operation[] {
  const p = look.palette;
  switch (background) {
    case 'city':
      return buildings(look, W, n, [[0.34, 0.075, 3, 'far'], [0.26, 0.055, 7, 'middle']]);
    case 'street':
      return buildings(look, W, n, [[0.28, 0.062, 5, 'middle']]);
    case 'hills':
      return [
        ...ridge(look, W, n, [[0, 0.5], [0.3, 0.9], [0.62, 0.45], [1, 0.8]], 0.3 * n, 'far', true),
        ...ridge(look, W, n, [[0, 0.7], [0.38, 0.35], [0.72, 0.85], [1, 0.5]], 0.22 * n, 'middle', true),
        ...ridge(look, W, n, [[0, 0.4], [0.45, 0.8], [1, 0.35]], 0.13 * n, 'near', true),
      ];
    case 'mountains': {
      const far: [number, number][] = [[0.06, 0.55], [0.2, 0.95], [0.34, 0.45], [0.5, 0.8], [0.66, 0.35], [0.82, 0.9], [0.95, 0.5]];
      const farPoints = ridgePoints(far, 0.52 * n, W, n, false);
      const ops = ridge(look, W, n, far, 0.52 * n, 'far', false);
      const d = 0.052 * n;
      const snow = mix(layerColour(p, T_OF.far), WHITE, 0.72);
      for (const peak of [0.2, 0.5, 0.82]) {
        const px = peak * W;
        const py = ridgeYAt(farPoints, px);
        const left: Point = [px - d, ridgeYAt(farPoints, px - d)];
        const right: Point = [px + d, ridgeYAt(farPoints, px + d)];
        if (look.flat) {
          const y = Math.max(left[1], right[1]);
          ops.push({ kind: 'line', points: [[px - d / 2, y], [px - d / 4, y - 0.25 * d], [px, y], [px + d / 4, y - 0.25 * d], [px + d / 2, y]], colour: lineColour(p, T_OF.far), width: look.l, joint: 'mitre' });
        } else ops.push({ kind: 'polygon', points: [[px, py], right, left], fill: snow, outline: null, width: 0 });
      }
      ops.push(...ridge(look, W, n, [[0, 0.4], [0.15, 0.8], [0.3, 0.3], [0.48, 0.7], [0.7, 0.35], [0.88, 0.75], [1, 0.4]], 0.36 * n, 'middle', false));
      return ops;
    }
    case 'forest': {
      const ops: Operation[] = [];
      ([[0.34, 11, 'far'], [0.27, 9, 'middle'], [0.22, 7, 'near']] as [number, number, Depth][]).forEach(([share, count, depth], row) => {
        for (let k = 0; k <= count; k++) {
          const q = S[(k + 3 * row) % 14];
          const x = (W * (k + 0.5 * (row % 2))) / count + 0.006 * W * (q % 5);
          ops.push(...tree(look, x, n, share * n * (0.78 + (q % 6) * 0.05), depth === 'near', depth));
        }
      });
      return ops;
    }
    case 'desert':
      return [
        ...sunOrMoon(look, 0.76 * W, 0.3 * n, 0.065 * n),
        ...ridge(look, W, n, [[0, 0.6], [0.35, 1], [0.7, 0.5], [1, 0.85]], 0.16 * n, 'middle', true),
        ...ridge(look, W, n, [[0, 0.9], [0.5, 0.4], [1, 0.75]], 0.1 * n, 'near', true),
      ];
    case 'beach': {
      if (look.flat) {
        const colour = lineColour(p, T_OF.middle);
        const ops: Operation[] = [{ kind: 'line', points: [[0, 0.86 * n], [W, 0.86 * n]], colour, width: look.l, joint: 'mitre' }];
        const i = Math.max(8, Math.floor(W / 14));
        for (const [row, shift] of [[0.9, 0], [0.96, 0.5]]) {
          for (let x = -shift * i; x < W; x += i) ops.push({ kind: 'arc', box: [x, row * n - i / 4, x + i, row * n + i / 4], start: 200, end: 340, colour, width: look.l });
        }
        return ops;
      }
      const sea = mix(p.sky_bottom, p.prop, 0.65);
      return [
        { kind: 'rectangle', box: [0, 0.86 * n, W - 1, n], fill: sea, outline: null, width: 0 },
        { kind: 'rectangle', box: [0, n - 0.022 * n, W - 1, n], fill: mix(sea, WHITE, 0.55), outline: null, width: 0 },
      ];
    }
    case 'night': {
      const ops: Operation[] = [];
      const star = mix(p.sky_top, WHITE, 0.85);
      const rows = Math.max(1, Math.trunc(0.8 * n));
      for (let k = 1; k <= 139; k++) {
        let r = Math.imul(k, 2654435761) >>> 0;
        r = (r ^ (r >>> 15)) >>> 0;
        r = Math.imul(r, 2246822519) >>> 0;
        let a = ((r >>> 13) ^ (k * 40503)) >>> 0;
        a = Math.imul(a, 3266489917) >>> 0;
        const size = (r >>> 21) % 4 === 0 ? 2 : 1;
        const x = r % W;
        const y = (a >>> 7) % rows;
        ops.push({ kind: 'rectangle', box: [x, y, x + size - 1, y + size - 1], fill: star, outline: null, width: 0 });
      }
      ops.push(...ridge(look, W, n, [[0.1, 0.6], [0.3, 0.95], [0.55, 0.4], [0.78, 0.85], [1, 0.5]], 0.22 * n, 'middle', false));
      return ops;
    }
    default:
      return [];
  }
}

export interface BackdropOptions {
  horizon?: number;
  location?: string;
}

export function paintBackdrop(background: string, palette: Palette, W: number, H: number, options: BackdropOptions = {}): Operation[] {
  const p = palette;
  if (background === 'paper' || background === 'plain') return [{ kind: 'fill', colour: p.sky_top }];
  const ops: Operation[] = [{ kind: 'gradient', top: p.sky_top, bottom: p.sky_bottom }];
  if (background === 'gradient' || background === 'void') return ops;
  const s = Math.min(H, Math.max(0, options.horizon ?? Math.trunc(0.82 * H)));
  const c = Math.max(2, Math.floor(H / 400));
  const look: Look = { palette: p, flat: isFlat(p), l: Math.max(2, pyRound(W / 260)) };
  const location = options.location ?? '';
  const night = isNight(location, p);
  ops.push(...scenery(background, look, W, s));
  if (background === 'cliff') {
    const e = Math.trunc(0.66 * W);
    ops.push(
      { kind: 'rectangle', box: [0, s, e, H - 1], fill: p.ground, outline: null, width: 0 },
      { kind: 'line', points: [[0, s], [e, s], [e, H]], colour: p.figure, width: c, joint: 'mitre' },
    );
  } else {
    ops.push(
      { kind: 'rectangle', box: [0, s, W - 1, H - 1], fill: p.ground, outline: null, width: 0 },
      { kind: 'line', points: [[0, s], [W, s]], colour: p.figure, width: c, joint: 'mitre' },
    );
  }
  if (background === 'room') ops.push(...room(look, W, H, s, location, night));
  return ops;
}

function room(look: Look, W: number, H: number, s: number, location: string, night: boolean): Operation[] {
  const p = look.palette;
  const e = Math.trunc(0.24 * W);
  const edge = look.flat ? lineColour(p, 0.9) : p.ground;
  const u = Math.max(2, Math.floor(H / 300));
  const ops: Operation[] = [
    { kind: 'polygon', points: [[0, 0], [e, Math.trunc(0.1 * s)], [e, s], [0, Math.trunc(Math.min(H, 1.06 * s))]], fill: mix(p.sky_bottom, p.ground, look.flat ? 0.22 : 0.3), outline: null, width: 0 },
    { kind: 'line', points: [[e, 0.1 * s], [e, s]], colour: edge, width: Math.max(2, Math.floor(H / 500)), joint: 'mitre' },
    { kind: 'line', points: [[e, s - u], [W, s - u]], colour: mix(p.sky_bottom, edge, 0.35), width: u, joint: 'mitre' },
  ];
  roomFurniture(location).forEach((item, k) => ops.push(...furniture(item, k, look, W, H, s, e, night)));
  return ops;
}

const ITEM_X = [0.72, 0.3, 0.88, 0.5];

function furniture(item: string, k: number, look: Look, W: number, H: number, s: number, e: number, night: boolean): Operation[] {
  const p = look.palette;
  const v = W - e;
  const m = Math.min(v, s);
  const f = mix(look.flat ? lineColour(p, 0.6) : p.ground, p.sky_bottom, 0.3);
  const pw = Math.max(2, Math.floor(H / 420));
  const fillOr = (colour: Colour): Colour => (look.flat ? p.sky_bottom : colour);
  const box = (x0: number, y0: number, x1: number, y1: number, fill: Colour | null): Operation => ({ kind: 'rectangle', box: [x0, y0, x1, y1], fill: fill && fillOr(fill), outline: f, width: pw });
  const ln = (points: Point[], width = pw, colour: Colour = f): Operation => ({ kind: 'line', points, colour, width, joint: 'mitre' });
  const x = e + v * ITEM_X[k % 4];
  switch (item) {
    case 'window':
    case 'curtains':
    case 'blinds':
    case 'shop_window': {
      const shop = item === 'shop_window';
      const w = (shop ? 0.62 : 0.34) * m;
      const h = (shop ? 0.42 : 0.36) * m;
      const top = s - 0.8 * m;
      const glass: Colour = look.flat ? p.sky_bottom : night ? mix(p.sky_top, [8, 10, 24], 0.55) : mix(p.sky_bottom, WHITE, 0.55);
      const ops: Operation[] = [{ kind: 'rectangle', box: [x - w / 2, top, x + w / 2, top + h], fill: glass, outline: f, width: pw }];
      if (night && !look.flat) ops.push(disc(x + 0.22 * w, top + 0.24 * h, 0.09 * w, mix(p.sky_top, WHITE, 0.8)));
      if (!shop) ops.push(ln([[x, top], [x, top + h]]), ln([[x - w / 2, top + h / 2], [x + w / 2, top + h / 2]]));
      if (item === 'blinds') for (let i = 1; i <= 5; i++) ops.push(ln([[x - w / 2, top + (h * i) / 6], [x + w / 2, top + (h * i) / 6]], Math.max(1, Math.floor(pw / 2))));
      ops.push(ln([[x - 0.58 * w, top + h], [x + 0.58 * w, top + h]], 2 * pw));
      if (item === 'curtains') {
        const cloth = mix(look.flat ? f : p.accent, p.sky_bottom, 0.45);
        const y0 = top - 0.04 * m;
        const y1 = top + h + 0.06 * m;
        for (const side of [-1, 1]) {
          ops.push({ kind: 'polygon', points: [[x + side * 0.36 * w, y0], [x + side * 0.62 * w, y0], [x + side * 0.68 * w, y1], [x + side * 0.3 * w, y1]], fill: fillOr(cloth), outline: f, width: pw });
        }
        ops.push(ln([[x - 0.7 * w, y0], [x + 0.7 * w, y0]], 2 * pw));
      }
      return ops;
    }
    case 'board': {
      const w = 0.7 * m;
      const h = 0.38 * m;
      const top = s - 0.82 * m;
      const colour = look.flat ? p.sky_bottom : luma(p.sky_bottom) < 110 ? mix(p.figure, p.sky_bottom, 0.25) : mix([40, 64, 52], p.sky_bottom, 0.15);
      const chalk = mix(colour, WHITE, 0.55);
      const ops: Operation[] = [{ kind: 'rectangle', box: [x - w / 2, top, x + w / 2, top + h], fill: colour, outline: f, width: pw }];
      [0.28, 0.48, 0.68].forEach((at, i) => ops.push(ln([[x - 0.36 * w, top + at * h], [x + (0.1 - 0.12 * i) * w, top + at * h]], pw, look.flat ? f : chalk)));
      return ops;
    }
    case 'picture': {
      const w = 0.22 * m;
      const h = 0.17 * m;
      const top = s - 0.7 * m;
      const line: [number, number][] = [[-0.4, 0.82], [-0.08, 0.38], [0.1, 0.6], [0.24, 0.46], [0.4, 0.82]];
      return [box(x - w / 2, top, x + w / 2, top + h, mix(p.sky_bottom, p.accent, 0.18)), ln(line.map(([a, b]) => [x + a * w, top + b * h]))];
    }
    case 'shelves': {
      const w = 0.62 * m;
      const left = x - w / 2;
      const ops: Operation[] = [];
      const kinds: Rgb[] = [p.accent, p.prop, p.figure];
      [0.42, 0.66].forEach((at, j) => {
        const y = s - at * m;
        let bx = left + 0.04 * w;
        for (let i = 0; i < 7; i++) {
          const bw = w * (0.06 + 0.012 * ((5 * i + 3 * j) % 4));
          const bh = m * (0.11 + 0.025 * ((3 * i + j) % 3));
          if (bx + bw > left + w - 0.08 * w) break;
          ops.push(box(bx, y - bh, bx + bw, y, mix(kinds[(i + j) % 3], p.sky_bottom, 0.45)));
          bx += bw + 0.015 * w;
        }
        ops.push(ln([[left, y], [left + w, y]], 2 * pw));
      });
      return ops;
    }
    case 'cabinets': {
      const w = 0.8 * m;
      const h = 0.24 * m;
      const top = s - 0.86 * m;
      const ops: Operation[] = [];
      for (let i = 0; i < 3; i++) {
        const x0 = x - w / 2 + (w * i) / 3;
        ops.push(box(x0, top, x0 + w / 3, top + h, mix(p.prop, p.sky_bottom, 0.65)));
        ops.push(disc(x0 + (w / 3) * (i % 2 === 0 ? 0.82 : 0.18), top + 0.75 * h, pw, f));
      }
      return ops;
    }
    case 'lamp': {
      const lx = e + 0.18 * v;
      const y = s - 0.92 * m;
      return [
        ln([[lx, 0], [lx, y]]),
        { kind: 'polygon', points: [[lx - 0.05 * m, y], [lx + 0.05 * m, y], [lx + 0.1 * m, y + 0.08 * m], [lx - 0.1 * m, y + 0.08 * m]], fill: fillOr(mix(p.accent, p.sky_bottom, 0.35)), outline: f, width: pw },
      ];
    }
    case 'plant': {
      const px = e + 0.95 * v;
      const n = 0.1 * m;
      const leaf = fillOr(mix([60, 140, 80], p.sky_bottom, 0.35));
      const ops: Operation[] = [[-0.5, -2.4], [0.45, -2.2], [0, -3], [-0.9, -1.7], [0.9, -1.6]].map(([a, b]): Operation => {
        const [cx, cy] = [px + a * n, s - n + b * 0.5 * n];
        return { kind: 'ellipse', box: [cx - 0.48 * n, cy - 0.288 * n, cx + 0.48 * n, cy + 0.288 * n], fill: leaf, outline: f, width: pw };
      });
      ops.push({ kind: 'polygon', points: [[px - 0.6 * n, s - n], [px + 0.6 * n, s - n], [px + 0.45 * n, s], [px - 0.45 * n, s]], fill: fillOr(mix(p.prop, p.sky_bottom, 0.4)), outline: f, width: pw });
      return ops;
    }
    case 'cross': {
      const t = 0.12 * m;
      const top = s - 0.76 * m;
      const red = mix([210, 50, 60], p.sky_bottom, 0.25);
      return [
        { kind: 'rectangle', box: [x - 0.18 * t, top, x + 0.18 * t, top + t], fill: fillOr(red), outline: look.flat ? f : null, width: look.flat ? pw : 0 },
        { kind: 'rectangle', box: [x - 0.5 * t, top + 0.32 * t, x + 0.5 * t, top + 0.68 * t], fill: fillOr(red), outline: look.flat ? f : null, width: look.flat ? pw : 0 },
      ];
    }
    default:
      return [];
  }
}

// ---- after painting

/** Darkens the corners of RGBA pixels in place towards the sky's top mixed with black. */
export function darkenCorners(data: Uint8ClampedArray | Uint8Array, width: number, height: number, skyTop: Colour): void {
  const target = mix(skyTop, [0, 0, 0], 0.35);
  const across = (n: number, i: number) => (n > 1 ? (2 * i) / (n - 1) - 1 : 0);
  const uu = Float64Array.from({ length: width }, (_, x) => across(width, x) * across(width, x));
  // A row's shares, worked out once for a row and its mirror where their squares are the same number, and
  // within a row taken from the mirrored pixel where the squares are: the same inputs, so the same shares.
  // Each pixel keeps (1 − share) of itself and adds share × the target, both products worked out per pixel of the
  // row; a pixel that keeps all of itself is left (a share too small to move 1 − share adds less than a level).
  const keeps = new Float64Array(width);
  const [r, g, b] = [new Float64Array(width), new Float64Array(width), new Float64Array(width)];
  const [tr, tg, tb] = target;
  const rowShares = (vv: number) => {
    for (let x = 0; x < width; x++) {
      const m = width - 1 - x;
      if (m < x && uu[m] === uu[x]) {
        keeps[x] = keeps[m];
        r[x] = r[m];
        g[x] = g[m];
        b[x] = b[m];
        continue;
      }
      const q = (Math.sqrt(uu[x] + vv) / Math.SQRT2 - 0.35) / 0.65;
      // none within 0.35 of the centre, the most from 1 on: only the ring between needs the power
      const k = q <= 0 ? 0 : q >= 1 ? 0.12 : Math.pow(q, 1.6) * 0.12;
      keeps[x] = 1 - k;
      r[x] = tr * k;
      g[x] = tg * k;
      b[x] = tb * k;
    }
  };
  const darken = (y: number) => {
    for (let x = 0, i = y * width * 4; x < width; x++, i += 4) {
      const keep = keeps[x];
      if (keep === 1) continue;
      // the sums lie in 0..255, where | 0 cuts them as Math.trunc does
      data[i] = (data[i] * keep + r[x]) | 0;
      data[i + 1] = (data[i + 1] * keep + g[x]) | 0;
      data[i + 2] = (data[i + 2] * keep + b[x]) | 0;
    }
  };
  for (let y = 0; y < Math.ceil(height / 2); y++) {
    const m = height - 1 - y;
    const vv = across(height, y) * across(height, y);
    rowShares(vv);
    darken(y);
    if (m === y) continue;
    const mirrored = across(height, m) * across(height, m);
    if (mirrored !== vv) rowShares(mirrored);
    darken(m);
  }
}

function hsv(c: Colour): [number, number] {
  const [r, g, b] = [c[0] / 255, c[1] / 255, c[2] / 255];
  const hi = Math.max(r, g, b);
  const lo = Math.min(r, g, b);
  const s = hi === 0 ? 0 : (hi - lo) / hi;
  if (hi === lo) return [0, s];
  const h = hi === r ? (g - b) / (hi - lo) : hi === g ? 2 + (b - r) / (hi - lo) : 4 + (r - g) / (hi - lo);
  return [((h * 60) % 360 + 360) % 360, s];
}

export interface Spotlight {
  centre: Point;
  radius: number;
  blur: number;
  colour: Rgb;
}

/** The soft light behind the figures on plain paper, in backdrop pixels. */
export function spotlight(plan: ScenePlan, palette: Palette, width: number, height: number): Spotlight {
  const middles = plan.bands.map(([a, b]) => (a + b) / 2);
  const mx = middles.length ? middles.reduce((a, b) => a + b, 0) / middles.length : 0.5;
  const radius = 0.43 * Math.min(width, height);
  let colour: Rgb;
  if (luma(palette.sky_top) < 110) colour = mix(palette.sky_top, WHITE, 0.104);
  else {
    colour = mix(palette.sky_top, WHITE, 0.117);
    const [skyHue, skySat] = hsv(palette.sky_top);
    const [accentHue] = hsv(palette.accent);
    const apart = Math.abs(skyHue - accentHue);
    if (skySat < 0.12 || Math.min(apart, 360 - apart) <= 50) colour = mix(colour, palette.accent, 0.078);
  }
  return {
    centre: [Math.min(0.72, Math.max(0.28, mx)) * width + plan.offset[0], 0.56 * height + plan.offset[1]],
    radius,
    blur: Math.max(1, (radius / 2) * 0.012) * 2,
    colour,
  };
}


// Stickman figures: the 3D pose of the motion pack projected onto the frame with the figure's
// proportions, and the figure drawn as operations on four layers (bones in depth order, head and face,
// hair and accessories, hands and feet, casing, halo and knockout outline).
import { pyRound } from '../../py';
import { BONES, JOINTS, type JointName } from './catalogue';
import type { FigureStyle, Rgb } from './looks';
import { bodyFrame } from './motionPack';
import { type Colour, type Operation, type Point, type Target, CLEAR, WHITE, darken, disc, ellipsePoints, withAlpha } from './operations';
import { ACCESSORIES, HAIRS } from './scene';

const f = Math.fround;
const J = (name: JointName) => JOINTS.indexOf(name);
const HEAD = J('head');
const NECK = J('neck');
const CHEST = J('chest');
const HIPS = J('hips');

export const HEAD_SHARE = 0.065;
export const NECK_HEIGHT = 0.871;
export const NECK_GAP = 0.046;
export const STROKE_SHARE = 0.0125;
export const CHILD_HEIGHT = 0.74;

export const poseJointsError = (count: number) => `a pose has ${JOINTS.length} joints, not ${count}`;

/** The figure's total height in skeleton units for a head scale. */
export function totalHeight(headScale: number): number {
  return NECK_HEIGHT + NECK_GAP + 2 * HEAD_SHARE * Math.max(1, headScale);
}

/** The head radius as a share of the drawn height. */
export function headShare(headScale: number): number {
  return headScale <= 1 + 1e-6 ? HEAD_SHARE : (HEAD_SHARE * headScale) / totalHeight(headScale);
}

// ---- looks

export interface FigureLook {
  hair: string;
  accessory: string;
  build: 'adult' | 'child' | 'elder';
}

const LOOKS_BY_ID: [string, string][] = [
  ['short', 'none'], ['ponytail', 'none'], ['spiky', 'none'], ['bun', 'glasses'], ['curly', 'none'],
  ['short', 'glasses'], ['long', 'none'], ['bald', 'beard'], ['spiky', 'cap'],
];

export function figureLook(characterId: string, lookText: string): FigureLook {
  let hair: string | null = null;
  let accessory: string | null = null;
  let build: FigureLook['build'] = 'adult';
  for (const part of (lookText ?? '').split(';')) {
    const at = part.indexOf(':');
    if (at < 0) continue;
    const key = part.slice(0, at).trim();
    const value = part.slice(at + 1).trim().toLowerCase();
    if (key === 'hair' && HAIRS.includes(value)) hair = value;
    else if (key === 'acc' && ACCESSORIES.includes(value)) accessory = value;
    else if (key === 'build' && (value === 'adult' || value === 'child' || value === 'elder')) build = value;
  }
  if (hair === null && accessory === null) {
    if (characterId === 'hero') [hair, accessory] = ['short', 'none'];
    else {
      let k = 0;
      Array.from(characterId || 'x').forEach((ch, i) => (k += (i + 1) * ch.codePointAt(0)!));
      [hair, accessory] = LOOKS_BY_ID[k % 9];
    }
  }
  return { hair: hair ?? 'none', accessory: accessory ?? 'none', build };
}

const HEAD_ROOM: Record<string, number> = {
  short: 1.07, long: 1.1, ponytail: 1.07, bun: 1.46, spiky: 1.36, curly: 1.3, cap: 1.09, hat: 1.48, crown: 1.66, bow: 1.15,
};

/** How far above the head centre, in head radii, the look's hair and hat reach. */
export function headRoomFactor(look: FigureLook): number {
  return Math.max(1, HEAD_ROOM[look.hair] ?? 1, HEAD_ROOM[look.accessory] ?? 1);
}

export interface Face {
  brow: number;
  open: number;
  curve: number;
  mouth: number;
}

const F = (brow: number, open: number, curve: number, mouth: number): Face => ({ brow, open, curve, mouth });

export const FACES: Record<string, Face> = {
  neutral: F(0, 1, 0, 0.55),
  happy: F(0, 1, 0.85, 0.65),
  sad: F(-0.45, 0.85, -0.75, 0.5),
  angry: F(0.6, 0.9, -0.55, 0.55),
  surprised: F(-0.22, 1.45, 0, 0.4),
  worried: F(-0.45, 1.05, -0.4, 0.45),
  determined: F(0.38, 0.8, 0.1, 0.6),
  tired: F(-0.18, 0.55, -0.3, 0.45),
};

// ---- projection

export type PosePoint = [number, number, number];
/** 18 points: x and y in pixels (y down) and depth (larger is farther). */
export type PixelPose = PosePoint[];

export interface ProjectOptions {
  ground: Point;
  height: number;
  facing: 1 | -1;
  headScale?: number;
  /** Degrees between the lateral axis and the x axis; null keeps the pose's own turn. */
  turn?: number | null;
  openLimbs?: boolean;
}

type V3 = [number, number, number];

const ARMS: [number, number, number, number][] = [
  [J('l_shoulder'), J('l_elbow'), J('l_hand'), 1],
  [J('r_shoulder'), J('r_elbow'), J('r_hand'), -1],
];
const LEGS: [number, number, number, number, number][] = [
  [J('l_hip'), J('l_knee'), J('l_ankle'), J('l_toe'), 1],
  [J('r_hip'), J('r_knee'), J('r_ankle'), J('r_toe'), -1],
];

export function projectPose(pose: ArrayLike<number>, options: ProjectOptions): PixelPose {
  if (pose.length !== JOINTS.length * 3) throw new Error(poseJointsError(Math.floor(pose.length / 3)));
  const k = options.headScale ?? 1;
  const p = Float32Array.from(pose);
  const get = (j: number): V3 => [p[j * 3], p[j * 3 + 1], p[j * 3 + 2]];
  const set = (j: number, v: V3) => p.set(v, j * 3);

  // Proportions: the head away from the neck, longer arms, then the whole figure one unit tall.
  const neck = get(NECK);
  const head = get(HEAD);
  const toHead = head.map((v, i) => f(v - neck[i])) as V3;
  const headDistance = Math.hypot(...toHead);
  const wanted = f(NECK_GAP + HEAD_SHARE * k);
  if (headDistance > 1e-9 && headDistance < wanted) set(HEAD, toHead.map((v, i) => f(neck[i] + f(v * f(wanted / headDistance)))) as V3);
  for (const [s, e, h] of ARMS) {
    const shoulder = get(s);
    const elbow = get(e);
    const hand = get(h);
    const newElbow = shoulder.map((v, i) => f(v + f(f(elbow[i] - v) * f(1.34)))) as V3;
    set(e, newElbow);
    set(h, newElbow.map((v, i) => f(v + f(f(hand[i] - elbow[i]) * f(1.34)))) as V3);
  }
  const scale = f(1 / totalHeight(k));
  const hips = get(HIPS);
  for (let j = 0; j < JOINTS.length; j++) {
    const [x, y, z] = get(j);
    set(j, [f(hips[0] + f(f(x - hips[0]) * scale)), f(y * scale), f(hips[2] + f(f(z - hips[2]) * scale))]);
  }

  // Shoulders in along the lateral axis.
  const { lateral } = bodyFrame(p);
  const chest = get(CHEST);
  for (const [s, e, h] of ARMS) {
    const shoulder = get(s);
    const along = f(-0.38 * ((shoulder[0] - chest[0]) * lateral[0] + (shoulder[2] - chest[2]) * lateral[2]));
    for (const j of [s, e, h]) {
      const v = get(j);
      set(j, [f(v[0] + along * lateral[0]), v[1], f(v[2] + along * lateral[2])]);
    }
  }

  if (options.openLimbs ?? true) {
    for (const [s, e, h, side] of ARMS) swing(p, lateral, s, [e, h], h, side, 0.145, 32);
    for (const [hip, knee, ankle, toe, side] of LEGS) swing(p, lateral, hip, [knee, ankle, toe], toe, side, 0.06, 13);
  }

  if (options.turn !== null) {
    const { lateral: now } = bodyFrame(p);
    let delta = ((options.turn ?? 26) * Math.PI) / 180 - Math.atan2(now[2], now[0]);
    delta = Math.atan2(Math.sin(delta), Math.cos(delta));
    if (Math.abs(delta) >= 1e-6) {
      const c = Math.cos(delta);
      const sn = Math.sin(delta);
      const centre = get(HIPS);
      for (let j = 0; j < JOINTS.length; j++) {
        const x = p[j * 3] - centre[0];
        const z = p[j * 3 + 2] - centre[2];
        p[j * 3] = centre[0] + x * c - z * sn;
        p[j * 3 + 2] = centre[2] + x * sn + z * c;
      }
    }
  }

  const { ground, height, facing } = options;
  const out: PixelPose = [];
  for (let j = 0; j < JOINTS.length; j++) out.push([ground[0] + p[j * 3] * facing * height, ground[1] - p[j * 3 + 1] * height, p[j * 3 + 2] * facing]);
  return out;
}

/** Swings a limb out of the body about its pivot until its end clears the body's side. */
function swing(p: Float32Array, lateral: V3, pivot: number, chain: number[], end: number, side: number, clearance: number, limitDegrees: number): void {
  const o: V3 = [p[pivot * 3], p[pivot * 3 + 1], p[pivot * 3 + 2]];
  const d: V3 = [p[end * 3] - o[0], p[end * 3 + 1] - o[1], p[end * 3 + 2] - o[2]];
  const c = (d[0] * lateral[0] + d[2] * lateral[2]) * side;
  const length = Math.hypot(...d);
  if (c >= clearance || length < 1e-6) return;
  const angle = Math.min((limitDegrees * Math.PI) / 180, Math.asin(Math.min(1, (clearance - c) / length)));
  if (angle < 1e-4) return;
  // (side × lateral) × (0, 1, 0)
  let axis: V3 = [-side * lateral[2], 0, side * lateral[0]];
  const n = Math.hypot(...axis);
  if (n < 1e-12) return;
  axis = axis.map((v) => v / n) as V3;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  for (const j of chain) {
    const v: V3 = [p[j * 3] - o[0], p[j * 3 + 1] - o[1], p[j * 3 + 2] - o[2]];
    const kv = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
    const cross: V3 = [axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2], axis[0] * v[1] - axis[1] * v[0]];
    for (let i = 0; i < 3; i++) p[j * 3 + i] = o[i] + v[i] * cos + cross[i] * sin + axis[i] * kv * (1 - cos);
  }
}

// ---- drawing

export interface FigureInput {
  style: FigureStyle;
  colour?: Colour;
  casing?: boolean;
  facing: 1 | -1;
  height: number;
  look: FigureLook;
  accent?: Colour | null;
  knockout?: Colour | null;
  faceInk?: Colour;
  faceFill?: Colour | null;
  expression?: string | null;
  blink?: boolean;
  /** Per-joint motion in pixels per frame, 18 × [dx, dy]. */
  smear?: readonly (readonly [number, number])[] | null;
}

const GOLD: Rgb = [236, 186, 46];
const PINK: Rgb = [232, 76, 122];
const DARK_GLASS: Rgb = [30, 30, 36];
const DEFAULT_ACCENT: Rgb = [232, 104, 36];
const TIE_RED: Rgb = [200, 40, 50];
const JEWEL: Rgb = [214, 40, 60];

/** w → max(1, whole part of w rounded half to even). */
const px = (w: number) => Math.max(1, pyRound(w));

const SPINE = BONES.slice(0, 3);
const TORSO_COUNT = 7; // spine, pelvis and shoulders open the bone list

/** The bones a style draws, with whether each is a torso bone. */
interface Bone {
  a: number;
  b: number;
  torso: boolean;
}

function figureBones(style: FigureStyle): Bone[] {
  const pick = (a: JointName, b: JointName) => BONES.findIndex(([i, j]) => i === J(a) && j === J(b));
  const order = [
    ...SPINE.map((_, i) => i), pick('hips', 'l_hip'), pick('hips', 'r_hip'), pick('chest', 'l_shoulder'), pick('chest', 'r_shoulder'),
    pick('l_hip', 'l_knee'), pick('l_knee', 'l_ankle'), pick('r_hip', 'r_knee'), pick('r_knee', 'r_ankle'),
    pick('l_shoulder', 'l_elbow'), pick('l_elbow', 'l_hand'), pick('r_shoulder', 'r_elbow'), pick('r_elbow', 'r_hand'),
  ];
  if (style.hip_bar) order.push(pick('l_hip', 'r_hip'));
  if (style.shoulder_bar) order.push(pick('l_shoulder', 'r_shoulder'));
  if (style.feet) order.push(pick('l_ankle', 'l_toe'), pick('r_ankle', 'r_toe'));
  return order.map((n, i) => ({ a: BONES[n][0], b: BONES[n][1], torso: i < TORSO_COUNT }));
}

function line(points: Point[], colour: Colour, width: number, target: Target, joint: 'curve' | 'mitre' = 'mitre'): Operation {
  return { kind: 'line', points, colour, width: px(width), joint, target };
}

/** A straight stroke with a dot of its width at each end: one stroke with round ends. */
function dottedLine(a: Point, b: Point, colour: Colour, width: number, target: Target): Operation[] {
  return [{ kind: 'line', points: [a, b], colour, width: px(width), joint: 'mitre', ends: 'round', target }];
}

/** Every bone dotted at both ends in one colour and width on the base layer, painted as one stroke. */
const allBones = (bones: readonly Bone[], at: (j: number) => Point, colour: Colour, width: number): Operation =>
  ({ kind: 'segments', segments: bones.map((bone) => [at(bone.a), at(bone.b)] as const), colour, width: px(width), target: 'layer' });

/** The wobble of a hand-drawn bone: −1..0.999 from its joints and its direction in 12° steps. */
export function boneWobble(i: number, j: number, dx: number, dy: number): number {
  const q = Math.floor((Math.atan2(dy, dx) * 180) / Math.PI / 12);
  let v = (Math.imul(i, 73856093) ^ Math.imul(j, 19349663) ^ Math.imul(q & 65535, 83492791)) >>> 0;
  v = (v ^ (v >>> 13)) >>> 0;
  v = Math.imul(v, 2246822519) >>> 0;
  return ((v >>> 8) % 2000) / 1000 - 1;
}

function taperedStroke(i: number, j: number, a: Point, b: Point, c: number, colour: Colour, target: Target): Operation[] {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const length = Math.hypot(dx, dy);
  if (length < 1e-6) return [];
  const bow = boneWobble(i, j, dx, dy) * length * 0.035;
  const nx = -dy / length;
  const ny = dx / length;
  const left: Point[] = [];
  const right: Point[] = [];
  for (let k = 0; k <= 6; k++) {
    const t = k / 6;
    const s = Math.sin(Math.PI * t);
    const cx = a[0] + dx * t + nx * bow * s;
    const cy = a[1] + dy * t + ny * bow * s;
    const half = c * (0.62 + 0.6 * s) * 0.5;
    left.push([cx + nx * half, cy + ny * half]);
    right.push([cx - nx * half, cy - ny * half]);
  }
  return [
    { kind: 'polygon', points: [...left, ...right.reverse()], fill: colour, outline: null, width: 0, target },
    disc(a[0], a[1], 0.31 * c, colour, target),
    disc(b[0], b[1], 0.31 * c, colour, target),
  ];
}

const arc = (x: number, y: number, radius: number, a0: number, a1: number, n: number): Point[] =>
  Array.from({ length: n + 1 }, (_, i) => {
    const a = ((a0 + ((a1 - a0) * i) / n) * Math.PI) / 180;
    return [x + radius * Math.cos(a), y + radius * Math.sin(a)] as Point;
  });

const fringe = (x: number, y: number, r: number, depth: number, waves: number): Point[] =>
  Array.from({ length: 15 }, (_, i) => {
    const u = 1 - (2 * i) / 14;
    return [x + u * r, y - depth * r + u * u * (depth - 0.1) * r + 0.05 * r * Math.sin(Math.PI * u * waves)] as Point;
  });

const polygon = (points: Point[], fill: Colour | null, target: Target, outline: Colour | null = null, width = 0): Operation => ({
  kind: 'polygon', points, fill, outline, width: outline ? px(width) : 0, target,
});

interface HeadShapes {
  behind: Operation[];
  front: Operation[];
}

interface Eye {
  x: number;
  y: number;
  halfWidth: number;
  near: boolean;
  side: number;
}

function eyes(x: number, y: number, r: number, d: number): Eye[] {
  return [-1, 1].map((s) => {
    const near = s * d > 0;
    return { x: x + 0.1 * r * d + s * 0.34 * r * (near ? 1 : 0.86), y: y - 0.1 * r, halfWidth: 0.15 * r * (near ? 1 : 0.8), near, side: s };
  });
}

function hairShapes(hair: string, x: number, y: number, r: number, d: number, colour: Colour, accent: Colour): HeadShapes {
  const cap = (radius: number, waves: number) => [...arc(x, y, radius, 188, 352, 18), ...fringe(x, y, r, 0.7, waves)];
  const short = () => [polygon(cap(1.07 * r, 3), colour, 'core')];
  switch (hair) {
    case 'short':
      return { behind: [], front: short() };
    case 'long':
      return {
        behind: [polygon([...arc(x, y, 1.1 * r, 180, 360, 16), [x + 1.14 * r, y + 1.3 * r], [x + 0.62 * r, y + 1.36 * r], [x - 0.62 * r, y + 1.36 * r], [x - 1.14 * r, y + 1.3 * r]], colour, 'core')],
        front: short(),
      };
    case 'ponytail': {
      const [ox, oy] = [x - 0.8 * r * d, y - 0.62 * r];
      const tail = Array.from({ length: 17 }, (_, k) => {
        const a = (2 * Math.PI * k) / 16;
        const u = Math.sin(a) * 0.36 * r * (1 + 0.35 * Math.cos(a));
        return [ox - d * (0.32 * r + 0.4 * Math.abs(u)) + 0.6 * u, oy + 0.74 * r - 0.72 * r * Math.cos(a)] as Point;
      });
      return { behind: [polygon(tail, colour, 'core'), disc(ox - 0.18 * r * d, oy, 0.13 * r, accent, 'core')], front: short() };
    }
    case 'bun':
      return { behind: [disc(x - 0.28 * r * d, y - 1.1 * r, 0.36 * r, colour, 'core')], front: short() };
    case 'spiky': {
      const spikes = Array.from({ length: 10 }, (_, i) => {
        const a = ((192 + (156 * i) / 9) * Math.PI) / 180;
        const radius = (i % 2 === 1 ? 1.36 : 1.02) * r;
        return [x + radius * Math.cos(a), y + radius * Math.sin(a)] as Point;
      });
      return { behind: [], front: [polygon([...spikes, ...fringe(x, y, r, 0.7, 0)], colour, 'core')] };
    }
    case 'curly': {
      const curls = Array.from({ length: 7 }, (_, i) => {
        const a = ((196 + (148 * i) / 6) * Math.PI) / 180;
        return disc(x + r * Math.cos(a), y + r * Math.sin(a), 0.3 * r, colour, 'core');
      });
      return { behind: [], front: [polygon(cap(1.02 * r, 4), colour, 'core'), ...curls] };
    }
    case 'bald': {
      const [a0, a1] = d > 0 ? [225, 285] : [255, 315];
      return { behind: [], front: [line(arc(x + 0.05 * r * d, y, 0.7 * r, a0, a1, 6), withAlpha(WHITE, 150), Math.max(1, 0.08 * r), 'core', 'curve')] };
    }
    default:
      return { behind: [], front: [] };
  }
}

function accessoryShapes(accessory: string, x: number, y: number, r: number, d: number, ink: Colour, featureInk: Colour, hairColour: Colour, accent: Colour): Operation[] {
  const s = Math.max(1, 0.07 * r);
  const [far, near] = eyes(x, y, r, d).sort((a, b) => Number(a.near) - Number(b.near));
  switch (accessory) {
    case 'glasses':
    case 'sunglasses': {
      const dark = accessory === 'sunglasses';
      const ops: Operation[] = [];
      for (const eye of [near, far]) {
        const half = 0.23 * r * (eye.near ? 1 : 0.84);
        if (dark) ops.push(polygon([[eye.x - 1.1 * half, eye.y - 0.2 * r], [eye.x + 1.1 * half, eye.y - 0.2 * r], [eye.x + 1.1 * half, eye.y + 0.18 * r], [eye.x - 1.1 * half, eye.y + 0.18 * r]], DARK_GLASS, 'core', featureInk, s));
        else ops.push({ kind: 'ellipse', box: [eye.x - half, eye.y - 0.2 * r, eye.x + half, eye.y + 0.2 * r], fill: null, outline: featureInk, width: px(s), target: 'core' });
      }
      const toward = Math.sign(far.x - near.x) || 1;
      ops.push(line([[near.x + toward * 0.21 * r, near.y - 0.04 * r], [far.x - toward * 0.21 * r, far.y - 0.04 * r]], featureInk, s, 'core'));
      return ops;
    }
    case 'cap':
      return [
        polygon([...arc(x, y, 1.09 * r, 185, 355, 18), [x + r, y - 0.42 * r], [x - r, y - 0.42 * r]], accent, 'core', ink, s),
        polygon([[x + 0.15 * r * d, y - 0.5 * r], [x + 1.55 * r * d, y - 0.44 * r], [x + 1.5 * r * d, y - 0.3 * r], [x + 0.15 * r * d, y - 0.34 * r]], darken(accent, 0.25), 'core', ink, s),
      ];
    case 'hat': {
      const felt = darken(ink, 0.35);
      return [
        polygon([[x - 0.78 * r, y - 0.7 * r], [x - 0.66 * r, y - 1.48 * r], [x, y - 1.36 * r], [x + 0.66 * r, y - 1.48 * r], [x + 0.78 * r, y - 0.7 * r]], felt, 'core'),
        polygon([[x - 0.78 * r, y - 0.72 * r], [x - 0.75 * r, y - 0.9 * r], [x + 0.75 * r, y - 0.9 * r], [x + 0.78 * r, y - 0.72 * r]], accent, 'core'),
        { kind: 'ellipse', box: [x - 1.5 * r, y - 0.84 * r, x + 1.5 * r, y - 0.58 * r], fill: felt, outline: null, width: 0, target: 'core' },
      ];
    }
    case 'crown':
      return [
        polygon([[x - 0.72 * r, y - 0.78 * r], [x - 0.78 * r, y - 1.52 * r], [x - 0.38 * r, y - 1.14 * r], [x, y - 1.66 * r], [x + 0.38 * r, y - 1.14 * r], [x + 0.78 * r, y - 1.52 * r], [x + 0.72 * r, y - 0.78 * r]], GOLD, 'core', darken(GOLD, 0.45), s),
        disc(x, y - 1.02 * r, 0.1 * r, JEWEL, 'core'),
      ];
    case 'bow': {
      const [bx, by, w] = [x - 0.6 * r * d, y - 0.92 * r, 0.36 * r];
      return [
        polygon([[bx, by], [bx - w, by - 0.6 * w], [bx - w, by + 0.6 * w]], PINK, 'core'),
        polygon([[bx, by], [bx + w, by - 0.6 * w], [bx + w, by + 0.6 * w]], PINK, 'core'),
        disc(bx, by, 0.28 * w, darken(PINK, 0.25), 'core'),
      ];
    }
    case 'beard':
      return [polygon([...arc(x, y, 1.06 * r, 12, 168, 16), ...arc(x + 0.1 * r * d, y + 0.02 * r, 0.62 * r, 160, 20, 12)], hairColour, 'core')];
    case 'headband': {
      const R = 1.02 * r;
      const half = (dy: number) => Math.sqrt(Math.max(0, R * R - dy * dy));
      return [polygon([[x - half(0.66 * r), y - 0.66 * r], [x + half(0.66 * r), y - 0.66 * r], [x + half(0.5 * r), y - 0.5 * r], [x - half(0.5 * r), y - 0.5 * r]], accent, 'core')];
    }
    default:
      return [];
  }
}

function tieShapes(neck: PosePoint, hips: PosePoint, r: number, ink: Colour, accent: Colour | null): Operation[] {
  const u = Math.hypot(hips[0] - neck[0], hips[1] - neck[1]);
  if (u < 1e-6) return [];
  const e: Point = [(hips[0] - neck[0]) / u, (hips[1] - neck[1]) / u];
  const n: Point = [-e[1], e[0]];
  const at = (o: Point, along: number, across: number): Point => [o[0] + along * e[0] + across * n[0], o[1] + along * e[1] + across * n[1]];
  const h = at([neck[0], neck[1]], 0.05 * r, 0);
  const k = at(h, 0.24 * r, 0);
  const q = 0.2 * r;
  const colour = accent ?? TIE_RED;
  const width = Math.max(1, 0.06 * r);
  return [
    polygon([at(k, 0, 0.7 * q), at(h, 0.52 * u, 1.15 * q), at(h, 0.62 * u, 0), at(h, 0.52 * u, -1.15 * q), at(k, 0, -0.7 * q)], colour, 'core', ink, width),
    polygon([at(h, 0, q), at(h, 0, -q), at(k, 0, -0.7 * q), at(k, 0, 0.7 * q)], darken(colour, 0.2), 'core', ink, width),
  ];
}

/** A shape in the knockout colour, grown so that it outlines the drawn one. */
function knockoutOf(op: Operation, colour: Colour, c: number): Operation | null {
  switch (op.kind) {
    case 'polygon':
      return { ...op, fill: colour, outline: colour, width: px(op.width + 1.6 * c), target: 'layer' };
    case 'ellipse': {
      const g = 0.8 * c;
      return { ...op, box: [op.box[0] - g, op.box[1] - g, op.box[2] + g, op.box[3] + g], fill: colour, outline: null, width: 0, target: 'layer' };
    }
    case 'line':
      return { ...op, colour, width: px(op.width + 1.6 * c), target: 'layer' };
    default:
      return null;
  }
}

function faceShapes(x: number, y: number, r: number, d: number, face: Face, ink: Colour, blink: boolean, sunglasses: boolean): Operation[] {
  const w = Math.max(1, 0.085 * r);
  const g = 0.15 * r;
  const ops: Operation[] = [];
  for (const eye of eyes(x, y, r, d)) {
    const s = eye.side;
    const gw = eye.halfWidth;
    if (!sunglasses) {
      if (face.open < 0.62 || blink) {
        ops.push(line(Array.from({ length: 10 }, (_, i) => {
          const u = -1 + (2 * i) / 9;
          return [eye.x + 1.15 * gw * u, eye.y - 0.55 * gw * (1 - u * u)] as Point;
        }), ink, w, 'core', 'curve'));
      } else {
        const hh = Math.max(0.55 * w, g * face.open);
        ops.push({ kind: 'ellipse', box: [eye.x - gw, eye.y - hh, eye.x + gw, eye.y + hh], fill: ink, outline: null, width: 0, target: 'core' });
      }
    }
    if (Math.abs(face.brow) > 0.02) {
      const yb = eye.y - 0.3 * r - g;
      const e = face.brow * 0.16 * r * s;
      ops.push(line([[eye.x - 0.19 * r, yb + e], [eye.x + 0.19 * r, yb - e]], ink, w, 'core'));
    }
  }
  const cx = x + 0.1 * r * d;
  const cy = y + 0.3 * r;
  const half = 0.46 * r * face.mouth;
  ops.push(line(Array.from({ length: 10 }, (_, i) => {
    const u = -1 + (2 * i) / 9;
    return [cx + half * u, cy + 0.26 * r * face.curve * (1 - u * u)] as Point;
  }), ink, w, 'core', 'curve'));
  return ops;
}

const mean = (a: number, b: number) => (a + b) / 2;

export function drawFigure(pose: PixelPose, input: FigureInput): Operation[] {
  if (pose.length !== JOINTS.length) throw new Error(poseJointsError(pose.length));
  const { style, height: H, facing: d, look } = input;
  const ink: Colour = input.colour ?? style.color;
  const casing = input.casing ?? true;
  const c = Math.max(1, STROKE_SHARE * style.stroke_scale * H);
  const r = headShare(style.head_scale) * H;
  const featureInk: Colour = style.filled_head ? (input.faceInk ?? WHITE) : ink;
  const hairColour: Colour = style.filled_head ? darken(ink, 0.42) : ink;
  const accent: Colour = input.accent ?? DEFAULT_ACCENT;
  const casingColour: Colour = style.halo ?? CLEAR;
  const bones = figureBones(style);
  const [hx, hy] = pose[HEAD];
  const ops: Operation[] = [];
  const at = (j: number): Point => [pose[j][0], pose[j][1]];

  const hair = hairShapes(look.hair, hx, hy, r, d, hairColour, accent);
  const accessories = look.accessory === 'tie' ? [] : accessoryShapes(look.accessory, hx, hy, r, d, ink, featureInk, hairColour, accent);
  const tie = look.accessory === 'tie' ? tieShapes(pose[NECK], pose[HIPS], r, ink, input.accent ?? null) : [];
  const hands = style.hands ? handShapes(pose, r) : [];
  const feet = style.hands && style.feet ? feetShapes(pose, r) : [];

  if (input.knockout && !style.halo) {
    const k = input.knockout;
    ops.push(allBones(bones, at, k, 2.6 * c));
    ops.push(disc(hx, hy, r + 0.8 * c, k, 'layer'));
    for (const hand of hands) ops.push(disc(hand.centre[0], hand.centre[1], 0.2625 * r + 0.8 * c, k, 'layer'));
    for (const foot of feet) ops.push(polygon(foot, k, 'layer', k, 0.85 * 2.6 * c));
    for (const op of [...hair.behind, ...hair.front, ...accessories, ...tie]) {
      const grown = knockoutOf(op, k, c);
      if (grown) ops.push(grown);
    }
  }
  if (style.halo) {
    const w = c * style.halo_scale;
    ops.push(allBones(bones, at, style.halo, w));
    ops.push(disc(hx, hy, r + (w - c) / 2, style.halo, 'layer'));
  }

  ops.push(...hair.behind);

  const chestDepth = pose[CHEST][2];
  const items = [
    ...bones.map((bone, i) => ({ i, bone, depth: bone.a === HEAD || bone.b === HEAD ? Infinity : mean(pose[bone.a][2], pose[bone.b][2]) })),
    { i: bones.length, bone: null, depth: pose[HEAD][2] },
  ].sort((a, b) => b.depth - a.depth || a.i - b.i);
  const casingOf = (a: Point, b: Point, target: Target): Operation | null => {
    const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
    if (length <= 1.7 * c) return null;
    const pull = (0.85 * c) / length;
    const dx = b[0] - a[0];
    const dy = b[1] - a[1];
    return line([[a[0] + dx * pull, a[1] + dy * pull], [b[0] - dx * pull, b[1] - dy * pull]], casingColour, 1.5 * c, target);
  };
  for (const item of items) {
    if (item.bone === null) {
      if (casing) ops.push(disc(hx, hy, Math.max(1, r - c / 2), casingColour, 'core'));
      if (style.filled_head) ops.push(disc(hx, hy, r, ink, 'core'));
      else ops.push({ kind: 'ellipse', box: [hx - r - c / 2, hy - r - c / 2, hx + r + c / 2, hy + r + c / 2], fill: input.faceFill ?? null, outline: ink, width: px(c), target: 'core' });
      if (input.expression && r > 3) {
        const face = FACES[input.expression] ?? FACES.neutral;
        ops.push(...faceShapes(hx, hy, r, d, face, featureInk, input.blink ?? false, look.accessory === 'sunglasses'));
      }
      ops.push(...hair.front, ...accessories);
      continue;
    }
    const { a, b, torso } = item.bone;
    const target: Target = torso ? 'core' : mean(pose[a][2], pose[b][2]) > chestDepth ? 'behind' : 'front';
    if (casing) {
      const cased = casingOf(at(a), at(b), target);
      if (cased) ops.push(cased);
    }
    if (input.smear) ops.push(...trail(at(a), at(b), input.smear[a], input.smear[b], H, c, ink, target));
    ops.push(...(style.hand_drawn ? taperedStroke(a, b, at(a), at(b), c, ink, target) : dottedLine(at(a), at(b), ink, c, target)));
  }
  if (casing) {
    const torso = bones.filter((bone) => bone.torso).sort((p, q) => p.a - q.a || p.b - q.b);
    for (const bone of torso) {
      const cased = casingOf(at(bone.a), at(bone.b), 'behind');
      if (cased) ops.push(cased);
    }
    ops.push(disc(hx, hy, Math.max(1, r - c / 2), casingColour, 'behind'));
  }
  ops.push(...tie);
  ops.push({ kind: 'composite', target: 'behind' }, { kind: 'composite', target: 'core' }, { kind: 'composite', target: 'front' });
  for (const hand of hands) ops.push(polygon(hand.points, ink, 'layer'));
  for (const foot of feet) ops.push(polygon(foot, ink, 'layer'));
  if (style.joint_dots) {
    for (const name of ['l_elbow', 'r_elbow', 'l_knee', 'r_knee', 'l_shoulder', 'r_shoulder', 'l_hip', 'r_hip'] as JointName[]) {
      const [x, y] = pose[J(name)];
      ops.push(disc(x, y, 0.75 * c, ink, 'layer'));
    }
  }
  return ops;
}

function handShapes(pose: PixelPose, r: number): { centre: Point; points: Point[] }[] {
  const t = 0.21 * r;
  return [[J('l_elbow'), J('l_hand')], [J('r_elbow'), J('r_hand')]].map(([e, h]) => {
    const dx = pose[h][0] - pose[e][0];
    const dy = pose[h][1] - pose[e][1];
    const length = Math.hypot(dx, dy);
    const [ux, uy] = length < 1e-9 ? [0, 1] : [dx / length, dy / length];
    const centre: Point = [pose[h][0] + 0.35 * t * ux, pose[h][1] + 0.35 * t * uy];
    return { centre, points: ellipsePoints(centre[0], centre[1], 1.25 * t, t, 20, Math.atan2(uy, ux)) };
  });
}

function feetShapes(pose: PixelPose, r: number): Point[][] {
  return [[J('l_ankle'), J('l_toe')], [J('r_ankle'), J('r_toe')]].map(([a, t]) => {
    const [ax, ay] = pose[a];
    const [tx, ty] = pose[t];
    const sign = Math.sign(tx - ax) || 1;
    const length = Math.max(0.58 * r, Math.abs(tx - ax) + 0.35 * r);
    const lower = Math.max(ay, ty);
    const g = Math.min(Math.max(0.115 * r, (lower - ay) * 0.85), 0.24 * r);
    return ellipsePoints(ax + 0.45 * length * sign, lower - 0.35 * g, 0.72 * length, g, 20);
  });
}

/** The least mean motion of a bone's two joints, as a share of the figure's height, that leaves a trail. */
export const TRAIL_LEAST = 0.045;

/**
 * Per-joint motion in pixels over one frame step, from where the joints were one step earlier, scaled by
 * `keep`; null when no bone the style draws would leave a trail, so still figures keep their tight tiles.
 */
export function figureSmear(now: PixelPose, before: PixelPose, keep: number, style: FigureStyle, height: number): [number, number][] | null {
  const smear = now.map(([x, y], i): [number, number] => [(x - before[i][0]) * keep, (y - before[i][1]) * keep]);
  const trails = figureBones(style).some(({ a, b }) => Math.hypot(smear[a][0] + smear[b][0], smear[a][1] + smear[b][1]) / 2 >= TRAIL_LEAST * height);
  return trails ? smear : null;
}

function trail(a: Point, b: Point, sa: readonly [number, number], sb: readonly [number, number], H: number, c: number, ink: Colour, target: Target): Operation[] {
  let mx = (sa[0] + sb[0]) / 2;
  let my = (sa[1] + sb[1]) / 2;
  const size = Math.hypot(mx, my);
  if (size < TRAIL_LEAST * H) return [];
  if (size > 0.5 * H) [mx, my] = [(mx * 0.5 * H) / size, (my * 0.5 * H) / size];
  const ops: Operation[] = [];
  for (const [back, alpha] of [[0.35, 86], [0.7, 52], [1.05, 26]]) {
    ops.push(...dottedLine([a[0] - back * mx, a[1] - back * my], [b[0] - back * mx, b[1] - back * my], withAlpha(ink, alpha), 0.92 * c, target));
  }
  return ops;
}

export interface TileBounds {
  x: number;
  y: number;
  w: number;
  h: number;
}

export function figureTileBounds(pose: PixelPose, style: FigureStyle, height: number, smear: readonly (readonly [number, number])[] | null = null): TileBounds | null {
  if (pose.length === 0) return null;
  let m = Math.max(STROKE_SHARE * style.stroke_scale * 2.6, 2 * headShare(style.head_scale)) * height;
  if (style.halo) m *= style.halo_scale;
  if (smear && smear.length) {
    const largest = Math.max(...smear.map(([x, y]) => Math.max(Math.abs(x), Math.abs(y))));
    m += Math.min(largest, 0.5 * height) * 1.1 + 2;
  }
  const xs = pose.map((p) => p[0]);
  const ys = pose.map((p) => p[1]);
  const x = Math.floor(Math.min(...xs) - m);
  const y = Math.floor(Math.min(...ys) - m);
  const w = Math.ceil(Math.max(...xs) + m) - x;
  const h = Math.ceil(Math.max(...ys) + m) - y;
  if (!(w > 0 && h > 0)) return null;
  return { x, y, w, h };
}

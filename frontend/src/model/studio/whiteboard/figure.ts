// Cast figures drawn as layered line art in a 1000 × 1000 box: the body measured from the preset's
// build, arms posed by angles or reached to an anchor, hidden lines removed, and fill hints found in
// a label image.
import { type Facing, type Mood, type Pose, PRESETS, type Preset, readCastName, SWAY } from './cast';
import { blankImage, type GrayImage, type Point } from './image/gray';
import { drawPolyline, fillPolygon } from './image/draw';
import { close, connectedComponents, distanceTransform } from './image/regions';

type Pt = [number, number];

export interface Shape {
  readonly points: Pt[];
  readonly closed: boolean;
  readonly z: number;
  readonly material: string | null;
  readonly weight: number;
  readonly hides: boolean;
  readonly seq: number;
  readonly hints: boolean;
}

export interface FigureResult {
  readonly svg: string;
  readonly shapes: readonly Shape[];
  readonly polylines: readonly { points: Pt[]; weight: number }[];
  readonly regions: [string, [number, number][]][];
  fills(): [number, number, string, number][];
}

const FEET = 968;

/** The body's measures for a preset, before any pose moves it. */
export interface Body {
  readonly H: number;
  readonly ry: number;
  readonly rx: number;
  readonly hu: number;
  head: Pt;
  neckY: number;
  shoulderY: number;
  readonly sw: number;
  waistY: number;
  readonly waistW: number;
  hipY: number;
  readonly hipW: number;
  crotch: number;
  readonly upper: number;
  readonly fore: number;
  readonly armR: readonly [number, number, number];
  readonly thigh: number;
  readonly shin: number;
  readonly legR: readonly [number, number, number];
}

const BUILDS = { child: [640, 102, 92], teen: [800, 92, 80], elder: [860, 90, 80], adult: [900, 90, 78] } as const;

export function bodyOf(preset: Preset): Body {
  const [H, ry, rx] = BUILDS[preset.build] ?? BUILDS.adult;
  const k = preset.body === 'slim' ? 0.92 : preset.body === 'broad' ? 1.1 : 1;
  const child = preset.build === 'child';
  const female = preset.frame === 'f';
  const top = FEET - H;
  const headY = top + 1.04 * ry;
  const hu = 2 * ry;
  const neckY = headY + 0.86 * ry;
  const shoulderY = neckY + hu * (child ? 0.12 : 0.17);
  const F = FEET - shoulderY;
  const sw = rx * (female ? 1.12 : 1.3) * k * (child ? 0.86 : 1);
  const t = F * (child ? 0.42 : 0.4);
  const crotch = shoulderY + 1.04 * t;
  const A = F * (child ? 0.45 : 0.47);
  const a = rx * (female ? 0.27 : 0.3) * k;
  const L = FEET - crotch;
  const b = rx * (female ? 0.44 : 0.47) * k;
  return {
    H, ry, rx, hu, head: [500, headY], neckY, shoulderY, sw,
    waistY: shoulderY + 0.66 * t, waistW: sw * (female ? 0.7 : 0.82),
    hipY: shoulderY + 0.92 * t, hipW: sw * (female ? 0.88 : 0.8),
    crotch, upper: 0.52 * A, fore: 0.48 * A, armR: [a, 0.84 * a, 0.66 * a],
    thigh: 0.5 * L, shin: 0.46 * L, legR: [b, 0.74 * b, 0.56 * b],
  };
}

// ---- Poses -------------------------------------------------------------------------------------

type Anchor = 'chin' | 'mouth' | 'cheek' | 'ear' | 'forehead' | 'chest' | 'belly' | 'hip' | 'lap';
type Hand = 'fist' | 'thumbsup' | 'point' | 'open' | 'wave' | 'palm' | 'hold' | 'relaxed';
type Prop = 'phone' | 'book' | 'box' | 'mug' | 'megaphone' | 'magnifier' | 'clipboard';

/** An arm by its shoulder and elbow angles (degrees out from hanging), or reaching for an anchor. */
interface ArmPose {
  readonly angles?: readonly [number, number];
  readonly to?: readonly [Anchor, number, number];
  readonly hand: Hand;
  readonly prop?: Prop;
  /** The far arm crosses in front of the body. */
  readonly front?: boolean;
}

type Legs = 'stand' | 'walk' | 'run' | 'jump' | 'sit';

interface PoseDef {
  readonly near: ArmPose;
  readonly far: ArmPose;
  readonly legs?: Legs;
  readonly tilt?: number;
  readonly drop?: number;
  readonly lean?: number;
  readonly shoulders?: number;
  readonly laptop?: boolean;
}

const HANG: ArmPose = { angles: [8, 4], hand: 'relaxed' };

// Each pose as a person would set it up: which way each arm goes, what the hands do and hold.
const POSE_DEFS: Readonly<Record<Pose, PoseDef>> = {
  stand: { near: HANG, far: HANG },
  point: { near: { angles: [76, 2], hand: 'point' }, far: HANG },
  present: { near: { angles: [55, 35], hand: 'open' }, far: HANG },
  think: { near: { to: ['chin', 0.2, 0.25], hand: 'fist' }, far: { to: ['belly', -0.6, 0], hand: 'fist', front: true }, tilt: 6 },
  wave: { near: { angles: [100, 50], hand: 'wave' }, far: HANG },
  cheer: { near: { angles: [128, 8], hand: 'fist' }, far: { angles: [128, 8], hand: 'fist' } },
  shrug: { near: { angles: [28, 78], hand: 'palm' }, far: { angles: [28, 78], hand: 'palm' }, shoulders: 0.3, tilt: 6 },
  worried: { near: { to: ['mouth', 0.1, 0.35], hand: 'fist' }, far: { to: ['chest', -0.2, 0.2], hand: 'fist', front: true }, tilt: -4, drop: 0.1 },
  idea: { near: { angles: [95, 70], hand: 'point' }, far: HANG, tilt: 4 },
  hips: { near: { to: ['hip', 0.35, 0], hand: 'fist' }, far: { to: ['hip', 0.35, 0], hand: 'fist' } },
  crossed: { near: { to: ['chest', -1.1, 0.35], hand: 'fist' }, far: { to: ['chest', -1.1, 0.15], hand: 'fist', front: true } },
  walk: { near: { angles: [10, 12], hand: 'relaxed' }, far: { angles: [10, 12], hand: 'relaxed' }, legs: 'walk' },
  hold: { near: { angles: [22, 70], hand: 'hold', prop: 'box' }, far: { angles: [10, -75], hand: 'hold', front: true } },
  talk: { near: { angles: [35, 55], hand: 'open' }, far: HANG },
  thumbsup: { near: { angles: [30, 95], hand: 'thumbsup' }, far: HANG },
  clap: { near: { to: ['chest', -0.25, 0.6], hand: 'open' }, far: { to: ['chest', -0.25, 0.6], hand: 'open', front: true } },
  facepalm: { near: { to: ['forehead', 0.1, 0.1], hand: 'palm' }, far: HANG, drop: 0.3, tilt: -6 },
  slump: { near: { angles: [3, 2], hand: 'relaxed' }, far: { angles: [3, 2], hand: 'relaxed' }, drop: 0.45, shoulders: -0.2, tilt: -4 },
  phone: { near: { angles: [18, 112], hand: 'hold', prop: 'phone' }, far: HANG, drop: 0.2 },
  call: { near: { to: ['ear', 0.1, 0], hand: 'hold', prop: 'phone' }, far: HANG },
  read: { near: { angles: [14, 100], hand: 'hold', prop: 'book' }, far: { angles: [10, -85], hand: 'hold', front: true }, drop: 0.25 },
  carry: { near: { angles: [12, 82], hand: 'hold', prop: 'box' }, far: { angles: [5, -80], hand: 'hold', front: true } },
  coffee: { near: { angles: [18, 115], hand: 'hold', prop: 'mug' }, far: HANG },
  megaphone: { near: { to: ['mouth', 0.7, 0], hand: 'hold', prop: 'megaphone' }, far: HANG },
  magnify: { near: { angles: [34, 76], hand: 'hold', prop: 'magnifier' }, far: HANG, lean: 4 },
  clipboard: { near: { angles: [16, 102], hand: 'hold', prop: 'clipboard' }, far: { angles: [12, -85], hand: 'point', front: true } },
  run: { near: { angles: [35, 85], hand: 'fist' }, far: { angles: [35, 85], hand: 'fist' }, legs: 'run', lean: 6 },
  jump: { near: { angles: [100, 12], hand: 'open' }, far: { angles: [100, 12], hand: 'open' }, legs: 'jump' },
  sit: { near: { to: ['lap', 0.6, 0], hand: 'relaxed' }, far: { to: ['lap', 0.6, 0], hand: 'relaxed' }, legs: 'sit' },
  type: { near: { angles: [14, 88], hand: 'relaxed' }, far: { angles: [10, -80], hand: 'relaxed', front: true }, legs: 'sit', laptop: true },
};

// ---- Geometry helpers --------------------------------------------------------------------------

const rad = (deg: number) => (deg * Math.PI) / 180;
const add = (a: Pt, b: Pt): Pt => [a[0] + b[0], a[1] + b[1]];
const dist = (a: Pt, b: Pt) => Math.hypot(a[0] - b[0], a[1] - b[1]);

function rotateAbout(p: Pt, c: Pt, deg: number): Pt {
  const s = Math.sin(rad(deg));
  const co = Math.cos(rad(deg));
  const dx = p[0] - c[0];
  const dy = p[1] - c[1];
  return [c[0] + dx * co - dy * s, c[1] + dx * s + dy * co];
}

function ellipse(c: Pt, rx: number, ry: number, from = 0, to = 360, n = 48): Pt[] {
  const pts: Pt[] = [];
  const full = to - from >= 360;
  const steps = full ? n : Math.max(2, Math.round((n * (to - from)) / 360));
  for (let i = 0; i < (full ? steps : steps + 1); i++) {
    const a = rad(from + ((to - from) * i) / steps);
    pts.push([c[0] + rx * Math.cos(a), c[1] + ry * Math.sin(a)]);
  }
  return pts;
}

/** A tapered limb piece from p (radius r1) to q (radius r2) with round ends, as one outline. */
function capsule(p: Pt, q: Pt, r1: number, r2: number): Pt[] {
  const ang = Math.atan2(q[1] - p[1], q[0] - p[0]);
  const pts: Pt[] = [];
  for (let i = 0; i <= 12; i++) {
    const a = ang - Math.PI / 2 + (Math.PI * i) / 12;
    pts.push([q[0] + r2 * Math.cos(a), q[1] + r2 * Math.sin(a)]);
  }
  for (let i = 0; i <= 12; i++) {
    const a = ang + Math.PI / 2 + (Math.PI * i) / 12;
    pts.push([p[0] + r1 * Math.cos(a), p[1] + r1 * Math.sin(a)]);
  }
  return pts;
}

/**
 * The elbow of a two-bone arm reaching from the shoulder to the hand: of the two solutions, the one
 * further out to the arm's side (and a little down).
 */
export function reachElbow(shoulder: Pt, hand: Pt, upper: number, fore: number, side: number): Pt {
  const raw = dist(shoulder, hand);
  const d = Math.min(upper + fore - 0.5, Math.max(Math.abs(upper - fore) + 1, raw));
  const dir: Pt = raw > 1e-9 ? [(hand[0] - shoulder[0]) / raw, (hand[1] - shoulder[1]) / raw] : [0, 1];
  const along = (upper * upper - fore * fore + d * d) / (2 * d);
  const h = Math.sqrt(Math.max(0, upper * upper - along * along));
  const base: Pt = [shoulder[0] + dir[0] * along, shoulder[1] + dir[1] * along];
  const e1: Pt = [base[0] - dir[1] * h, base[1] + dir[0] * h];
  const e2: Pt = [base[0] + dir[1] * h, base[1] - dir[0] * h];
  const score = (e: Pt) => (e[0] - shoulder[0]) * side + 0.35 * (e[1] - shoulder[1]);
  return score(e1) >= score(e2) ? e1 : e2;
}

// ---- Building a figure -------------------------------------------------------------------------

interface Builder {
  shapes: Shape[];
  add(points: Pt[], z: number, material: string | null, opts?: { closed?: boolean; weight?: number; hides?: boolean; hints?: boolean }): void;
}

function builder(): Builder {
  const shapes: Shape[] = [];
  return {
    shapes,
    add(points, z, material, opts = {}) {
      const closed = opts.closed ?? true;
      shapes.push({
        points, closed, z, material: closed ? material : null, weight: opts.weight ?? 1,
        hides: opts.hides ?? closed, seq: shapes.length, hints: opts.hints ?? (closed && material !== null),
      });
    },
  };
}

const LONG_SLEEVES = new Set(['blazer', 'coat', 'sweater', 'hoodie', 'shirt', 'chef', 'uniform', 'kurta', 'thobe', 'jacket']);
const COVERED_EARS = new Set(['long', 'wavy', 'hijab', 'bob', 'afro', 'curly']);
const HEM: Readonly<Record<string, readonly [number, number]>> = {
  dress: [0.46, 1.32], coat: [0.4, 1.04], kurta: [0.3, 1.04], thobe: [0.88, 1.1], chef: [0.06, 1.04],
};
const SHORT_TOPS = new Set(['hoodie', 'sweater', 'jersey', 'polo', 'tee', 'scrubs', 'uniform']);

function anchorPoint(body: Body, anchor: Anchor, side: number): Pt {
  const [hx, hy] = body.head;
  const { rx, ry } = body;
  switch (anchor) {
    case 'chin': return [hx + side * 0.2 * rx, hy + ry * 1.05];
    case 'mouth': return [hx + side * 0.35 * rx, hy + ry * 0.62];
    case 'cheek': return [hx + side * 0.8 * rx, hy + ry * 0.35];
    case 'ear': return [hx + side * 1.05 * rx, hy + ry * 0.05];
    case 'forehead': return [hx + side * 0.2 * rx, hy - ry * 0.5];
    case 'chest': return [500 + side * body.sw * 0.45, body.shoulderY + (body.waistY - body.shoulderY) * 0.35];
    case 'belly': return [500 + side * body.waistW * 0.5, body.waistY];
    case 'hip': return [500 + side * body.hipW, body.hipY - 4];
    case 'lap': return [500 + side * body.hipW * 0.4, body.crotch - 10];
  }
}

function drawHand(b: Builder, at: Pt, dirDeg: number, hand: Hand, size: number, z: number, skin: string, side: number): void {
  const r = size * 0.5;
  b.add(ellipse(at, r * 0.9, r * 0.8, 0, 360, 24), z, skin);
  const finger = (deg: number, len: number, w: number) => {
    const a = rad(deg);
    const base: Pt = [at[0] + Math.sin(a) * r * 0.55, at[1] + Math.cos(a) * r * 0.55];
    const tip: Pt = [base[0] + Math.sin(a) * len, base[1] + Math.cos(a) * len];
    b.add(capsule(base, tip, w, w * 0.85), z + 0.01, skin);
  };
  // Hand directions are measured like arm angles: 0 points down, growing towards the arm's side.
  const d = (deg: number) => side * deg;
  switch (hand) {
    case 'point': finger(d(dirDeg), size * 0.6, size * 0.12); break;
    case 'thumbsup': finger(d(200), size * 0.4, size * 0.17); break;
    case 'open': case 'wave': case 'palm': {
      const spread = hand === 'open' ? 1 : hand === 'wave' ? 1.15 : 0.75;
      for (const off of [-36, -12, 12, 36]) finger(d(dirDeg + off * spread), size * 0.5, size * 0.1);
      finger(d(dirDeg - 80 * spread), size * 0.38, size * 0.11);
      break;
    }
    default: break;
  }
}

function drawProp(b: Builder, prop: Prop, at: Pt, size: number, z: number): void {
  const [x, y] = at;
  const rect = (x0: number, y0: number, x1: number, y1: number): Pt[] => [[x0, y0], [x1, y0], [x1, y1], [x0, y1]];
  switch (prop) {
    case 'phone':
      b.add(rect(x - size * 0.3, y - size * 0.6, x + size * 0.3, y + size * 0.5), z, 'shoe');
      b.add(rect(x - size * 0.22, y - size * 0.5, x + size * 0.22, y + size * 0.3), z + 0.01, 'screen');
      break;
    case 'book':
      b.add(rect(x - size * 1.3, y - size * 1.1, x, y + size * 0.3), z, 'paper');
      b.add(rect(x, y - size * 1.1, x + size * 1.3, y + size * 0.3), z, 'paper');
      for (const f of [0.25, 0.5, 0.75]) {
        const ly = y - size * 1.1 + size * 1.4 * f;
        b.add([[x - size * 1.1, ly], [x - size * 0.2, ly]], z + 0.01, null, { closed: false });
        b.add([[x + size * 0.2, ly], [x + size * 1.1, ly]], z + 0.01, null, { closed: false });
      }
      break;
    case 'box':
      b.add(rect(x - size * 1.6, y - size * 2.2, x + size * 1.2, y + size * 0.2), z, 'wood');
      b.add([[x - size * 1.6, y - size * 1.5], [x + size * 1.2, y - size * 1.5]], z + 0.01, null, { closed: false });
      break;
    case 'mug':
      b.add(rect(x - size * 0.45, y - size * 1.1, x + size * 0.45, y - size * 0.1), z, 'paper');
      b.add(ellipse([x + size * 0.55, y - size * 0.6], size * 0.2, size * 0.25, -90, 90, 12), z, null, { closed: false });
      b.add([[x - size * 0.15, y - size * 1.25], [x - size * 0.05, y - size * 1.5], [x - size * 0.15, y - size * 1.75]], z, null, { closed: false });
      b.add([[x + size * 0.15, y - size * 1.25], [x + size * 0.25, y - size * 1.5], [x + size * 0.15, y - size * 1.75]], z, null, { closed: false });
      break;
    case 'megaphone':
      b.add([[x - size * 0.2, y - size * 0.3], [x + size * 1.6, y - size * 0.9], [x + size * 1.6, y + size * 0.9], [x - size * 0.2, y + size * 0.3]], z, 'gold');
      break;
    case 'magnifier':
      b.add(capsule([x, y], [x + size * 0.9, y - size * 0.9], size * 0.12, size * 0.12), z, 'wood');
      b.add(ellipse([x + size * 1.35, y - size * 1.35], size * 0.6, size * 0.6, 0, 360, 32), z + 0.02, 'glass');
      break;
    case 'clipboard':
      b.add(rect(x - size * 1.2, y - size * 2.6, x + size * 0.6, y), z, 'wood');
      b.add(rect(x - size * 1.0, y - size * 2.35, x + size * 0.4, y - size * 0.2), z + 0.01, 'paper');
      b.add(rect(x - size * 0.55, y - size * 2.75, x - size * 0.05, y - size * 2.45), z + 0.02, 'metal');
      for (const f of [0.3, 0.55, 0.8]) {
        const ly = y - size * 2.35 + size * 2.0 * f;
        b.add([[x - size * 0.9, ly], [x - size * 0.8, ly + size * 0.1], [x - size * 0.6, ly - size * 0.12]], z + 0.03, null, { closed: false });
        b.add([[x - size * 0.45, ly], [x + size * 0.25, ly]], z + 0.03, null, { closed: false });
      }
      break;
  }
}

function drawFace(b: Builder, p: Preset, body: Body, mood: Mood, eyes: 'open' | 'closed', turn: (pt: readonly number[]) => Pt): void {
  const [hx, hy] = body.head;
  const { rx, ry } = body;
  const z = 2.4;
  const shift = mood === 'sad' ? 0 : 0.1 * rx;
  const er = rx * (mood === 'surprised' ? 0.135 : 0.1);
  const eyeY = hy - ry * 0.05;
  const open = (pts: Pt[]) => b.add(pts.map((q) => turn(q)), z, null, { closed: false });
  for (const s of [-1, 1]) {
    const c: Pt = [hx + s * 0.36 * rx + shift, eyeY];
    if (eyes === 'closed' || mood === 'joy') {
      open(ellipse([c[0], c[1] + er * 0.4], er * 1.3, er * 1.1, mood === 'joy' ? 190 : 20, mood === 'joy' ? 350 : 160, 10));
    } else {
      b.add(ellipse(c, er, er, 0, 360, 20).map((q) => turn(q)), z, 'pupil');
      b.add(ellipse([c[0] + er * 0.35, c[1] - er * 0.35], er * 0.3, er * 0.3, 0, 360, 8).map((q) => turn(q)), z + 0.01, null, { hides: false, hints: false });
      if (p.frame === 'f') open([[c[0] + s * er * 0.9, c[1] - er * 0.8], [c[0] + s * er * 1.6, c[1] - er * 1.4]]);
    }
    // Brows: inner end up for worried and sad, down for angry; thinking and confident raise the facing side's.
    const by = eyeY - ry * 0.3;
    const inner: Pt = [c[0] - s * er * 1.4, by];
    const outer: Pt = [c[0] + s * er * 1.6, by];
    let di = 0;
    let dout = 0;
    if (mood === 'worried' || mood === 'sad') di = -ry * 0.1;
    else if (mood === 'angry') di = ry * 0.1;
    else if (mood === 'surprised') { di = -ry * 0.08; dout = -ry * 0.08; }
    else if ((mood === 'thinking' || mood === 'confident') && s === 1) { di = -ry * 0.1; dout = -ry * 0.14; }
    open([[inner[0], inner[1] + di], [outer[0], outer[1] + dout]]);
  }
  open([[hx + shift + rx * 0.05, hy + ry * 0.12], [hx + shift + rx * 0.14, hy + ry * 0.3], [hx + shift, hy + ry * 0.32]]);
  const m: Pt = [hx + shift, hy + ry * 0.58];
  const w = rx * 0.32;
  switch (mood) {
    case 'happy': case 'confident': open(ellipse([m[0], m[1] - w * 0.6], w, w * 0.8, 30, 150, 12)); break;
    case 'joy':
      b.add([...ellipse([m[0], m[1] - w * 0.3], w * 1.1, w, 0, 180, 14)].map((q) => turn(q)), z, 'mouth');
      open([[m[0] - w * 0.9, m[1] + w * 0.05], [m[0] + w * 0.9, m[1] + w * 0.05]]);
      break;
    case 'sad': open(ellipse([m[0], m[1] + w * 0.7], w * 0.9, w * 0.6, 210, 330, 12)); break;
    case 'worried': open(Array.from({ length: 9 }, (_, i): Pt => [m[0] - w + (2 * w * i) / 8, m[1] + Math.sin(i * 1.6) * w * 0.12])); break;
    case 'surprised': b.add(ellipse([m[0], m[1] + w * 0.1], w * 0.35, w * 0.45, 0, 360, 16).map((q) => turn(q)), z, 'mouth'); break;
    case 'angry':
      b.add([[m[0] - w, m[1]], [m[0] + w, m[1]], [m[0] + w * 0.85, m[1] + w * 0.35], [m[0] - w * 0.85, m[1] + w * 0.35]].map((q) => turn(q)), z, 'paper');
      open([[m[0] - w * 0.9, m[1] + w * 0.17], [m[0] + w * 0.9, m[1] + w * 0.17]]);
      break;
    case 'thinking': open([[m[0] - w * 0.6, m[1] + w * 0.1], [m[0] + w * 0.7, m[1] - w * 0.15]]); break;
    default: open(ellipse([m[0], m[1] - w * 0.4], w * 0.6, w * 0.45, 45, 135, 8)); break;
  }
  if (p.build === 'elder') {
    for (const s of [-1, 1]) open([[hx + s * rx * 0.55 + shift, eyeY + er * 1.2], [hx + s * rx * 0.68 + shift, eyeY + er * 2]]);
    open([[hx - rx * 0.3, hy - ry * 0.62], [hx + rx * 0.3, hy - ry * 0.62]]);
  }
  if (p.glasses) {
    for (const s of [-1, 1]) b.add(ellipse([hx + s * 0.36 * rx + shift, eyeY], er * 2.6, er * 2.2, 0, 360, 24).map((q) => turn(q)), z + 0.05, null, { closed: true, hides: false, hints: false });
    open([[hx + shift - 0.36 * rx + er * 2.6, eyeY], [hx + shift + 0.36 * rx - er * 2.6, eyeY]]);
  }
  if (p.beard === 'moustache' || p.beard === 'full' || p.beard === 'goatee') {
    b.add(ellipse([m[0], m[1] - w * 0.35], w * 0.9, w * 0.22, 180, 360, 12).concat([[m[0] + w * 0.9, m[1] - w * 0.2], [m[0] - w * 0.9, m[1] - w * 0.2]]).map((q) => turn(q)), z + 0.1, p.hairMat);
  }
  if (p.beard === 'full') {
    // Around the mouth, leaving it clear.
    b.add([...ellipse([hx, hy + ry * 0.25], rx * 0.98, ry * 0.8, 0, 180, 20), [hx - rx * 0.45, hy + ry * 0.3], [hx - rx * 0.32, hy + ry * 0.82],
      [hx + rx * 0.32, hy + ry * 0.82], [hx + rx * 0.45, hy + ry * 0.3]].map((q) => turn(q)), z - 0.05, p.hairMat, { hides: false });
  } else if (p.beard === 'goatee') {
    b.add(ellipse([m[0], m[1] + w * 0.7], w * 0.45, w * 0.5, 0, 360, 14).map((q) => turn(q)), z + 0.1, p.hairMat);
  } else if (p.beard === 'stubble') {
    for (let i = 0; i < 7; i++) {
      const a = rad(30 + i * 20);
      const q: Pt = [hx + Math.cos(a) * rx * 0.75, hy + ry * 0.2 + Math.sin(a) * ry * 0.65];
      open([q, [q[0] + 3, q[1] + 3]]);
    }
  }
}

function drawHead(b: Builder, p: Preset, body: Body, mood: Mood, eyes: 'open' | 'closed', tilt: number): void {
  const [hx, hy] = body.head;
  const { rx, ry } = body;
  const chin: Pt = [hx, hy + ry];
  const turn = (pt: readonly number[]): Pt => rotateAbout([pt[0], pt[1]], chin, tilt);
  const ell = (c: Pt, ex: number, ey: number, from?: number, to?: number) => ellipse(c, ex, ey, from, to, 48).map((q) => turn(q));
  const hair = p.hairMat;
  // Behind the head.
  if (p.hair === 'long' || p.hair === 'wavy') {
    const wave = p.hair === 'wavy' ? 6 : 0;
    const down = body.shoulderY + body.hu * 0.5 - hy;
    const pts: Pt[] = [...ellipse([hx, hy - ry * 0.05], rx * 1.12, ry * 1.08, 180, 360, 24)];
    for (let i = 0; i <= 6; i++) pts.push([hx + rx * 1.15 + Math.sin(i) * wave, hy + (down * i) / 6]);
    pts.push([hx - rx * 1.15, hy + down]);
    for (let i = 6; i >= 0; i--) pts.push([hx - rx * 1.15 + Math.sin(i) * wave, hy + (down * i) / 6]);
    b.add(pts.map((q) => turn(q)), 1, hair);
  } else if (p.hair === 'bob') {
    b.add([...ellipse([hx, hy], rx * 1.18, ry * 1.1, 180, 360, 24), [hx + rx * 1.18, hy + ry * 0.85], [hx - rx * 1.18, hy + ry * 0.85]].map((q) => turn(q)), 1, hair);
  } else if (p.hair === 'afro' || p.hair === 'curly') {
    const big = p.hair === 'afro' ? 1.55 : 1.28;
    const pts: Pt[] = [];
    for (let i = 0; i < 72; i++) {
      const a = (i / 72) * Math.PI * 2;
      const r = 1 + 0.05 * Math.cos(a * 12);
      pts.push([hx + Math.cos(a) * rx * big * r, hy - ry * 0.25 + Math.sin(a) * ry * big * 0.92 * r]);
    }
    b.add(pts.map((q) => turn(q)), 1, hair);
  } else if (p.hair === 'bun') {
    b.add(ell([hx, hy - ry * 1.05], rx * 0.42, ry * 0.36), 1, hair);
  } else if (p.hair === 'ponytail') {
    b.add(capsule([hx - rx * 0.9, hy - ry * 0.4], [hx - rx * 1.3, hy + ry * 0.9], rx * 0.3, rx * 0.18).map((q) => turn(q)), 1, hair);
  } else if (p.hair === 'hijab') {
    b.add([...ellipse([hx, hy], rx * 1.25, ry * 1.22, 180, 360, 28), [hx + rx * 1.3, hy + ry * 0.8], [hx + body.sw * 0.95, body.shoulderY + 10],
      [hx - body.sw * 0.95, body.shoulderY + 10], [hx - rx * 1.3, hy + ry * 0.8]].map((q) => turn(q)), 1, hair);
  }
  // Neck and ears.
  b.add([[hx - rx * 0.32, hy + ry * 0.5], [hx + rx * 0.32, hy + ry * 0.5], [hx + rx * 0.34, body.shoulderY + 6], [hx - rx * 0.34, body.shoulderY + 6]], 1.6, p.skin);
  const covered = COVERED_EARS.has(p.hair) || p.hat === 'ghutra';
  if (!covered) for (const s of [-1, 1]) b.add(ell([hx + s * rx * 0.98, hy + ry * 0.05], rx * 0.18, ry * 0.24), 1.9, p.skin);
  b.add(ell([hx, hy], rx, ry), 2, p.skin);
  // Hair in front: a cap over the top of the head with its fringe.
  const cap = (lower: number, extra: number, fringe: (t: number) => number) => {
    const pts: Pt[] = ellipse([hx, hy], rx * (1 + extra), ry * (1 + extra), 180, 360, 32);
    for (let i = 0; i <= 12; i++) {
      const t = i / 12;
      pts.push([hx + rx * (1 + extra) - 2 * rx * (1 + extra) * t, hy - ry * lower + fringe(t)]);
    }
    return pts;
  };
  switch (p.hair) {
    case 'short': b.add(cap(0.35, 0.06, (t) => Math.sin(t * Math.PI) * -ry * 0.12).map((q) => turn(q)), 2.6, hair); break;
    case 'side': b.add(cap(0.3, 0.07, (t) => -ry * 0.3 * t).map((q) => turn(q)), 2.6, hair); break;
    case 'quiff':
      b.add(cap(0.35, 0.07, (t) => -ry * 0.05 * t).map((q) => turn(q)), 2.6, hair);
      b.add(ell([hx + rx * 0.3, hy - ry * 0.98], rx * 0.5, ry * 0.24), 2.61, hair);
      break;
    case 'buzz': b.add(cap(0.55, 0.03, () => 0).map((q) => turn(q)), 2.6, hair); break;
    case 'long': case 'wavy': case 'bob': case 'ponytail': case 'bun': case 'curly': case 'afro':
      b.add(cap(0.4, 0.08, (t) => Math.abs(t - 0.4) * ry * 0.4 - ry * 0.15).map((q) => turn(q)), 2.6, hair); break;
    case 'hijab': b.add(ell([hx, hy + ry * 0.05], rx * 1.08, ry * 1.08, 150, 390), 2.6, null, { closed: false }); break;
    default: break;
  }
  drawHat(b, p, body, turn);
  drawFace(b, p, body, mood, eyes, turn);
  if (p.extra === 'earrings' && p.hair !== 'hijab') {
    for (const s of [-1, 1]) b.add(ell([hx + s * rx * 0.98, hy + ry * 0.42], rx * 0.07, rx * 0.07), 2.65, 'gold');
  }
  if (p.extra === 'headband') b.add(ell([hx, hy], rx * 1.04, ry * 1.04, 195, 345).concat(ell([hx, hy + ry * 0.14], rx * 1.02, ry * 1.02, 195, 345).reverse()), 2.7, 'accent');
  if (p.extra === 'headphones') {
    b.add(ell([hx, hy - ry * 0.05], rx * 1.12, ry * 1.12, 190, 350), 2.8, null, { closed: false, weight: 1.6 });
    for (const s of [-1, 1]) b.add(ell([hx + s * rx * 1.05, hy + ry * 0.05], rx * 0.2, ry * 0.3), 2.8, 'shoe');
  }
}

// Hats sit over the hair, turned with the head.
function drawHat(b: Builder, p: Preset, body: Body, turn: (pt: readonly number[]) => Pt): void {
  const [hx, hy] = body.head;
  const { rx, ry } = body;
  const mat = p.hatMat;
  const z = 2.75;
  const ell = (c: Pt, ex: number, ey: number, from?: number, to?: number) => ellipse(c, ex, ey, from, to, 40).map((q) => turn(q));
  const brim = (y: number, half: number, depth: number, shiftX = 0) =>
    b.add(ell([hx + shiftX, y], half, depth), z + 0.01, mat);
  switch (p.hat) {
    case 'cap':
      b.add(ell([hx, hy - ry * 0.35], rx * 1.06, ry * 0.78, 180, 360), z, mat);
      b.add([[hx + rx * 0.2, hy - ry * 0.38], [hx + rx * 1.55, hy - ry * 0.32], [hx + rx * 1.5, hy - ry * 0.22], [hx + rx * 0.2, hy - ry * 0.26]].map((q) => turn(q)), z + 0.01, mat);
      break;
    case 'hardhat':
      b.add(ell([hx, hy - ry * 0.4], rx * 1.12, ry * 0.85, 180, 360), z, mat);
      brim(hy - ry * 0.4, rx * 1.38, ry * 0.1);
      b.add([[hx, hy - ry * 1.24], [hx, hy - ry * 0.5]].map((q) => turn(q)), z + 0.02, null, { closed: false });
      break;
    case 'toque':
      b.add([...ell([hx, hy - ry * 1.2], rx * 1.05, ry * 0.5, 150, 390), [hx + rx * 0.8, hy - ry * 0.55], [hx - rx * 0.8, hy - ry * 0.55]].map((q) => turn(q)), z, mat);
      b.add([[hx - rx * 0.85, hy - ry * 0.55], [hx + rx * 0.85, hy - ry * 0.55], [hx + rx * 0.85, hy - ry * 0.82], [hx - rx * 0.85, hy - ry * 0.82]].map((q) => turn(q)), z + 0.01, mat);
      break;
    case 'police':
      b.add([[hx - rx * 1.0, hy - ry * 0.55], [hx + rx * 1.0, hy - ry * 0.55], [hx + rx * 1.15, hy - ry * 1.2], [hx - rx * 1.15, hy - ry * 1.2]].map((q) => turn(q)), z, mat);
      brim(hy - ry * 0.52, rx * 1.1, ry * 0.08, rx * 0.15);
      b.add(ell([hx, hy - ry * 0.9], rx * 0.14, rx * 0.14), z + 0.02, 'gold');
      break;
    case 'straw':
      b.add(ell([hx, hy - ry * 0.6], rx * 0.85, ry * 0.55, 180, 360), z, mat);
      brim(hy - ry * 0.6, rx * 1.8, ry * 0.16);
      break;
    case 'beanie':
      b.add(ell([hx, hy - ry * 0.3], rx * 1.08, ry * 0.9, 180, 360), z, mat);
      b.add([[hx - rx * 1.1, hy - ry * 0.3], [hx + rx * 1.1, hy - ry * 0.3], [hx + rx * 1.1, hy - ry * 0.52], [hx - rx * 1.1, hy - ry * 0.52]].map((q) => turn(q)), z + 0.01, mat);
      break;
    case 'beret':
      b.add(ell([hx - rx * 0.15, hy - ry * 0.72], rx * 1.15, ry * 0.38), z, mat);
      b.add([[hx - rx * 0.15, hy - ry * 1.1], [hx - rx * 0.1, hy - ry * 1.28]].map((q) => turn(q)), z + 0.01, null, { closed: false });
      break;
    case 'ghutra':
      b.add([...ell([hx, hy - ry * 0.05], rx * 1.22, ry * 1.18, 180, 360), [hx + rx * 1.35, hy + ry * 0.9], [hx + body.sw * 0.9, body.shoulderY + 8],
        [hx - body.sw * 0.9, body.shoulderY + 8], [hx - rx * 1.35, hy + ry * 0.9]].map((q) => turn(q)), 1, mat);
      b.add(ell([hx, hy - ry * 0.05], rx * 1.08, ry * 1.08, 160, 380), z, null, { closed: false });
      b.add([[hx - rx * 1.1, hy - ry * 0.55], [hx + rx * 1.1, hy - ry * 0.55], [hx + rx * 1.1, hy - ry * 0.68], [hx - rx * 1.1, hy - ry * 0.68]].map((q) => turn(q)), z + 0.01, 'shoe');
      break;
    default: break;
  }
}

/** The pose's arm angles at a sway phase: [near shoulder, near elbow, far shoulder, far elbow, head tilt]. */
export function swayAt(pose: Pose, phase: number): [number, number, number, number, number] {
  const amp = SWAY[pose] ?? [0, 0, 0, 0, 0];
  if (phase === 0) return [0, 0, 0, 0, 0];
  const s = Math.sin(2 * Math.PI * phase);
  const far = pose === 'walk' || pose === 'run' ? Math.sin(2 * Math.PI * phase + Math.PI) : s;
  return [amp[0] * s, amp[1] * s, amp[2] * far, amp[3] * far, amp[4] * Math.sin(2 * Math.PI * phase + 0.6)];
}

/** Where each joint of an arm lies: shoulder, elbow, wrist. */
export function armJoints(body: Body, arm: ArmPose, side: number, sway: readonly [number, number]): [Pt, Pt, Pt] {
  const shoulder: Pt = [500 + side * body.sw * 0.76, body.shoulderY + 1.2 * body.armR[0]];
  if (arm.to) {
    const [anchor, dx, dy] = arm.to;
    const a = anchorPoint(body, anchor, side);
    const hand: Pt = [a[0] + side * dx * body.hu / 2, a[1] + dy * body.hu / 2];
    const elbow = reachElbow(shoulder, hand, body.upper, body.fore, side);
    const d = Math.min(body.upper + body.fore - 0.5, Math.max(Math.abs(body.upper - body.fore) + 1, dist(shoulder, hand)));
    const wrist: Pt = dist(shoulder, hand) > d
      ? add(shoulder, [((hand[0] - shoulder[0]) * d) / dist(shoulder, hand), ((hand[1] - shoulder[1]) * d) / dist(shoulder, hand)])
      : hand;
    // Then a fore part exactly fore long from the elbow towards the wrist.
    const ew = dist(elbow, wrist) || 1;
    const w: Pt = [elbow[0] + ((wrist[0] - elbow[0]) * body.fore) / ew, elbow[1] + ((wrist[1] - elbow[1]) * body.fore) / ew];
    return [shoulder, rotateAbout(elbow, shoulder, -side * sway[0]), rotateAbout(w, shoulder, -side * sway[0])];
  }
  const [sa, ea] = arm.angles ?? [8, 4];
  const up = rad(sa + sway[0]);
  const elbow: Pt = [shoulder[0] + side * Math.sin(up) * body.upper, shoulder[1] + Math.cos(up) * body.upper];
  const fa = rad(sa + sway[0] + ea + sway[1]);
  return [shoulder, elbow, [elbow[0] + side * Math.sin(fa) * body.fore, elbow[1] + Math.cos(fa) * body.fore]];
}

function build(p: Preset, pose: Pose, mood: Mood, eyes: 'open' | 'closed', phase: number): Shape[] {
  const def = POSE_DEFS[pose];
  const body = bodyOf(p);
  const legs = def.legs ?? 'stand';
  // Sitting and jumping move everything above the legs; shrugs lift the shoulders, drops lower the head.
  const move = legs === 'sit' ? 0.42 * (FEET - body.crotch) : legs === 'jump' ? -70 : 0;
  body.neckY += move; body.shoulderY += move; body.waistY += move; body.hipY += move; body.crotch += move;
  body.head = [body.head[0] + (def.lean ?? 0) * 2.2, body.head[1] + move + (def.drop ?? 0) * body.hu * 0.5];
  body.shoulderY -= (def.shoulders ?? 0) * body.hu * 0.5;
  const sway = swayAt(pose, phase);
  const b = builder();
  const top = p.top;
  // Seat.
  if (legs === 'sit') {
    const sy = body.crotch + 26;
    b.add([[500 - 120, sy], [500 + 120, sy], [500 + 120, sy + 22], [500 - 120, sy + 22]], 0.2, 'wood');
    b.add([[500 - 100, sy + 22], [500 - 80, sy + 22], [500 - 80, FEET], [500 - 100, FEET]], 0.2, 'wood');
    b.add([[500 + 80, sy + 22], [500 + 100, sy + 22], [500 + 100, FEET], [500 + 80, FEET]], 0.2, 'wood');
  }
  drawHead(b, p, body, mood, eyes, (def.tilt ?? 0) + sway[4]);
  // Torso with its hem.
  const [hemShare, hemWiden] = HEM[top] ?? [0, 1];
  let hemY = body.hipY;
  let hemW = body.hipW;
  if (hemShare > 0) { hemY = body.hipY + hemShare * (FEET - body.hipY); hemW = body.hipW * hemWiden; }
  else if (SHORT_TOPS.has(top)) hemY = body.hipY + 0.3 * (body.crotch - body.hipY);
  if (legs === 'sit' && hemShare > 0) hemY = Math.min(hemY, body.crotch + 10);
  const { sw, shoulderY: sy } = body;
  const torso: Pt[] = [
    [500 - sw * 0.55, sy - 6], [500 + sw * 0.55, sy - 6], [500 + sw, sy + 14], [500 + sw * 0.98, sy + 40],
    [500 + body.waistW, body.waistY], [500 + body.hipW, body.hipY], [500 + hemW, hemY], [500 - hemW, hemY],
    [500 - body.hipW, body.hipY], [500 - body.waistW, body.waistY], [500 - sw * 0.98, sy + 40], [500 - sw, sy + 14],
  ];
  const bodyMat = top === 'blazer' || top === 'coat' ? p.top2Mat : p.topMat;
  b.add(torso, 3, bodyMat);
  if (top === 'blazer' || top === 'coat') {
    // The shirt shows in a V between the lapels.
    b.add([[500 - sw * 0.4, sy - 4], [500 + sw * 0.4, sy - 4], [500, body.waistY - 10]], 3.1, p.topMat);
  } else if (top === 'vest' || top === 'overalls') {
    b.add([[500 - sw * 0.35, sy], [500 - sw * 0.2, sy], [500 - sw * 0.2, body.hipY], [500 - sw * 0.35, body.hipY]], 3.1, p.top2Mat);
    b.add([[500 + sw * 0.2, sy], [500 + sw * 0.35, sy], [500 + sw * 0.35, body.hipY], [500 + sw * 0.2, body.hipY]], 3.1, p.top2Mat);
  } else {
    b.add(ellipse([500, sy - 6], sw * 0.3, 18, 0, 180, 12), 3.1, null, { closed: false });
  }
  if (p.tie) b.add([[497, sy + 4], [503, sy + 4], [512, body.waistY], [500, body.waistY + 16], [488, body.waistY]], 3.3, 'accent');
  if (p.extra === 'stethoscope') b.add(ellipse([500, sy + 10], sw * 0.35, (body.waistY - sy) * 0.55, 0, 180, 16), 3.4, null, { closed: false, weight: 1.3 });
  if (p.extra === 'backpack') {
    // The pack shows behind the far shoulder; a strap crosses the near one.
    b.add([[500 - sw * 1.15, sy + 10], [500 - sw * 0.6, sy + 4], [500 - sw * 0.6, body.waistY + 20], [500 - sw * 1.2, body.waistY + 20]], 2.8, 'garment2');
    b.add([[500 + sw * 0.55, sy], [500 + sw * 0.7, body.waistY]], 3.2, null, { closed: false, weight: 1.4 });
  }
  if (p.extra === 'dupatta') {
    b.add([[500 - sw * 0.9, sy + 2], [500 - sw * 0.5, sy - 4], [500 + sw * 0.7, body.waistY - 10], [500 + sw * 0.85, body.hipY], [500 + sw * 0.55, body.hipY + 6], [500 + sw * 0.45, body.waistY + 6]], 3.5, p.top2Mat);
  }
  if (p.extra === 'badge') b.add(ellipse([500 + sw * 0.5, sy + 45], 11, 11, 0, 360, 16), 3.4, 'gold');
  // Legs, shoes and bottoms.
  const legTop = (s: number): Pt => [500 + s * body.hipW * 0.5, body.crotch - body.legR[0] * 0.6];
  const legAngles: Record<Legs, [[number, number], [number, number]]> = {
    stand: [[3, 0], [3, 0]], walk: [[16, -6], [-12, -14]], run: [[38, -50], [-26, -40]],
    jump: [[26, -50], [18, -46]], sit: [[90, -90], [90, -90]],
  };
  const [nearLeg, farLeg] = legAngles[legs];
  for (const [s, [ta, ka]] of [[-1, farLeg], [1, nearLeg]] as const) {
    const hip = legTop(s);
    const forward = legs === 'stand' ? s : 1;
    const knee: Pt = [hip[0] + forward * Math.sin(rad(ta)) * body.thigh, hip[1] + Math.cos(rad(ta)) * body.thigh];
    const ankle: Pt = [knee[0] + forward * Math.sin(rad(ta + ka)) * body.shin, knee[1] + Math.cos(rad(ta + ka)) * body.shin];
    const z = 2.2 + (s === 1 ? 0.05 : 0);
    const skinLeg = p.bottom === 'skirt' || p.bottom === 'shorts' || top === 'dress';
    b.add(capsule(hip, knee, body.legR[0], body.legR[1]), z, skinLeg && p.bottom !== 'shorts' ? p.skin : p.bottomMat);
    b.add(capsule(knee, ankle, body.legR[1], body.legR[2]), z + 0.01, skinLeg ? p.skin : p.bottomMat);
    b.add([[ankle[0] - body.legR[2] * 1.1, ankle[1] - 6], [ankle[0] + body.legR[2] * 2.4, ankle[1] - 4], [ankle[0] + body.legR[2] * 2.5, ankle[1] + body.legR[2] * 0.9],
      [ankle[0] - body.legR[2] * 1.2, ankle[1] + body.legR[2] * 0.9]], 2.4, 'shoe');
  }
  if (p.bottom === 'skirt' && top !== 'dress') {
    const kneeY = body.crotch + body.thigh * 0.85;
    b.add([[500 - body.hipW, body.hipY], [500 + body.hipW, body.hipY], [500 + body.hipW * 1.25, kneeY], [500 - body.hipW * 1.25, kneeY]], 2.6, p.bottomMat);
  } else if (p.bottom === 'shorts') {
    b.add([[500 - body.hipW, body.hipY], [500 + body.hipW, body.hipY], [500 + body.hipW * 1.1, body.crotch + body.thigh * 0.45], [500, body.crotch + body.thigh * 0.45],
      [500 - body.hipW * 1.1, body.crotch + body.thigh * 0.45]], 2.6, p.bottomMat);
  } else if (hemShare === 0) {
    b.add([[500 - body.hipW, body.hipY], [500 + body.hipW, body.hipY], [500 + body.hipW, body.hipY + 14], [500 - body.hipW, body.hipY + 14]], 2.5, p.bottomMat);
  }
  // Arms with their hands and props.
  const handSize = body.hu * (p.build === 'child' ? 0.31 : p.build === 'teen' ? 0.36 : 0.4);
  const long = LONG_SLEEVES.has(top) || p.hair === 'hijab';
  const sleeveMat = top === 'blazer' || top === 'coat' ? p.top2Mat : p.topMat;
  const widen = top === 'kurta' || top === 'thobe' ? 1.18 : 1;
  for (const [which, arm, side] of [['far', def.far, -1], ['near', def.near, 1]] as const) {
    const swayPair: [number, number] = which === 'near' ? [sway[0], sway[1]] : [sway[2], sway[3]];
    const [s, e, w] = armJoints(body, arm, side, swayPair);
    const z = which === 'near' || arm.front ? 4 + (which === 'near' ? 0.2 : 0) : 2.9;
    const [r0, r1, r2] = body.armR;
    if (long) {
      b.add(capsule(s, e, r0 * widen * 1.1, r1 * widen * 1.1), z, sleeveMat);
      b.add(capsule(e, w, r1 * widen * 1.1, r2 * widen * 1.15), z + 0.01, sleeveMat);
      const dx = w[0] - e[0];
      const dy = w[1] - e[1];
      const l = Math.hypot(dx, dy) || 1;
      const n: Pt = [(-dy / l) * r2 * widen * 1.15, (dx / l) * r2 * widen * 1.15];
      const c: Pt = [w[0] - (dx / l) * r2 * 1.2, w[1] - (dy / l) * r2 * 1.2];
      b.add([add(c, n), [c[0] - n[0], c[1] - n[1]]], z + 0.02, null, { closed: false });
    } else {
      b.add(capsule(s, e, r0, r1), z, p.skin);
      b.add(capsule(e, w, r1, r2), z + 0.01, p.skin);
      const share = top === 'jersey' ? 0.4 : 0.46;
      const m: Pt = [s[0] + (e[0] - s[0]) * share, s[1] + (e[1] - s[1]) * share];
      b.add(capsule(s, m, r0 * 1.25, r0 * 1.15), z + 0.02, p.topMat);
    }
    const dirDeg = (Math.atan2((w[0] - e[0]) * side, w[1] - e[1]) * 180) / Math.PI;
    const hand = add(w, [((w[0] - e[0]) / (body.fore || 1)) * handSize * 0.35, ((w[1] - e[1]) / (body.fore || 1)) * handSize * 0.35]);
    if (arm.prop) drawProp(b, arm.prop, hand, handSize, z + 0.05);
    drawHand(b, hand, dirDeg, arm.hand, handSize, z + 0.1, p.skin, side);
  }
  if (def.laptop) {
    // On the lap, its screen raised at the far edge, facing the figure.
    const y = body.crotch - 16;
    b.add([[520, y], [730, y], [740, y + 14], [510, y + 14]], 3.9, 'metal');
    b.add([[716, y], [732, y], [770, y - 150], [754, y - 150]], 3.9, 'metal');
  }
  return b.shapes;
}

// ---- Hidden lines and output -------------------------------------------------------------------

function resample(points: readonly Pt[], closed: boolean, step = 3): Pt[] {
  const pts = closed && points.length > 1 ? [...points, points[0]] : [...points];
  if (pts.length < 2) return pts;
  const out: Pt[] = [pts[0]];
  let carry = 0;
  for (let i = 1; i < pts.length; i++) {
    const a = pts[i - 1];
    const seg = dist(a, pts[i]);
    let t = step - carry;
    while (t <= seg) {
      out.push([a[0] + ((pts[i][0] - a[0]) * t) / seg, a[1] + ((pts[i][1] - a[1]) * t) / seg]);
      t += step;
    }
    carry = seg - (t - step);
  }
  const last = pts[pts.length - 1];
  if (dist(out[out.length - 1], last) > 1e-6) out.push(last);
  return out;
}

function insideEvenOdd(p: Pt, poly: readonly Pt[]): boolean {
  let inside = false;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const [xi, yi] = poly[i];
    const [xj, yj] = poly[j];
    if (yi > p[1] !== yj > p[1] && p[0] < ((xj - xi) * (p[1] - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

function distToOutline(p: Pt, poly: readonly Pt[]): number {
  let best = Infinity;
  for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
    const a = poly[j];
    const b = poly[i];
    const dx = b[0] - a[0];
    const dy = b[1] - a[1];
    const len = dx * dx + dy * dy;
    const t = len > 0 ? Math.max(0, Math.min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len)) : 0;
    best = Math.min(best, Math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy));
  }
  return best;
}

/** Every shape's visible runs: outline points inside a nearer hiding shape (and off its edge) removed. */
export function visibleRuns(shapes: readonly Shape[]): { points: Pt[]; weight: number }[] {
  const hiders = shapes.filter((s) => s.closed && s.hides && s.points.length >= 3).map((s) => {
    let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
    for (const [x, y] of s.points) { x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y); }
    return { s, box: [x0, y0, x1, y1] as const };
  });
  const runs: { points: Pt[]; weight: number }[] = [];
  for (const shape of [...shapes].sort((a, b) => a.z - b.z || a.seq - b.seq)) {
    const over = hiders.filter((h) => h.s.z > shape.z);
    let run: Pt[] = [];
    const flush = () => { if (run.length >= 2) runs.push({ points: run, weight: shape.weight }); run = []; };
    for (const p of resample(shape.points, shape.closed)) {
      const hidden = over.some(({ s, box }) => p[0] >= box[0] && p[0] <= box[2] && p[1] >= box[1] && p[1] <= box[3] &&
        insideEvenOdd(p, s.points) && distToOutline(p, s.points) > 1.6);
      if (hidden) flush();
      else run.push(p);
    }
    flush();
  }
  return runs;
}

export function runsSvg(runs: readonly { points: Pt[]; weight: number }[]): string {
  const lines = runs.map(({ points, weight }) => {
    const width = Math.abs(weight - 1) > 0.001 ? ` stroke-width="${weight.toFixed(2)}"` : '';
    return `<polyline points="${points.map(([x, y]) => `${x.toFixed(1)},${y.toFixed(1)}`).join(' ')}"${width}/>`;
  });
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1000" fill="none" stroke="currentColor">${lines.join('')}</svg>`;
}

const MARGIN = 12;
const MAX_LABEL_PIXELS = 6_000_000;

/** Fill hints: one per uninked area of each coloured shape, at its point furthest from the lines. */
function fillHints(shapes: readonly Shape[], runs: readonly { points: Pt[]; weight: number }[]): [number, number, string, number][] {
  const side = 1000 + 2 * MARGIN;
  if (side * side > MAX_LABEL_PIXELS) return [];
  const ordered = shapes.filter((s) => s.closed && s.hides && s.material).sort((a, b) => a.z - b.z || a.seq - b.seq);
  const labels = new Int32Array(side * side);
  const shift = (pts: readonly Pt[]): Point[] => pts.map(([x, y]) => [x + MARGIN, y + MARGIN]);
  ordered.forEach((s, i) => {
    const one = blankImage(side, side);
    fillPolygon(one, shift(s.points), 1);
    for (let p = 0; p < one.data.length; p++) if (one.data[p]) labels[p] = i + 1;
  });
  const ink = blankImage(side, side);
  for (const r of runs) drawPolyline(ink, shift(r.points), false, 255, Math.max(3, Math.round(7 * r.weight)));
  const inks: GrayImage[] = [ink, close(ink, 23)];
  const hints: [number, number, string, number][] = [];
  const keep = (x: number, y: number, material: string) => {
    if (x < 0 || y < 0 || x > 1000 || y > 1000) return;
    if (hints.some(([hx, hy, m]) => m === material && Math.hypot(hx - x, hy - y) < 14)) return;
    hints.push([Math.round(x * 10) / 10, Math.round(y * 10) / 10, material, 1]);
  };
  ordered.forEach((s, i) => {
    if (!s.hints || !s.material) return;
    if (s.material === 'pupil' || s.material === 'mouth') {
      const n = s.points.length;
      keep(s.points.reduce((a, p) => a + p[0], 0) / n, s.points.reduce((a, p) => a + p[1], 0) / n, s.material);
      return;
    }
    for (const version of inks) {
      const mask = blankImage(side, side);
      for (let p = 0; p < mask.data.length; p++) if (labels[p] === i + 1 && !version.data[p]) mask.data[p] = 255;
      const parts = connectedComponents(mask, 8);
      for (let c = 1; c < parts.count; c++) {
        if (parts.stats[c].area < 120) continue;
        const only = blankImage(side, side);
        for (let p = 0; p < only.data.length; p++) if (parts.labels[p] === c) only.data[p] = 255;
        const d = distanceTransform(only);
        let best = -1;
        let at = 0;
        for (let p = 0; p < d.length; p++) if (d[p] > best) { best = d[p]; at = p; }
        keep((at % side) - MARGIN, Math.floor(at / side) - MARGIN, s.material);
      }
    }
  });
  return hints;
}

function mirrored(shapes: Shape[]): Shape[] {
  return shapes.map((s) => ({ ...s, points: s.points.map(([x, y]): Pt => [1000 - x, y]) }));
}

// ---- The figure cache --------------------------------------------------------------------------

const CACHE_LIMIT = 1024;
const cache = new Map<string, FigureResult>();

/** A cast figure by name; nothing for a name that is no figure. */
export function figure(name: string, eyes: 'open' | 'closed' = 'open', phase = 0): FigureResult | null {
  const parts = readCastName(name);
  if (!parts) return null;
  const [presetKey, pose, mood, facing] = parts as [string, Pose, Mood, Facing];
  const ph = Number.isFinite(phase) ? Math.round((((phase % 1) + 1) % 1) * 1000) / 1000 % 1 : 0;
  const e = eyes === 'closed' ? 'closed' : 'open';
  const key = `${presetKey}.${pose}.${mood}.${facing}.${e}.${ph}`;
  const hit = cache.get(key);
  if (hit) {
    cache.delete(key);
    cache.set(key, hit);
    return hit;
  }
  let shapes = build(PRESETS[presetKey], pose, mood, e, ph);
  if (facing === 'left') shapes = mirrored(shapes);
  const polylines = visibleRuns(shapes);
  const regions: [string, [number, number][]][] = shapes
    .filter((s) => s.closed && s.hides && s.material)
    .sort((a, b) => a.z - b.z || a.seq - b.seq)
    .map((s) => [s.material as string, s.points.map(([x, y]): [number, number] => [x, y])]);
  let hints: [number, number, string, number][] | null = null;
  const result: FigureResult = {
    svg: runsSvg(polylines), shapes, polylines, regions,
    fills: () => (hints ??= fillHints(shapes, polylines)),
  };
  cache.set(key, result);
  if (cache.size > CACHE_LIMIT) cache.delete(cache.keys().next().value as string);
  return result;
}

export const figureSvg = (name: string, eyes?: 'open' | 'closed', phase?: number) => figure(name, eyes, phase)?.svg ?? null;
export const figureFills = (name: string, eyes?: 'open' | 'closed', phase?: number) => figure(name, eyes, phase)?.fills() ?? null;
export const figureRegions = (name: string, eyes?: 'open' | 'closed', phase?: number) => figure(name, eyes, phase)?.regions ?? null;

// The hand that holds the pen (or the bare pen) and the eraser: their shapes, colours and placement,
// as drawing operations in sprite pixels that a canvas plays back.
import type { Rgb } from './boardStyles';

export type Pt = readonly [number, number];

export type HandOp =
  | { readonly op: 'poly'; readonly points: readonly Pt[]; readonly fill: Rgb; readonly outline: number }
  | { readonly op: 'line'; readonly a: Pt; readonly b: Pt; readonly color: Rgb; readonly width: number }
  | { readonly op: 'ellipse'; readonly c: Pt; readonly rx: number; readonly ry: number; readonly angle: number; readonly fill: Rgb };

export interface HandSprite {
  readonly width: number;
  readonly height: number;
  readonly ops: readonly HandOp[];
  readonly tip: Pt;
  readonly wrist: Pt;
  /** Unit direction the forearm leaves in. */
  readonly armDir: Pt;
  readonly armWidth: number;
  readonly skin: Rgb;
  /** The sleeve colour, or none for a bare forearm. */
  readonly sleeve: Rgb | null;
  readonly mirrored: boolean;
  readonly shadowRadius: number;
  readonly hand: boolean;
}

export interface HandOptions {
  readonly showHand: boolean;
  readonly skinTone: string;
  readonly sleeve: string;
  readonly leftHanded: boolean;
}

export const OUTLINE: Rgb = [32, 35, 42];

const SKINS: Readonly<Record<string, readonly [Rgb, Rgb, Rgb]>> = {
  light: [[240, 202, 172], [206, 158, 126], [250, 226, 206]],
  medium: [[214, 163, 122], [176, 122, 84], [232, 191, 158]],
  tan: [[186, 133, 92], [148, 98, 62], [208, 162, 124]],
  brown: [[146, 100, 68], [110, 71, 46], [172, 128, 94]],
  dark: [[104, 70, 50], [74, 47, 32], [132, 96, 72]],
};

const SLEEVES: Readonly<Record<string, Rgb | null>> = {
  navy: [48, 62, 96], grey: [96, 100, 108], white: [238, 238, 240], black: [38, 40, 46], denim: [74, 108, 152],
  maroon: [118, 34, 48], olive: [92, 100, 58], khaki: [186, 164, 124], teal: [26, 102, 108], mustard: [196, 148, 46], none: null,
};

/** Pen colours: body, tip, band, highlight. */
const PENS: Readonly<Record<string, readonly [Rgb, Rgb, Rgb, Rgb]>> = {
  marker: [[92, 98, 110], [34, 36, 42], [198, 42, 54], [146, 152, 164]],
  chalk: [[248, 248, 243], [232, 230, 222], [214, 212, 204], [255, 255, 255]],
  pen: [[32, 42, 92], [176, 180, 188], [214, 216, 224], [92, 104, 168]],
  pencil: [[232, 178, 62], [224, 196, 158], [196, 112, 144], [250, 214, 132]],
};

const HAND_OUTLINE: readonly Pt[] = [
  [1.3, -0.3], [1.62, -0.1], [1.7, 0.3], [1.62, 0.62], [1.28, 0.76], [1, 0.7], [0.9, 0.52], [0.98, 0.38], [0.86, 0.3], [0.8, 0.14], [0.94, -0.02], [1.08, -0.16],
];
const FINGERS: readonly (readonly [Pt, Pt, number])[] = [
  [[0.9, 0.52], [1.26, 0.6], 1], [[0.98, 0.38], [1.3, 0.44], 1], [[0.86, 0.3], [1.24, 0.3], 1], [[0.94, -0.02], [1.16, 0.1], 0.85],
];

const AXIS = (21 * Math.PI) / 180;
const ARM_TURN = (44 * Math.PI) / 180;

/** Three passes of corner cutting at a quarter and three quarters of every edge of a closed polygon. */
export function cornerCut(points: readonly Pt[], passes = 3): Pt[] {
  let pts = points.slice();
  for (let k = 0; k < passes; k++) {
    const next: Pt[] = [];
    for (let i = 0; i < pts.length; i++) {
      const a = pts[i];
      const b = pts[(i + 1) % pts.length];
      next.push([a[0] * 0.75 + b[0] * 0.25, a[1] * 0.75 + b[1] * 0.25], [a[0] * 0.25 + b[0] * 0.75, a[1] * 0.25 + b[1] * 0.75]);
    }
    pts = next;
  }
  return pts;
}

const towardsWhite = (c: Rgb, t: number): Rgb => [c[0] + (255 - c[0]) * t, c[1] + (255 - c[1]) * t, c[2] + (255 - c[2]) * t];

export function handSprite(frameHeight: number, pen: string, options: HandOptions): HandSprite {
  const hand = options.showHand;
  const p = Math.max(52, frameHeight * (hand ? 0.15 : 0.145));
  const P = p * (hand ? 1.15 : 0.35);
  const width = Math.trunc(hand ? p * 2.85 + P : p * 1.45 + P);
  const height = Math.trunc(hand ? p * 2.4 + P : p + P);
  const tip: Pt = [0.45 * P, 0.62 * P];
  const dir: Pt = [Math.cos(AXIS), Math.sin(AXIS)];
  const across: Pt = [-Math.sin(AXIS), Math.cos(AXIS)];
  const at = (a: number, c: number): Pt => [tip[0] + p * (a * dir[0] + c * across[0]), tip[1] + p * (a * dir[1] + c * across[1])];
  const [body, tipColour, band, highlight] = PENS[pen] ?? PENS.marker;
  const m = pen === 'marker' || pen === 'chalk' ? 0.135 : 0.07;
  const outline = Math.max(2, Math.trunc(0.028 * p));
  const box = (a0: number, a1: number, c0: number, c1: number): Pt[] => [at(a0, c0), at(a1, c0), at(a1, c1), at(a0, c1)];
  const ops: HandOp[] = [
    { op: 'poly', points: [at(0, 0), at(0.2, -m), at(0.2, m)], fill: tipColour, outline },
    { op: 'poly', points: box(0.2, 1.36, -m, m), fill: body, outline },
    { op: 'poly', points: box(1.16, 1.3, -m, m), fill: band, outline },
    { op: 'poly', points: box(0.26, 1.1, -0.62 * m, -0.22 * m), fill: highlight, outline: 0 },
  ];
  const [skin, shade, nail] = SKINS[options.skinTone] ?? SKINS.light;
  let wrist = tip;
  let armDir: Pt = [Math.cos(AXIS + ARM_TURN), Math.sin(AXIS + ARM_TURN)];
  if (hand) {
    ops.push({ op: 'poly', points: cornerCut(HAND_OUTLINE).map(([a, c]) => at(a, c)), fill: skin, outline });
    for (const [a, b, k] of FINGERS) ops.push({ op: 'line', a: at(a[0], a[1]), b: at(b[0], b[1]), color: shade, width: Math.max(1, outline * k) });
    ops.push({ op: 'ellipse', c: at(0.845, 0.175), rx: 0.045 * p, ry: 0.045 * p * 0.78, angle: AXIS, fill: towardsWhite(nail, 0.4) });
    wrist = at(1.5, 0.24);
  } else armDir = [0, 0];
  const sleeveName = Object.hasOwn(SLEEVES, options.sleeve) ? options.sleeve : 'navy';
  let sprite: HandSprite = {
    width, height, ops, tip, wrist, armDir, armWidth: hand ? 0.66 * p : 0, skin, sleeve: SLEEVES[sleeveName], mirrored: false,
    shadowRadius: Math.max(3, Math.floor(height / 46)), hand,
  };
  if (options.leftHanded) sprite = mirrorSprite(sprite);
  return sprite;
}

function mirrorSprite(s: HandSprite): HandSprite {
  const fx = (q: Pt): Pt => [s.width - q[0], q[1]];
  const ops = s.ops.map((o): HandOp => {
    if (o.op === 'poly') return { ...o, points: o.points.map(fx) };
    if (o.op === 'line') return { ...o, a: fx(o.a), b: fx(o.b) };
    return { ...o, c: fx(o.c), angle: Math.PI - o.angle };
  });
  return { ...s, ops, tip: fx(s.tip), wrist: fx(s.wrist), armDir: [-s.armDir[0], s.armDir[1]], mirrored: true };
}

export interface ArmPolygon {
  readonly points: readonly Pt[];
  readonly fill: Rgb;
}

export interface HandPlacement {
  /** The sprite's top-left corner in frame pixels. */
  readonly x: number;
  readonly y: number;
  readonly shadowOffset: number;
  readonly armShadow: { readonly points: readonly Pt[]; readonly offset: number } | null;
  readonly arm: readonly ArmPolygon[];
}

const shaded = (c: Rgb): Rgb => [c[0] * 0.86, c[1] * 0.86, c[2] * 0.86];

export function placeHand(sprite: HandSprite, tip: Pt, W: number, H: number): HandPlacement {
  const x = Math.round(tip[0]) - Math.round(sprite.tip[0]);
  const y = Math.round(tip[1]) - Math.round(sprite.tip[1]);
  const shadowOffset = Math.max(3, Math.trunc(0.01 * H));
  if (!sprite.hand) return { x, y, shadowOffset, armShadow: null, arm: [] };
  const [dx, dy] = sprite.armDir;
  const nx = -dy;
  const ny = dx;
  const w0: Pt = [x + sprite.wrist[0], y + sprite.wrist[1]];
  const length = W + H;
  const half = (t: number): number => sprite.armWidth * (0.5 + (0.92 - 0.5) * t);
  const along = (t: number, side: number, k = 1): Pt => [w0[0] + dx * length * t + nx * half(t) * k * side, w0[1] + dy * length * t + ny * half(t) * k * side];
  const quad = (t0: number, t1: number, k: number): Pt[] => [along(t0, -1, k), along(t1, -1, k), along(t1, 1, k), along(t0, 1, k)];
  const strip = (t0: number, t1: number, k: number): Pt[] => [along(t0, 1, k * 0.7), along(t1, 1, k * 0.7), along(t1, 1, k), along(t0, 1, k)];
  const whole = quad(0, 1, sprite.sleeve === null ? 1 : 1.06);
  const arm: ArmPolygon[] = [];
  if (sprite.sleeve === null) {
    arm.push({ points: whole, fill: sprite.skin }, { points: strip(0, 1, 1), fill: shaded(sprite.skin) });
  } else {
    const skinEnd = (0.55 * sprite.armWidth) / length;
    arm.push({ points: quad(0, skinEnd, 1), fill: sprite.skin }, { points: strip(0, skinEnd, 1), fill: shaded(sprite.skin) });
    arm.push({ points: quad(skinEnd, 1, 1.06), fill: sprite.sleeve }, { points: strip(skinEnd, 1, 1.06), fill: shaded(sprite.sleeve) });
  }
  return { x, y, shadowOffset, armShadow: { points: whole, offset: Math.max(4, Math.trunc(0.013 * H)) }, arm };
}

export interface EraserShape {
  readonly length: number;
  readonly height: number;
  readonly margin: number;
  readonly angle: number;
  /** Felt, body, face and stripe colours. */
  readonly colours: readonly [Rgb, Rgb, Rgb, Rgb];
}

export function eraserShape(canvasHeight: number, darkBoard: boolean): EraserShape {
  const height = Math.trunc(0.13 * canvasHeight);
  return {
    length: Math.trunc(0.3 * canvasHeight),
    height,
    margin: Math.trunc(0.45 * height),
    angle: (-7 * Math.PI) / 180,
    colours: darkBoard
      ? [[214, 208, 196], [176, 168, 154], [92, 92, 96], [236, 232, 222]]
      : [[44, 58, 92], [30, 40, 66], [206, 206, 202], [70, 88, 132]],
  };
}

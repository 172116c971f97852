// Where a Stickman scene's figures stand at a time: the frame layout from size and captions, the camera
// moves, figure placement and spacing, and each figure's active beat, clip and local time. Pure rules.
import { pyRound } from '../../py';
import { headShare } from './figure';
import type { Beat } from './staging';

export interface LayoutInput {
  captions: boolean;
  position: string;
  /** Caption font pixels when known; else 6 % of the frame height is used. */
  fontPixels?: number;
}

export interface Layout {
  floor: number;
  titleLine: number;
  /** The caption band [top, bottom] as fractions of the height, or null without captions. */
  band: [number, number] | null;
  figureScale: number;
}

export function frameLayout(width: number, height: number, input: LayoutInput): Layout {
  const shape = height / width;
  const [captionBottom, floorOff] = shape >= 1.25 ? [0.845, 0.86] : shape >= 0.95 ? [0.885, 0.94] : [0.925, 0.98];
  let floor = floorOff;
  let titleLine = 0.085;
  let band: [number, number] | null = null;
  if (input.captions) {
    const pixels = input.fontPixels ?? Math.trunc(0.06 * height);
    const h = (pixels / height) * 1.25 * 1.4;
    if (input.position === 'top') {
      const top = shape >= 1.25 ? 0.06 : 0.045;
      band = [top, top + h];
      titleLine = top + h + 0.015;
    } else {
      band = [captionBottom - h, captionBottom];
      floor = captionBottom - h - 0.012;
    }
  }
  return { floor, titleLine, band, figureScale: Math.min(1, Math.max(0.3, (floor - 0.035) / 0.945)) };
}

export interface Camera {
  zoom: number;
  dx: number;
  dy: number;
}

const smoothstep = (u: number): number => {
  const s = Math.min(1, Math.max(0, u));
  return 3 * s * s - 2 * s * s * s;
};

/** The camera at progress u = time ÷ scene duration; unknown moves hold still. */
export function cameraAt(move: string, u: number): Camera {
  const s = smoothstep(u);
  switch (move) {
    case 'push_in':
      return { zoom: 1 + 0.18 * s, dx: 0, dy: 0 };
    case 'pull_out':
      return { zoom: 1.18 - 0.18 * s, dx: 0, dy: 0 };
    case 'pan_left':
      return { zoom: 1.12, dx: 0.09 - 0.18 * s, dy: 0 };
    case 'pan_right':
      return { zoom: 1.12, dx: -0.09 + 0.18 * s, dy: 0 };
    case 'shake':
      return { zoom: 1.05, dx: 0.01 * (1 - 0.4 * u) * Math.sin(61 * u), dy: 0.01 * (1 - 0.4 * u) * Math.sin(47 * u + 1.3) };
    default:
      return { zoom: 1, dx: 0, dy: 0 };
  }
}

export const ZOOM_BUDGET: Readonly<Record<string, number>> = { push_in: 1.18, pull_out: 1.18, pan_left: 1.12, pan_right: 1.12, shake: 1.06, static: 1 };

type Pivot = readonly [number, number];
const CENTRE: Pivot = [0.5, 0.5];

/** How far, in pixels, the camera at a hold's time may set a figure or prop from where the frame's own camera does. */
const HELD_CAMERA_PX = 0.5;

/**
 * The camera that places a figure or a prop, whose box (x0, y0, x1, y1, fractions of the frame before the camera) it
 * fills: the camera at its hold's time when that sets every corner of the box within half a pixel of where the
 * frame's camera does (the frames of a hold then draw it alike), else the frame's camera.
 */
export function placingCamera(now: Camera, held: Camera, [x0, y0, x1, y1]: readonly [number, number, number, number], [width, height]: readonly [number, number], pivot: Pivot = CENTRE): Camera {
  if (now === held) return now;
  for (const [x, y] of [[x0, y0], [x1, y0], [x0, y1], [x1, y1]] as const) {
    const [ax, ay] = throughCamera(now, x, y, pivot);
    const [bx, by] = throughCamera(held, x, y, pivot);
    if (Math.abs(ax - bx) * width >= HELD_CAMERA_PX || Math.abs(ay - by) * height >= HELD_CAMERA_PX) return now;
  }
  return held;
}

/** A point of the frame (fractions) through the camera, about its pivot. */
export function throughCamera(camera: Camera, x: number, y: number, [px, py]: Pivot = CENTRE): [number, number] {
  return [(x - px - camera.dx) * camera.zoom + px, (y - py - camera.dy) * camera.zoom + py];
}

/** The frame point the camera shows at a place of the output (the inverse of `throughCamera`). */
export function fromCamera(camera: Camera, x: number, y: number, [px, py]: Pivot = CENTRE): [number, number] {
  return [(x - px) / camera.zoom + px + camera.dx, (y - py) / camera.zoom + py + camera.dy];
}

const JUMPS = new Set(['jump', 'jump_forward']);
const AIRBORNE = new Set(['jump', 'jump_forward', 'climb', 'fall']);

export interface Placement {
  x: number;
  feet: number;
  height: number;
}

export interface FrameSetting {
  width: number;
  height: number;
  layout: Layout;
  headScale: number;
  /** The zoom budget of the scene's camera. */
  budget: number;
  /** Where titles end (fractions of the height), 0 without a title. */
  titleBottom: number;
}

/** A beat's feet point and height as fractions of the frame, before the camera. */
export function placeFigure(beat: Beat, frame: FrameSetting): Placement {
  const { width, height, layout } = frame;
  const o = headShare(frame.headScale);
  let c = Math.max(0.001, beat.scale * layout.figureScale);
  const y = layout.figureScale < 1 ? (beat.y * layout.floor) / 0.98 : beat.y;
  let l = y - c * (1 - o);
  if (2 * o * c * height > 0.62 * width) c = (0.62 * width) / (2 * o * height);
  const ceiling = Math.max(0.035, frame.titleBottom);
  const lo = ceiling + c * o;
  const hi = 1 - 0.06 - c * o;
  l = lo > hi ? (lo + hi) / 2 : Math.min(hi, Math.max(lo, l));
  c = Math.min(c, (layout.floor - ceiling) / (Math.max(1, frame.budget) * (JUMPS.has(beat.action) ? 1.32 : 1)));
  let feet = Math.min(layout.floor, l + c * (1 - o));
  if (!AIRBORNE.has(beat.action) && feet < layout.floor - 0.16) feet = layout.floor - 0.16;
  if (beat.y >= 0.93) feet = layout.floor;
  const half = (0.26 * c * height) / width;
  const x = half >= 0.5 ? 0.5 : Math.min(1 - half, Math.max(half, beat.x));
  return { x, feet, height: c };
}

export interface Spaced {
  beat: Beat;
  place: Placement;
}

const hugging = (left: Beat, right: Beat) => left.action === 'hug' && right.action === 'hug' && left.facing === 'right' && right.facing === 'left';

/** Figures of one moment spread apart by their widths, shrunk when they cannot all fit, smallest first. */
export function spaceFigures(figures: Spaced[], width: number, height: number): Spaced[] {
  if (figures.length < 2) return figures;
  const byX = [...figures].sort((a, b) => a.place.x - b.place.x);
  const halfOf = (f: Spaced) => (0.26 * f.place.height * height) / width;
  const total = byX.reduce((sum, f) => sum + 2 * halfOf(f) * 1.14, 0);
  if (total > 1) for (const f of byX) f.place = { ...f.place, height: f.place.height / total };
  const mean = byX.reduce((sum, f) => sum + f.place.x, 0) / byX.length;
  const xs = byX.map((f) => f.place.x);
  for (let i = 1; i < byX.length; i++) {
    const gap = (halfOf(byX[i]) + halfOf(byX[i - 1])) * 1.14;
    const want = hugging(byX[i - 1].beat, byX[i].beat) ? gap * 0.42 : gap;
    if (hugging(byX[i - 1].beat, byX[i].beat)) xs[i] = xs[i - 1] + want;
    else if (xs[i] - xs[i - 1] < want) xs[i] = xs[i - 1] + want;
  }
  const shift = mean - xs.reduce((a, b) => a + b, 0) / xs.length;
  byX.forEach((f, i) => {
    const half = halfOf(f);
    f.place = { ...f.place, x: half >= 0.5 ? 0.5 : Math.min(1 - half, Math.max(half, xs[i] + shift)) };
  });
  return byX.sort((a, b) => a.place.height - b.place.height);
}

/** Per character, the latest-starting beat with start ≤ t < end (of equal starts the later listed). */
export function activeBeats(beats: readonly Beat[], t: number): Beat[] {
  const chosen = new Map<string, Beat>();
  for (const beat of beats) {
    if (!(beat.start <= t && t < beat.end)) continue;
    const held = chosen.get(beat.character_id);
    if (held === undefined || beat.start >= held.start) chosen.set(beat.character_id, beat);
  }
  return [...chosen.values()];
}

/** Time quantised to the style's hold frames, so figures move on twos or threes. */
export function heldTime(t: number, fps: number, holdFrames: number): number {
  const f = Math.min(3, Math.max(1, Math.trunc(holdFrames)));
  return (Math.floor((t * fps) / f) * f) / fps;
}

/** Where the run of a character's touching beats with this beat's action and variant began. */
export function runStart(beats: readonly Beat[], beat: Beat): number {
  const own = beats.filter((b) => b.character_id === beat.character_id).sort((a, b) => a.start - b.start);
  let start = beat.start;
  for (let moved = true; moved;) {
    moved = false;
    for (const b of own) {
      if (b !== beat && b.action === beat.action && b.variant === beat.variant && b.start < start && Math.abs(b.end - start) <= 0.05) {
        start = b.start;
        moved = true;
      }
    }
  }
  return start;
}

/** The offset into a long clip shown briefly: the start of its busiest window when it stands out. */
export function busiestOffset(motion: readonly number[], runFrames: number, fps: number): number {
  const n = Math.max(1, pyRound(runFrames));
  if (n >= motion.length) return 0;
  let sum = 0;
  for (let i = 0; i < n; i++) sum += motion[i];
  let best = sum;
  let bestAt = 0;
  let quiet = sum;
  for (let i = n; i < motion.length; i++) {
    sum += motion[i] - motion[i - n];
    if (sum > best) {
      best = sum;
      bestAt = i - n + 1;
    }
    quiet = Math.min(quiet, sum);
  }
  return quiet > 0 && best >= 1.15 * quiet ? Math.max(0, bestAt / fps - 0.25) : 0;
}

/** The sum of (i + 1) × code point over an id, the seed of its blinking. */
export function idWeight(id: string): number {
  let k = 0;
  let i = 0;
  for (const ch of id) k += (i++ + 1) * ch.codePointAt(0)!;
  return k;
}

/** Whether a figure's eyes are shut at t: a blink of 0.13 s once per its own period. */
export function blinking(id: string, t: number): boolean {
  const k = idWeight(id);
  const period = 3.2 + ((k % 97) / 96) * 1.6;
  const phase = ((k % 61) / 61) * period;
  const at = (((t + phase) % period) + period) % period;
  return at < 0.13;
}

/** Breathing of a held figure: the rise of its upper body at t, in skeleton units. */
export const breathing = (t: number): number => 0.01 * Math.sin((2 * Math.PI * t) / 3.4);

/** Scene title alpha: faded in and out over min(0.28, a quarter of the duration) at the scene's ends. */
export function titleAlpha(t: number, duration: number): number {
  const fade = Math.min(0.28, duration * 0.25);
  if (fade <= 0) return 1;
  return Math.max(0, Math.min(1, t / fade, (duration - t) / fade));
}

/** A pop mark's scale: grows to 1.18 over 0.18 s, settles to 1 by 0.28 s, holds, fades over 0.3 s. */
export function popScale(t: number, beatLength: number): { scale: number; alpha: number } {
  const n = Math.min(1.45, Math.max(0.4, beatLength - 0.3));
  const scale = t < 0.18 ? (t / 0.18) * 1.18 : t < 0.28 ? 1.18 - ((t - 0.18) / 0.1) * 0.18 : 1;
  const alpha = t <= n ? 1 : Math.max(0, 1 - (t - n) / 0.3);
  return { scale: Math.max(0, scale), alpha };
}

/** Flash strength of a frame from the largest impact: nothing at or under 0.02. */
export const impactAlpha = (impact: number): number => (impact > 0.02 ? Math.min(1, impact) * 0.3 : 0);

/** Impact of a landing from the hips' deceleration. */
export const impactOf = (deceleration: number): number => (deceleration > 34 ? Math.min(1, (deceleration - 34) / 34) : 0);

/** Dashes of the moving ground: their x starts (pixels) and length for a scroll of the width. */
export function groundDashes(scroll: number, width: number): { starts: number[]; length: number } {
  const step = width / 7;
  const first = (((-scroll * width) % step) + step) % step;
  const starts: number[] = [];
  for (let x = first - step; x < width; x += step) starts.push(x);
  return { starts, length: 0.3 * step };
}

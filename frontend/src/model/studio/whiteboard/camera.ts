// What part of the board canvas the camera shows: the shared sheet's track, the slow drift over a single
// board, the lean-in on a punchline, and the transform from canvas pixels to frame pixels.
import { smoothstep, type BoardPlan } from './boardPlan';

/** [x, y, w, h] in frame pixels: the part of the frame's image that fills the frame. */
export type CameraRect = readonly [number, number, number, number];
/** [centre x, centre y, view width] in canvas pixels. */
export type View = readonly [number, number, number];
export type Bounds = readonly [number, number, number, number];

/** The box round all of `boxes`, or null when there are none. */
export function unionBounds(boxes: readonly Bounds[]): Bounds | null {
  if (boxes.length === 0) return null;
  let [x0, y0, x1, y1] = boxes[0];
  for (const b of boxes) {
    x0 = Math.min(x0, b[0]);
    y0 = Math.min(y0, b[1]);
    x1 = Math.max(x1, b[2]);
    y1 = Math.max(y1, b[3]);
  }
  return [x0, y0, x1, y1];
}

export interface EmphasisWindow {
  readonly t0: number;
  readonly t1: number;
  readonly t2: number;
  readonly t3: number;
  /** [x0, y0, x1, y1] in canvas pixels. */
  readonly bounds: Bounds;
  readonly zoom: number;
}

export interface SceneMotion {
  readonly duration: number;
  readonly emphasis: readonly EmphasisWindow[];
  /** The scene's content bounds [x0, y0, x1, y1] in canvas pixels, or none when it has no content. */
  readonly bounds: Bounds | null;
}

export interface ViewTransform {
  readonly sx: number;
  readonly sy: number;
  readonly ox: number;
  readonly oy: number;
}

const MOVES = ['in', 'pan_r', 'out', 'rise', 'in', 'pan_l'] as const;
const AMOUNT: Readonly<Record<string, number>> = { slow: 0.035, balanced: 0.05, fast: 0.07 };

export function viewAt(plan: BoardPlan, scene: number, frame: number): View | null {
  const track = plan.track;
  if (track === null || track.cx.length === 0) return null;
  const f = Math.min(track.cx.length - 1, Math.max(0, plan.sceneFrames[scene][0] + frame));
  return [track.cx[f], track.cy[f], track.width[f]];
}

function clampInside(x: number, y: number, w: number, h: number, W: number, H: number): CameraRect {
  return [Math.min(W - w, Math.max(0, x)), Math.min(H - h, Math.max(0, y)), w, h];
}

/** Canvas bounds carried to frame pixels through the view, or scaled by frame over canvas. */
function toFrame(plan: BoardPlan, b: Bounds, view: View | null): Bounds {
  const t = viewTransform(plan, view, null);
  return [b[0] * t.sx + t.ox, b[1] * t.sy + t.oy, b[2] * t.sx + t.ox, b[3] * t.sy + t.oy];
}

function emphasisOf(windows: readonly EmphasisWindow[], time: number): { e: number; w: EmphasisWindow } | null {
  for (const w of windows) {
    if (time < w.t0 || time >= w.t3) continue;
    let e: number;
    if (time < w.t1) e = (time - w.t0) / Math.max(1e-9, w.t1 - w.t0);
    else if (time < w.t2) e = 1;
    else e = 1 - (time - w.t2) / Math.max(1e-9, w.t3 - w.t2);
    return { e: smoothstep(e), w };
  }
  return null;
}

export function cameraRect(
  plan: BoardPlan, camera: string, pace: string, scene: number, frame: number, motion: SceneMotion, inTransition: boolean, view: View | null,
): CameraRect | null {
  if (camera === 'off') return null;
  const W = plan.width;
  const H = plan.height;
  const time = frame / plan.fps;
  let move: CameraRect | null = null;
  if (plan.track === null) {
    const m = MOVES[scene % MOVES.length];
    const amount = AMOUNT[pace] ?? AMOUNT.balanced;
    const q = smoothstep(motion.duration > 0 ? time / motion.duration : 0);
    const c = m === 'in' ? 1 + amount * q : m === 'out' ? 1 + amount * (1 - q) : 1 + amount;
    const w = W / c;
    const h = H / c;
    let centre: [number, number] = [W / 2, H / 2];
    if (motion.bounds !== null) {
      const b = toFrame(plan, motion.bounds, view);
      centre = [(b[0] + b[2]) / 2, (b[1] + b[3]) / 2];
    }
    let [x, y] = clampInside(centre[0] - w / 2, centre[1] - h / 2, w, h, W, H);
    if (m === 'pan_r') x = (W - w) * q;
    else if (m === 'pan_l') x = (W - w) * (1 - q);
    else if (m === 'rise') y = (H - h) * (1 - q);
    move = [x, y, w, h];
  }
  let emphasis: CameraRect | null = null;
  const found = inTransition ? null : emphasisOf(motion.emphasis, time);
  if (found !== null) {
    const z = 1 + (found.w.zoom - 1) * found.e;
    let b = toFrame(plan, found.w.bounds, view);
    if (move !== null) {
      const [mx, my, mw, mh] = move;
      b = [((b[0] - mx) * W) / mw, ((b[1] - my) * H) / mh, ((b[2] - mx) * W) / mw, ((b[3] - my) * H) / mh];
    }
    const area = Math.max(0, b[2] - b[0]) * Math.max(0, b[3] - b[1]);
    if (z > 1.0005 && area <= 0.6 * W * H) {
      const w = W / z;
      const h = H / z;
      emphasis = clampInside((b[0] + b[2]) / 2 - w / 2, (b[1] + b[3]) / 2 - h / 2, w, h, W, H);
    }
  }
  let rect: CameraRect | null = move;
  if (emphasis !== null) {
    rect = move === null
      ? emphasis
      : [move[0] + (emphasis[0] * move[2]) / W, move[1] + (emphasis[1] * move[3]) / H, (emphasis[2] * move[2]) / W, (emphasis[3] * move[3]) / H];
  }
  if (rect === null || (rect[2] > W - 0.5 && rect[3] > H - 0.5)) return null;
  return rect;
}

/** Canvas pixels to frame pixels: through the view, else the canvas scaled to the frame; then the camera rectangle. */
export function viewTransform(plan: Pick<BoardPlan, 'width' | 'height' | 'canvasW' | 'canvasH'>, view: View | null, rect: CameraRect | null): ViewTransform {
  const W = plan.width;
  const H = plan.height;
  let t: ViewTransform;
  if (view !== null) {
    const [cx, cy, v] = view;
    const s = W / v;
    t = { sx: s, sy: s, ox: -(cx - v / 2) * s, oy: -(cy - (v * H) / W / 2) * s };
  } else t = { sx: W / plan.canvasW, sy: H / plan.canvasH, ox: 0, oy: 0 };
  if (rect === null) return t;
  const [x, y, w, h] = rect;
  return { sx: (t.sx * W) / w, sy: (t.sy * H) / h, ox: ((t.ox - x) * W) / w, oy: ((t.oy - y) * H) / h };
}

// The board plan of a whiteboard video: scene frames, shared sheets and their panels, the transition
// that ends each board, the quiet tail of each scene and the camera track over a shared sheet.
import { roundHalfEven } from './image/gray';
import { paceOf, TRANSITION_NAMES, type TransitionName } from './paces';

/** A panel as fractions [x0, y0, x1, y1] of the canvas. */
export type PanelRect = readonly [number, number, number, number];

export interface CameraTrack {
  readonly cx: Float32Array;
  readonly cy: Float32Array;
  readonly width: Float32Array;
}

export interface BoardPlan {
  readonly width: number;
  readonly height: number;
  readonly fps: number;
  readonly canvasW: number;
  readonly canvasH: number;
  readonly accumulating: boolean;
  /** Per scene [first frame, end frame) in video frames. */
  readonly sceneFrames: readonly (readonly [number, number])[];
  readonly rectOf: readonly (PanelRect | null)[];
  readonly endsBoard: readonly boolean[];
  readonly transKind: readonly TransitionName[];
  readonly transFrames: readonly number[];
  readonly tailFrames: readonly number[];
  readonly wideFrom: readonly (number | null)[];
  readonly zoomFrames: readonly number[];
  readonly track: CameraTrack | null;
  readonly glide: number;
}

export interface PlanOptions {
  readonly width?: number;
  readonly height?: number;
  readonly fps?: number;
  readonly camera?: string;
  readonly transition?: string | readonly string[];
  readonly pace?: string;
  readonly totalSeconds?: number | null;
  readonly boardLayout?: 'accumulate' | 'single';
}

/** Base transition lengths in seconds, before the pace's glide. */
export const TRANSITION_SECONDS: Readonly<Record<TransitionName, number>> = {
  erase: 0.62, fade: 0.5, pan: 0.75, scroll: 0.7, zoom: 0.7, page: 0.8, iris: 0.6, wipe_down: 0.6, cut: 0, whip: 0.45,
  ink: 0.75, split: 0.6, spin: 0.7, blinds: 0.6, cover: 0.6,
};

const PANELS: Readonly<Record<number, readonly PanelRect[]>> = {
  4: [[0, 0, 0.5, 0.5], [0.5, 0, 1, 0.5], [0, 0.5, 0.5, 1], [0.5, 0.5, 1, 1]],
  3: [[0, 0, 0.5, 0.5], [0.5, 0, 1, 0.5], [0.25, 0.5, 0.75, 1]],
  2: [[0, 0.25, 0.5, 0.75], [0.5, 0.25, 1, 0.75]],
  1: [[0.25, 0.25, 0.75, 0.75]],
};

export const SHEET_SCENES = 4;

export const smoothstep = (x: number): number => {
  const t = Math.min(1, Math.max(0, x));
  return t * t * (3 - 2 * t);
};

const evenUp = (v: number): number => (v % 2 === 1 ? v + 1 : v);

/** A transition list with unknown names turned into "erase"; an empty list is ["erase"]. */
export function transitionList(value: string | readonly string[] | undefined): TransitionName[] {
  const list = value === undefined ? [] : typeof value === 'string' ? [value] : value;
  const known = list.map((n) => (TRANSITION_NAMES.includes(n as TransitionName) ? (n as TransitionName) : 'erase'));
  return known.length > 0 ? known : ['erase'];
}

/** Scene boundaries in video frames: running sums, stretched to the total, each at least one after the last. */
export function sceneBoundaries(lengths: readonly number[], fps: number, totalSeconds: number | null | undefined): number[] {
  const sums = [0];
  for (const l of lengths) sums.push(sums[sums.length - 1] + Math.max(0, l));
  const sum = sums[sums.length - 1];
  const k = totalSeconds !== null && totalSeconds !== undefined && totalSeconds > 0 && sum > 0 ? totalSeconds / sum : 1;
  const frames: number[] = [];
  for (const b of sums) {
    const f = roundHalfEven(b * k * fps);
    frames.push(frames.length === 0 ? f : Math.max(f, frames[frames.length - 1] + 1));
  }
  return frames;
}

export function planBoards(lengths: readonly number[], options: PlanOptions = {}): BoardPlan {
  const width = options.width ?? 1920;
  const height = options.height ?? 1080;
  const fps = options.fps ?? 30;
  const camera = options.camera ?? 'auto';
  const glide = paceOf(options.pace ?? 'balanced').glide;
  const names = transitionList(options.transition ?? 'erase');
  const n = lengths.length;
  const bounds = sceneBoundaries(lengths, fps, options.totalSeconds);
  const sceneFrames = lengths.map((_, i) => [bounds[i], bounds[i + 1]] as const);
  const accumulating = camera !== 'off' && options.boardLayout !== 'single' && n > 1 && width > height;
  const canvasW = accumulating ? evenUp(roundHalfEven(2 * width)) : width;
  const canvasH = accumulating ? evenUp(roundHalfEven(2 * height)) : height;

  const rectOf: (PanelRect | null)[] = [];
  const endsBoard: boolean[] = [];
  for (let i = 0; i < n; i++) {
    if (accumulating) {
      const first = i - (i % SHEET_SCENES);
      rectOf.push(PANELS[Math.min(SHEET_SCENES, n - first)][i - first]);
    } else rectOf.push(null);
    endsBoard.push(!accumulating || (i + 1) % SHEET_SCENES === 0 || i === n - 1);
  }

  const transKind: TransitionName[] = new Array<TransitionName>(n).fill('cut');
  const transFrames = new Array<number>(n).fill(0);
  let counter = 0;
  for (let i = 0; i < n - 1 && n >= 2; i++) {
    if (!endsBoard[i]) continue;
    const name = names[counter % names.length];
    counter++;
    const seconds = TRANSITION_SECONDS[name] * glide;
    const frames = sceneFrames[i][1] - sceneFrames[i][0];
    if (seconds === 0 || frames <= seconds * fps * 2.6) continue;
    transKind[i] = name;
    transFrames[i] = Math.trunc(seconds * fps);
  }

  const tailFrames = transFrames.slice();
  const wideFrom: (number | null)[] = new Array<number | null>(n).fill(null);
  const zoomFrames = new Array<number>(n).fill(0);
  if (accumulating) {
    for (let i = 0; i < n; i++) {
      const first = i - (i % SHEET_SCENES);
      if (!endsBoard[i] || i === first) continue;
      const frames = sceneFrames[i][1] - sceneFrames[i][0];
      let zoom = Math.trunc(0.6 * fps);
      let wide = i === n - 1 ? Math.trunc(2.2 * fps) : Math.trunc(0.9 * fps);
      const room = Math.trunc(0.45 * frames) - transFrames[i];
      if (zoom + wide > room) {
        wide = Math.max(Math.trunc(0.3 * fps), room - zoom);
        if (zoom + wide > room) zoom = Math.max(Math.trunc(0.25 * fps), room - wide);
      }
      if (room > Math.trunc(0.5 * fps)) {
        wideFrom[i] = sceneFrames[i][1] - transFrames[i] - wide;
        tailFrames[i] = transFrames[i] + wide + zoom;
        zoomFrames[i] = zoom;
      }
    }
  }

  const plan = { width, height, fps, canvasW, canvasH, accumulating, sceneFrames, rectOf, endsBoard, transKind, transFrames, tailFrames, wideFrom, zoomFrames, glide };
  return { ...plan, track: accumulating ? cameraTrack(plan) : null };
}

/** A scene's panel in canvas pixels: its origin and size (the whole canvas when sheets are not shared). */
export function panelOf(plan: Pick<BoardPlan, 'rectOf' | 'canvasW' | 'canvasH'>, scene: number): { ox: number; oy: number; pw: number; ph: number } {
  const r = plan.rectOf[scene];
  if (r === null || r === undefined) return { ox: 0, oy: 0, pw: plan.canvasW, ph: plan.canvasH };
  const { canvasW: W, canvasH: H } = plan;
  return { ox: Math.round(r[0] * W), oy: Math.round(r[1] * H), pw: Math.round((r[2] - r[0]) * W), ph: Math.round((r[3] - r[1]) * H) };
}

type View = readonly [number, number, number];

function cameraTrack(plan: Omit<BoardPlan, 'track'>): CameraTrack {
  const { canvasW, canvasH, width: W, height: H, fps, sceneFrames, rectOf, wideFrom, zoomFrames, glide } = plan;
  const total = sceneFrames.length === 0 ? 0 : sceneFrames[sceneFrames.length - 1][1];
  const whole: View = [canvasW / 2, canvasH / 2, canvasW];
  const viewOf = (i: number): View => {
    const r = rectOf[i];
    if (r === null) return whole;
    return [((r[0] + r[2]) / 2) * canvasW, ((r[1] + r[3]) / 2) * canvasH, (r[2] - r[0]) * canvasW];
  };
  const cx = new Float32Array(total).fill(whole[0]);
  const cy = new Float32Array(total).fill(whole[1]);
  const vw = new Float32Array(total).fill(whole[2]);
  const set = (f: number, v: View): void => {
    cx[f] = v[0];
    cy[f] = v[1];
    vw[f] = v[2];
  };
  const blend = (a: View, b: View, t: number): View => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t];
  for (let i = 0; i < sceneFrames.length; i++) {
    const [s0, s1] = sceneFrames[i];
    const v = viewOf(i);
    for (let f = s0; f < s1; f++) set(f, v);
    const w = wideFrom[i];
    if (w !== null) {
      const span = Math.max(1, Math.min(zoomFrames[i], w - s0));
      const s = w - span;
      for (let f = Math.max(0, s); f < s1; f++) set(f, blend(v, whole, smoothstep((f - s) / span)));
    }
  }
  for (let a = 0; a + 1 < sceneFrames.length; a++) {
    const va = viewOf(a);
    const vb = viewOf(a + 1);
    if (wideFrom[a] !== null || (va[0] === vb[0] && va[1] === vb[1] && va[2] === vb[2])) continue;
    const fa = sceneFrames[a][1] - sceneFrames[a][0];
    const fb = sceneFrames[a + 1][1] - sceneFrames[a + 1][0];
    const d = Math.trunc(Math.min(0.4 * glide * fps, 0.4 * fa, 0.4 * fb));
    if (d < 4) continue;
    const end = sceneFrames[a][1];
    const first = end - Math.floor(d / 2);
    const last = end + (d - Math.floor(d / 2));
    for (let f = Math.max(0, first); f < Math.min(total, last); f++) {
      const r = smoothstep((f - first) / Math.max(1, d));
      const v = blend(va, vb, r);
      set(f, [v[0], v[1], v[2] * (1 + 0.05 * Math.sin(Math.PI * r))]);
    }
  }
  for (let f = 0; f < total; f++) {
    const w = Math.min(canvasW, Math.max(W, vw[f]));
    const h = (w * H) / W;
    vw[f] = w;
    cx[f] = Math.min(canvasW - w / 2, Math.max(w / 2, cx[f]));
    cy[f] = Math.min(canvasH - h / 2, Math.max(h / 2, cy[f]));
  }
  return { cx, cy, width: vw };
}

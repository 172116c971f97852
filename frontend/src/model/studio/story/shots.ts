// The Story's shots within a scene: cuts on spoken word starts, the camera moves over painted pictures and
// their keyframes, the beat pulse, the transitions between shots, and the cutting of stock clips into shots.
// Frames are at 30 a second.

import { STORY_CUT_STRENGTHS } from '../../catalogues/transitions';
import type { ClipTransition, Keyframe } from '../../document/project';
import { PyRandom, pyRound, pyRoundTo } from '../../py';
import { MISSING_SHOT_SECONDS, type Motion, type StoryFormat, type StoryLook } from './looks';

export const STORY_FPS = 30;
export const NO_VALID_CLIP = 'no source clip has a valid duration';
/** Seconds a stock shot lasts when the look gives none. */
export const MISSING_STOCK_SHOT_SECONDS = 4;

export const MOTION_INTENSITY: Readonly<Record<Motion, number>> = { gentle: 0.75, push: 1, dynamic: 1.3 };

export interface Tempo {
  readonly travel: number;
  readonly tight: boolean;
  readonly pulse: number;
  /** Seconds a picture must last before it is reframed within; null never reframes. */
  readonly reframeMinimum: number | null;
  readonly minimumShot: number;
  readonly dissolve: number;
  readonly sceneIn: number;
}

export const TEMPOS: Readonly<Record<StoryFormat, Tempo>> = {
  short: { travel: 0.8, tight: true, pulse: 0.025, reframeMinimum: 2, minimumShot: 0, dissolve: 4, sceneIn: 1 },
  medium: { travel: 0.6, tight: false, pulse: 0, reframeMinimum: 4, minimumShot: 2, dissolve: 6, sceneIn: 0.5 },
  long: { travel: 0.5, tight: false, pulse: 0, reframeMinimum: null, minimumShot: 5, dissolve: 8, sceneIn: 0 },
};

export const MOVES = ['push_in', 'pull_out', 'pan_right', 'pan_left', 'tilt_up', 'tilt_down', 'punch', 'drift'] as const;
export type Move = (typeof MOVES)[number];

export const MOVE_CYCLES: Readonly<Record<Motion, readonly Move[]>> = {
  gentle: ['push_in', 'pan_right', 'pull_out', 'pan_left', 'drift'],
  push: ['push_in', 'pan_right', 'pull_out', 'tilt_up', 'pan_left', 'drift'],
  dynamic: ['punch', 'push_in', 'pan_right', 'pull_out', 'punch', 'pan_left', 'tilt_down', 'drift'],
};

/** The first stock shot's fade in, by the look's transition. */
const STOCK_SCENE_IN: Readonly<Record<string, { type: string; frames: number }>> = {
  flash: { type: 'story-fade-white', frames: 4 },
  dip: { type: 'story-fade-black', frames: 4 },
  glitch: { type: 'story-fade-white', frames: 3 },
  whip: { type: 'story-fade-white', frames: 3 },
};

const MOST_ZOOM = 1.45;
const TIGHT_ZOOM = 0.16;
const PULSE_FRAMES = 7;
const SCALE_TOLERANCE = 0.0005;
const POSITION_TOLERANCE = 0.25;

export type ShotLook = Pick<StoryLook, 'format' | 'motion' | 'transition' | 'shot_seconds'>;

export interface PictureShot {
  readonly start: number;
  readonly end: number;
  readonly picture: number;
  readonly move: Move;
  readonly tight: boolean;
  readonly transitionIn: ClipTransition | null;
}

export interface ClipShot {
  readonly start: number;
  readonly end: number;
  readonly clip: number;
  /** Seconds into the clip. */
  readonly sourceStart: number;
  readonly loops: boolean;
  readonly punch: boolean;
  readonly transitionIn: ClipTransition | null;
}

export interface View {
  readonly zoom: number;
  readonly cx: number;
  readonly cy: number;
}

export interface Transform {
  readonly scale: number;
  readonly position: readonly [number, number];
}

const tempoOf = (look: Pick<ShotLook, 'format'>): Tempo => TEMPOS[look.format] ?? TEMPOS.short;
const intensityOf = (motion: Motion): number => MOTION_INTENSITY[motion] ?? MOTION_INTENSITY.push;
const cycleOf = (motion: Motion): readonly Move[] => MOVE_CYCLES[motion] ?? MOVE_CYCLES.push;
const clamp = (x: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, x));
const fitted = (transition: ClipTransition | null, frames: number): ClipTransition | null =>
  transition === null || transition.duration <= frames ? transition : { ...transition, duration: frames };

/** Cut frames in a run of `length` frames, about `secondsPerShot` apart, each snapped to a nearby word start. */
export function placeCuts(length: number, secondsPerShot: number, wordStarts: readonly number[], fps = STORY_FPS): number[] {
  const perShot = Math.max(0.35, secondsPerShot) * fps;
  if (!(length >= 1.6 * perShot)) return [];
  const shots = Math.max(2, pyRound(length / perShot));
  const words = wordStarts
    .filter(Number.isFinite)
    .map((s) => pyRound(s * fps))
    .filter((f) => f > 0 && f < length)
    .sort((a, b) => a - b);
  const gap = Math.max(Math.trunc(0.4 * fps), Math.trunc(0.5 * perShot));
  const window = 0.35 * perShot;
  const cuts: number[] = [];
  let last = 0;
  for (let k = 1; k < shots; k++) {
    const target = (length * k) / shots;
    let best: number | null = null;
    for (const f of words) {
      const d = Math.abs(f - target);
      if (d <= window && (best === null || d < Math.abs(best - target))) best = f;
    }
    const cut = best ?? pyRound(target);
    if (cut - last >= gap && length - cut >= gap) {
      cuts.push(cut);
      last = cut;
    }
  }
  return cuts;
}

interface Segment {
  readonly start: number;
  readonly end: number;
  readonly source: number;
}

/** The scene's shots before moves: one run per picture (or clip), each reframed into shots of about `shotSeconds`. */
function planSegments(frames: number, sources: number, shotSeconds: number, tempo: Tempo, wordStarts: readonly number[]): Segment[] {
  const bounds = [0, ...(sources > 1 ? placeCuts(frames, frames / STORY_FPS / sources, wordStarts) : []), frames];
  const runs = bounds.length - 1;
  const out: Segment[] = [];
  for (let k = 0; k < runs; k++) {
    const start = bounds[k];
    const end = bounds[k + 1];
    const source = Math.min(sources - 1, Math.floor((k * sources) / runs));
    const seconds = (end - start) / STORY_FPS;
    let cuts: number[] = [];
    if (tempo.reframeMinimum !== null) {
      const reframe = seconds >= tempo.reframeMinimum ? Math.min(shotSeconds, seconds / 2) : shotSeconds;
      const inside = wordStarts.filter((w) => w * STORY_FPS > start && w * STORY_FPS < end).map((w) => w - start / STORY_FPS);
      cuts = placeCuts(end - start, reframe, inside);
    }
    const edges = [0, ...cuts, end - start];
    for (let i = 0; i + 1 < edges.length; i++) out.push({ start: start + edges[i], end: start + edges[i + 1], source });
  }
  return out;
}

/** Moves along the look's cycle from a seeded start, no move repeating the one before it. */
export function shotMoves(count: number, motion: Motion, seed: number): Move[] {
  const cycle = cycleOf(motion);
  const first = new PyRandom(seed).randrange(cycle.length);
  const moves = Array.from({ length: count }, (_, k) => cycle[(first + k) % cycle.length]);
  if (count > 0 && motion === 'dynamic' && ((seed % 2) + 2) % 2 === 1) moves[0] = 'punch';
  for (let k = 1; k < count; k++) {
    if (moves[k] !== moves[k - 1]) continue;
    const next = k + 1 < count ? moves[k + 1] : null;
    moves[k] = cycle.find((m) => m !== moves[k - 1] && m !== next) ?? moves[k];
  }
  return moves;
}

/** The painted scene's opening transition: the look's story cut, softened by the format. */
function sceneIn(look: ShotLook, tempo: Tempo): ClipTransition | null {
  if (tempo.sceneIn <= 0) return null;
  const type = `story-${look.transition}`;
  const strengths = Object.hasOwn(STORY_CUT_STRENGTHS, type) ? STORY_CUT_STRENGTHS[type] : null;
  if (strengths === null) return null;
  const softened = tempo.sceneIn < 1 && (look.transition === 'flash' || look.transition === 'dip');
  return { type, duration: strengths.length, params: softened ? { strength: tempo.sceneIn } : {} };
}

export interface PicturePlan {
  readonly intensity: number;
  readonly shots: PictureShot[];
  /** Extra zoom per frame of the scene on word starts; null without a beat. */
  readonly pulse: number[] | null;
}

/** A painted scene of `frames` frames over `pictures` pictures; `seed` is the scene's index. */
export function pictureShots(frames: number, pictures: number, look: ShotLook, wordStarts: readonly number[], seed: number): PicturePlan {
  const tempo = tempoOf(look);
  const intensity = intensityOf(look.motion) * tempo.travel;
  const shotSeconds = Math.max(look.shot_seconds || MISSING_SHOT_SECONDS, tempo.minimumShot);
  const segments = planSegments(frames, Math.max(1, Math.trunc(pictures)), shotSeconds, tempo, wordStarts);
  const moves = shotMoves(segments.length, look.motion, seed);
  const tightDynamic = tempo.tight && look.motion === 'dynamic';
  const dissolve = tightDynamic ? 0 : tempo.dissolve;
  const opening = sceneIn(look, tempo);
  let run = 0;
  const shots = segments.map((segment, k): PictureShot => {
    run = k > 0 && segments[k - 1].source === segment.source ? run + 1 : 0;
    const length = segment.end - segment.start;
    let transitionIn: ClipTransition | null = null;
    if (k === 0) transitionIn = opening;
    else if (dissolve > 0) transitionIn = { type: 'dissolve', duration: Math.min(dissolve, length), params: {} };
    else if (tightDynamic) transitionIn = { type: 'story-smear', duration: Math.min(2, length), params: {} };
    return {
      start: segment.start, end: segment.end, picture: segment.source, move: moves[k],
      tight: tempo.tight && run % 2 === 1, transitionIn: fitted(transitionIn, length),
    };
  });
  return { intensity, shots, pulse: look.motion === 'dynamic' && tempo.pulse > 0 ? beatPulse(frames, wordStarts, tempo.pulse) : null };
}

function beatPulse(frames: number, wordStarts: readonly number[], pulse: number): number[] {
  const out = new Array<number>(Math.max(0, frames)).fill(0);
  for (const w of wordStarts) {
    if (!Number.isFinite(w)) continue;
    const at = pyRound(w * STORY_FPS);
    for (let e = 0; e < PULSE_FRAMES; e++) {
      const n = at + e;
      if (n >= 0 && n < out.length) out[n] = Math.max(out[n], pulse * (1 - e / PULSE_FRAMES) ** 1.5);
    }
  }
  return out;
}

export interface KeptClip {
  /** The clip's place in the list given. */
  readonly index: number;
  readonly seconds: number;
}

export interface ClipPlan {
  readonly clips: KeptClip[];
  readonly shots: ClipShot[];
}

/** A stock scene of `frames` frames cut into shots over its clips; shots name clips by their place among `clips`. */
export function clipShots(frames: number, clipSeconds: readonly number[], look: ShotLook, wordStarts: readonly number[], seekBias = 0.5): ClipPlan {
  const clips = clipSeconds.map((seconds, index) => ({ index, seconds })).filter((c) => Number.isFinite(c.seconds) && c.seconds > 0.1);
  if (clips.length === 0) throw new Error(NO_VALID_CLIP);
  const tempo = tempoOf(look);
  const shotSeconds = Math.max(look.shot_seconds || MISSING_STOCK_SHOT_SECONDS, tempo.minimumShot);
  const segments = planSegments(frames, clips.length, shotSeconds, tempo, wordStarts);
  const shown = new Array<number>(clips.length).fill(0);
  for (const s of segments) shown[s.source] += s.end - s.start;
  const offsets = clips.map((clip, k) => {
    const room = Math.max(0, clip.seconds - shown[k] / STORY_FPS);
    const bias = k === 0 ? seekBias : 0.35 + 0.3 * (((7 * k) % 5) / 4);
    return room * clamp(Number.isFinite(bias) ? bias : 0.5, 0, 1);
  });
  const opening = STOCK_SCENE_IN[look.transition] ?? null;
  const used = new Array<number>(clips.length).fill(0);
  const earlier = new Array<number>(clips.length).fill(0);
  const shots = segments.map((segment, k): ClipShot => {
    const c = segment.source;
    const length = segment.end - segment.start;
    let sourceStart = offsets[c] + used[c] / STORY_FPS;
    used[c] += length;
    const loops = sourceStart + length / STORY_FPS > 0.98 * clips[c].seconds;
    if (loops) sourceStart %= Math.max(0.1, clips[c].seconds);
    const punch = tempo.tight && earlier[c] % 2 === 1 && look.motion !== 'gentle';
    earlier[c] += 1;
    const transitionIn = k === 0 && opening !== null ? { type: opening.type, duration: opening.frames, params: {} } : null;
    return { start: segment.start, end: segment.end, clip: c, sourceStart, loops, punch, transitionIn: fitted(transitionIn, length) };
  });
  return { clips, shots };
}

const smoothstep = (t: number) => {
  const p = clamp(Number.isFinite(t) ? t : 0, 0, 1);
  return p * p * (3 - 2 * p);
};
const room = (z: number) => Math.max(0, 1 - 1 / Math.max(z, 1));

/** Where the camera looks at `progress` (0…1) through a move. */
export function moveView(move: string, progress: number, intensity: number, tight: boolean): View {
  const p = smoothstep(progress);
  const a = intensity;
  let view: View;
  switch (move) {
    case 'push_in':
      view = { zoom: 1 + 0.16 * a * p, cx: 0.5, cy: 0.5 - 0.03 * a * p };
      break;
    case 'pull_out':
      view = { zoom: 1 + 0.18 * a * (1 - p), cx: 0.5, cy: 0.48 };
      break;
    case 'pan_right':
    case 'pan_left':
    case 'tilt_up':
    case 'tilt_down': {
      const zoom = 1 + 0.14 * a;
      const o = (p - 0.5) * 0.9 * room(zoom);
      const cx = move === 'pan_right' ? 0.5 + o : move === 'pan_left' ? 0.5 - o : 0.5;
      const cy = move === 'tilt_up' ? 0.5 - o : move === 'tilt_down' ? 0.5 + o : 0.5;
      view = { zoom, cx, cy };
      break;
    }
    case 'punch':
      view = { zoom: 1.22 + 0.08 * a * p, cx: 0.5, cy: 0.42 + 0.03 * p };
      break;
    default: {
      const zoom = 1.06 + 0.08 * a * p;
      view = { zoom, cx: 0.5 + (p - 0.5) * 0.6 * room(zoom), cy: 0.5 - (p - 0.5) * 0.5 * room(zoom) };
    }
  }
  return { ...view, zoom: Math.min(MOST_ZOOM, view.zoom + (tight ? TIGHT_ZOOM : 0)) };
}

/** The clip scale and position (pixels) that show `view` of a `width` × `height` frame, kept inside the picture. */
export function viewToTransform(view: View, width: number, height: number): Transform {
  const z = Math.max(1, view.zoom);
  const w = 1 / z;
  const cx = clamp(view.cx - w / 2, 0, 1 - w) + w / 2;
  const cy = clamp(view.cy - w / 2, 0, 1 - w) + w / 2;
  return { scale: z, position: [(0.5 - cx) * width * z, (0.5 - cy) * height * z] };
}

type Track = number[][];

/** The frames of `track` to keep so that straight lines between them stay within `tolerance` of every frame. */
function keptFrames(track: Track, tolerance: number): number[] {
  const last = track.length - 1;
  if (last < 0) return [];
  const keep = new Set([0, last]);
  const stack: [number, number][] = [[0, last]];
  while (stack.length > 0) {
    const [i, j] = stack.pop()!;
    let far = -1;
    let farthest = tolerance;
    for (let n = i + 1; n < j; n++) {
      const t = (n - i) / (j - i);
      const d = Math.max(...track[n].map((v, c) => Math.abs(v - (track[i][c] + (track[j][c] - track[i][c]) * t))));
      if (d > farthest) {
        farthest = d;
        far = n;
      }
    }
    if (far >= 0) {
      keep.add(far);
      stack.push([i, far], [far, j]);
    }
  }
  return [...keep].sort((a, b) => a - b);
}

function keyframes(track: Track, tolerance: number): Keyframe[] {
  const out = keptFrames(track, tolerance).map(
    (frame): Keyframe => ({ frame, value: track[frame].map((v) => pyRoundTo(v, 6)), easing: { type: 'linear' } }),
  );
  if (out.length === 2 && out[0].value.every((v, c) => v === out[1].value[c])) out.pop();
  return out;
}

export interface MotionKeyframes {
  readonly scale: Keyframe[];
  readonly position: Keyframe[];
}

/** A shot's camera move as few linear keyframes; `pulse` holds the shot's own frames of the scene's beat. */
export function motionKeyframes(
  move: string, length: number, intensity: number, tight: boolean, pulse: readonly number[] | null, width: number, height: number,
): MotionKeyframes {
  const scale: Track = [];
  const position: Track = [];
  const frames = Math.max(0, Math.trunc(length));
  for (let n = 0; n < frames; n++) {
    let view = moveView(move, n / Math.max(1, frames - 1), intensity, tight);
    if (pulse !== null) view = { ...view, zoom: Math.min(MOST_ZOOM, view.zoom * (1 + (pulse[n] ?? 0))) };
    const t = viewToTransform(view, width, height);
    scale.push([t.scale, t.scale]);
    position.push([...t.position]);
  }
  return { scale: keyframes(scale, SCALE_TOLERANCE), position: keyframes(position, POSITION_TOLERANCE) };
}

/** The zoom of a punched-in stock shot: 22% larger at even pixel sizes, nudged down a little. */
export function punchTransform(width: number, height: number): Transform {
  const even = (x: number) => (x % 2 === 0 ? x : x + 1);
  const w = even(Math.trunc(1.22 * width));
  const h = even(Math.trunc(1.22 * height));
  return { scale: Math.max(w / width, h / height), position: [0, (h - height) * 0.1] };
}

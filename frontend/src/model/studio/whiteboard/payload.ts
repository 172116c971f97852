// The board payload a whiteboard generator clip carries: the video's look and timing, the scenes of one
// board and the generator state at the board's start. Read strictly: anything out of shape is refused.
import { Pcg64Random, type SavedRandom } from './random';

export const BOARD_SCHEMA = 'durira.whiteboard.board/1';
export const PLAN_SCHEMA = 'durira.render-py.plan/1';
export const UNREADABLE_BOARD = 'A Whiteboard Studio board could not be read, so its clip shows nothing.';
export const NOT_A_PLAN = 'that is not a whiteboard render plan with scenes';

export interface BoardLook {
  readonly width: number;
  readonly height: number;
  readonly fps: number;
  readonly seed: number;
  readonly style: string;
  readonly ink_color: string | null;
  readonly accent_color: string | null;
  readonly pen_style: 'chalk' | 'marker' | 'pen' | 'pencil' | null;
  readonly hand_style: 'hand' | 'pen' | 'none' | null;
  readonly skin_tone: string;
  readonly sleeve: string;
  readonly left_handed: boolean;
  readonly fill_mode: string;
  readonly transition: readonly string[];
  readonly camera: 'auto' | 'off';
  readonly pace: string;
  readonly entrance: string;
  readonly handwriting: string | null;
  readonly language: string;
  readonly font_path: string | null;
  readonly total_seconds: number | null;
  readonly durations: readonly number[];
}

export interface BoardPayload {
  readonly schema: typeof BOARD_SCHEMA;
  readonly look: BoardLook;
  readonly first_scene: number;
  readonly end_scene: number;
  readonly scenes: readonly (readonly unknown[])[];
  readonly rng: SavedRandom;
}

export const MAX_DURATIONS = 2000;
export const MAX_SCENE_ENTRIES = 400;
export const MAX_SCENES_TEXT = 2_000_000;

type Rec = Record<string, unknown>;
const isRecord = (v: unknown): v is Rec => v !== null && typeof v === 'object' && !Array.isArray(v);
const whole = (v: unknown, lo: number, hi: number): v is number => typeof v === 'number' && Number.isInteger(v) && v >= lo && v <= hi;
const finite = (v: unknown, lo: number, hi: number): v is number => typeof v === 'number' && Number.isFinite(v) && v >= lo && v <= hi;
const text = (v: unknown, max: number): v is string => typeof v === 'string' && v.length <= max;
const textOrNull = (v: unknown, max: number): boolean => v === null || text(v, max);
const oneOf = (v: unknown, names: readonly string[]): boolean => typeof v === 'string' && names.includes(v);

/** The look's keys in their order, each with its check. */
const LOOK_CHECKS: readonly (readonly [keyof BoardLook, (v: unknown) => boolean])[] = [
  ['width', (v) => whole(v, 16, 8192)],
  ['height', (v) => whole(v, 16, 8192)],
  ['fps', (v) => whole(v, 1, 120)],
  ['seed', (v) => whole(v, 0, 2147483647)],
  ['style', (v) => text(v, 64)],
  ['ink_color', (v) => textOrNull(v, 32)],
  ['accent_color', (v) => textOrNull(v, 32)],
  ['pen_style', (v) => v === null || oneOf(v, ['chalk', 'marker', 'pen', 'pencil'])],
  ['hand_style', (v) => v === null || oneOf(v, ['hand', 'pen', 'none'])],
  ['skin_tone', (v) => text(v, 32)],
  ['sleeve', (v) => text(v, 32)],
  ['left_handed', (v) => typeof v === 'boolean'],
  ['fill_mode', (v) => text(v, 16)],
  ['transition', (v) => Array.isArray(v) && v.length <= 32 && v.every((t) => text(t, 32))],
  ['camera', (v) => oneOf(v, ['auto', 'off'])],
  ['pace', (v) => text(v, 32)],
  ['entrance', (v) => text(v, 32)],
  ['handwriting', (v) => textOrNull(v, 64)],
  ['language', (v) => text(v, 32)],
  ['font_path', (v) => textOrNull(v, 128)],
  ['total_seconds', (v) => v === null || finite(v, 0.001, 36000)],
  ['durations', (v) => Array.isArray(v) && v.length >= 1 && v.length <= MAX_DURATIONS && v.every((d) => finite(d, 0, 3600))],
];

export const LOOK_KEYS: readonly string[] = LOOK_CHECKS.map(([key]) => key);

/** A look with exactly its keys, or nothing when a key is missing or out of its limits. */
export function readLook(value: unknown): BoardLook | null {
  if (!isRecord(value)) return null;
  const look: Rec = {};
  for (const [key, check] of LOOK_CHECKS) {
    if (!Object.hasOwn(value, key) || !check(value[key])) return null;
    const v = value[key];
    look[key] = Array.isArray(v) ? v.slice() : v;
  }
  return look as unknown as BoardLook;
}

/** 4 when the video's boards share sheets, else 1. */
export function groupSize(look: Pick<BoardLook, 'camera' | 'durations' | 'width' | 'height'>): number {
  return look.camera !== 'off' && look.durations.length > 1 && look.width > look.height ? 4 : 1;
}

export function readBoardPayload(value: unknown): BoardPayload | null {
  if (!isRecord(value) || value.schema !== BOARD_SCHEMA) return null;
  const look = readLook(value.look);
  if (look === null) return null;
  const n = look.durations.length;
  const first = value.first_scene;
  const end = value.end_scene;
  if (!whole(first, 0, n - 1) || !whole(end, first + 1, n)) return null;
  const scenes = value.scenes;
  if (!Array.isArray(scenes) || scenes.length !== end - first) return null;
  if (!scenes.every((s) => Array.isArray(s) && s.length <= MAX_SCENE_ENTRIES)) return null;
  let scenesText: string;
  try {
    scenesText = JSON.stringify(scenes);
  } catch {
    return null;
  }
  if (scenesText.length > MAX_SCENES_TEXT) return null;
  const g = groupSize(look);
  if (first % g !== 0 || end - first > g) return null;
  let rng: SavedRandom;
  try {
    rng = Pcg64Random.restore(value.rng as SavedRandom).save();
  } catch {
    return null;
  }
  return { schema: BOARD_SCHEMA, look, first_scene: first, end_scene: end, scenes: JSON.parse(scenesText) as unknown[][], rng };
}

/** The frame to draw at a clip-local time. */
export function boardFrameAt(board: { readonly frames: number }, fps: number, seconds: number): number {
  const f = Math.floor(Math.max(0, seconds) * fps + 0.000001);
  return Math.min(Math.max(0, board.frames - 1), Math.max(0, f));
}

const NOT_TEXT_KEYS = new Set(['type', 'name', 'fill', 'color', 'colour', 'role', 'entrance', 'path', 'align', 'anchor', 'shape', 'style', 'icon', 'latex']);

/** Every text value of the scenes, except those of keys that name things rather than say them, joined by blanks. */
export function boardText(scenes: readonly unknown[]): string {
  const out: string[] = [];
  const walk = (v: unknown): void => {
    if (typeof v === 'string') out.push(v);
    else if (Array.isArray(v)) v.forEach(walk);
    else if (isRecord(v)) for (const [k, x] of Object.entries(v)) if (!NOT_TEXT_KEYS.has(k)) walk(x);
  };
  walk(scenes);
  return out.join(' ');
}

// Cutting a whiteboard render plan into board payloads: one per board, each with the generator state the
// player will start from, so a board drawn alone draws as it does after its predecessors.
import { panelOf, planBoards, type BoardPlan } from './boardPlan';
import { drawingStyle, type DrawingStyle } from './boardStyles';
import { layoutScene, type LetteringKit } from './elements';
import { BOARD_SCHEMA, groupSize, LOOK_KEYS, NOT_A_PLAN, PLAN_SCHEMA, type BoardLook, type BoardPayload } from './payload';
import { Pcg64Random } from './random';

export interface PlanScene {
  readonly duration_seconds: number;
  readonly elements: readonly unknown[];
  readonly narration?: unknown;
}

export type RenderPlan = Omit<BoardLook, 'durations'> & {
  readonly schema: typeof PLAN_SCHEMA;
  readonly studio: 'whiteboard';
  readonly scenes: readonly PlanScene[];
};

export interface PlacedBoard {
  /** Video frames [from, to) of the board's clip. */
  readonly from: number;
  readonly to: number;
  readonly payload: BoardPayload;
}

/** The value as a whiteboard render plan with scenes; throws "that is not a whiteboard render plan with scenes". */
export function checkRenderPlan(value: unknown): RenderPlan {
  const v = value as Partial<RenderPlan> | null;
  if (v === null || typeof v !== 'object' || Array.isArray(v) || v.schema !== PLAN_SCHEMA || v.studio !== 'whiteboard' || !Array.isArray(v.scenes) || v.scenes.length === 0) {
    throw new Error(NOT_A_PLAN);
  }
  return v as RenderPlan;
}

export function lookOfPlan(plan: RenderPlan): BoardLook {
  const look: Record<string, unknown> = {};
  const source = plan as unknown as Record<string, unknown>;
  for (const key of LOOK_KEYS) look[key] = key === 'durations' ? plan.scenes.map((s) => s.duration_seconds) : source[key];
  if (Array.isArray(look.transition)) look.transition = look.transition.slice();
  return look as unknown as BoardLook;
}

export function styleOf(look: BoardLook): DrawingStyle {
  return drawingStyle(look.style, {
    ink_color: look.ink_color, accent_color: look.accent_color, pen_style: look.pen_style, fill_mode: look.fill_mode,
    font_path: look.font_path, handwriting: look.handwriting, language: look.language,
  });
}

export function planOf(look: BoardLook): BoardPlan {
  return planBoards(look.durations, {
    width: look.width, height: look.height, fps: look.fps, camera: look.camera, transition: look.transition, pace: look.pace,
    totalSeconds: look.total_seconds,
  });
}

/** The seed a video's generator starts from: 0 means 12345. */
export const videoSeed = (seed: number): number => (seed === 0 ? 12345 : seed);

/** Scene index runs of the group size: [0, g), [g, 2g), … */
export function boardRuns(look: BoardLook): [number, number][] {
  const g = groupSize(look);
  const n = look.durations.length;
  const runs: [number, number][] = [];
  for (let a = 0; a < n; a += g) runs.push([a, Math.min(n, a + g)]);
  return runs;
}

export function boardsOfPlan(plan: RenderPlan, kit: LetteringKit): PlacedBoard[] {
  const look = lookOfPlan(plan);
  const board = planOf(look);
  const style = styleOf(look);
  const rng = Pcg64Random.seeded(videoSeed(look.seed));
  const out: PlacedBoard[] = [];
  for (const [first, end] of boardRuns(look)) {
    const scenes = plan.scenes.slice(first, end).map((s) => (Array.isArray(s.elements) ? s.elements.slice() : []));
    const payload: BoardPayload = { schema: BOARD_SCHEMA, look, first_scene: first, end_scene: end, scenes, rng: rng.save() };
    // Lay the board out with the same generator, moving it exactly as the player will.
    for (let i = first; i < end; i++) {
      const { pw, ph } = panelOf(board, i);
      layoutScene(scenes[i - first], pw, ph, style, rng, kit, { entrance: look.entrance, entranceSeed: i });
    }
    out.push({ from: board.sceneFrames[first][0], to: board.sceneFrames[end - 1][1], payload: JSON.parse(JSON.stringify(payload)) as BoardPayload });
  }
  return out;
}

import { describe, expect, it } from 'vitest';
import { boardsOfPlan, planOf, styleOf, type RenderPlan } from './boards';
import { blockKit } from './elements/blockKit';
import { paceOf } from './paces';
import { readBoardPayload, type BoardPayload } from './payload';
import { BoardPlayer, EMPTY_BOARD, SCENE_INSIDE_SHEET, SCENE_OUTSIDE, type PlayerFrame } from './player';
import { Pcg64Random } from './random';

const kit = blockKit();

const scene = (n: number): unknown[] => [
  { type: 'title', text: `Board ${n}` },
  { type: 'arrow', x1: 0.2, y1: 0.6, x2: 0.7, y2: 0.6 },
  { type: 'circle', cx: 0.5, cy: 0.7, r: 0.08, fill: 'accent' },
  { type: 'text', text: 'three words here', x: 'abc' },
  { type: 'rect', x: 0.1, y: 0.3, w: 0.3, h: 0.15 },
];

function renderPlan(over: Partial<RenderPlan> = {}, scenes = 6, seconds = 2): RenderPlan {
  return {
    schema: 'durira.render-py.plan/1', studio: 'whiteboard', width: 320, height: 180, fps: 30, seed: 0, style: 'whiteboard', ink_color: null,
    accent_color: null, pen_style: null, hand_style: null, skin_tone: 'light', sleeve: 'navy', left_handed: false, fill_mode: 'vivid',
    transition: ['erase', 'fade'], camera: 'off', pace: 'fast', entrance: 'lively', handwriting: null, language: 'en', font_path: null,
    total_seconds: null, scenes: Array.from({ length: scenes }, (_, i) => ({ duration_seconds: seconds, elements: scene(i), narration: '' })),
    ...over,
  };
}

function player(payload: BoardPayload): BoardPlayer {
  const read = readBoardPayload(payload)!;
  const look = read.look;
  const scenes: unknown[][] = [];
  read.scenes.forEach((s, i) => (scenes[read.first_scene + i] = s as unknown[]));
  return new BoardPlayer({
    plan: planOf(look), scenes, style: styleOf(look), rng: Pcg64Random.restore(read.rng), kit, entrance: look.entrance, pace: paceOf(look.pace),
    firstScene: read.first_scene, endScene: read.end_scene,
  });
}

/** Every frame's board, copied, and the frames themselves. */
function playAll(p: BoardPlayer): { boards: Uint8Array[]; frames: PlayerFrame[] } {
  const boards: Uint8Array[] = [];
  const frames: PlayerFrame[] = [];
  for (let f = p.next(); f !== null; f = p.next()) {
    boards.push(f.board.data.slice());
    frames.push(f);
  }
  return { boards, frames };
}

const same = (a: Uint8Array, b: Uint8Array): boolean => a.length === b.length && a.every((v, i) => v === b[i]);

describe('board player', () => {
  it('draws a board alone exactly as it draws after its predecessors', () => {
    const plan = renderPlan();
    const boards = boardsOfPlan(plan, kit);
    expect(boards.map((b) => [b.from, b.to])).toEqual([[0, 60], [60, 120], [120, 180], [180, 240], [240, 300], [300, 360]]);
    // One player over boards 1 to 3 in turn, its generator running on from scene to scene, and board 3 opened alone.
    const look = boards[0].payload.look;
    const inTurn = playAll(new BoardPlayer({
      plan: planOf(look), scenes: plan.scenes.map((s) => s.elements), style: styleOf(look), rng: Pcg64Random.seeded(12345), kit,
      entrance: look.entrance, pace: paceOf(look.pace), firstScene: 0, endScene: 3,
    })).boards;
    expect(inTurn.length).toBe(180);
    const alone = playAll(player(boards[2].payload)).boards;
    expect(alone.length).toBe(60);
    for (let f = 0; f < 60; f++) expect(same(alone[f], inTurn[120 + f]), `frame ${f}`).toBe(true);
    // The pen really drew: the last frame differs from the clean plate, and boards differ from each other.
    const plate = player(boards[2].payload).plate.data;
    expect(same(alone[59], plate)).toBe(false);
    expect(same(inTurn[119], alone[59])).toBe(false);
  });

  it('gives seeds 0 and 12345 the same boards and another seed other strokes', () => {
    const a = boardsOfPlan(renderPlan({ seed: 0 }), kit);
    const b = boardsOfPlan(renderPlan({ seed: 12345 }), kit);
    const c = boardsOfPlan(renderPlan({ seed: 99 }), kit);
    expect(b[3].payload.rng).toEqual(a[3].payload.rng);
    expect(same(playAll(player(a[3].payload)).boards[59], playAll(player(b[3].payload)).boards[59])).toBe(true);
    expect(same(playAll(player(a[3].payload)).boards[59], playAll(player(c[3].payload)).boards[59])).toBe(false);
  });

  it('reports the pen tip while drawing, the transition at the end of the board and nothing after the last frame', () => {
    const boards = boardsOfPlan(renderPlan({}, 3, 4), kit);
    const { frames } = playAll(player(boards[0].payload));
    expect(frames.length).toBe(120);
    expect(frames[0].fresh).toBe(true);
    expect(frames.slice(1).some((f) => f.fresh)).toBe(false);
    expect(frames.slice(1, 40).some((f) => f.tip !== null)).toBe(true);
    const t = frames.filter((f) => f.inTransition);
    const T = Math.trunc(0.62 * paceOf('fast').glide * 30);
    expect(t.length).toBe(T);
    expect(t.every((f) => f.transition === 'erase')).toBe(true);
    expect(t.map((f) => f.erase)).toEqual(Array.from({ length: T }, (_, i) => (i + 1) / T));
    // The second board ends with the next transition in the list; the last board has none.
    expect(playAll(player(boards[1].payload)).frames.filter((f) => f.inTransition).every((f) => f.transition === 'fade')).toBe(true);
    expect(playAll(player(boards[2].payload)).frames.some((f) => f.inTransition)).toBe(false);
  });

  it('accumulates four scenes on one sheet and wipes it only at the sheet’s start', () => {
    const plan = renderPlan({ camera: 'auto' }, 5, 2);
    const boards = boardsOfPlan(plan, kit);
    expect(boards.map((b) => [b.payload.first_scene, b.payload.end_scene])).toEqual([[0, 4], [4, 5]]);
    const { frames } = playAll(player(boards[0].payload));
    expect(frames.length).toBe(240);
    expect(frames.filter((f) => f.fresh).length).toBe(1);
    expect(frames[0].board.width).toBe(640);
  });

  it('lays letterings and runs on whole pixels wherever they land, the pen revealing more as the scene goes on', () => {
    const title = { ...renderPlan({}, 1, 3), scenes: [{ duration_seconds: 3, elements: [{ type: 'title', text: 'Idea number 1' }, { type: 'arrow', x1: 0.1, y1: 0.7, x2: 0.9, y2: 0.72 }] }] };
    const p = player(boardsOfPlan(title, kit)[0].payload);
    const { boards: frames } = playAll(p);
    const changed = (b: Uint8Array) => b.reduce((n, v, i) => n + (v !== p.plate.data[i] ? 1 : 0), 0);
    const counts = [3, 20, 40, frames.length - 1].map((f) => changed(frames[f]));
    for (let i = 1; i < counts.length; i++) expect(counts[i], `${counts}`).toBeGreaterThanOrEqual(counts[i - 1]);
    expect(counts[0]).toBeLessThan(counts[3]);
    expect(counts[3]).toBeGreaterThan(4000);
  });

  it('refuses to start outside the video, inside a sheet or on no scene', () => {
    const look = boardsOfPlan(renderPlan({ camera: 'auto' }, 5, 2), kit)[0].payload.look;
    const make = (firstScene: number, endScene: number) => () => new BoardPlayer({
      plan: planOf(look), scenes: [], style: styleOf(look), rng: Pcg64Random.seeded(1), kit, entrance: 'draw', pace: paceOf('fast'), firstScene, endScene,
    });
    expect(make(5, 6)).toThrow(SCENE_OUTSIDE);
    expect(make(2, 4)).toThrow(SCENE_INSIDE_SHEET);
    expect(make(4, 4)).toThrow(EMPTY_BOARD);
  });
});

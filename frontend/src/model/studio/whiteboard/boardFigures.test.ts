import { describe, expect, it } from 'vitest';
import { blinking, breathScale, coveredShare, reactionAt, swayPhase, swayPeriod, variantSeed } from './boardFigures';
import { boardsOfPlan, planOf, styleOf, type RenderPlan } from './boards';
import { blockKit } from './elements/blockKit';
import { paceOf } from './paces';
import { readBoardPayload, type BoardPayload } from './payload';
import { BoardPlayer, type PlayerFrame } from './player';
import { Pcg64Random } from './random';

const kit = blockKit();

describe('figure motion rules', () => {
  it('blinks 1.1 s plus 0.37 s per group (mod 7) after the finish, then every 3.6 s, for 0.1 s', () => {
    const cases: [number, number, boolean][] = [
      [0, 1.09, false], [0, 1.1, true], [0, 1.19, true], [0, 1.21, false], [0, 4.72, true], [0, 4.85, false],
      [3, 1.1, false], [3, 2.22, true], [7, 1.15, true], [9, 1.85, true], [9, 1.15, false],
    ];
    for (const [group, a, closed] of cases) expect(blinking(group, a), `group ${group} at ${a} s`).toBe(closed);
  });

  it('breathes by up to 1.2 % over 3.4 s', () => {
    expect(breathScale(0)).toBe(1);
    expect(breathScale(1.7)).toBeCloseTo(1.012, 12);
    expect(breathScale(3.4)).toBeCloseTo(1, 12);
    expect(breathScale(0.85)).toBeCloseTo(1.006, 12);
  });

  it('shows sway phase k / 8 of the pose’s period', () => {
    expect([swayPeriod('wave'), swayPeriod('walk'), swayPeriod('run'), swayPeriod('stand')]).toEqual([1, 1.1, 0.7, 2.4]);
    const cases: [number, number, number][] = [[0, 2.4, 0], [0.299, 2.4, 0], [0.3, 2.4, 1 / 8], [2.39, 2.4, 7 / 8], [2.4, 2.4, 0], [1.3, 1, 2 / 8]];
    for (const [a, period, phase] of cases) expect(swayPhase(a, period), `${a} s of ${period}`).toBe(phase);
  });

  it('reacts for one second to a window that opens after the figure is finished', () => {
    const windows = [{ t: 1, mood: 'happy' as const }, { t: 3, mood: 'surprised' as const }, { t: 3.5, mood: 'thinking' as const }];
    expect(reactionAt(windows, 2, 1.5)).toBe(null);
    expect(reactionAt(windows, 0.5, 1.5)).toBe('happy');
    expect(reactionAt(windows, 2, 3.2)).toBe('surprised');
    expect(reactionAt(windows, 2, 3.9)).toBe('surprised');
    expect(reactionAt(windows, 2, 4.2)).toBe('thinking');
    expect(reactionAt(windows, 2, 4.5)).toBe(null);
  });

  it('measures what covers a figure as the union of the other boxes', () => {
    const own: [number, number, number, number] = [0, 0, 100, 100];
    expect(coveredShare(own, [[0, 0, 10, 100]])).toBeCloseTo(0.1, 12);
    expect(coveredShare(own, [[0, 0, 10, 100], [0, 0, 10, 100]])).toBeCloseTo(0.1, 12);
    expect(coveredShare(own, [[-50, -50, 20, 20], [200, 200, 300, 300]])).toBeCloseTo(0.04, 12);
  });

  it('seeds variants from the CRC-32 of name, x, y and w to four decimals and h as Python writes it', () => {
    // zlib.crc32 of "cast:man.wave|0.0312|0.2500|0.3000|1.0" and "cast:doctor|0.0500|0.2500|0.2000|None".
    expect(variantSeed({ type: 'icon', name: 'cast:man.wave', x: 0.03125, y: '0.25', w: 0.3, h: 1 })).toBe(2985184647);
    expect(variantSeed({ type: 'icon', name: 'cast:doctor', x: 0.05, w: 0.2 })).toBe(3999535618);
  });
});

const plan = (elements: unknown[], scenes = 1, seconds = 9): RenderPlan => ({
  schema: 'durira.render-py.plan/1', studio: 'whiteboard', width: 480, height: 270, fps: 30, seed: 3, style: 'whiteboard', ink_color: null,
  accent_color: null, pen_style: null, hand_style: null, skin_tone: 'light', sleeve: 'navy', left_handed: false, fill_mode: 'vivid',
  transition: ['erase'], camera: 'off', pace: 'fast', entrance: 'draw', handwriting: null, language: 'en', font_path: null, total_seconds: null,
  scenes: Array.from({ length: scenes }, () => ({ duration_seconds: seconds, elements, narration: '' })),
});

function player(payload: BoardPayload): BoardPlayer {
  const read = readBoardPayload(payload)!;
  const scenes: unknown[][] = [];
  read.scenes.forEach((s, i) => (scenes[read.first_scene + i] = s as unknown[]));
  return new BoardPlayer({
    plan: planOf(read.look), scenes, style: styleOf(read.look), rng: Pcg64Random.restore(read.rng), kit, entrance: read.look.entrance,
    pace: paceOf(read.look.pace), firstScene: read.first_scene, endScene: read.end_scene,
  });
}

interface Shot {
  readonly board: Uint8Array;
  readonly frame: PlayerFrame;
}

function play(p: BoardPlayer): Shot[] {
  const out: Shot[] = [];
  for (let f = p.next(); f !== null; f = p.next()) out.push({ board: f.board.data.slice(), frame: f });
  return out;
}

const figure = { type: 'icon', name: 'cast:man.wave', x: 0.05, y: 0.2, w: 0.3, h: 0.7 };
/** Pixels of a board inside a box that differ from the clean plate. */
function inked(board: Uint8Array, plate: Uint8Array, width: number, box: readonly number[]): number {
  let n = 0;
  for (let y = Math.floor(box[1]); y < Math.ceil(box[3]); y++) {
    for (let x = Math.floor(box[0]); x < Math.ceil(box[2]); x++) {
      const i = (y * width + x) * 3;
      if (board[i] !== plate[i] || board[i + 1] !== plate[i + 1] || board[i + 2] !== plate[i + 2]) n++;
    }
  }
  return n;
}

describe('figures on the board', () => {
  it('lifts a swaying figure once it is drawn, redraws it at its phase, breathing about its feet, and puts it back for the transition', () => {
    const p = player(boardsOfPlan(plan([figure, { type: 'title', text: 'Hello', x: 0.7 }], 2), kit)[0].payload);
    const shots = play(p);
    const box = [0.05 * 480, 0.2 * 270, 0.35 * 480, 0.9 * 270];
    const first = shots.findIndex((s) => s.frame.overlays.length > 0);
    expect(first).toBeGreaterThan(0);
    // While it is drawn the figure is on the board; from its first overlay on, its place shows the clean board.
    expect(inked(shots[first - 1].board, p.plate.data, 480, box)).toBeGreaterThan(2000);
    const live = shots.filter((s) => s.frame.overlays.length > 0 && !s.frame.inTransition);
    expect(live.length).toBeGreaterThan(60);
    for (const s of live) expect(inked(s.board, p.plate.data, 480, box)).toBeLessThan(50);
    // The wave's period is 1 s: eight phases, each its own drawing, the same drawing whenever a phase comes back.
    const images = live.map((s) => s.frame.overlays[0].image);
    expect(new Set(images).size).toBeGreaterThanOrEqual(8);
    expect(images[0]).toBe(images[30]);
    expect(images[0]).not.toBe(images[4]);
    // Breathing keeps the bottom edge and the horizontal centre of each drawing.
    const byImage = new Map<unknown, { x: number; bottom: number; scales: number[] }>();
    for (const s of live) {
      const o = s.frame.overlays[0];
      const seen = byImage.get(o.image) ?? { x: o.x + o.w / 2, bottom: o.y + o.h, scales: [] };
      expect(o.x + o.w / 2).toBeCloseTo(seen.x, 9);
      expect(o.y + o.h).toBeCloseTo(seen.bottom, 9);
      seen.scales.push(o.w / o.image.width);
      byImage.set(o.image, seen);
    }
    // Every phase is drawn at the placement of the first layout: the feet stay where they were.
    const feet = [...byImage.entries()].map(([image, v]) => {
      const { width, height, data } = image as (typeof images)[number];
      // The leftmost solid pixel of the shoes, the bottom 5 % of the drawing.
      let x = width;
      for (let y = Math.floor(0.95 * height); y < height; y++) for (let c = 0; c < x; c++) if (data[(y * width + c) * 4 + 3] >= 128) x = c;
      return v.x - width / 2 + x;
    });
    expect(Math.max(...feet) - Math.min(...feet)).toBeLessThanOrEqual(1);
    const scales = [...byImage.values()].flatMap((v) => v.scales);
    expect(Math.min(...scales)).toBeGreaterThanOrEqual(1);
    expect(Math.max(...scales)).toBeGreaterThan(1.011);
    // In the board's transition the figure is back on the board and shows no overlay.
    const t = shots.filter((s) => s.frame.inTransition);
    expect(t.length).toBeGreaterThan(0);
    for (const s of t) expect(s.frame.overlays).toEqual([]);
    expect(inked(t[0].board, p.plate.data, 480, box)).toBe(inked(shots[first - 1].board, p.plate.data, 480, box));
  });

  it('closes the eyes during a blink', () => {
    const p = player(boardsOfPlan(plan([figure], 1), kit)[0].payload);
    const shots = play(p);
    const first = shots.findIndex((s) => s.frame.overlays.length > 0);
    // The figure is finished within the frame before its first overlay, so frame first + 33 lies in the first
    // blink (1.1 s to 1.2 s after the finish) and first + 63 one wave period later, at the same phase, eyes open.
    const image = (f: number) => shots[f].frame.overlays[0].image;
    const closed = image(first + 33);
    const open = image(first + 63);
    expect(closed).not.toBe(open);
    expect([closed.width, closed.height]).toEqual([open.width, open.height]);
    expect(closed.data.reduce((n, v, i) => n + (v !== open.data[i] ? 1 : 0), 0)).toBeGreaterThan(0);
    expect(image(first + 38)).toBe(image(first + 68));
  });

  it('keeps a figure that a chart covers by more than 10 % still: it breathes, blinks and reacts, but is neither lifted nor swayed', () => {
    const chart = { type: 'rect', x: 0.15, y: 0.5, w: 0.5, h: 0.3 };
    const stat = { type: 'title', text: '42 %', x: 0.75, y: 0.1, role: 'stat' };
    const p = player(boardsOfPlan(plan([figure, chart, stat], 1), kit)[0].payload);
    const shots = play(p);
    const box = [0.05 * 480, 0.2 * 270, 0.35 * 480, 0.9 * 270];
    const live = shots.filter((s) => s.frame.overlays.length > 0);
    expect(live.length).toBeGreaterThan(60);
    for (const s of live) expect(inked(s.board, p.plate.data, 480, box)).toBeGreaterThan(2000);
    const kinds = new Set(live.map((s) => s.frame.overlays[0].image));
    // The base, the blink and the surprise after the stat: never the eight phases of a wave.
    expect(kinds.size).toBe(3);
    expect(live.some((s) => s.frame.overlays[0].w > s.frame.overlays[0].image.width * 1.005)).toBe(true);
  });

  it('draws a board with figures alone exactly as after its predecessors, overlays included', () => {
    const scenes = plan([figure, { type: 'title', text: 'Hi', x: 0.7 }], 3, 4);
    const boards = boardsOfPlan(scenes, kit);
    const look = boards[0].payload.look;
    const inTurn = play(new BoardPlayer({
      plan: planOf(look), scenes: scenes.scenes.map((s) => s.elements), style: styleOf(look), rng: Pcg64Random.seeded(3), kit,
      entrance: look.entrance, pace: paceOf(look.pace), firstScene: 0, endScene: 3,
    })).slice(240);
    const alone = play(player(boards[2].payload));
    expect(alone.length).toBe(inTurn.length);
    let overlays = 0;
    alone.forEach((s, f) => {
      expect(Buffer.from(s.board).equals(Buffer.from(inTurn[f].board)), `frame ${f}`).toBe(true);
      const a = s.frame.overlays.map((o) => [o.x, o.y, o.w, o.h, Buffer.from(o.image.data).toString('base64')]);
      expect(a).toEqual(inTurn[f].frame.overlays.map((o) => [o.x, o.y, o.w, o.h, Buffer.from(o.image.data).toString('base64')]));
      overlays += a.length;
    });
    expect(overlays).toBeGreaterThan(30);
  });
});

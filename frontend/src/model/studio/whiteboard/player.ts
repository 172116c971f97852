// The board player: lays each scene out with the board's generator, schedules the pen over its items and
// produces the board frame by frame as an RGB image, with what changed, the overlays, the pen tip and the
// transition state.
import { type RgbImage, boardBackground } from './boardBackground';
import { panelOf, SHEET_SCENES, type BoardPlan } from './boardPlan';
import type { DrawingStyle } from './boardStyles';
import { type Bounds, type EmphasisWindow, type SceneMotion, unionBounds } from './camera';
import { reactionMood, SceneFigures, type ReactionWindow, type SceneFigure } from './boardFigures';
import { blendOnto, InkReveal, over, type Overlay, pixelAt, type Rect, revealWash } from './boardInk';
import { layoutScene, strokeLength, type EntranceKind, type LetteringKit, type TimelineEntry } from './elements';
import { strokeBounds } from './elements/strokes';
import { type ColourImage } from './image/gray';
import type { Pcg64Random } from './random';
import { entranceMotion, entranceSeconds, revealSchedule } from './schedule';
import type { Pace, TransitionName } from './paces';

export type { Overlay, Rect };


export interface PlayerFrame {
  readonly scene: number;
  readonly frame: number;
  readonly board: RgbImage;
  readonly fresh: boolean;
  readonly changed: readonly Rect[];
  readonly overlays: readonly Overlay[];
  readonly tip: readonly [number, number] | null;
  readonly inTransition: boolean;
  readonly transition: TransitionName;
  readonly transitionFrame: number;
  readonly transitionFrames: number;
  readonly erase: number | null;
  readonly motion: SceneMotion;
}

export interface PlayerOptions {
  readonly plan: BoardPlan;
  /** Element arrays by video scene index. */
  readonly scenes: readonly (readonly unknown[] | undefined)[];
  readonly style: DrawingStyle;
  readonly rng: Pcg64Random;
  readonly kit: LetteringKit;
  readonly entrance: string;
  readonly pace: Pace;
  readonly firstScene: number;
  readonly endScene: number;
}

export const SCENE_OUTSIDE = 'the first scene is outside the video';
export const SCENE_INSIDE_SHEET = 'the first scene does not start a board';
export const EMPTY_BOARD = 'a board plays at least one scene of its video';

const EMPHASIS_KINDS = new Set(['stat', 'chart', 'bubble', 'speech', 'sign', 'quote', 'thought', 'think', 'cloud']);
const LETTERING_INK_SCALE = 0.45;

interface Item {
  readonly entry: TimelineEntry;
  readonly length: number;
  readonly bounds: Bounds;
  t0: number;
  t1: number;
  drawn: number;
  ink: InkReveal | null;
  inkScale: number;
}

interface EntranceGroup {
  readonly kind: EntranceKind;
  readonly group: number;
  readonly start: number;
  readonly end: number;
  readonly members: Item[];
  sprite: { image: ColourImage; x: number; y: number } | null;
  committed: boolean;
}

interface SceneState {
  readonly index: number;
  readonly frames: number;
  readonly items: Item[];
  readonly entrances: EntranceGroup[];
  readonly motion: SceneMotion;
  readonly figures: SceneFigures;
  readonly ox: number;
  readonly oy: number;
  frame: number;
  fresh: boolean;
}

function itemOf(entry: TimelineEntry, ox: number, oy: number): Item {
  const d = entry.item;
  const base = { entry, t0: 0, t1: 0, drawn: 0 };
  switch (d.type) {
    case 'stroke': {
      const b = strokeBounds(d);
      return { ...base, length: strokeLength(d), bounds: [b[0] + ox, b[1] + oy, b[2] + ox, b[3] + oy], ink: null, inkScale: 1 };
    }
    case 'run': {
      const ink = new InkReveal(d.pen, pixelAt(ox, d.x), pixelAt(oy, d.y), d.width, d.height, () => d.image());
      return { ...base, length: ink.total, bounds: [ox + d.x, oy + d.y, ox + d.x + d.width, oy + d.y + d.height], ink, inkScale: 1 };
    }
    case 'lettering': {
      const ink = new InkReveal(d.pen, pixelAt(ox, d.x), pixelAt(oy, d.y), d.sprite.width, d.sprite.height, () => d.sprite);
      const [ix0, iy0, ix1, iy1] = d.ink;
      return { ...base, length: ink.total * LETTERING_INK_SCALE, bounds: [ox + d.x + ix0, oy + d.y + iy0, ox + d.x + ix1, oy + d.y + iy1], ink, inkScale: LETTERING_INK_SCALE };
    }
    case 'wash':
      return { ...base, length: 0.45 * (d.width + d.height), bounds: [ox + d.x, oy + d.y, ox + d.x + d.width, oy + d.y + d.height], ink: null, inkScale: 1 };
  }
}

export class BoardPlayer {
  readonly plate: RgbImage;
  private readonly board: RgbImage;
  private sceneIndex: number;
  private scene: SceneState | null = null;
  private changed: Rect[] = [];

  constructor(private readonly options: PlayerOptions) {
    const { plan, firstScene, endScene } = options;
    const n = plan.sceneFrames.length;
    if (!(firstScene >= 0 && firstScene < n)) throw new Error(SCENE_OUTSIDE);
    if (plan.accumulating && firstScene % SHEET_SCENES !== 0) throw new Error(SCENE_INSIDE_SHEET);
    if (!(endScene > firstScene && endScene <= n)) throw new Error(EMPTY_BOARD);
    this.plate = boardBackground(options.style, plan.canvasW, plan.canvasH);
    this.board = { width: this.plate.width, height: this.plate.height, data: this.plate.data.slice() };
    this.sceneIndex = firstScene - 1;
  }

  next(): PlayerFrame | null {
    const { plan } = this.options;
    if (this.scene === null || this.scene.frame >= this.scene.frames) {
      if (this.scene !== null) this.endScene(this.scene);
      if (this.sceneIndex + 1 >= this.options.endScene) return null;
      this.sceneIndex++;
      this.scene = this.startScene(this.sceneIndex);
    }
    const s = this.scene;
    const fps = plan.fps;
    const tau = s.frame / fps;
    let tip: [number, number] | null = null;
    for (const item of s.items) {
      if (tau <= item.t0) break;
      if (item.entry.entrance !== undefined) continue;
      const r = tau >= item.t1 ? 1 : (tau - item.t0) / (item.t1 - item.t0);
      if (r >= 1 && item.drawn >= item.length) continue;
      tip = this.drawItem(s, item, r * item.length);
    }
    const overlays: Overlay[] = [];
    for (const g of s.entrances) {
      if (g.committed || tau < g.start) continue;
      const e = g.end > g.start ? (tau - g.start) / (g.end - g.start) : 1;
      const sprite = this.spriteOf(g);
      if (sprite === null) {
        g.committed = true;
        continue;
      }
      if (e >= 1) this.commit(g);
      else {
        const p = entranceMotion(g.kind, e, g.group, sprite.x, sprite.y, sprite.image.width, sprite.image.height);
        overlays.push({ image: sprite.image, x: p.x, y: p.y, w: p.w, h: p.h, alpha: p.alpha });
      }
    }
    const T = plan.transFrames[s.index];
    const inTransition = T > 0 && s.frame >= s.frames - T;
    const transitionFrame = inTransition ? s.frame - (s.frames - T) : 0;
    const kind = plan.transKind[s.index];
    overlays.push(...s.figures.step(tau, inTransition, this.board, this.changed));
    const frame: PlayerFrame = {
      scene: s.index, frame: s.frame, board: this.board, fresh: s.fresh, changed: this.changed, overlays, tip,
      inTransition, transition: kind, transitionFrame, transitionFrames: T,
      erase: inTransition && kind === 'erase' ? (transitionFrame + 1) / T : null, motion: s.motion,
    };
    s.fresh = false;
    s.frame++;
    this.changed = [];
    return frame;
  }

  /** Draws an item up to a length; the point the pen rests on. */
  private drawItem(s: SceneState, item: Item, target: number): [number, number] | null {
    const d = item.entry.item;
    const from = item.drawn;
    item.drawn = Math.max(from, target);
    if (d.type === 'stroke') {
      const n = d.cumlen.length;
      if (n === 0) return null;
      let i = 0;
      while (i < n - 1 && d.cumlen[i + 1] < item.drawn) i++;
      if (i === n - 1) return [s.ox + d.points[2 * i], s.oy + d.points[2 * i + 1]];
      const a = d.cumlen[i];
      const b = d.cumlen[i + 1];
      const t = b > a ? Math.min(1, (item.drawn - a) / (b - a)) : 1;
      return [s.ox + d.points[2 * i] + (d.points[2 * i + 2] - d.points[2 * i]) * t, s.oy + d.points[2 * i + 1] + (d.points[2 * i + 3] - d.points[2 * i + 1]) * t];
    }
    if (item.ink !== null) {
      const distance = item.drawn / item.inkScale;
      const rect = item.ink.advance(distance, this.board);
      if (rect !== null) this.changed.push(rect);
      return item.ink.pointAt(distance);
    }
    if (d.type === 'wash') {
      const p0 = item.length > 0 ? from / item.length : 1;
      const p1 = item.length > 0 ? item.drawn / item.length : 1;
      const a = from === 0 ? -1 : Math.trunc(p0 * 255);
      const rect = revealWash(d, s.ox, s.oy, a, Math.trunc(p1 * 255), this.board);
      if (rect !== null) this.changed.push(rect);
      return [s.ox + d.x + p1 * d.width, s.oy + d.y + 0.55 * d.height];
    }
    return null;
  }

  /** A group's members drawn whole into one sprite, made once. */
  private spriteOf(g: EntranceGroup): { image: ColourImage; x: number; y: number } | null {
    if (g.sprite !== null) return g.sprite;
    const box = unionBounds(g.members.filter((m) => m.entry.item.type !== 'stroke').map((m) => m.bounds));
    if (box === null) return null;
    const x = Math.floor(box[0]);
    const y = Math.floor(box[1]);
    const w = Math.max(1, Math.ceil(box[2]) - x);
    const h = Math.max(1, Math.ceil(box[3]) - y);
    const image: ColourImage = { width: w, height: h, channels: 4, data: new Uint8Array(w * h * 4) };
    const s = this.scene!;
    for (const m of g.members) {
      const d = m.entry.item;
      if (d.type === 'run') over(image, d.image(), pixelAt(s.ox, d.x) - x, pixelAt(s.oy, d.y) - y);
      else if (d.type === 'lettering') over(image, d.sprite, pixelAt(s.ox, d.x) - x, pixelAt(s.oy, d.y) - y);
      else if (d.type === 'wash') over(image, d.image, pixelAt(s.ox, d.x) - x, pixelAt(s.oy, d.y) - y);
    }
    g.sprite = { image, x, y };
    return g.sprite;
  }

  private commit(g: EntranceGroup): void {
    if (g.committed) return;
    g.committed = true;
    const sprite = this.spriteOf(g);
    if (sprite === null) return;
    const rect = blendOnto(this.board, sprite.image, sprite.x, sprite.y);
    if (rect !== null) this.changed.push(rect);
  }

  private endScene(s: SceneState): void {
    for (const g of s.entrances) this.commit(g);
    s.figures.putBack(this.board, this.changed);
  }

  private startScene(index: number): SceneState {
    const { plan, style, rng, kit, entrance, pace } = this.options;
    const [f0, f1] = plan.sceneFrames[index];
    const frames = f1 - f0;
    const { ox, oy, pw, ph } = panelOf(plan, index);
    const elements = this.options.scenes[index] ?? [];
    const entries = layoutScene(elements, pw, ph, style, rng, kit, { entrance, entranceSeed: index });
    const items = entries.map((e) => itemOf(e, ox, oy));
    const duration = frames / plan.fps;
    const drawable = Math.max(0.5, (frames - plan.tailFrames[index]) / plan.fps);
    const slots = revealSchedule(
      items.map((it) => ({ length: it.length, group: it.entry.group, entrance: it.entry.entrance, speedMult: it.entry.speedMult })),
      { duration, panelHeight: ph, drawable, pace },
    );
    slots.forEach((slot, i) => {
      items[i].t0 = slot.t0;
      items[i].t1 = slot.t1;
    });
    const fresh = !plan.accumulating || index % SHEET_SCENES === 0 || index === this.options.firstScene;
    if (fresh) {
      this.board.data.set(this.plate.data);
      this.changed.push([0, 0, this.board.width, this.board.height]);
    }
    const groups = new Map<number, Item[]>();
    for (const it of items) {
      const list = groups.get(it.entry.group);
      if (list === undefined) groups.set(it.entry.group, [it]);
      else list.push(it);
    }
    const entrances: EntranceGroup[] = [];
    const windows: { t: number; bounds: Bounds }[] = [];
    const figures: SceneFigure[] = [];
    const reactions: ReactionWindow[] = [];
    const boxes: { group: number; bounds: Bounds }[] = [];
    for (const [group, members] of groups) {
      const head = members[0].entry;
      const end = Math.max(...members.map((m) => m.t1));
      const bounds = unionBounds(members.map((m) => m.bounds))!;
      boxes.push({ group, bounds });
      if (head.castEl !== undefined) {
        figures.push({ group, el: head.castEl, finish: end, bounds, placement: members.find((m) => m.entry.castPlacement)?.entry.castPlacement ?? null });
      } else {
        const mood = reactionMood(head.role ?? head.kind);
        if (mood !== null) reactions.push({ t: end, mood });
      }
      const kind = members[0].entry.entrance;
      if (kind !== undefined) {
        const start = Math.min(...members.map((m) => m.t0));
        entrances.push({ kind, group, start, end: start + entranceSeconds(kind, pace.key), members, sprite: null, committed: false });
      }
      if (head.castEl === undefined && EMPHASIS_KINDS.has(head.role ?? head.kind)) windows.push({ t: end, bounds });
    }
    windows.sort((a, b) => a.t - b.t);
    reactions.sort((a, b) => a.t - b.t);
    const emphasis: EmphasisWindow[] = [];
    const g = pace.glide;
    for (const w of windows) {
      if (emphasis.length > 0 && w.t < emphasis[emphasis.length - 1].t3) continue;
      emphasis.push({ t0: w.t, t1: w.t + 0.5 * g, t2: w.t + 1.3 * g, t3: w.t + 1.9 * g, bounds: w.bounds, zoom: 1.08 });
    }
    const motion: SceneMotion = { duration, emphasis, bounds: unionBounds(items.map((i) => i.bounds)) };
    const live = new SceneFigures(figures, boxes, reactions, { pw, ph, ox, oy, style, kit, plate: this.plate });
    return { index, frames, items, entrances, motion, figures: live, ox, oy, frame: 0, fresh };
  }
}

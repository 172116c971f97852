// The board player: lays each scene out with the board's generator, schedules the pen over its items and
// produces the board frame by frame as an RGB image, with what changed, the overlays, the pen tip and the
// transition state.
import { type RgbImage, boardBackground } from './boardBackground';
import { panelOf, SHEET_SCENES, type BoardPlan } from './boardPlan';
import type { DrawingStyle } from './boardStyles';
import type { Bounds, EmphasisWindow, SceneMotion } from './camera';
import { layoutScene, strokeLength, type Drawable, type EntranceKind, type LetteringKit, type PenPath, type TimelineEntry } from './elements';
import { strokeBounds } from './elements/strokes';
import { drawLine } from './image/draw';
import { type ColourImage, type GrayImage, roundHalfEven } from './image/gray';
import type { Pcg64Random } from './random';
import { entranceMotion, entranceSeconds, revealSchedule } from './schedule';
import type { Pace, TransitionName } from './paces';

export type Rect = [number, number, number, number];

export interface Overlay {
  readonly image: ColourImage;
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  readonly alpha: number;
}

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

/** A pen path's running lengths, one per point. */
function pathLengths(pen: PenPath): Float64Array {
  const n = pen.points.length >> 1;
  const out = new Float64Array(n);
  for (let i = 1; i < n; i++) {
    out[i] = out[i - 1] + Math.hypot(pen.points[2 * i] - pen.points[2 * i - 2], pen.points[2 * i + 1] - pen.points[2 * i - 1]);
  }
  return out;
}

/** Revealing an ink image along its pen path into the board. */
class InkReveal {
  private readonly lengths: Float64Array;
  private readonly mask: GrayImage;
  private readonly before: Uint8Array;
  private reached = 0;
  private markAt = 0;
  private image: ColourImage | null = null;

  constructor(
    private readonly pen: PenPath, private readonly x: number, private readonly y: number,
    private readonly w: number, private readonly h: number, private readonly picture: () => ColourImage,
  ) {
    this.lengths = pathLengths(pen);
    this.mask = { width: w, height: h, data: new Uint8Array(w * h) };
    this.before = new Uint8Array(w * h);
  }

  get total(): number {
    return this.lengths.length === 0 ? 0 : this.lengths[this.lengths.length - 1];
  }

  /** The path point at a distance along it, in board pixels. */
  pointAt(distance: number): [number, number] {
    const { points } = this.pen;
    const n = this.lengths.length;
    if (n === 0) return [this.x, this.y];
    let i = 0;
    while (i < n - 2 && this.lengths[i + 1] < distance) i++;
    if (n === 1) return [this.x + points[0], this.y + points[1]];
    const a = this.lengths[i];
    const b = this.lengths[i + 1];
    const t = b > a ? Math.min(1, Math.max(0, (distance - a) / (b - a))) : 1;
    return [this.x + points[2 * i] + (points[2 * i + 2] - points[2 * i]) * t, this.y + points[2 * i + 1] + (points[2 * i + 3] - points[2 * i + 1]) * t];
  }

  /** Stamps the path up to a distance and blends what grew onto the board; the changed rectangle, if any. */
  advance(distance: number, board: RgbImage): Rect | null {
    const target = Math.min(distance, this.total);
    if (target <= this.reached && this.markAt >= this.pen.marks.length) return null;
    const { points, paint, radii, marks } = this.pen;
    this.before.set(this.mask.data);
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    const grow = (ax: number, ay: number, bx: number, by: number, r: number): void => {
      x0 = Math.min(x0, ax - r, bx - r);
      y0 = Math.min(y0, ay - r, by - r);
      x1 = Math.max(x1, ax + r, bx + r);
      y1 = Math.max(y1, ay + r, by + r);
    };
    const n = this.lengths.length;
    for (let i = 0; i + 1 < n; i++) {
      const a = this.lengths[i];
      const b = this.lengths[i + 1];
      if (b <= this.reached || a >= target) continue;
      if (!paint[i]) continue;
      const from = Math.max(a, this.reached);
      const to = Math.min(b, target);
      const t0 = b > a ? (from - a) / (b - a) : 0;
      const t1 = b > a ? (to - a) / (b - a) : 1;
      const ax = points[2 * i] + (points[2 * i + 2] - points[2 * i]) * t0;
      const ay = points[2 * i + 1] + (points[2 * i + 3] - points[2 * i + 1]) * t0;
      const bx = points[2 * i] + (points[2 * i + 2] - points[2 * i]) * t1;
      const by = points[2 * i + 1] + (points[2 * i + 3] - points[2 * i + 1]) * t1;
      const width = 2 * Math.max(1, roundHalfEven(radii[i]));
      drawLine(this.mask, [ax, ay], [bx, by], 255, width);
      grow(ax, ay, bx, by, width);
    }
    this.reached = Math.max(this.reached, target);
    const reachedPoint = this.pointIndexAt(this.reached);
    while (this.markAt < marks.length && marks[this.markAt].at <= reachedPoint) {
      const m = marks[this.markAt++];
      for (let yy = 0; yy < m.height; yy++) {
        const my = m.y + yy;
        if (my < 0 || my >= this.h) continue;
        for (let xx = 0; xx < m.width; xx++) {
          const mx = m.x + xx;
          if (mx < 0 || mx >= this.w) continue;
          const v = m.mask[yy * m.width + xx];
          const at = my * this.w + mx;
          if (v > this.mask.data[at]) this.mask.data[at] = v;
        }
      }
      grow(m.x, m.y, m.x + m.width, m.y + m.height, 0);
    }
    if (x1 < x0) return null;
    const rx0 = Math.max(0, Math.floor(x0));
    const ry0 = Math.max(0, Math.floor(y0));
    const rx1 = Math.min(this.w, Math.ceil(x1) + 1);
    const ry1 = Math.min(this.h, Math.ceil(y1) + 1);
    if (rx1 <= rx0 || ry1 <= ry0) return null;
    this.image ??= this.picture();
    const img = this.image;
    const mask = this.mask.data;
    const before = this.before;
    const bw = board.width;
    const bh = board.height;
    const data = board.data;
    for (let yy = ry0; yy < ry1; yy++) {
      const by = this.y + yy;
      if (by < 0 || by >= bh) continue;
      for (let xx = rx0; xx < rx1; xx++) {
        const i = yy * this.w + xx;
        if (mask[i] <= before[i]) continue;
        const bx = this.x + xx;
        if (bx < 0 || bx >= bw) continue;
        const s = i * 4;
        const alpha = Math.trunc((img.data[s + 3] * mask[i]) / 255);
        if (alpha === 0) continue;
        const d = (by * bw + bx) * 3;
        for (let c = 0; c < 3; c++) {
          const v = data[d + c] * (255 - alpha) + img.data[s + c] * alpha + 128;
          data[d + c] = (v + (v >> 8)) >> 8;
        }
      }
    }
    return [this.x + rx0, this.y + ry0, this.x + rx1, this.y + ry1];
  }

  private pointIndexAt(distance: number): number {
    let i = 0;
    while (i + 1 < this.lengths.length && this.lengths[i + 1] <= distance) i++;
    return distance >= this.total ? this.lengths.length : i;
  }
}

/** The board pixel an image placed at a panel position starts on. */
const pixelAt = (origin: number, position: number): number => Math.floor(origin + position);

/** Laying a wash on the board in its ramp's order. */
function revealWash(wash: Extract<Drawable, { type: 'wash' }>, ox: number, oy: number, from: number, to: number, board: RgbImage): Rect | null {
  if (to <= from) return null;
  const { width: w, height: h, image, ramp } = wash;
  const x = pixelAt(ox, wash.x);
  const y = pixelAt(oy, wash.y);
  const data = board.data;
  let any = false;
  for (let yy = 0; yy < h; yy++) {
    const by = y + yy;
    if (by < 0 || by >= board.height) continue;
    for (let xx = 0; xx < w; xx++) {
      const i = yy * w + xx;
      const r = ramp[i];
      if (r <= from || r > to) continue;
      const bx = x + xx;
      if (bx < 0 || bx >= board.width) continue;
      const a = image.data[4 * i + 3] / 255;
      if (a === 0) continue;
      any = true;
      const d = (by * board.width + bx) * 3;
      for (let c = 0; c < 3; c++) {
        const cw = image.data[4 * i + c];
        const cb = data[d + c];
        data[d + c] = Math.round(wash.mode === 'multiply' ? cb * (1 - a * (1 - cw / 255)) : cb + (cw - cb) * a);
      }
    }
  }
  return any ? [Math.max(0, x), Math.max(0, y), Math.min(board.width, x + w), Math.min(board.height, y + h)] : null;
}

/** A straight-alpha RGBA image over the board at an offset, with the board's exact rounding. */
function blendOnto(board: RgbImage, image: ColourImage, x: number, y: number): Rect | null {
  const data = board.data;
  for (let yy = 0; yy < image.height; yy++) {
    const by = y + yy;
    if (by < 0 || by >= board.height) continue;
    for (let xx = 0; xx < image.width; xx++) {
      const bx = x + xx;
      if (bx < 0 || bx >= board.width) continue;
      const s = (yy * image.width + xx) * 4;
      const alpha = image.data[s + 3];
      if (alpha === 0) continue;
      const d = (by * board.width + bx) * 3;
      for (let c = 0; c < 3; c++) {
        const v = data[d + c] * (255 - alpha) + image.data[s + c] * alpha + 128;
        data[d + c] = (v + (v >> 8)) >> 8;
      }
    }
  }
  const r: Rect = [Math.max(0, x), Math.max(0, y), Math.min(board.width, x + image.width), Math.min(board.height, y + image.height)];
  return r[2] > r[0] && r[3] > r[1] ? r : null;
}

/** Straight-alpha "over" of one RGBA image into another at an offset. */
function over(dst: ColourImage, src: ColourImage, x: number, y: number): void {
  for (let yy = 0; yy < src.height; yy++) {
    const dy = y + yy;
    if (dy < 0 || dy >= dst.height) continue;
    for (let xx = 0; xx < src.width; xx++) {
      const dx = x + xx;
      if (dx < 0 || dx >= dst.width) continue;
      const s = (yy * src.width + xx) * 4;
      const sa = src.data[s + 3] / 255;
      if (sa === 0) continue;
      const d = (dy * dst.width + dx) * 4;
      const da = dst.data[d + 3] / 255;
      const oa = sa + da * (1 - sa);
      for (let c = 0; c < 3; c++) dst.data[d + c] = Math.round((src.data[s + c] * sa + dst.data[d + c] * da * (1 - sa)) / oa);
      dst.data[d + 3] = Math.round(oa * 255);
    }
  }
}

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

const union = (boxes: readonly Bounds[]): Bounds | null => {
  if (boxes.length === 0) return null;
  let [x0, y0, x1, y1] = boxes[0];
  for (const b of boxes) {
    x0 = Math.min(x0, b[0]);
    y0 = Math.min(y0, b[1]);
    x1 = Math.max(x1, b[2]);
    y1 = Math.max(y1, b[3]);
  }
  return [x0, y0, x1, y1];
};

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
    const box = union(g.members.filter((m) => m.entry.item.type !== 'stroke').map((m) => m.bounds));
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
    for (const [group, members] of groups) {
      const kind = members[0].entry.entrance;
      if (kind !== undefined) {
        const start = Math.min(...members.map((m) => m.t0));
        entrances.push({ kind, group, start, end: start + entranceSeconds(kind, pace.key), members, sprite: null, committed: false });
      }
      const head = members[0].entry;
      if (head.castEl === undefined && EMPHASIS_KINDS.has(head.role ?? head.kind)) {
        windows.push({ t: Math.max(...members.map((m) => m.t1)), bounds: union(members.map((m) => m.bounds))! });
      }
    }
    windows.sort((a, b) => a.t - b.t);
    const emphasis: EmphasisWindow[] = [];
    const g = pace.glide;
    for (const w of windows) {
      if (emphasis.length > 0 && w.t < emphasis[emphasis.length - 1].t3) continue;
      emphasis.push({ t0: w.t, t1: w.t + 0.5 * g, t2: w.t + 1.3 * g, t3: w.t + 1.9 * g, bounds: w.bounds, zoom: 1.08 });
    }
    const motion: SceneMotion = { duration, emphasis, bounds: union(items.map((i) => i.bounds)) };
    return { index, frames, items, entrances, motion, ox, oy, frame: 0, fresh };
  }
}

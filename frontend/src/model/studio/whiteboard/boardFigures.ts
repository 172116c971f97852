// Cast figures alive once drawn: they breathe, blink, react to what is drawn after them, and when their pose
// sways and nothing much lies over them, they are lifted off the board and redrawn at the sway's phase.
// Every variant is laid out again with a generator seeded from the figure's placement and kept for the scene.
import { pyFormatFixed, pyReprFloat } from '../../py';
import { type RgbImage } from './boardBackground';
import { InkReveal, type Overlay, pixelAt, type Rect, revealWash } from './boardInk';
import { type DrawingStyle } from './boardStyles';
import { type Bounds, unionBounds } from './camera';
import { poseSways, readCastName, withMood } from './cast';
import { crc32 } from './crc32';
import { drawableBounds, type Element, layoutFigure, type LetteringKit, type Placement } from './elements';
import { given, num } from './elements/strokes';
import { type ColourImage } from './image/gray';
import { dilate } from './image/regions';
import { drawingName } from './library';
import { Pcg64Random } from './random';

export type Mood = 'surprised' | 'happy' | 'thinking';

const REACTIONS: Readonly<Record<string, Mood>> = {
  stat: 'surprised', chart: 'surprised',
  bubble: 'happy', speech: 'happy', sign: 'happy', quote: 'happy',
  thought: 'thinking', think: 'thinking', cloud: 'thinking',
};

/** The mood a figure shows after a group of this role (or kind) is drawn, if any. */
export const reactionMood = (roleOrKind: string): Mood | null => (Object.hasOwn(REACTIONS, roleOrKind) ? REACTIONS[roleOrKind] : null);

/** A reaction: from the moment its group is finished, for a second. */
export interface ReactionWindow {
  readonly t: number;
  readonly mood: Mood;
}

export const REACTION_SECONDS = 1;
const BLINK_FIRST = 1.1;
const BLINK_STAGGER = 0.37;
const BLINK_EVERY = 3.6;
const BLINK_SECONDS = 0.1;
const BREATH_DEPTH = 0.012;
const BREATH_SECONDS = 3.4;
const PHASES = 8;
/** Other drawings over this share of a figure's bounds keep it from being lifted. */
export const LIFT_COVER = 0.1;
/** Sprite alpha above this marks the figure's own pixels. */
const LIFT_ALPHA = 6;

/** Whether a figure's eyes are closed `a` seconds after it was finished. */
export function blinking(group: number, a: number): boolean {
  const first = BLINK_FIRST + (group % 7) * BLINK_STAGGER;
  return a >= first && (a - first) % BLINK_EVERY < BLINK_SECONDS;
}

/** The breathing scale `a` seconds after the figure was finished. */
export const breathScale = (a: number): number => 1 + BREATH_DEPTH * (0.5 - 0.5 * Math.cos((2 * Math.PI * a) / BREATH_SECONDS));

const PERIODS: Readonly<Record<string, number>> = { wave: 1, talk: 1.5, run: 0.7, walk: 1.1, jump: 0.9, clap: 0.6, cheer: 1.2, type: 0.8 };

/** The seconds of one sway of a pose. */
export const swayPeriod = (pose: string): number => (Object.hasOwn(PERIODS, pose) ? PERIODS[pose] : 2.4);

/** The sway phase k / 8 shown `a` seconds after the figure was finished. */
export const swayPhase = (a: number, period: number): number => (Math.trunc((a / period) * PHASES) % PHASES) / PHASES;

/** The mood of the first reaction window holding τ that opens no earlier than the figure's finish. */
export function reactionAt(windows: readonly ReactionWindow[], finish: number, tau: number): Mood | null {
  for (const w of windows) if (w.t >= finish - 0.000001 && tau >= w.t && tau < w.t + REACTION_SECONDS) return w.mood;
  return null;
}

/** The share of a box's area that the union of other boxes covers. */
export function coveredShare(own: Bounds, others: readonly Bounds[]): number {
  const x0 = Math.floor(own[0]);
  const y0 = Math.floor(own[1]);
  const w = Math.ceil(own[2]) - x0;
  const h = Math.ceil(own[3]) - y0;
  if (w <= 0 || h <= 0) return 0;
  const cover = new Uint8Array(w * h);
  for (const b of others) {
    const bx0 = Math.max(0, Math.floor(b[0]) - x0);
    const by0 = Math.max(0, Math.floor(b[1]) - y0);
    const bx1 = Math.min(w, Math.ceil(b[2]) - x0);
    const by1 = Math.min(h, Math.ceil(b[3]) - y0);
    for (let y = by0; y < by1; y++) cover.fill(1, y * w + bx0, y * w + Math.max(bx0, bx1));
  }
  let n = 0;
  for (let i = 0; i < cover.length; i++) n += cover[i];
  return n / (w * h);
}

/** The generator seed of a figure's variants: CRC-32 of "name|x|y|w|h" as its element places it. */
export function variantSeed(el: Element): number {
  const h = given(el, 'h') ? pyReprFloat(num(el, 'h', 0)) : 'None';
  const text = [String(el.name), pyFormatFixed(num(el, 'x', 0.55), 4), pyFormatFixed(num(el, 'y', 0.25), 4), pyFormatFixed(num(el, 'w', 0.2), 4), h].join('|');
  return crc32(text);
}

/** A figure variant as an image over the board, in canvas pixels. */
export interface FigureSprite {
  readonly image: ColourImage;
  readonly x: number;
  readonly y: number;
}

/** One figure of the scene, as the player found it after layout. */
export interface SceneFigure {
  readonly group: number;
  readonly el: Element;
  /** When its last item is drawn, in seconds from the scene's start. */
  readonly finish: number;
  readonly bounds: Bounds;
  readonly placement: Placement | null;
}

interface Lift {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  readonly mask: Uint8Array;
  /** The board's pixels under the mask when it was lifted. */
  readonly saved: Uint8Array;
  down: boolean;
}

interface Live extends SceneFigure {
  readonly name: string;
  readonly moving: boolean;
  readonly period: number;
  readonly sprites: Map<string, FigureSprite | null>;
  lift: Lift | null;
}

export interface FiguresContext {
  /** The panel's size and origin on the canvas. */
  readonly pw: number;
  readonly ph: number;
  readonly ox: number;
  readonly oy: number;
  readonly style: DrawingStyle;
  readonly kit: LetteringKit;
  /** The clean background of the whole canvas. */
  readonly plate: RgbImage;
}

/** The figures of one scene: their overlays frame by frame, and the moving ones lifted off the board. */
export class SceneFigures {
  private readonly figures: Live[];

  constructor(figures: readonly SceneFigure[], others: readonly { group: number; bounds: Bounds }[], private readonly reactions: readonly ReactionWindow[], private readonly c: FiguresContext) {
    this.figures = figures.map((f) => {
      const name = drawingName(f.el.name);
      const pose = readCastName(name)?.[1] ?? 'stand';
      const covered = coveredShare(f.bounds, others.filter((o) => o.group !== f.group).map((o) => o.bounds));
      // A figure whose placement is unknown cannot be redrawn in place: it stays still.
      const moving = f.placement !== null && poseSways(pose) && covered < LIFT_COVER;
      return { ...f, name, moving, period: swayPeriod(pose), sprites: new Map(), lift: null };
    });
  }

  /** The overlays at τ; lifts moving figures once they are finished, and puts them back in a transition. */
  step(tau: number, inTransition: boolean, board: RgbImage, changed: Rect[]): Overlay[] {
    if (inTransition) {
      this.putBack(board, changed);
      return [];
    }
    const out: Overlay[] = [];
    for (const f of this.figures) {
      const a = tau - f.finish;
      if (a < 0) continue;
      const closed = blinking(f.group, a);
      let sprite: FigureSprite | null;
      if (f.moving) {
        if (f.lift === null) this.lift(f, board, changed);
        sprite = this.sprite(f, closed, null, swayPhase(a, f.period));
      } else {
        const mood = closed ? null : reactionAt(this.reactions, f.finish, tau);
        sprite = this.sprite(f, closed, mood, 0);
      }
      if (sprite === null) continue;
      const s = breathScale(a);
      const { width: iw, height: ih } = sprite.image;
      const w = iw * s;
      const h = ih * s;
      out.push({ image: sprite.image, x: sprite.x + iw / 2 - w / 2, y: sprite.y + ih - h, w, h, alpha: 1 });
    }
    return out;
  }

  /** Moving figures back onto the board where nothing else was drawn over their place meanwhile. */
  putBack(board: RgbImage, changed: Rect[]): void {
    const plate = this.c.plate.data;
    const data = board.data;
    for (const f of this.figures) {
      const l = f.lift;
      if (l === null || l.down) continue;
      l.down = true;
      this.eachMasked(l, board, (i, d) => {
        if (data[d] === plate[d] && data[d + 1] === plate[d + 1] && data[d + 2] === plate[d + 2]) {
          data[d] = l.saved[3 * i];
          data[d + 1] = l.saved[3 * i + 1];
          data[d + 2] = l.saved[3 * i + 2];
        }
      });
      changed.push([l.x, l.y, l.x + l.w, l.y + l.h]);
    }
  }

  /** The figure's own pixels (its base sprite's alpha above 6, grown by one pixel) restored from the clean board. */
  private lift(f: Live, board: RgbImage, changed: Rect[]): void {
    const base = this.sprite(f, false, null, 0);
    if (base === null) return;
    const { width: w, height: h, data: rgba } = base.image;
    const alpha = { width: w, height: h, data: new Uint8Array(w * h) };
    for (let i = 0; i < w * h; i++) alpha.data[i] = rgba[4 * i + 3] > LIFT_ALPHA ? 255 : 0;
    // The dilation needs a pixel of room on every side.
    const padded = { width: w + 2, height: h + 2, data: new Uint8Array((w + 2) * (h + 2)) };
    for (let y = 0; y < h; y++) padded.data.set(alpha.data.subarray(y * w, (y + 1) * w), (y + 1) * (w + 2) + 1);
    const mask = dilate(padded, 3).data;
    const lift: Lift = { x: base.x - 1, y: base.y - 1, w: w + 2, h: h + 2, mask, saved: new Uint8Array(mask.length * 3), down: false };
    const plate = this.c.plate.data;
    const data = board.data;
    this.eachMasked(lift, board, (i, d) => {
      lift.saved[3 * i] = data[d];
      lift.saved[3 * i + 1] = data[d + 1];
      lift.saved[3 * i + 2] = data[d + 2];
      data[d] = plate[d];
      data[d + 1] = plate[d + 1];
      data[d + 2] = plate[d + 2];
    });
    f.lift = lift;
    changed.push([lift.x, lift.y, lift.x + lift.w, lift.y + lift.h]);
  }

  private eachMasked(l: Lift, board: RgbImage, visit: (i: number, d: number) => void): void {
    for (let yy = 0; yy < l.h; yy++) {
      const by = l.y + yy;
      if (by < 0 || by >= board.height) continue;
      for (let xx = 0; xx < l.w; xx++) {
        const bx = l.x + xx;
        const i = yy * l.w + xx;
        if (bx < 0 || bx >= board.width || l.mask[i] === 0) continue;
        visit(i, (by * board.width + bx) * 3);
      }
    }
  }

  /** A variant drawn once for the scene: laid out again and rendered against the clean board. */
  private sprite(f: Live, closed: boolean, mood: Mood | null, phase: number): FigureSprite | null {
    const key = `${closed ? 'closed' : 'open'}|${mood ?? ''}|${phase}`;
    const hit = f.sprites.get(key);
    if (hit !== undefined) return hit;
    const { pw, ph, style, kit } = this.c;
    const el = mood === null ? f.el : { ...f.el, name: withMood(f.name, mood) };
    const rng = Pcg64Random.seeded(variantSeed(f.el));
    const drawables = layoutFigure(el, pw, ph, style, rng, kit, f.group, { eyes: closed ? 'closed' : 'open', phase, ...(f.placement ? { placement: f.placement } : {}) });
    const sprite = this.render(drawables);
    f.sprites.set(key, sprite);
    return sprite;
  }

  /** Drawables finished on a crop of the clean board; the sprite is what differs from it. */
  private render(drawables: ReturnType<typeof layoutFigure>): FigureSprite | null {
    const { ox, oy, plate } = this.c;
    const box = unionBounds(drawables.filter((d) => d.type !== 'stroke').map(drawableBounds));
    if (box === null) return null;
    const [x0, y0, x1, y1] = box;
    if (!(x1 > x0 && y1 > y0)) return null;
    const cx = Math.max(0, Math.floor(ox + x0) - 2);
    const cy = Math.max(0, Math.floor(oy + y0) - 2);
    const cw = Math.min(plate.width, Math.ceil(ox + x1) + 2) - cx;
    const chh = Math.min(plate.height, Math.ceil(oy + y1) + 2) - cy;
    if (cw <= 0 || chh <= 0) return null;
    const clean = new Uint8Array(cw * chh * 3);
    for (let y = 0; y < chh; y++) clean.set(plate.data.subarray(((cy + y) * plate.width + cx) * 3, ((cy + y) * plate.width + cx + cw) * 3), y * cw * 3);
    const crop: RgbImage = { width: cw, height: chh, data: clean.slice() };
    for (const d of drawables) {
      if (d.type === 'run') new InkReveal(d.pen, pixelAt(ox, d.x) - cx, pixelAt(oy, d.y) - cy, d.width, d.height, () => d.image()).advance(Infinity, crop);
      else if (d.type === 'lettering') new InkReveal(d.pen, pixelAt(ox, d.x) - cx, pixelAt(oy, d.y) - cy, d.sprite.width, d.sprite.height, () => d.sprite).advance(Infinity, crop);
      else if (d.type === 'wash') revealWash(d, ox - cx, oy - cy, -1, 255, crop);
    }
    let sx0 = cw;
    let sy0 = chh;
    let sx1 = -1;
    let sy1 = -1;
    const alpha = new Uint8Array(cw * chh);
    for (let i = 0, p = 0; i < alpha.length; i++, p += 3) {
      const diff = Math.max(Math.abs(crop.data[p] - clean[p]), Math.abs(crop.data[p + 1] - clean[p + 1]), Math.abs(crop.data[p + 2] - clean[p + 2]));
      if (diff === 0) continue;
      alpha[i] = Math.min(255, 4 * diff);
      const x = i % cw;
      const y = (i - x) / cw;
      if (x < sx0) sx0 = x;
      if (x > sx1) sx1 = x;
      if (y < sy0) sy0 = y;
      if (y > sy1) sy1 = y;
    }
    if (sx1 < 0) return null;
    const w = sx1 - sx0 + 1;
    const h = sy1 - sy0 + 1;
    const data = new Uint8Array(w * h * 4);
    for (let y = 0; y < h; y++) {
      for (let x = 0; x < w; x++) {
        const s = (sy0 + y) * cw + sx0 + x;
        const o = (y * w + x) * 4;
        data[o] = crop.data[3 * s];
        data[o + 1] = crop.data[3 * s + 1];
        data[o + 2] = crop.data[3 * s + 2];
        data[o + 3] = alpha[s];
      }
    }
    return { image: { width: w, height: h, channels: 4, data }, x: cx + sx0, y: cy + sy0 };
  }
}

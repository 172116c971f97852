// Stickman props: where a free prop stands in the frame, which figure takes which prop and in what
// slot, where a slot puts it on the current pose, its colour, and the local paper colour behind it.
import { pyRound, pyRoundTo } from '../../py';
import type { PosePoint, PixelPose } from './figure';
import type { IconDrawing } from './iconProps';
import type { Palette, Rgb } from './looks';
import { BLACK, type Colour, type Point, WHITE, luma, mix } from './operations';
import type { Prop, Scene } from './scene';
import { SITUATIONS } from './staging';

export const SKY_PROPS = new Set(['cloud', 'sun', 'moon', 'star']);

const HANDS_BUSY: [string[], string[]][] = [
  [['pray', 'dua', 'clap', 'hug', 'crawl', 'pushup', 'catch_breath', 'cower', 'cry', 'laugh', 'shiver', 'pull', 'sit_floor', 'block', 'jumping_jacks', 'carry_on_head', 'fly'], ['r_hand', 'l_hand', 'hands']],
  [['handshake', 'high_five', 'fist_bump', 'knock', 'write_board'], ['l_hand', 'hands']],
  [['salute', 'look_up'], ['r_hand', 'hands']],
];

/** The hand slots an action takes. */
export function busySlots(action: string): string[] {
  return HANDS_BUSY.find(([actions]) => actions.includes(action))?.[1] ?? [];
}

export const FAMILY_HUES: Record<string, number> = { nature: 104, furniture: 24, tech: 202, object: 44, vehicle: 214 };

const NAMED_SIZES: Record<string, number> = { phone: 0.1, coffee: 0.1, book: 0.17, box: 0.26, laptop: 0.13 };
const HAND_SLOTS = new Set(['r_hand', 'l_hand', 'hands']);

/** A prop's height as a share of the figure's when it is at a figure. */
export function propSize(name: string, slot: string, humanScale: number): number {
  if (Object.hasOwn(NAMED_SIZES, name)) return NAMED_SIZES[name];
  if (humanScale > 0.3) return humanScale;
  return Math.min(slot === 'head_top' || HAND_SLOTS.has(slot) ? 0.22 : 0.16, Math.max(0.12, 0.6 * humanScale));
}

// ---- free props

export interface PlaceOptions {
  width: number;
  height: number;
  offset: Point;
  groundY: number;
  subjectScale: number;
  ceiling: number;
  bands: readonly (readonly [number, number])[];
  maySkip: boolean;
  subjectBand: readonly [number, number];
  /** [x, head centre y, head radius] as fractions of the frame (radius of its height). */
  subjectHead: readonly [number, number, number];
  drawing: IconDrawing | null;
}

export interface PlacedProp {
  base: Point;
  height: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** How much of [c − h, c + h] the bands cover, summed. */
export function bandCover(c: number, h: number, bands: readonly (readonly [number, number])[]): number {
  let sum = 0;
  for (const [a, b] of bands) sum += Math.max(0, Math.min(c + h, b) - Math.max(c - h, a));
  return pyRoundTo(sum, 6);
}

export function placeProp(prop: Prop, o: PlaceOptions): PlacedProp | null {
  const drawing = o.drawing;
  const rest = drawing?.rest ?? 'ground';
  const subject = o.subjectScale > 0;
  const sky = SKY_PROPS.has(prop.name);
  let d = prop.scale;
  if (drawing && subject) d = clamp(d, 0.55 * drawing.human_scale * o.subjectScale, 1.8 * drawing.human_scale * o.subjectScale);

  let y = o.groundY;
  if (sky) y = prop.y;
  else if (subject && rest === 'held') y = Math.max(d + 0.03, o.groundY - 0.52 * o.subjectScale + d / 2);
  else if (subject && rest === 'wall') y = Math.max(d + 0.03, o.groundY - 0.88 * o.subjectScale + d / 2);
  else if (subject && rest === 'float') y = Math.max(d + 0.03, o.groundY - 1.08 * o.subjectScale);
  if (o.ceiling > 0 && (sky || rest !== 'ground')) y = Math.max(y, o.ceiling + d);

  const h = (0.5 * d * (drawing?.aspect ?? 1) * o.height) / o.width;
  let x = prop.x;
  const onGround = rest === 'ground' && !sky;
  if (onGround && o.bands.length > 0) {
    const candidates = [x, h, 1 - h, ...o.bands.flatMap(([a, b]) => [a - h - 0.02, b + h + 0.02])].filter((c, i) => i === 0 || (c >= h && c <= 1 - h));
    let best = candidates[0];
    let bestCover = bandCover(best, h, o.bands);
    for (const c of candidates.slice(1)) {
      const cover = bandCover(c, h, o.bands);
      // of equally covered places the nearer wins; one as near as an earlier one (within rounding) keeps the earlier
      if (cover < bestCover || (cover === bestCover && Math.abs(c - prop.x) < Math.abs(best - prop.x) - 1e-9)) [best, bestCover] = [c, cover];
    }
    if (drawing?.behind && o.maySkip && bestCover > 0.5 * h) return null;
    x = best;
  } else if (drawing && rest !== 'held') {
    const [a, b] = o.subjectBand;
    if (x + h > a && x - h < b) {
      const sides = [a - (h + 0.02), b + (h + 0.02)].sort((p, q) => Math.abs(p - x) - Math.abs(q - x));
      const fit = sides.find((c) => c >= h && c <= 1 - h);
      if (fit !== undefined) x = fit;
    }
  }

  if (rest === 'float' && subject && !sky) {
    const [hx, hy, hr] = o.subjectHead;
    const top = Math.max(o.ceiling, 0.03);
    const rw = (hr * o.height) / o.width;
    const bottom = hy - 1.3 * hr - 0.015;
    if (bottom - d >= top) {
      y = bottom;
      x = clamp(clamp(x, hx - 0.6 * rw, hx + 0.6 * rw), h + 0.01, 1 - h - 0.01);
    } else {
      y = Math.max(hy + d / 2, top + d);
      const own = x >= hx ? 1 : -1;
      const at = (side: number) => hx + side * (rw + h + 0.015);
      const fits = (c: number) => c - h >= 0.005 && c + h <= 0.995;
      if (fits(at(own))) x = at(own);
      else if (fits(at(-own))) x = at(-own);
      else {
        const side = hx >= 0.5 ? -1 : 1;
        x = clamp(at(side), h + 0.005, 1 - h - 0.005);
      }
    }
  }
  if (!onGround && 2 * h < 0.96) x = clamp(x, h + 0.01, 1 - h - 0.01);
  return { base: [o.offset[0] + x * o.width, o.offset[1] + y * o.height], height: Math.max(2, d * o.height) };
}

// ---- props at figures

export interface AttachOptions {
  drawing: (name: string) => IconDrawing | null;
  travels: (action: string) => boolean;
  /** The background has a ground and is not a room. */
  outdoorGround: boolean;
}

const upperMedian = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

export function attachProps(scene: Scene, options: AttachOptions): Scene {
  const ids: string[] = [];
  for (const beat of scene.characters) if (!ids.includes(beat.character_id)) ids.push(beat.character_id);
  const people = ids.map((id) => {
    const beats = scene.characters.filter((b) => b.character_id === id);
    const busy = new Set<string>();
    for (const beat of beats) {
      for (const slot of busySlots(beat.action)) busy.add(slot);
      for (const [, slot] of SITUATIONS[beat.situation]?.props ?? []) if (HAND_SLOTS.has(slot)) busy.add(slot);
    }
    return {
      id,
      x: upperMedian(beats.map((b) => b.x)),
      lying: beats.some((b) => b.situation === 'sleep' || b.situation === 'lie_down' || b.action === 'lie_down'),
      inBed: beats.some((b) => b.situation === 'sleep' || b.situation === 'lie_down'),
      atDesk: beats.every((b) => b.situation === 'sit_at_desk'),
      onHead: beats.some((b) => b.action === 'carry_on_head'),
      headTaken: false,
      travels: beats.some((b) => options.travels(b.action)),
      busy,
    };
  });
  const props: Prop[] = scene.props.map((p) => ({ ...p }));
  for (const prop of props) {
    if (prop.attach || people.length === 0) continue;
    const drawing = options.drawing(prop.name);
    if (!drawing || SKY_PROPS.has(prop.name)) continue;
    const mapLike = drawing.family === 'object' || prop.name.split('_').includes('map');
    if (!(drawing.rest === 'held' || (drawing.rest === 'wall' && drawing.human_scale <= 0.42 && mapLike && options.outdoorGround))) continue;
    let owner = people[0];
    for (const person of people) if (Math.abs(person.x - prop.x) < Math.abs(owner.x - prop.x)) owner = person;
    let slot = '';
    if (owner.lying && owner.inBed) slot = 'beside_bed';
    else if (owner.lying) slot = 'beside';
    else if (owner.atDesk) slot = 'desk_top';
    else if (owner.onHead && !owner.headTaken) {
      slot = 'head_top';
      owner.headTaken = true;
    } else if (!owner.busy.has('r_hand')) slot = 'r_hand';
    else if (!owner.busy.has('l_hand')) slot = 'l_hand';
    else if (!owner.travels) slot = 'beside';
    if (!slot) continue;
    if (slot === 'r_hand' || slot === 'l_hand') owner.busy.add(slot);
    Object.assign(prop, { attach: slot, owner: owner.id, carried: true });
  }
  for (const person of people) {
    if (person.onHead && !props.some((p) => p.owner === person.id && p.attach === 'head_top')) {
      props.push({ name: 'box', x: person.x, y: 0.5, scale: 0.2, attach: 'head_top', owner: person.id, carried: true });
    }
  }
  return { ...scene, props };
}

export interface SlotOptions {
  pose: PixelPose;
  feetY: number;
  floorY: number;
  height: number;
  facing: 1 | -1;
  frameWidth: number;
  restPose?: PixelPose | null;
  headRadius: number;
  slotIndex: number;
  drawing: IconDrawing | null;
  /** The drawings of the desk and the bed, for their widths. */
  deskDrawing?: IconDrawing | null;
  bedDrawing?: IconDrawing | null;
}

export interface SlotPlace {
  base: Point;
  height: number;
  mirror: boolean;
}

const HIPS = 3;
const HEAD = 0;
const L_HAND = 6;
const R_HAND = 9;

export function placeInSlot(prop: Prop, o: SlotOptions): SlotPlace | null {
  const H = o.height;
  const f = o.facing;
  const hips: PosePoint = (o.restPose ?? o.pose)[HIPS];
  const head = o.pose[HEAD];
  const R = o.headRadius;
  const scale = o.drawing?.human_scale ?? 0.2;
  const aspect = o.drawing?.aspect ?? 1;
  const size = propSize(prop.name, prop.attach, scale);
  const deskAt = () => {
    const r = clamp((o.feetY - hips[1] + 0.08 * H) / 0.62, 0.3 * H, 0.8 * H);
    const width = r * (o.deskDrawing?.aspect ?? (prop.attach === 'desk' ? o.drawing?.aspect : undefined) ?? 1.4);
    let c = hips[0] + 0.28 * H * f;
    if (f > 0) c = Math.max(hips[0] + 0.12 * H, Math.min(c, o.frameWidth * 0.98 - width / 2));
    else c = Math.min(hips[0] - 0.12 * H, Math.max(c, o.frameWidth * 0.02 + width / 2));
    return { r, c, width };
  };
  switch (prop.attach) {
    case 'seat':
      return { base: [hips[0] + 0.05 * H * f, o.feetY], height: clamp((o.feetY - hips[1]) / 0.46, 0.3 * H, 0.75 * H), mirror: f < 0 };
    case 'bed':
      return { base: [hips[0] + 0.1 * H * f, o.floorY], height: scale * H, mirror: f < 0 };
    case 'desk': {
      const { r, c } = deskAt();
      return { base: [c, o.feetY], height: r, mirror: false };
    }
    case 'desk_top': {
      const { r, c, width } = deskAt();
      if (prop.carried) {
        return { base: [c + f * Math.min(0.4 * width, (0.15 + 0.11 * o.slotIndex) * H), o.feetY - 0.62 * r], height: size * H, mirror: false };
      }
      const own = Object.hasOwn(NAMED_SIZES, prop.name) ? NAMED_SIZES[prop.name] : scale;
      return { base: [c, o.feetY - 0.62 * r], height: own * H, mirror: false };
    }
    case 'head_top':
      return { base: [head[0], head[1] - 0.98 * R], height: size * H, mirror: false };
    case 'beside':
    case 'beside_bed': {
      const lean = Math.sign(head[0] - hips[0]) || f;
      const x = prop.attach === 'beside'
        ? head[0] + lean * (R + 0.12 * H)
        : hips[0] + 0.1 * H * f + lean * ((o.bedDrawing ? o.bedDrawing.human_scale * o.bedDrawing.aspect * H : 0.9 * H) / 2 + 0.08 * H);
      return { base: [x, o.floorY], height: Math.max(0.12, size) * H, mirror: false };
    }
    case 'r_hand':
    case 'l_hand':
    case 'hands': {
      const height = size * H;
      let x: number;
      let y: number;
      if (prop.attach === 'hands') {
        x = (o.pose[L_HAND][0] + o.pose[R_HAND][0]) / 2;
        y = (o.pose[L_HAND][1] + o.pose[R_HAND][1]) / 2 + 0.33 * height;
      } else {
        const hand = o.pose[prop.attach === 'r_hand' ? R_HAND : L_HAND];
        [x, y] = [hand[0], hand[1] + height / 2];
      }
      const half = (height * aspect) / 2;
      if (height > 0.11 * H && Math.abs(x - head[0]) < half + 0.85 * R && y > head[1] - R && y - height < head[1] + R) y = head[1] + 1.12 * R + height;
      return { base: [x, y], height, mirror: false };
    }
    default:
      return null;
  }
}

// ---- colours

function rgbToHls(r: number, g: number, b: number): [number, number, number] {
  const hi = Math.max(r, g, b);
  const lo = Math.min(r, g, b);
  const l = (hi + lo) / 2;
  if (hi === lo) return [0, l, 0];
  const s = l <= 0.5 ? (hi - lo) / (hi + lo) : (hi - lo) / (2 - hi - lo);
  const rc = (hi - r) / (hi - lo);
  const gc = (hi - g) / (hi - lo);
  const bc = (hi - b) / (hi - lo);
  let h = r === hi ? bc - gc : g === hi ? 2 + rc - bc : 4 + gc - rc;
  h = (((h / 6) % 1) + 1) % 1;
  return [h, l, s];
}

function hlsToRgb(h: number, l: number, s: number): [number, number, number] {
  if (s === 0) return [l, l, l];
  const m2 = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const m1 = 2 * l - m2;
  const v = (hue: number) => {
    hue = ((hue % 1) + 1) % 1;
    if (hue < 1 / 6) return m1 + (m2 - m1) * hue * 6;
    if (hue < 0.5) return m2;
    if (hue < 2 / 3) return m1 + (m2 - m1) * (2 / 3 - hue) * 6;
    return m1;
  };
  return [v(h + 1 / 3), v(h), v(h - 1 / 3)];
}

/** A prop's colour from its drawing's family (object without a drawing). */
export function propColour(palette: Palette, drawing: IconDrawing | null): Rgb {
  if (palette.characters.length === 0) return [...palette.prop];
  const family = drawing?.family ?? 'object';
  if (family === 'icon') return [...palette.characters[0]];
  if (!Object.hasOwn(FAMILY_HUES, family)) return [...palette.prop];
  const rgb = palette.prop.map((c) => c / 255) as [number, number, number];
  const before = luma(rgb);
  const [hue, l, sat] = rgbToHls(...rgb);
  let h = hue;
  let s = sat;
  const target = FAMILY_HUES[family] / 360;
  const turn = ((((target - h + 0.5) % 1) + 1) % 1) - 0.5;
  h = (((h + 0.78 * turn) % 1) + 1) % 1;
  s = Math.min(0.75, s + (0.38 - s) * 0.78);
  let out = hlsToRgb(h, l, s);
  const after = luma(out);
  if (after > 0) out = out.map((t) => (t * before) / after) as [number, number, number];
  const largest = Math.max(...out);
  if (largest > 1) out = out.map((t) => t + (1 - t) * (1 - 1 / largest)) as [number, number, number];
  return out.map((t) => clamp(pyRound(t * 255), 0, 255)) as Rgb;
}

// ---- local paper

export interface Pixels {
  /** RGBA bytes, as image data holds them. */
  readonly data: Uint8ClampedArray | Uint8Array;
  readonly width: number;
  readonly height: number;
}

/** The k-th smallest (from 0) of the values counted in a 256-bin histogram. */
function nth(counts: Uint32Array, k: number): number {
  let seen = 0;
  for (let v = 0; v < 255; v++) {
    seen += counts[v];
    if (seen > k) return v;
  }
  return 255;
}

/** The median of n byte values from their histogram, the middle two averaged and cut when n is even. */
const median = (counts: Uint32Array, n: number): number =>
  n % 2 ? nth(counts, (n - 1) / 2) : Math.trunc((nth(counts, n / 2 - 1) + nth(counts, n / 2)) / 2);

/** The per-channel median of every `step`-th pixel of a box, cut to the picture and to whole pixels. */
export function boxMedian(image: Pixels, left: number, top: number, right: number, bottom: number, step: number, fallback: Point): Rgb {
  const x0 = Math.max(0, Math.trunc(left));
  const y0 = Math.max(0, Math.trunc(top));
  const x1 = Math.min(image.width, Math.trunc(right));
  const y1 = Math.min(image.height, Math.trunc(bottom));
  const { data } = image;
  if (x1 - x0 < 2 || y1 - y0 < 2) {
    const x = clamp(Math.trunc(fallback[0]), 0, image.width - 1);
    const y = clamp(Math.trunc(fallback[1]), 0, image.height - 1);
    const i = (y * image.width + x) * 4;
    return [data[i], data[i + 1], data[i + 2]];
  }
  const counts = [new Uint32Array(256), new Uint32Array(256), new Uint32Array(256)];
  let n = 0;
  for (let y = y0; y < y1; y += step) {
    for (let x = x0, i = (y * image.width + x0) * 4; x < x1; x += step, i += 4 * step) {
      counts[0][data[i]]++;
      counts[1][data[i + 1]]++;
      counts[2][data[i + 2]]++;
      n++;
    }
  }
  return counts.map((c) => median(c, n)) as Rgb;
}

export function localPaper(backdrop: Pixels, base: Point, height: number): Rgb {
  const [x, y] = base;
  const s = Math.max(4, 0.5 * height);
  return boxMedian(backdrop, x - s, y - height, x + s, y, 3, [x, y - 1]);
}

/** A character's knockout colour: the backdrop behind its first beat's figure, every fourth pixel. */
export function figurePaper(backdrop: Pixels, feet: Point, heightPx: number): Rgb {
  const [x, y] = feet;
  return boxMedian(backdrop, x - 0.38 * heightPx, y - heightPx, x + 0.38 * heightPx, y, 4, [x, y - 1]);
}

export function faceFillFor(knockout: Colour): Rgb {
  return luma(knockout) >= 128 ? mix(knockout, WHITE, 0.55) : mix(knockout, BLACK, 0.18);
}

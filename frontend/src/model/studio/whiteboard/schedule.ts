// When the pen draws each item of a scene: the reveal schedule, the entrance families and the motion
// of a drawing that pops, zooms, slides, fades or drops in.
import { roundHalfEven } from './image/gray';
import type { EntranceKind } from './elements/drawables';
import type { Pace } from './paces';


const ENTRANCE_SECONDS: Readonly<Record<EntranceKind, number>> = { pop: 0.38, zoom: 0.45, slide: 0.55, fade: 0.6, drop: 0.62 };

export function entranceSeconds(kind: EntranceKind, pace: Pace['key']): number {
  const k = pace === 'fast' ? 0.8 : pace === 'slow' ? 1.2 : 1;
  return ENTRANCE_SECONDS[kind] * k;
}

export interface ScheduleItem {
  /** Length in pen units. */
  readonly length: number;
  readonly group: number;
  readonly entrance?: EntranceKind;
  readonly speedMult?: number;
}

export interface Slot {
  readonly t0: number;
  readonly t1: number;
}

export interface ScheduleInput {
  readonly duration: number;
  readonly panelHeight: number;
  readonly drawable: number;
  readonly pace: Pace;
}

function neumaier(values: readonly number[]): number {
  let sum = 0;
  let c = 0;
  for (const v of values) {
    const t = sum + v;
    c += Math.abs(sum) >= Math.abs(v) ? sum - t + v : v - t + sum;
    sum = t;
  }
  return sum + c;
}

/** Each item's [t0, t1] in seconds from the scene's start, in the items' order; empty when nothing is drawn. */
export function revealSchedule(items: readonly ScheduleItem[], input: ScheduleInput): Slot[] {
  const { duration: D, panelHeight: P, drawable: F, pace } = input;
  const entranceGroups = new Map<number, EntranceKind>();
  for (const it of items) if (it.entrance !== undefined && !entranceGroups.has(it.group)) entranceGroups.set(it.group, it.entrance);
  const lengthOf = (k: EntranceKind): number => entranceSeconds(k, pace.key);
  let S = lengthOf('pop');
  if (entranceGroups.size > 0) S = Math.max(...[...entranceGroups.values()].map(lengthOf));
  const ink = items.map((it) => (entranceGroups.has(it.group) ? 0 : it.length / Math.max(0.2, it.speedMult ?? 1)));
  const C = neumaier(ink);
  const u = (P / 1080) * pace.penSpeed;
  if (C === 0 && entranceGroups.size === 0) return [];
  let d = 0;
  for (let i = 1; i < items.length; i++) if (items[i].group !== items[i - 1].group) d++;
  const Fp = Math.min(D, F);
  const p = Math.min(D * (1 - pace.hold), Fp - pace.holdS);
  const m = Math.max(0.5, Math.max(p, 0.55 * Fp) - S * entranceGroups.size);
  let h = 2400 * u;
  const g = C / h;
  let gap: number;
  if (g > m - 0.12 * d) {
    h = Math.min(C / Math.max(0.5, m - 0.12 * d), 26000 * u);
    gap = 0.12;
  } else {
    let e = m - g;
    gap = d > 0 ? Math.min(0.85 * pace.pause, e / d) : 0.12;
    e -= gap * d;
    if (e > 0.35) h = Math.max(C / (g + e), 2400 * u * pace.minSpeed);
  }
  const slots: Slot[] = [];
  const groupStart = new Map<number, number>();
  let y = 0;
  for (let i = 0; i < items.length; i++) {
    if (i > 0 && items[i].group !== items[i - 1].group) y += gap;
    const kind = entranceGroups.get(items[i].group);
    if (kind !== undefined) {
      let start = groupStart.get(items[i].group);
      if (start === undefined) {
        start = y;
        groupStart.set(items[i].group, start);
      }
      const end = start + lengthOf(kind);
      slots.push({ t0: start, t1: end });
      y = Math.max(y, end);
    } else {
      const end = y + (h > 0 ? ink[i] / h : 0);
      slots.push({ t0: y, t1: end });
      y = end;
    }
  }
  return slots;
}

const popScale = (e: number): number => 1 + 2.70158 * (e - 1) ** 3 + 1.70158 * (e - 1) ** 2;

function bounceOut(x: number): number {
  const n = 7.5625;
  const d = 2.75;
  if (x < 1 / d) return n * x * x;
  if (x < 2 / d) return n * (x -= 1.5 / d) * x + 0.75;
  if (x < 2.5 / d) return n * (x -= 2.25 / d) * x + 0.9375;
  return n * (x -= 2.625 / d) * x + 0.984375;
}

export interface Placed {
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  readonly alpha: number;
}

/** Where a group's sprite sits at entrance progress e. */
export function entranceMotion(kind: EntranceKind, e: number, group: number, x: number, y: number, w: number, h: number): Placed {
  const up = (v: number): number => Math.min(1, v);
  const scaled = (scale: number, alpha: number): Placed => {
    const nw = Math.max(1, roundHalfEven(w * scale));
    const nh = Math.max(1, roundHalfEven(h * scale));
    return { x: x + (w - nw) / 2, y: y + (h - nh) / 2, w: nw, h: nh, alpha };
  };
  switch (kind) {
    case 'pop':
      return scaled(popScale(e), up(e / 0.3));
    case 'zoom':
      return scaled(0.2 + 0.8 * (1 - (1 - e) ** 3), up(e / 0.4));
    case 'fade':
      return { x, y, w, h, alpha: e * e * (3 - 2 * e) };
    case 'slide': {
      const offset = (1 - (e === 0 ? 0 : popScale(e))) * (Math.max(w, h) * 0.9 + 40);
      const side = group % 3;
      const dx = side === 0 ? -offset : side === 1 ? offset : 0;
      const dy = side === 2 ? offset : 0;
      return { x: x + dx, y: y + dy, w, h, alpha: up(e / 0.25) };
    }
    case 'drop':
      return { x, y: y - (1 - bounceOut(e)) * (h * 1.2 + 60), w, h, alpha: up(e / 0.15) };
  }
}

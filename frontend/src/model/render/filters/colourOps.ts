// The colour operations a filter chain is made of, each working on RGB colours (sRGB encoded, 0 to
// 1, free to leave that range between steps), and the 3D table a chain is baked into. Each step is
// written once, as a pass over planes of red, green and blue; one colour is a plane of one entry.

import { curveFunction, type CurvePoint } from '../toneCurves';

export type Rgb = [number, number, number];
export type Points = readonly (readonly [number, number])[];

/** One step as stored: the operation's name and its arguments. */
export type Step = readonly [string, ...unknown[]];

/** A step over many colours at once: red, green and blue planes, the first `count` entries. */
type Planar = (r: Float64Array, g: Float64Array, b: Float64Array, count: number) => void;
/** One channel's curve, for the steps that treat red, green and blue apart. */
type Channel = (x: number) => number;
type Channels = readonly [Channel, Channel, Channel];

const clamp = (x: number) => (x < 0 ? 0 : x > 1 ? 1 : x);
const lumaOf = (c: Rgb) => 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
const lin = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
const enc = (c: number) => (c <= 0.0031308 ? 12.92 * Math.max(0, c) : 1.055 * c ** (1 / 2.4) - 0.055);

/** "#rrggbb" as three channels; an unreadable colour counts as "808080". */
export function hexRgb(text: unknown): Rgb {
  const m = typeof text === 'string' ? /^#?([0-9a-f]{6})$/i.exec(text) : null;
  const v = parseInt(m === null ? '808080' : m[1], 16);
  return [((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255];
}

/** The curve of a filter step: no point is the identity, one point a constant. */
export function filterCurve(points: Points | null | undefined): (x: number) => number {
  if (points === null || points === undefined || points.length === 0) return (x) => x;
  const sorted = [...points].sort((p, q) => p[0] - q[0]) as CurvePoint[];
  if (sorted.length === 1) return () => sorted[0][1];
  return curveFunction(sorted);
}

/** Hue in degrees of a colour whose largest and smallest channels are `max` and `max - d`, d > 0. */
function hueOf(r: number, g: number, b: number, max: number, d: number): number {
  const h = max === r ? (((g - b) / d) % 6) : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  return (((60 * h + 360) % 360) + 360) % 360;
}

/** A value per hue, interpolated around the circle between points sorted by hue. */
function periodicOf(points: Points): (hue: number) => number {
  const sorted = [...points].sort((p, q) => p[0] - q[0]);
  const n = sorted.length;
  if (n === 0) return () => 0;
  if (n === 1) return () => sorted[0][1];
  const hues = Float64Array.from(sorted, (p) => p[0]);
  const values = Float64Array.from(sorted, (p) => p[1]);
  return (hue) => {
    for (let i = 0; i < n; i += 1) {
      const h0 = hues[i];
      const h1 = i === n - 1 ? hues[0] + 360 : hues[i + 1];
      const v0 = values[i];
      const v1 = values[(i + 1) % n];
      const h = hue < h0 ? hue + 360 : hue;
      if (h >= h0 && h <= h1) return h1 === h0 ? v0 : v0 + ((v1 - v0) * (h - h0)) / (h1 - h0);
    }
    return values[0];
  };
}

function hueMatrix(degrees: number): number[] {
  const a = (degrees * Math.PI) / 180;
  const k = Math.cos(a);
  const s = Math.sin(a);
  return [
    0.213 + k * 0.787 - s * 0.213, 0.715 - k * 0.715 - s * 0.715, 0.072 - k * 0.072 + s * 0.928,
    0.213 - k * 0.213 + s * 0.143, 0.715 + k * 0.285 + s * 0.14, 0.072 - k * 0.072 - s * 0.283,
    0.213 - k * 0.213 - s * 0.787, 0.715 - k * 0.715 + s * 0.715, 0.072 + k * 0.928 + s * 0.072,
  ];
}

/** Entry i of the planes turned by `degrees` of hue: `hueMatrix` applied in place, without making it. */
function turnHueAt(degrees: number, r: Float64Array, g: Float64Array, b: Float64Array, i: number): void {
  const a = (degrees * Math.PI) / 180;
  const k = Math.cos(a);
  const s = Math.sin(a);
  const x = r[i];
  const y = g[i];
  const z = b[i];
  r[i] = (0.213 + k * 0.787 - s * 0.213) * x + (0.715 - k * 0.715 - s * 0.715) * y + (0.072 - k * 0.072 + s * 0.928) * z;
  g[i] = (0.213 - k * 0.213 + s * 0.143) * x + (0.715 + k * 0.285 + s * 0.14) * y + (0.072 - k * 0.072 - s * 0.283) * z;
  b[i] = (0.213 - k * 0.213 - s * 0.787) * x + (0.715 - k * 0.715 + s * 0.715) * y + (0.072 + k * 0.928 + s * 0.072) * z;
}

/** Entry i of the planes through the 3 × 3 matrix m, rows first. */
function mixAt(m: readonly number[], r: Float64Array, g: Float64Array, b: Float64Array, i: number): void {
  const x = r[i];
  const y = g[i];
  const z = b[i];
  r[i] = m[0] * x + m[1] * y + m[2] * z;
  g[i] = m[3] * x + m[4] * y + m[5] * z;
  b[i] = m[6] * x + m[7] * y + m[8] * z;
}

const matrixOf = (m: readonly number[]): Planar => (r, g, b, count) => {
  for (let i = 0; i < count; i += 1) mixAt(m, r, g, b, i);
};

/** The contrast step on one value. */
function contrastStep(e: number, pivot: number): (x: number) => number {
  if (e === 0) return (x) => x;
  if (e < 0) return (x) => pivot + (clamp(x) - pivot) * (1 + Math.max(-1, e));
  const s = (x: number) => 1 / (1 + Math.exp(-8 * (x - pivot)));
  const s0 = s(0);
  const s1 = s(1);
  const amount = Math.min(1, e);
  return (v) => {
    const x = clamp(v);
    return x + ((s(x) - s0) / (s1 - s0) - x) * amount;
  };
}

const num = (v: unknown, fallback = 0): number => (typeof v === 'number' && Number.isFinite(v) ? v : fallback);
const same = (f: Channel): Channels => [f, f, f];

/** Each colour moved toward or away from its luma by a factor `k` of the colour and its luma. */
const towardLuma = (k: (r: number, g: number, b: number, l: number) => number): Planar => (r, g, b, count) => {
  for (let i = 0; i < count; i += 1) {
    const x = r[i];
    const y = g[i];
    const z = b[i];
    const l = 0.2126 * x + 0.7152 * y + 0.0722 * z;
    const f = k(x, y, z, l);
    r[i] = l + (x - l) * f;
    g[i] = l + (y - l) * f;
    b[i] = l + (z - l) * f;
  }
};

/** The grey every colour's channels are set to, from the colour. */
const greyOf = (v: (r: number, g: number, b: number) => number): Planar => (r, g, b, count) => {
  for (let i = 0; i < count; i += 1) {
    const grey = v(r[i], g[i], b[i]);
    r[i] = grey;
    g[i] = grey;
    b[i] = grey;
  }
};

const CHANNEL_OPS: Readonly<Record<string, (args: readonly unknown[]) => Channels>> = {
  exposure: ([e]) => {
    const gain = 2 ** num(e);
    return same((x) => enc(lin(x) * gain));
  },
  whiteBalance: ([t, g]) => {
    const f = [1 + 0.18 * num(t), 1 + 0.12 * num(g), 1 - 0.18 * num(t)];
    const l = 0.2126 * f[0] + 0.7152 * f[1] + 0.0722 * f[2];
    const gainOf = (i: number): Channel => (x) => enc(lin(x) * (f[i] / l));
    return [gainOf(0), gainOf(1), gainOf(2)];
  },
  contrast: ([e, pivot]) => same(contrastStep(num(e), num(pivot, 0.5))),
  fade: ([lift, lower]) => {
    const up = num(lift);
    const down = num(lower, up * 0.3);
    return same((x) => up + x * (1 - up - down));
  },
  channelCurves: ([red, green, blue]) => [filterCurve(red as Points | null), filterCurve(green as Points | null), filterCurve(blue as Points | null)],
  curve: ([points]) => same(filterCurve(points as Points)),
};

const MIXING_OPS: Readonly<Record<string, (args: readonly unknown[]) => Planar>> = {
  saturation: ([k]) => {
    const f = num(k, 1);
    return (r, g, b, count) => {
      for (let i = 0; i < count; i += 1) {
        const l = 0.2126 * r[i] + 0.7152 * g[i] + 0.0722 * b[i];
        r[i] = l + (r[i] - l) * f;
        g[i] = l + (g[i] - l) * f;
        b[i] = l + (b[i] - l) * f;
      }
    };
  },
  vibrance: ([e]) => {
    const amount = num(e);
    return towardLuma((r, g, b) => 1 + amount * (1 - (Math.max(r, g, b) - Math.min(r, g, b))) * (r > g && g > b ? 0.5 : 1));
  },
  hueShift: ([degrees]) => matrixOf(hueMatrix(num(degrees))),
  splitTone: ([shadow, highlight, amount, balance]) => {
    const s = hexRgb(shadow).map((v) => v - 0.5);
    const h = hexRgb(highlight).map((v) => v - 0.5);
    const k = num(amount);
    const lean = 0.25 * num(balance);
    return (r, g, b, count) => {
      for (let i = 0; i < count; i += 1) {
        const t = clamp(0.2126 * r[i] + 0.7152 * g[i] + 0.0722 * b[i] + lean);
        const ws = (1 - t) * (1 - t) * k * 0.6;
        const wh = t * t * k * 0.6;
        r[i] += s[0] * ws + h[0] * wh;
        g[i] += s[1] * ws + h[1] * wh;
        b[i] += s[2] * ws + h[2] * wh;
      }
    };
  },
  monochrome: ([wr, wg, wb, contrast]) => {
    const w = [num(wr), num(wg), num(wb)];
    const sum = w[0] + w[1] + w[2] === 0 ? 1 : w[0] + w[1] + w[2];
    const step = contrastStep(num(contrast), 0.5);
    return greyOf((r, g, b) => step(clamp((r * w[0] + g * w[1] + b * w[2]) / sum)));
  },
  tone: ([colour, amount]) => {
    const rgb = hexRgb(colour);
    const l = lumaOf(rgb) === 0 ? 1 : lumaOf(rgb);
    const [b0, b1, b2] = rgb.map((v) => clamp((v * 0.5) / l));
    const k = num(amount);
    const toward = (v: number, x: number, base: number) => v + ((x < 0.5 ? 2 * x * base : 1 - 2 * (1 - x) * (1 - base)) - v) * k;
    return (r, g, b, count) => {
      for (let i = 0; i < count; i += 1) {
        const x = clamp(0.2126 * r[i] + 0.7152 * g[i] + 0.0722 * b[i]);
        r[i] = toward(r[i], x, b0);
        g[i] = toward(g[i], x, b1);
        b[i] = toward(b[i], x, b2);
      }
    };
  },
  filmic: ([toe, shoulder]) => {
    const lo = 1 + num(toe);
    const hi = 1 + num(shoulder);
    const f = (x: number) => {
      const y = x < 0.5 ? 0.5 * (2 * x) ** lo : x;
      return y > 0.5 ? 1 - 0.5 * (2 * (1 - y)) ** hi : y;
    };
    return (r, g, b, count) => {
      for (let i = 0; i < count; i += 1) {
        const l = 0.2126 * r[i] + 0.7152 * g[i] + 0.0722 * b[i];
        if (l <= 0) continue;
        const k = f(clamp(l)) / l;
        r[i] *= k;
        g[i] *= k;
        b[i] *= k;
      }
    };
  },
  keepHue: ([hue, width, amount]) => {
    const centre = num(hue);
    const w = num(width);
    const k = num(amount);
    return (r, g, b, count) => {
      for (let i = 0; i < count; i += 1) {
        const x = r[i];
        const y = g[i];
        const z = b[i];
        const max = Math.max(x, y, z);
        const d = max - Math.min(x, y, z);
        if (d < 0.000001) continue;
        const apart = Math.abs(((hueOf(x, y, z, max, d) - centre + 540) % 360) - 180);
        const kept = apart < w ? 1 - (apart / w) ** 2 : 0;
        const weight = k * (1 - kept);
        const l = 0.2126 * x + 0.7152 * y + 0.0722 * z;
        r[i] = x + (l - x) * weight;
        g[i] = y + (l - y) * weight;
        b[i] = z + (l - z) * weight;
      }
    };
  },
  gradientMap: ([colours, amount]) => {
    const stops = Array.isArray(colours) ? colours.map(hexRgb) : [];
    const k = num(amount, 1);
    if (stops.length < 2) return () => {};
    const last = stops.length - 2;
    const planes = [0, 1, 2].map((j) => Float64Array.from(stops, (s) => s[j]));
    const at = (plane: Float64Array, i: number, f: number) => plane[i] + (plane[i + 1] - plane[i]) * f;
    return (r, g, b, count) => {
      for (let p = 0; p < count; p += 1) {
        const x = clamp(0.2126 * r[p] + 0.7152 * g[p] + 0.0722 * b[p]) * (last + 1);
        const i = Math.min(last, Math.floor(x));
        const f = x - i;
        r[p] += (at(planes[0], i, f) - r[p]) * k;
        g[p] += (at(planes[1], i, f) - g[p]) * k;
        b[p] += (at(planes[2], i, f) - b[p]) * k;
      }
    };
  },
  channelMix: ([r, g, b]) => matrixOf([r, g, b].flatMap((row) => (Array.isArray(row) ? [num(row[0]), num(row[1]), num(row[2])] : [0, 0, 0]))),
  hueCurve: ([points]) => {
    const shiftAt = periodicOf(Array.isArray(points) ? (points as Points) : []);
    return (r, g, b, count) => {
      for (let i = 0; i < count; i += 1) {
        const max = Math.max(r[i], g[i], b[i]);
        const d = max - Math.min(r[i], g[i], b[i]);
        if (d < 0.000001) continue;
        const shift = shiftAt(hueOf(r[i], g[i], b[i], max, d));
        if (shift !== 0) turnHueAt(shift, r, g, b, i);
      }
    };
  },
  satByHue: ([points]) => {
    const factorAt = periodicOf(Array.isArray(points) ? (points as Points) : []);
    return towardLuma((r, g, b) => {
      const max = Math.max(r, g, b);
      const d = max - Math.min(r, g, b);
      return d < 0.000001 ? 1 : factorAt(hueOf(r, g, b, max, d));
    });
  },
  satByLuma: ([low, high]) => {
    const lo = num(low);
    const span = num(high) - num(low);
    return towardLuma((_r, _g, _b, l) => lo + span * clamp(l));
  },
};

export const OP_NAMES = [...Object.keys(CHANNEL_OPS), ...Object.keys(MIXING_OPS)];

type Made = { readonly channels: Channels } | { readonly planes: Planar };

/** The steps made from their arguments; steps of unknown names are left out. */
function made(steps: readonly Step[]): Made[] {
  return steps.flatMap(([name, ...args]): Made[] => {
    if (Object.hasOwn(CHANNEL_OPS, name)) return [{ channels: CHANNEL_OPS[name](args) }];
    if (Object.hasOwn(MIXING_OPS, name)) return [{ planes: MIXING_OPS[name](args) }];
    return [];
  });
}

/** The chain of steps as one function on a colour, each channel worked out in full. */
export function chainOf(steps: readonly Step[]): (c: Rgb) => Rgb {
  const chain = made(steps);
  const [r, g, b] = [0, 1, 2].map(() => new Float64Array(1));
  return (c) => {
    [r[0], g[0], b[0]] = c;
    for (const step of chain) {
      if ('planes' in step) step.planes(r, g, b, 1);
      else [r[0], g[0], b[0]] = [step.channels[0](r[0]), step.channels[1](g[0]), step.channels[2](b[0])];
    }
    c[0] = clamp(r[0]);
    c[1] = clamp(g[0]);
    c[2] = clamp(b[0]);
    return c;
  };
}

// After a step that mixes channels a channel's values are anything, so its curve is read from a
// table of TABLE_STEPS entries over [SPAN_LOW, SPAN_HIGH] (0 and 1 fall on entries, where clamps
// bend), linearly between entries; values outside are worked out in full. The error is far under
// half a byte, so a table byte differs from `chainOf`'s only where a value lies on a rounding edge.
const SPAN_LOW = -0.5;
const SPAN_HIGH = 1.5;
const TABLE_STEPS = 2048;
const PER_UNIT = TABLE_STEPS / (SPAN_HIGH - SPAN_LOW);

function sampled(f: Channel): Float64Array {
  const table = new Float64Array(TABLE_STEPS + 2);
  for (let k = 0; k <= TABLE_STEPS; k += 1) table[k] = f(SPAN_LOW + k / PER_UNIT);
  table[TABLE_STEPS + 1] = table[TABLE_STEPS];
  return table;
}

function throughTable(plane: Float64Array, count: number, f: Channel, table: Float64Array): void {
  for (let i = 0; i < count; i += 1) {
    const x = plane[i];
    const at = (x - SPAN_LOW) * PER_UNIT;
    if (at >= 0 && at <= TABLE_STEPS) {
      const k = at | 0;
      plane[i] = table[k] + (table[k + 1] - table[k]) * (at - k);
    } else {
      plane[i] = f(x);
    }
  }
}

/** Channel steps after a mixing step, as a pass over planes that reads each curve from its table. */
function throughTables(channels: Channels): Planar {
  const tables = new Map<Channel, Float64Array>();
  const [t0, t1, t2] = channels.map((f) => {
    let table = tables.get(f);
    if (table === undefined) tables.set(f, (table = sampled(f)));
    return table;
  });
  const [f0, f1, f2] = channels;
  return (r, g, b, count) => {
    throughTable(r, count, f0, t0);
    throughTable(g, count, f1, t1);
    throughTable(b, count, f2, t2);
  };
}

// The planes of one slab of the table (one green index), kept: a bake runs start to end at once,
// and fresh memory costs more to touch the first time than most chains cost to run. `red` and
// `blue` hold the slab's starting values, the same for every green index.
let kept: { readonly r: Float64Array; readonly g: Float64Array; readonly b: Float64Array; readonly red: Float64Array; readonly blue: Float64Array } | null = null;

function planesOf(count: number) {
  if (kept === null || kept.r.length !== count) {
    kept = { r: new Float64Array(count), g: new Float64Array(count), b: new Float64Array(count), red: new Float64Array(count), blue: new Float64Array(count) };
  }
  return kept;
}

/** A pixel of zero colour and alpha 255, as one 32-bit word in this machine's byte order. */
const OPAQUE = new Uint32Array(Uint8Array.of(0, 0, 0, 255).buffer)[0];

/** The plane's values as bytes round(clamp(x) · 255) at every fourth byte of `data` from `at`. */
function intoBytes(plane: Float64Array, data: Uint8Array, at: number): void {
  for (let i = 0, to = at; i < plane.length; i += 1, to += 4) {
    const x = plane[i];
    data[to] = x <= 0 ? 0 : x >= 1 ? 255 : Math.round(x * 255);
  }
}

/**
 * The 3D table of a chain: size³ RGBA bytes at (g · size² + b · size + r) · 4, green outermost.
 * Until the first step that mixes channels each channel holds one of `size` values, so those steps
 * run on `size` values a channel, exactly; the rest run step by step over planes of the colours
 * of one green index, slab after slab.
 */
export function bakeLut(steps: readonly Step[], size = 33): Uint8Array {
  const top = size - 1;
  const lattice = [0, 1, 2].map(() => Float64Array.from({ length: size }, (_, k) => k / top));
  const chain = made(steps);
  let first = 0;
  for (; first < chain.length; first += 1) {
    const step = chain[first];
    if ('planes' in step) break;
    step.channels.forEach((f, i) => lattice[i].forEach((x, k) => (lattice[i][k] = f(x))));
  }
  const rest = chain.slice(first).map((step) => ('planes' in step ? step.planes : throughTables(step.channels)));
  const slab = size * size;
  const { r, g, b, red, blue } = planesOf(slab);
  const [tr, tg, tb] = lattice;
  for (let k = 0; k < size; k += 1) {
    red.set(tr, k * size);
    blue.fill(tb[k], k * size, (k + 1) * size);
  }
  const data = new Uint8Array(slab * size * 4);
  new Uint32Array(data.buffer).fill(OPAQUE);
  // A slab at a time, so that the planes stay small and warm; each pass is one call over a slab.
  for (let k = 0; k < size; k += 1) {
    r.set(red);
    g.fill(tg[k]);
    b.set(blue);
    for (const step of rest) step(r, g, b, slab);
    intoBytes(r, data, k * slab * 4);
    intoBytes(g, data, k * slab * 4 + 1);
    intoBytes(b, data, k * slab * 4 + 2);
  }
  return data;
}

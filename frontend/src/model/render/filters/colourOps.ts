// The colour operations a filter chain is made of, each working on one RGB colour (sRGB encoded,
// 0 to 1, free to leave that range between steps), and the 3D table a chain is baked into.

import { curveFunction, type CurvePoint } from '../toneCurves';

export type Rgb = [number, number, number];
export type Op = (c: Rgb) => void;
export type Points = readonly (readonly [number, number])[];

/** One step as stored: the operation's name and its arguments. */
export type Step = readonly [string, ...unknown[]];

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

/** Hue in degrees, or null for a grey. */
function hueOf(c: Rgb): number | null {
  const max = Math.max(c[0], c[1], c[2]);
  const d = max - Math.min(c[0], c[1], c[2]);
  if (d < 0.000001) return null;
  const h = max === c[0] ? (((c[1] - c[2]) / d) % 6) : max === c[1] ? (c[2] - c[0]) / d + 2 : (c[0] - c[1]) / d + 4;
  return (((60 * h + 360) % 360) + 360) % 360;
}

/** Periodic interpolation over hue as a function, the points sorted once. */
function periodicOf(points: Points): (hue: number) => number {
  const sorted = [...points].sort((p, q) => p[0] - q[0]);
  if (sorted.length === 0) return () => 0;
  if (sorted.length === 1) return () => sorted[0][1];
  return (hue) => around(sorted, hue);
}

function around(sorted: Points, hue: number): number {
  for (let i = 0; i < sorted.length; i += 1) {
    const [h0, v0] = sorted[i];
    const [h1raw, v1] = sorted[(i + 1) % sorted.length];
    const h1 = i === sorted.length - 1 ? h1raw + 360 : h1raw;
    const h = hue < h0 ? hue + 360 : hue;
    if (h >= h0 && h <= h1) return h1 === h0 ? v0 : v0 + ((v1 - v0) * (h - h0)) / (h1 - h0);
  }
  return sorted[0][1];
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

function applyMatrix(m: readonly number[], c: Rgb): void {
  const [r, g, b] = c;
  c[0] = m[0] * r + m[1] * g + m[2] * b;
  c[1] = m[3] * r + m[4] * g + m[5] * b;
  c[2] = m[6] * r + m[7] * g + m[8] * b;
}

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
const each = (f: (x: number) => number): Op => (c) => {
  c[0] = f(c[0]);
  c[1] = f(c[1]);
  c[2] = f(c[2]);
};
const towardLuma = (k: (c: Rgb, l: number) => number): Op => (c) => {
  const l = lumaOf(c);
  const f = k(c, l);
  c[0] = l + (c[0] - l) * f;
  c[1] = l + (c[1] - l) * f;
  c[2] = l + (c[2] - l) * f;
};

type Maker = (args: readonly unknown[]) => Op;

const OPS: Readonly<Record<string, Maker>> = {
  exposure: ([e]) => {
    const gain = 2 ** num(e);
    return each((x) => enc(lin(x) * gain));
  },
  whiteBalance: ([t, g]) => {
    const f = [1 + 0.18 * num(t), 1 + 0.12 * num(g), 1 - 0.18 * num(t)];
    const l = 0.2126 * f[0] + 0.7152 * f[1] + 0.0722 * f[2];
    return (c) => {
      for (let i = 0; i < 3; i += 1) c[i] = enc(lin(c[i]) * (f[i] / l));
    };
  },
  contrast: ([e, pivot]) => each(contrastStep(num(e), num(pivot, 0.5))),
  saturation: ([k]) => towardLuma(() => num(k, 1)),
  vibrance: ([e]) => towardLuma((c) => {
    const n = Math.max(c[0], c[1], c[2]) - Math.min(c[0], c[1], c[2]);
    const p = c[0] > c[1] && c[1] > c[2] ? 0.5 : 1;
    return 1 + num(e) * (1 - n) * p;
  }),
  hueShift: ([degrees]) => {
    const m = hueMatrix(num(degrees));
    return (c) => applyMatrix(m, c);
  },
  splitTone: ([shadow, highlight, amount, balance]) => {
    const s = hexRgb(shadow);
    const h = hexRgb(highlight);
    const k = num(amount);
    const lean = 0.25 * num(balance);
    return (c) => {
      const t = clamp(lumaOf(c) + lean);
      const ws = (1 - t) * (1 - t) * k * 0.6;
      const wh = t * t * k * 0.6;
      for (let i = 0; i < 3; i += 1) c[i] += (s[i] - 0.5) * ws + (h[i] - 0.5) * wh;
    };
  },
  fade: ([lift, lower]) => {
    const up = num(lift);
    const down = num(lower, up * 0.3);
    return each((x) => up + x * (1 - up - down));
  },
  channelCurves: ([red, green, blue]) => {
    const curves = [red, green, blue].map((p) => filterCurve(p as Points | null));
    return (c) => {
      for (let i = 0; i < 3; i += 1) c[i] = curves[i](c[i]);
    };
  },
  curve: ([points]) => each(filterCurve(points as Points)),
  monochrome: ([wr, wg, wb, contrast]) => {
    const w = [num(wr), num(wg), num(wb)];
    const sum = w[0] + w[1] + w[2] === 0 ? 1 : w[0] + w[1] + w[2];
    const step = contrastStep(num(contrast), 0.5);
    return (c) => {
      const v = step(clamp((c[0] * w[0] + c[1] * w[1] + c[2] * w[2]) / sum));
      c[0] = v;
      c[1] = v;
      c[2] = v;
    };
  },
  tone: ([colour, amount]) => {
    const rgb = hexRgb(colour);
    const l = lumaOf(rgb) === 0 ? 1 : lumaOf(rgb);
    const base = rgb.map((v) => clamp((v * 0.5) / l));
    const k = num(amount);
    return (c) => {
      const x = clamp(lumaOf(c));
      for (let i = 0; i < 3; i += 1) {
        const target = x < 0.5 ? 2 * x * base[i] : 1 - 2 * (1 - x) * (1 - base[i]);
        c[i] += (target - c[i]) * k;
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
    return (c) => {
      const l = lumaOf(c);
      if (l <= 0) return;
      const k = f(clamp(l)) / l;
      c[0] *= k;
      c[1] *= k;
      c[2] *= k;
    };
  },
  keepHue: ([hue, width, amount]) => {
    const centre = num(hue);
    const w = num(width);
    const k = num(amount);
    return (c) => {
      const h = hueOf(c);
      if (h === null) return;
      const apart = Math.abs(((h - centre + 540) % 360) - 180);
      const kept = apart < w ? 1 - (apart / w) ** 2 : 0;
      const weight = k * (1 - kept);
      const l = lumaOf(c);
      for (let i = 0; i < 3; i += 1) c[i] += (l - c[i]) * weight;
    };
  },
  gradientMap: ([colours, amount]) => {
    const stops = Array.isArray(colours) ? colours.map(hexRgb) : [];
    const k = num(amount, 1);
    if (stops.length < 2) return () => {};
    return (c) => {
      const x = clamp(lumaOf(c)) * (stops.length - 1);
      const i = Math.min(stops.length - 2, Math.floor(x));
      const f = x - i;
      for (let j = 0; j < 3; j += 1) c[j] += (stops[i][j] + (stops[i + 1][j] - stops[i][j]) * f - c[j]) * k;
    };
  },
  channelMix: ([r, g, b]) => {
    const m = [r, g, b].flatMap((row) => (Array.isArray(row) ? [num(row[0]), num(row[1]), num(row[2])] : [0, 0, 0]));
    return (c) => applyMatrix(m, c);
  },
  hueCurve: ([points]) => {
    const shiftAt = periodicOf(Array.isArray(points) ? (points as Points) : []);
    return (c) => {
      const h = hueOf(c);
      if (h === null) return;
      const shift = shiftAt(h);
      if (shift !== 0) applyMatrix(hueMatrix(shift), c);
    };
  },
  satByHue: ([points]) => {
    const factorAt = periodicOf(Array.isArray(points) ? (points as Points) : []);
    return towardLuma((c) => {
      const h = hueOf(c);
      return h === null ? 1 : factorAt(h);
    });
  },
  satByLuma: ([low, high]) => towardLuma((_, l) => num(low) + (num(high) - num(low)) * clamp(l)),
};

/** The chain of steps as one function on a colour; steps of unknown names are left out. */
export function chainOf(steps: readonly Step[]): (c: Rgb) => Rgb {
  const ops = steps.flatMap(([name, ...args]) => (Object.hasOwn(OPS, name) ? [OPS[name](args)] : []));
  return (c) => {
    for (const op of ops) op(c);
    c[0] = clamp(c[0]);
    c[1] = clamp(c[1]);
    c[2] = clamp(c[2]);
    return c;
  };
}

export const OP_NAMES = Object.keys(OPS);

/** The 3D table of a chain: size³ RGBA bytes at (g · size² + b · size + r) · 4, green outermost. */
export function bakeLut(steps: readonly Step[], size = 33): Uint8Array {
  const run = chainOf(steps);
  const data = new Uint8Array(size * size * size * 4);
  const c: Rgb = [0, 0, 0];
  const top = size - 1;
  let at = 0;
  for (let g = 0; g < size; g += 1) {
    for (let b = 0; b < size; b += 1) {
      for (let r = 0; r < size; r += 1) {
        c[0] = r / top;
        c[1] = g / top;
        c[2] = b / top;
        run(c);
        data[at] = Math.round(c[0] * 255);
        data[at + 1] = Math.round(c[1] * 255);
        data[at + 2] = Math.round(c[2] * 255);
        data[at + 3] = 255;
        at += 4;
      }
    }
  }
  return data;
}

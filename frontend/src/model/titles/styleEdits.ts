// The text inspector's rules: weight names, the size field, contrast colours, and what adding an
// outline, a shadow, a gradient stop, a glow or a background puts in the style; and the summaries.

import type { Paint, TextStyle } from '../document/project';
import { nearestWeight } from '../fonts/fontRegistry';

export const SIZE_LIMITS = { min: 8, max: 600 } as const;
export const MAX_OUTLINES = 4;
export const MAX_SHADOWS = 4;
export const MAX_STOPS = 8;
export const SIZE_HINT = '8 to 600, in pixels of a 1080-line picture.';

const WEIGHT_NAMES: Readonly<Record<number, string>> = {
  100: 'Thin', 200: 'Extra light', 300: 'Light', 400: 'Regular', 500: 'Medium', 600: 'Semibold', 700: 'Bold', 800: 'Extra bold', 900: 'Black',
};
export const weightName = (weight: number) => WEIGHT_NAMES[weight] ?? String(weight);

/** The size a typed entry commits: rounded and held to 8..600; null (keep the old size) for an empty or non-numeric entry. */
export function sizeEntry(text: string): number | null {
  const trimmed = text.trim().replace(',', '.');
  if (trimmed === '' || !/^[+-]?(\d+\.?\d*|\.\d+)$/.test(trimmed)) return null;
  return Math.min(SIZE_LIMITS.max, Math.max(SIZE_LIMITS.min, Math.round(Number(trimmed))));
}

const hex2 = (v: number) => Math.round(Math.min(255, Math.max(0, v))).toString(16).padStart(2, '0');

/** The colour moved toward black or white, whichever it stands further from, by t; its opacity kept. */
export function contrastColour(colour: string, t = 0.45): string {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(colour.slice(i, i + 2), 16)) as [number, number, number];
  const target = 0.3 * r + 0.59 * g + 0.11 * b > 140 ? 0 : 255;
  return `#${[r, g, b].map((c) => hex2(c + (target - c) * t)).join('')}${colour.slice(7)}`;
}

export const firstColour = (fill: Paint) => (fill.kind === 'solid' ? fill.colour : fill.stops[0]?.colour ?? '#ffffff');

/** A new outermost outline, a little wider than the current first one, in its full contrast colour. */
export function addOutline(style: TextStyle): TextStyle {
  if (style.strokes.length >= MAX_OUTLINES) return style;
  const first = style.strokes[0];
  const colour = contrastColour(first?.colour ?? firstColour(style.fill), 1);
  const width = first === undefined ? 0.08 : Math.min(1, first.width + 0.08);
  return { ...style, strokes: [{ colour, width: Math.round(width * 1000) / 1000 }, ...style.strokes] };
}

export function addShadow(style: TextStyle): TextStyle {
  if (style.shadows.length >= MAX_SHADOWS) return style;
  return { ...style, shadows: [...style.shadows, { colour: '#00000099', x: 0.04, y: 0.04, blur: 0.08 }] };
}

/** Changes the fill's kind: a gradient starts from the colour and its contrast; one colour keeps the first stop. */
export function fillKind(fill: Paint, kind: Paint['kind']): Paint {
  if (fill.kind === kind) return fill;
  if (kind === 'solid') return { kind, colour: fill.kind === 'solid' ? fill.colour : fill.stops[0]?.colour ?? '#ffffff' };
  const stops = fill.kind === 'solid' ? [{ at: 0, colour: fill.colour }, { at: 1, colour: contrastColour(fill.colour) }] : fill.stops;
  return kind === 'linear' ? { kind, angle: fill.kind === 'linear' ? fill.angle : 0, stops } : { kind, stops };
}

const mix = (a: string, b: string) => {
  const ch = (c: string, i: number) => parseInt(c.slice(i, i + 2), 16);
  const alpha = (c: string) => (c.length === 9 ? ch(c, 7) : 255);
  const rgb = [1, 3, 5].map((i) => hex2((ch(a, i) + ch(b, i)) / 2)).join('');
  const al = Math.round((alpha(a) + alpha(b)) / 2);
  return `#${rgb}${a.length === 9 || b.length === 9 ? hex2(al) : ''}`;
};

/** Adds a stop in the middle of the first widest gap, its colour and opacity the average of its neighbours. */
export function addStop(fill: Paint): Paint {
  if (fill.kind === 'solid' || fill.stops.length >= MAX_STOPS) return fill;
  const stops = [...fill.stops].sort((x, y) => x.at - y.at);
  let widest = 0;
  for (let i = 1; i < stops.length - 1; i += 1) if (stops[i + 1]!.at - stops[i]!.at > stops[widest + 1]!.at - stops[widest]!.at) widest = i;
  const [a, b] = [stops[widest]!, stops[widest + 1]!];
  stops.splice(widest + 1, 0, { at: Math.round(((a.at + b.at) / 2) * 1000) / 1000, colour: mix(a.colour, b.colour) });
  return { ...fill, stops };
}

/** A stop changed, then the stops sorted by position again. */
export function setStop(fill: Paint, index: number, change: Partial<{ at: number; colour: string }>): Paint {
  if (fill.kind === 'solid') return fill;
  const stops = fill.stops.map((s, i) => (i === index ? { ...s, ...change } : s)).sort((x, y) => x.at - y.at);
  return { ...fill, stops };
}

export const glowOn = (style: TextStyle): TextStyle => ({ ...style, glow: { colour: firstColour(style.fill).slice(0, 7), radius: 0.3, strength: 0.6 } });
export const backgroundOn = (style: TextStyle): TextStyle => ({ ...style, background: { colour: '#000000b3', shape: 'box', padX: 0.3, padY: 0.15, radius: 0.1 } });

/** Changes the family, keeping the nearest weight the new family offers. */
export const withFamily = (style: TextStyle, font: string): TextStyle => ({ ...style, font, weight: nearestWeight(font, style.weight) });

const pct = (v: number) => `${Math.round(v * 100)}%`;
const ALIGN_LABELS = { left: 'Left', center: 'Centre', right: 'Right' } as const;

export const summaries = {
  font: (s: TextStyle) => `${s.font} · ${weightName(s.weight)}${s.italic ? ' italic' : ''} · ${s.size} px · ${ALIGN_LABELS[s.align]}`,
  fill: (f: Paint) => (f.kind === 'solid' ? f.colour : f.kind === 'linear' ? `Gradient, ${f.stops.length} colours, ${((f.angle % 360) + 360) % 360}°` : `Round gradient, ${f.stops.length} colours`),
  outlines: (s: TextStyle) => (s.strokes.length === 0 ? 'None' : s.strokes.map((o) => `${o.colour} ${pct(o.width)}`).join(', ')),
  shadows: (s: TextStyle) => (s.shadows.length === 0 ? 'None' : s.shadows.length === 1 ? `${s.shadows[0]!.colour}, ${pct(s.shadows[0]!.blur)} blur` : `${s.shadows.length} shadows`),
  glow: (s: TextStyle) => (s.glow === null ? 'None' : `${s.glow.colour}, ${pct(s.glow.strength)} strong`),
  background: (s: TextStyle) => (s.background === null ? 'None' : `${s.background.shape === 'box' ? 'Box' : 'Each line'}, ${s.background.colour}`),
};

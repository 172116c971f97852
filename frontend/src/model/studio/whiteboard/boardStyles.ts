// The whiteboard's fixed vocabulary of surfaces and colour: board styles, pens, handwritings, fill modes,
// series colours and materials, and the drawing style record every board is drawn with.

export type Rgb = readonly [number, number, number];

export type Pen = 'chalk' | 'marker' | 'pen' | 'pencil';
export type Decoration = 'none' | 'ruled' | 'grid' | 'blueprint' | 'vignette' | 'glass' | 'fibre' | 'paper';
export type FillMode = 'accent' | 'mono' | 'vivid';

export interface BoardStyle {
  readonly bg: Rgb;
  readonly ink: Rgb;
  readonly accent: Rgb;
  readonly pen: Pen;
  readonly decor: Decoration;
}

export const BOARD_STYLES: Readonly<Record<string, BoardStyle>> = {
  whiteboard: { bg: [250, 250, 248], ink: [23, 26, 33], accent: [200, 30, 45], pen: 'marker', decor: 'none' },
  blackboard: { bg: [24, 32, 38], ink: [235, 235, 228], accent: [255, 210, 90], pen: 'chalk', decor: 'none' },
  greenboard: { bg: [34, 74, 56], ink: [240, 240, 230], accent: [255, 214, 108], pen: 'chalk', decor: 'none' },
  notebook: { bg: [252, 250, 242], ink: [28, 38, 92], accent: [198, 44, 58], pen: 'pen', decor: 'ruled' },
  gridpaper: { bg: [251, 252, 253], ink: [30, 41, 59], accent: [219, 68, 55], pen: 'pen', decor: 'grid' },
  blueprint: { bg: [18, 52, 110], ink: [235, 242, 252], accent: [255, 200, 87], pen: 'pen', decor: 'blueprint' },
  parchment: { bg: [243, 233, 210], ink: [74, 51, 32], accent: [140, 58, 42], pen: 'pen', decor: 'vignette' },
  glassboard: { bg: [14, 18, 27], ink: [120, 235, 255], accent: [255, 120, 210], pen: 'marker', decor: 'glass' },
  kraft: { bg: [201, 168, 124], ink: [38, 29, 22], accent: [253, 248, 236], pen: 'marker', decor: 'fibre' },
  cream: { bg: [247, 241, 226], ink: [44, 40, 36], accent: [214, 88, 44], pen: 'pen', decor: 'paper' },
  mint: { bg: [226, 242, 233], ink: [21, 54, 46], accent: [235, 104, 80], pen: 'marker', decor: 'paper' },
  blush: { bg: [252, 233, 226], ink: [62, 31, 45], accent: [196, 52, 102], pen: 'marker', decor: 'paper' },
  slate: { bg: [36, 41, 49], ink: [236, 240, 245], accent: [94, 234, 212], pen: 'marker', decor: 'none' },
  navy: { bg: [17, 31, 59], ink: [246, 240, 228], accent: [247, 197, 72], pen: 'pen', decor: 'vignette' },
};

export const BOARD_STYLE_KEYS = Object.keys(BOARD_STYLES);

export const PENS: readonly Pen[] = ['chalk', 'marker', 'pen', 'pencil'];

/** How rough the pen's ink looks. */
export function inkTexture(pen: string): number {
  return ({ chalk: 0.4, marker: 0.22, pen: 0.1, pencil: 0.32 } as Record<string, number>)[pen] ?? 0.18;
}

export function inkGrain(pen: string): number {
  return ({ chalk: 0.55, pencil: 0.3 } as Record<string, number>)[pen] ?? 0;
}

export const widthMultiplier = (pen: string): number => (pen === 'pencil' ? 0.6 : 1);

export interface Handwriting {
  readonly family: string;
  readonly label: string;
}

export const HANDWRITINGS: Readonly<Record<string, Handwriting>> = {
  architect: { family: 'Architects Daughter', label: "Architect's hand" },
  brush: { family: 'Caveat Brush', label: 'Brush pen' },
  casual: { family: 'Caveat', label: 'Casual script' },
  chalky: { family: 'Kalam', label: "Teacher's hand" },
  marker_caps: { family: 'Permanent Marker', label: 'Marker capitals' },
  neat: { family: 'Itim', label: 'Clean and round' },
  print: { family: 'Patrick Hand', label: 'Neat print' },
  rounded: { family: 'Mali', label: 'Rounded, friendly' },
};

export const FILL_MODES: readonly FillMode[] = ['accent', 'mono', 'vivid'];

const SERIES_LIGHT = ['#8DB3E2', '#F5B77E', '#96CFA0', '#EEA394', '#C3A2D6', '#86D3C9'];
const SERIES_DARK = ['#3E6FA8', '#B8702E', '#3E8A55', '#A8483A', '#7A4F8F', '#2E8A80'];
const SERIES_SHADES = [0.56, 0.16, 0.46, 0.26, 0.66, 0.36];

// Named colours of figures and library drawings: [light board, dark board].
export const MATERIALS: Readonly<Record<string, readonly [string, string]>> = {
  brick: ['#B4634A', '#D27C62'],
  coat_white: ['#F8F8F6', '#EDEDE8'],
  cool: ['#4FA3C7', '#68C3E4'],
  flesh: ['#E39C9C', '#F0AEAE'],
  foliage: ['#4E9E5C', '#69C77C'],
  garment: ['#3D6FB5', '#6DA3E0'],
  garment2: ['#C0563F', '#E8836A'],
  garment_coral: ['#EE7B6A', '#FF9A8A'],
  garment_green: ['#56A05F', '#78C882'],
  garment_navy: ['#34497C', '#6E8AD0'],
  garment_plum: ['#8F4E85', '#C27DB8'],
  garment_purple: ['#9C6FD1', '#B894F0'],
  garment_red: ['#D34C42', '#FF7A6E'],
  garment_teal: ['#2F9E91', '#4FC9BA'],
  garment_yellow: ['#F2C24F', '#FFD66E'],
  glass: ['#DDEEF8', '#BFE0F2'],
  gold: ['#E5A930', '#F5C86A'],
  hair: ['#4A3728', '#6B5240'],
  hair_black: ['#262321', '#5A5652'],
  hair_blonde: ['#E2BA5E', '#F0CF7C'],
  hair_brown: ['#6E4B33', '#9A7154'],
  hair_dark: ['#3B2B21', '#6E5646'],
  hair_grey: ['#ABABAF', '#C9C9CD'],
  hair_red: ['#B8583C', '#D98062'],
  metal: ['#9AA3AE', '#B4BDC8'],
  mouth: ['#A13D3D', '#E07A7A'],
  neutral: ['#8A8F98', '#A6ADB8'],
  paper: ['#EFEADC', '#D9D3C4'],
  screen: ['#BFD8EE', '#9FC6E8'],
  shirt_white: ['#F6F6F3', '#E9E9E4'],
  shoe: ['#3A3F4A', '#8D93A2'],
  skin: ['#E8B98F', '#EFC49F'],
  skin_1: ['#EEC6A4', '#F5DCC6'],
  skin_2: ['#E3B287', '#EFC49F'],
  skin_3: ['#CF9A6C', '#DDAA80'],
  skin_4: ['#A8704A', '#C08A62'],
  skin_5: ['#7C5036', '#9E6A4C'],
  trouser: ['#59657A', '#93A0B5'],
  trouser_dark: ['#3E4452', '#7D8698'],
  warm: ['#EF8A3C', '#FFA85E'],
  wood: ['#A9743F', '#C89158'],
};

export const SKIN_MATERIALS = new Set(['flesh', 'skin', 'skin_1', 'skin_2', 'skin_3', 'skin_4', 'skin_5']);
export const INK_MATERIALS = new Set(['hair', 'hair_black', 'hair_blonde', 'hair_brown', 'hair_dark', 'hair_grey', 'hair_red', 'metal', 'neutral', 'shoe', 'trouser_dark']);

const MIN_INK_CONTRAST = 3;
const MIN_ACCENT_CONTRAST = 1.5;

export interface DrawingStyle {
  readonly bg: Rgb;
  readonly ink: Rgb;
  readonly accent: Rgb;
  readonly pen: Pen;
  readonly decor: Decoration;
  readonly width_mult: number;
  readonly fill_mode: FillMode;
  readonly font_path?: string;
  readonly hand_family?: string;
  readonly language?: string;
}

export interface DrawingStyleOptions {
  readonly ink_color?: string | null;
  readonly accent_color?: string | null;
  readonly pen_style?: string | null;
  readonly fill_mode?: string | null;
  readonly font_path?: string | null;
  readonly handwriting?: string | null;
  readonly language?: string | null;
}

/** Rounds half to even, the rounding every colour mix uses. */
export function roundEven(value: number): number {
  const floor = Math.floor(value);
  const diff = value - floor;
  if (diff !== 0.5) return Math.round(value);
  return floor % 2 === 0 ? floor : floor + 1;
}

export function mix(a: Rgb, b: Rgb, t: number): Rgb {
  return [roundEven(a[0] + (b[0] - a[0]) * t), roundEven(a[1] + (b[1] - a[1]) * t), roundEven(a[2] + (b[2] - a[2]) * t)];
}

/** A "#RRGGBB" colour (the # optional), or nothing. */
export function parseHex(value: unknown): Rgb | null {
  if (typeof value !== 'string') return null;
  const m = /^#?([0-9a-fA-F]{6})$/.exec(value.trim());
  if (!m) return null;
  const n = parseInt(m[1], 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

export const hex = (c: Rgb): string => `#${c.map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase()}`;

const value = (c: Rgb): number => 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
export const isDark = (c: Rgb): boolean => value(c) < 128;
export const isMid = (c: Rgb): boolean => !isDark(c) && value(c) < 200;
const luminance = (c: Rgb): number => (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;

function relativeLuminance(c: Rgb): number {
  const lin = (v: number) => {
    const s = v / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(c[0]) + 0.7152 * lin(c[1]) + 0.0722 * lin(c[2]);
}

/** The contrast ratio of two colours, 1 to 21. */
export function contrastRatio(a: Rgb, b: Rgb): number {
  const la = relativeLuminance(a);
  const lb = relativeLuminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

export function boardStyle(key: string | null | undefined): BoardStyle {
  return (key && Object.hasOwn(BOARD_STYLES, key) ? BOARD_STYLES[key] : undefined) ?? BOARD_STYLES.whiteboard;
}

/** The drawing style of a board style key with the user's colours, pen, fill mode and handwriting. */
export function drawingStyle(key: string | null | undefined, options: DrawingStyleOptions = {}): DrawingStyle {
  const style = boardStyle(key);
  let ink = style.ink;
  let accent = style.accent;
  const customInk = parseHex(options.ink_color);
  if (customInk && contrastRatio(customInk, style.bg) >= MIN_INK_CONTRAST) ink = customInk;
  const customAccent = parseHex(options.accent_color);
  if (customAccent && contrastRatio(customAccent, style.bg) >= MIN_ACCENT_CONTRAST) accent = customAccent;
  const pen = PENS.includes(options.pen_style as Pen) ? (options.pen_style as Pen) : style.pen;
  const fill = FILL_MODES.includes(options.fill_mode as FillMode) ? (options.fill_mode as FillMode) : 'vivid';
  const hand = options.handwriting && Object.hasOwn(HANDWRITINGS, options.handwriting) ? HANDWRITINGS[options.handwriting] : undefined;
  return {
    bg: style.bg,
    ink,
    accent,
    pen,
    decor: style.decor,
    width_mult: widthMultiplier(pen),
    fill_mode: fill,
    ...(options.font_path ? { font_path: options.font_path } : {}),
    ...(hand ? { hand_family: hand.family } : {}),
    ...(options.language ? { language: options.language } : {}),
  };
}

/** "accent" or "ink", a hexadecimal colour, else the style's colour named by the fallback. */
export function colourOf(input: unknown, style: DrawingStyle, fallback: 'accent' | 'ink'): Rgb {
  if (typeof input === 'string') {
    const word = input.trim().toLowerCase();
    if (word === 'accent') return style.accent;
    if (word === 'ink') return style.ink;
    const parsed = parseHex(input);
    if (parsed) return parsed;
  }
  return fallback === 'accent' ? style.accent : style.ink;
}

/** Series colour n of a style: the palette in vivid mode, shades of the accent or the ink otherwise. */
export function seriesColour(n: number, style: DrawingStyle): Rgb {
  const i = ((Math.trunc(n) % 6) + 6) % 6;
  const dark = isDark(style.bg);
  if (style.fill_mode === 'vivid') return parseHex((dark ? SERIES_DARK : SERIES_LIGHT)[i]) as Rgb;
  const base = style.fill_mode === 'accent' ? style.accent : style.ink;
  let a = SERIES_SHADES[i];
  if (dark) a = 0.1 + 0.5 * a;
  else if (style.fill_mode === 'mono') a *= 0.7;
  let bg = style.bg;
  if (isMid(style.bg) && luminance(base) < luminance(style.bg)) {
    bg = mix(style.bg, [255, 255, 255], 0.6);
    a *= 0.75;
  }
  return mix(bg, base, a);
}

/** A fill value: "series:N", "tint:N" (the series colour halfway to the background), accent, ink or a colour. */
export function fillColour(input: unknown, style: DrawingStyle): Rgb | null {
  if (typeof input !== 'string') return null;
  const word = input.trim().toLowerCase();
  const m = /^(series|tint):(-?\d+)$/.exec(word);
  if (m) {
    const colour = seriesColour(Number(m[2]), style);
    return m[1] === 'tint' ? mix(colour, style.bg, 0.5) : colour;
  }
  if (word === 'accent') return style.accent;
  if (word === 'ink') return style.ink;
  return parseHex(word);
}

/** The colours of the materials on a style's board. */
export function materialsPalette(style: DrawingStyle): Record<string, Rgb> {
  const dark = isDark(style.bg);
  const out: Record<string, Rgb> = {};
  for (const [name, [light, darkHex]] of Object.entries(MATERIALS)) {
    if (style.fill_mode !== 'accent') {
      out[name] = parseHex(dark ? darkHex : light) as Rgb;
      continue;
    }
    const s = 1 - luminance(parseHex(light) as Rgb);
    const { accent: A, ink: I, bg: B } = style;
    if (dark) {
      out[name] = SKIN_MATERIALS.has(name) ? mix(I, A, 0.22) : INK_MATERIALS.has(name) ? mix(B, I, 0.62 - 0.3 * s) : mix(I, A, 0.4 + 0.6 * s);
    } else {
      out[name] = SKIN_MATERIALS.has(name) ? mix(B, A, 0.16) : INK_MATERIALS.has(name) ? mix(B, I, 0.16 + 0.52 * s) : mix(B, A, 0.2 + 0.72 * s);
    }
  }
  return out;
}

/** How opaque colour fills are on a board. */
export const fillOpacity = (style: DrawingStyle): number => (isDark(style.bg) ? 0.84 : 0.8);

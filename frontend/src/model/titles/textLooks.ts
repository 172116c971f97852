// The catalogue of ready-made text looks: 10 base looks, the hand-written looks of the 20 shelves
// and the generated "tx-" looks (theme × font × treatment × variants), built once; retired keys
// still resolve but are not offered.

import { DEFAULT_TEXT_STYLE, type TextStyle } from '../document/project';
import { hash2 } from '../catalogues';
import {
  HAND_ROWS, LIFT, bands, box, glow, linear, shadow, solid, stroke, type LookAnimation, type LookAnimations,
} from './handLooks';

export type { LookAnimation, LookAnimations };

export interface TextPreset {
  readonly key: string;
  readonly label: string;
  readonly category: string;
  readonly sample: string;
  readonly style: TextStyle;
  readonly position: { readonly x: number; readonly y: number };
  readonly animations: LookAnimations;
}

export const TEXT_SHELVES = [
  'Basic', 'Titles', 'Subtitles', 'Lower thirds', 'Neon', 'Gradient', 'Outline', 'Shadow', 'Retro', 'Comic',
  'Elegant', 'Handwritten', 'Gaming', 'Social', 'Quotes', 'Sale', 'Holiday', 'Minimal', 'Bold', 'Kinetic',
] as const;

export const NO_ANIMATIONS: LookAnimations = { in: null, out: null, loop: null };
const a = (type: string, seconds: number): LookAnimation => ({ type, seconds });
const BARE: TextStyle = { ...DEFAULT_TEXT_STYLE, strokes: [] };

function look(key: string, label: string, category: string, sample: string, style: TextStyle, position = { x: 0, y: 0 }, animations = NO_ANIMATIONS): TextPreset {
  return { key, label, category, sample, style: { ...style, preset: key }, position, animations };
}

const BASE: readonly TextPreset[] = [
  look('plain', 'Plain', 'Basic', 'Your text here', { ...BARE, font: 'Montserrat', weight: 700, size: 96, strokes: [stroke('#000000', 0.03)] }),
  look('title', 'Title', 'Titles', 'Big Title', { ...BARE, font: 'Montserrat', weight: 800, size: 160, shadows: [LIFT], letterSpacing: -0.01, lineHeight: 1.1 }, { x: 0, y: -0.05 }),
  look('lower-third', 'Lower third', 'Lower thirds', 'Alex Morgan',
    { ...BARE, font: 'Poppins', weight: 600, size: 64, align: 'left', lineHeight: 1.2, background: box('#df1637', 0.45, 0.22, 0.14) }, { x: -0.25, y: 0.32 }),
  look('outline', 'Outline', 'Outline', 'Outline', { ...BARE, font: 'Anton', weight: 400, size: 140, case: 'upper', letterSpacing: 0.02, lineHeight: 1.1, strokes: [stroke('#000000', 0.07)] }),
  look('shadow', 'Shadow', 'Shadow', 'Shadow', { ...BARE, font: 'Oswald', weight: 700, size: 120, case: 'upper', letterSpacing: 0.02, lineHeight: 1.1, shadows: [shadow('#000000d9', 0.0495, 0.0495, 0.02)] }),
  look('neon', 'Neon', 'Neon', 'Neon', {
    ...BARE, font: 'Bebas Neue', weight: 400, size: 150, case: 'upper', letterSpacing: 0.06, lineHeight: 1, fill: solid('#f2fdff'),
    strokes: [stroke('#22d3ee', 0.015)], shadows: [shadow('#22d3ee', 0, 0, 0.28)],
  }),
  look('highlight', 'Highlight', 'Bold', 'Highlight', { ...BARE, font: 'Archivo Black', weight: 400, size: 96, lineHeight: 1.15, fill: solid('#111111'), background: box('#ffc53d', 0.32, 0.14, 0.06) }),
  look('handwritten', 'Handwritten', 'Handwritten', 'Handwritten', { ...BARE, font: 'Permanent Marker', weight: 400, size: 110, lineHeight: 1.2, shadows: [shadow('#0000008c', 0, 0.025, 0.05)] }),
  look('script', 'Script', 'Elegant', 'Script', { ...BARE, font: 'Lobster', weight: 400, size: 130, lineHeight: 1.2, fill: solid('#f5b841'), strokes: [stroke('#3b1d00', 0.03)] }),
  look('comic', 'Comic', 'Comic', 'Kapow!', {
    ...BARE, font: 'Bangers', weight: 400, size: 140, case: 'upper', letterSpacing: 0.04, lineHeight: 1.05, fill: solid('#ffc53d'),
    strokes: [stroke('#000000', 0.05)], shadows: [shadow('#000000', 0.0495, 0.0495, 0)],
  }),
];

interface ShelfDefaults {
  readonly style: (font: string) => Partial<TextStyle>;
  readonly position?: { x: number; y: number };
  readonly animations?: Partial<LookAnimations>;
}

const SHELF_DEFAULTS: Readonly<Record<string, ShelfDefaults>> = {
  'Lower thirds': { style: () => ({ size: 54, align: 'left', lineHeight: 1.2 }), position: { x: -0.25, y: 0.32 }, animations: { in: a('slide-right', 0.5), out: a('fade', 0.4) } },
  Subtitles: { style: () => ({}), position: { x: 0, y: 0.38 } },
  Neon: { style: (font) => ({ weight: font === 'Orbitron' ? 700 : 400, size: 140, case: 'upper', letterSpacing: 0.05, lineHeight: 1.05, fill: solid('#fff8fd') }) },
  Gradient: { style: () => ({ size: 140, shadows: [LIFT] }) },
  Outline: { style: () => ({ size: 140 }) },
  Shadow: { style: () => ({ size: 140, fill: solid('#ffffff') }) },
  Comic: { style: () => ({ size: 150, case: 'upper', letterSpacing: 0.03 }), animations: { in: a('pop', 0.4) } },
  Elegant: { style: () => ({ size: 120, shadows: [shadow('#00000066', 0, 0.03, 0.08)] }), animations: { in: a('fade', 1), out: a('fade', 1) } },
  Handwritten: { style: () => ({ size: 120, shadows: [shadow('#0000008c', 0, 0.025, 0.05)] }) },
  Social: { style: () => ({ size: 80 }), animations: { in: a('pop', 0.4), out: a('fade', 0.3) } },
  Quotes: { style: () => ({ size: 76, lineHeight: 1.3, shadows: [LIFT] }), animations: { in: a('fade-words', 1.2), out: a('fade', 0.8) } },
  Sale: { style: () => ({ size: 140, case: 'upper' }), animations: { in: a('pop', 0.4) } },
  Holiday: { style: () => ({ size: 130, shadows: [LIFT] }), animations: { in: a('fade-up', 0.8) } },
  Minimal: { style: () => ({ font: 'Inter', weight: 500, size: 56, fill: solid('#ffffff'), shadows: [shadow('#00000059', 0, 0.02, 0.06)] }), animations: { in: a('fade', 0.8), out: a('fade', 0.6) } },
  Bold: { style: () => ({ size: 170, case: 'upper' }) },
  Kinetic: { style: () => ({ size: 110 }) },
};

/** Relative luminance of "#rrggbb[aa]". */
function luminance(colour: string): number {
  const lin = (c: number) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
  const [r, g, b] = [1, 3, 5].map((i) => lin(parseInt(colour.slice(i, i + 2), 16) / 255));
  return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
}
export const isLight = (colour: string) => 1.05 / (luminance(colour) + 0.05) < 3;

/** Puts a dark shadow first under a light fill that has no outline, background or full shadow list. */
export function legible(style: TextStyle): TextStyle {
  if (style.strokes.length > 0 || style.background !== null || style.shadows.length >= 4) return style;
  const f = style.fill;
  const light = f.kind === 'solid'
    ? (f.colour.length === 7 || parseInt(f.colour.slice(7), 16) >= 0x80) && isLight(f.colour)
    : f.stops.some((s) => isLight(s.colour));
  return light ? { ...style, shadows: [shadow('#000000bf', 0, 0, 0.1), ...style.shadows] } : style;
}

const SHELF_SAMPLES: Readonly<Record<string, readonly string[]>> = {
  Basic: ['Your text here'], 'Lower thirds': ['Alex Morgan', 'Jamie Lee', 'Sam Rivera'], Subtitles: ['This is what they said'],
  Titles: ['Big Title', 'The Big Day', 'Chapter One'], Outline: ['Bold Move', 'Outline', 'Stand Out'], Kinetic: ['Move it', 'Feel the beat'],
  Neon: ['Open Late', 'Night Mode', 'Glow Up'], Shadow: ['Lift Off', 'Deep Dive', 'Pop Out'], Gradient: ['Dream On', 'Golden Hour', 'New Wave'],
  Social: ['New Post', 'Link in Bio', 'Follow Me'], Bold: ['Big News', 'Breaking', 'Must See'], Quotes: ['Dream big'],
  Elegant: ['Grand Opening', 'Forever Yours', 'With Love'], Handwritten: ['Thank you', 'Hello there', 'Note to self'],
  Retro: ['Totally Rad', 'Groovy', 'Throwback'], Gaming: ['Victory', 'Level Up', 'Game On'], Sale: ['50% Off', 'Today Only', 'Big Sale'],
  Holiday: ['Trick or Treat', "Season's Greetings", 'Happy Holidays'], Minimal: ['Quiet', 'Simple', 'Less is more'], Comic: ['Kapow!', 'Whoa!', 'Boom!'],
};

const labelOf = (key: string) => {
  const words = key.split('-').slice(1).join(' ');
  return words.charAt(0).toUpperCase() + words.slice(1);
};

function handLooks(): TextPreset[] {
  const out: TextPreset[] = [];
  for (const shelf of TEXT_SHELVES) {
    const defaults = SHELF_DEFAULTS[shelf] ?? { style: () => ({}) };
    HAND_ROWS[shelf]!.forEach((row, i) => {
      const font = row.style.font ?? BARE.font;
      const style = legible({ ...BARE, ...defaults.style(font), ...row.style });
      const samples = SHELF_SAMPLES[shelf]!;
      const animations = { ...NO_ANIMATIONS, ...defaults.animations, ...row.animations };
      out.push(look(row.key, labelOf(row.key), shelf, row.sample ?? samples[i % samples.length]!, style, defaults.position, animations));
    });
  }
  return out;
}

export const RETIRED_LOOKS: ReadonlySet<string> = new Set([
  'basic-boxed', 'title-condensed', 'sub-shadow', 'sub-cinema', 'sub-rounded', 'sub-minimal', 'sub-thick', 'lt-glass', 'neon-red', 'neon-violet',
  'grad-sunset', 'outline-hollow', 'outline-shadowed', 'outline-neon', 'shadow-long', 'shadow-extrude', 'shadow-halo', 'shadow-emboss', 'retro-vintage',
  'elegant-caps', 'elegant-monogram', 'elegant-champagne', 'elegant-underline', 'elegant-dark', 'hand-signature', 'game-cyber', 'game-glitch', 'quote-boxed',
  'quote-gold', 'quote-script', 'quote-marker', 'quote-wide', 'min-white', 'min-grey', 'min-spaced', 'min-lower', 'min-serif', 'min-label', 'min-thin-line',
  'min-caption', 'min-number', 'bold-black', 'bold-boxed', 'bold-condensed', 'kin-typewriter',
]);

// Generated looks: the counts below fix how many fall on each shelf, theme, treatment and animation set.
const THEMES: Readonly<Record<string, readonly [string, string, string, string, string]>> = {
  classic: ['#ffffff', '#111111', '#ffd60a', '#ff8a00', '#111111e6'], sunset: ['#fff4e6', '#3d1308', '#ff7e5f', '#feb47b', '#5a1a0ae6'],
  ocean: ['#f0fbff', '#03045e', '#00b4d8', '#90e0ef', '#023e8ae6'], candy: ['#ffffff', '#4a0d3a', '#ff4fa3', '#ffd1ec', '#7b1fa2e6'],
  gold: ['#fff8e1', '#2a1d0f', '#e8c050', '#b8860b', '#1c1408e6'], fire: ['#fff3e0', '#1a0500', '#ff3d00', '#ffc400', '#3e0a00e6'],
  mint: ['#f1fff8', '#063b2a', '#2ee59d', '#a7f3d0', '#0b4f3ae6'], royal: ['#f5f3ff', '#1e1b4b', '#8b5cf6', '#c4b5fd', '#312e81e6'],
  retro: ['#fff1d6', '#264653', '#f4a261', '#e76f51', '#2a9d8fe6'], cyber: ['#e0fbff', '#0b0221', '#00f0ff', '#ff2bd6', '#1a0b3de6'],
  arcade: ['#ffffff', '#000000', '#39ff14', '#ffea00', '#101010e6'], sale: ['#ffffff', '#2b0006', '#ef233c', '#ffd60a', '#d90429e6'],
  festive: ['#ffffff', '#14301f', '#d62828', '#2a9d8f', '#7f1d1de6'], spooky: ['#fff7ed', '#1e0b2e', '#f97316', '#a855f7', '#2e1065e6'],
  ink: ['#fafafa', '#09090b', '#a1a1aa', '#e4e4e7', '#18181be6'], comic: ['#ffffff', '#000000', '#ffde00', '#00a8ff', '#e63946e6'],
};
const THEME_COUNTS: readonly [string, number][] = [
  ['classic', 116], ['ocean', 114], ['fire', 110], ['sale', 95], ['sunset', 93], ['candy', 91], ['mint', 87], ['cyber', 85],
  ['arcade', 84], ['royal', 83], ['gold', 80], ['spooky', 78], ['retro', 77], ['comic', 72], ['festive', 58], ['ink', 50],
];
const SHELF_COUNTS: readonly [string, number][] = [
  ['Outline', 179], ['Gaming', 169], ['Holiday', 136], ['Kinetic', 122], ['Shadow', 113], ['Sale', 95], ['Elegant', 85], ['Retro', 77], ['Social', 73],
  ['Comic', 72], ['Gradient', 70], ['Minimal', 50], ['Bold', 48], ['Titles', 37], ['Neon', 35], ['Quotes', 7], ['Handwritten', 5],
];
const TREATMENT_COUNTS: readonly [string, number][] = [
  ['marker', 189], ['double-outline', 188], ['gradient', 185], ['extruded', 177], ['outlined', 137], ['boxed', 119], ['lifted', 107], ['hollow', 101],
  ['long-shadow', 94], ['neon', 76],
];
const SETS: readonly [Partial<LookAnimations>, number][] = [
  [{ in: a('slide-right', 0.5), out: a('fade', 0.4) }, 144], [{ in: a('bounce', 0.6), out: a('fade', 0.4) }, 144],
  [{ in: a('pop-letters', 0.6), out: a('fade', 0.4), loop: a('wave', 1.2) }, 132], [{ in: a('rise-letters', 0.6), out: a('fade', 0.6) }, 126],
  [{ in: a('pop', 0.4), out: a('fade', 0.4) }, 117], [{ in: a('pop', 0.4), out: a('fade', 0.4), loop: a('glow-pulse', 1.8) }, 117],
  [{ in: a('fade-words', 1.2), out: a('fade', 0.6) }, 113], [{}, 112], [{ in: a('typewriter-caret', 1.5), out: a('fade', 0.6) }, 111],
  [{ in: a('decode', 1), out: a('fade', 0.4) }, 93], [{ in: a('flicker-in', 0.8), out: a('fade', 0.4), loop: a('neon-flicker', 2) }, 88],
  [{ in: a('zoom-in', 0.5), out: a('fade', 0.4) }, 76],
];
const GENERATED_FONTS: readonly [string, number][] = [
  ['Montserrat', 800], ['Poppins', 600], ['Inter', 700], ['Archivo Black', 400], ['Nunito', 800], ['Bebas Neue', 400], ['Anton', 400], ['Oswald', 700],
  ['Barlow Condensed', 800], ['Teko', 600], ['Playfair Display', 700], ['Cinzel', 700], ['Abril Fatface', 400], ['Great Vibes', 400], ['Dancing Script', 700],
  ['Pacifico', 400], ['Kaushan Script', 400], ['Lilita One', 400], ['Fredoka', 600], ['Luckiest Guy', 400], ['Bangers', 400], ['Permanent Marker', 400],
  ['Caveat', 700], ['Indie Flower', 400], ['Bungee', 400], ['Righteous', 400], ['Russo One', 400], ['Orbitron', 700], ['Alfa Slab One', 400],
  ['Press Start 2P', 400], ['VT323', 400], ['Space Mono', 700],
];
export const GENERATED_COUNT = 1373;
const CAPITALS = 569;
const ITALIC = 37;

const slug = (family: string) => family.toLowerCase().replace(/[^a-z0-9]+/g, '-');
const spread = (counts: readonly [string, number][]) => counts.flatMap(([name, n]) => Array<string>(n).fill(name));

/** A fixed shuffle, so the stored order never changes between builds. */
function shuffled<T>(items: T[], salt: number): T[] {
  return items.map((item, i) => ({ item, k: hash2(i, salt) })).sort((x, y) => x.k - y.k).map((x) => x.item);
}

function treatmentStyle(treatment: string, [L, D, A, A2, B]: readonly string[]): Partial<TextStyle> {
  switch (treatment) {
    case 'lifted':
      return { fill: solid(L!), shadows: [shadow('#000000bf', 0, 0, 0.1), LIFT] };
    case 'outlined':
      return { fill: solid(L!), strokes: [stroke(D!, 0.08)] };
    case 'double-outline':
      return { fill: solid(A!), strokes: [stroke(D!, 0.07), stroke(L!, 0.15)] };
    case 'hollow':
      return { fill: solid(`${D}00`), strokes: [stroke(L!, 0.05)], shadows: [LIFT] };
    case 'long-shadow':
      return { fill: solid(L!), shadows: [shadow('#000000bf', 0, 0, 0.1), ...[0.027, 0.054, 0.08].map((o) => shadow(D!, o, o, 0))] };
    case 'extruded':
      return { fill: solid(L!), strokes: [stroke(D!, 0.05)], shadows: [0.027, 0.054, 0.08].map((o) => shadow(A!, o, o, 0)) };
    case 'neon':
      return { fill: solid(L!), strokes: [stroke(A!, 0.04)], glow: glow(A!, 0.35, 1) };
    case 'gradient':
      return { fill: linear(90, A!, A2!), strokes: [stroke(D!, 0.06)] };
    case 'marker':
      return { fill: solid(D!), background: bands(A!) };
    default:
      return { fill: solid(L!), background: box(B!) };
  }
}

function generatedLooks(): TextPreset[] {
  const shelves = spread(SHELF_COUNTS);
  // Themes that share a shelf's name and count go on that shelf; the rest are spread over the others.
  const paired = new Map([['Sale', 'sale'], ['Comic', 'comic'], ['Minimal', 'ink'], ['Retro', 'retro']]);
  const rest = shuffled(spread(THEME_COUNTS.filter(([t]) => ![...paired.values()].includes(t))), 51);
  const treatments = shuffled(spread(TREATMENT_COUNTS), 52);
  const sets = shuffled(SETS.flatMap(([set, n]) => Array<Partial<LookAnimations>>(n).fill(set)), 53);
  const capitals = new Set(shuffled(Array.from({ length: GENERATED_COUNT }, (_, i) => i), 54).slice(0, CAPITALS));
  const used = new Set<string>();
  const samplesUsed = new Map<string, number>();
  let italics = 0;
  let next = 0;
  return shelves.map((shelf, i) => {
    const theme = paired.get(shelf) ?? rest[next++]!;
    const treatment = treatments[i]!;
    const caps = capitals.has(i);
    const italicKey = `tx-${theme}-playfair-display-italic-${treatment}${caps ? '-capitals' : ''}`;
    const italic = shelf === 'Elegant' && italics < ITALIC && !used.has(italicKey);
    if (italic) italics += 1;
    let f = italic ? 10 : Math.floor(hash2(i, 55) * GENERATED_FONTS.length);
    let key = '';
    for (let tries = 0; tries < GENERATED_FONTS.length; tries += 1, f = (f + 1) % GENERATED_FONTS.length) {
      key = `tx-${theme}-${slug(GENERATED_FONTS[f]![0])}-${italic ? 'italic-' : ''}${treatment}${caps ? '-capitals' : ''}`;
      if (!used.has(key)) break;
    }
    used.add(key);
    const [family, weight] = GENERATED_FONTS[f]!;
    const style: TextStyle = {
      ...BARE, font: family, weight, size: 120, align: 'center', lineHeight: null, underline: false, italic,
      case: caps ? 'upper' : 'none', letterSpacing: caps ? 0.06 : 0, ...treatmentStyle(treatment, THEMES[theme]!),
    };
    const words = [theme.charAt(0).toUpperCase() + theme.slice(1), family, ...(italic ? ['italic'] : []), treatment.replace(/-/g, ' '), ...(caps ? ['capitals'] : [])];
    const samples = SHELF_SAMPLES[shelf]!;
    const n = samplesUsed.get(shelf) ?? 0;
    samplesUsed.set(shelf, n + 1);
    return look(key, words.join(' '), shelf, samples[n % samples.length]!, style, { x: 0, y: 0 }, { ...NO_ANIMATIONS, ...sets[i] });
  });
}

/** Every look in catalogue order: base, hand-written shelf by shelf, then generated. */
export const TEXT_LOOKS: readonly TextPreset[] = [...BASE, ...handLooks(), ...generatedLooks()];
const BY_KEY = new Map(TEXT_LOOKS.map((l) => [l.key, l]));

/** The looks offered on the shelves, in catalogue order so a base look comes first on its shelf. */
/** The looks offered on the shelves, in catalogue order, so a base look comes first on its shelf. */
export const OFFERED_LOOKS: readonly TextPreset[] = TEXT_LOOKS.filter((l) => !RETIRED_LOOKS.has(l.key));

export function catalogueLook(key: string): TextPreset | null {
  return BY_KEY.get(key) ?? null;
}

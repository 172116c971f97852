// Looks: ready-made stacks of two to four catalogue effects, composed from phrase vocabularies by
// group. A look is never kept as such: applying it appends its parts to a clip's effect list.

import type { ClipEffect, Params } from '../document/project';
import { effectByKey } from './effectCatalogue';
import { appendLookParts, type EffectCategory } from './effects';

export interface LookPart {
  readonly kind: string;
  readonly params: Params;
}

export interface Look {
  readonly key: string;
  readonly name: string;
  readonly category: EffectCategory;
  readonly parts: readonly LookPart[];
  readonly words: string;
  readonly niches: readonly string[];
  readonly moves: boolean;
}

type Phrase = readonly [phrase: string, words: string, kind: string, params: Params];

interface Group {
  readonly category: EffectCategory;
  readonly words: string;
  readonly niches: readonly string[];
  readonly phrases: readonly Phrase[];
}

const corners = (amount: number): Phrase => ['dark corners', 'vignette', 'vignette', { amount }];
const fringed = (strength: number): Phrase => ['fringed', 'chromatic aberration', 'chromatic-aberration', { strength }];
const glowing = (strength: number): Phrase => ['glowing', 'glow', 'glow', { strength }];

const GROUPS: Readonly<Record<string, Group>> = {
  tape: {
    category: 'Retro', words: 'retro vhs tape 80s 90s camcorder', niches: ['music', 'vlog', 'gaming', 'events'],
    phrases: [
      ['Soft tape', 'vhs', 'vhs', { strength: 0.45 }],
      ['Worn tape', 'vhs worn', 'vhs', { strength: 0.85 }],
      ['scan lines', 'scanlines', 'scan-lines', { lines: 240, strength: 0.35 }],
      ['on a CRT', 'crt tv screen', 'crt', { curve: 0.45, lines: 0.6 }],
      ['colour bleed', 'rgb split', 'rgb-split', { distance: 0.006, angle: 0 }],
      fringed(0.6),
      ['grainy', 'grain noise', 'noise', { amount: 0.25, size: 1.5 }],
      corners(0.5),
    ],
  },
  film: {
    category: 'Retro', words: 'old film vintage cinema projector', niches: ['faith', 'events', 'music', 'vlog'],
    phrases: [
      ['Old film', 'film', 'old-film', { strength: 0.5 }],
      ['Silent film', 'film silent', 'old-film', { strength: 0.9 }],
      ['dusty', 'dust', 'film-dust', { amount: 0.35 }],
      ['scratched', 'scratches', 'film-dust', { amount: 0.85 }],
      ['halation', 'halation glow', 'halation', { strength: 0.5 }],
      corners(0.6),
      ['widescreen', 'letterbox bars', 'letterbox', { shape: '185' }],
    ],
  },
  dream: {
    category: 'Light', words: 'dreamy soft romantic aesthetic', niches: ['beauty', 'events', 'music', 'vlog', 'faith'],
    phrases: [
      ['Glow', 'glow', 'glow', { strength: 0.7, radius: 0.03, threshold: 0.5 }],
      ['Bloom', 'bloom', 'bloom', { strength: 0.9, threshold: 0.6 }],
      ['Soft focus', 'soft', 'soft-focus', { strength: 0.6 }],
      ['warm leak', 'light leak orange', 'light-leak', { colour: '#ff7a2f', strength: 0.55 }],
      ['pink leak', 'light leak pink', 'light-leak', { colour: '#ff4fa3', strength: 0.5 }],
      ['bokeh', 'bokeh lights', 'bokeh', { colour: '#ffd28a', amount: 0.5 }],
      ['sparkles', 'sparkle glitter', 'sparkle', { amount: 0.6 }],
      corners(0.4),
    ],
  },
  party: {
    category: 'Light', words: 'party club dance beat', niches: ['music', 'events'],
    phrases: [
      ['Strobe', 'strobe', 'strobe', { rate: 6 }],
      ['Flash', 'flash', 'flash', { rate: 2, strength: 0.7 }],
      ['Pulse', 'zoom pulse beat', 'zoom-pulse', { strength: 0.08, rate: 2 }],
      ['Shake', 'shake', 'shake', { strength: 0.02, speed: 12 }],
      ['neon', 'neon edges cyan', 'neon-edges', { colour: '#00f0ff', strength: 0.9 }],
      ['pink neon', 'neon edges pink', 'neon-edges', { colour: '#ff2bd6', strength: 0.9 }],
      ['colour split', 'rgb split', 'rgb-split', { distance: 0.012, angle: 0 }],
      ['club lights', 'bokeh lights', 'bokeh', { colour: '#ff7ad9', amount: 0.6 }],
      ['sparkles', 'sparkle', 'sparkle', { amount: 0.7 }],
      glowing(0.8),
    ],
  },
  cinema: {
    category: 'Stylise', words: 'cinematic movie film widescreen', niches: ['vlog', 'travel', 'events', 'real-estate'],
    phrases: [
      ['Scope', 'letterbox 2.35', 'letterbox', { shape: '235' }],
      ['Flat', 'letterbox 1.85', 'letterbox', { shape: '185' }],
      ['halation', 'halation', 'halation', { strength: 0.4 }],
      ['flare', 'lens flare', 'lens-flare', { x: 0.25, y: 0.2, strength: 0.7 }],
      ['sun rays', 'sun rays light', 'sun-rays', { x: 0.5, y: 0.15, strength: 0.6 }],
      ['fine grain', 'grain', 'noise', { amount: 0.18, size: 1.2 }],
      corners(0.35),
    ],
  },
  art: {
    category: 'Stylise', words: 'art drawing painting comic', niches: ['kids', 'education', 'music'],
    phrases: [
      ['Cartoon', 'cartoon comic', 'cartoon', { levels: 5, lines: 0.8 }],
      ['Halftone', 'halftone comic dots', 'halftone', { size: 0.012, angle: 45 }],
      ['Poster', 'posterise', 'posterise', { levels: 4 }],
      ['Sketch', 'sketch pencil', 'sketch', { strength: 1 }],
      ['Crosshatch', 'crosshatch ink', 'crosshatch', { spacing: 0.012 }],
      ['Oil paint', 'oil painting', 'oil-paint', { size: 0.006 }],
      ['inked', 'edges outline', 'edges', { strength: 0.6 }],
      corners(0.5),
    ],
  },
  glitch: {
    category: 'Glitch', words: 'glitch digital error broken', niches: ['gaming', 'music', 'news'],
    phrases: [
      ['Glitch', 'glitch', 'glitch', { strength: 0.6, rate: 12 }],
      ['Blocks', 'block glitch', 'block-glitch', { size: 0.08, amount: 0.4, rate: 10 }],
      ['Jitter', 'line jitter', 'jitter', { strength: 0.5, rate: 15 }],
      ['RGB', 'rgb split', 'rgb-split', { distance: 0.01, angle: 0 }],
      fringed(0.7),
      ['static', 'digital noise static', 'digital-noise', { amount: 0.35 }],
      ['scan lines', 'scanlines', 'scan-lines', { lines: 300, strength: 0.3 }],
    ],
  },
  weather: {
    category: 'Weather', words: 'weather mood season', niches: ['travel', 'seasons', 'vlog', 'faith'],
    phrases: [
      ['Snow', 'snow winter', 'snow', { amount: 0.5, speed: 0.6 }],
      ['Blizzard', 'snow storm winter', 'snow', { amount: 0.9, speed: 1.2 }],
      ['Rain', 'rain', 'rain', { amount: 0.5, angle: 8 }],
      ['Storm', 'rain storm', 'rain', { amount: 0.9, angle: 20 }],
      glowing(0.5),
      ['city lights', 'bokeh', 'bokeh', { colour: '#ffd28a', amount: 0.4 }],
      // Three weather looks end in dark corners; the group writes none of its own, so it takes the common one.
      corners(0.5),
    ],
  },
  lens: {
    category: 'Distort', words: 'lens camera distort', niches: ['vlog', 'kids', 'sports', 'gaming'],
    phrases: [
      ['Fisheye', 'fisheye', 'fisheye', { strength: 0.5 }],
      ['Pincushion', 'pincushion', 'fisheye', { strength: -0.5 }],
      ['Bulge', 'bulge', 'bulge', { strength: 0.5, radius: 0.4 }],
      ['Pinch', 'pinch', 'pinch', { strength: 0.5, radius: 0.4 }],
      ['Swirl', 'swirl twirl', 'swirl', { angle: 180, radius: 0.4 }],
      fringed(0.6),
      corners(0.5),
    ],
  },
  flow: {
    category: 'Distort', words: 'dream trippy flowing water', niches: ['music', 'faith', 'beauty'],
    phrases: [
      ['Wave', 'wave', 'wave', { amplitude: 0.015, frequency: 4, speed: 1 }],
      ['Ripple', 'ripple water', 'ripple', { amplitude: 0.01, frequency: 12, speed: 1 }],
      ['Haze', 'heat haze', 'heat-haze', { strength: 0.008, speed: 1 }],
      fringed(0.5),
      ['blooming', 'bloom', 'bloom', { strength: 0.7 }],
    ],
  },
  vision: {
    category: 'Colour', words: 'camera vision spy security', niches: ['gaming', 'news', 'sports'],
    phrases: [
      ['Night vision', 'night vision green', 'night-vision', { amount: 1 }],
      ['Thermal', 'thermal heat camera', 'thermal', { amount: 1 }],
      ['Infrared', 'infrared', 'infrared', { amount: 1 }],
      ['scan lines', 'scanlines monitor', 'scan-lines', { lines: 240, strength: 0.4 }],
      ['scope', 'vignette', 'vignette', { amount: 0.6 }],
    ],
  },
  pop: {
    category: 'Colour', words: 'colour pop accent', niches: ['beauty', 'food', 'travel', 'events'],
    phrases: [
      ['Red splash', 'colour splash red', 'colour-splash', { hue: 0, width: 30 }],
      ['Blue splash', 'colour splash blue', 'colour-splash', { hue: 210, width: 35 }],
      ['Green splash', 'colour splash green', 'colour-splash', { hue: 120, width: 35 }],
      ['Gold splash', 'colour splash yellow gold', 'colour-splash', { hue: 45, width: 30 }],
      ['Pink duotone', 'duotone pink', 'duotone', { dark: '#1b1464', light: '#ff5c8a' }],
      ['Teal duotone', 'duotone teal', 'duotone', { dark: '#002b36', light: '#2ec4b6' }],
      ['Sunset map', 'gradient map sunset', 'gradient-map', { dark: '#2b0f3a', mid: '#e4572e', light: '#ffe8a3' }],
      glowing(0.5),
      ['grainy', 'grain', 'noise', { amount: 0.2 }],
      corners(0.5),
    ],
  },
};

/** The looks by category, each written as its key without "look-"; names and parts follow from the phrases. */
const LOOK_KEYS: readonly (readonly [EffectCategory, string])[] = [
  ['Retro', 'tape-soft-tape-scan-lines-grainy-dark-corners tape-soft-tape-on-a-crt-grainy-dark-corners tape-soft-tape-colour-bleed-grainy-dark-corners tape-soft-tape-colour-bleed-grainy tape-soft-tape-fringed-grainy tape-worn-tape-on-a-crt-grainy film-old-film-dusty-halation-widescreen film-old-film-dusty-dark-corners-widescreen film-old-film-dusty-widescreen film-silent-film-dusty-halation-widescreen film-silent-film-dusty-dark-corners-widescreen film-silent-film-dusty-widescreen'],
  ['Light', 'dream-glow-warm-leak-dark-corners dream-glow-warm-leak dream-glow-pink-leak-dark-corners dream-glow-pink-leak dream-glow-bokeh-dark-corners dream-bloom-warm-leak-dark-corners dream-bloom-warm-leak dream-bloom-pink-leak-dark-corners dream-bloom-pink-leak dream-bloom-bokeh-dark-corners dream-bloom-bokeh dream-bloom-sparkles dream-soft-focus-warm-leak-dark-corners dream-soft-focus-warm-leak dream-soft-focus-pink-leak-dark-corners dream-soft-focus-pink-leak dream-soft-focus-bokeh-dark-corners party-strobe-neon-glowing party-strobe-pink-neon-glowing party-strobe-colour-split-glowing party-flash-neon-glowing party-flash-pink-neon-glowing party-flash-colour-split party-flash-club-lights-glowing party-flash-club-lights party-pulse-colour-split party-pulse-club-lights party-pulse-sparkles party-shake-neon-glowing party-shake-neon party-shake-pink-neon-glowing party-shake-colour-split-glowing party-shake-colour-split party-shake-club-lights-glowing party-shake-club-lights'],
  ['Stylise', 'cinema-scope-halation-fine-grain-dark-corners cinema-scope-halation-fine-grain cinema-scope-flare-fine-grain-dark-corners cinema-scope-sun-rays-fine-grain-dark-corners cinema-scope-sun-rays-fine-grain cinema-flat-halation-fine-grain-dark-corners cinema-flat-halation-fine-grain cinema-flat-flare-fine-grain-dark-corners cinema-flat-flare-fine-grain cinema-flat-sun-rays-fine-grain-dark-corners cinema-flat-sun-rays-fine-grain cinema-flat-fine-grain art-cartoon-inked art-cartoon-dark-corners art-halftone-inked art-halftone-dark-corners art-poster-inked art-poster-dark-corners art-sketch-inked art-sketch-dark-corners art-crosshatch-inked art-crosshatch-dark-corners art-oil-paint-inked'],
  ['Glitch', 'glitch-glitch-rgb-static glitch-glitch-rgb-scan-lines glitch-glitch-rgb glitch-glitch-fringed-static glitch-glitch-fringed glitch-glitch-static glitch-blocks-rgb-static glitch-blocks-rgb-scan-lines glitch-blocks-rgb glitch-blocks-fringed-static glitch-blocks-fringed-scan-lines glitch-blocks-fringed glitch-blocks-static glitch-blocks-scan-lines glitch-jitter-rgb-static glitch-jitter-rgb glitch-jitter-fringed-static glitch-jitter-fringed glitch-jitter-static'],
  ['Weather', 'weather-snow-glowing-dark-corners weather-snow-city-lights weather-blizzard-city-lights weather-rain-glowing-dark-corners weather-rain-glowing weather-rain-city-lights weather-storm-glowing-dark-corners weather-storm-glowing weather-storm-city-lights-dark-corners'],
  ['Distort', 'lens-fisheye-fringed-dark-corners lens-pincushion-fringed-dark-corners lens-pincushion-fringed lens-bulge-fringed lens-pinch-fringed lens-swirl-fringed-dark-corners lens-swirl-fringed flow-wave-fringed flow-wave-blooming flow-ripple-fringed flow-haze-fringed'],
  ['Colour', 'vision-night-vision-scan-lines vision-night-vision-scope vision-thermal-scan-lines vision-thermal-scope vision-infrared-scan-lines vision-infrared-scope pop-red-splash-glowing pop-red-splash-dark-corners pop-blue-splash-glowing pop-blue-splash-grainy pop-blue-splash-dark-corners pop-green-splash-glowing pop-green-splash-grainy pop-green-splash-dark-corners pop-gold-splash-grainy pop-gold-splash-dark-corners pop-pink-duotone-dark-corners pop-teal-duotone-glowing pop-teal-duotone-dark-corners pop-sunset-map-glowing pop-sunset-map-grainy pop-sunset-map-dark-corners'],
];

/** Lower case, each run of other characters a hyphen. */
export const slugOf = (text: string): string => text.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');

/** The phrases a key's tail is made of, longest phrase first at each point; null when it does not parse. */
function phrasesOf(group: Group, tail: string): Phrase[] | null {
  if (tail === '') return [];
  const candidates = [...group.phrases].sort((p, q) => slugOf(q[0]).length - slugOf(p[0]).length);
  for (const phrase of candidates) {
    const slug = slugOf(phrase[0]);
    if (tail === slug || tail.startsWith(`${slug}-`)) {
      const rest = phrasesOf(group, tail.slice(slug.length + 1));
      if (rest !== null) return [phrase, ...rest];
    }
  }
  return null;
}

function lookOf(category: EffectCategory, written: string): Look {
  const groupKey = written.slice(0, written.indexOf('-'));
  const group = GROUPS[groupKey];
  const phrases = group === undefined ? null : phrasesOf(group, written.slice(groupKey.length + 1));
  if (phrases === null) throw new Error(`the look "${written}" is not made of its group's phrases`);
  return {
    key: `look-${written}`,
    name: phrases.map((p) => p[0]).join(', '),
    category,
    parts: phrases.map(([, , kind, params]) => ({ kind, params })),
    words: [group.words, ...phrases.map((p) => p[1])].join(' '),
    niches: group.niches,
    moves: phrases.some(([, , kind]) => effectByKey(kind)?.moves === true),
  };
}

export const LOOKS: readonly Look[] = LOOK_KEYS.flatMap(([category, keys]) => keys.split(' ').map((key) => lookOf(category, key)));

const byKey = new Map(LOOKS.map((l) => [l.key, l]));

export function lookByKey(key: string): Look | null {
  return byKey.get(key) ?? null;
}

/** A look's parts appended to a clip's effects in order, each a new record with its own id. */
export function applyLook(effects: readonly ClipEffect[], look: Look): ClipEffect[] {
  return appendLookParts(effects, look.parts.map((p) => ({ type: p.kind, params: p.params })), effectByKey);
}

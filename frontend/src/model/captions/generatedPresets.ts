// The generated caption presets: every palette combined with a handful of the caption fonts, and each
// combination with some of the treatments, in numbers fixed per palette and per treatment.

import type { CaptionStyle } from '../document/project';
import { CAPTION_FONTS, SINGLE_WEIGHT } from './faces';
import type { CaptionPreset } from './handPresets';

interface Palette {
  readonly key: string;
  readonly name: string;
  readonly niches: readonly string[];
  readonly colour: string;
  readonly highlight: string;
  readonly dark: string;
  readonly count: number;
  /** Only these treatments (the film and marker palettes). */
  readonly only?: 'cinematic' | 'highlighter';
}

const P = (key: string, niches: string, colour: string, highlight: string, dark: string, count: number, only?: Palette['only']): Palette => ({
  key, name: key.split('-').map((w) => w[0]!.toUpperCase() + w.slice(1)).join(' '), niches: niches.split(' '), colour, highlight, dark, count,
  ...(only === undefined ? {} : { only }),
});

export const PALETTES: readonly Palette[] = [
  P('toxic', 'gaming', '#ffffff', '#39ff14', '#000000', 72), P('arcade', 'gaming music', '#00f0ff', '#ff2bd6', '#0b0221', 50),
  P('studio', 'podcast', '#f5ead0', '#f2b134', '#1c1917', 31), P('late-show', 'podcast music', '#ffffff', '#fb7185', '#1e1b4b', 41),
  P('classroom', 'education', '#ffffff', '#4da3ff', '#0f172a', 52), P('chalk', 'education kids', '#f8fafc', '#facc15', '#1f2937', 44),
  P('boardroom', 'business', '#ffffff', '#14b8a6', '#0f172a', 39), P('ledger', 'business news', '#e2e8f0', '#38bdf8', '#020617', 21),
  P('sanctuary', 'faith', '#fdf6e3', '#e8c050', '#292524', 30), P('psalm', 'faith events', '#ffffff', '#c9a227', '#1c1917', 32),
  P('playground', 'kids', '#ffd60a', '#ff4d4d', '#1d3557', 60), P('crayon', 'kids education', '#ffffff', '#22c55e', '#1e3a8a', 50),
  P('bulletin', 'news', '#ffffff', '#ffd60a', '#0b1f3a', 46), P('wire', 'news business', '#ffffff', '#f97316', '#111827', 38),
  P('stadium', 'sports', '#ffffff', '#ff7a00', '#000000', 53), P('scoreboard', 'sports fitness', '#fef08a', '#ef4444', '#111111', 56),
  P('kitchen', 'food', '#ffffff', '#ff5a36', '#2b1608', 57), P('bistro', 'food events', '#fff7ed', '#84cc16', '#1c1917', 39),
  P('lagoon', 'travel', '#ffffff', '#2ec4b6', '#03324a', 39), P('passport', 'travel vlog', '#fefce8', '#f59e0b', '#1c1917', 36),
  P('gym', 'fitness', '#ffffff', '#b8ff3b', '#000000', 53), P('cardio', 'fitness sports', '#ffffff', '#fb2c5a', '#111111', 31),
  P('blush', 'beauty', '#ffffff', '#ffb3c6', '#3f1d2b', 36), P('rose-gold', 'beauty events', '#fff1ec', '#e8a87c', '#3b2320', 29),
  P('encore', 'music', '#ffffff', '#c084fc', '#13002b', 72), P('vinyl', 'music podcast', '#f5f5f4', '#f43f5e', '#0c0a09', 27),
  P('open-house', 'real-estate', '#ffffff', '#d4af37', '#1f2937', 20), P('listing', 'real-estate business', '#ffffff', '#10b981', '#0f172a', 24),
  P('champagne', 'events', '#fffaf0', '#f7d774', '#231a0d', 26), P('confetti', 'events kids', '#ffffff', '#f472b6', '#2e1065', 45),
  P('daily', 'vlog', '#ffffff', '#ffd60a', '#111827', 45), P('sunday', 'vlog beauty', '#ffffff', '#fdba74', '#292524', 43),
  P('evergreen', 'seasons', '#ffffff', '#ef4444', '#14532d', 50), P('pumpkin', 'seasons', '#fff7ed', '#f97316', '#1c0f05', 33),
  P('crescent', 'seasons faith', '#ffffff', '#e8c050', '#0b1a33', 18), P('lantern', 'seasons events', '#fffbeb', '#facc15', '#1c1304', 38),
  P('film', 'vlog travel events', '#f5f5f5', '#f5f5f5', '#000000', 20, 'cinematic'),
  P('marker', 'education business vlog', '#ffffff', '#facc15', '#000000', 34, 'highlighter'),
];

const COMMON = ['outlined', 'bold-outline', 'shadow', 'boxed'] as const;
const OTHER = ['glow', 'karaoke', 'subtitle', 'subtitle-box'] as const;
const CINEMATIC: readonly [string, number][] = [
  ['soft-shadow', 3], ['soft-shadow-capitals', 4], ['band', 1], ['band-capitals', 4], ['bars', 1], ['outline', 4], ['outline-capitals', 3],
];
const HIGHLIGHTER: readonly [string, number][] = [['marked', 7], ['marked-capitals', 10], ['ringed', 7], ['ringed-capitals', 10]];

/** Palettes whose first niche has its own shelf put their common treatments there. */
const NICHE_SHELVES: Readonly<Record<string, string>> = { gaming: 'Gaming', podcast: 'Podcast', education: 'Educational', news: 'News', vlog: 'Vlog' };
const COMMON_SHELVES: Readonly<Record<string, string>> = { outlined: 'Trending', 'bold-outline': 'Bold', shadow: 'Minimal', boxed: 'Boxed' };

// Split of the other treatments between niche-shelf palettes and the rest, and the common treatments
// on niche shelves; with the per-palette counts these give the shelf totals.
const NICHE_OTHER = { glow: 80, karaoke: 28, subtitle: 10, 'subtitle-box': 15 };
const REST_OTHER = { glow: 228, karaoke: 28, subtitle: 5, 'subtitle-box': 6 };
const NICHE_COMMON = { outlined: 83, 'bold-outline': 84, shadow: 85, boxed: 77 };
const REST_COMMON = { outlined: 195, 'bold-outline': 176, shadow: 194, boxed: 182 };
const GROUP_COMMON: Readonly<Record<string, number>> = { Gaming: 87, Podcast: 46, Educational: 68, News: 62, Vlog: 66 };

/** Shares of a whole by weights, rounded by largest remainders so that they add up. */
function shares(total: number, weights: readonly number[]): number[] {
  const sum = weights.reduce((a, b) => a + b, 0);
  const raw = weights.map((w) => (sum === 0 ? 0 : (total * w) / sum));
  const out = raw.map(Math.floor);
  let left = total - out.reduce((a, b) => a + b, 0);
  const order = raw.map((r, i) => [r - Math.floor(r), i] as const).sort((a, b) => b[0] - a[0] || a[1] - b[1]);
  for (const [, i] of order) {
    if (left <= 0) break;
    out[i]! += 1;
    left -= 1;
  }
  return out;
}

/** A matrix with the given row and column sums, filled column by column in proportion to what each row still needs. */
function fill(rows: readonly number[], columns: readonly number[]): number[][] {
  const need = [...rows];
  const out = rows.map(() => columns.map(() => 0));
  columns.forEach((c, j) => {
    const part = j === columns.length - 1 ? [...need] : shares(c, need);
    part.forEach((v, i) => {
      out[i]![j] = v;
      need[i]! -= v;
    });
  });
  return out;
}

/** Treatment counts per palette, in PALETTES order. */
export function treatmentCounts(): Map<string, Map<string, number>> {
  const result = new Map<string, Map<string, number>>();
  const general = PALETTES.filter((p) => p.only === undefined);
  const shelfOf = (p: Palette) => NICHE_SHELVES[p.niches[0]!];
  const niche = general.filter((p) => shelfOf(p) !== undefined);
  const rest = general.filter((p) => shelfOf(p) === undefined);

  // Common counts per niche palette: each group's total shared by palette size.
  const nicheCommon: number[] = [];
  for (const [shelf, total] of Object.entries(GROUP_COMMON)) {
    const group = niche.filter((p) => shelfOf(p) === shelf);
    shares(total, group.map((p) => p.count)).forEach((v, i) => { nicheCommon[niche.indexOf(group[i]!)] = v; });
  }
  const restOtherTotal = Object.values(REST_OTHER).reduce((a, b) => a + b, 0);
  const restOther = shares(restOtherTotal, rest.map((p) => Math.min(p.count, 56)));
  const place = (palettes: readonly Palette[], common: readonly number[], commonCols: Record<string, number>, otherCols: Record<string, number>) => {
    const c = fill(common, COMMON.map((t) => commonCols[t]!));
    const o = fill(palettes.map((p, i) => p.count - common[i]!), OTHER.map((t) => otherCols[t]!));
    palettes.forEach((p, i) => result.set(p.key, new Map([...COMMON.map((t, j) => [t, c[i]![j]!] as const), ...OTHER.map((t, j) => [t, o[i]![j]!] as const)])));
  };
  place(niche, nicheCommon, NICHE_COMMON, NICHE_OTHER);
  place(rest, rest.map((p, i) => p.count - restOther[i]!), REST_COMMON, REST_OTHER);
  for (const p of PALETTES) if (p.only !== undefined) result.set(p.key, new Map(p.only === 'cinematic' ? CINEMATIC : HIGHLIGHTER));
  return result;
}

const NUMBER_WORDS = ['one word', 'two words', 'three words', 'four words', 'five words', 'six words', 'seven words', 'eight words'];
const EFFECT_WORDS: Readonly<Record<string, string>> = {
  none: 'no marked word', colour: 'coloured word', box: 'boxed word', 'box-outline': 'ringed word', underline: 'underlined word', pop: 'popping word',
  bounce: 'bouncing word', glow: 'glowing word', shake: 'shaking word', gradient: 'gradient word', emoji: 'emoji word',
};
const COMMON_EFFECTS = ['box', 'colour', 'pop', 'underline', 'bounce', 'shake', 'gradient', 'emoji', 'colour', 'box-outline'];
const ANIMATIONS = ['fade', 'pop', 'slide-up', 'zoom', 'bounce', 'blur', 'fade', 'pop'];
const DESCRIPTIONS: Readonly<Record<string, string>> = {
  outlined: 'outlined', 'bold-outline': 'heavy outline', shadow: 'soft shadow', boxed: 'on a box', glow: 'glowing edge', karaoke: 'sung word by word',
  subtitle: 'subtitle lines', 'subtitle-box': 'subtitle lines on a box', 'soft-shadow': 'soft shadow lines', 'soft-shadow-capitals': 'soft shadow capitals',
  band: 'on a band', 'band-capitals': 'capitals on a band', bars: 'between black bars', outline: 'outlined lines', 'outline-capitals': 'outlined capitals',
  marked: 'marked', 'marked-capitals': 'marked capitals', ringed: 'ringed', 'ringed-capitals': 'ringed capitals',
};
const NAME_WORDS: Readonly<Record<string, string>> = { 'bold-outline': 'bold outline', 'subtitle-box': 'subtitle box' };

const slug = (font: string) => font.toLowerCase().replace(/ /g, '-');

function look(p: Palette, font: string, treatment: string, i: number): { look: CaptionStyle; shelf: string; base: CaptionPreset['base'] } {
  const capitals = SINGLE_WEIGHT.has(font) || i % 3 === 0 || treatment.endsWith('-capitals');
  const common: CaptionStyle = {
    font, colour: p.colour, highlight: p.highlight, outlineColour: null, outlineWidth: null, shadowColour: null, background: null,
    case: capitals ? 'upper' : 'none', wordsPerCard: 1 + ((i * 5 + font.length) % 8), lines: null,
    effect: COMMON_EFFECTS[(i + font.length) % COMMON_EFFECTS.length]!, animation: ANIMATIONS[(i + 2 * font.length) % ANIMATIONS.length]!,
  };
  const shelf = NICHE_SHELVES[p.niches[0]!] ?? COMMON_SHELVES[treatment] ?? '';
  const lines = (words: number) => ({ wordsPerCard: words, lines: words > 4 ? 2 : 1 });
  const capitalCard = treatment.endsWith('-capitals') ? { case: 'upper' as const, ...lines(4) } : { case: 'none' as const, ...lines(8) };
  switch (treatment) {
    case 'outlined': return { shelf, base: 'highlight', look: { ...common, outlineColour: p.dark, outlineWidth: 0.1 } };
    case 'bold-outline': return { shelf, base: 'highlight', look: { ...common, outlineColour: p.dark, outlineWidth: 0.2 } };
    case 'shadow': return { shelf, base: 'highlight', look: { ...common, outlineColour: p.dark, outlineWidth: 0.035, shadowColour: p.dark } };
    case 'boxed': return { shelf, base: 'highlight', look: { ...common, outlineWidth: 0, background: `${p.dark}e6` } };
    case 'glow': return { shelf: 'Neon', base: 'highlight', look: { ...common, outlineWidth: 0, shadowColour: p.highlight, effect: 'glow' } };
    case 'karaoke': return { shelf: 'Karaoke', base: 'karaoke', look: { ...common, outlineColour: p.dark, outlineWidth: 0.1, wordsPerCard: 6, lines: 2, effect: null } };
    case 'subtitle': return { shelf: 'Minimal', base: 'block', look: { ...common, outlineColour: p.dark, outlineWidth: 0.035, shadowColour: p.dark, ...lines(8), effect: null, animation: 'fade' } };
    case 'subtitle-box': return { shelf: 'Boxed', base: 'block', look: { ...common, outlineWidth: 0, background: `${p.dark}d9`, ...lines(8), effect: null, animation: 'fade' } };
    case 'soft-shadow': case 'soft-shadow-capitals':
      return { shelf: 'Cinematic', base: 'block', look: { ...common, ...capitalCard, outlineColour: '#000000', outlineWidth: 0.035, shadowColour: '#000000e6', effect: null, animation: 'fade' } };
    case 'band': case 'band-capitals':
      return { shelf: 'Cinematic', base: 'block', look: { ...common, ...capitalCard, outlineWidth: 0, background: '#000000b3', effect: null, animation: 'fade' } };
    case 'bars': return { shelf: 'Cinematic', base: 'block', look: { ...common, ...lines(8), case: 'none', outlineWidth: 0, background: '#000000', effect: null, animation: 'fade' } };
    case 'outline': case 'outline-capitals':
      return { shelf: 'Cinematic', base: 'block', look: { ...common, ...capitalCard, outlineColour: '#000000', outlineWidth: 0.06, effect: null, animation: 'fade' } };
    default: {
      const caps = treatment.endsWith('-capitals');
      return {
        shelf: 'Highlighter', base: 'highlight',
        look: { ...common, outlineColour: '#000000', outlineWidth: 0.09, effect: treatment.startsWith('ringed') ? 'box-outline' : 'box', case: caps ? 'upper' : 'none', wordsPerCard: caps ? 2 : 4, lines: null },
      };
    }
  }
}

function generate(): CaptionPreset[] {
  const counts = treatmentCounts();
  const out: CaptionPreset[] = [];
  PALETTES.forEach((p, pi) => {
    const cells = counts.get(p.key)!;
    const nFonts = Math.min(15, Math.max(7, ...cells.values()));
    const fonts = Array.from({ length: nFonts }, (_, k) => CAPTION_FONTS[(pi * 11 + k * 3) % CAPTION_FONTS.length]!);
    // The toxic palette's first outlined font is Bungee, one word per card, boxed and fading.
    if (p.key === 'toxic') {
      fonts.splice(Math.max(0, fonts.indexOf('Bungee')), 1);
      fonts.unshift('Bungee');
    }
    let t = 0;
    for (const [treatment, count] of cells) {
      for (let k = 0; k < count; k += 1) {
        const font = fonts[(k + t * 2) % fonts.length]!;
        const i = out.length;
        let made = look(p, font, treatment, i);
        if (p.key === 'toxic' && treatment === 'outlined' && font === 'Bungee') {
          made = { ...made, look: { ...made.look, case: 'upper', wordsPerCard: 1, effect: 'box', animation: 'fade' } };
        }
        const words = made.look.wordsPerCard ?? 4;
        const effect = made.look.effect ?? 'none';
        const glow = treatment === 'glow';
        out.push({
          key: `cap-${p.key}-${slug(font)}-${treatment}`,
          name: `${p.name} ${font} ${NAME_WORDS[treatment] ?? treatment.replace(/-/g, ' ')}`,
          shelf: made.shelf, base: made.base, look: made.look,
          blurb: `${font}, ${DESCRIPTIONS[treatment]}; ${EFFECT_WORDS[effect]}, ${NUMBER_WORDS[words - 1]}.${glow ? ' For dark footage.' : ''}`,
          darkOnly: made.shelf === 'Neon', niches: p.niches, retired: false,
        });
      }
      t += 1;
    }
  });
  return out;
}

export const GENERATED_PRESETS: readonly CaptionPreset[] = generate();

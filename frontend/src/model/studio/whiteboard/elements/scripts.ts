// Which script a text is written in, and the font families its lettering tries, in order.
import { scriptFamilies } from '../../../fonts/fontRegistry';
import { type DrawingStyle } from '../boardStyles';

export const RTL_SCRIPTS = new Set(['ur', 'ar', 'he', 'dv']);
export const TALL_SCRIPTS = new Set(['ur', 'ar', 'hi', 'mr', 'ne', 'bn', 'pa', 'th', 'lo', 'km', 'my', 'kn', 'ml', 'or', 'si', 'bo', 'dv']);

// [first, last, script] code-point blocks.
const BLOCKS: readonly (readonly [number, number, string])[] = [
  [0x0370, 0x03ff, 'el'], [0x1f00, 0x1fff, 'el'],
  [0x0400, 0x052f, 'ru'], [0x1c80, 0x1c8f, 'ru'], [0x2de0, 0x2dff, 'ru'], [0xa640, 0xa69f, 'ru'],
  [0x0530, 0x058f, 'hy'],
  [0x0590, 0x05ff, 'he'], [0xfb1d, 0xfb4f, 'he'],
  [0x0600, 0x06ff, 'ur'], [0x0750, 0x077f, 'ur'], [0x0870, 0x08ff, 'ur'], [0xfb50, 0xfdff, 'ur'], [0xfe70, 0xfeff, 'ur'],
  [0x0780, 0x07bf, 'dv'],
  [0x0900, 0x097f, 'hi'], [0xa8e0, 0xa8ff, 'hi'],
  [0x0980, 0x09ff, 'bn'], [0x0a00, 0x0a7f, 'pa'], [0x0a80, 0x0aff, 'gu'], [0x0b00, 0x0b7f, 'or'], [0x0b80, 0x0bff, 'ta'],
  [0x0c00, 0x0c7f, 'te'], [0x0c80, 0x0cff, 'kn'], [0x0d00, 0x0d7f, 'ml'], [0x0d80, 0x0dff, 'si'],
  [0x0e00, 0x0e7f, 'th'], [0x0e80, 0x0eff, 'lo'], [0x0f00, 0x0fff, 'bo'], [0x1000, 0x109f, 'my'], [0xa9e0, 0xa9ff, 'my'], [0xaa60, 0xaa7f, 'my'],
  [0x10a0, 0x10ff, 'ka'], [0x2d00, 0x2d2f, 'ka'], [0x1c90, 0x1cbf, 'ka'],
  [0x1100, 0x11ff, 'ko'], [0x3130, 0x318f, 'ko'], [0xa960, 0xa97f, 'ko'], [0xac00, 0xd7af, 'ko'], [0xd7b0, 0xd7ff, 'ko'],
  [0x1200, 0x139f, 'am'], [0x2d80, 0x2ddf, 'am'], [0xab00, 0xab2f, 'am'],
  [0x1780, 0x17ff, 'km'], [0x19e0, 0x19ff, 'km'],
  [0x3040, 0x30ff, 'ja'], [0x31f0, 0x31ff, 'ja'], [0xff66, 0xff9f, 'ja'],
  [0x3400, 0x4dbf, 'zh'], [0x4e00, 0x9fff, 'zh'], [0xf900, 0xfaff, 'zh'], [0x20000, 0x2ffff, 'zh'],
];

function scriptOfCodePoint(cp: number): string | null {
  for (const [a, b, s] of BLOCKS) if (cp >= a && cp <= b) return s;
  return null;
}

const ARABIC_LANGUAGES = new Set(['ar', 'ps', 'sd', 'ug', 'ckb', 'ku']);

/** The text's script: the most frequent of its characters' scripts, or none for Latin and the like. */
export function scriptOf(text: string, language?: string | null): string | null {
  const counts = new Map<string, number>();
  for (const ch of text) {
    const s = scriptOfCodePoint(ch.codePointAt(0) as number);
    if (s) counts.set(s, (counts.get(s) ?? 0) + 1);
  }
  let best: string | null = null;
  let most = 0;
  for (const [s, n] of counts) {
    if (n > most) {
      best = s;
      most = n;
    }
  }
  const lang = (language ?? '').trim().toLowerCase().split(/[-_]/)[0];
  if (best === 'ur' && ARABIC_LANGUAGES.has(lang)) return 'ar';
  return best;
}

const SCRIPT_FONTS: Readonly<Record<string, readonly string[]>> = {
  ur: ['Noto Nastaliq Urdu'],
  ar: ['Aref Ruqaa', 'Noto Nastaliq Urdu'],
  hi: ['Kalam'], mr: ['Kalam'], ne: ['Kalam'],
  bn: ['Hind Siliguri'], gu: ['Hind Vadodara'], pa: ['Baloo Paaji 2'], ta: ['Hind Madurai'], te: ['Hind Guntur'],
  ru: ['Caveat', 'Patrick Hand'],
  kn: ['Baloo Tamma 2'], ml: ['Baloo Chettan 2'], or: ['Baloo Bhaina 2'],
  th: ['Itim', 'Mali'], he: ['Gveret Levin', 'Amatic SC'],
  ja: ['Yomogi'], ko: ['Nanum Pen'], zh: ['Ma Shan Zheng'],
};

const PEN_FONTS: Readonly<Record<string, readonly string[]>> = {
  marker: ['Permanent Marker', 'Caveat Brush', 'Caveat', 'Patrick Hand'],
  chalk: ['Caveat', 'Architects Daughter', 'Patrick Hand'],
  pen: ['Caveat', 'Patrick Hand', 'Architects Daughter'],
  pencil: ['Architects Daughter', 'Patrick Hand', 'Caveat'],
};

/** The page's last resort for any script: the canvas's own sans-serif face. */
export const FALLBACK_FAMILY = 'sans-serif';

/** The page's fallback families for a text: the script faces its characters need, then the system faces. */
export const fallbackFamilies = (text: string): string[] => [...scriptFamilies(text), 'Segoe UI', 'Arial', FALLBACK_FAMILY];

/** Every family a lettering of this script may try, loaded or not, without repeats. */
export function candidateFamilies(script: string | null, style: Pick<DrawingStyle, 'font_path' | 'hand_family' | 'pen'>): string[] {
  const out: string[] = [];
  const add = (f: string | undefined | null) => {
    if (f && !out.includes(f)) out.push(f);
  };
  add(style.font_path);
  const own = script ? SCRIPT_FONTS[script] : undefined;
  if (own) own.forEach(add);
  else {
    add(style.hand_family);
    (PEN_FONTS[style.pen] ?? PEN_FONTS.marker).forEach(add);
  }
  return out;
}

const GENERIC = new Set(['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'system-ui']);

/** A CSS font-family list: generic names bare, others in double quotes. */
export const fontFamilyList = (families: readonly string[]): string =>
  families.map((f) => (GENERIC.has(f) ? f : `"${f.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`)).join(', ');

/**
 * Every family a board's lettering of this text may ask for, without repeats: those of its script and
 * those for no script, then the page's fallbacks (the canvas's own face needs no loading).
 */
export function letteringFontFamilies(text: string, style: Pick<DrawingStyle, 'font_path' | 'hand_family' | 'pen' | 'language'>): string[] {
  const script = scriptOf(text, style.language);
  const all = [...candidateFamilies(script, style), ...candidateFamilies(null, style), ...fallbackFamilies(text)];
  return [...new Set(all)].filter((f) => f !== FALLBACK_FAMILY);
}

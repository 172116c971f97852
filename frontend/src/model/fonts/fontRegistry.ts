// The open font families shipped with the page and the Noto script faces behind them: which files
// exist, which weights a family offers, which script faces a text needs and the family stack every
// text drawing names. Pure rules; registering the faces with the page is registerFonts.ts.

import { SUBSET_RANGES } from './fontRanges';

export type FaceStyle = 'normal' | 'italic';

export interface FontFaceEntry {
  readonly family: string;
  readonly weight: number;
  readonly style: FaceStyle;
  readonly latin: string;
  readonly latinExt: string | null;
}

export interface SubsetEntry {
  readonly family: string;
  readonly weight: number;
  readonly style: FaceStyle;
  readonly subset: string;
  readonly source: string;
  readonly range: string;
}

export interface ScriptFace {
  readonly family: string;
  readonly package: string;
  readonly regular: string;
  readonly bold: string;
  readonly range: string;
}

export const LATIN_RANGE =
  'U+0000-00FF,U+0131,U+0152-0153,U+02BB-02BC,U+02C6,U+02DA,U+02DC,U+0304,U+0308,U+0329,U+2000-206F,U+20AC,U+2122,U+2191,U+2193,U+2212,U+2215,U+FEFF,U+FFFD';
export const LATIN_EXT_RANGE =
  'U+0100-02BA,U+02BD-02C5,U+02C7-02CC,U+02CE-02D7,U+02DD-02FF,U+0304,U+0308,U+0329,U+1D00-1DBF,U+1E00-1E9F,U+1EF2-1EFF,U+2020,U+20A0-20AB,U+20AD-20C0,U+2113,U+2C60-2C7F,U+A720-A7FF';

interface FamilyRow {
  readonly family: string;
  /** Weights; "i" after a weight marks the italic face. */
  readonly faces: readonly (number | `${number}i`)[];
  readonly extra: readonly string[];
  readonly latinOnly?: boolean;
}

const CYR = ['cyrillic', 'cyrillic-ext'];
const VI = ['vietnamese'];

const FAMILY_ROWS: readonly FamilyRow[] = [
  { family: 'Inter', faces: [400, 500, 600, 700], extra: [...CYR, 'greek', 'greek-ext', ...VI] },
  { family: 'Roboto', faces: [400, 700, 900], extra: [...CYR, 'greek', 'greek-ext', ...VI] },
  { family: 'Montserrat', faces: [400, 700, 800], extra: [...CYR, ...VI] },
  { family: 'Poppins', faces: [400, 600, 700], extra: ['devanagari'] },
  { family: 'Anton', faces: [400], extra: VI },
  { family: 'Archivo Black', faces: [400], extra: [] },
  { family: 'Alfa Slab One', faces: [400], extra: VI },
  { family: 'Abril Fatface', faces: [400], extra: [] },
  { family: 'Bungee', faces: [400], extra: VI },
  { family: 'Russo One', faces: [400], extra: ['cyrillic'] },
  { family: 'Righteous', faces: [400], extra: [] },
  { family: 'Lilita One', faces: [400], extra: [] },
  { family: 'Luckiest Guy', faces: [400], extra: [] },
  { family: 'Bangers', faces: [400], extra: VI },
  { family: 'Black Ops One', faces: [400], extra: ['cyrillic-ext', ...VI] },
  { family: 'Orbitron', faces: [500, 700, 900], extra: [], latinOnly: true },
  { family: 'Monoton', faces: [400], extra: [] },
  { family: 'Creepster', faces: [400], extra: [], latinOnly: true },
  { family: 'Bebas Neue', faces: [400], extra: [] },
  { family: 'Oswald', faces: [400, 700], extra: [...CYR, ...VI] },
  { family: 'Barlow Condensed', faces: [500, 700, 800], extra: VI },
  { family: 'Teko', faces: [500, 600], extra: ['devanagari'] },
  { family: 'Nunito', faces: [400, 800], extra: [...CYR, ...VI] },
  { family: 'Fredoka', faces: [400, 600], extra: ['hebrew'] },
  { family: 'Quicksand', faces: [500, 700], extra: VI },
  { family: 'Playfair Display', faces: [400, 700, '400i', '700i'], extra: ['cyrillic', ...VI] },
  { family: 'Lora', faces: [400, 700, '400i'], extra: [...CYR, ...VI] },
  { family: 'Cinzel', faces: [400, 700], extra: [] },
  { family: 'Lobster', faces: [400], extra: [...CYR, ...VI] },
  { family: 'Pacifico', faces: [400], extra: [...CYR, ...VI] },
  { family: 'Dancing Script', faces: [400, 700], extra: VI },
  { family: 'Great Vibes', faces: [400], extra: [...CYR, 'greek-ext', ...VI] },
  { family: 'Kaushan Script', faces: [400], extra: [] },
  { family: 'Caveat', faces: [400, 700], extra: CYR },
  { family: 'Permanent Marker', faces: [400], extra: [], latinOnly: true },
  { family: 'Indie Flower', faces: [400], extra: [] },
  { family: 'Shadows Into Light', faces: [400], extra: [] },
  { family: 'Caveat Brush', faces: [400], extra: [] },
  { family: 'Patrick Hand', faces: [400], extra: VI },
  { family: 'Architects Daughter', faces: [400], extra: [] },
  { family: 'Kalam', faces: [400], extra: ['devanagari'] },
  { family: 'Mali', faces: [400], extra: VI },
  { family: 'Itim', faces: [400], extra: VI },
  { family: 'Space Mono', faces: [400, 700], extra: VI },
  { family: 'VT323', faces: [400], extra: VI },
  { family: 'Press Start 2P', faces: [400], extra: [...CYR, 'greek'] },
];

/** The family in lower case with every run of other characters made one hyphen: "Archivo Black" → "archivo-black". */
export function familySlug(family: string): string {
  return family.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
}

export const fileName = (slug: string, subset: string, weight: number, style: FaceStyle) => `${slug}-${subset}-${weight}-${style}`;

function facesOf(row: FamilyRow): { weight: number; style: FaceStyle }[] {
  return row.faces.map((f) => (typeof f === 'number' ? { weight: f, style: 'normal' as const } : { weight: Number(f.slice(0, -1)), style: 'italic' as const }));
}

export const FONT_FACE_ENTRIES: readonly FontFaceEntry[] = FAMILY_ROWS.flatMap((row) => {
  const slug = familySlug(row.family);
  return facesOf(row).map(({ weight, style }) => ({
    family: row.family,
    weight,
    style,
    latin: fileName(slug, 'latin', weight, style),
    latinExt: row.latinOnly === true ? null : fileName(slug, 'latin-ext', weight, style),
  }));
});

export const SUBSET_ENTRIES: readonly SubsetEntry[] = FAMILY_ROWS.flatMap((row) => {
  const slug = familySlug(row.family);
  return facesOf(row).flatMap(({ weight, style }) => row.extra.map((subset) => ({
    family: row.family,
    weight,
    style,
    subset,
    source: fileName(slug, subset, weight, style),
    range: SUBSET_RANGES[`${slug}/${subset}`] ?? '',
  })));
});

/** The scripts in the order a text's script faces are listed, with the code points that call for each. */
const SCRIPTS: readonly { name: string; package: string; subset: string; ranges: readonly [number, number][]; tall: boolean }[] = [
  { name: 'Devanagari', package: 'noto-sans-devanagari', subset: 'devanagari', ranges: [[0x0900, 0x097f], [0xa8e0, 0xa8ff]], tall: true },
  { name: 'Bengali', package: 'noto-sans-bengali', subset: 'bengali', ranges: [[0x0980, 0x09ff]], tall: true },
  { name: 'Gurmukhi', package: 'noto-sans-gurmukhi', subset: 'gurmukhi', ranges: [[0x0a00, 0x0a7f]], tall: true },
  { name: 'Gujarati', package: 'noto-sans-gujarati', subset: 'gujarati', ranges: [[0x0a80, 0x0aff]], tall: true },
  { name: 'Oriya', package: 'noto-sans-oriya', subset: 'oriya', ranges: [[0x0b00, 0x0b7f]], tall: true },
  { name: 'Tamil', package: 'noto-sans-tamil', subset: 'tamil', ranges: [[0x0b80, 0x0bff]], tall: true },
  { name: 'Telugu', package: 'noto-sans-telugu', subset: 'telugu', ranges: [[0x0c00, 0x0c7f]], tall: true },
  { name: 'Kannada', package: 'noto-sans-kannada', subset: 'kannada', ranges: [[0x0c80, 0x0cff]], tall: true },
  { name: 'Malayalam', package: 'noto-sans-malayalam', subset: 'malayalam', ranges: [[0x0d00, 0x0d7f]], tall: true },
  { name: 'Sinhala', package: 'noto-sans-sinhala', subset: 'sinhala', ranges: [[0x0d80, 0x0dff]], tall: true },
  { name: 'Thai', package: 'noto-sans-thai', subset: 'thai', ranges: [[0x0e00, 0x0e7f]], tall: true },
  { name: 'Lao', package: 'noto-sans-lao', subset: 'lao', ranges: [[0x0e80, 0x0eff]], tall: true },
  { name: 'Tibetan', package: 'noto-serif-tibetan', subset: 'tibetan', ranges: [[0x0f00, 0x0fff]], tall: true },
  { name: 'Myanmar', package: 'noto-sans-myanmar', subset: 'myanmar', ranges: [[0x1000, 0x109f], [0xaa60, 0xaa7f]], tall: true },
  { name: 'Khmer', package: 'noto-sans-khmer', subset: 'khmer', ranges: [[0x1780, 0x17ff], [0x19e0, 0x19ff]], tall: true },
  { name: 'Ethiopic', package: 'noto-sans-ethiopic', subset: 'ethiopic', ranges: [[0x1200, 0x139f], [0x2d80, 0x2ddf]], tall: false },
  { name: 'Georgian', package: 'noto-sans-georgian', subset: 'georgian', ranges: [[0x10a0, 0x10ff], [0x1c90, 0x1cbf], [0x2d00, 0x2d2f]], tall: false },
  { name: 'Armenian', package: 'noto-sans-armenian', subset: 'armenian', ranges: [[0x0530, 0x058f], [0xfb13, 0xfb17]], tall: false },
  { name: 'Hebrew', package: 'noto-sans-hebrew', subset: 'hebrew', ranges: [[0x0590, 0x05ff], [0xfb1d, 0xfb4f]], tall: false },
];

const ARABIC: readonly [number, number][] = [[0x0600, 0x06ff], [0x0750, 0x077f], [0x0870, 0x08ff], [0xfb50, 0xfdff], [0xfe70, 0xfeff]];
const URDU: readonly [number, number][] = [[0x0679, 0x0679], [0x0688, 0x0688], [0x0691, 0x0691], [0x06ba, 0x06ba], [0x06be, 0x06be], [0x06c1, 0x06c1], [0x06d2, 0x06d4]];
const VIETNAMESE: readonly [number, number][] = [[0x1ea0, 0x1ef9]];
export const NASTALIQ = 'Durira Nastaliq';
export const NASKH = 'Durira Naskh';

function scriptFace(family: string, pkg: string, subset: string): ScriptFace {
  return {
    family,
    package: pkg,
    regular: fileName(pkg, subset, 400, 'normal'),
    bold: fileName(pkg, subset, 700, 'normal'),
    range: SUBSET_RANGES[`${pkg}/${subset}`] ?? '',
  };
}

export const SCRIPT_FACES: readonly ScriptFace[] = [
  scriptFace(NASTALIQ, 'noto-nastaliq-urdu', 'arabic'),
  scriptFace(NASKH, 'noto-naskh-arabic', 'arabic'),
  ...SCRIPTS.map((s) => scriptFace(`Durira ${s.name}`, s.package, s.subset)),
];

/** The picker groups in order; "System" families are not shipped: the system's own faces or their stand-ins draw them. */
export const FONT_GROUPS: readonly { name: string; families: readonly string[] }[] = [
  { name: 'Sans', families: ['Inter', 'Roboto', 'Montserrat', 'Poppins'] },
  {
    name: 'Display',
    families: ['Anton', 'Archivo Black', 'Alfa Slab One', 'Abril Fatface', 'Bungee', 'Russo One', 'Righteous', 'Lilita One', 'Luckiest Guy',
      'Bangers', 'Black Ops One', 'Orbitron', 'Monoton', 'Creepster'],
  },
  { name: 'Condensed', families: ['Bebas Neue', 'Oswald', 'Barlow Condensed', 'Teko'] },
  { name: 'Rounded', families: ['Nunito', 'Fredoka', 'Quicksand'] },
  { name: 'Serif', families: ['Playfair Display', 'Lora', 'Cinzel'] },
  { name: 'Script', families: ['Lobster', 'Pacifico', 'Dancing Script', 'Great Vibes', 'Kaushan Script'] },
  {
    name: 'Handwritten',
    families: ['Caveat', 'Permanent Marker', 'Indie Flower', 'Shadows Into Light', 'Caveat Brush', 'Patrick Hand', 'Architects Daughter', 'Kalam', 'Mali', 'Itim'],
  },
  { name: 'Mono and pixel', families: ['Space Mono', 'VT323', 'Press Start 2P'] },
  {
    name: 'System',
    families: ['Segoe UI', 'Arial', 'Calibri', 'Georgia', 'Impact', 'Times New Roman', 'Trebuchet MS', 'Verdana', 'Comic Sans MS', 'Consolas'],
  },
];

const WEIGHTS = new Map<string, number[]>();
for (const entry of FONT_FACE_ENTRIES) {
  if (entry.style !== 'normal') continue;
  const list = WEIGHTS.get(entry.family) ?? [];
  if (!list.includes(entry.weight)) list.push(entry.weight);
  WEIGHTS.set(entry.family, list);
}
for (const list of WEIGHTS.values()) list.sort((a, b) => a - b);

/** The distinct weights of the family's normal faces, ascending; 400 and 700 for a family not shipped. */
export function familyWeights(family: string): readonly number[] {
  return WEIGHTS.get(family) ?? [400, 700];
}

/** The family's weight closest to the current one; the lighter on a tie. */
export function nearestWeight(family: string, weight: number): number {
  let best = familyWeights(family)[0]!;
  for (const w of familyWeights(family)) if (Math.abs(w - weight) < Math.abs(best - weight)) best = w;
  return best;
}

function touches(text: string, ranges: readonly (readonly [number, number])[]): boolean {
  for (const ch of text) {
    const c = ch.codePointAt(0)!;
    if (ranges.some(([a, b]) => c >= a && c <= b)) return true;
  }
  return false;
}

/** The script faces the text needs, Arabic first, then the others in their fixed order. */
export function scriptFamilies(text: string): string[] {
  const out: string[] = [];
  if (touches(text, ARABIC)) out.push(touches(text, URDU) ? NASTALIQ : NASKH);
  for (const script of SCRIPTS) if (touches(text, script.ranges)) out.push(`Durira ${script.name}`);
  return out;
}

/** Whether the text needs tall lines: Indic and South-East Asian scripts, Urdu and Vietnamese. */
export function isTallScript(text: string): boolean {
  return (touches(text, ARABIC) && touches(text, URDU)) || touches(text, VIETNAMESE)
    || SCRIPTS.some((s) => s.tall && touches(text, s.ranges));
}

const GENERIC = new Set(['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'system-ui']);
const quoted = (name: string) => (GENERIC.has(name) ? name : `"${name.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`);

/** The family, the script faces of the text, then "Segoe UI", "Arial" and sans-serif, as a CSS family list. */
export function familyStack(family: string, text: string): string {
  return [family, ...scriptFamilies(text), 'Segoe UI', 'Arial', 'sans-serif'].map(quoted).join(', ');
}

/** The CSS family of a picker row: the family, then sans-serif. */
export const pickerFamily = (family: string) => `${quoted(family)}, sans-serif`;

/** The canvas font of a style at a drawn size for a text. */
export function fontString(style: { italic: boolean; weight: number; font: string }, px: number, text: string): string {
  return `${style.italic ? 'italic ' : ''}${Math.round(style.weight)} ${px}px ${familyStack(style.font, text)}`;
}

/**
 * The Windows families as this Linux machine stands them in: the family's own face when present,
 * else a metric-compatible or close face from Debian's fonts-urw-base35 and fonts-dejavu
 * (local names: full name, then PostScript name), regular and bold.
 */
export const SYSTEM_STAND_INS: readonly { family: string; regular: readonly string[]; bold: readonly string[] }[] = (() => {
  const dejavu = { regular: ['DejaVu Sans', 'DejaVuSans'], bold: ['DejaVu Sans Bold', 'DejaVuSans-Bold'] };
  const row = (family: string, regular: readonly string[], bold: readonly string[]) => ({
    family, regular: [family, ...regular], bold: [`${family} Bold`, ...bold],
  });
  return [
    row('Segoe UI', dejavu.regular, dejavu.bold),
    row('Arial', ['Nimbus Sans Regular', 'NimbusSans-Regular'], ['Nimbus Sans Bold', 'NimbusSans-Bold']),
    row('Calibri', dejavu.regular, dejavu.bold),
    row('Georgia', ['DejaVu Serif', 'DejaVuSerif'], ['DejaVu Serif Bold', 'DejaVuSerif-Bold']),
    row('Impact', ['DejaVu Sans Condensed Bold', 'DejaVuSansCondensed-Bold'], ['DejaVu Sans Condensed Bold', 'DejaVuSansCondensed-Bold']),
    row('Times New Roman', ['Nimbus Roman Regular', 'NimbusRoman-Regular'], ['Nimbus Roman Bold', 'NimbusRoman-Bold']),
    row('Trebuchet MS', dejavu.regular, dejavu.bold),
    row('Verdana', dejavu.regular, dejavu.bold),
    row('Comic Sans MS', ['URW Gothic Book', 'URWGothic-Book'], ['URW Gothic Demi', 'URWGothic-Demi']),
    row('Consolas', ['DejaVu Sans Mono', 'DejaVuSansMono'], ['DejaVu Sans Mono Bold', 'DejaVuSansMono-Bold']),
  ];
})();

// Icon props: props that the built-in prop drawings do not cover are drawn from the icon file
// (icon_props.json.gz), found by name, by a synonym or by one of the name's words.

import { SYNONYMS_BY_ICON } from './iconSynonyms';

export interface IconEntry {
  a?: number;
  s: [number, number][][];
}

export interface IconDrawing {
  strokes: [number, number][][];
  circles: [number, number, number][];
  ellipses: [number, number, number, number][];
  fills: [number, number][][];
  aspect: number;
  weight: 1;
  behind: boolean;
  human_scale: number;
  family: string;
  rest: 'float' | 'held' | 'ground' | 'wall';
}

type Rest = IconDrawing['rest'];

/** How an icon is placed, by the words its name matches; the first matching row wins. */
const KIND_ROWS: [string, number, Rest, string, boolean][] = [
  ['heart lightbulb brain star check x circle_help circle_question_mark circle_alert circle_check circle_x question exclamation info alert idea sparkle sparkles zap bolt flame fire music note bell target trophy_icon thumbs_up thumbs_down smile frown meh angry laugh skull ghost crown medal award gift badge ribbon sun moon cloud cloud_rain snowflake rainbow umbrella_icon wind droplet drop key lock unlock shield eye hand message speech chat quote dollar euro pound coins money percent plus minus arrow chevron flag_icon search magnifier gear settings puzzle atom dna virus', 0.24, 'float', 'icon', false],
  ['elephant whale', 1.5, 'ground', 'nature', true],
  ['horse deer unicorn', 0.95, 'ground', 'nature', true],
  ['house home building castle church factory hospital school warehouse store shop tent barn hotel bank landmark mosque tower', 2.2, 'ground', 'structure', true],
  ['mountain tree trees volcano', 2.4, 'ground', 'nature', true],
  ['plane ship sailboat truck bus car taxi van ambulance tractor train tram caravan', 0.75, 'ground', 'vehicle', true],
  ['rocket', 1.6, 'ground', 'vehicle', true],
  ['bed sofa armchair bath toilet', 0.5, 'ground', 'furniture', true],
  ['table chair lamp refrigerator piano drum oven washing_machine microwave desk cabinet shelf bookshelf', 0.55, 'ground', 'furniture', true],
  ['door ladder signpost traffic_cone flag', 0.9, 'ground', 'furniture', true],
  ['clock alarm timer calendar', 0.3, 'wall', 'object', true],
  ['image tv monitor presentation map app_window clapperboard', 0.4, 'wall', 'tech', true],
  ['smartphone tablet laptop camera video mic microphone headphones phone radio gamepad calculator', 0.18, 'held', 'tech', false],
  ['coffee cup glass wine beer bottle mug milk pizza sandwich apple banana cherry grape carrot egg croissant cookie cake ice_cream candy lollipop donut soup salad fish_food burger hamburger popcorn book notebook pen pencil brush paintbrush scissors wrench hammer_tool screwdriver key_held wallet purse letter mail envelope ticket card credit_card receipt scroll file newspaper magnet battery lightbulb_held torch flashlight', 0.2, 'held', 'object', false],
  ['dog cat rabbit turtle squirrel rat mouse_animal fox panda pig cow sheep goat', 0.36, 'ground', 'nature', false],
  ['bee butterfly bat', 0.14, 'float', 'nature', false],
  ['bird owl', 0.16, 'float', 'nature', false],
  ['snail worm bug spider ant', 0.1, 'ground', 'nature', false],
  ['fish shrimp', 0.2, 'float', 'nature', false],
  ['ball volleyball basketball football soccer baseball', 0.14, 'ground', 'object', false],
  ['shirt tshirt dress glasses hat cap shoe footprints', 0.2, 'held', 'object', false],
  ['snowman', 0.8, 'ground', 'nature', true],
  ['campfire', 0.35, 'ground', 'nature', true],
  ['flower flower_2 sprout leaf clover cactus palmtree plant seedling', 0.3, 'ground', 'nature', false],
  ['axe shovel pickaxe saw sword hammer drill broom', 0.4, 'held', 'object', false],
  ['chalkboard whiteboard board easel', 1, 'ground', 'furniture', true],
  ['bike bicycle scooter motorbike', 0.6, 'ground', 'vehicle', true],
  ['tractor_heavy forklift crane bulldozer tank', 0.9, 'ground', 'vehicle', true],
  ['rose tulip daisy sunflower', 0.28, 'ground', 'nature', false],
  ['backpack briefcase basket luggage suitcase', 0.3, 'held', 'object', false],
  ['chart graph bar_chart pie_chart trending', 0.4, 'wall', 'tech', true],
];

const KINDS = KIND_ROWS.map(([words, scale, rest, family, behind]) => ({ words: words.split(' '), scale, rest, family, behind }));

/** Held icons whose height is their own. */
const HELD_SCALES: Record<string, number> = {
  axe: 0.4, backpack: 0.3, basket: 0.26, briefcase: 0.26, dumbbell: 0.22, guitar: 0.45, laptop: 0.2, olympic_torch: 0.4,
  pickaxe: 0.45, shovel: 0.5, sword: 0.5, trophy: 0.26, umbrella: 0.5,
};

/** Common nouns to the icon names that draw them. */
export const ICON_SYNONYMS: Record<string, string> = Object.fromEntries(
  Object.entries(SYNONYMS_BY_ICON).flatMap(([icon, words]) => words.split(' ').map((word) => [word, icon])),
);

/** Head words that mean different things, skipped when they begin a longer name. */
export const AMBIGUOUS_HEAD_WORDS = new Set(['bank', 'tank']);

const matchesWord = (name: string, word: string) => name === word || name.startsWith(`${word}_`) || name.endsWith(`_${word}`);

/** The singular a plural noun most likely has. */
export function singular(word: string): string {
  if (word.endsWith('ies') && word.length > 4) return `${word.slice(0, -3)}y`;
  if (/(sh|ch|x|s)es$/.test(word)) return word.slice(0, -2);
  if (word.endsWith('s') && !word.endsWith('ss') && word.length > 3) return word.slice(0, -1);
  return word;
}

const NO_ICONS = 'the icon props file holds no icons';
const SPACE = new Set([0x20, 0x09, 0x0a, 0x0d]);

/** Where the JSON value that starts at `at` ends. */
function skipValue(text: string, at: number): number {
  let depth = 0;
  for (let i = at; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x22) {
      i = stringEnd(text, i) - 1;
      if (depth === 0) return i + 1;
    } else if (c === 0x5b || c === 0x7b) depth++;
    else if (c === 0x5d || c === 0x7d) {
      if (depth === 0) return i;
      if (--depth === 0) return i + 1;
    } else if (depth === 0 && (c === 0x2c || SPACE.has(c))) return i;
  }
  if (depth > 0) throw new SyntaxError(NO_ICONS);
  return text.length;
}

/** One past the closing quote of the string whose opening quote is at `at`. */
function stringEnd(text: string, at: number): number {
  for (let i = at + 1; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x5c) i++;
    else if (c === 0x22) return i + 1;
  }
  throw new SyntaxError(NO_ICONS);
}

interface Members {
  spans: Map<string, [number, number]>;
  /** The members of the member named `inner`, when it is an object. */
  inner: Map<string, [number, number]> | null;
  /** One past the closing brace. */
  end: number;
}

/** The members of the JSON object whose brace is at `at`: each key with where its value's text lies. */
function members(text: string, at: number, inner = ''): Members {
  const spans = new Map<string, [number, number]>();
  let nested: Map<string, [number, number]> | null = null;
  const space = (i: number) => {
    while (i < text.length && SPACE.has(text.charCodeAt(i))) i++;
    return i;
  };
  let i = space(at + 1);
  if (text[i] === '}') return { spans, inner: nested, end: i + 1 };
  for (;;) {
    if (text[i] !== '"') throw new SyntaxError(NO_ICONS);
    const keyEnd = stringEnd(text, i);
    const key = JSON.parse(text.slice(i, keyEnd)) as string;
    i = space(keyEnd);
    if (text[i] !== ':') throw new SyntaxError(NO_ICONS);
    const start = space(i + 1);
    let end: number;
    if (key === inner && text[start] === '{') {
      const within = members(text, start);
      [nested, end] = [within.spans, within.end];
    } else end = skipValue(text, start);
    spans.set(key, [start, end]);
    i = space(end);
    if (text[i] === '}') return { spans, inner: nested, end: i + 1 };
    if (text[i] !== ',') throw new SyntaxError(NO_ICONS);
    i = space(i + 1);
  }
}

export class IconProps {
  private icons = new Map<string, IconEntry | [number, number]>();
  private text = '';
  private readonly drawings = new Map<string, IconDrawing | null>();

  /** Reads the icon file's object, replacing any icons read before. */
  fill(value: unknown): void {
    const icons = (value as { icons?: unknown } | null)?.icons;
    if (!icons || typeof icons !== 'object') throw new Error(NO_ICONS);
    this.icons = new Map(Object.entries(icons as Record<string, IconEntry>));
    this.text = '';
    this.drawings.clear();
  }

  /**
   * Reads the icon file's text, replacing any icons read before. Only where each icon lies is read now; an icon's
   * entry is parsed when it is first drawn, as a scene draws a handful of the thousands.
   */
  fillText(text: string): void {
    let icons: Map<string, [number, number]> | null = null;
    try {
      const start = text.search(/\S/);
      if (text[start] === '{') icons = members(text, start, 'icons').inner;
    } catch (error) {
      if (!(error instanceof SyntaxError)) throw error;
    }
    if (icons === null) throw new Error(NO_ICONS);
    this.icons = icons;
    this.text = text;
    this.drawings.clear();
  }

  has(name: string): boolean {
    return this.icons.has(name);
  }

  private entry(name: string): IconEntry | undefined {
    const found = this.icons.get(name);
    if (!Array.isArray(found)) return found;
    const entry = JSON.parse(this.text.slice(found[0], found[1])) as IconEntry;
    this.icons.set(name, entry);
    return entry;
  }

  /** The icon or extra name that draws a word, or null. */
  iconFor(word: string, extraNames: ReadonlySet<string> = new Set()): string | null {
    const name = word.toLowerCase().replace(/[^a-z0-9]+/g, '_').replace(/^_+|_+$/g, '');
    if (!name) return null;
    const found = (c: string): string | null => {
      if (extraNames.has(c)) return c;
      const synonym = ICON_SYNONYMS[c];
      if (synonym !== undefined && (extraNames.has(synonym) || this.icons.has(synonym))) return synonym;
      return this.icons.has(c) ? c : null;
    };
    const tryWord = (c: string) => found(c) ?? found(singular(c));
    const whole = tryWord(name);
    if (whole) return whole;
    const words = name.split('_');
    for (let i = words.length - 1; i >= 0; i--) {
      const w = words[i];
      if (w.length < 3 || (i === 0 && words.length > 1 && AMBIGUOUS_HEAD_WORDS.has(w))) continue;
      const hit = tryWord(w);
      if (hit) return hit;
    }
    return null;
  }

  /** The drawing of an icon, with its kind's scale and placing; null for an unknown name. */
  iconDrawing(name: string): IconDrawing | null {
    if (this.drawings.has(name)) return this.drawings.get(name)!;
    const entry = this.entry(name);
    let drawing: IconDrawing | null = null;
    if (entry) {
      const kind = KINDS.find((k) => k.words.some((w) => matchesWord(name, w)));
      const rest = kind?.rest ?? 'ground';
      drawing = {
        strokes: entry.s.map((stroke) => stroke.map(([x, y]) => [x, y] as [number, number])), circles: [], ellipses: [], fills: [],
        aspect: entry.a ?? 1, weight: 1, behind: kind?.behind ?? true,
        human_scale: rest === 'held' && name in HELD_SCALES ? HELD_SCALES[name] : (kind?.scale ?? 0.4),
        family: kind?.family ?? 'object', rest,
      };
    }
    this.drawings.set(name, drawing);
    return drawing;
  }
}

// The transition catalogues: the 45 shader families and their ready-made presets, the story cuts,
// the older named transitions and "fade"; how a record's parameters resolve to the numbers of a
// shader program, and the looks that edges and cuts give to clips for the kinds that are not shaders.

import { clamp } from './curves';

export type Params = Readonly<Record<string, number | string | boolean>>;

export interface ChoiceOption {
  readonly value: string;
  readonly label: string;
}

export type TransitionSetting =
  | { readonly key: string; readonly name: string; readonly kind: 'choice'; readonly options: readonly ChoiceOption[]; readonly initial: string }
  | { readonly key: string; readonly name: string; readonly kind: 'amount'; readonly initial: number }
  | { readonly key: string; readonly name: string; readonly kind: 'colour'; readonly initial: string }
  | { readonly key: string; readonly name: string; readonly kind: 'toggle'; readonly initial: boolean };

export interface TransitionFamily {
  readonly key: string;
  readonly name: string;
  readonly shader: number;
  readonly settings: readonly TransitionSetting[];
}

const options = (...pairs: [string, string][]): ChoiceOption[] => pairs.map(([value, label]) => ({ value, label }));
const choice = (key: string, name: string, opts: ChoiceOption[], initial: string): TransitionSetting =>
  ({ key, name, kind: 'choice', options: opts, initial });
const amount = (key: string, name: string, initial: number): TransitionSetting => ({ key, name, kind: 'amount', initial });
const toggle = (key: string, name: string, initial: boolean): TransitionSetting => ({ key, name, kind: 'toggle', initial });

const STRAIGHT = options(['left', 'To the left'], ['right', 'To the right'], ['up', 'Up'], ['down', 'Down']);
const DIAGONAL = [
  ...STRAIGHT,
  ...options(['up-left', 'Up and left'], ['up-right', 'Up and right'], ['down-left', 'Down and left'], ['down-right', 'Down and right']),
];

const easing = choice('easing', 'Easing', options(
  ['linear', 'Even'], ['in', 'Slow, then fast'], ['out', 'Fast, then slow'], ['in-out', 'Slow at both ends'],
), 'in-out');
const softness = (initial: number) => amount('softness', 'Softness', initial);
const direction = (initial: string, diagonals = false) => choice('direction', 'Direction', diagonals ? DIAGONAL : STRAIGHT, initial);
const colour = (initial: string): TransitionSetting => ({ key: 'colour', name: 'Colour', kind: 'colour', initial });
const count = (initial: number) => amount('count', 'How many', initial);
const strength = (initial: number) => amount('strength', 'Strength', initial);
const inward = toggle('inward', 'Closing in', false);
const anticlockwise = toggle('anticlockwise', 'Anticlockwise', false);
const axis = (name: string, across: string, down: string) => choice('axis', name, options(['across', across], ['down', down]), 'across');

const IRIS_SHAPES = options(
  ['circle', 'Circle'], ['square', 'Square'], ['diamond', 'Diamond'], ['star', 'Star'], ['heart', 'Heart'],
  ['hexagon', 'Hexagon'], ['triangle', 'Triangle'], ['cross', 'Cross'],
);
const LUMA_PATTERNS = options(
  ['radial', 'From the middle'], ['corners', 'From the corners'], ['noise', 'Clouds'], ['waves', 'Waves'], ['spiral', 'Spiral'], ['rays', 'Rays'],
);
const CORNERS = options(
  ['centre', 'The middle'], ['up-left', 'The top left'], ['up-right', 'The top right'], ['down-left', 'The bottom left'], ['down-right', 'The bottom right'],
);

const FAMILY_ROWS: [string, string, TransitionSetting[]][] = [
  ['mix', 'Dissolve', []],
  ['additive', 'Additive dissolve', []],
  ['through', 'Through a colour', [colour('#000000')]],
  ['wipe', 'Wipe', [direction('right', true), softness(0.1)]],
  ['barn', 'Barn door', [axis('Opens', 'Side to side', 'Top and bottom'), inward, softness(0.05)]],
  ['clock', 'Clock wipe', [
    choice('from', 'Starts at', options(['12', "12 o'clock"], ['3', "3 o'clock"], ['6', "6 o'clock"], ['9', "9 o'clock"]), '12'),
    anticlockwise, softness(0.02),
  ]],
  ['iris', 'Iris', [choice('shape', 'Shape', IRIS_SHAPES, 'circle'), inward, softness(0.05)]],
  ['push', 'Push', [direction('left')]],
  ['cover', 'Cover', [direction('left', true)]],
  ['uncover', 'Uncover', [direction('left', true)]],
  ['split', 'Split', [axis('Splits', 'Side to side', 'Top and bottom')]],
  ['zoom', 'Zoom', [inward, amount('blur', 'Motion blur', 0.5)]],
  ['spin', 'Spin', [anticlockwise, amount('turns', 'Turns', 0.5)]],
  ['blur', 'Blur', [strength(0.5)]],
  ['whip', 'Whip pan', [direction('left'), strength(0.6)]],
  ['radial', 'Radial blur', [strength(0.6)]],
  ['glitch', 'Glitch', [strength(0.6)]],
  ['rgb', 'Colour split', [direction('right'), strength(0.5)]],
  ['pixelate', 'Pixelate', [count(0.5)]],
  ['mosaic', 'Mosaic', [count(0.4), toggle('random', 'In random order', true)]],
  ['blinds', 'Blinds', [axis('Slats', 'Upright', 'Lying'), count(0.4), softness(0.1)]],
  ['checker', 'Checkerboard', [count(0.4)]],
  ['stripes', 'Diagonal stripes', [count(0.4), softness(0.1)]],
  ['ripple', 'Ripple', [strength(0.5), count(0.5)]],
  ['swirl', 'Swirl', [anticlockwise, strength(0.6)]],
  ['burn', 'Film burn', [colour('#ff8a3d')]],
  ['flash', 'Flash', [colour('#ffffff'), strength(0.8)]],
  ['luma', 'Gradient wipe', [choice('pattern', 'Pattern', LUMA_PATTERNS, 'radial'), softness(0.15)]],
  ['dreamy', 'Dreamy', [strength(0.5)]],
  ['fold', 'Page fold', [direction('left')]],
  ['cube', 'Cube', [direction('left')]],
  ['flip', 'Flip', [direction('left')]],
  ['shrink', 'Shrink away', [choice('corner', 'Towards', CORNERS, 'centre')]],
  ['bounce', 'Bounce', [direction('down')]],
  ['stretch', 'Stretch', [axis('Stretches', 'Side to side', 'Up and down')]],
  ['noise', 'Noise dissolve', [count(0.5), softness(0.2)]],
  ['dots', 'Polka dots', [count(0.4)]],
  ['windows', 'Windows', [count(0.3)]],
  ['zigzag', 'Zigzag', [direction('right'), count(0.4)]],
  ['doorway', 'Doorway', []],
  ['kaleido', 'Kaleidoscope', [count(0.4)]],
  ['squeeze', 'Squeeze', [direction('left')]],
  ['leak', 'Light leak', [colour('#ffb14a'), strength(0.7)]],
  ['vhs', 'Tape', [strength(0.6)]],
  ['heat', 'Heat haze', [strength(0.5)]],
];

/** The families in shader order; every family but bounce ends with its easing. */
export const TRANSITION_FAMILIES: readonly TransitionFamily[] = FAMILY_ROWS.map(([key, name, settings], shader) => ({
  key,
  name,
  shader,
  settings: key === 'bounce' ? settings : [...settings, easing],
}));

/** Categories in display order, with their families. */
export const TRANSITION_CATEGORIES: readonly { readonly name: string; readonly families: readonly string[] }[] = [
  { name: 'Basic', families: ['mix', 'additive', 'through', 'dreamy'] },
  { name: 'Wipes', families: ['wipe', 'zigzag'] },
  { name: 'Push and slide', families: ['push', 'bounce', 'squeeze'] },
  { name: 'Cover and reveal', families: ['cover', 'uncover'] },
  { name: 'Zoom and spin', families: ['zoom', 'spin', 'shrink'] },
  { name: 'Shapes', families: ['iris'] },
  { name: 'Blur and whip', families: ['blur', 'heat', 'radial', 'whip'] },
  { name: 'Light and flash', families: ['flash', 'leak'] },
  { name: 'Glitch', families: ['glitch', 'rgb', 'pixelate'] },
  { name: 'Distort', families: ['ripple', 'swirl', 'kaleido'] },
  { name: '3D', families: ['cube', 'flip', 'fold', 'doorway'] },
  { name: 'Luma and noise', families: ['noise', 'luma'] },
  { name: 'Clock and barn door', families: ['clock', 'barn'] },
  { name: 'Grid and tiles', families: ['checker', 'mosaic', 'dots', 'windows'] },
  { name: 'Blinds and stripes', families: ['blinds', 'stripes'] },
  { name: 'Split and stretch', families: ['split', 'stretch'] },
  { name: 'Film and tape', families: ['burn', 'vhs'] },
];

export interface TransitionPreset {
  readonly key: string;
  readonly name: string;
  readonly category: string;
  readonly family: string;
  readonly params: Params;
  readonly seconds: number;
}

function categoryOf(family: string): string {
  const category = TRANSITION_CATEGORIES.find((c) => c.families.includes(family));
  if (category === undefined) throw new Error(`the family "${family}" has no category`);
  return category.name;
}

const D_WORDS: Record<string, string> = {
  left: 'left', right: 'right', up: 'up', down: 'down',
  'up-left': 'up and left', 'up-right': 'up and right', 'down-left': 'down and left', 'down-right': 'down and right',
};
const EIGHT = Object.keys(D_WORDS);
const FOUR = ['left', 'right', 'up', 'down'];
const EDGES = [['hard', '', 0], ['soft', ', soft', 0.15], ['feathered', ', feathered', 0.4]] as const;
const HARD_AND_SOFT = EDGES.slice(0, 2);
const PACES = [['', '', 'in-out'], ['-quick', ', quick start', 'out']] as const;
const AXIS_WORDS = { across: 'side to side', down: 'top and bottom' } as const;
const TURNING = [['cw', 'clockwise', false], ['ccw', 'anticlockwise', true]] as const;

function buildPresets(): TransitionPreset[] {
  const list: TransitionPreset[] = [];
  const add = (key: string, name: string, family: string, params: Params = {}, seconds = 0.5) => {
    list.push({ key, name, category: categoryOf(family), family, params, seconds });
  };

  add('cut-dissolve', 'Cross dissolve', 'mix', { easing: 'linear' });
  add('cut-dissolve-smooth', 'Smooth dissolve', 'mix', { easing: 'in-out' });
  add('cut-additive', 'Additive dissolve', 'additive');
  for (const [hex, name] of [
    ['#000000', 'black'], ['#ffffff', 'white'], ['#1e3a8a', 'navy'], ['#7c2d12', 'brown'], ['#be123c', 'red'], ['#0f766e', 'teal'],
    ['#6d28d9', 'violet'], ['#f59e0b', 'amber'], ['#db2777', 'pink'], ['#0ea5e9', 'sky blue'], ['#65a30d', 'green'], ['#6b7280', 'grey'],
  ]) {
    add(`cut-through-${name.replace(/ /g, '-')}`, `Through ${name}`, 'through', { colour: hex });
  }
  add('cut-noise', 'Grainy dissolve', 'noise', { count: 0.7, softness: 0.2 });
  add('cut-noise-coarse', 'Coarse grain dissolve', 'noise', { count: 0.25, softness: 0.1 });
  add('cut-dreamy', 'Dreamy', 'dreamy', { strength: 0.5 }, 0.8);
  add('cut-dreamy-soft', 'Dreamy, gentle', 'dreamy', { strength: 0.25 }, 0.8);
  for (const d of EIGHT) {
    for (const [edge, edgeName, soft] of EDGES) {
      for (const [paceKey, paceName, ease] of PACES) {
        add(`cut-wipe-${d}-${edge}${paceKey}`, `Wipe ${D_WORDS[d]}${edgeName}${paceName}`, 'wipe', { direction: d, softness: soft, easing: ease });
      }
    }
  }
  for (const a of ['across', 'down'] as const) {
    for (const closing of [false, true]) {
      for (const [edge, edgeName, soft] of EDGES) {
        add(`cut-barn-${a}-${closing ? 'close' : 'open'}-${edge}`,
          `Barn door, ${closing ? 'closing' : 'opening'} ${AXIS_WORDS[a]}${edgeName}`, 'barn', { axis: a, inward: closing, softness: soft });
      }
    }
  }
  for (const from of ['12', '3', '6', '9']) {
    for (const [turnKey, turnName, anti] of TURNING) {
      for (const [edge, edgeName, soft] of HARD_AND_SOFT) {
        add(`cut-clock-${from}-${turnKey}-${edge}`, `Clock wipe from ${from}, ${turnName}${edgeName}`, 'clock',
          { from, anticlockwise: anti, softness: soft });
      }
    }
  }
  const lumaNames: Record<string, string> = {
    radial: 'from the middle', corners: 'from the corners', noise: 'clouds', waves: 'waves', spiral: 'spiral', rays: 'rays',
  };
  for (const pattern of Object.keys(lumaNames)) {
    for (const [edge, edgeName, soft] of EDGES) {
      add(`cut-luma-${pattern}-${edge}`, `Gradient wipe: ${lumaNames[pattern]}${edgeName}`, 'luma', { pattern, softness: soft }, 0.7);
    }
  }
  for (const d of FOUR) {
    for (const [c, size] of [[0.25, 'wide'], [0.5, 'medium'], [0.8, 'fine']] as const) {
      add(`cut-zigzag-${d}-${Math.round(c * 100)}`, `Zigzag ${d}, ${size} teeth`, 'zigzag', { direction: d, count: c });
    }
  }
  for (const d of FOUR) {
    for (const [paceKey, paceName, ease] of PACES) {
      add(`cut-push-${d}${paceKey}`, `Push ${d}${paceName}`, 'push', { direction: d, easing: ease }, 0.4);
    }
  }
  for (const d of EIGHT) {
    add(`cut-cover-${d}`, `Cover ${D_WORDS[d]}`, 'cover', { direction: d }, 0.4);
    add(`cut-uncover-${d}`, `Uncover ${D_WORDS[d]}`, 'uncover', { direction: d }, 0.4);
  }
  for (const a of ['across', 'down'] as const) {
    add(`cut-split-${a}`, `Split ${AXIS_WORDS[a]}`, 'split', { axis: a });
    add(`cut-stretch-${a}`, `Stretch ${a === 'across' ? 'side to side' : 'up and down'}`, 'stretch', { axis: a }, 0.4);
  }
  for (const d of FOUR) {
    add(`cut-bounce-${d}`, `Bounce in ${d}`, 'bounce', { direction: d }, 0.6);
    add(`cut-squeeze-${d}`, `Squeeze ${d}`, 'squeeze', { direction: d }, 0.4);
    for (const [s, pace] of [[0.4, 'gentle'], [0.8, 'fast']] as const) {
      add(`cut-whip-${d}-${pace}`, `Whip pan ${d}, ${pace}`, 'whip', { direction: d, strength: s }, 0.35);
    }
  }
  for (const closing of [false, true]) {
    for (const [blur, key, suffix] of [[0, 'clean', ''], [0.5, 'blurred', ', blurred'], [1, 'rush', ', rushing']] as const) {
      const way = closing ? 'out' : 'in';
      add(`cut-zoom-${way}-${key}`, `Zoom ${way}${suffix}`, 'zoom', { inward: closing, blur }, 0.4);
    }
  }
  for (const [turnKey, turnName, anti] of TURNING) {
    for (const [turns, words] of [[0.25, 'a quarter turn'], [0.5, 'half a turn'], [1, 'a whole turn']] as const) {
      add(`cut-spin-${turnKey}-${Math.round(turns * 100)}`, `Spin ${turnName}, ${words}`, 'spin', { anticlockwise: anti, turns }, 0.5);
    }
  }
  for (const [corner, words] of [
    ['centre', 'middle'], ['up-left', 'top left'], ['up-right', 'top right'], ['down-left', 'bottom left'], ['down-right', 'bottom right'],
  ]) {
    add(`cut-shrink-${corner}`, `Shrink away to the ${words}`, 'shrink', { corner }, 0.5);
  }
  for (const [s, words] of [[0.3, 'light'], [0.6, 'strong'], [0.9, 'strongest']] as const) {
    add(`cut-radial-${Math.round(s * 100)}`, `Radial blur, ${words}`, 'radial', { strength: s }, 0.4);
  }
  for (const { value: shape, label } of IRIS_SHAPES) {
    for (const closing of [false, true]) {
      for (const [edge, edgeName, soft] of HARD_AND_SOFT) {
        add(`cut-iris-${shape}-${closing ? 'in' : 'out'}-${edge}`, `${label} ${closing ? 'closing' : 'opening'}${edgeName}`, 'iris',
          { shape, inward: closing, softness: soft });
      }
    }
  }
  for (const [c, size] of [[0.2, 'large'], [0.4, 'medium'], [0.7, 'small'], [0.95, 'tiny']] as const) {
    add(`cut-dots-${size}`, `Polka dots, ${size}`, 'dots', { count: c });
    add(`cut-windows-${size}`, `Windows, ${size}`, 'windows', { count: c });
  }
  for (const [s, words] of [[0.3, 'light'], [0.6, 'medium'], [1, 'heavy']] as const) {
    add(`cut-blur-${words}`, `Blur, ${words}`, 'blur', { strength: s }, 0.5);
  }
  for (const [s, words] of [[0.3, 'light'], [0.6, 'strong']] as const) {
    add(`cut-heat-${words}`, `Heat haze, ${words}`, 'heat', { strength: s }, 0.6);
  }
  for (const [hex, name] of [['#ffffff', 'white'], ['#fff4d6', 'warm'], ['#d6ecff', 'cool'], ['#ffd1f0', 'pink']]) {
    for (const [s, level] of [[0.6, 'soft'], [1, 'bright']] as const) {
      add(`cut-flash-${name}-${level}`, `Flash, ${name}${s === 0.6 ? ', soft' : ''}`, 'flash', { colour: hex, strength: s }, 0.3);
    }
  }
  for (const [hex, name] of [['#ff8a3d', 'orange'], ['#ff4d6d', 'red'], ['#ffd43b', 'gold'], ['#74c0fc', 'blue']]) {
    add(`cut-burn-${name}`, `Film burn, ${name}`, 'burn', { colour: hex }, 0.7);
    add(`cut-leak-${name}`, `Light leak, ${name}`, 'leak', { colour: hex, strength: 0.7 }, 0.8);
  }
  for (const [s, words] of [[0.3, 'light'], [0.6, 'strong'], [1, 'wild']] as const) {
    add(`cut-glitch-${words}`, `Digital glitch, ${words}`, 'glitch', { strength: s }, 0.3);
    add(`cut-vhs-${words}`, `Tape glitch, ${words}`, 'vhs', { strength: s }, 0.4);
  }
  for (const d of FOUR) {
    for (const [s, level] of [[0.4, 'light'], [0.8, 'strong']] as const) {
      add(`cut-rgb-${d}-${level}`, `Colour split ${d}${s === 0.8 ? ', strong' : ''}`, 'rgb', { direction: d, strength: s }, 0.3);
    }
  }
  for (const [c, words] of [[0.3, 'coarse'], [0.6, 'medium'], [0.9, 'fine']] as const) {
    add(`cut-pixelate-${words}`, `Pixelate, ${words}`, 'pixelate', { count: c }, 0.4);
  }
  for (const [s, sWords] of [[0.3, 'gentle'], [0.7, 'strong']] as const) {
    for (const [c, cWords] of [[0.3, 'wide'], [0.7, 'tight']] as const) {
      add(`cut-ripple-${sWords}-${cWords}`, `Ripple, ${sWords}, ${cWords} rings`, 'ripple', { strength: s, count: c }, 0.7);
    }
  }
  for (const [turnKey, turnName, anti] of TURNING) {
    for (const [s, words] of [[0.4, 'gentle'], [0.8, 'strong']] as const) {
      add(`cut-swirl-${turnKey}-${words}`, `Swirl ${turnName}${s === 0.4 ? ', gentle' : ''}`, 'swirl', { anticlockwise: anti, strength: s }, 0.6);
    }
  }
  for (const [c, words] of [[0.3, 'few'], [0.6, 'many']] as const) {
    add(`cut-kaleido-${words}`, `Kaleidoscope, ${words} mirrors`, 'kaleido', { count: c }, 0.7);
  }
  for (const [a, aWords] of [['across', 'upright'], ['down', 'lying']] as const) {
    for (const [c, words] of [[0.2, 'wide'], [0.45, 'medium'], [0.8, 'narrow']] as const) {
      add(`cut-blinds-${a}-${words}`, `Blinds, ${aWords}, ${words} slats`, 'blinds', { axis: a, count: c });
    }
  }
  for (const [c, words] of [[0.2, 'large'], [0.45, 'medium'], [0.8, 'small']] as const) {
    add(`cut-checker-${words}`, `Checkerboard, ${words} squares`, 'checker', { count: c });
    add(`cut-stripes-${words}`, `Diagonal stripes, ${words}`, 'stripes', { count: c });
    add(`cut-mosaic-${words}`, `Mosaic, ${words} tiles`, 'mosaic', { count: c, random: true });
    add(`cut-mosaic-${words}-sweep`, `Mosaic sweep, ${words} tiles`, 'mosaic', { count: c, random: false });
  }
  for (const d of FOUR) {
    add(`cut-cube-${d}`, `Cube turning ${d}`, 'cube', { direction: d }, 0.6);
    add(`cut-flip-${d}`, `Flip ${d}`, 'flip', { direction: d }, 0.6);
    add(`cut-fold-${d}`, `Page fold ${d}`, 'fold', { direction: d }, 0.7);
  }
  add('cut-doorway', 'Doorway', 'doorway', {}, 0.7);
  return list;
}

export const TRANSITION_PRESETS: readonly TransitionPreset[] = buildPresets();

export interface StoryCut {
  readonly key: string;
  readonly name: string;
}

export const STORY_CUTS: readonly StoryCut[] = [
  { key: 'story-flash', name: 'Blink' },
  { key: 'story-dip', name: 'Dip' },
  { key: 'story-glitch', name: 'Glitch in' },
  { key: 'story-whip', name: 'Whip in' },
  { key: 'story-smear', name: 'Smear' },
  { key: 'story-fade-white', name: 'Fade from white' },
  { key: 'story-fade-black', name: 'Fade from black' },
];

export interface LegacyTransition {
  readonly key: string;
  readonly name: string;
  readonly family: string;
  readonly seconds: number;
}

export const LEGACY_TRANSITIONS: readonly LegacyTransition[] = [
  { key: 'dissolve', name: 'Dissolve', family: 'dissolve', seconds: 0.5 },
  { key: 'dip-black', name: 'Dip to black', family: 'dip', seconds: 0.5 },
  { key: 'dip-white', name: 'Dip to white', family: 'dip', seconds: 0.5 },
  { key: 'wipe-left', name: 'Wipe left', family: 'wipe', seconds: 0.5 },
  { key: 'wipe-right', name: 'Wipe right', family: 'wipe', seconds: 0.5 },
  { key: 'slide-left', name: 'Slide left', family: 'slide', seconds: 0.4 },
  { key: 'slide-right', name: 'Slide right', family: 'slide', seconds: 0.4 },
  { key: 'zoom-in', name: 'Zoom in', family: 'zoom', seconds: 0.4 },
  { key: 'blur', name: 'Blur', family: 'blur', seconds: 0.5 },
  { key: 'glitch', name: 'Glitch', family: 'glitch', seconds: 0.3 },
  { key: 'circle', name: 'Circle', family: 'shape', seconds: 0.5 },
  { key: 'flash', name: 'Flash', family: 'light', seconds: 0.25 },
];

export const DEFAULT_TRANSITION = 'fade';

function lookup<T extends { key: string }>(list: readonly T[]): (key: string) => T | null {
  const table = new Map(list.map((item) => [item.key, item]));
  return (key) => table.get(key) ?? null;
}

export const transitionPresetByKey = lookup(TRANSITION_PRESETS);
export const familyByKey = lookup(TRANSITION_FAMILIES);
export const storyCutByKey = lookup(STORY_CUTS);
export const legacyByKey = lookup(LEGACY_TRANSITIONS);

export function transitionName(type: string): string {
  const named = legacyByKey(type) ?? transitionPresetByKey(type) ?? storyCutByKey(type);
  if (named !== null) return named.name;
  return type === DEFAULT_TRANSITION ? 'Fade' : type;
}

/** Whether the record names a legacy or preset transition, which joins touching clips in a cut. */
export function hasShaderTransition(record: { readonly type: string } | null): boolean {
  return record !== null && (legacyByKey(record.type) !== null || transitionPresetByKey(record.type) !== null);
}

export type SettingValue = string | number | boolean;

function validFor(setting: TransitionSetting, value: unknown): value is SettingValue {
  switch (setting.kind) {
    case 'choice':
      return typeof value === 'string' && setting.options.some((o) => o.value === value);
    case 'amount':
      return typeof value === 'number' && Number.isFinite(value) && value >= 0 && value <= 1;
    case 'colour':
      return typeof value === 'string' && /^#[0-9a-f]{6}$/.test(value);
    case 'toggle':
      return typeof value === 'boolean';
  }
}

export interface ResolvedTransition {
  readonly family: TransitionFamily;
  readonly values: Readonly<Record<string, SettingValue>>;
}

/** The family and setting values of a preset type: the record's, else the preset's, else the initial. */
export function resolveTransition(type: string, params: Params): ResolvedTransition | null {
  const preset = transitionPresetByKey(type);
  const family = preset === null ? null : familyByKey(preset.family);
  if (preset === null || family === null) return null;
  const values: Record<string, SettingValue> = {};
  for (const setting of family.settings) {
    const given = Object.hasOwn(params, setting.key) ? params[setting.key] : undefined;
    const preset_ = Object.hasOwn(preset.params, setting.key) ? preset.params[setting.key] : undefined;
    values[setting.key] = validFor(setting, given) ? given : validFor(setting, preset_) ? preset_ : setting.initial;
  }
  return { family, values };
}

export interface ShaderUniforms {
  readonly family: number;
  readonly dir: readonly [number, number, number, number];
  readonly opt: readonly [number, number, number, number];
  readonly colour: readonly [number, number, number, number];
}

const DIRECTIONS: Record<string, [number, number]> = {
  left: [-1, 0], right: [1, 0], up: [0, -1], down: [0, 1],
  'up-left': [-1, -1], 'up-right': [1, -1], 'down-left': [-1, 1], 'down-right': [1, 1],
};

export function transitionUniforms(family: TransitionFamily, values: Readonly<Record<string, SettingValue>>): ShaderUniforms {
  const dir: [number, number, number, number] = [0, 0, 0, 0];
  const opt: [number, number, number, number] = [0, 0, 0, 0];
  const colour: [number, number, number, number] = [0, 0, 0, 1];
  for (const setting of family.settings) {
    const value = values[setting.key];
    if (setting.key === 'easing') continue;
    if (setting.key === 'direction') {
      [dir[0], dir[1]] = Object.hasOwn(DIRECTIONS, String(value)) ? DIRECTIONS[String(value)] : [0, 0];
    } else if (setting.key === 'softness') {
      dir[2] = Number(value);
    } else if (setting.key === 'count') {
      dir[3] = Number(value);
    } else if (setting.kind === 'amount') {
      opt[0] = Number(value);
    } else if (setting.kind === 'toggle') {
      opt[1] = value === true ? 1 : 0;
    } else if (setting.kind === 'choice') {
      opt[3] = Math.max(0, setting.options.findIndex((o) => o.value === value));
    } else {
      const hex = String(value);
      for (let i = 0; i < 3; i += 1) colour[i] = parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16) / 255;
    }
  }
  return { family: family.shader, dir, opt, colour };
}

export function easeProgress(p: number, easing: unknown): number {
  const t = clamp(p);
  switch (easing) {
    case 'in':
      return t * t;
    case 'out':
      return 1 - (1 - t) * (1 - t);
    case 'in-out':
      return t < 0.5 ? 4 * t * t * t : 1 - (-2 * t + 2) ** 3 / 2;
    default:
      return t;
  }
}

export type MixSide = 'from' | 'to';

/** One side of a shader transition as the compositor draws it. */
export interface ShaderMix {
  readonly key: string;
  readonly side: MixSide;
  readonly progress: number;
  readonly uniforms: ShaderUniforms;
  readonly seed: number;
}

export function shaderMix(key: string, type: string, params: Params, progress: number, seed: number): ((side: MixSide) => ShaderMix) | null {
  const resolved = resolveTransition(type, params);
  if (resolved === null) return null;
  const uniforms = transitionUniforms(resolved.family, resolved.values);
  const eased = easeProgress(progress, resolved.values.easing ?? 'linear');
  return (side) => ({ key, side, progress: eased, uniforms, seed });
}

export type EdgeReveal = { readonly kind: 'band'; readonly from: number; readonly to: number } | { readonly kind: 'disc'; readonly radius: number };

export interface Tint {
  readonly colour: number;
  readonly amount: number;
}

/** What a transition that is not a shader program does to one clip at a frame. */
export interface EdgeLook {
  readonly visible: boolean;
  readonly alpha: number;
  readonly shift: { readonly x: number; readonly y: number };
  readonly zoom: number;
  readonly reveal: EdgeReveal | null;
  readonly tint: Tint | null;
  readonly blur: number;
  readonly glitch: number;
  readonly smear: number;
}

export const NEUTRAL_EDGE_LOOK: EdgeLook = {
  visible: true, alpha: 1, shift: { x: 0, y: 0 }, zoom: 1, reveal: null, tint: null, blur: 0, glitch: 0, smear: 0,
};

const WHITE = 0xffffff;
const BLACK = 0x000000;
const tint = (colour: number, value: number): Partial<EdgeLook> => (value > 0 ? { tint: { colour, amount: Math.min(1, value) } } : {});
const smear = (v: number | undefined): Partial<EdgeLook> => (v === undefined || v <= 2 ? {} : { smear: v / 4 / 720 });

/** The story cuts' strengths frame by frame from the clip's edge; a cut lasts as many frames as it has entries. */
export const STORY_CUT_STRENGTHS: Readonly<Record<string, readonly number[]>> = {
  'story-flash': [0.5, 0.28, 0.12, 0.04],
  'story-dip': [0.75, 0.5, 0.3, 0.12],
  'story-glitch': [12, 7, 3],
  'story-whip': [56, 28, 12, 4],
  'story-smear': [24, 10],
};

/** The look of a story cut on the frame `framesFromEdge` from the clip's edge; null for other types. */
export function storyCutLook(type: string, framesFromEdge: number, duration: number, params: Params): Partial<EdgeLook> | null {
  if (storyCutByKey(type) === null) return null;
  const i = Math.trunc(framesFromEdge);
  if (i < 0) return {};
  const given = params.strength;
  const power = typeof given === 'number' && Number.isFinite(given) ? clamp(given) : 1;
  switch (type) {
    case 'story-flash':
      return tint(WHITE, (STORY_CUT_STRENGTHS[type][i] ?? 0) * power);
    case 'story-dip':
      return tint(BLACK, (STORY_CUT_STRENGTHS[type][i] ?? 0) * power);
    case 'story-glitch': {
      const g = STORY_CUT_STRENGTHS[type][i];
      return g === undefined ? {} : { glitch: g / 12 };
    }
    case 'story-whip':
    case 'story-smear':
      return smear(STORY_CUT_STRENGTHS[type][i]);
    default:
      return i < duration ? tint(type === 'story-fade-white' ? WHITE : BLACK, 1 - i / duration) : {};
  }
}

export interface EdgeContext {
  readonly fromEdge: number;
  readonly duration: number;
  readonly params: Params;
}

/** The look of a clip edge that has no neighbour, `showing` from 0 (gone) to 1 (fully there). */
export function edgeLook(type: string, showing: number, context: EdgeContext = { fromEdge: 0, duration: 0, params: {} }): EdgeLook {
  const story = storyCutLook(type, context.fromEdge, context.duration, context.params);
  if (story !== null) return { ...NEUTRAL_EDGE_LOOK, ...story };
  const shown = clamp(showing);
  const legacy = legacyByKey(type);
  if (legacy !== null && (legacy.family === 'dip' || legacy.family === 'light')) {
    return { ...NEUTRAL_EDGE_LOOK, tint: { colour: type === 'dip-black' ? BLACK : WHITE, amount: 1 - shown } };
  }
  return { ...NEUTRAL_EDGE_LOOK, alpha: shown };
}

export type CutSide = 'in' | 'out';

/** The look of one side of a cut with a legacy type at progress p. */
export function cutSideLook(type: string, side: CutSide, progress: number): EdgeLook {
  const r = clamp(progress);
  const incoming = side === 'in';
  const visible = incoming ? r >= 0.5 : r < 0.5;
  const o = clamp(incoming ? 2 * (1 - r) : 2 * r);
  const peak = 1 - Math.abs(2 * r - 1);
  const look = (fields: Partial<EdgeLook>): EdgeLook => ({ ...NEUTRAL_EDGE_LOOK, ...fields });
  switch (type) {
    case 'dip-black':
    case 'dip-white':
      return look({ visible, tint: { colour: type === 'dip-black' ? BLACK : WHITE, amount: o } });
    case 'flash':
      return look({ visible, tint: { colour: WHITE, amount: Math.sqrt(o) } });
    case 'wipe-left':
      return incoming ? look({ reveal: { kind: 'band', from: 1 - r, to: 1 } }) : NEUTRAL_EDGE_LOOK;
    case 'wipe-right':
      return incoming ? look({ reveal: { kind: 'band', from: 0, to: r } }) : NEUTRAL_EDGE_LOOK;
    case 'slide-left':
      return look({ shift: { x: incoming ? 1 - r : -r, y: 0 } });
    case 'slide-right':
      return look({ shift: { x: incoming ? -(1 - r) : r, y: 0 } });
    case 'zoom-in':
      return incoming ? look({ zoom: 0.8 + 0.2 * r, alpha: r }) : look({ zoom: 1 + r });
    case 'blur':
      return incoming ? look({ alpha: r, blur: 0.02 * peak }) : look({ blur: 0.02 * peak });
    case 'glitch':
      return look({ visible, glitch: peak });
    case 'circle':
      return incoming ? look({ reveal: { kind: 'disc', radius: r } }) : NEUTRAL_EDGE_LOOK;
    default:
      return incoming ? look({ alpha: r }) : NEUTRAL_EDGE_LOOK;
  }
}

/** What the compositor applies besides the transform. */
export interface TransitionEffect {
  readonly reveal: EdgeReveal | null;
  readonly tint: Tint | null;
  readonly blur: number;
  readonly glitch: number;
  readonly smear: number;
}

export function transitionEffect(look: EdgeLook): TransitionEffect | null {
  const tinted = look.tint !== null && look.tint.amount > 0;
  if (look.reveal === null && !tinted && look.blur <= 0 && look.glitch <= 0 && look.smear <= 0) return null;
  return {
    reveal: look.reveal,
    tint: tinted ? look.tint : null,
    blur: Math.max(0, look.blur),
    glitch: Math.max(0, look.glitch),
    smear: Math.max(0, look.smear),
  };
}

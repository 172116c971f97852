// The made colour filters: families of filters stored as data (a name, a shelf and a list of steps),
// each family written from its vocabulary of colours and variants.

import type { Step } from './colourOps';

export interface MadeFilter {
  readonly key: string;
  readonly name: string;
  readonly category: string;
  readonly family: string;
  readonly steps: readonly Step[];
  readonly niches: readonly string[];
  readonly words: string;
}

/** "f-" and the name in lower case, each run of other characters a hyphen ("°" gives "deg"). */
export function madeKey(name: string): string {
  const slug = name.toLowerCase().replace(/°/g, 'deg').replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
  return `f-${slug}`;
}

interface Family {
  readonly family: string;
  readonly category: string;
  readonly niches: readonly string[];
  readonly words: string;
  readonly rows: readonly (readonly [string, readonly Step[]])[];
}

const cross = <A, B>(as: readonly A[], bs: readonly B[]): [A, B][] => as.flatMap((a) => bs.map((b): [A, B] => [a, b]));

const LENSES: Readonly<Record<string, readonly [number, number, number]>> = {
  red: [0.8, 0.2, 0], orange: [0.6, 0.35, 0.05], yellow: [0.45, 0.45, 0.1], green: [0.25, 0.65, 0.1], blue: [0.1, 0.3, 0.6],
};
const MONO_TONES: readonly (readonly [string, string, string, number])[] = [
  ['Copper', 'red', '#8a4b2a', 0.55], ['Sepia', 'yellow', '#704214', 0.6], ['Selenium', 'blue', '#4b3b5c', 0.5],
  ['Cyanotype', 'green', '#1f4e79', 0.6], ['Gold', 'orange', '#9b7a2f', 0.5], ['Platinum', 'green', '#8c8577', 0.45],
  ['Chocolate', 'red', '#5a3520', 0.55], ['Rose', 'orange', '#a0616a', 0.45], ['Olive', 'yellow', '#6b6b2a', 0.5],
  ['Indigo', 'blue', '#2e3a6e', 0.55], ['Slate', 'green', '#4a5a66', 0.5], ['Amber', 'orange', '#b07020', 0.5],
  ['Plum', 'red', '#6a3a5a', 0.5],
];
const MONO_VARIANTS: readonly (readonly [string, number, boolean])[] = [['', 0.1, false], [' soft', -0.25, true], [' hard', 0.45, false]];

const HUES: readonly (readonly [string, number])[] = [
  ['red', 0], ['orange', 30], ['yellow', 60], ['green', 120], ['aqua', 180], ['blue', 220], ['purple', 270], ['pink', 320],
];
const WIDTHS: readonly (readonly [string, number])[] = [[', narrow', 25], ['', 40], [', wide', 60]];
const SPLASH_TONES: readonly (readonly [string, string])[] = [['cyanotype', '#1f4e79'], ['sepia', '#704214'], ['selenium', '#4b3b5c']];

const SPLIT_PAIRS: readonly (readonly [string, string, string, string])[] = [
  ['Red', '#b8322e', 'lilac', '#c6a8e8'], ['Teal', '#0f6e73', 'peach', '#ffc49b'], ['Navy', '#1b2a4a', 'gold', '#f2c14e'],
  ['Plum', '#5e2750', 'cream', '#fff1d0'], ['Forest', '#1e4d2b', 'amber', '#ffbf47'], ['Indigo', '#2b2d80', 'rose', '#ff9fb2'],
  ['Brown', '#5a3a22', 'sky', '#9fd3ff'], ['Green', '#2d6a4f', 'pink', '#ffafcc'], ['Blue', '#1d4e89', 'orange', '#ff9a3c'],
  ['Purple', '#4b1d6b', 'yellow', '#ffe66d'], ['Cyan', '#007f91', 'coral', '#ff7f6b'], ['Olive', '#556b2f', 'lavender', '#cdb4f0'],
  ['Maroon', '#6b1d2a', 'mint', '#a8e6cf'], ['Slate', '#3b4a5a', 'apricot', '#ffc58f'], ['Violet', '#5a2ca0', 'lime', '#d4f06b'],
  ['Charcoal', '#2b2b2b', 'honey', '#f6c453'],
];

const DUOTONES: readonly (readonly [string, string, string, string])[] = [
  ['Indigo', '#241a5c', 'gold', '#f2c94c'], ['Navy', '#14213d', 'coral', '#ff7f6b'], ['Plum', '#3d1a3a', 'peach', '#ffc8a2'],
  ['Forest', '#12372a', 'mint', '#b7efc5'], ['Black', '#0b0b0b', 'cyan', '#4de1ff'], ['Black', '#0b0b0b', 'pink', '#ff6fb5'],
  ['Purple', '#2e0f4f', 'lime', '#cbf36b'], ['Blue', '#0a2472', 'yellow', '#ffe74c'], ['Teal', '#003840', 'orange', '#ff9f1c'],
  ['Maroon', '#450920', 'cream', '#fff3d6'], ['Violet', '#3c096c', 'aqua', '#7ae7e0'], ['Brown', '#3b2416', 'sand', '#f1d9a8'],
  ['Charcoal', '#222831', 'red', '#ff4d4d'], ['Midnight', '#10002b', 'lavender', '#e0aaff'], ['Green', '#0b3d20', 'yellow', '#f9f871'],
  ['Crimson', '#5c0a12', 'pink', '#ffb3c1'], ['Ocean', '#03256c', 'sky', '#a2d2ff'], ['Grape', '#3a0ca3', 'orange', '#ffb703'],
  ['Espresso', '#2b1b17', 'blush', '#f4c2c2'], ['Ink', '#0d1b2a', 'silver', '#e0e1dd'], ['Moss', '#283618', 'cream', '#fefae0'],
  ['Wine', '#3d0c11', 'gold', '#ffd166'], ['Cobalt', '#002f6c', 'coral', '#ff8360'], ['Aubergine', '#2d0320', 'mint', '#98f5e1'],
  ['Pine', '#0b2e2a', 'rose', '#ffb5c2'], ['Navy', '#14213d', 'lemon', '#fff275'], ['Purple', '#2e0f4f', 'peach', '#ffcba4'],
  ['Teal', '#003840', 'pink', '#ff8fab'], ['Blue', '#0a2472', 'white', '#f8f9fa'], ['Red', '#5a0001', 'cream', '#fff1d6'],
  ['Green', '#0b3d20', 'pink', '#ffc2d1'], ['Indigo', '#241a5c', 'aqua', '#80ffdb'],
];

const TRITONES: readonly (readonly [string, readonly [string, string, string]])[] = [
  ['Purple, violet and lemon', ['#2e0f4f', '#7a4fd0', '#f7ef9a']], ['Navy, teal and sand', ['#14213d', '#2a9d8f', '#f4e3b2']],
  ['Plum, rose and cream', ['#3d1a3a', '#d46a92', '#fff1d0']], ['Forest, olive and gold', ['#12372a', '#7a8b3a', '#f2c94c']],
  ['Black, red and white', ['#0b0b0b', '#c1121f', '#fdf0d5']], ['Indigo, pink and peach', ['#241a5c', '#f25c9a', '#ffd6a5']],
  ['Midnight, blue and sky', ['#10002b', '#3a6ea5', '#c0e6ff']], ['Brown, orange and cream', ['#3b2416', '#e07a2f', '#fff3d6']],
  ['Teal, coral and cream', ['#003840', '#ff7f6b', '#fff4e0']], ['Violet, magenta and gold', ['#3c096c', '#c2185b', '#ffd166']],
  ['Green, lime and white', ['#0b3d20', '#8ac926', '#f8f9fa']], ['Maroon, orange and yellow', ['#450920', '#f77f00', '#fcbf49']],
  ['Navy, red and cream', ['#14213d', '#d62828', '#fff1d6']], ['Charcoal, teal and mint', ['#222831', '#00adb5', '#c7f9e5']],
  ['Purple, orange and cream', ['#2e0f4f', '#ff7b00', '#fff3e0']], ['Blue, purple and pink', ['#0a2472', '#7b2cbf', '#ffafcc']],
  ['Black, gold and white', ['#0b0b0b', '#c9a227', '#fbfbf2']], ['Wine, rose and blush', ['#3d0c11', '#b5485d', '#f7d1cd']],
  ['Ocean, aqua and sand', ['#03256c', '#2ec4b6', '#f6e7c1']], ['Pine, moss and cream', ['#0b2e2a', '#606c38', '#fefae0']],
  ['Ink, slate and silver', ['#0d1b2a', '#415a77', '#e0e1dd']], ['Crimson, coral and peach', ['#5c0a12', '#f25f5c', '#ffe0b5']],
  ['Grape, teal and lemon', ['#3a0ca3', '#06a77d', '#f1fa8c']], ['Cobalt, cyan and white', ['#002f6c', '#00b4d8', '#f1faee']],
  ['Espresso, caramel and cream', ['#2b1b17', '#b9783f', '#fff3d6']], ['Aubergine, orchid and pearl', ['#2d0320', '#b565a7', '#f8f0e3']],
  ['Midnight, magenta and cyan', ['#10002b', '#e0218a', '#7df9ff']], ['Forest, teal and lime', ['#12372a', '#2a9d8f', '#d9ed92']],
  ['Navy, violet and peach', ['#14213d', '#6a4c93', '#ffcdb2']], ['Brown, red and gold', ['#3b2416', '#ae2012', '#ee9b00']],
  ['Indigo, teal and gold', ['#241a5c', '#1b998b', '#f2c94c']], ['Charcoal, rose and cream', ['#222831', '#e5989b', '#fff1e6']],
];

const GRADIENTS: readonly (readonly [string, readonly [string, string, string, string]])[] = [
  ['Royal', ['#0b0a26', '#3a2a8a', '#c8a03a', '#fff4d0']], ['Sunset', ['#1a0b2e', '#8e2c5a', '#f2784b', '#ffe3a3']],
  ['Ocean', ['#021024', '#0b4f6c', '#20a4c4', '#d6f6ff']], ['Forest', ['#07140d', '#1e4d2b', '#7fb069', '#f1f7d2']],
  ['Fire', ['#0d0000', '#7a0b0b', '#f2542d', '#ffe066']], ['Ice', ['#050d1a', '#274c77', '#8bc6ec', '#ffffff']],
  ['Neon', ['#0a0014', '#7b00ff', '#ff00a8', '#fffb96']], ['Desert', ['#1f0f05', '#8a4b20', '#e0a458', '#fff1d0']],
  ['Candy', ['#2d0a31', '#c2185b', '#ff8fab', '#fff0f6']], ['Mint', ['#04140f', '#106b5a', '#5fd3b3', '#effff8']],
  ['Lava', ['#100000', '#5c0a12', '#ff4800', '#ffd000']], ['Twilight', ['#0b0c2a', '#42275a', '#b06ab3', '#f9d4ff']],
  ['Autumn', ['#1a0d05', '#7f3b08', '#d98e04', '#fff3b0']], ['Lagoon', ['#001219', '#005f73', '#94d2bd', '#e9f5db']],
  ['Berry', ['#1a0010', '#6a0d4f', '#d0417e', '#ffd6e8']], ['Gold', ['#140d00', '#6b4f0a', '#d4a017', '#fff8dc']],
  ['Steel', ['#0a0f14', '#34495e', '#95a5a6', '#f4f6f7']], ['Aurora', ['#020014', '#0b6e4f', '#7cf29c', '#e3fff3']],
  ['Rose gold', ['#1c0c0c', '#7a3e3e', '#e8a598', '#fff0eb']], ['Cosmic', ['#050014', '#2c0070', '#00b3ff', '#f0fbff']],
  ['Copper', ['#120802', '#5e2c0c', '#c87533', '#ffe2c2']], ['Jungle', ['#021007', '#14532d', '#84cc16', '#f7fee7']],
  ['Peach', ['#1f0e0a', '#8c3b2f', '#ffa07a', '#fff5ee']], ['Electric', ['#000814', '#003566', '#00f5d4', '#fefae0']],
  ['Wine', ['#100003', '#4a0414', '#a4133c', '#ffccd5']], ['Sand', ['#1a140a', '#6f5e3a', '#d6c28f', '#fffbeb']],
  ['Violet', ['#0d0221', '#3c096c', '#9d4edd', '#f3e8ff']], ['Citrus', ['#0f1400', '#4d7c0f', '#facc15', '#fffde7']],
  ['Storm', ['#05070a', '#1f2937', '#6b7280', '#e5e7eb']], ['Coral reef', ['#00121a', '#00606b', '#ff7f6b', '#fff1e6']],
  ['Retro', ['#12002b', '#b5179e', '#f77f00', '#fcf6bd']], ['Arctic', ['#03045e', '#0077b6', '#90e0ef', '#caf0f8']],
];

const CROSS_STATES: readonly (readonly [string, readonly (readonly [number, number])[]])[] = [
  ['lifted', [[0, 0.08], [0.5, 0.58], [1, 1]]],
  ['lowered', [[0, 0], [0.5, 0.42], [1, 0.92]]],
  ['punchy', [[0, 0], [0.25, 0.18], [0.75, 0.82], [1, 1]]],
  ['faded', [[0, 0.1], [0.5, 0.5], [1, 0.9]]],
];

function crossRows(): [string, Step[]][] {
  const rows: [string, Step[]][] = [];
  for (const r of CROSS_STATES) {
    for (const g of CROSS_STATES) {
      for (const b of CROSS_STATES) {
        if (r === g && g === b) continue;
        rows.push([`Cross ${r[0]} reds, ${g[0]} greens and ${b[0]} blues`, [['channelCurves', r[1], g[1], b[1]], ['contrast', 0.15]]]);
      }
    }
  }
  return rows.slice(0, 32);
}

function stylisedRows(): [string, Step[]][] {
  const rows: [string, Step[]][] = [];
  for (const degrees of [30, 60, 90, 120, 150, 180]) {
    for (const back of degrees === 180 ? [false] : [false, true]) {
      const name = `Hues turned ${degrees}°${back ? ' back' : ''}`;
      const turn: Step = ['hueShift', back ? -degrees : degrees];
      rows.push([name, [turn]], [`${name}, vivid`, [turn, ['saturation', 1.35]]]);
    }
  }
  const mix = (name: string, r: number[], g: number[], b: number[]): [string, Step[]] => [name, [['channelMix', r, g, b]]];
  rows.push(
    mix('Red and blue swapped', [0, 0, 1], [0, 1, 0], [1, 0, 0]),
    mix('Red and green swapped', [0, 1, 0], [1, 0, 0], [0, 0, 1]),
    mix('Green and blue swapped', [1, 0, 0], [0, 0, 1], [0, 1, 0]),
    mix('Channels turned left', [0, 1, 0], [0, 0, 1], [1, 0, 0]),
    mix('Channels turned right', [0, 0, 1], [1, 0, 0], [0, 1, 0]),
    ['Negative', [['curve', [[0, 1], [1, 0]]]]],
    ['Solarised', [['curve', [[0, 0], [0.5, 1], [1, 0]]], ['contrast', 0.2]]],
    ['False colour infrared', [['channelMix', [0.2, 1.4, 0], [0.8, 0, 0.2], [0, 0, 0.6]], ['contrast', 0.1]]],
    ['Heat map', [['gradientMap', ['#000030', '#5a00a0', '#ff2050', '#ffb000', '#ffffb0'], 1]]],
  );
  return rows;
}

const LIGHT_CURVES: readonly (readonly [string, readonly (readonly [number, number])[]])[] = [
  ['Low key', [[0, 0], [0.5, 0.3], [1, 0.92]]], ['High key', [[0, 0.08], [0.5, 0.7], [1, 1]]],
  ['Soft contrast', [[0, 0.05], [0.25, 0.24], [0.75, 0.76], [1, 0.95]]], ['Strong contrast', [[0, 0], [0.25, 0.15], [0.75, 0.85], [1, 1]]],
  ['Lifted shadows', [[0, 0.12], [0.3, 0.35], [1, 1]]], ['Crushed blacks', [[0, 0], [0.15, 0], [0.6, 0.6], [1, 1]]],
  ['Bright mids', [[0, 0], [0.5, 0.62], [1, 1]]], ['Dark mids', [[0, 0], [0.5, 0.38], [1, 1]]],
];

const WASHES: readonly (readonly [string, string])[] = [
  ['Violet', '#6a3fb5'], ['Rose', '#d45a7a'], ['Amber', '#d08a2a'], ['Teal', '#1f8a8a'],
  ['Blue', '#2f5fb5'], ['Green', '#3f8f4a'], ['Red', '#b53a3a'], ['Gold', '#c9a227'],
];

const SHIFTS: readonly (readonly [string, readonly (readonly [number, number])[], boolean])[] = [
  ['Greens to yellow and skies to violet', [[60, 0], [120, -45], [165, 0], [210, 50], [260, 0]], false],
  ['Greens to yellow', [[60, 0], [120, -40], [180, 0]], false],
  ['Greens to teal', [[60, 0], [120, 40], [200, 0]], true],
  ['Skies to teal', [[150, 0], [215, -35], [280, 0]], false],
  ['Skies to violet', [[150, 0], [215, 45], [290, 0]], true],
  ['Reds to pink', [[300, 0], [0, -25], [40, 0]], false],
  ['Reds to orange', [[310, 0], [0, 25], [50, 0]], true],
  ['Oranges to red', [[0, 0], [30, -20], [70, 0]], false],
  ['Yellows to orange', [[20, 0], [60, -25], [100, 0]], true],
  ['Blues to green', [[150, 0], [225, -60], [290, 0]], false],
  ['Purples to blue', [[220, 0], [275, -40], [330, 0]], true],
  ['Autumn greens', [[40, 0], [110, -60], [170, 0]], true],
];

function seasons(): [string, Step[]][] {
  return [
    ['Pumpkin night', [['gradientMap', ['#1a0b2e', '#ff7a1a'], 1]]],
    ['Winter frost', [['splitTone', '#1d3557', '#e0f4ff', 0.5], ['saturation', 0.7], ['exposure', 0.1]]],
    ['Spring blossom', [['splitTone', '#5a7d3a', '#ffd1dc', 0.35], ['saturation', 1.1], ['exposure', 0.1]]],
    ['Summer sun', [['splitTone', '#1b6ca8', '#ffcf56', 0.35], ['saturation', 1.2], ['contrast', 0.15]]],
    ['Autumn leaves', [['splitTone', '#4a1c0a', '#ffa94d', 0.45], ['saturation', 1.15], ['contrast', 0.1]]],
    ['Holiday lights', [['gradientMap', ['#0b1f14', '#c1121f', '#ffd166'], 1], ['contrast', 0.1]]],
    ['Valentine', [['splitTone', '#6b0f2a', '#ffb3c6', 0.45], ['saturation', 1.1], ['exposure', 0.05]]],
    ['Snow day', [['splitTone', '#3a506b', '#ffffff', 0.3], ['saturation', 0.8], ['exposure', 0.2], ['contrast', -0.1]]],
  ];
}

function cinematic(): [string, Step[]][] {
  const grade = (name: string, shadow: string, highlight: string, amount: number, contrast: number, saturation: number): [string, Step[]] =>
    [name, [['splitTone', shadow, highlight, amount, 0], ['contrast', contrast], ['saturation', saturation]]];
  return [
    grade('Teal and orange grade', '#0e6b7a', '#f08a3a', 0.45, 0.18, 1.05),
    grade('Teal and orange grade, hard', '#0e6b7a', '#f08a3a', 0.7, 0.38, 1.05),
    grade('Teal and orange grade, hard and rich', '#0e6b7a', '#f08a3a', 0.7, 0.38, 1.25),
    grade('Blue and amber grade', '#12355b', '#f2a541', 0.45, 0.18, 1.05),
    grade('Blue and amber grade, hard and rich', '#12355b', '#f2a541', 0.7, 0.38, 1.25),
    grade('Green and gold grade', '#1b4332', '#e9c46a', 0.45, 0.18, 1),
    grade('Green and gold grade, hard', '#1b4332', '#e9c46a', 0.7, 0.38, 1.05),
  ];
}

const FAMILIES: readonly Family[] = [
  {
    family: 'black and white', category: 'Black and white', niches: ['events', 'faith', 'news'], words: 'black white mono toned',
    rows: cross(MONO_TONES, MONO_VARIANTS).map(([[tone, lens, colour, amount], [suffix, contrast, faded]]) => {
      const [wr, wg, wb] = LENSES[lens];
      const steps: Step[] = [['monochrome', wr, wg, wb, contrast]];
      if (faded) steps.push(['fade', 0.04, 0.012]);
      steps.push(['tone', colour, amount]);
      return [`${tone} ${lens} filter${suffix}`, steps];
    }),
  },
  {
    family: 'selective', category: 'Selective colour', niches: ['beauty', 'food', 'travel', 'events'], words: 'selective keep colour pop',
    rows: cross(HUES, WIDTHS).map(([[hue, degrees], [suffix, width]]) => [`Keep ${hue}${suffix}`, [['keepHue', degrees, width, 0.92], ['contrast', 0.12]]]),
  },
  {
    family: 'splash', category: 'Selective colour', niches: ['beauty', 'events', 'music'], words: 'splash keep colour toned',
    rows: cross(HUES, SPLASH_TONES).map(([[hue, degrees], [tone, colour]]) => [`${hue[0].toUpperCase()}${hue.slice(1)} on ${tone}`, [['keepHue', degrees, 40, 1], ['tone', colour, 0.45], ['contrast', 0.12]]]),
  },
  {
    family: 'split tone', category: 'Split tone', niches: ['music', 'vlog', 'events'], words: 'split tone shadows highlights',
    rows: cross(SPLIT_PAIRS, [['soft', 0.45, 0.04], ['deep', 0.85, 0.08]] as const).map(([[shadowName, shadow, highlightName, highlight], [variant, amount, contrast]]) =>
      [`${shadowName} and ${highlightName} ${variant}`, [['splitTone', shadow, highlight, amount, 0], ['contrast', contrast]]]),
  },
  {
    family: 'duotone', category: 'Duotone', niches: ['music', 'events', 'business'], words: 'duotone two colours',
    rows: DUOTONES.map(([darkName, dark, lightName, light]) => [`${darkName} and ${lightName} duotone`, [['gradientMap', [dark, light], 1]]]),
  },
  {
    family: 'tritone', category: 'Duotone', niches: ['music', 'events', 'gaming'], words: 'tritone three colours',
    rows: TRITONES.map(([name, colours]) => [name, [['gradientMap', [...colours], 1]]]),
  },
  {
    family: 'gradient', category: 'Gradient map', niches: ['music', 'gaming', 'events'], words: 'gradient map colours',
    rows: GRADIENTS.map(([name, colours]) => [`${name} gradient`, [['gradientMap', [...colours], 1]]]),
  },
  { family: 'cross', category: 'Cross process', niches: ['music', 'vlog', 'fitness'], words: 'cross process curves', rows: crossRows() },
  { family: 'stylised', category: 'Stylised', niches: ['music', 'gaming', 'kids'], words: 'stylised hue shift', rows: stylisedRows() },
  {
    family: 'light', category: 'Light and shade', niches: ['vlog', 'real-estate', 'podcast', 'business'], words: 'light shade curve exposure',
    rows: LIGHT_CURVES.flatMap(([name, points]): [string, Step[]][] => [[name, [['curve', points]]], [`${name} rich`, [['curve', points], ['saturation', 1.25]]]]),
  },
  {
    family: 'wash', category: 'Colour wash', niches: ['music', 'beauty', 'events'], words: 'wash tint colour',
    rows: WASHES.flatMap(([name, colour]): [string, Step[]][] => [[`${name} wash`, [['tone', colour, 0.3]]], [`${name} wash strong`, [['tone', colour, 0.55]]]]),
  },
  {
    family: 'colour shift', category: 'Colour shift', niches: ['travel', 'music', 'seasons'], words: 'colour shift hue',
    rows: SHIFTS.map(([name, points, punchy]) => [name, punchy ? [['hueCurve', points], ['vibrance', 0.2], ['contrast', 0.15]] : [['hueCurve', points]]]),
  },
  {
    family: 'hue colour', category: 'Colour balance', niches: ['travel', 'food', 'real-estate'], words: 'colour balance saturation hue',
    rows: ([
      ['Cool colours only', [[30, 0.3], [120, 1], [210, 1.3], [300, 0.5]]],
      ['Warm colours only', [[30, 1.3], [120, 0.5], [210, 0.3], [300, 1]]],
      ['Greens and blues', [[30, 0.8], [120, 1.35], [210, 1.3], [300, 0.8]]],
      ['Skin and sky', [[25, 1.2], [120, 0.6], [210, 1.25], [300, 0.7]]],
    ] as const).flatMap(([name, points]): [string, Step[]][] => [[name, [['satByHue', points]]], [`${name} punchy`, [['satByHue', points], ['contrast', 0.25]]]]),
  },
  {
    family: 'light colour', category: 'Colour balance', niches: ['vlog', 'music'], words: 'colour balance shadows highlights',
    rows: [
      ['Colour in the shadows', [['satByLuma', 1.3, 0.1], ['contrast', 0.1]]],
      ['Colour in the shadows punchy', [['satByLuma', 1.3, 0.1], ['contrast', 0.3]]],
      ['Colour in the highlights', [['satByLuma', 0.1, 1.3], ['contrast', 0.1]]],
      ['Colour in the highlights punchy', [['satByLuma', 0.1, 1.3], ['contrast', 0.3]]],
    ],
  },
  { family: 'seasons', category: 'Seasons and holidays', niches: ['seasons', 'events', 'kids'], words: 'season holiday', rows: seasons() },
  { family: 'cinematic', category: 'Cinematic', niches: ['vlog', 'travel', 'real-estate', 'events'], words: 'cinematic movie grade', rows: cinematic() },
  {
    family: 'grade', category: 'Moody', niches: ['music', 'vlog', 'travel'], words: 'grade moody',
    rows: [
      ['Icy green vivid and dim', [['whiteBalance', -0.45, -0.12], ['saturation', 1.32], ['exposure', -0.25]]],
      ['Cold blue dim', [['whiteBalance', -0.5, 0], ['contrast', 0.2], ['exposure', -0.3]]],
      ['Deep amber dim', [['whiteBalance', 0.5, 0.05], ['contrast', 0.25], ['exposure', -0.3]]],
      ['Steel grey dim', [['whiteBalance', -0.2, 0], ['saturation', 0.6], ['exposure', -0.2]]],
    ],
  },
  {
    family: 'grade', category: 'Life', niches: ['vlog', 'travel', 'food'], words: 'grade bright',
    rows: [
      ['Warm sun vivid', [['whiteBalance', 0.35, 0.05], ['saturation', 1.2], ['exposure', 0.1]]],
      ['Fresh spring vivid', [['whiteBalance', -0.1, 0.15], ['saturation', 1.25], ['contrast', 0.1]]],
    ],
  },
  {
    family: 'film', category: 'Film', niches: ['vlog', 'music', 'events'], words: 'film print',
    rows: [['Film print, cool, deep shadows, soft highlights and faded', [['filmic', 0.7, 0.7], ['whiteBalance', -0.22, 0], ['fade', 0.07, 0.02]]]],
  },
];

export const MADE_FILTERS: readonly MadeFilter[] = FAMILIES.flatMap((family) =>
  family.rows.map(([name, steps]) => ({
    key: madeKey(name),
    name,
    category: family.category,
    family: family.family,
    steps,
    niches: family.niches,
    words: family.words,
  })),
);

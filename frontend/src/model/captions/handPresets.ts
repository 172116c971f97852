// The hand-made caption presets: one generator per shelf fills the shelf's default look and lets
// each row override it.

import type { CaptionStyle } from '../document/project';

export interface CaptionPreset {
  readonly key: string;
  readonly name: string;
  readonly shelf: string;
  readonly base: 'highlight' | 'karaoke' | 'block';
  readonly look: CaptionStyle;
  readonly blurb: string;
  readonly darkOnly: boolean;
  readonly niches?: readonly string[];
  readonly retired: boolean;
}

export const PRESET_SHELVES = [
  'Trending', 'Minimal', 'Bold', 'Karaoke', 'Neon', 'Podcast', 'Gaming', 'Cinematic', 'News', 'Vlog', 'Educational', 'Retro',
  'Highlighter', 'Boxed', 'Emoji',
] as const;

type Look = Partial<CaptionStyle>;
/** key (a trailing † marks it retired), name, the row's own look, blurb. */
type Row = readonly [key: string, name: string, look: Look, blurb?: string];

const W = '#ffffff';
const K = '#000000';
const FIELDS: readonly (keyof CaptionStyle)[] = [
  'font', 'colour', 'highlight', 'outlineColour', 'outlineWidth', 'shadowColour', 'background', 'case', 'wordsPerCard', 'lines', 'effect', 'animation',
];

interface Shelf {
  readonly shelf: (typeof PRESET_SHELVES)[number];
  readonly base: CaptionPreset['base'];
  readonly look: (row: Look) => Look;
  readonly blurb?: (name: string, row: Look & { colourName?: string }) => string;
  /** The look already holds the row's own values. */
  readonly merged?: true;
  readonly rows: readonly Row[];
}

const outline = (width: number, colour = K): Look => ({ outlineColour: colour, outlineWidth: width });

const SHELVES: readonly Shelf[] = [
  {
    shelf: 'Trending', base: 'highlight',
    look: () => ({ font: 'Montserrat', colour: W, ...outline(0.11), case: 'upper', wordsPerCard: 3, animation: 'pop' }),
    rows: [
      ['trend-yellow-pop', 'Yellow pop', { highlight: '#facc15', effect: 'pop' }, 'Capitals; the spoken word pops in yellow.'],
      ['trend-green-box', 'Green box', { highlight: '#22c55e', effect: 'box' }, 'The spoken word on a green box.'],
      ['trend-red-bounce', 'Red bounce', { highlight: '#ef4444', effect: 'bounce' }, 'The spoken word bounces in red.'],
      ['trend-one-word', 'One word', { highlight: '#facc15', wordsPerCard: 1, effect: 'colour' }, 'One big word at a time.'],
      ['trend-purple-glow', 'Purple glow', { highlight: '#a855f7', effect: 'glow' }, 'The spoken word glows purple.'],
      ['trend-blue-underline', 'Blue underline', { highlight: '#3b82f6', effect: 'underline' }, 'The spoken word underlined in blue.'],
      ['trend-orange-shake', 'Orange shake', { highlight: '#f97316', effect: 'shake' }, 'The spoken word shakes in orange.'],
      ['trend-pink-gradient', 'Pink gradient', { highlight: '#ec4899', effect: 'gradient' }, 'The spoken word in a pink gradient.'],
      ['trend-clean', 'Clean', { font: 'Inter', case: 'none', wordsPerCard: 4, outlineWidth: 0.07, highlight: '#facc15', effect: 'colour', animation: 'fade' }, 'Light and readable; the spoken word yellow.'],
      ['trend-two-words', 'Two words', { highlight: '#facc15', wordsPerCard: 2, effect: 'pop' }, 'Two words at a time, popping.'],
      ['trend-cyan-box', 'Cyan box', { highlight: '#06b6d4', effect: 'box' }, 'The spoken word on a cyan box.'],
      ['trend-white-pop', 'White pop', { highlight: W, effect: 'pop' }, 'White capitals that pop as they are said.'],
    ],
  },
  {
    shelf: 'Minimal', base: 'block',
    look: () => ({ font: 'Inter', colour: W, ...outline(0.035), shadowColour: '#000000cc', case: 'none', wordsPerCard: 6, lines: 2, animation: 'fade' }),
    rows: [
      ['min-plain', 'Plain', {}, 'Plain white lines with a soft shadow.'],
      ['min-thin-outline†', 'Thin outline', { outlineWidth: 0.05 }, 'White lines with a thin outline.'],
      ['min-lower', 'Lowercase', { case: 'lower' }, 'Quiet lower-case lines.'],
      ['min-serif†', 'Serif', { font: 'Lora' }, 'Serif lines with a soft shadow.'],
      ['min-mono', 'Mono', { font: 'Space Mono' }, 'Monospaced lines.'],
      ['min-grey†', 'Grey', { colour: '#d4d4d8' }, 'Soft grey lines.'],
      ['min-dark', 'Dark', { colour: '#111827', outlineColour: W }, 'Dark lines edged in white, for bright footage.'],
      ['min-boxed', 'Soft box', { outlineWidth: 0, background: '#00000099' }, 'Lines on a soft dark box.'],
      ['min-one-line†', 'One line', { wordsPerCard: 4, lines: 1 }, 'One short line at a time.'],
      ['min-rounded', 'Rounded', { font: 'Nunito' }, 'Rounded letters with a soft shadow.'],
      ['min-words', 'Word by word', { animation: 'build' }, 'Each word appears as it is said.'],
    ],
  },
  {
    shelf: 'Bold', base: 'highlight',
    look: () => ({ font: 'Anton', colour: W, ...outline(0.14), case: 'upper', wordsPerCard: 2, animation: 'pop' }),
    rows: [
      ['bold-impact', 'Impact', { highlight: '#facc15', effect: 'colour' }, 'Tall heavy capitals.'],
      ['bold-red', 'Red', { highlight: '#ef4444', effect: 'colour' }, 'Heavy capitals; the spoken word red.'],
      ['bold-black-box', 'Black box', { highlight: K, effect: 'box' }, 'The spoken word on a black box.'],
      ['bold-yellow-words', 'Yellow words', { colour: '#facc15', highlight: W, effect: 'colour' }, 'Yellow capitals; the spoken word white.'],
      ['bold-condensed', 'Condensed', { font: 'Bebas Neue', highlight: '#facc15', effect: 'colour' }, 'Condensed capitals.'],
      ['bold-slab', 'Slab', { font: 'Alfa Slab One', highlight: '#f97316', effect: 'colour' }, 'Slab capitals.'],
      ['bold-one', 'One big word', { wordsPerCard: 1, highlight: '#facc15', effect: 'colour' }, 'One huge word at a time.'],
      ['bold-shadow', 'Shadowed', { shadowColour: '#000000cc', highlight: '#facc15', effect: 'colour' }, 'Heavy capitals with a drop shadow.'],
      ['bold-bounce', 'Big bounce', { highlight: '#22c55e', effect: 'bounce', animation: 'bounce' }, 'Heavy capitals that bounce.'],
      ['bold-white-box', 'White box', { highlight: W, effect: 'box' }, 'The spoken word on a white box.'],
      ['bold-teko', 'Teko', { font: 'Teko', highlight: '#38bdf8', effect: 'colour' }, 'Narrow capitals in Teko.'],
    ],
  },
  {
    shelf: 'Karaoke', base: 'karaoke',
    look: (row) => ({ font: 'Montserrat', ...outline(0.1), wordsPerCard: 5, lines: 2, animation: 'fade', ...row, colour: row.highlight, highlight: row.colour ?? W }),
    merged: true,
    rows: [
      ['kar-classic', 'Classic', { highlight: '#facc15' }, 'Words fill with yellow as they are sung.'],
      ['kar-pink', 'Pink', { highlight: '#ec4899' }, 'Words fill with pink as they are sung.'],
      ['kar-blue', 'Blue', { highlight: '#3b82f6' }, 'Words fill with blue as they are sung.'],
      ['kar-green', 'Green', { highlight: '#22c55e' }, 'Words fill with green as they are sung.'],
      ['kar-capitals', 'Capitals', { highlight: '#facc15', case: 'upper' }, 'Capitals that fill as they are sung.'],
      ['kar-dim†', 'Dim to bright', { colour: '#71717a', highlight: W }, 'Dim words that brighten as they are sung.'],
      ['kar-boxed', 'On a box', { highlight: '#facc15', outlineWidth: 0, background: '#000000b3' }, 'Sung words on a dark box.'],
      ['kar-script', 'Script', { font: 'Pacifico', highlight: '#f472b6' }, 'Flowing script that fills as it is sung.'],
      ['kar-red', 'Red', { highlight: '#ef4444' }, 'Words fill with red as they are sung.'],
      ['kar-gold', 'Gold', { highlight: '#d4af37' }, 'Words fill with gold as they are sung.'],
      ['kar-one-line†', 'One line', { lines: 1, wordsPerCard: 4 }, 'One sung line at a time.'],
    ],
  },
  {
    shelf: 'Neon', base: 'highlight',
    look: (row) => ({ colour: '#fff8fd', highlight: row.highlight, ...outline(0.05, row.highlight ?? W), shadowColour: '#000000b3', case: 'upper', wordsPerCard: 3, effect: 'glow', animation: 'blur' }),
    blurb: (_n, row) => `Pale letters edged in ${row.colourName}; the spoken word glows. For dark footage.`,
    rows: ([
      ['pink', '#ff2bd6', 'Monoton'], ['blue', '#38bdf8', 'Orbitron'], ['green', '#39ff14', 'Righteous'], ['yellow', '#fde047', 'Bungee'],
      ['purple', '#a855f7', 'Monoton'], ['red', '#ff3131', 'Righteous'], ['cyan', '#00f0ff', 'Orbitron'], ['orange', '#ff8c00', 'Bungee'],
      ['white', '#f8fafc', 'Montserrat'], ['lime', '#b8ff3b', 'Orbitron'], ['rose', '#fb7185', 'Pacifico'],
    ] as const).map(([c, hex, font]): Row => [`neon-${c}-tube`, `${c[0]!.toUpperCase()}${c.slice(1)} neon`, { highlight: hex, font, colourName: c } as Look]),
  },
  {
    shelf: 'Podcast', base: 'highlight',
    look: () => ({ font: 'Inter', colour: W, highlight: '#facc15', outlineWidth: 0, case: 'none', wordsPerCard: 8, lines: 2, effect: 'colour', animation: 'fade', background: '#000000b3' }),
    rows: [
      ['pod-classic†', 'Classic', {}, 'Two lines on a dark card; the spoken word yellow.'],
      ['pod-light', 'Light card', { colour: '#111827', highlight: '#2563eb', background: '#ffffffe6' }, 'Dark words on a light card.'],
      ['pod-underline†', 'Underlined', { effect: 'underline' }, 'The spoken word underlined.'],
      ['pod-teal', 'Teal', { highlight: '#2dd4bf' }, 'The spoken word teal.'],
      ['pod-violet', 'Violet', { highlight: '#a78bfa' }, 'The spoken word violet.'],
      ['pod-no-box†', 'No box', { background: null, ...outline(0.05) }, 'Two outlined lines without a card.'],
      ['pod-serif', 'Serif', { font: 'Playfair Display' }, 'Serif lines on a dark card.'],
      ['pod-rounded†', 'Rounded', { font: 'Nunito' }, 'Rounded letters on a dark card.'],
      ['pod-big', 'Big words', { wordsPerCard: 4, lines: 1 }, 'Fewer, bigger words on a card.'],
      ['pod-build†', 'Word by word', { animation: 'build' }, 'Each word appears as it is said.'],
      ['pod-quote†', 'Quote', { font: 'Lora', case: 'none', highlight: '#fbbf24' }, 'Quoted lines in serif.'],
    ],
  },
  {
    shelf: 'Gaming', base: 'highlight',
    look: () => ({ font: 'Russo One', colour: W, ...outline(0.1), case: 'upper', wordsPerCard: 3, animation: 'zoom' }),
    rows: [
      ['game-kill-feed', 'Kill feed', { highlight: '#ef4444', effect: 'colour' }, 'Red hits like a kill feed.'],
      ['game-xp', 'Experience', { highlight: '#a3e635', effect: 'pop' }, 'Green pops like experience points.'],
      ['game-pixel', 'Pixel', { font: 'Press Start 2P', highlight: '#facc15', effect: 'colour' }, 'Pixel letters.'],
      ['game-arcade', 'Arcade', { font: 'VT323', highlight: '#22d3ee', effect: 'colour' }, 'Arcade screen letters.'],
      ['game-boss', 'Boss', { font: 'Black Ops One', highlight: '#f97316', effect: 'shake' }, 'Stencil capitals that shake.'],
      ['game-loot', 'Loot', { highlight: '#fbbf24', effect: 'box' }, 'The spoken word on a gold box.'],
      ['game-stream', 'Stream', { highlight: '#9146ff', effect: 'box' }, 'The spoken word on a purple box.'],
      ['game-cyber', 'Cyber', { font: 'Orbitron', highlight: '#00f0ff', effect: 'glow' }, 'Cyan glow on wide letters.'],
      ['game-headshot', 'Headshot', { wordsPerCard: 1, highlight: '#ef4444', effect: 'colour' }, 'One word at a time, in red.'],
      ['game-victory', 'Victory', { font: 'Bungee', highlight: '#facc15', effect: 'bounce' }, 'Victory capitals that bounce.'],
      ['game-glitch', 'Glitch', { highlight: '#ff2bd6', effect: 'shake' }, 'The spoken word glitches in magenta.'],
    ],
  },
  {
    shelf: 'Cinematic', base: 'block',
    look: () => ({ font: 'Inter', colour: '#f5f5f5', ...outline(0.035), shadowColour: '#000000e6', case: 'none', wordsPerCard: 8, lines: 2, animation: 'fade' }),
    rows: [
      ['cine-film†', 'Film', {}, 'Film subtitles.'],
      ['cine-yellow', 'Yellow', { colour: '#fde047' }, 'Yellow film subtitles.'],
      ['cine-serif†', 'Serif', { font: 'Lora' }, 'Serif film subtitles.'],
      ['cine-italic', 'Italic serif', { font: 'Playfair Display' }, 'Elegant serif subtitles.'],
      ['cine-letterbox†', 'Letterbox', { background: '#000000' }, 'Subtitles on a black band.'],
      ['cine-trailer', 'Trailer', { font: 'Cinzel', case: 'upper', wordsPerCard: 4, lines: 1 }, 'Trailer capitals.'],
      ['cine-spaced', 'Spaced capitals', { case: 'upper', wordsPerCard: 4, lines: 1 }, 'Spaced-out capitals.'],
      ['cine-outline†', 'Outline', { outlineWidth: 0.06, shadowColour: null }, 'Outlined subtitles.'],
      ['cine-documentary†', 'Interview', { background: '#000000b3' }, 'Interview subtitles on a band.'],
      ['cine-epic', 'Epic', { font: 'Cinzel', case: 'upper' }, 'Epic serif capitals.'],
      ['cine-silent†', 'Silent film', { font: 'Playfair Display', background: '#000000', colour: W }, 'Silent-film cards.'],
    ],
  },
  {
    shelf: 'News', base: 'block',
    look: () => ({ font: 'Roboto', colour: W, outlineWidth: 0, case: 'none', wordsPerCard: 8, lines: 2, background: '#0f172a', animation: 'slide-up' }),
    rows: [
      ['news-navy†', 'Navy bar', {}, 'White lines on a navy bar.'],
      ['news-red', 'Breaking red', { background: '#b91c1c' }, 'White lines on a breaking-news red bar.'],
      ['news-white', 'White bar', { colour: '#0f172a', background: '#f8fafc' }, 'Dark lines on a white bar.'],
      ['news-ticker', 'Ticker', { case: 'upper', wordsPerCard: 5, lines: 1 }, 'One ticker line at a time.'],
      ['news-blue', 'Blue', { background: '#1d4ed8' }, 'White lines on a blue bar.'],
      ['news-grey†', 'Grey', { background: '#374151' }, 'White lines on a grey bar.'],
      ['news-bold', 'Bold', { font: 'Oswald', case: 'upper' }, 'Bold condensed capitals on a bar.'],
      ['news-teal', 'Teal', { background: '#0f766e' }, 'White lines on a teal bar.'],
      ['news-gold', 'Gold', { colour: '#0f172a', background: '#facc15' }, 'Dark lines on a gold bar.'],
      ['news-live', 'Live', { background: '#dc2626', case: 'upper', wordsPerCard: 4, lines: 1 }, 'Live capitals on red.'],
      ['news-words†', 'Word by word', { animation: 'build' }, 'Each word appears as it is said.'],
    ],
  },
  {
    shelf: 'Vlog', base: 'highlight',
    look: () => ({ font: 'Fredoka', colour: W, ...outline(0.09, '#1f2937'), case: 'none', wordsPerCard: 4, effect: 'colour', animation: 'bounce' }),
    rows: [
      ['vlog-sunny', 'Sunny', { highlight: '#fbbf24' }, 'Friendly letters; the spoken word sunny yellow.'],
      ['vlog-pastel', 'Pastel', { highlight: '#f9a8d4' }, 'The spoken word in pastel pink.'],
      ['vlog-handwritten', 'Handwritten', { font: 'Caveat', highlight: '#fde047' }, 'Handwritten captions.'],
      ['vlog-marker', 'Felt pen', { font: 'Permanent Marker', highlight: '#f472b6' }, 'Felt-pen captions.'],
      ['vlog-travel', 'Travel', { highlight: '#2dd4bf' }, 'The spoken word ocean teal.'],
      ['vlog-diary', 'Diary', { font: 'Patrick Hand', highlight: '#c084fc' }, 'Diary handwriting.'],
      ['vlog-chalk', 'Chalk', { font: 'Kalam', highlight: '#fef08a' }, 'Chalky handwriting.'],
      ['vlog-pop', 'Chunky pop', { font: 'Lilita One', highlight: '#fb923c', effect: 'pop' }, 'Chunky letters that pop.'],
      ['vlog-soft†', 'Soft', { highlight: '#fde68a', outlineWidth: 0.05 }, 'Soft outlines.'],
      ['vlog-cooking†', 'Kitchen', { highlight: '#ff5a36' }, 'The spoken word tomato red.'],
      ['vlog-gradient', 'Gradient', { highlight: '#f472b6', effect: 'gradient' }, 'The spoken word in a gradient.'],
    ],
  },
  {
    shelf: 'Educational', base: 'highlight',
    look: () => ({ font: 'Inter', colour: W, ...outline(0.07), case: 'none', wordsPerCard: 6, lines: 2, animation: 'fade' }),
    rows: [
      ['edu-classroom†', 'Classroom', { highlight: '#4da3ff', effect: 'colour' }, 'The spoken word blue.'],
      ['edu-highlight', 'Highlighted', { highlight: '#facc15', effect: 'box' }, 'The spoken word highlighted.'],
      ['edu-underline', 'Underlined', { highlight: '#38bdf8', effect: 'underline' }, 'The spoken word underlined.'],
      ['edu-chalkboard', 'Chalkboard', { font: 'Kalam', highlight: '#fef08a', effect: 'colour' }, 'Chalk letters.'],
      ['edu-notebook', 'Notebook', { font: 'Patrick Hand', highlight: '#60a5fa', effect: 'colour' }, 'Notebook handwriting.'],
      ['edu-light†', 'Light card', { colour: '#111827', outlineWidth: 0, background: '#ffffffe6', highlight: '#2563eb', effect: 'colour' }, 'Dark words on a light card.'],
      ['edu-math', 'Maths', { font: 'Space Mono', highlight: '#a3e635', effect: 'colour' }, 'Monospaced, like a worked sum.'],
      ['edu-friendly', 'Friendly', { font: 'Nunito', highlight: '#fb923c', effect: 'colour' }, 'Rounded, friendly letters.'],
      ['edu-serif†', 'Lecture', { font: 'Lora', highlight: '#fbbf24', effect: 'colour' }, 'Serif lecture notes.'],
      ['edu-steps', 'Steps', { wordsPerCard: 3, lines: 1, highlight: '#22c55e', effect: 'pop' }, 'Short steps, one at a time.'],
      ['edu-build', 'Word by word', { animation: 'build' }, 'Each word appears as it is said.'],
    ],
  },
  {
    shelf: 'Retro', base: 'highlight',
    look: () => ({ font: 'Righteous', colour: '#fff3b0', ...outline(0.08, '#3d0c02'), case: 'upper', wordsPerCard: 3, animation: 'pop' }),
    rows: [
      ['retro-disco', 'Disco', { highlight: '#ff2bd6', effect: 'colour' }, 'Disco magenta.'],
      ['retro-seventies', 'Seventies', { highlight: '#f97316', effect: 'colour' }, 'Seventies orange.'],
      ['retro-arcade', 'Arcade', { font: 'Press Start 2P', highlight: '#22d3ee', effect: 'colour' }, 'Arcade pixels.'],
      ['retro-vhs', 'VHS', { font: 'VT323', highlight: '#f43f5e', effect: 'shake' }, 'A shaky tape.'],
      ['retro-synth', 'Synthwave', { font: 'Monoton', highlight: '#c084fc', effect: 'glow' }, 'Synthwave glow.'],
      ['retro-diner', 'Diner', { font: 'Lobster', case: 'none', highlight: '#ef4444', effect: 'colour' }, 'Diner script.'],
      ['retro-groovy', 'Groovy', { font: 'Lilita One', highlight: '#facc15', effect: 'bounce' }, 'Groovy bounce.'],
      ['retro-typewriter', 'Typed out', { font: 'Space Mono', case: 'none', wordsPerCard: 6, lines: 2, effect: 'none', animation: 'typewriter' }, 'Typed out, a letter at a time.'],
      ['retro-terminal', 'Terminal', { font: 'VT323', colour: '#39ff14', case: 'none', highlight: W, effect: 'colour' }, 'Green terminal text.'],
      ['retro-vapor', 'Vaporwave', { highlight: '#67e8f9', effect: 'gradient' }, 'Vaporwave gradient.'],
      ['retro-eighties', 'Eighties', { font: 'Bungee', highlight: '#ff2bd6', effect: 'pop' }, 'Eighties capitals.'],
    ],
  },
  {
    shelf: 'Highlighter', base: 'highlight',
    look: (row) => ({ font: 'Montserrat', colour: W, highlight: row.highlight, ...outline(0.09), case: 'none', wordsPerCard: 4, effect: 'box', animation: 'fade' }),
    blurb: (name) => `The spoken word marked ${name.toLowerCase()}.`,
    rows: [
      ['mark-yellow†', 'Yellow', { highlight: '#facc15' }], ['mark-green', 'Green', { highlight: '#22c55e' }], ['mark-pink', 'Pink', { highlight: '#ec4899' }],
      ['mark-blue', 'Blue', { highlight: '#3b82f6' }], ['mark-orange', 'Orange', { highlight: '#f97316' }], ['mark-purple†', 'Purple', { highlight: '#a855f7' }],
      ['mark-red', 'Red', { highlight: '#ef4444' }], ['mark-white', 'White', { highlight: W }], ['mark-capitals', 'In capitals', { highlight: '#facc15', case: 'upper' }],
      ['mark-outlined', 'Outlined', { highlight: '#facc15', effect: 'box-outline' }], ['mark-rounded†', 'Rounded', { highlight: '#facc15', font: 'Nunito' }],
    ],
  },
  {
    shelf: 'Boxed', base: 'highlight',
    look: (row) => ({ font: 'Montserrat', colour: W, highlight: '#facc15', outlineWidth: 0, background: row.background, case: 'none', wordsPerCard: 4, effect: 'colour', animation: 'pop' }),
    blurb: (name) => `Every card on a ${name.toLowerCase()} box.`,
    rows: [
      ['box-black†', 'Black', { background: '#000000d9' }], ['box-white', 'White', { background: '#ffffffe6', colour: '#111827', highlight: '#2563eb' }],
      ['box-red', 'Red', { background: '#b91c1cd9' }], ['box-blue', 'Blue', { background: '#1d4ed8d9' }],
      ['box-yellow', 'Yellow', { background: '#facc15e6', colour: '#111827', highlight: W }], ['box-green', 'Green', { background: '#15803dd9' }],
      ['box-purple', 'Purple', { background: '#7e22ced9' }], ['box-pink', 'Pink', { background: '#db2777d9' }],
      ['box-slate†', 'Slate', { background: '#334155d9' }], ['box-glass', 'Glass', { background: '#ffffff33' }],
      ['box-capitals', 'Capitals', { background: '#000000d9', case: 'upper' }],
    ],
  },
  {
    shelf: 'Emoji', base: 'highlight',
    look: () => ({ font: 'Montserrat', colour: W, ...outline(0.1), case: 'upper', wordsPerCard: 3, effect: 'emoji', animation: 'pop' }),
    rows: [
      ['emoji-yellow', 'Yellow', { highlight: '#facc15' }, 'An emoji over the spoken word, in yellow.'],
      ['emoji-green', 'Green', { highlight: '#22c55e' }, 'An emoji over the spoken word, in green.'],
      ['emoji-pink', 'Pink', { highlight: '#ec4899' }, 'An emoji over the spoken word, in pink.'],
      ['emoji-blue', 'Blue', { highlight: '#3b82f6' }, 'An emoji over the spoken word, in blue.'],
      ['emoji-one-word', 'One word', { highlight: '#facc15', wordsPerCard: 1 }, 'One word and its emoji at a time.'],
      ['emoji-orange', 'Orange', { highlight: '#f97316' }, 'An emoji over the spoken word, in orange.'],
      ['emoji-purple', 'Purple', { highlight: '#a855f7' }, 'An emoji over the spoken word, in purple.'],
      ['emoji-red', 'Red', { highlight: '#ef4444' }, 'An emoji over the spoken word, in red.'],
      ['emoji-boxed', 'On a box', { highlight: '#facc15', outlineWidth: 0, background: '#000000b3' }, 'Emoji words on a dark box.'],
      ['emoji-white', 'White', { highlight: W }, 'An emoji over the spoken word, in white.'],
      ['emoji-gaming', 'Gaming', { font: 'Russo One', highlight: '#39ff14' }, 'Gaming capitals with emoji.'],
    ],
  },
];

function fullLook(look: Look): CaptionStyle {
  const out: Record<string, unknown> = {};
  for (const f of FIELDS) out[f] = look[f] ?? null;
  return out as unknown as CaptionStyle;
}

export const HAND_PRESETS: readonly CaptionPreset[] = SHELVES.flatMap((s) => s.rows.map(([rawKey, name, own, blurb]) => {
  const retired = rawKey.endsWith('†');
  const key = retired ? rawKey.slice(0, -1) : rawKey;
  const { colourName: _colourName, ...values } = own as Look & { colourName?: string };
  const look = fullLook(s.merged ? s.look(values) : { ...s.look(values), ...values });
  const text = s.blurb?.(name, own) ?? blurb ?? '';
  return { key, name, shelf: s.shelf, base: s.base, look, blurb: text, darkOnly: s.shelf === 'Neon', retired };
}));

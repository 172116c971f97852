// The effects that mark the spoken word and the animations that bring a card in.

import { toAss } from './ass';

export interface CaptionEffect {
  readonly key: string;
  readonly name: string;
  /** Active and reset tags, each one block in braces, or empty. */
  tags(values: EffectValues): { active: string; reset: string };
}

export interface EffectValues {
  readonly highlight: string;
  readonly colour: string;
  readonly outlineColour: string;
  readonly outlineWidth: number;
  readonly glowWidth: number;
  readonly fontSize: number;
}

function luminance(hex: string): number {
  const h = hex.replace(/^#/, '');
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16) / 255) as [number, number, number];
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

export const isLight = (hex: string) => luminance(hex) > 0.55;

export const boxPadding = (fontSize: number) => ({ x: Math.max(3, Math.round(0.16 * fontSize)), y: Math.max(2, Math.round(0.07 * fontSize)) });

const colourOnly = (key: string, name: string): CaptionEffect => ({
  key, name, tags: (v) => ({ active: `{\\c${toAss(v.highlight)}}`, reset: `{\\c${toAss(v.colour)}}` }),
});

export const CAPTION_EFFECTS: readonly CaptionEffect[] = [
  { key: 'none', name: 'None', tags: () => ({ active: '', reset: '' }) },
  colourOnly('colour', 'Colour'),
  {
    key: 'box', name: 'Box', tags: (v) => {
      const pad = boxPadding(v.fontSize);
      const ink = isLight(v.highlight) ? '&H00000000' : '&H00FFFFFF';
      return {
        active: `{\\c${ink}\\3c${toAss(v.highlight)}\\xbord${pad.x}\\ybord${pad.y}}`,
        reset: `{\\c${toAss(v.colour)}\\3c${v.outlineColour}\\bord${v.outlineWidth}}`,
      };
    },
  },
  colourOnly('box-outline', 'Outlined box'),
  { key: 'underline', name: 'Underline', tags: (v) => ({ active: `{\\c${toAss(v.highlight)}\\u1}`, reset: `{\\c${toAss(v.colour)}\\u0}` }) },
  {
    key: 'pop', name: 'Pop', tags: (v) => ({
      active: `{\\c${toAss(v.highlight)}\\fscx100\\fscy100\\t(0,100,\\fscx126\\fscy126)\\t(100,200,\\fscx116\\fscy116)}`,
      reset: `{\\c${toAss(v.colour)}\\fscx100\\fscy100}`,
    }),
  },
  {
    key: 'bounce', name: 'Bounce', tags: (v) => ({
      active: `{\\c${toAss(v.highlight)}\\t(0,90,\\fscx90\\fscy126)\\t(90,180,\\fscx110\\fscy90)\\t(180,260,\\fscx100\\fscy100)}`,
      reset: `{\\c${toAss(v.colour)}\\fscx100\\fscy100}`,
    }),
  },
  {
    key: 'glow', name: 'Glow', tags: (v) => ({
      active: `{\\3c${toAss(v.highlight)}\\bord${v.glowWidth}\\blur${Math.max(2, Math.round(0.12 * v.fontSize))}}`,
      reset: `{\\c${toAss(v.colour)}\\3c${v.outlineColour}\\bord${v.outlineWidth}\\blur0}`,
    }),
  },
  {
    key: 'shake', name: 'Shake', tags: (v) => ({
      active: `{\\c${toAss(v.highlight)}\\frz-5\\t(0,50,\\frz5)\\t(50,100,\\frz-4)\\t(100,150,\\frz3)\\t(150,200,\\frz0)}`,
      reset: `{\\c${toAss(v.colour)}\\frz0}`,
    }),
  },
  colourOnly('gradient', 'Gradient'),
  colourOnly('emoji', 'Emoji'),
];

export const captionEffect = (key: string | null): CaptionEffect | null => CAPTION_EFFECTS.find((e) => e.key === key) ?? null;

export interface CardLook {
  readonly opacity: number;
  /** Font sizes, downwards. */
  readonly lift: number;
  readonly scale: number;
  /** Font sizes. */
  readonly blur: number;
}

export const RESTING_LOOK: CardLook = { opacity: 1, lift: 0, scale: 1, blur: 0 };

const clamp = (x: number) => Math.min(1, Math.max(0, x));
const out3 = (p: number) => 1 - (1 - p) ** 3;
const back = (p: number) => {
  const t = p - 1;
  return t * t * (2.70158 * t + 1.70158) + 1;
};
function bounceCurve(p: number): number {
  const n = 7.5625;
  const d = 2.75;
  if (p < 1 / d) return n * p * p;
  if (p < 2 / d) return n * (p -= 1.5 / d) * p + 0.75;
  if (p < 2.5 / d) return n * (p -= 2.25 / d) * p + 0.9375;
  return n * (p -= 2.625 / d) * p + 0.984375;
}

export interface CaptionAnimation {
  readonly key: string;
  readonly name: string;
  readonly ms: number;
  readonly look: (p: number) => Partial<CardLook>;
  readonly reveal?: 'letters' | 'words';
}

export const CAPTION_ANIMATIONS: readonly CaptionAnimation[] = [
  { key: 'none', name: 'None', ms: 0, look: () => ({}) },
  { key: 'fade', name: 'Fade', ms: 250, look: (p) => ({ opacity: out3(p) }) },
  { key: 'pop', name: 'Pop', ms: 260, look: (p) => ({ opacity: clamp(3 * p), scale: 0.6 + 0.4 * back(p) }) },
  { key: 'slide-up', name: 'Slide up', ms: 280, look: (p) => ({ opacity: clamp(2.5 * p), lift: 0.6 * (1 - out3(p)) }) },
  { key: 'typewriter', name: 'Typewriter', ms: 500, look: () => ({}), reveal: 'letters' },
  { key: 'bounce', name: 'Bounce in', ms: 420, look: (p) => ({ opacity: clamp(4 * p), lift: -0.8 * (1 - bounceCurve(p)) }) },
  { key: 'zoom', name: 'Zoom', ms: 260, look: (p) => ({ opacity: out3(p), scale: 1.45 - 0.45 * out3(p) }) },
  { key: 'blur', name: 'Blur in', ms: 300, look: (p) => ({ opacity: out3(p), blur: 0.25 * (1 - out3(p)) }) },
  { key: 'build', name: 'Word by word', ms: 0, look: () => ({}), reveal: 'words' },
];

export const captionAnimation = (key: string | null): CaptionAnimation =>
  CAPTION_ANIMATIONS.find((a) => a.key === key) ?? CAPTION_ANIMATIONS[0]!;

/** The card's look elapsedMs after it came on screen. */
export function cardLook(animation: CaptionAnimation, elapsedMs: number): CardLook {
  const elapsed = Math.max(0, elapsedMs);
  if (animation.ms <= 0 || elapsed >= animation.ms) return RESTING_LOOK;
  return { ...RESTING_LOOK, ...animation.look(elapsed / animation.ms) };
}

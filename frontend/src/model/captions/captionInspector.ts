// What the caption clip inspector shows and changes: the captions in scope (this one, or all on its
// track), the choices of each override, the style's own values behind them, and the summaries.

import type { CaptionClip, CaptionPlacement, CaptionSize, CaptionStyle, Sequence, TextCase } from '../document/project';
import { findClip } from '../timeline/builders';
import { baseStyle } from './baseStyles';
import { CAPTION_ANIMATIONS, CAPTION_EFFECTS } from './effects';
import { NULL_STYLE, planCaption, resolveLook } from './plan';
import { presetBase } from './presets';
import { hasOverrides } from './restyle';

export const CAPTION_WORDS_HINT = 'Ctrl+Enter, or leaving the field, puts them on the video, timed by their length.';
export const THIS_CAPTION = 'This caption';
export const STYLES_OWN = "Style's";
export const USE_THE_STYLES = "Use the style's";
export const DEFAULT_FACE = 'Montserrat';
export const DEFAULT_OUTLINE_WIDTH = 0.0625;
export const DEFAULT_WORDS_PER_CARD = 4;
export const NO_SHADOW = '#00000000';
export const A_SHADOW = '#000000b3';

export const SIZE_CHOICES: readonly (readonly [CaptionSize, string])[] = [
  ['xs', 'Extra Small'], ['sm', 'Small'], ['md', 'Medium'], ['lg', 'Large'], ['xl', 'Extra Large'], ['xxl', 'Huge'],
];
export const PLACEMENT_CHOICES: readonly (readonly [CaptionPlacement, string])[] = [['bottom', 'Bottom'], ['center', 'Centre'], ['top', 'Top']];
export const CASE_CHOICES: readonly (readonly [TextCase | null, string])[] = [
  [null, STYLES_OWN], ['none', 'As typed'], ['upper', 'ABC'], ['lower', 'abc'], ['title', 'Title'],
];
export const LINE_CHOICES: readonly (readonly [number | null, string])[] = [[null, STYLES_OWN], [1, '1'], [2, '2'], [3, '3']];

export const allOnTrack = (n: number) => `All ${n} on its track`;

/** The caption clips of the clip's track, the clip's own first. */
export function trackCaptions(sequence: Sequence, clipId: string): CaptionClip[] {
  const found = findClip(sequence, clipId);
  if (found === null || found.clip.kind !== 'caption') return [];
  const others = found.track.clips.filter((c): c is CaptionClip => c.kind === 'caption' && c.id !== clipId);
  return [found.clip, ...others];
}

/** The captions a change reaches: the clip alone, or every caption on its track when that is chosen. */
export function captionsInScope(sequence: Sequence, clipId: string, wholeTrack: boolean): CaptionClip[] {
  const all = trackCaptions(sequence, clipId);
  return wholeTrack ? all : all.slice(0, 1);
}

/** Whether "Reset to the style" has anything to clear. */
export const canReset = (clips: readonly CaptionClip[]) => clips.some((c) => hasOverrides(c.style));

/** The style's own values: what each override shows while it is not set. */
export interface StyleDefaults {
  readonly font: string;
  readonly colour: string;
  readonly highlight: string;
  readonly outlineColour: string;
  readonly outlineWidth: number;
  readonly shadowColour: string | null;
  readonly background: string | null;
  readonly wordsPerCard: number;
  readonly effect: string;
  readonly animation: string;
  readonly karaoke: boolean;
}

const six = (c: string | null | undefined) => (c != null && /^#[0-9a-fA-F]{6}/.test(c) ? c.slice(0, 7).toLowerCase() : null);

export function styleDefaults(preset: string): StyleDefaults {
  const look = resolveLook(preset, NULL_STYLE);
  const base = baseStyle(presetBase(preset));
  const plan = planCaption({
    words: [], text: 'a', duration: 30, fps: 30, preset, size: 'md', placement: 'bottom', width: 1920, height: 1080, style: NULL_STYLE,
  });
  return {
    font: look.font ?? DEFAULT_FACE,
    colour: six(plan.colour) ?? '#ffffff',
    highlight: six(plan.highlight) ?? '#ffd700',
    outlineColour: six(look.outlineColour) ?? '#000000',
    outlineWidth: look.outlineWidth ?? DEFAULT_OUTLINE_WIDTH,
    shadowColour: look.shadowColour,
    background: look.background,
    wordsPerCard: look.wordsPerCard ?? base.wordsPerCard ?? DEFAULT_WORDS_PER_CARD,
    effect: look.effect ?? base.activeEffect,
    animation: look.animation ?? 'none',
    karaoke: base.render === 'karaoke',
  };
}

/** The two colour fields' names: what is sung and to come in karaoke styles, else the words and the spoken word. */
export const colourNames = (karaoke: boolean): [string, string] => (karaoke ? ['Sung', 'To come'] : ['Words', 'Spoken']);

const transparent = (colour: string | null) => colour === null || /^#[0-9a-fA-F]{6}00$/.test(colour);

/** The shadow options: the style's own, none, and a shadow. */
export const SHADOW_CHOICES: readonly (readonly [string | null, string])[] = [[null, STYLES_OWN], [NO_SHADOW, 'None'], [A_SHADOW, 'Shadow']];

/** The box options; when the style has no box of its own, its own option is the "None". */
export function boxChoices(own: string | null): (readonly [string | null, string])[] {
  if (transparent(own)) return [[null, 'None'], [A_SHADOW, 'Box']];
  return [[null, STYLES_OWN], [NO_SHADOW, 'None'], [A_SHADOW, 'Box']];
}

export const effectChoices = () => CAPTION_EFFECTS.map((e) => [e.key, e.name] as const);
export const animationChoices = () => CAPTION_ANIMATIONS.map((a) => [a.key, a.name] as const);

/** The fields each "Use the style's" clears. */
export const SECTION_FIELDS = {
  face: ['font'],
  colours: ['colour', 'highlight'],
  outline: ['outlineColour', 'outlineWidth'],
  words: ['wordsPerCard', 'lines'],
} as const satisfies Record<string, readonly (keyof CaptionStyle)[]>;

export type OverrideSection = keyof typeof SECTION_FIELDS;

export const sectionSet = (style: CaptionStyle, section: OverrideSection) => SECTION_FIELDS[section].some((k) => style[k] !== null);

/** The fields set back to the style's by a section's "Use the style's". */
export const sectionCleared = (section: OverrideSection): Partial<CaptionStyle> =>
  Object.fromEntries(SECTION_FIELDS[section].map((k) => [k, null]));

export const faceSummary = (style: CaptionStyle, defaults: StyleDefaults) => style.font ?? `${defaults.font} (the style's)`;

export const outlineSummary = (width: number, colour: string) => (width <= 0 ? 'None' : `${colour} ${Math.round(width * 1000) / 10}%`);

// The text inspector's animation choices: the sections a phase offers (the text animations by
// category, then the whole-clip moves that are no text animation), and each card's little clip.

import type { ClipAnimations, TextStyle } from '../document/project';
import { CLIP_ANIMATIONS } from '../catalogues/clipAnimations';
import { TEXT_ANIMATIONS, textAnimationByKey, type Phase } from '../catalogues/textAnimations';

export const CARD_RATE = 30;
const EDGE_REST = 12;

export interface AnimationKind {
  readonly key: string;
  readonly name: string;
  readonly seconds: number;
}

export interface AnimationSection {
  readonly title: string;
  readonly kinds: readonly AnimationKind[];
}

/** The sections of a phase's choices, in catalogue order; empty sections are left out. */
export function animationSections(phase: Phase): AnimationSection[] {
  const sections: AnimationSection[] = [];
  const add = (title: string, kinds: readonly AnimationKind[]) => {
    const section = sections.find((s) => s.title === title);
    if (section === undefined) sections.push({ title, kinds: [...kinds] });
    else (section.kinds as AnimationKind[]).push(...kinds);
  };
  for (const kind of TEXT_ANIMATIONS) if (kind.phases.includes(phase)) add(kind.category, [kind]);
  for (const kind of CLIP_ANIMATIONS) {
    if (kind.phases.includes(phase) && textAnimationByKey(kind.key) === null) add(`Whole text: ${kind.category}`, [kind]);
  }
  return sections;
}

/** The name of an animation kind of either catalogue, or its key when neither knows it. */
export function animationName(key: string): string {
  return textAnimationByKey(key)?.name ?? CLIP_ANIMATIONS.find((k) => k.key === key)?.name ?? key;
}

const graphemes = (text: string): string[] =>
  typeof Intl !== 'undefined' && 'Segmenter' in Intl
    ? [...new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text)].map((s) => s.segment)
    : Array.from(text);

/** A card's words: the first line's first two words, at most 12 characters as seen, "Abc" when none. */
export function cardSample(text: string): string {
  const line = text.split(/\r?\n/).find((l) => l.trim() !== '') ?? '';
  const words = line.trim().split(/\s+/).filter(Boolean).slice(0, 2).join(' ');
  const cut = graphemes(words).slice(0, 12).join('').trim();
  return cut === '' ? 'Abc' : cut;
}

export interface AnimationCardClip {
  readonly text: string;
  readonly style: TextStyle;
  readonly animations: ClipAnimations;
  readonly duration: number;
  /** The frame the card shows while it does not play. */
  readonly rest: number;
}

/** The card clip of one kind in one phase, at 30 frames a second. */
export function animationCardClip(style: TextStyle, text: string, phase: Phase, kind: AnimationKind): AnimationCardClip {
  const d = Math.max(1, Math.round(kind.seconds * CARD_RATE));
  const animations: ClipAnimations = { in: null, out: null, loop: null, [phase]: { type: kind.key, duration: d, params: {} } };
  const duration = phase === 'loop' ? 2 * d : d + EDGE_REST;
  const rest = phase === 'in' ? Math.round(0.55 * d) : phase === 'out' ? EDGE_REST + Math.round(0.45 * d) : Math.round(0.3 * d);
  return { text, style, animations, duration, rest };
}

// The Motion tab's "Moves": the room each phase has, the animations a phase offers, and the length
// and choice rules.

import type { Clip, ClipAnimation, ClipAnimations } from '../document/project';
import { CLIP_ANIMATIONS, clipAnimationByKey, type ClipAnimationDef } from '../catalogues/clipAnimations';
import type { Phase } from '../catalogues/textAnimations';

export const PHASE_LABELS: Readonly<Record<Phase, string>> = { in: 'Coming in', out: 'Going out', loop: 'Throughout' };
const SUMMARY_WORDS: Readonly<Record<Phase, string>> = { in: 'Coming', out: 'Going', loop: 'Throughout' };

/** Why an edge phase has nothing to choose; a loop always has the clip's length. */
export const NO_ROOM: Readonly<Record<'in' | 'out', string>> = {
  in: 'The clip is no longer than its way out: make the clip longer, or that shorter, to animate it coming in too.',
  out: 'The clip is no longer than its way in: make the clip longer, or that shorter, to animate it going out too.',
};

/** The frames a phase's animation may take: the clip's length less the other edge's animation. */
export function phaseRoom(clip: Pick<Clip, 'duration' | 'animations'>, phase: Phase): number {
  if (phase === 'loop') return clip.duration;
  const other = phase === 'in' ? clip.animations.out : clip.animations.in;
  return clip.duration - (other?.duration ?? 0);
}

/** The animations that offer a phase, in catalogue order. */
export const movesFor = (phase: Phase): ClipAnimationDef[] => CLIP_ANIMATIONS.filter((a) => a.phases.includes(phase));

/** The animations changed by choosing a kind for a phase (null for "None"); null when nothing changes. */
export function chooseMove(clip: Pick<Clip, 'duration' | 'animations'>, phase: Phase, key: string | null, rate: number): ClipAnimations | null {
  const present = clip.animations[phase];
  if (key === null) return present === null ? null : { ...clip.animations, [phase]: null };
  if (present?.type === key) return null;
  const def = clipAnimationByKey(key);
  const room = phaseRoom(clip, phase);
  if (def === null || !def.phases.includes(phase) || room < 1) return null;
  const animation: ClipAnimation = { type: key, duration: Math.min(room, Math.max(1, Math.round(def.seconds * rate))), params: {} };
  return { ...clip.animations, [phase]: animation };
}

/** The animations with a phase's length typed in seconds ("," taken as the decimal mark); null to revert. */
export function moveLength(clip: Pick<Clip, 'duration' | 'animations'>, phase: Phase, typed: string, rate: number): ClipAnimations | null {
  const present = clip.animations[phase];
  const seconds = Number(typed.trim().replace(',', '.'));
  if (present === null || typed.trim() === '' || !Number.isFinite(seconds)) return null;
  const room = phaseRoom(clip, phase);
  if (room < 1) return null;
  const frames = Math.min(room, Math.max(1, Math.round(seconds * rate)));
  if (frames === present.duration) return null;
  return { ...clip.animations, [phase]: { ...present, duration: frames } };
}

/** Seconds with one decimal. */
export const lengthSeconds = (frames: number, rate: number): string => (frames / rate).toFixed(1);

/** "Coming: Fade · Going: Zoom out", or "None". */
export function movesSummary(animations: ClipAnimations): string {
  const parts = (['in', 'out', 'loop'] as const)
    .filter((p) => animations[p] !== null)
    .map((p) => `${SUMMARY_WORDS[p]}: ${clipAnimationByKey(animations[p]!.type)?.name ?? animations[p]!.type}`);
  return parts.length === 0 ? 'None' : parts.join(' · ');
}

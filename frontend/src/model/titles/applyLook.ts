// Puts a text look on the timeline: a new text clip at the playhead (the add-text command), or the
// look's style and animations fitted onto an existing text clip.

import { newTextClip, newTrack, type ClipAnimation, type ClipAnimations, type Sequence, type TextClip, type Track } from '../document/project';
import type { EditCommand } from '../edit';
import { placeClip } from '../timeline/addMedia';
import type { LookAnimations, TextPreset } from './textLooks';

export const NO_TEXT_WORDS = 'Your text';
const rateOf = (sequence: Sequence) => sequence.fps.numerator / sequence.fps.denominator;

/** A look's animations for a clip at a frame rate: seconds become at least one frame. */
export function lookAnimations(animations: LookAnimations, fps: number): ClipAnimations {
  const frames = (a: LookAnimations['in']): ClipAnimation | null => (a === null ? null : { type: a.type, duration: Math.max(1, Math.round(a.seconds * fps)), params: {} });
  return { in: frames(animations.in), out: frames(animations.out), loop: frames(animations.loop) };
}

/** Fits in- and out-animations into a clip of d frames, sharing the room by their lengths; loops stay. */
export function fitAnimations(animations: ClipAnimations, d: number): ClipAnimations {
  const { in: i, out: o } = animations;
  if (i !== null && o !== null) {
    if (i.duration + o.duration <= d) return animations;
    if (d < 2) return { ...animations, in: { ...i, duration: 1 }, out: null };
    const inLength = Math.max(1, Math.min(d - 1, Math.floor((i.duration * d) / (i.duration + o.duration))));
    return { ...animations, in: { ...i, duration: inLength }, out: { ...o, duration: d - inLength } };
  }
  const one = i ?? o;
  if (one === null || one.duration <= d) return animations;
  const fitted = { ...one, duration: Math.max(1, d) };
  return i !== null ? { ...animations, in: fitted } : { ...animations, out: fitted };
}

const hasAnimations = (a: LookAnimations) => a.in !== null || a.out !== null || a.loop !== null;

/** The clip changes that put a look on an existing text clip: its style, and its animations when it has any. */
export function applyLookChanges(look: TextPreset, clip: TextClip, fps: number): Partial<TextClip> {
  if (!hasAnimations(look.animations)) return { style: look.style };
  return { style: look.style, animations: fitAnimations(lookAnimations(look.animations, fps), clip.duration) };
}

export interface AddedText {
  readonly command: EditCommand;
  readonly clipId: string;
}

/** The add-text command: the look as a new clip at the first free frame from the playhead on a text track. */
export function addTextLook(sequence: Sequence, look: TextPreset, playhead: number, trackId: string | null, newId: () => string): AddedText {
  const fps = rateOf(sequence);
  const commands: EditCommand[] = [];
  const chosen = sequence.tracks.find((t) => t.id === trackId);
  let track: Track | undefined = chosen !== undefined && chosen.kind === 'text' && !chosen.locked ? chosen : sequence.tracks.find((t) => t.kind === 'text' && !t.locked);
  if (track === undefined) {
    track = newTrack(newId(), 'text', 'Text');
    commands.push({ type: 'addTrack', sequenceId: sequence.id, track, index: 0 });
  }
  const animations = lookAnimations(look.animations, fps);
  const moving = (animations.in?.duration ?? 0) + (animations.out?.duration ?? 0);
  const duration = Math.max(1, Math.round(3 * fps), moving > 0 ? moving + Math.round(fps) : 0);
  const start = placeClip([track], Math.max(0, Math.round(playhead)), duration);
  const position = look.position.x !== 0 || look.position.y !== 0
    ? { position: [{ frame: 0, value: [look.position.x, look.position.y], easing: { type: 'linear' as const } }] }
    : {};
  const clip = newTextClip({
    id: newId(), start, duration, text: look.sample.trim() === '' ? NO_TEXT_WORDS : look.sample, style: look.style, animations, keyframes: position,
  });
  commands.push({ type: 'insertClip', sequenceId: sequence.id, trackId: track.id, clip });
  return { command: commands.length === 1 ? commands[0]! : { type: 'batch', label: 'Add text', commands }, clipId: clip.id };
}

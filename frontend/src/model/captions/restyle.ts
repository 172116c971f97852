// The edits that restyle caption clips: one clip, or it and every other caption clip on its track.

import type { CaptionClip, CaptionStyle, Sequence } from '../document/project';
import { NULL_STYLE } from './plan';

export type Command = { type: 'updateClip'; sequenceId: string; clipId: string; changes: Partial<CaptionClip> } | { type: 'batch'; label: string; commands: Command[] };

export const hasOverrides = (style: CaptionStyle) => Object.values(style).some((v) => v !== null);

function targets(sequence: Sequence, clipId: string, wholeTrack: boolean): CaptionClip[] {
  for (const track of sequence.tracks) {
    const clip = track.clips.find((c) => c.id === clipId);
    if (clip === undefined || clip.kind !== 'caption') continue;
    return wholeTrack ? track.clips.filter((c): c is CaptionClip => c.kind === 'caption') : [clip];
  }
  return [];
}

function edits(sequence: Sequence, label: string, clips: CaptionClip[], change: (clip: CaptionClip) => Partial<CaptionClip> | null): Command | null {
  const commands: Command[] = [];
  for (const clip of clips) {
    const changes = change(clip);
    if (changes !== null) commands.push({ type: 'updateClip', sequenceId: sequence.id, clipId: clip.id, changes });
  }
  if (commands.length === 0) return null;
  return commands.length === 1 ? commands[0]! : { type: 'batch', label, commands };
}

/** "Change captions' look": the given fields merged into each clip's overrides. */
export function changeLook(sequence: Sequence, clipId: string, wholeTrack: boolean, fields: Partial<CaptionStyle>): Command | null {
  return edits(sequence, "Change captions' look", targets(sequence, clipId, wholeTrack), (clip) => {
    const style = { ...clip.style, ...fields };
    return Object.entries(fields).every(([k, v]) => clip.style[k as keyof CaptionStyle] === v) ? null : { style };
  });
}

/** "Change captions' style": the preset set and the overrides cleared. */
export function changeStyle(sequence: Sequence, clipId: string, wholeTrack: boolean, preset: string): Command | null {
  return edits(sequence, "Change captions' style", targets(sequence, clipId, wholeTrack), (clip) =>
    (clip.preset === preset && !hasOverrides(clip.style) ? null : { preset, style: NULL_STYLE }));
}

/** "Change captions": size and placement. */
export function changeCaptions(sequence: Sequence, clipId: string, wholeTrack: boolean, fields: Partial<Pick<CaptionClip, 'size' | 'placement'>>): Command | null {
  return edits(sequence, 'Change captions', targets(sequence, clipId, wholeTrack), (clip) =>
    (Object.entries(fields).every(([k, v]) => clip[k as 'size'] === v) ? null : { ...fields }));
}

/** Clearing the look: every override set back to null. */
export const clearLook = (sequence: Sequence, clipId: string, wholeTrack: boolean) => changeLook(sequence, clipId, wholeTrack, NULL_STYLE);

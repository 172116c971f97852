// The handles on clip blocks: the volume line of sound clips and its drag, the fade handles at
// their ends, and the commands each drag ends in.

import type { Clip, ClipTransition, MediaClip } from '../document/project';
import type { EditCommand } from '../edit';
import { gainHeight, volumeAt } from './drawing';
import { gainText } from './clipBuilders';
import { setValue } from './keyframeBuilders';

export type FadeEdge = 'in' | 'out';

/** Silence below this height on the line; a level within this many dB of 0 snaps to unity. */
const SILENT_HEIGHT = 0.005;
const UNITY_SNAP_DB = 0.75;
/** How near the volume line a press has to land to grab it, in pixels. */
export const VOLUME_GRAB = 4;
/** The drawn part of a lane below a clip's name strip (the canvas leaves the strip free). */
export const LINE_INSET_TOP = 15;
export const LINE_INSET_BOTTOM = 3;

export const isSoundClip = (clip: Clip): clip is MediaClip => clip.kind === 'media' && clip.stream === 'audio';

/** The height in pixels of the volume line's span on a lane of that height. */
export const lineHeight = (laneHeight: number) => laneHeight - LINE_INSET_TOP - LINE_INSET_BOTTOM;

/** The line's y at a clip frame, from the lane's top. */
export function volumeLineY(clip: MediaClip, frame: number, laneHeight: number): number {
  const h = lineHeight(laneHeight);
  return LINE_INSET_TOP + h - gainHeight(volumeAt(clip, frame)) * h;
}

/** The gain a volume drag reaches: from the start gain's height, dy pixels down a line `height` tall. */
export function draggedGain(startGain: number, dy: number, height: number): number {
  const h = gainHeight(startGain) - dy / Math.max(1, height);
  if (h <= SILENT_HEIGHT) return 0;
  const db = -48 + Math.min(1, h) * 60;
  if (Math.abs(db) <= UNITY_SNAP_DB) return 1;
  return 10 ** (db / 20);
}

export const volumeDragStatus = (gain: number) => `Volume ${gainText(gain)}`;

/** The clip's volume at its frame `local` set to the gain: a keyframe when it has some, else its value. */
export function volumeCommand(sequenceId: string, clip: MediaClip, local: number, gain: number): EditCommand | null {
  return setValue(sequenceId, clip, 'volume', local, [gain]);
}

const transitionAt = (clip: Clip, edge: FadeEdge): ClipTransition | null => (edge === 'in' ? clip.transitionIn : clip.transitionOut);

/** The fade's length after a drag of `delta` frames: within 0 and what the other end leaves. */
export function fadeLength(clip: Clip, edge: FadeEdge, start: number, delta: number): number {
  const other = transitionAt(clip, edge === 'in' ? 'out' : 'in')?.duration ?? 0;
  const wanted = edge === 'in' ? start + delta : start - delta;
  return Math.max(0, Math.min(clip.duration - other, Math.round(wanted)));
}

/** The command that gives the edge a fade of that length (none for 0); null when unchanged. */
export function fadeCommand(sequenceId: string, clip: Clip, edge: FadeEdge, length: number): EditCommand | null {
  const present = transitionAt(clip, edge);
  if ((present?.duration ?? 0) === length) return null;
  const next: ClipTransition | null = length === 0
    ? null
    : { type: present?.type ?? 'fade', duration: length, params: present?.params ?? {} };
  return { type: 'updateClip', sequenceId, clipId: clip.id, changes: { [edge === 'in' ? 'transitionIn' : 'transitionOut']: next } };
}

export function fadeNote(edge: FadeEdge, length: number, rate: number): string {
  if (length === 0) return `No fade ${edge}.`;
  return `Fade ${edge}: ${(length / rate).toFixed(1)} s.`;
}

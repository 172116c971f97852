// The pieces clip edits are made of: sub-clips, cuts, grown and shortened edges, retiming.

import { type CaptionClip, type Clip, type ClipTransition, type Marker } from '../document/project';
import { rescaleFrame, rescaleKeyframes, sliceKeyframes } from '../keyframes/lanes';
import { curveMean, curveSlice, curveSource } from '../keyframes/speedCurve';
import { refuse } from './commandError';

export interface SubClipOptions {
  readonly id?: string;
  readonly keepStart?: boolean;
  readonly keepEnd?: boolean;
  /** The link group of the result; absent keeps the clip's. */
  readonly linkGroup?: string | null;
}

/** The part of a clip from its own frame `from`, `length` frames long (either may reach outside it). */
export function subClip(clip: Clip, from: number, length: number, options: SubClipOptions = {}): Clip {
  const { keepStart = true, keepEnd = true } = options;
  const common = {
    id: options.id ?? clip.id,
    start: clip.start + from,
    duration: length,
    linkGroup: options.linkGroup === undefined ? clip.linkGroup : options.linkGroup,
    keyframes: sliceKeyframes(clip.keyframes, from, length),
    markers: clip.markers.filter((m) => m.frame >= from && m.frame < from + length).map((m) => ({ ...m, frame: m.frame - from })),
    ...fittingTransitions(clip, length, keepStart, keepEnd),
  };
  switch (clip.kind) {
    case 'media': {
      if (clip.curve !== null && !clip.freeze) {
        const curve = curveSlice(clip.curve, from, length);
        const skipped = clip.reversed ? curveSource(clip.curve, from + length, clip.duration) : curveSource(clip.curve, 0, from);
        return { ...clip, ...common, curve, sourceIn: clip.sourceIn + skipped, speed: curveMean(curve, length) };
      }
      let sourceIn = clip.sourceIn;
      if (!clip.freeze) {
        sourceIn += clip.reversed ? (clip.duration - from - length) * clip.speed : from * clip.speed;
      }
      return { ...clip, ...common, sourceIn };
    }
    case 'compound':
      return { ...clip, ...common, sourceIn: clip.sourceIn + from };
    case 'caption':
      return { ...clip, ...common, ...captionWords(clip, from, length) };
    default:
      return { ...clip, ...common };
  }
}

/** The transitions kept on a clip `length` frames long: each only if it fits, the in transition first. */
function fittingTransitions(
  clip: Clip,
  length: number,
  keepStart: boolean,
  keepEnd: boolean,
): Pick<Clip, 'transitionIn' | 'transitionOut'> {
  const fits = (t: ClipTransition | null, room: number) => (t !== null && t.duration <= room ? t : null);
  const transitionIn = keepStart ? fits(clip.transitionIn, length) : null;
  const transitionOut = keepEnd ? fits(clip.transitionOut, length - (transitionIn?.duration ?? 0)) : null;
  return { transitionIn, transitionOut };
}

function captionWords(clip: CaptionClip, from: number, length: number): Pick<CaptionClip, 'words' | 'text'> {
  const kept = clip.words.filter((w) => w.end > from && w.start < from + length);
  const words = kept.map((w) => ({ ...w, start: Math.max(0, w.start - from), end: Math.min(length, w.end - from) }));
  const text = kept.length === clip.words.length ? clip.text : kept.map((w) => w.text).join(' ');
  return { words, text };
}

/** The clip cut at sequence frame `frame` into a left part and a right part with the new id. */
export function cutAt(clip: Clip, frame: number, rightId: string, rightGroup: string | null): [Clip, Clip] {
  const at = frame - clip.start;
  return [
    subClip(clip, 0, at, { keepEnd: false }),
    subClip(clip, at, clip.duration - at, { id: rightId, keepStart: false, linkGroup: rightGroup }),
  ];
}

export function growEnd(clip: Clip, n: number): Clip {
  if (clip.duration + n < 1) refuse(`clip "${clip.id}" would vanish`);
  return subClip(clip, 0, clip.duration + n);
}

export function cutStart(clip: Clip, n: number): Clip {
  if (clip.duration - n < 1) refuse(`clip "${clip.id}" would vanish`);
  return subClip(clip, n, clip.duration - n);
}

/** The clip at a new duration with changed fields; keyframes and markers move in proportion. */
export function retime<C extends Clip>(clip: C, newDuration: number, changes: Partial<C>): C {
  const markers: Marker[] = clip.markers.map((m) => ({ ...m, frame: rescaleFrame(m.frame, clip.duration, newDuration) }));
  return {
    ...clip,
    ...changes,
    duration: newDuration,
    keyframes: rescaleKeyframes(clip.keyframes, clip.duration, newDuration),
    markers,
    ...fittingTransitions(clip, newDuration, true, true),
  };
}

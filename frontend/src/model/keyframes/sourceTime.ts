// Where in its media a media clip is at each of its frames.

import type { Fps, MediaClip } from '../document/project';
import { curveInverse, curveSource } from './speedCurve';

type Timing = Pick<MediaClip, 'sourceIn' | 'speed' | 'curve' | 'reversed' | 'freeze' | 'duration'>;

export const NOT_FORWARDS = 'only a clip playing forwards maps pictures to frames this way';

/** Source frames played from the clip's start to clip frame t. */
export function sourceOffset(clip: Pick<MediaClip, 'speed' | 'curve'>, t: number): number {
  return clip.curve === null ? t * clip.speed : curveSource(clip.curve, 0, t);
}

/** The source frame shown at clip frame t. */
export function sourceFrameAt(clip: Timing, t: number): number {
  if (clip.freeze) return clip.sourceIn;
  if (clip.reversed) return clip.sourceIn + sourceOffset(clip, clip.duration) - sourceOffset(clip, t + 1);
  return clip.sourceIn + sourceOffset(clip, t);
}

/**
 * Seconds into the media of the picture for clip frame t: a quarter of a frame into the source
 * frame, so that a picture stamped at the frame's start is found despite rounded time stamps.
 */
export function pictureTime(clip: Timing, t: number, fps: Fps): number {
  return ((Math.max(0, sourceFrameAt(clip, t)) + 0.25) * fps.denominator) / fps.numerator + 0.000001;
}

/** The first clip frame, not before `from`, whose picture time + offset reaches `seconds`. */
export function firstFrameShowing(clip: Timing, seconds: number, fps: Fps, from: number, offset = 0): number {
  if (clip.reversed || clip.freeze) throw new Error(NOT_FORWARDS);
  if (!Number.isFinite(seconds)) throw new RangeError(`no picture is shown at ${seconds} seconds`);
  if (pictureTime(clip, from, fps) + offset >= seconds) return from;
  const source = ((seconds - offset) * fps.numerator) / fps.denominator - 0.25 - clip.sourceIn;
  const estimate = clip.curve === null ? source / clip.speed : curveInverse(clip.curve, source, clip.duration);
  let t = Math.max(from, Math.floor(estimate) - 1);
  while (pictureTime(clip, t, fps) + offset < seconds) t += 1;
  return t;
}

/** Source frames played from the clip's start to a clip frame, under its speed curve. */
export const speedCurveIntegral = sourceOffset;

/** The clip frame by which a number of source frames have played, under its speed curve. */
export function speedCurveInverse(clip: Pick<MediaClip, 'speed' | 'curve' | 'duration'>, source: number): number {
  if (clip.curve === null) return Math.min(clip.duration, Math.max(0, source / clip.speed));
  return curveInverse(clip.curve, source, clip.duration);
}

/** Seconds of the media at a clip frame. */
export const sourceSeconds = pictureTime;

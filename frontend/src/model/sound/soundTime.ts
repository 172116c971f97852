// The time maps shared by the preview's sound engine and the offline mix: sequence frames against a
// clock (the cue), source seconds of a clip's frames and back, where a decoded piece of sound lands on
// the clock, and a segment's gain as points and as a per-sample curve.

import type { Fps, MediaClip } from '../document/project';
import { curveInverseUnbounded, curveSource } from '../keyframes/speedCurve';
import { soundGain, type SoundEntry } from '../plan/mediaPlan';

/** Where the sequence is on a clock: `startFrame` sounds at `startTime` seconds, played at `rate`. */
export interface Cue {
  readonly startFrame: number;
  readonly startTime: number;
  readonly rate: number;
  readonly fps: Fps;
}

export type ClipTiming = Pick<MediaClip, 'start' | 'duration' | 'sourceIn' | 'speed' | 'curve' | 'keepPitch' | 'reversed' | 'freeze'>;

/** The few fields of an `AudioBuffer` the reading machinery uses. */
export interface SoundBuffer {
  readonly numberOfChannels: number;
  readonly length: number;
  readonly sampleRate: number;
  getChannelData(channel: number): Float32Array;
}

export interface DecodedChunk<B extends SoundBuffer = SoundBuffer> {
  readonly buffer: B;
  /** Source seconds of the first sample. */
  readonly timestamp: number;
  readonly duration: number;
}

/** A chunk made by the stretcher: it carries the sequence frame of its first sample. */
export interface StretchedChunk<B extends SoundBuffer = SoundBuffer> extends DecodedChunk<B> {
  readonly startFrame: number;
}

export type Chunk<B extends SoundBuffer = SoundBuffer> = DecodedChunk<B> | StretchedChunk<B>;

export interface Placement {
  /** Clock seconds. */
  readonly when: number;
  /** Seconds into the buffer. */
  readonly offset: number;
  /** Seconds of the buffer to play. */
  readonly duration: number;
  readonly playbackRate: number;
  readonly reversed: boolean;
}

export interface GainPoint {
  readonly frame: number;
  readonly gain: number;
}

export const rateOf = (fps: Fps): number => fps.numerator / fps.denominator;

export function isStretched<B extends SoundBuffer>(chunk: Chunk<B>): chunk is StretchedChunk<B> {
  return 'startFrame' in chunk;
}

export function contextTimeOf(cue: Cue, frame: number): number {
  return cue.startTime + (frame - cue.startFrame) / (rateOf(cue.fps) * cue.rate);
}

export function frameAtTime(cue: Cue, time: number): number {
  return cue.startFrame + (time - cue.startTime) * rateOf(cue.fps) * cue.rate;
}

/** Source seconds (media time, origin included) heard at a sequence frame of the clip. */
export function sourceTimeOf(clip: ClipTiming, origin: number, fps: Fps, frame: number): number {
  const rate = rateOf(fps);
  const d = frame - clip.start;
  if (clip.curve === null) {
    const played = clip.reversed ? clip.duration - d : d;
    return origin + (clip.sourceIn + played * clip.speed) / rate;
  }
  const s = clip.reversed ? curveSource(clip.curve, 0, clip.duration) - curveSource(clip.curve, 0, d) : curveSource(clip.curve, 0, d);
  return origin + (clip.sourceIn + s) / rate;
}

/** The sequence frame at which a source time of the clip is heard. */
export function frameOfSourceTime(clip: ClipTiming, origin: number, fps: Fps, time: number): number {
  const s = (time - origin) * rateOf(fps) - clip.sourceIn;
  if (clip.curve === null) {
    const e = s / clip.speed;
    return clip.reversed ? clip.start + clip.duration - e : clip.start + e;
  }
  const c = clip.reversed ? curveSource(clip.curve, 0, clip.duration) - s : s;
  return clip.start + curveInverseUnbounded(clip.curve, c);
}

export function needsStretch(clip: ClipTiming): boolean {
  return !clip.freeze && (clip.curve !== null || (clip.keepPitch && clip.speed !== 1));
}

/**
 * Where a chunk plays on the cue, nothing before `floor` or outside the segment; null when nothing of it
 * is left to play.
 */
/** The sequence frames a chunk spans, in play order. */
export function chunkSpan(chunk: Chunk, clip: ClipTiming, origin: number, fps: Fps): { begin: number; end: number; speed: number } {
  if (isStretched(chunk)) return { begin: chunk.startFrame, end: chunk.startFrame + chunk.duration * rateOf(fps), speed: 1 };
  if (clip.curve !== null) {
    const a = frameOfSourceTime(clip, origin, fps, chunk.timestamp);
    const b = frameOfSourceTime(clip, origin, fps, chunk.timestamp + chunk.duration);
    return { begin: Math.min(a, b), end: Math.max(a, b), speed: clip.speed };
  }
  const begin = frameOfSourceTime(clip, origin, fps, clip.reversed ? chunk.timestamp + chunk.duration : chunk.timestamp);
  return { begin, end: begin + (chunk.duration * rateOf(fps)) / clip.speed, speed: clip.speed };
}

export interface Placed {
  readonly from: number;
  readonly to: number;
  readonly clip: ClipTiming;
}

/**
 * Where a chunk plays on the cue, nothing before `floor` or outside the segment; null when nothing of it
 * is left to play.
 */
export function placeChunk(chunk: Chunk, segment: Placed, origin: number, cue: Cue, floor: number): Placement | null {
  const fps = rateOf(cue.fps);
  const { begin, end, speed } = chunkSpan(chunk, segment.clip, origin, cue.fps);
  const u = Math.max(begin, segment.from, floor);
  const d = Math.min(end, segment.to);
  if (d - u <= 1e-6 * fps) return null;
  return {
    when: contextTimeOf(cue, u),
    offset: ((u - begin) * speed) / fps,
    duration: ((d - u) * speed) / fps,
    playbackRate: speed * cue.rate,
    reversed: !isStretched(chunk) && segment.clip.reversed,
  };
}

/**
 * The segment's gain at every whole frame between two frames, keeping only the corners: a point on the
 * straight line through its neighbours is left out.
 */
export function gainPoints(segment: SoundEntry, from: number, to: number): GainPoint[] {
  const points: GainPoint[] = [];
  const first = Math.max(Math.floor(from), segment.from);
  const last = Math.min(Math.ceil(to), segment.to - 1);
  for (let frame = first; frame <= last; frame += 1) {
    const point = { frame, gain: soundGain(segment, frame) };
    const n = points.length;
    if (n >= 2) {
      const a = points[n - 2];
      const b = points[n - 1];
      const before = (b.gain - a.gain) / (b.frame - a.frame);
      const after = (point.gain - b.gain) / (point.frame - b.frame);
      if (Math.abs(before - after) < 1e-9) points[n - 1] = point;
      else points.push(point);
    } else points.push(point);
  }
  return points;
}

/**
 * The per-sample gain of points over `count` samples of a window whose sample 0 is clock time 0: 1 before
 * the first point, the last point's gain after it, linear between.
 */
export function automation(points: readonly GainPoint[], cue: Cue, count: number, sampleRate: number, out = new Float32Array(count)): Float32Array {
  if (points.length === 0) return out.fill(1, 0, count);
  const times = points.map((p) => Math.max(0, contextTimeOf(cue, p.frame)));
  // The first sample whose time k / sampleRate is at or after t.
  const firstAt = (t: number) => {
    let k = Math.max(0, Math.ceil(t * sampleRate));
    while (k > 0 && (k - 1) / sampleRate >= t) k -= 1;
    while (k / sampleRate < t) k += 1;
    return Math.min(count, k);
  };
  let k = firstAt(times[0]);
  out.fill(1, 0, k);
  for (let i = 0; i < points.length; i += 1) {
    const gain = points[i].gain;
    if (i === points.length - 1) {
      out.fill(gain, k, count);
      break;
    }
    const stop = firstAt(times[i + 1]);
    const span = times[i + 1] - times[i];
    const slope = span > 0 ? (points[i + 1].gain - gain) / span : 0;
    if (slope === 0) out.fill(gain, k, stop);
    else for (; k < stop; k += 1) out[k] = gain + slope * (k / sampleRate - times[i]);
    k = Math.max(k, stop);
  }
  return out;
}

// Ducking: how far a clip goes down while other sound plays over it, as duck points and volume keyframes.

import type { ClipCommon, Keyframe } from '../document/project';
import { keyframeValue } from '../keyframes';
import { Compressor, DUCK_COMPRESSOR } from './compressor';

export const DUCK_LABEL = 'Duck under the voice';
export const DUCK_RATE = 48000;
const SIMPLIFY_DB = 0.5;

export interface DuckPoint {
  /** Frame within the clip. */
  readonly frame: number;
  /** Linear gain, at most 1. */
  readonly gain: number;
}

/** Follows the other sounds' mix with the duck compressor and keeps each clip frame's lowest gain. */
export class DuckDetector {
  private readonly compressor = new Compressor(DUCK_COMPRESSOR, DUCK_RATE);
  private readonly frames: Float64Array;

  constructor(
    private readonly clipStart: number,
    duration: number,
    private readonly fps: number,
  ) {
    this.frames = new Float64Array(Math.max(0, duration)).fill(1);
  }

  /** One rendered step of the mix whose first sample has the given sequence sample index. */
  push(channels: readonly Float32Array[], firstSample: number): void {
    const length = channels[0]?.length ?? 0;
    const gains = this.compressor.gains(channels, 0, length, 1);
    for (let k = 0; k < length; k += 1) {
      const frame = Math.floor(((firstSample + k) * this.fps) / DUCK_RATE + 1e-9) - this.clipStart;
      if (frame >= 0 && frame < this.frames.length && gains[k] < this.frames[frame]) this.frames[frame] = gains[k];
    }
  }

  points(): DuckPoint[] {
    return duckPoints(this.frames);
  }
}

/** The duck points of a per-frame gain curve: none when nothing went down, else the curve simplified in dB. */
export function duckPoints(frameGains: ArrayLike<number>): DuckPoint[] {
  const n = frameGains.length;
  let ducked = false;
  for (let i = 0; i < n; i += 1) if (frameGains[i] < 1) ducked = true;
  if (!ducked) return [];
  const db = Array.from({ length: n }, (_, i) => 20 * Math.log10(frameGains[i]));
  const keep = new Uint8Array(n);
  keep[0] = 1;
  keep[n - 1] = 1;
  const spans: [number, number][] = [[0, n - 1]];
  while (spans.length > 0) {
    const [a, b] = spans.pop()!;
    let far = -1;
    let distance = 0;
    for (let i = a + 1; i < b; i += 1) {
      const line = db[a] + ((db[b] - db[a]) * (i - a)) / (b - a);
      const d = Math.abs(db[i] - line);
      if (d > distance) {
        distance = d;
        far = i;
      }
    }
    if (far >= 0 && distance > SIMPLIFY_DB) {
      keep[far] = 1;
      spans.push([a, far], [far, b]);
    }
  }
  const points: DuckPoint[] = [];
  for (let i = 0; i < n; i += 1) if (keep[i]) points.push({ frame: i, gain: frameGains[i] });
  return points;
}

/** The duck gain at a clip frame: the points interpolated linearly, held before the first and after the last. */
export function duckGainAt(points: readonly DuckPoint[], frame: number): number {
  if (points.length === 0) return 1;
  if (frame <= points[0].frame) return points[0].gain;
  for (let i = 0; i + 1 < points.length; i += 1) {
    const a = points[i];
    const b = points[i + 1];
    if (frame < b.frame) return a.gain + ((b.gain - a.gain) * (frame - a.frame)) / (b.frame - a.frame);
  }
  return points[points.length - 1].gain;
}

/** The clip's new volume keyframes: its old volume times the duck gain at every duck or volume keyframe frame. */
export function duckKeyframes(clip: Pick<ClipCommon, 'keyframes' | 'values' | 'duration'>, points: readonly DuckPoint[]): Keyframe[] {
  const frames = new Set<number>();
  for (const p of points) frames.add(p.frame);
  for (const k of clip.keyframes.volume ?? []) frames.add(k.frame);
  return [...frames]
    .filter((f) => f >= 0 && f < clip.duration)
    .sort((a, b) => a - b)
    .map((frame) => ({
      frame,
      value: [Math.round(keyframeValue(clip, 'volume', frame) * duckGainAt(points, frame) * 10000) / 10000],
      easing: { type: 'linear' as const },
    }));
}

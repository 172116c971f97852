// What the lanes draw inside clips: filmstrip tile times, waveform columns and the volume line.

import type { MediaClip } from '../document/project';
import { keyframeValue } from '../keyframes/lanes';
import { curveSource } from '../keyframes/speedCurve';

const TILE_STEPS = [0.04, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30, 60, 120, 300, 600, 1200, 3600];

/** Seconds of source shown at a clip frame (speed, curve and reversal; a freeze holds its frame). */
export function sourceSecondsAt(clip: MediaClip, frame: number, rate: number): number {
  if (clip.freeze) return clip.sourceIn / rate;
  const f = clip.reversed ? clip.duration - frame : frame;
  const played = clip.curve !== null ? curveSource(clip.curve, 0, f) : f * clip.speed;
  return (clip.sourceIn + played) / rate;
}

/** The largest step of at most half a tile's source seconds, 0 when none. */
export function tileStep(tileSeconds: number): number {
  let step = 0;
  for (const s of TILE_STEPS) if (s <= tileSeconds / 2) step = s;
  return step;
}

export interface Tile {
  readonly index: number;
  /** Whole milliseconds of source. */
  readonly ms: number;
}

/** The tiles of a clip whose x range [from, to) (clip-relative pixels) is in view. */
export function filmstripTiles(
  clip: MediaClip, picture: boolean, tileWidth: number, zoom: number, rate: number, from: number, to: number,
): Tile[] {
  const width = Math.max(2, clip.duration * zoom);
  if (tileWidth <= 0) return [];
  const first = Math.max(0, Math.floor(from / tileWidth));
  const tiles: Tile[] = [];
  const tileFrames = tileWidth / zoom;
  const step = tileStep((tileFrames * clip.speed) / rate);
  const u = sourceSecondsAt(clip, 0, rate);
  const last = sourceSecondsAt(clip, Math.max(0, clip.duration - 1), rate);
  const low = Math.min(u, last);
  const high = Math.max(low, Math.max(u, last) - 1 / rate);
  for (let i = first; i * tileWidth < width && i * tileWidth < to; i += 1) {
    if (picture) {
      tiles.push({ index: i, ms: 0 });
      continue;
    }
    const middle = Math.min(clip.duration - 1, Math.floor((i + 0.5) * tileFrames));
    let t = sourceSecondsAt(clip, middle, rate);
    if (!clip.freeze) {
      if (step > 0) t = Math.round(t / step) * step;
      t = Math.min(high, Math.max(low, t));
    }
    tiles.push({ index: i, ms: Math.round(t * 1000) });
  }
  return tiles;
}

const peakValue = (byte: number) => (byte - 128) / 127;

/** The lowest and highest value over source seconds [a, b], times the gain, within −1..1. */
export function peakColumn(data: Uint8Array, perSecond: number, a: number, b: number, gain: number): [number, number] {
  const windows = data.length >> 1;
  const from = Math.max(0, Math.floor(Math.min(a, b) * perSecond));
  const to = Math.min(windows, Math.max(from + 1, Math.ceil(Math.max(a, b) * perSecond)));
  let low = 0;
  let high = 0;
  for (let w = from; w < to; w += 1) {
    low = Math.min(low, peakValue(data[2 * w]));
    high = Math.max(high, peakValue(data[2 * w + 1]));
  }
  const clamp = (v: number) => Math.min(1, Math.max(-1, v * gain));
  return [clamp(low), clamp(high)];
}

/** A gain's height on the volume line, 0 (−48 dB and below) to 1 (+12 dB). */
export function gainHeight(gain: number): number {
  if (gain <= 0) return 0;
  return Math.min(1, Math.max(0, (20 * Math.log10(gain) + 48) / 60));
}

export const volumeAt = (clip: MediaClip, frame: number) => keyframeValue(clip, 'volume', frame);

/** The gain of the fades at a clip frame: 0 to 1 over the fade-in and fade-out zones. */
export function fadeGain(clip: MediaClip, frame: number): number {
  let g = 1;
  const fin = clip.transitionIn?.duration ?? 0;
  const fout = clip.transitionOut?.duration ?? 0;
  if (fin > 0 && frame < fin) g = Math.min(g, frame / fin);
  if (fout > 0 && frame > clip.duration - fout) g = Math.min(g, (clip.duration - frame) / fout);
  return Math.max(0, g);
}

// The timeline's layout shared by its parts: the header width, the tracks' rows, and the scroller's
// viewport that the ruler and the lane canvas draw on.
import type { Sequence } from '../../model/document/project';
import type { Emitter } from '../../base/lifecycle';
import { trackHeight } from '../../model/timeline/preferences';

export const HEADER_WIDTH = 168;

export const sequenceRate = (sequence: Sequence) => sequence.fps.numerator / sequence.fps.denominator;

export interface TrackRow {
  readonly top: number;
  readonly height: number;
}

export function trackRows(sequence: Sequence, sizes: Readonly<Record<string, string>>): TrackRow[] {
  let top = 0;
  return sequence.tracks.map((t) => {
    const height = trackHeight(sizes as Parameters<typeof trackHeight>[0], t.id);
    const row = { top, height };
    top += height;
    return row;
  });
}

/** The scroller's position and size, kept outside React so that scrolling re-renders nothing. */
export interface Viewport {
  scroll: number;
  width: number;
  /** Fires after each scroll or resize. */
  readonly moved: Emitter;
}

/** Draws now and again once per frame after each scroll or resize; returns the function that stops it. */
export function drawOnViewport(viewport: Viewport, draw: () => void): { queue: () => void; stop: () => void } {
  let queued = false;
  const queue = () => {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      draw();
    });
  };
  draw();
  return { queue, stop: viewport.moved.event(queue) };
}

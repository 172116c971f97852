// How timeline time maps to pixels: positions, the snapping distance, the zoom slider, fitting, zooming
// about an anchor, following the playhead, and the timeline's width.

import { clampZoom, MAX_ZOOM, MIN_ZOOM } from './viewState';

export const RULER_HEIGHT = 24;
export const FOLLOW_EDGE = 24;
export const TAIL_SECONDS = 30;

export const frameX = (frame: number, zoom: number) => frame * zoom;
export const xFrame = (x: number, zoom: number) => Math.max(0, Math.round(x / zoom));

/** Frames within which a dragged thing snaps: 8 pixels. */
export const snapDistance = (zoom: number) => Math.max(1, Math.round(8 / zoom));

const SPAN = Math.log(MAX_ZOOM / MIN_ZOOM);
export const sliderOfZoom = (zoom: number) => Math.round((1000 * Math.log(zoom / MIN_ZOOM)) / SPAN);
export const zoomOfSlider = (position: number) => MIN_ZOOM * (MAX_ZOOM / MIN_ZOOM) ** (position / 1000);

export const fitZoom = (viewWidth: number, length: number) => clampZoom((viewWidth * 0.95) / Math.max(1, length));

/** The scroll that keeps the anchor frame at its place in the view after zooming. */
export const anchoredScroll = (anchorFrame: number, newZoom: number, placeInView: number) => Math.max(0, anchorFrame * newZoom - placeInView);

/** Where the playhead anchors a zoom: its place in the view when visible, else the view's middle. */
export function playheadAnchor(playhead: number, zoom: number, scroll: number, width: number): { frame: number; place: number } {
  const place = frameX(playhead, zoom) - scroll;
  if (place >= 0 && place <= width) return { frame: playhead, place };
  return { frame: (scroll + width / 2) / zoom, place: width / 2 };
}

export type Follow = 'page' | 'smooth' | 'off';

/** The scroll after the playhead moved, or null to stay. */
export function followScroll(follow: Follow, playing: boolean, playheadX: number, scroll: number, width: number): number | null {
  if (follow === 'off') return null;
  if (follow === 'smooth' && playing) return Math.max(0, playheadX - width / 2);
  if (playheadX < scroll || playheadX > scroll + width - FOLLOW_EDGE) return Math.max(0, playheadX - width * 0.1);
  return null;
}

/** The timeline is as wide as the view or as the last clip's end plus 30 seconds. */
export const timelineWidth = (viewWidth: number, lastEnd: number, rate: number, zoom: number) =>
  Math.max(viewWidth, frameX(lastEnd + Math.max(1, Math.round(rate)) * TAIL_SECONDS, zoom));

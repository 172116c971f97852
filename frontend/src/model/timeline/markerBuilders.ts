// Sequence and clip markers: the ordered list, adding at the playhead, describing, stepping, editing.

import { clipEnd, type Marker, type Sequence } from '../document/project';
import type { EditCommand } from '../edit/commands';
import { batchOf, refused, selectedClips, type BuildContext, type Refused } from './builders';

export const MARKER_LIMIT = 120;

export const MARKER_NEEDS_CLIP = 'Select a clip to put a marker on it.';
export const MARKER_NEEDS_PLAYHEAD = 'Put the playhead on the selected clip to mark it.';
export const MARKER_HERE_ALREADY = 'There is a marker here already: it is chosen. F2 renames it.';
export const NO_MARKER_BEFORE = 'No marker before the playhead.';
export const NO_MARKER_AFTER = 'No marker after the playhead.';

export const markerAddedNote = (time: string, onClip: boolean) =>
  `${onClip ? 'Clip marker' : 'Marker'} added at ${time}. F2 names it.`;

export const MARKER_COLOURS = [
  { key: 'primary', name: 'Coral' },
  { key: 'info', name: 'Blue' },
  { key: 'success', name: 'Green' },
  { key: 'warning', name: 'Amber' },
  { key: 'danger', name: 'Red' },
] as const;

/** A marker by where it hangs: the clip's id, or null for the sequence's own. */
export interface MarkerRef {
  readonly clipId: string | null;
  readonly markerId: string;
}

export interface MarkerEntry extends MarkerRef {
  readonly marker: Marker;
  /** The sequence frame it marks. */
  readonly frame: number;
}

/** Sequence markers and clip markers by sequence frame; sequence markers first on a shared frame. */
export function markerList(sequence: Sequence): MarkerEntry[] {
  const own = sequence.markers.map((marker) => ({ clipId: null, markerId: marker.id, marker, frame: marker.frame }));
  const onClips = sequence.tracks.flatMap((t) => t.clips.flatMap((clip) =>
    clip.markers.map((marker) => ({ clipId: clip.id, markerId: marker.id, marker, frame: clip.start + marker.frame }))));
  return [...own, ...onClips].sort((a, b) => a.frame - b.frame || Number(a.clipId !== null) - Number(b.clipId !== null));
}

export function findMarker(sequence: Sequence, ref: MarkerRef): MarkerEntry | null {
  return markerList(sequence).find((e) => e.clipId === ref.clipId && e.markerId === ref.markerId) ?? null;
}

/** "Intro (marker, 0:05:00)", or "Clip marker at 0:05:00" without a label. */
export function describeMarker(entry: MarkerEntry, time: string): string {
  const kind = entry.clipId === null ? 'marker' : 'clip marker';
  if (entry.marker.label !== '') return `${entry.marker.label} (${kind}, ${time})`;
  return `${entry.clipId === null ? 'Marker' : 'Clip marker'} at ${time}`;
}

export const chosenMarkerNote = (entry: MarkerEntry, time: string) => `${describeMarker(entry, time)}. F2 renames it.`;

export interface MarkerOutcome {
  readonly command: EditCommand | null;
  readonly chosen: MarkerRef;
  readonly message: string;
}

/** Adds a sequence marker, or a marker on the selected clip, at the playhead; an existing one is chosen. */
export function addMarker(ctx: BuildContext, onClip: boolean): MarkerOutcome | Refused {
  const frame = Math.max(0, Math.round(ctx.playhead));
  const time = ctx.time(frame);
  let clipId: string | null = null;
  let local = frame;
  let list = ctx.sequence.markers;
  if (onClip) {
    const selected = selectedClips(ctx.sequence, ctx.selection).map((p) => p.clip);
    const clip = selected.find((c) => c.start <= frame && frame < clipEnd(c)) ?? selected[0];
    if (clip === undefined) return refused(MARKER_NEEDS_CLIP);
    if (frame < clip.start || frame >= clipEnd(clip)) return refused(MARKER_NEEDS_PLAYHEAD);
    clipId = clip.id;
    local = frame - clip.start;
    list = clip.markers;
  }
  const there = list.find((m) => m.frame === local);
  if (there !== undefined) return { command: null, chosen: { clipId, markerId: there.id }, message: MARKER_HERE_ALREADY };
  const marker: Marker = { id: ctx.newId(), frame: local, label: '', colour: 'primary' };
  return {
    command: { type: 'addMarker', sequenceId: ctx.sequence.id, clipId, marker },
    chosen: { clipId, markerId: marker.id },
    message: markerAddedNote(time, clipId !== null),
  };
}

/** The marker before or after the playhead, or the refusal when there is none. */
export function stepMarker(sequence: Sequence, playhead: number, step: 1 | -1): MarkerEntry | Refused {
  const list = markerList(sequence);
  const found = step < 0 ? list.filter((e) => e.frame < playhead).at(-1) : list.find((e) => e.frame > playhead);
  return found ?? refused(step < 0 ? NO_MARKER_BEFORE : NO_MARKER_AFTER);
}

export function editMarker(ctx: BuildContext, ref: MarkerRef, changes: { label?: string; colour?: string }): EditCommand | null {
  const entry = findMarker(ctx.sequence, ref);
  if (entry === null) return null;
  const label = changes.label === undefined ? entry.marker.label : [...changes.label.trim()].slice(0, MARKER_LIMIT).join('').trim();
  const colour = changes.colour ?? entry.marker.colour;
  if (label === entry.marker.label && colour === entry.marker.colour) return null;
  const sequenceId = ctx.sequence.id;
  return batchOf('Edit marker', [
    { type: 'removeMarker', sequenceId, clipId: ref.clipId, markerId: ref.markerId },
    { type: 'addMarker', sequenceId, clipId: ref.clipId, marker: { ...entry.marker, label, colour } },
  ]);
}

export function deleteMarker(ctx: BuildContext, ref: MarkerRef): EditCommand | null {
  if (findMarker(ctx.sequence, ref) === null) return null;
  return { type: 'removeMarker', sequenceId: ctx.sequence.id, clipId: ref.clipId, markerId: ref.markerId };
}


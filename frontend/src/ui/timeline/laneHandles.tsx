// What clip blocks carry besides their text: the fade handles of sound clips, the compound icon and
// the speed-curve badge; the chosen marker's line across the lanes; and the drags that start on a
// keyframe diamond, a sound clip's volume line or a fade handle, each ending in one edit.
import { Gauge, Layers } from 'lucide';
import type { Clip, MediaClip, Sequence } from '../../model/document/project';
import type { EditCommand } from '../../model/edit';
import { presetOfCurve } from '../../model/keyframes/speedCurve';
import { localFrame } from '../../model/timeline/builders';
import { volumeAt } from '../../model/timeline/drawing';
import {
  draggedGain, fadeCommand, fadeLength, fadeNote, isSoundClip, lineHeight, VOLUME_GRAB, volumeCommand, volumeDragStatus, volumeLineY,
  type FadeEdge,
} from '../../model/timeline/handles';
import { gainText } from '../../model/timeline/clipBuilders';
import { moveKeyframes } from '../../model/timeline/keyframeBuilders';
import { findMarker } from '../../model/timeline/markerBuilders';
import { frameX } from '../../model/timeline/scale';
import type { TimelineViewStore } from '../../model/timeline/viewState';
import { Icon } from '../kit';
import { useTimelineView } from '../editor/TimelineView';
import './laneHandles.css';

/** The lanes' sizes below which a block draws no volume line and no fade handles. */
const MIN_LINE_WIDTH = 24;
const COLLAPSED = 22;
const HANDLE = 8;

export type HandleDrag =
  | { readonly kind: 'keyframes'; readonly x: number; readonly clipId: string; readonly frame: number }
  | { readonly kind: 'volume'; readonly y: number; readonly clipId: string; readonly gain: number; readonly height: number; readonly local: number }
  | { readonly kind: 'fade'; readonly x: number; readonly clipId: string; readonly edge: FadeEdge; readonly length: number };

const showsLine = (clip: Clip, width: number, laneHeight: number): clip is MediaClip =>
  isSoundClip(clip) && width >= MIN_LINE_WIDTH && laneHeight > COLLAPSED;

/**
 * The handle drag a press on a block starts: on a keyframe diamond, a fade handle, or within a few
 * pixels of a sound clip's volume line when the press is in the block's body (its edges trim). Null for none.
 */
export function handleDragAt(
  target: Element, block: HTMLElement, clip: Clip, point: { clientX: number; clientY: number; inBody: boolean },
  x: number, y: number, playhead: number, zoom: number,
): HandleDrag | null {
  const diamond = target.closest<HTMLElement>('[data-keyframe]');
  if (diamond !== null) return { kind: 'keyframes', x, clipId: clip.id, frame: Number(diamond.dataset.keyframe) };
  const fade = target.closest<HTMLElement>('[data-fade]');
  if (fade !== null) {
    const edge = fade.dataset.fade as FadeEdge;
    return { kind: 'fade', x, clipId: clip.id, edge, length: (edge === 'in' ? clip.transitionIn : clip.transitionOut)?.duration ?? 0 };
  }
  const box = block.getBoundingClientRect();
  // The block sits one pixel below its lane's top and is two pixels shorter.
  const laneHeight = box.height + 2;
  if (!point.inBody || !showsLine(clip, box.width, laneHeight)) return null;
  const inBlock = point.clientX - box.left;
  const frame = Math.min(clip.duration - 1, Math.max(0, Math.floor(inBlock / zoom)));
  const lineY = volumeLineY(clip, frame, laneHeight) - 1;
  if (Math.abs(point.clientY - box.top - lineY) > VOLUME_GRAB) return null;
  const local = localFrame(clip, playhead);
  return { kind: 'volume', y, clipId: clip.id, gain: volumeAt(clip, local), height: lineHeight(laneHeight), local };
}

/** Whether a press lands on something only a handle drag answers (a diamond or a fade handle). */
export const onHandle = (target: Element) => target.closest('[data-keyframe], [data-fade]') !== null;

export interface HandleWork {
  readonly command: EditCommand | { refusal: string } | null;
  /** A note for the status line while dragging, and another for after the edit. */
  readonly during?: string;
  readonly after?: string;
  /** What follows a keyframe drag that ran: the chosen keyframe's new frame. */
  readonly keyframe?: number;
}

/** The edit a handle drag stands for once moved by dx (keyframes, fades) or dy (volume) pixels. */
export function handleWork(drag: HandleDrag, sequence: Sequence, distance: number, zoom: number, rate: number): HandleWork {
  const clip = sequence.tracks.flatMap((t) => t.clips).find((c) => c.id === drag.clipId);
  if (clip === undefined) return { command: null };
  switch (drag.kind) {
    case 'keyframes': {
      const to = Math.min(clip.duration - 1, Math.max(0, drag.frame + Math.round(distance / zoom)));
      return { command: moveKeyframes(sequence.id, clip, drag.frame, to), keyframe: to };
    }
    case 'volume': {
      if (!isSoundClip(clip)) return { command: null };
      const gain = draggedGain(drag.gain, distance, drag.height);
      return { command: volumeCommand(sequence.id, clip, drag.local, gain), during: volumeDragStatus(gain), after: `Volume ${gainText(gain)}.` };
    }
    case 'fade': {
      const length = fadeLength(clip, drag.edge, drag.length, Math.round(distance / zoom));
      return { command: fadeCommand(sequence.id, clip, drag.edge, length), after: fadeNote(drag.edge, length, rate) };
    }
  }
}

/** After a handle drag's edit ran: the chosen keyframe and the playhead follow a moved keyframe. */
export function afterHandle(drag: HandleDrag, work: HandleWork, sequence: Sequence, view: TimelineViewStore) {
  const v = view.getState();
  if (work.after !== undefined) v.setStatus(work.after, 'note');
  if (drag.kind !== 'keyframes' || work.keyframe === undefined) return;
  const clip = sequence.tracks.flatMap((t) => t.clips).find((c) => c.id === drag.clipId);
  if (clip === undefined) return;
  v.selectKeyframe({ clipId: clip.id, frame: work.keyframe });
  v.setPlayhead(clip.start + work.keyframe);
}

/** The fade handles of a sound clip, the compound icon and the speed-curve badge, inside a block. */
export function ClipHandles({ clip, zoom, width, height }: { clip: Clip; zoom: number; width: number; height: number }) {
  const fades = showsLine(clip, width, height);
  const preset = clip.kind === 'media' && clip.curve !== null ? presetOfCurve(clip.curve, clip.duration)?.name ?? 'Custom' : null;
  if (!fades && clip.kind !== 'compound' && preset === null) return null;
  const at = (length: number) => Math.min(width - HANDLE, Math.max(0, frameX(length, zoom) - HANDLE / 2));
  return (
    <>
      {fades && (
        <>
          <span className="timeline-fade-handle" data-fade="in" title="Drag to fade in" style={{ left: at(clip.transitionIn?.duration ?? 0) }} />
          <span className="timeline-fade-handle" data-fade="out" title="Drag to fade out" style={{ right: at(clip.transitionOut?.duration ?? 0) }} />
        </>
      )}
      {(clip.kind === 'compound' || preset !== null) && width > 40 && (
        <span className="timeline-clip-badges">
          {clip.kind === 'compound' && <span className="timeline-clip-badge" title="Compound clip"><Icon icon={Layers} size={11} /></span>}
          {preset !== null && <span className="timeline-clip-badge" title={`${preset} speed curve`}><Icon icon={Gauge} size={11} /></span>}
        </span>
      )}
    </>
  );
}

/** The chosen marker's line, across every lane. */
export function ChosenMarkerLine({ sequence, height }: { sequence: Sequence; height: number }) {
  const chosen = useTimelineView((v) => v.marker);
  const zoom = useTimelineView((v) => v.zoom);
  const entry = chosen === null ? null : findMarker(sequence, chosen);
  if (entry === null) return null;
  return <div className="timeline-marker-line" aria-hidden="true" style={{ transform: `translateX(${frameX(entry.frame, zoom)}px)`, height }} />;
}

// The pointer on the lanes: selecting, the marquee, and the drags that end in one edit command each
// (move, trim, roll, slip, slide), with their result shown while dragging.
import { useEffect, useRef, useState, type MouseEvent, type PointerEvent, type RefObject } from 'react';
import { clipEnd, type Clip, type ProjectDocument, type Sequence } from '../../model/document/project';
import { applyCommand, type EditCommand } from '../../model/edit';
import {
  canSlip, moveCommand, rollCommand, slideCommand, slipCommand, touching, trimCommand, trimFrame, type Edge,
} from '../../model/timeline/gestures';
import { withLinked } from '../../model/timeline/limits';
import { snapDistance, xFrame } from '../../model/timeline/scale';
import { moveSnap, snapFrame, snapPoints } from '../../model/timeline/snapping';
import { timecode } from '../../model/timeline/timecode';
import { afterHandle, handleDragAt, handleWork, type HandleDrag, type HandleWork } from './laneHandles';
import { editorStore } from '../../services/editor';
import { sequenceRate, type TrackRow } from './timelineLayout';
import { useTimelineActions } from './timelineActions';
import { useTimelinePreferences } from './timelinePreferences';
import { useTimelineEdits, useTimelineViewStore } from '../editor/TimelineView';

export const DRAG_THRESHOLD = 3;
export const EDGE_ZONE = 6;
export const EDGE_MIN_WIDTH = 18;

export const HINTS = {
  locked: 'This track is locked. Unlock it to edit it.',
  roll: 'Drag to roll the cut: one clip grows as the other shrinks.',
  trim: 'No clip touches this edge, so dragging it trims.',
  slide: 'Drag to slide it between its neighbours, which give and take the frames.',
  slip: 'Drag to slip what it shows. Add Shift to slide it between its neighbours.',
  noSlip: (what: string) => `Add Shift and drag to slide it between its neighbours: ${what} has no more to show, so it does not slip.`,
};

type Zone = Edge | 'body';

type Drag =
  | { kind: 'marquee'; x: number; y: number; keep: ReadonlySet<string> }
  | { kind: 'move'; x: number; ids: readonly string[]; trackId: string }
  | { kind: 'trim'; x: number; clipId: string; edge: Edge; edgeFrame: number }
  | { kind: 'roll'; x: number; leftId: string; rightId: string }
  | { kind: 'slip' | 'slide'; x: number; clipId: string }
  | HandleDrag;

interface Live {
  drag: Drag;
  pointerId: number;
  dx: number;
  command: EditCommand | { refusal: string } | null;
  handle?: HandleWork;
}

interface GestureOptions {
  readonly sequence: Sequence;
  readonly rows: readonly TrackRow[];
  readonly lanes: RefObject<HTMLDivElement | null>;
  readonly onMovePreview: (sequence: Sequence | null) => void;
}

const allClips = (sequence: Sequence) => sequence.tracks.flatMap((t) => t.clips);
/** How far a drag has gone: up and down for the volume line, else across. */
const travelled = (drag: Drag, p: { x: number; y: number }) => (drag.kind === 'volume' ? p.y - drag.y : p.x - drag.x);
const trackOfClip = (sequence: Sequence, id: string) => sequence.tracks.find((t) => t.clips.some((c) => c.id === id));

/** The sequence after a command, applied to a copy of the project; null when it fails. */
export function preview(project: ProjectDocument, sequenceId: string, command: EditCommand | null): Sequence | null {
  if (command === null) return null;
  try {
    return applyCommand(project, command).sequences.find((s) => s.id === sequenceId) ?? null;
  } catch {
    return null;
  }
}

export function useGestures({ sequence, rows, lanes, onMovePreview }: GestureOptions) {
  const view = useTimelineViewStore();
  const edits = useTimelineEdits();
  const actions = useTimelineActions();
  const live = useRef<Live | null>(null);
  const hover = useRef<{ clipId: string; zone: Zone } | null>(null);
  const [marquee, setMarquee] = useState<{ left: number; top: number; width: number; height: number } | null>(null);
  const state = useRef({ sequence, rows });
  state.current = { sequence, rows };

  const project = () => editorStore.getState().session?.project ?? null;
  const point = (event: { clientX: number; clientY: number }) => {
    const box = lanes.current!.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  };
  const trackAt = (y: number) => {
    const { sequence: s, rows: r } = state.current;
    const i = r.findIndex((row) => y >= row.top && y < row.top + row.height);
    return i < 0 ? (y < 0 ? s.tracks[0] : s.tracks.at(-1)) : s.tracks[i];
  };
  const zoneOf = (element: HTMLElement, clientX: number): Zone => {
    const box = element.getBoundingClientRect();
    if (box.width <= EDGE_MIN_WIDTH) return 'body';
    if (clientX - box.left < EDGE_ZONE) return 'in';
    if (box.right - clientX < EDGE_ZONE) return 'out';
    return 'body';
  };

  /** Shift adds the clip, Ctrl or Meta toggles it, a plain press selects it alone unless already selected. */
  const selectOnPress = (clipId: string, event: { shiftKey: boolean; ctrlKey: boolean; metaKey: boolean }) => {
    const v = view.getState();
    if (event.shiftKey) v.select([clipId], 'add');
    else if (event.ctrlKey || event.metaKey) v.select([clipId], 'toggle');
    else if (!v.selection.has(clipId)) v.select([clipId]);
  };

  const hintFor = (clipId: string, zone: Zone, shift: boolean): string | null => {
    const doc = project();
    const s = state.current.sequence;
    const clip = allClips(s).find((c) => c.id === clipId);
    if (doc === null || clip === undefined) return null;
    if (trackOfClip(s, clipId)?.locked) return HINTS.locked;
    if (zone !== 'body') return touching(s, clipId, zone) !== undefined ? HINTS.roll : HINTS.trim;
    if (shift) return HINTS.slide;
    if (canSlip(doc, clip)) return HINTS.slip;
    return HINTS.noSlip(clip.kind === 'media' ? 'a picture or a freeze' : 'it');
  };

  // The Alt hint follows the Alt and Shift keys and goes when the window loses focus.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Alt' && event.key !== 'Shift') return;
      const over = hover.current;
      view.getState().setHint(over !== null && event.altKey && live.current === null ? hintFor(over.clipId, over.zone, event.shiftKey) : null);
    };
    const onBlur = () => view.getState().setHint(null);
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    window.addEventListener('blur', onBlur);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('keyup', onKey);
      window.removeEventListener('blur', onBlur);
    };
  });

  const work = (g: Live, event: { clientX: number; clientY: number; shiftKey: boolean; ctrlKey: boolean; metaKey: boolean }) => {
    const doc = project();
    if (doc === null) return;
    const s = state.current.sequence;
    const v = view.getState();
    const snapTo = useTimelinePreferences.getState().snapTo;
    const delta = Math.round(g.dx / v.zoom);
    const drag = g.drag;
    switch (drag.kind) {
      case 'marquee': {
        const p = point(event);
        const size = Math.max(Math.abs(p.x - drag.x), Math.abs(p.y - drag.y));
        if (size < DRAG_THRESHOLD) return;
        const top = Math.min(p.y, drag.y);
        const bottom = Math.max(p.y, drag.y);
        const a = xFrame(Math.min(p.x, drag.x), v.zoom);
        const b = xFrame(Math.max(p.x, drag.x), v.zoom);
        const chosen = new Set(drag.keep);
        state.current.rows.forEach((row, i) => {
          if (row.top + row.height < top || row.top > bottom) return;
          for (const clip of s.tracks[i].clips) if (clip.start <= b && clipEnd(clip) > a) chosen.add(clip.id);
        });
        v.select(chosen);
        setMarquee({ left: Math.min(p.x, drag.x), top, width: Math.abs(p.x - drag.x), height: bottom - top });
        return;
      }
      case 'move': {
        const to = trackAt(point(event).y);
        g.command = moveCommand({
          sequence: s, clipIds: drag.ids, delta, fromTrackId: drag.trackId, toTrackId: to?.id ?? drag.trackId,
          snap: moveSnap(v.snapping, snapDistance(v.zoom), snapTo, v.playhead),
        });
        onMovePreview(preview(doc, s.id, g.command as EditCommand | null));
        return;
      }
      case 'trim': {
        let wanted = Math.max(0, drag.edgeFrame + delta);
        if (v.snapping) {
          const except = new Set(withLinked(s, drag.clipId).map((c) => c.id));
          wanted = snapFrame(wanted, snapPoints({ sequence: s, snapTo, playhead: v.playhead, except }), snapDistance(v.zoom));
        }
        const frame = trimFrame(doc, s, drag.clipId, drag.edge, wanted);
        g.command = trimCommand(s, drag.clipId, drag.edge, frame, v.ripple);
        break;
      }
      case 'roll':
        g.command = rollCommand(doc, s, drag.leftId, drag.rightId, delta);
        break;
      case 'slip':
        g.command = slipCommand(doc, s, drag.clipId, delta);
        break;
      case 'slide':
        g.command = slideCommand(doc, s, drag.clipId, delta);
        break;
      case 'keyframes':
      case 'volume':
      case 'fade': {
        g.handle = handleWork(drag, s, g.dx, v.zoom, sequenceRate(s));
        g.command = g.handle.command;
        onMovePreview(preview(doc, s.id, g.command !== null && 'refusal' in g.command ? null : g.command));
        if (g.handle.during !== undefined) v.setStatus(g.handle.during, 'note');
        return;
      }
    }
    const command = g.command !== null && 'refusal' in g.command ? null : g.command;
    const pending = preview(doc, s.id, command);
    v.setPending(pending);
    if (drag.kind === 'slip') {
      const clip = pending === null ? undefined : allClips(pending).find((c) => c.id === drag.clipId);
      v.setSlipReadout(clip === undefined ? null : slipReadout(clip, sequenceRate(s)));
    }
  };

  const end = (commit: boolean) => {
    const g = live.current;
    live.current = null;
    const v = view.getState();
    v.setPending(null);
    v.setSlipReadout(null);
    onMovePreview(null);
    setMarquee(null);
    // The gain shown while dragging the volume line goes with a drag that edits nothing.
    const editing = g !== null && commit && Math.abs(g.dx) >= DRAG_THRESHOLD && g.drag.kind !== 'marquee' && g.command !== null;
    if (g?.handle?.during !== undefined && !editing) v.setStatus(null);
    if (g === null || !editing) return;
    const command = g.command!;
    if ('refusal' in command) v.setStatus(command.refusal, 'refusal');
    else if (edits.execute(command) && g.handle !== undefined && (g.drag.kind === 'keyframes' || g.drag.kind === 'volume' || g.drag.kind === 'fade')) {
      afterHandle(g.drag, g.handle, state.current.sequence, view);
    }
  };

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0 || live.current !== null) return;
    // No text selection and no native drag start from a press on the lanes: either would cancel the pointer.
    event.preventDefault();
    const s = state.current.sequence;
    const v = view.getState();
    const p = point(event);
    const element = (event.target as Element).closest<HTMLElement>('[data-clip-id]');
    // With the default prevented the press moves no focus itself: a tab or field focused elsewhere would keep the keys.
    if (element !== null) element.focus({ preventScroll: true });
    else if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    let drag: Drag | null = null;
    if (element !== null) {
      const clipId = element.dataset.clipId!;
      const clip = allClips(s).find((c) => c.id === clipId);
      const track = trackOfClip(s, clipId);
      if (clip === undefined || track === undefined) return;
      const zone = zoneOf(element, event.clientX);
      const handle = handleDragAt(event.target as Element, element, clip, { clientX: event.clientX, clientY: event.clientY, inBody: zone === 'body' && !event.altKey }, p.x, p.y, v.playhead, v.zoom);
      if (handle?.kind === 'keyframes') {
        v.selectKeyframe({ clipId, frame: handle.frame });
        v.setPlayhead(clip.start + handle.frame);
      } else {
        v.selectKeyframe(null);
        v.chooseMarker(null);
      }
      if (handle !== null && (handle.kind === 'keyframes' || !event.altKey)) {
        if (handle.kind !== 'keyframes') selectOnPress(clipId, event);
        if (track.locked) return;
        drag = handle;
      }
      const neighbour = zone === 'body' ? undefined : touching(s, clipId, zone);
      if (drag === null && event.altKey && !track.locked) {
        v.select([clipId]);
        if (neighbour !== undefined) {
          const [leftId, rightId] = zone === 'out' ? [clipId, neighbour.id] : [neighbour.id, clipId];
          drag = { kind: 'roll', x: p.x, leftId, rightId };
        } else if (zone === 'body') drag = { kind: event.shiftKey ? 'slide' : 'slip', x: p.x, clipId };
      }
      if (drag === null) {
        if (!event.altKey) selectOnPress(clipId, event);
        if (track.locked) return;
        if (zone !== 'body') drag = { kind: 'trim', x: p.x, clipId, edge: zone, edgeFrame: zone === 'in' ? clip.start : clipEnd(clip) };
        else {
          const selected = view.getState().selection;
          if (!selected.has(clipId)) return;
          drag = { kind: 'move', x: p.x, ids: allClips(s).filter((c) => selected.has(c.id)).map((c) => c.id), trackId: track.id };
        }
      }
    } else {
      const keepOld = event.shiftKey || event.ctrlKey || event.metaKey;
      if (!keepOld) v.clearSelection();
      drag = { kind: 'marquee', x: p.x, y: p.y, keep: keepOld ? v.selection : new Set() };
    }
    v.setHint(null);
    live.current = { drag, pointerId: event.pointerId, dx: 0, command: null };
    event.currentTarget.setPointerCapture(event.pointerId);
  };

  /** Over a sound clip's volume line the pointer shows that it drags up and down. */
  const showLineCursor = (element: HTMLElement | null, event: PointerEvent<HTMLDivElement>) => {
    const v = view.getState();
    const clip = element?.classList.contains('timeline-clip-sound') ? allClips(state.current.sequence).find((c) => c.id === element.dataset.clipId) : undefined;
    const onLine = clip !== undefined && hover.current?.zone === 'body' && !event.altKey &&
      handleDragAt(event.target as Element, element!, clip, { clientX: event.clientX, clientY: event.clientY, inBody: true }, 0, 0, v.playhead, v.zoom)?.kind === 'volume';
    event.currentTarget.style.cursor = onLine ? 'ns-resize' : '';
  };

  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const g = live.current;
    if (g === null) {
      const element = (event.target as Element).closest<HTMLElement>('[data-clip-id]');
      hover.current = element === null ? null : { clipId: element.dataset.clipId!, zone: zoneOf(element, event.clientX) };
      showLineCursor(element, event);
      view.getState().setHint(hover.current !== null && event.altKey ? hintFor(hover.current.clipId, hover.current.zone, event.shiftKey) : null);
      return;
    }
    if (event.pointerId !== g.pointerId) return;
    const p = point(event);
    g.dx = g.drag.kind === 'marquee' ? Math.max(Math.abs(p.x - g.drag.x), Math.abs(p.y - g.drag.y)) : travelled(g.drag, p);
    // The browser already hands over at most one move a frame.
    if (Math.abs(g.dx) >= DRAG_THRESHOLD) work(g, event);
  };

  const onPointerUp = (event: PointerEvent<HTMLDivElement>) => {
    const g = live.current;
    if (g === null || event.pointerId !== g.pointerId) return;
    const p = point(event);
    g.dx = g.drag.kind === 'marquee' ? g.dx : travelled(g.drag, p);
    if (Math.abs(g.dx) >= DRAG_THRESHOLD) work(g, event);
    end(true);
  };
  const onPointerCancel = () => end(false);
  const onPointerLeave = () => {
    if (live.current !== null) return;
    hover.current = null;
    view.getState().setHint(null);
  };

  const onDoubleClick = (event: MouseEvent<HTMLDivElement>) => {
    const element = (event.target as Element).closest<HTMLElement>('[data-clip-id]');
    const clip = element === null ? undefined : allClips(state.current.sequence).find((c) => c.id === element.dataset.clipId);
    if (clip?.kind === 'compound') actions.openCompound?.(clip.id);
  };

  const onContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    event.preventDefault();
    const at = { x: event.clientX, y: event.clientY };
    const element = (event.target as Element).closest<HTMLElement>('[data-clip-id]');
    if (element !== null) {
      actions.clipMenu?.(element.dataset.clipId!, at);
      return;
    }
    const p = point(event);
    const track = trackAt(p.y);
    if (track !== undefined) actions.laneMenu?.(track.id, xFrame(p.x, view.getState().zoom), at);
  };

  return { onPointerDown, onPointerMove, onPointerUp, onPointerCancel, onPointerLeave, onDoubleClick, onContextMenu, marquee };
}

export function slipReadout(clip: Clip, rate: number): string | null {
  if (clip.kind !== 'media' && clip.kind !== 'compound') return null;
  const from = clip.sourceIn;
  const to = clip.kind === 'media' ? clip.sourceIn + clip.duration * clip.speed : clip.sourceIn + clip.duration;
  return `Showing ${timecode(from, rate)} to ${timecode(to, rate)} of its source.`;
}

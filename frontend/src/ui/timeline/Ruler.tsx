// The time ruler: labelled ticks near the view, the in-out band and the sequence markers, drawn on
// one canvas that stays over the view; pressing or dragging on it moves the playhead.
import { useEffect, useRef, type MouseEvent, type PointerEvent } from 'react';
import type { Sequence } from '../../model/document/project';
import { rulerTicks } from '../../model/timeline/ruler';
import { frameX, RULER_HEIGHT, snapDistance, xFrame } from '../../model/timeline/scale';
import { snapFrame, snapPoints } from '../../model/timeline/snapping';
import { timecode } from '../../model/timeline/timecode';
import { useTheme } from '../../services/preferences/theme';
import { drawOnViewport, sequenceRate, HEADER_WIDTH, type Viewport } from './timelineLayout';
import { useTimelineActions } from './timelineActions';
import { useTimelinePreferences } from './timelinePreferences';
import { useTimelineView, useTimelineViewStore } from '../editor/TimelineView';

interface RulerProps {
  readonly sequence: Sequence;
  readonly width: number;
  readonly viewport: Viewport;
  readonly scrollTo: (x: number) => void;
}

const MARKER_COLOURS: Record<string, string> = {
  primary: '#ff7f6b', info: '#58a6ff', success: '#4cc38a', warning: '#f0b94a', danger: '#ff5d5d',
};

export function Ruler({ sequence, width, viewport }: RulerProps) {
  const view = useTimelineViewStore();
  const actions = useTimelineActions();
  const canvas = useRef<HTMLCanvasElement>(null);
  const zoom = useTimelineView((v) => v.zoom);
  const inPoint = useTimelineView((v) => v.inPoint);
  const outPoint = useTimelineView((v) => v.outPoint);
  const rate = sequenceRate(sequence);
  const bandEnd = Math.max(...sequence.tracks.flatMap((t) => t.clips.map((c) => c.start + c.duration)), 0);
  // A drag's result keeps the markers' array, so the ruler is not redrawn for it.
  const markers = sequence.markers;
  // The tick colours follow the theme; they are read once for it rather than on every scrolled frame.
  const theme = useTheme((t) => t.theme);

  useEffect(() => {
    let colours: { line: string; text: string } | null = null;
    const draw = () => {
      const element = canvas.current;
      if (element === null) return;
      const ratio = window.devicePixelRatio || 1;
      const w = viewport.width;
      if (element.width !== Math.round(w * ratio)) {
        element.width = Math.round(w * ratio);
        element.height = Math.round(RULER_HEIGHT * ratio);
        element.style.width = `${w}px`;
      }
      const g = element.getContext('2d');
      if (g === null) return;
      if (colours === null) {
        const styles = getComputedStyle(element);
        colours = { line: styles.getPropertyValue('--border') || '#343945', text: styles.color };
      }
      g.setTransform(ratio, 0, 0, ratio, 0, 0);
      g.clearRect(0, 0, w, RULER_HEIGHT);
      const s = viewport.scroll;
      if (inPoint !== null || outPoint !== null) {
        const a = frameX(inPoint ?? 0, zoom) - s;
        const b = frameX(outPoint ?? bandEnd, zoom) - s;
        g.fillStyle = 'rgb(108 140 255 / 0.3)';
        g.fillRect(a, 0, Math.max(2, b - a), RULER_HEIGHT);
      }
      g.strokeStyle = colours.line;
      g.fillStyle = colours.text;
      g.font = '10px sans-serif';
      g.beginPath();
      for (const frame of rulerTicks(s, w, zoom, rate)) {
        const x = Math.round(frameX(frame, zoom) - s) + 0.5;
        g.moveTo(x, RULER_HEIGHT - 8);
        g.lineTo(x, RULER_HEIGHT);
        g.fillText(timecode(frame, rate), x + 3, 11);
      }
      g.stroke();
      for (const marker of markers) {
        const x = frameX(marker.frame, zoom) - s;
        g.fillStyle = MARKER_COLOURS[marker.colour] ?? MARKER_COLOURS.primary;
        g.fillRect(x - 5, RULER_HEIGHT - 12, 10, 12);
      }
    };
    return drawOnViewport(viewport, draw).stop;
  }, [markers, zoom, rate, inPoint, outPoint, bandEnd, viewport, theme]);

  const frameAt = (event: PointerEvent, scrubbing: boolean) => {
    const box = event.currentTarget.getBoundingClientRect();
    const frame = xFrame(event.clientX - box.left, view.getState().zoom);
    const { snapping, playhead, zoom: z } = view.getState();
    if (!snapping || !scrubbing) return frame;
    const points = snapPoints({ sequence, snapTo: useTimelinePreferences.getState().snapTo, playhead, scrubbing: true });
    return snapFrame(frame, points, snapDistance(z));
  };
  // The sequence marker under the pointer: its flag hangs 10 pixels wide from the ruler's foot.
  const markerAt = (event: MouseEvent<HTMLDivElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    const x = event.clientX - box.left;
    if (event.clientY - box.top < RULER_HEIGHT - 12) return undefined;
    const z = view.getState().zoom;
    return sequence.markers.find((m) => Math.abs(frameX(m.frame, z) - x) <= 5);
  };
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    const marker = markerAt(event);
    if (marker !== undefined && actions.chooseMarker !== undefined) {
      actions.chooseMarker({ clipId: null, markerId: marker.id });
      return;
    }
    event.currentTarget.setPointerCapture(event.pointerId);
    view.getState().chooseMarker(null);
    view.getState().setPlayhead(frameAt(event, true));
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    if (event.currentTarget.hasPointerCapture(event.pointerId)) view.getState().setPlayhead(frameAt(event, true));
  };

  const band = inPoint !== null || outPoint !== null
    ? `In ${timecode(inPoint ?? 0, rate)}, out ${timecode(outPoint ?? bandEnd, rate)}`
    : undefined;
  return (
    <div
      className="timeline-ruler"
      style={{ width, height: RULER_HEIGHT, marginLeft: HEADER_WIDTH }}
      title={band}
      aria-label="Time ruler"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onDoubleClick={(event) => {
        const marker = markerAt(event);
        if (marker !== undefined) actions.editMarker?.({ clipId: null, markerId: marker.id });
      }}
    >
      <canvas ref={canvas} className="timeline-ruler-canvas" style={{ left: HEADER_WIDTH }} height={RULER_HEIGHT} />
    </div>
  );
}

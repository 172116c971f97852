// The timeline panel: toolbar, ruler, one lane per track with its header, the playhead, and the
// status line. Lanes scroll natively; the playhead moves by a transform without re-rendering them.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Emitter } from '../../base/lifecycle';
import { clipEnd, type Sequence } from '../../model/document/project';
import { ZOOM_STEP } from '../../model/timeline/viewState';
import { sequenceLength } from '../../model/timeline/limits';
import { anchoredScroll, fitZoom, followScroll, frameX, playheadAnchor, RULER_HEIGHT, timelineWidth } from '../../model/timeline/scale';
import { useProject } from '../../services/editor';
import { EmptyState } from '../kit';
import { HEADER_WIDTH, sequenceRate, trackRows, type TrackRow, type Viewport } from './timelineLayout';
import { Lanes } from './Lanes';
import { Ruler } from './Ruler';
import { TimelineEditing } from './TimelineEditing';
import { TimelineToolbar } from './TimelineToolbar';
import { useTimelineKeys } from './timelineKeys';
import { useTimelinePreferences } from './timelinePreferences';
import { useTimelineView, useTimelineViewStore } from '../editor/TimelineView';

/** The rows of the drawn sequence, the same array while their places stay, so that a drag's result
 * re-renders only the lanes whose tracks it changes. */
function useStableRows(sequence: Sequence, sizes: Readonly<Record<string, string>>): readonly TrackRow[] {
  const kept = useRef<readonly TrackRow[]>([]);
  const next = trackRows(sequence, sizes);
  const before = kept.current;
  const same = next.length === before.length && next.every((row, i) => row.top === before[i].top && row.height === before[i].height);
  if (!same) kept.current = next;
  return kept.current;
}

export function Timeline() {
  const session = useProject((s) => s);
  const sequence = useProject((s) => s?.sequence ?? null);
  if (session === null || sequence === null) {
    return (
      <div className="timeline">
        <EmptyState title="Timeline" description="Open a project to edit its timeline." />
      </div>
    );
  }
  return (
    <TimelineEditing>
      <TimelinePanel sequence={sequence} />
    </TimelineEditing>
  );
}

function TimelinePanel({ sequence }: { sequence: Sequence }) {
  const view = useTimelineViewStore();
  const zoom = useTimelineView((v) => v.zoom);
  const pending = useTimelineView((v) => v.pending);
  const sizes = useTimelinePreferences((p) => p.sizes);
  const follow = useTimelinePreferences((p) => p.follow);
  const scroller = useRef<HTMLDivElement>(null);
  const playheadLine = useRef<HTMLDivElement>(null);
  const viewport = useMemo<Viewport>(() => ({ scroll: 0, width: 800, moved: new Emitter() }), []);
  const [moved, setMoved] = useState<Sequence | null>(null);
  const drawn = moved ?? pending ?? sequence;
  const rate = sequenceRate(sequence);
  const rows = useStableRows(drawn, sizes);
  const lanesHeight = rows.length === 0 ? 0 : rows.at(-1)!.top + rows.at(-1)!.height;
  const lastEnd = useMemo(() => sequenceLength(sequence), [sequence]);
  const [viewWidth, setViewWidth] = useState(800);
  const width = timelineWidth(viewWidth, lastEnd, rate, zoom);
  const zoomRef = useRef(zoom);

  const tell = useCallback(() => {
    viewport.moved.fire();
  }, [viewport]);

  useLayoutEffect(() => {
    const element = scroller.current!;
    const measure = () => {
      viewport.width = Math.max(1, element.clientWidth - HEADER_WIDTH);
      viewport.scroll = element.scrollLeft;
      setViewWidth(viewport.width);
      tell();
    };
    measure();
    const onScroll = () => {
      viewport.scroll = element.scrollLeft;
      tell();
    };
    element.addEventListener('scroll', onScroll, { passive: true });
    // Ctrl and the wheel zoom about the frame under the pointer.
    const onWheel = (event: WheelEvent) => {
      if (!event.ctrlKey || event.deltaY === 0) return;
      event.preventDefault();
      const v = view.getState();
      const place = event.clientX - element.getBoundingClientRect().left - HEADER_WIDTH;
      const frame = (viewport.scroll + place) / v.zoom;
      v.zoomAbout(event.deltaY < 0 ? v.zoom * ZOOM_STEP : v.zoom / ZOOM_STEP, { frame, place });
    };
    element.addEventListener('wheel', onWheel, { passive: false });
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(measure);
    observer?.observe(element);
    return () => {
      element.removeEventListener('scroll', onScroll);
      element.removeEventListener('wheel', onWheel);
      observer?.disconnect();
    };
  }, [viewport, tell, view]);

  const scrollTo = useCallback((x: number) => {
    const element = scroller.current;
    if (element === null) return;
    element.scrollLeft = x;
    viewport.scroll = element.scrollLeft;
    tell();
  }, [viewport, tell]);

  // Zooming keeps the playhead (or the view's middle) in its place.
  useLayoutEffect(() => {
    const before = zoomRef.current;
    zoomRef.current = zoom;
    if (before === zoom) return;
    const anchor = view.getState().takeZoomAnchor() ?? playheadAnchor(view.getState().playhead, before, viewport.scroll, viewport.width);
    scrollTo(anchoredScroll(anchor.frame, zoom, anchor.place));
  }, [zoom, view, viewport, scrollTo]);

  // The playhead line moves by a transform; the view follows it.
  useEffect(() => {
    const place = (playhead: number, z: number) => {
      const line = playheadLine.current;
      if (line !== null) line.style.transform = `translateX(${HEADER_WIDTH + frameX(playhead, z)}px)`;
    };
    const { playhead, zoom: z } = view.getState();
    place(playhead, z);
    return view.subscribe((state, before) => {
      if (state.playhead === before.playhead && state.zoom === before.zoom) return;
      place(state.playhead, state.zoom);
      if (state.playhead !== before.playhead) {
        const next = followScroll(useTimelinePreferences.getState().follow, state.playing, frameX(state.playhead, state.zoom), viewport.scroll, viewport.width);
        if (next !== null && Math.abs(next - viewport.scroll) >= 1) scrollTo(next);
      }
    });
  }, [view, viewport, scrollTo, follow]);

  const fit = useCallback(() => {
    const length = Math.max(...sequence.tracks.flatMap((t) => t.clips.map(clipEnd)), 0);
    view.getState().setZoom(fitZoom(viewport.width, length));
    zoomRef.current = view.getState().zoom;
    scrollTo(0);
  }, [sequence, view, viewport, scrollTo]);

  useTimelineKeys(sequence, fit);

  return (
    <div className="timeline" data-owns-keys={undefined}>
      <TimelineToolbar sequence={sequence} fit={fit} />
      <div className="timeline-body" ref={scroller}>
        <div className="timeline-grid" style={{ width: HEADER_WIDTH + width, height: RULER_HEIGHT + lanesHeight }}>
          <div className="timeline-corner" style={{ width: HEADER_WIDTH, height: RULER_HEIGHT }} />
          <Ruler sequence={drawn} width={width} viewport={viewport} scrollTo={scrollTo} />
          <Lanes
            sequence={sequence}
            drawn={drawn}
            rows={rows}
            width={width}
            height={lanesHeight}
            viewport={viewport}
            onMovePreview={setMoved}
          />
          <div className="timeline-playhead" ref={playheadLine} style={{ height: RULER_HEIGHT + lanesHeight }} aria-hidden="true" />
        </div>
      </div>
      <StatusLine />
    </div>
  );
}

function StatusLine() {
  const status = useTimelineView((v) => v.status);
  const tone = useTimelineView((v) => v.statusTone);
  const readout = useTimelineView((v) => v.slipReadout);
  const hint = useTimelineView((v) => v.hint);
  const text = readout ?? status ?? hint ?? '';
  const shownTone = readout !== null || status === null ? 'note' : tone;
  return (
    <p className={`timeline-status timeline-status-${shownTone}`} role="status" aria-live="polite" data-tone={shownTone}>
      {text}
    </p>
  );
}

// The lanes: one per track with its header, the clip blocks, the filmstrip and waveform canvas, the
// marquee, and the drop targets of the panels that drag things onto the timeline.
import { Eye, EyeOff, GripVertical, Lock, LockOpen, MoreHorizontal, Volume2, VolumeX, Headphones } from 'lucide';
import { memo, useEffect, useMemo, useRef, useState, type MouseEvent, type PointerEvent, type RefObject } from 'react';
import { flushSync } from 'react-dom';
import type { Clip, MediaRef, Sequence, Track } from '../../model/document/project';
import { transitionName } from '../../model/catalogues/transitions';
import { clipLabel, clipText } from '../../model/timeline/clipText';
import { frameX } from '../../model/timeline/scale';
import { useProject } from '../../services/editor';
import { Icon, IconButton } from '../kit';
import { ChosenMarkerLine, ClipHandles } from './laneHandles';
import { LaneCanvas } from './LaneCanvas';
import { HEADER_WIDTH, sequenceRate, type TrackRow, type Viewport } from './timelineLayout';
import { dropTypes } from '../editor/drops';
import { useDrops } from './timelineDrops';
import { useGestures } from './timelineGestures';
import { useTimelineActions } from './timelineActions';
import { useTimelineEdits, useTimelineView, useTimelineViewStore } from '../editor/TimelineView';

interface LanesProps {
  /** The sequence being edited. */
  readonly sequence: Sequence;
  /** What is drawn: the sequence, or a drag's result. */
  readonly drawn: Sequence;
  readonly rows: readonly TrackRow[];
  readonly width: number;
  readonly height: number;
  readonly viewport: Viewport;
  readonly onMovePreview: (sequence: Sequence | null) => void;
}

export const trackName = (track: Track) => track.name || { video: 'Video', audio: 'Audio', text: 'Text', caption: 'Captions', generator: 'Scenes' }[track.kind];

export function Lanes({ sequence, drawn, rows, width, height, viewport, onMovePreview }: LanesProps) {
  const lanes = useRef<HTMLDivElement>(null);
  const media = useProject((s) => s?.project.media ?? []);
  const zoom = useTimelineView((v) => v.zoom);
  const selection = useTimelineView((v) => v.selection);
  const gestures = useGestures({ sequence, rows, lanes, onMovePreview });
  const drops = useDrops({ sequence, rows, lanes });
  const rate = sequenceRate(sequence);
  const shown = useShownRange(viewport, zoom, lanes);
  return (
    <>
      <div className="timeline-headers" style={{ width: HEADER_WIDTH, height }}>
        {sequence.tracks.map((track, i) => (
          <TrackHeader key={track.id} sequence={sequence} track={track} row={rows[i]} />
        ))}
      </div>
      <div
        ref={lanes}
        className="timeline-lanes"
        style={{ left: HEADER_WIDTH, width, height }}
        onPointerDown={gestures.onPointerDown}
        onPointerMove={gestures.onPointerMove}
        onPointerUp={gestures.onPointerUp}
        onPointerCancel={gestures.onPointerCancel}
        onPointerLeave={gestures.onPointerLeave}
        onDoubleClick={gestures.onDoubleClick}
        onContextMenu={gestures.onContextMenu}
        onDragOver={drops.onDragOver}
        onDrop={drops.onDrop}
      >
        {drawn.tracks.map((track, i) => (
          <Lane key={track.id} track={track} row={rows[i]} zoom={zoom} selection={selection} media={media} rate={rate} shown={shown} />
        ))}
        <LaneCanvas sequence={drawn} rows={rows} width={width} height={height} viewport={viewport} />
        <ChosenMarkerLine sequence={drawn} height={height} />
        {gestures.marquee !== null && <div className="timeline-marquee" style={gestures.marquee} />}
      </div>
    </>
  );
}

interface LaneProps {
  readonly track: Track;
  readonly row: TrackRow;
  readonly zoom: number;
  readonly selection: ReadonlySet<string>;
  readonly media: readonly MediaRef[];
  readonly rate: number;
  /** The frames near the view whose clips are made into blocks. */
  readonly shown: readonly [number, number];
}

const SHOWN_STEP = 1024;
/** While the view stays this far inside the blocks made, moving them waits for idle time. */
const SHOWN_LEAD = 512;

/**
 * The view widened by a step each side, in frames, moved only when the view passes a step. The move is
 * made in idle time between frames, with the lanes' style and layout worked out there too, unless the
 * view comes near the edge of the blocks made first.
 */
function useShownRange(viewport: Viewport, zoom: number, lanes: RefObject<HTMLDivElement | null>): readonly [number, number] {
  const measure = () => {
    const from = Math.floor(viewport.scroll / SHOWN_STEP) * SHOWN_STEP - SHOWN_STEP;
    const to = Math.ceil((viewport.scroll + viewport.width) / SHOWN_STEP) * SHOWN_STEP + SHOWN_STEP;
    return `${from}:${to}`;
  };
  const [range, setRange] = useState(measure);
  const made = useRef(range);
  made.current = range;
  useEffect(() => {
    let idle: number | null = null;
    const move = () => {
      idle = null;
      const next = measure();
      if (next === made.current) return;
      flushSync(() => setRange(next));
      lanes.current?.getBoundingClientRect();
    };
    const check = () => {
      const next = measure();
      if (next === made.current) return;
      const [from, to] = made.current.split(':').map(Number);
      const near = viewport.scroll - SHOWN_LEAD < from || viewport.scroll + viewport.width + SHOWN_LEAD > to;
      if (near || typeof requestIdleCallback !== 'function') {
        if (idle !== null) cancelIdleCallback(idle);
        idle = null;
        setRange(next);
      } else if (idle === null) {
        idle = requestIdleCallback(move, { timeout: 250 });
      }
    };
    check();
    const stopCheck = viewport.moved.event(check);
    return () => {
      stopCheck();
      if (idle !== null) cancelIdleCallback(idle);
    };
  });
  const [from, to] = range.split(':').map(Number);
  return useMemo(() => [from / zoom, to / zoom] as const, [from, to, zoom]);
}

const Lane = memo(function Lane({ track, row, zoom, selection, media, rate, shown }: LaneProps) {
  const dimmed = track.hidden || track.muted;
  return (
    <div
      className={`timeline-lane${track.locked ? ' timeline-lane-locked' : ''}`}
      data-track-id={track.id}
      data-accepts={dropTypes().join(' ')}
      style={{ top: row.top, height: row.height }}
    >
      {track.clips.filter((clip) => clip.start <= shown[1] && clip.start + clip.duration >= shown[0]).map((clip) => (
        <ClipBlock key={clip.id} clip={clip} kind={track.kind} zoom={zoom} selected={selection.has(clip.id)} dimmed={dimmed} media={media} rate={rate} height={row.height} />
      ))}
    </div>
  );
});

interface ClipProps {
  readonly clip: Clip;
  readonly kind: Track['kind'];
  readonly zoom: number;
  readonly selected: boolean;
  readonly dimmed: boolean;
  readonly media: readonly MediaRef[];
  readonly rate: number;
  readonly height: number;
}

/** Every clip frame that has a keyframe of any property, ascending, once each. */
export const keyframeFrames = (clip: Clip) =>
  [...new Set(Object.values(clip.keyframes).flatMap((lane) => (lane ?? []).map((k) => k.frame)))].sort((a, b) => a - b);

const clipKindClass = (clip: Clip) => (clip.kind === 'media' ? `timeline-clip-${clip.stream === 'audio' ? 'sound' : 'video'}` : `timeline-clip-${clip.kind}`);

const ClipBlock = memo(function ClipBlock({ clip, zoom, selected, dimmed, media, rate, height }: ClipProps) {
  const left = frameX(clip.start, zoom);
  const w = Math.max(2, frameX(clip.duration, zoom));
  const opacity = (clip.enabled ? 1 : 0.4) * (dimmed ? 0.5 : 1);
  const classes = ['timeline-clip', clipKindClass(clip)];
  if (selected) classes.push('timeline-clip-selected');
  const name = (t: { type: string }) => transitionName(t.type);
  return (
    <div
      className={classes.join(' ')}
      data-clip-id={clip.id}
      role="button"
      tabIndex={-1}
      aria-pressed={selected}
      aria-label={clipLabel(clip, media, rate, name)}
      style={{ transform: `translateX(${left}px)`, width: w, height: height - 2, opacity }}
    >
      {clip.label !== null && <span className={`timeline-clip-strip timeline-label-${clip.label}`} />}
      {clip.transitionIn !== null && (
        <span className="timeline-clip-transition" style={{ left: 0, width: frameX(clip.transitionIn.duration, zoom) }} title={`${name(clip.transitionIn)}, ${clip.transitionIn.duration} frames`} />
      )}
      {clip.transitionOut !== null && (
        <span className="timeline-clip-transition" style={{ right: 0, width: frameX(clip.transitionOut.duration, zoom) }} title={`${name(clip.transitionOut)}, ${clip.transitionOut.duration} frames`} />
      )}
      {clip.markers.map((m) => (
        <span key={m.id} className="timeline-clip-marker" data-marker-id={m.id} style={{ left: frameX(m.frame, zoom) - 4 }} />
      ))}
      {selected && keyframeFrames(clip).map((frame) => (
        <span key={frame} className="timeline-keyframe" data-keyframe={frame} style={{ left: frameX(frame + 0.5, zoom) - 4 }} />
      ))}
      {w > 24 && height > 22 && <span className="timeline-clip-name">{clipText(clip, media)}</span>}
      <ClipHandles clip={clip} zoom={zoom} width={w} height={height} />
    </div>
  );
});

const TrackHeader = memo(function TrackHeader({ sequence, track, row }: { sequence: Sequence; track: Track; row: TrackRow }) {
  const edits = useTimelineEdits();
  const actions = useTimelineActions();
  const view = useTimelineViewStore();
  const soloed = useTimelineView((v) => v.soloed.has(track.id));
  const [dragY, setDragY] = useState<number | null>(null);
  const name = trackName(track);
  const collapsed = row.height <= 22;
  const flip = (flag: 'locked' | 'muted' | 'hidden') =>
    edits.execute({ type: 'setTrackFlags', sequenceId: sequence.id, trackId: track.id, [flag]: !track[flag] });
  const menu = (event: MouseEvent) => {
    if ((event.target as Element).closest('input')) return;
    event.preventDefault();
    actions.trackMenu?.(track.id, { x: event.clientX, y: event.clientY });
  };
  const trackDrag = useTrackDrag(sequence, track, setDragY);
  return (
    <div
      className={`timeline-header${dragY !== null ? ' timeline-header-dragged' : ''}`}
      role="group"
      aria-label={`${name} track controls`}
      data-track-id={track.id}
      style={{ top: row.top, height: row.height, transform: dragY === null ? undefined : `translateY(${dragY}px)` }}
      onContextMenu={menu}
    >
      <span className="timeline-grip" role="button" aria-label="Drag to move the track" title="Drag to move the track" {...trackDrag}>
        <GripIcon />
      </span>
      <span className="timeline-header-name" title={`${name}. Double-click to rename.`} onDoubleClick={() => actions.renameTrack?.(track.id)}>
        {name}
      </span>
      {!collapsed && (
        <span className="timeline-header-buttons">
          <IconButton size="sm" label={track.locked ? `Unlock ${name}` : `Lock ${name}`} icon={track.locked ? Lock : LockOpen} aria-pressed={track.locked} onClick={() => flip('locked')} />
          {track.kind === 'audio' ? (
            <>
              <IconButton size="sm" label={track.muted ? `Unmute ${name}` : `Mute ${name}`} icon={track.muted ? VolumeX : Volume2} aria-pressed={track.muted} onClick={() => flip('muted')} />
              <IconButton size="sm" label={soloed ? `Stop soloing ${name}` : `Solo ${name}`} icon={Headphones} aria-pressed={soloed} onClick={() => view.getState().toggleSolo(track.id)} />
            </>
          ) : (
            <IconButton size="sm" label={track.hidden ? `Show ${name}` : `Hide ${name}`} icon={track.hidden ? EyeOff : Eye} aria-pressed={track.hidden} onClick={() => flip('hidden')} />
          )}
          <IconButton
            size="sm"
            label={`${name} track menu`}
            icon={MoreHorizontal}
            onClick={(event) => {
              const box = event.currentTarget.getBoundingClientRect();
              actions.trackMenu?.(track.id, { x: box.left, y: box.bottom });
            }}
          />
        </span>
      )}
    </div>
  );
});

function GripIcon() {
  return <Icon icon={GripVertical} />;
}

/** Dragging a header's grip moves the track to where the pointer is among the others. */
function useTrackDrag(sequence: Sequence, track: Track, setDragY: (y: number | null) => void) {
  const edits = useTimelineEdits();
  const start = useRef<{ y: number; id: number } | null>(null);
  return {
    onPointerDown: (event: PointerEvent<HTMLSpanElement>) => {
      if (event.button !== 0) return;
      event.currentTarget.setPointerCapture(event.pointerId);
      start.current = { y: event.clientY, id: event.pointerId };
    },
    onPointerMove: (event: PointerEvent<HTMLSpanElement>) => {
      if (start.current === null) return;
      const dy = event.clientY - start.current.y;
      setDragY(Math.abs(dy) >= 3 ? dy : null);
    },
    onPointerUp: (event: PointerEvent<HTMLSpanElement>) => {
      const began = start.current;
      start.current = null;
      setDragY(null);
      if (began === null || Math.abs(event.clientY - began.y) < 3) return;
      const headers = [...(event.currentTarget.closest('.timeline-headers')?.querySelectorAll<HTMLElement>('.timeline-header') ?? [])];
      let index = 0;
      for (const header of headers) {
        if (header.dataset.trackId === track.id) continue;
        const box = header.getBoundingClientRect();
        if (box.top + box.height / 2 < event.clientY) index += 1;
      }
      const from = sequence.tracks.findIndex((t) => t.id === track.id);
      if (index !== from) edits.execute({ type: 'moveTrack', sequenceId: sequence.id, trackId: track.id, index });
    },
    onPointerCancel: () => {
      start.current = null;
      setDragY(null);
    },
  };
}

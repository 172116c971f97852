// The timeline's toolbar: undo and redo, split and delete, the Snapping and Ripple switches, the
// gesture help, the time readout with going to a typed time, zooming, fitting and the view options.
import { CircleHelp, Maximize2, Redo2, Scissors, Settings2, Trash2, Undo2, ZoomIn, ZoomOut } from 'lucide';
import { useRef, useState, type KeyboardEvent } from 'react';
import type { Sequence } from '../../model/document/project';
import { sequenceLength } from '../../model/timeline/limits';
import { SNAP_FLAGS, type FollowMode, type SnapFlag } from '../../model/timeline/preferences';
import { sliderOfZoom, zoomOfSlider } from '../../model/timeline/scale';
import { parseTime, timecode, TYPE_A_TIME } from '../../model/timeline/timecode';
import { useProject } from '../../services/editor';
import { Button, IconButton, Menu, Switch, type MenuEntry } from '../kit';
import { sequenceRate } from './timelineLayout';
import { useTimelineActions } from './timelineActions';
import { useTimelinePreferences } from './timelinePreferences';
import { useTimelineEdits, useTimelineView, useTimelineViewStore } from '../editor/TimelineView';

export const GESTURE_HELP =
  'Alt+drag the edge two clips share to roll the cut. Alt+drag a clip to slip what it shows. Alt+Shift+drag a clip to slide it between its neighbours. M marks the playhead; Shift+M marks the selected clip.';
export const SNAPPING_HINT = 'Dragged edges and clips pull to clip edges, markers and the playhead.';
export const RIPPLE_HINT = 'Deleting or trimming a clip moves what follows on its track, so no gap opens or closes. Shift+Delete always ripples.';

const SNAP_NAMES: Record<SnapFlag, string> = { playhead: 'The playhead', markers: 'Markers', edges: 'Clip edges', keyframes: 'Keyframes' };
const FOLLOW_NAMES: [FollowMode, string][] = [['page', 'A page at a time'], ['smooth', 'Smoothly, keeping it in the middle'], ['off', 'Not at all']];

export function TimelineToolbar({ sequence, fit }: { sequence: Sequence; fit: () => void }) {
  const view = useTimelineViewStore();
  const edits = useTimelineEdits();
  const actions = useTimelineActions();
  const canUndo = useProject((s) => s?.history.canUndo ?? false);
  const canRedo = useProject((s) => s?.history.canRedo ?? false);
  const zoom = useTimelineView((v) => v.zoom);
  const snapping = useTimelineView((v) => v.snapping);
  const ripple = useTimelineView((v) => v.ripple);
  const anything = useTimelineView((v) => v.selection.size > 0 || v.keyframe !== null || v.marker !== null);
  const prefs = useTimelinePreferences();
  const [options, setOptions] = useState(false);
  const optionsButton = useRef<HTMLDivElement>(null);
  const session = useProject((s) => s);

  const undo = () => session?.history.undo() && view.getState().setStatus(null);
  const redo = () => session?.history.redo() && view.getState().setStatus(null);
  const remove = () => {
    const v = view.getState();
    if (v.selection.size === 0) return;
    if (edits.execute({ type: v.ripple ? 'rippleDelete' : 'deleteClips', sequenceId: sequence.id, clipIds: [...v.selection], linked: true })) v.clearSelection();
  };
  const entries: MenuEntry[] = [
    {
      kind: 'submenu', label: 'Snap to',
      entries: SNAP_FLAGS.map((flag) => ({ label: SNAP_NAMES[flag], role: 'checkbox', checked: prefs.snapTo[flag], onSelect: () => prefs.setSnapTo(flag, !prefs.snapTo[flag]) })),
    },
    {
      kind: 'submenu', label: 'Follow the playhead',
      entries: FOLLOW_NAMES.map(([mode, label]) => ({ label, role: 'radio', checked: prefs.follow === mode, onSelect: () => prefs.setFollow(mode) })),
    },
    { label: 'Show filmstrips', role: 'checkbox', checked: prefs.filmstrips, onSelect: () => prefs.setFilmstrips(!prefs.filmstrips) },
    { label: 'Show waveforms', role: 'checkbox', checked: prefs.waveforms, onSelect: () => prefs.setWaveforms(!prefs.waveforms) },
    { kind: 'separator' },
    { label: 'Fit the timeline', shortcut: 'Shift+Z', onSelect: fit },
  ];

  return (
    <div className="timeline-toolbar" role="toolbar" aria-label="Timeline tools">
      <IconButton size="sm" label="Undo" shortcut="Ctrl+Z" icon={Undo2} disabled={!canUndo} onClick={undo} />
      <IconButton size="sm" label="Redo" shortcut="Ctrl+Y" icon={Redo2} disabled={!canRedo} onClick={redo} />
      <IconButton size="sm" label="Split at the playhead" shortcut="S" icon={Scissors} disabled={actions.split === undefined} onClick={() => actions.split?.()} />
      <IconButton size="sm" label="Delete" shortcut="Delete" icon={Trash2} disabled={!anything} onClick={actions.deleteChosen ?? remove} />
      <span className="timeline-switch" title={SNAPPING_HINT}>
        <Switch size="sm" label="Snapping" checked={snapping} onCheckedChange={() => view.getState().toggleSnapping()} />
      </span>
      <span className="timeline-switch" title={RIPPLE_HINT}>
        <Switch size="sm" label="Ripple" checked={ripple} onCheckedChange={() => view.getState().toggleRipple()} />
      </span>
      <IconButton size="sm" label="How to roll, slip, slide and mark" icon={CircleHelp} onClick={() => view.getState().setStatus(GESTURE_HELP, 'note')} />
      <span className="timeline-toolbar-gap" />
      <TimeReadout sequence={sequence} />
      <IconButton size="sm" label="Zoom out" shortcut="-" icon={ZoomOut} onClick={() => view.getState().zoomOut()} />
      <input
        className="timeline-zoom"
        type="range"
        min={0}
        max={1000}
        aria-label="Zoom"
        value={sliderOfZoom(zoom)}
        onChange={(event) => view.getState().setZoom(zoomOfSlider(Number(event.target.value)))}
      />
      <IconButton size="sm" label="Zoom in" shortcut="+" icon={ZoomIn} onClick={() => view.getState().zoomIn()} />
      <IconButton size="sm" label="Fit the timeline" shortcut="Shift+Z" icon={Maximize2} onClick={fit} />
      <div ref={optionsButton}>
        <IconButton size="sm" label="Timeline view options" icon={Settings2} aria-haspopup="menu" onClick={() => setOptions(true)} />
      </div>
      {options && <Menu anchor={optionsButton.current} entries={entries} label="Timeline view options" onClose={() => setOptions(false)} />}
    </div>
  );
}

function TimeReadout({ sequence }: { sequence: Sequence }) {
  const view = useTimelineViewStore();
  const playhead = useTimelineView((v) => v.playhead);
  const [typing, setTyping] = useState(false);
  const rate = sequenceRate(sequence);
  const go = (text: string) => {
    const frame = parseTime(text, rate);
    if (frame === null) view.getState().setStatus(TYPE_A_TIME, 'refusal');
    else {
      view.getState().setPlayhead(frame);
      setTyping(false);
    }
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') go(event.currentTarget.value);
    else if (event.key === 'Escape') setTyping(false);
  };
  return typing ? (
    <input className="timeline-goto" aria-label="Go to a time" placeholder="1:30:15" autoFocus onKeyDown={onKeyDown} onBlur={() => setTyping(false)} />
  ) : (
    <Button size="sm" variant="ghost" className="timeline-readout" aria-label="Go to a time" title="Go to a time" onClick={() => setTyping(true)}>
      {`${timecode(playhead, rate)} / ${timecode(sequenceLength(sequence), rate)}`}
    </Button>
  );
}

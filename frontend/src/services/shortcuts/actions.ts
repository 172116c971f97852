// The one table of keyboard actions, with the fixed and mouse rows the shortcut list shows beside them.
import { normalKey } from './keys';

export interface KeyPress {
  key: string;
  ctrl: boolean;
  shift: boolean;
  alt: boolean;
}

export const GROUPS = ['Playback', 'Timeline', 'Editing', 'Markers', 'In and out', 'Help'] as const;
export type Group = (typeof GROUPS)[number];

export interface ShortcutAction {
  id: string;
  name: string;
  group: Group;
  defaults: readonly KeyPress[];
}

/** A default key written as a label: "Ctrl+Shift+Z", "Space", "?". */
function press(label: string): KeyPress {
  const parts = label === '+' ? ['+'] : label.split('+');
  const key = parts[parts.length - 1];
  const mods = new Set(parts.slice(0, -1));
  return {
    key: key === 'Space' ? ' ' : normalKey(key),
    ctrl: mods.has('Ctrl'),
    shift: mods.has('Shift'),
    alt: mods.has('Alt'),
  };
}

function action(id: string, name: string, group: Group, ...keys: string[]): ShortcutAction {
  return { id, name, group, defaults: keys.map(press) };
}

export const ACTIONS: readonly ShortcutAction[] = [
  action('play', 'Play or pause', 'Playback', 'Space'),
  action('pause', 'Pause', 'Playback', 'K', 'Shift+K'),
  action('shuttle-back', 'Play backwards, faster with each press', 'Playback', 'J', 'Shift+J'),
  action('shuttle-forward', 'Play forwards, faster with each press', 'Playback', 'L', 'Shift+L'),
  action('split', 'Split at the playhead', 'Timeline', 'S', 'Shift+S'),
  action('zoom-in', 'Zoom in about the playhead', 'Timeline', '+', '='),
  action('zoom-out', 'Zoom out about the playhead', 'Timeline', '-', '_'),
  action('fit', 'Fit the whole timeline in view', 'Timeline', 'Shift+Z'),
  action('switch', 'Switch the selected clips off, or back on', 'Timeline', 'Shift+E'),
  action('compound', 'Make the selected clips one compound clip', 'Timeline', 'Alt+G'),
  action('break-apart', 'Break the selected compound clip apart', 'Timeline', 'Alt+Shift+G'),
  action('undo', 'Undo', 'Editing', 'Ctrl+Z'),
  action('redo', 'Redo', 'Editing', 'Ctrl+Y', 'Ctrl+Shift+Z'),
  action('cut', 'Cut the selected clips', 'Editing', 'Ctrl+X'),
  action('copy', 'Copy the selected clips, or the chosen keyframes', 'Editing', 'Ctrl+C', 'Ctrl+Shift+C'),
  action('paste', 'Paste at the playhead: the copied clips, or keyframes on the selected clip', 'Editing', 'Ctrl+V'),
  action('paste-insert', 'Paste and insert, moving what follows later', 'Editing', 'Ctrl+Shift+V'),
  action('paste-keyframes', "Paste the copied clip's keyframes on the selected clip", 'Editing', 'Ctrl+Alt+V'),
  action('duplicate', 'Duplicate the selected clips, right after them', 'Editing', 'Ctrl+D', 'Ctrl+Shift+D'),
  action('select-all', 'Select every clip', 'Editing', 'Ctrl+A'),
  action('select-none', 'Select no clip', 'Editing', 'Ctrl+Shift+A'),
  action('save', 'Save the project', 'Editing', 'Ctrl+S', 'Ctrl+Shift+S'),
  action('export', 'Export', 'Editing', 'Ctrl+E'),
  action('marker', 'Mark the playhead', 'Markers', 'M'),
  action('clip-marker', 'Mark the selected clip at the playhead', 'Markers', 'Shift+M'),
  action('rename', 'Rename the chosen marker, or else the selected clip', 'Markers', 'F2', 'Shift+F2'),
  action('in', 'Mark the in point at the playhead', 'In and out', 'I'),
  action('out', 'Mark the out point at the playhead', 'In and out', 'O'),
  action('go-in', 'To the in point', 'In and out', 'Shift+I'),
  action('go-out', 'To the out point', 'In and out', 'Shift+O'),
  action('lift', 'Lift: take out the frames from in to out, leaving a gap', 'In and out', ';'),
  action('extract', 'Extract: take them out and close the gap', 'In and out', "'"),
  action('clear-in-out', 'Clear the in and out points', 'In and out', 'Ctrl+Shift+X'),
  action('shortcuts', 'This list', 'Help', '?'),
  action('settings', 'Settings', 'Help', 'Ctrl+,'),
];

export type ActionId = string;

export function actionById(id: ActionId): ShortcutAction | undefined {
  return ACTIONS.find((entry) => entry.id === id);
}

/** A press a fixed row stands for; `shift` "either" matches with or without Shift. */
export interface RowPress {
  key: string;
  ctrl: boolean;
  alt: boolean;
  shift: boolean | 'either';
}

export interface FixedRow {
  keys: string;
  what: string;
  presses: readonly RowPress[];
}

const plain = (key: string, shift: boolean | 'either' = false): RowPress => ({ key, ctrl: false, alt: false, shift });

export const FIXED_ROWS: Readonly<Partial<Record<Group, readonly FixedRow[]>>> = {
  Playback: [
    { keys: '← →', what: 'Back or forward a frame', presses: [plain('ArrowLeft'), plain('ArrowRight')] },
    { keys: 'Shift+← →', what: 'Back or forward a second', presses: [plain('ArrowLeft', true), plain('ArrowRight', true)] },
    { keys: 'Home  End', what: 'To the start or the end', presses: [plain('Home'), plain('End')] },
  ],
  Timeline: [
    { keys: 'Delete', what: 'Delete the chosen keyframes or marker, else the selected clips', presses: [plain('Delete')] },
    { keys: 'Shift+Delete', what: 'Delete the selected clips and close the gap', presses: [plain('Delete', true)] },
    { keys: '↑ ↓', what: 'To the cut before or after the playhead', presses: [plain('ArrowUp'), plain('ArrowDown')] },
    { keys: 'Shift+F10', what: "The focused clip's or track's menu", presses: [plain('F10', true)] },
    { keys: 'Esc', what: 'Clear the selection', presses: [plain('Escape')] },
  ],
  Markers: [
    { keys: 'Shift+↑ ↓', what: 'To the marker before or after the playhead', presses: [plain('ArrowUp', true), plain('ArrowDown', true)] },
  ],
};

export const MOUSE_GROUP = 'With the mouse';

export const MOUSE_ROWS: readonly { keys: string; what: string }[] = [
  { keys: 'Drag a clip', what: 'Move it; Shift or Ctrl adds others to it' },
  { keys: "Drag a clip's edge", what: 'Trim it' },
  { keys: 'Drag empty track space', what: 'Select the clips it crosses' },
  { keys: 'Alt+drag where two clips meet', what: 'Roll the cut between them' },
  { keys: 'Alt+drag a clip', what: 'Slip what it shows' },
  { keys: 'Alt+Shift+drag a clip', what: 'Slide it between its neighbours' },
  { keys: 'Double-click a marker', what: 'Rename and recolour it' },
  { keys: 'Right-click a clip, a track or a lane', what: 'Its menu: every edit that applies there' },
  { keys: "Drag a sound's line", what: 'Turn it up or down' },
  { keys: "Drag a sound's top corner", what: 'Fade it in or out' },
  { keys: "Drag a track's grip", what: 'Move the track up or down' },
  { keys: "Double-click a track's name", what: 'Rename it' },
  { keys: 'Ctrl+wheel', what: 'Zoom about the pointer' },
];

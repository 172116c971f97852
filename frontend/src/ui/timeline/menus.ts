// The timeline's context menus as entry lists: the clip menu, the track menu and the lane menu.

import { clipEnd, LABELS, type ClipLabel, type ProjectDocument, type Sequence, type Track } from '../../model/document/project';
import { propertyAt } from '../../model/keyframes/lanes';
import { findClip, isSound, localFrame, selectedClips } from '../../model/timeline/builders';
import { gainText } from '../../model/timeline/clipBuilders';
import { canSplitAt } from '../../model/timeline/clipboardBuilders';
import { isShared } from '../../model/timeline/compoundBuilders';
import { copyKeyframesFrom, keyframeFrames } from '../../model/timeline/keyframeBuilders';
import { TRACK_SIZE_NAMES, TRACK_SIZES, type TrackSize } from '../../model/timeline/preferences';
import { NEW_TRACK_KINDS, TRACK_KIND_ITEMS, showFlag } from '../../model/timeline/trackBuilders';
import type { TimelineView } from '../../model/timeline/viewState';
import { keysOf } from '../../services/shortcuts/store';
import { keyLabel } from '../../services/shortcuts/keys';
import type { MenuEntry } from '../kit';
import type { TimelineActionSet } from '../editor/actions';

export const LABEL_NAMES: Readonly<Record<ClipLabel, string>> = {
  red: 'Red', orange: 'Orange', yellow: 'Yellow', green: 'Green', teal: 'Teal', blue: 'Blue', purple: 'Purple', pink: 'Pink', grey: 'Grey',
};
export const SPEEDS = [0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 4] as const;
export const VOLUMES_DB = [null, -12, -6, -3, 0, 3, 6, 12] as const;

const SEPARATOR: MenuEntry = { kind: 'separator' };

/** The label of an action's first key, as the user has it. */
export function shortcut(id: string): string | undefined {
  const first = keysOf(id)[0];
  return first === undefined ? undefined : keyLabel(first);
}

/** Drops separators at the start, at the end and where two meet. */
export function tidy(entries: readonly (MenuEntry | false | null | undefined)[]): MenuEntry[] {
  const out: MenuEntry[] = [];
  for (const entry of entries) {
    if (!entry) continue;
    if (entry.kind === 'separator' && (out.length === 0 || out.at(-1)!.kind === 'separator')) continue;
    out.push(entry);
  }
  while (out.at(-1)?.kind === 'separator') out.pop();
  return out;
}

/** What the menus open besides editing: the dialogs and popovers and the other panels. */
export interface MenuHooks {
  renameClip(clipId: string): void;
  otherSpeed(clipId: string): void;
  renameTrack(trackId: string): void;
  showInMedia(mediaId: string): void;
  translateCaptions(clipIds: readonly string[]): void;
  properties(): void;
  setSize(trackId: string, size: TrackSize): void;
  sizeOf(trackId: string): TrackSize;
}

export interface MenuContext {
  readonly project: ProjectDocument;
  readonly sequence: Sequence;
  readonly view: TimelineView;
  readonly actions: TimelineActionSet;
  readonly hooks: MenuHooks;
}

const dbGain = (db: number | null) => (db === null ? 0 : 10 ** (db / 20));
const dbName = (db: number | null) => (db === null ? 'Silent' : db === 0 ? '0 dB' : `${db > 0 ? '+' : '−'}${Math.abs(db)} dB`);

/** The clip menu for the selection (which the right-clicked clip has joined). */
export function clipMenu(m: MenuContext, clipId: string): MenuEntry[] {
  const { sequence, view, actions, hooks, project } = m;
  const found = findClip(sequence, clipId);
  if (found === null) return [];
  const clip = found.clip;
  const chosen = selectedClips(sequence, view.selection).map((p) => p.clip);
  const selection = chosen.length > 0 ? chosen : [clip];
  const one = selection.length === 1 ? selection[0] : null;
  const copied = view.clips !== null;
  const allOff = selection.every((c) => !c.enabled);
  const pictures = selection.filter((c) => !isSound(c));
  const sounds = selection.filter(isSound);
  const linked = selection.some((c) => c.linkGroup !== null);
  const media = one?.kind === 'media' ? one : null;
  const playhead = view.playhead;

  const entries: (MenuEntry | false | null)[] = [
    { label: 'Cut', shortcut: shortcut('cut'), onSelect: actions.cut },
    { label: 'Copy', shortcut: shortcut('copy'), onSelect: actions.copy },
    { label: 'Paste', shortcut: shortcut('paste'), disabled: !copied, onSelect: () => actions.paste(false) },
    { label: 'Paste and insert', shortcut: shortcut('paste-insert'), disabled: !copied, onSelect: () => actions.paste(true) },
    { label: 'Duplicate', shortcut: shortcut('duplicate'), onSelect: actions.duplicate },
    SEPARATOR,
    { label: 'Split at the playhead', shortcut: shortcut('split'), disabled: !canSplitAt(clip, playhead), onSelect: actions.split },
    { label: 'Delete', shortcut: 'Delete', onSelect: () => actions.deleteSelection(false) },
    { label: 'Delete and close the gap', shortcut: 'Shift+Delete', onSelect: () => actions.deleteSelection(true) },
    SEPARATOR,
    one !== null && { label: 'Rename…', shortcut: shortcut('rename'), onSelect: () => hooks.renameClip(one.id) },
    {
      kind: 'submenu', label: 'Colour label',
      entries: [
        { label: 'None', role: 'radio', checked: selection.every((c) => c.label === null), onSelect: () => actions.label(null) },
        ...LABELS.map((label): MenuEntry => ({ label: LABEL_NAMES[label], role: 'radio', checked: selection.every((c) => c.label === label), onSelect: () => actions.label(label) })),
      ],
    },
    { label: 'Enabled', shortcut: shortcut('switch'), role: 'checkbox', checked: !allOff, onSelect: actions.toggleEnabled },
    SEPARATOR,
    { label: 'Make compound clip', shortcut: shortcut('compound'), onSelect: actions.makeCompound },
    one?.kind === 'compound' && { label: 'Open', onSelect: () => actions.openCompound(one.id) },
    one?.kind === 'compound' && { label: 'Break apart', shortcut: shortcut('break-apart'), onSelect: () => actions.breakApart(one.id) },
    one?.kind === 'compound' && isShared(project, one) && { label: 'Make unique', onSelect: () => actions.makeUnique(one.id) },
    SEPARATOR,
    media !== null && !media.freeze && {
      kind: 'submenu', label: 'Speed',
      entries: [
        ...SPEEDS.map((speed): MenuEntry => ({
          label: `${speed}×`, role: 'radio', checked: media.speed === speed && media.curve === null, onSelect: () => actions.speed(media.id, speed),
        })),
        SEPARATOR,
        { label: 'Other speed…', onSelect: () => hooks.otherSpeed(media.id) },
      ],
    },
    media !== null && !media.freeze && { label: media.reversed ? 'Play forwards' : 'Play backwards', onSelect: () => actions.reverse(media.id) },
    media !== null && media.stream === 'video' && {
      label: 'Freeze frame', disabled: !(playhead >= media.start && playhead < clipEnd(media)), onSelect: () => actions.freeze(media.id),
    },
    sounds.length > 0 && {
      kind: 'submenu', label: `Volume (${gainText(propertyAt(sounds[0], 'volume', localFrame(sounds[0], playhead))[0])})`,
      entries: VOLUMES_DB.map((db): MenuEntry => ({ label: dbName(db), onSelect: () => actions.volume(dbGain(db)) })),
    },
    pictures.length > 0 && { label: 'Flip horizontally', role: 'checkbox', checked: pictures.every((c) => c.flipX), onSelect: () => actions.flip('x') },
    pictures.length > 0 && { label: 'Flip vertically', role: 'checkbox', checked: pictures.every((c) => c.flipY), onSelect: () => actions.flip('y') },
    pictures.length > 0 && { label: 'Rotate 90° right', onSelect: () => actions.rotate(90) },
    pictures.length > 0 && { label: 'Rotate 90° left', onSelect: () => actions.rotate(-90) },
    SEPARATOR,
    linked && { label: one !== null && one.kind === 'media' && one.stream === 'video' ? 'Detach audio' : 'Unlink', onSelect: actions.unlink },
    selection.length > 1 && { label: 'Link', onSelect: actions.link },
    one !== null && !isSound(one) && {
      kind: 'submenu', label: 'Add transition',
      entries: [
        { label: 'At the start', onSelect: () => actions.transition(one.id, 'dissolve', one.start) },
        { label: 'At the end', onSelect: () => actions.transition(one.id, 'dissolve', clipEnd(one) - 1) },
      ],
    },
    SEPARATOR,
    one !== null && { label: 'Add marker', shortcut: shortcut('clip-marker'), onSelect: () => actions.addMarker(true) },
    one !== null && { label: 'Copy keyframes', disabled: keyframeFrames(one).length === 0, onSelect: () => actions.copyKeyframes(one.id) },
    one !== null && {
      label: 'Paste keyframes', shortcut: shortcut('paste-keyframes'),
      disabled: !(view.clipboard !== null || (view.clips?.items[0] !== undefined && copyKeyframesFrom(view.clips.items[0].clip) !== null)),
      onSelect: () => actions.pasteKeyframes(),
    },
    media !== null && { label: 'Show in the media bin', onSelect: () => hooks.showInMedia(media.mediaId) },
    selection.some((c) => c.kind === 'caption') && {
      label: selection.filter((c) => c.kind === 'caption').length === 1 ? 'Translate caption…' : 'Translate captions…',
      onSelect: () => hooks.translateCaptions(selection.filter((c) => c.kind === 'caption').map((c) => c.id)),
    },
    SEPARATOR,
    { label: 'Properties', onSelect: hooks.properties },
  ];
  return tidy(entries);
}

const kindEntries = (m: MenuContext, track: Track, below: boolean): MenuEntry[] =>
  NEW_TRACK_KINDS.map((kind) => ({ label: TRACK_KIND_ITEMS[kind], onSelect: () => m.actions.addTrack(kind, track.id, below) }));

export function trackMenu(m: MenuContext, trackId: string): MenuEntry[] {
  const { sequence, view, actions, hooks } = m;
  const index = sequence.tracks.findIndex((t) => t.id === trackId);
  if (index < 0) return [];
  const track = sequence.tracks[index];
  const sound = track.kind === 'audio';
  const flag = showFlag(track);
  const size = hooks.sizeOf(track.id);
  return tidy([
    { label: 'Rename…', onSelect: () => hooks.renameTrack(track.id) },
    { kind: 'submenu', label: 'Add track above', entries: kindEntries(m, track, false) },
    { kind: 'submenu', label: 'Add track below', entries: kindEntries(m, track, true) },
    { label: 'Move up', disabled: index === 0, onSelect: () => actions.moveTrack(track.id, -1) },
    { label: 'Move down', disabled: index === sequence.tracks.length - 1, onSelect: () => actions.moveTrack(track.id, 1) },
    SEPARATOR,
    { label: 'Locked', role: 'checkbox', checked: track.locked, onSelect: () => actions.toggleTrack(track.id, 'locked') },
    { label: sound ? 'Muted' : 'Hidden', role: 'checkbox', checked: track[flag], onSelect: () => actions.toggleTrack(track.id, flag) },
    sound && { label: 'Solo', role: 'checkbox', checked: view.soloed.has(track.id), onSelect: () => view.toggleSolo(track.id) },
    {
      kind: 'submenu', label: 'Height',
      entries: TRACK_SIZES.map((s): MenuEntry => ({ label: TRACK_SIZE_NAMES[s], role: 'radio', checked: size === s, onSelect: () => hooks.setSize(track.id, s) })),
    },
    SEPARATOR,
    { label: 'Paste on this track', disabled: view.clips === null || track.locked, onSelect: () => actions.paste(false, undefined, track.id) },
    { label: 'Select all on this track', onSelect: () => actions.selectAll(track.id) },
    { label: 'Select from the playhead on', onSelect: () => actions.selectFrom(view.playhead, track.id) },
    SEPARATOR,
    { label: 'Delete track', danger: true, disabled: track.locked, onSelect: () => actions.deleteTrack(track.id) },
  ]);
}

/** The menu of an empty part of a lane, at the pointer's frame. */
export function laneMenu(m: MenuContext, trackId: string, frame: number): MenuEntry[] {
  const { sequence, view, actions } = m;
  const track = sequence.tracks.find((t) => t.id === trackId);
  if (track === undefined) return [];
  const cannotPaste = view.clips === null || track.locked;
  const noRange = view.inPoint === null || view.outPoint === null;
  return tidy([
    { label: 'Paste', shortcut: shortcut('paste'), disabled: cannotPaste, onSelect: () => actions.paste(false, frame, track.id) },
    { label: 'Paste and insert', shortcut: shortcut('paste-insert'), disabled: cannotPaste, onSelect: () => actions.paste(true, frame, track.id) },
    {
      label: 'Add marker here',
      onSelect: () => {
        view.setPlayhead(frame);
        actions.addMarker(false);
      },
    },
    SEPARATOR,
    { label: 'Select all on this track', onSelect: () => actions.selectAll(track.id) },
    { label: 'Select from here on', onSelect: () => actions.selectFrom(frame, track.id) },
    { label: 'Select all', shortcut: shortcut('select-all'), onSelect: () => actions.selectAll() },
    { label: 'Invert the selection', onSelect: actions.invert },
    SEPARATOR,
    { label: 'Set the in point here', shortcut: shortcut('in'), onSelect: () => actions.setIn(frame) },
    { label: 'Set the out point here', shortcut: shortcut('out'), onSelect: () => actions.setOut(frame) },
    { label: 'Lift in to out', shortcut: shortcut('lift'), disabled: noRange, onSelect: () => actions.removeRange(false) },
    { label: 'Extract in to out', shortcut: shortcut('extract'), disabled: noRange, onSelect: () => actions.removeRange(true) },
  ]);
}


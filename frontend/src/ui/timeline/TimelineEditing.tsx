// Gives the timeline panel its action set: the context menus, the small dialogs and the shortcut
// actions, all running through the open project's history and the view's status line.
import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { findClip } from '../../model/timeline/builders';
import { findMarker, type MarkerRef } from '../../model/timeline/markerBuilders';
import { clipText } from '../../model/timeline/clipText';
import type { TrackSize } from '../../model/timeline/preferences';
import { editorStore } from '../../services/editor';
import { Menu, type MenuEntry } from '../kit';
import { RENAME_NEEDS_CHOICE, createTimelineActions, type TimelineActionSet } from '../editor/actions';
import { clipMenu, laneMenu, trackMenu, type MenuContext, type MenuHooks } from './menus';
import { TimelineActionsContext, type At, type TimelineActions } from './timelineActions';
import { MarkerPopover, RenameClipPopover, SpeedDialog, TrackNameField } from './TimelineDialogs';
import { useTimelinePreferences } from './timelinePreferences';
import { useTimelineShortcuts, type ShortcutHooks } from './timelineShortcuts';
import { useTimelineViewStore } from '../editor/TimelineView';
import { TranslateCaptionsDialog } from '../captions/TranslateCaptionsDialog';

type Open =
  | { readonly kind: 'clip'; readonly id: string; readonly at: At }
  | { readonly kind: 'track'; readonly id: string; readonly at: At }
  | { readonly kind: 'lane'; readonly id: string; readonly frame: number; readonly at: At };

type Small =
  | { readonly kind: 'rename'; readonly clipId: string }
  | { readonly kind: 'marker'; readonly ref: MarkerRef }
  | { readonly kind: 'speed'; readonly clipId: string }
  | { readonly kind: 'track'; readonly trackId: string };

const session = () => editorStore.getState().session;
const clipElement = (id: string) => document.querySelector(`[data-clip-id="${CSS.escape(id)}"]`);
const trackNameElement = (id: string) =>
  document.querySelector(`.timeline-header[data-track-id="${CSS.escape(id)}"] .timeline-header-name`) ??
  document.querySelector(`[data-track-id="${CSS.escape(id)}"]`);

/** Puts the focus on an element that is not focusable of itself. */
function focusOn(element: HTMLElement | null) {
  if (element === null) return;
  if (!element.hasAttribute('tabindex')) element.setAttribute('tabindex', '-1');
  element.focus();
}

/** Switches the library drawer to its Media tab and puts the focus on the file's row. */
function showInMedia(mediaId: string) {
  const tab = [...document.querySelectorAll<HTMLElement>('[role="tab"]')].find((t) => t.textContent?.trim() === 'Media');
  tab?.click();
  requestAnimationFrame(() => focusOn(document.querySelector<HTMLElement>(`[data-media-id="${CSS.escape(mediaId)}"]`)));
}

export function TimelineEditing({ children }: { children: ReactNode }) {
  const view = useTimelineViewStore();
  const actions: TimelineActionSet = useMemo(() => createTimelineActions({ view, session }), [view]);
  const [open, setOpen] = useState<Open | null>(null);
  const [small, setSmall] = useState<Small | null>(null);
  const [translating, setTranslating] = useState<readonly string[] | null>(null);

  const hooks: MenuHooks = useMemo(() => ({
    renameClip: (clipId) => setSmall({ kind: 'rename', clipId }),
    otherSpeed: (clipId) => setSmall({ kind: 'speed', clipId }),
    renameTrack: (trackId) => setSmall({ kind: 'track', trackId }),
    showInMedia,
    translateCaptions: setTranslating,
    properties: () => focusOn(document.querySelector<HTMLElement>('section[aria-label="Inspector"]')),
    setSize: (trackId: string, size: TrackSize) => useTimelinePreferences.getState().setSize(trackId, size),
    sizeOf: (trackId: string) => useTimelinePreferences.getState().sizes[trackId] ?? 'medium',
  }), []);

  const seam: TimelineActions = useMemo(() => ({
    split: () => void actions.split(),
    deleteChosen: () => actions.deleteChosen(false),
    chooseMarker: (ref) => actions.chooseMarker(ref),
    editMarker: (ref) => {
      actions.chooseMarker(ref);
      setSmall({ kind: 'marker', ref });
    },
    clipMenu: (clipId, at) => {
      if (!view.getState().selection.has(clipId)) view.getState().select([clipId], 'add');
      setOpen({ kind: 'clip', id: clipId, at });
    },
    trackMenu: (trackId, at) => setOpen({ kind: 'track', id: trackId, at }),
    laneMenu: (trackId, frame, at) => setOpen({ kind: 'lane', id: trackId, frame, at }),
    renameTrack: (trackId) => setSmall({ kind: 'track', trackId }),
    openCompound: (clipId) => actions.openCompound(clipId),
  }), [actions, view]);

  const shortcutHooks: ShortcutHooks = useMemo(() => ({
    rename: () => {
      const v = view.getState();
      if (v.marker !== null) return setSmall({ kind: 'marker', ref: v.marker });
      if (v.selection.size === 1) return setSmall({ kind: 'rename', clipId: [...v.selection][0] });
      v.setStatus(RENAME_NEEDS_CHOICE, 'refusal');
    },
    focusedMenu: () => {
      const focused = document.activeElement;
      const clip = focused?.closest<HTMLElement>('[data-clip-id]');
      const header = focused?.closest<HTMLElement>('.timeline-header[data-track-id]');
      const target = clip ?? header;
      if (target === null || target === undefined) return false;
      const box = target.getBoundingClientRect();
      const at = { x: box.left, y: box.bottom };
      if (clip) seam.clipMenu!(clip.dataset.clipId!, at);
      else seam.trackMenu!(header!.dataset.trackId!, at);
      return true;
    },
    backOut: () => {
      if ((session()?.opened.length ?? 0) === 0) return false;
      actions.goBack();
      return true;
    },
  }), [actions, view, seam]);

  useTimelineShortcuts(actions, view, shortcutHooks);

  // A clip marker: a click chooses it (after the press has selected its clip), a double click opens it.
  useEffect(() => {
    const refOf = (event: MouseEvent): MarkerRef | null => {
      const flag = (event.target as Element | null)?.closest?.<HTMLElement>('.timeline-clip-marker[data-marker-id]');
      const clipId = flag?.closest<HTMLElement>('[data-clip-id]')?.dataset.clipId;
      return flag && clipId !== undefined ? { clipId, markerId: flag.dataset.markerId! } : null;
    };
    const onClick = (event: MouseEvent) => {
      const ref = refOf(event);
      if (ref !== null) seam.chooseMarker!(ref);
    };
    const onDouble = (event: MouseEvent) => {
      const ref = refOf(event);
      if (ref !== null) seam.editMarker!(ref);
    };
    document.addEventListener('click', onClick);
    document.addEventListener('dblclick', onDouble);
    return () => {
      document.removeEventListener('click', onClick);
      document.removeEventListener('dblclick', onDouble);
    };
  }, [seam]);

  return (
    <TimelineActionsContext.Provider value={seam}>
      {children}
      {open !== null && <OpenMenu open={open} actions={actions} hooks={hooks} onClose={() => setOpen(null)} />}
      {small !== null && <SmallDialog small={small} actions={actions} onClose={() => setSmall(null)} />}
      <TranslateCaptionsDialog open={translating !== null} clipIds={translating} onOpenChange={() => setTranslating(null)}
        onReport={(text) => view.getState().setStatus(text, 'note')} />
    </TimelineActionsContext.Provider>
  );
}

function OpenMenu({ open, actions, hooks, onClose }: { open: Open; actions: TimelineActionSet; hooks: MenuHooks; onClose: () => void }) {
  const view = useTimelineViewStore();
  const project = session();
  if (project === null) return null;
  const m: MenuContext = { project: project.project, sequence: project.sequence, view: view.getState(), actions, hooks };
  let entries: MenuEntry[];
  let label: string;
  if (open.kind === 'clip') {
    entries = clipMenu(m, open.id);
    label = 'Clip menu';
  } else if (open.kind === 'track') {
    entries = trackMenu(m, open.id);
    label = 'Track menu';
  } else {
    entries = laneMenu(m, open.id, open.frame);
    label = 'Lane menu';
  }
  if (entries.length === 0) return null;
  return <Menu at={open.at} entries={entries} label={label} onClose={onClose} />;
}

function SmallDialog({ small, actions, onClose }: { small: Small; actions: TimelineActionSet; onClose: () => void }) {
  const open = session();
  if (open === null) return null;
  const sequence = open.sequence;
  switch (small.kind) {
    case 'rename': {
      const clip = findClip(sequence, small.clipId)?.clip;
      if (clip === undefined) return null;
      return (
        <RenameClipPopover
          anchor={clipElement(clip.id)}
          name={clip.name ?? ''}
          placeholder={clipText({ ...clip, name: null }, open.project.media)}
          onSave={(name) => actions.renameClip(clip.id, name)}
          onClose={onClose}
        />
      );
    }
    case 'marker': {
      const entry = findMarker(sequence, small.ref);
      const ctx = actions.context();
      if (entry === null || ctx === null) return null;
      return (
        <MarkerPopover
          anchor={document.querySelector('.timeline-ruler') ?? document.querySelector('.timeline')}
          title={`${entry.clipId === null ? 'Marker' : 'Clip marker'} ${ctx.time(entry.frame)}`}
          label={entry.marker.label}
          colour={entry.marker.colour}
          onSave={(changes) => actions.editMarker(small.ref, changes)}
          onDelete={() => actions.deleteMarker(small.ref)}
          onClose={onClose}
        />
      );
    }
    case 'speed': {
      const clip = findClip(sequence, small.clipId)?.clip;
      if (clip === undefined || clip.kind !== 'media') return null;
      return <SpeedDialog speed={clip.speed} onSet={(speed) => actions.speed(clip.id, speed)} onClose={onClose} />;
    }
    case 'track': {
      const track = sequence.tracks.find((t) => t.id === small.trackId);
      if (track === undefined) return null;
      return <TrackNameField anchor={trackNameElement(track.id)} name={track.name} onSave={(name) => actions.renameTrack(track.id, name)} onClose={onClose} />;
    }
  }
}

// The timeline's shared view state: zoom, playhead, selection, chosen keyframe and marker, copied
// things, in and out points, solo set, the two switches, the pending sequence and the status line.
// The preview, the inspector and the media panel read and write the same one.

import { createStore, type StoreApi } from 'zustand/vanilla';
import type { Clip, Sequence, TrackKind } from '../document/project';
import type { KeyframeClipboard } from '../keyframes/lanes';

export const MIN_ZOOM = 0.05;
export const MAX_ZOOM = 24;
export const ZOOM_STEP = 1.4;
export const INITIAL_ZOOM = 2;

export type StatusTone = 'refusal' | 'note';
export type SelectMode = 'replace' | 'add' | 'toggle';

export interface ChosenKeyframe {
  readonly clipId: string;
  /** Clip-local. */
  readonly frame: number;
}

export interface ChosenMarker {
  /** Null for a sequence marker. */
  readonly clipId: string | null;
  readonly markerId: string;
}

/** Clips copied with their tracks, sorted by start. */
export interface CopiedClips {
  readonly items: readonly { readonly trackId: string; readonly trackKind: TrackKind; readonly clip: Clip }[];
  readonly start: number;
  readonly end: number;
}

export type TransportWant = 'play' | 'pause' | 'toggle' | 'stop';

export interface TransportRequest {
  readonly want: TransportWant;
  readonly count: number;
}

export interface TimelineViewState {
  readonly zoom: number;
  readonly playhead: number;
  readonly selection: ReadonlySet<string>;
  readonly keyframe: ChosenKeyframe | null;
  readonly clipboard: KeyframeClipboard | null;
  readonly clips: CopiedClips | null;
  readonly inPoint: number | null;
  readonly outPoint: number | null;
  readonly soloed: ReadonlySet<string>;
  readonly snapping: boolean;
  readonly ripple: boolean;
  readonly marker: ChosenMarker | null;
  readonly pending: Sequence | null;
  readonly status: string | null;
  readonly statusTone: StatusTone;
  readonly playing: boolean;
  readonly transport: TransportRequest | null;
  /** The panel's own: the Alt hint of the hovered clip, the slip readout, a zoom's pointer anchor. */
  readonly hint: string | null;
  readonly slipReadout: string | null;
  readonly zoomAnchor: ZoomAnchor | null;
}

export interface ZoomAnchor {
  readonly frame: number;
  /** Pixels from the view's left edge. */
  readonly place: number;
}

export interface TimelineViewActions {
  setZoom(zoom: number): void;
  zoomIn(): void;
  zoomOut(): void;
  setPlayhead(frame: number): void;
  select(ids: Iterable<string>, mode?: SelectMode): void;
  clearSelection(): void;
  /** Drops vanished clips from the selection and a chosen keyframe or clip marker whose clip vanished. */
  keepSelection(present: ReadonlySet<string>): void;
  selectKeyframe(keyframe: ChosenKeyframe | null): void;
  chooseMarker(marker: ChosenMarker | null): void;
  setPending(sequence: Sequence | null): void;
  setClipboard(clipboard: KeyframeClipboard | null): void;
  setClips(clips: CopiedClips | null): void;
  setInPoint(frame: number | null): void;
  setOutPoint(frame: number | null): void;
  toggleSolo(trackId: string): void;
  toggleSnapping(): void;
  toggleRipple(): void;
  setStatus(text: string | null, tone?: StatusTone): void;
  setPlaying(playing: boolean): void;
  requestTransport(want: TransportWant): void;
  setHint(hint: string | null): void;
  setSlipReadout(readout: string | null): void;
  /** Zooms keeping the given frame at its place in the view. */
  zoomAbout(zoom: number, anchor: ZoomAnchor): void;
  takeZoomAnchor(): ZoomAnchor | null;
}

export type TimelineView = TimelineViewState & TimelineViewActions;
export type TimelineViewStore = StoreApi<TimelineView>;

const EMPTY: ReadonlySet<string> = new Set();

export const clampZoom = (zoom: number) => (Number.isFinite(zoom) ? Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom)) : INITIAL_ZOOM);
const wholeFrame = (frame: number) => (Number.isFinite(frame) ? Math.max(0, Math.round(frame)) : 0);

export const INITIAL_VIEW: TimelineViewState = {
  zoom: INITIAL_ZOOM,
  playhead: 0,
  selection: EMPTY,
  keyframe: null,
  clipboard: null,
  clips: null,
  inPoint: null,
  outPoint: null,
  soloed: EMPTY,
  snapping: true,
  ripple: false,
  marker: null,
  pending: null,
  status: null,
  statusTone: 'refusal',
  playing: false,
  transport: null,
  hint: null,
  slipReadout: null,
  zoomAnchor: null,
};

function sameSet(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  if (a.size !== b.size) return false;
  for (const id of a) if (!b.has(id)) return false;
  return true;
}

export function createTimelineView(initial: Partial<TimelineViewState> = {}): TimelineViewStore {
  return createStore<TimelineView>()((set, get) => ({
    ...INITIAL_VIEW,
    ...initial,
    setZoom: (zoom) => {
      const next = clampZoom(zoom);
      if (next !== get().zoom) set({ zoom: next });
    },
    zoomIn: () => get().setZoom(get().zoom * ZOOM_STEP),
    zoomOut: () => get().setZoom(get().zoom / ZOOM_STEP),
    setPlayhead: (frame) => {
      const next = wholeFrame(frame);
      if (next !== get().playhead) set({ playhead: next });
    },
    select: (ids, mode = 'replace') => {
      const before = get().selection;
      const given = [...ids];
      let next: Set<string>;
      if (mode === 'replace') next = new Set(given);
      else {
        next = new Set(before);
        for (const id of given) {
          if (mode === 'toggle' && next.has(id)) next.delete(id);
          else next.add(id);
        }
      }
      set({ selection: sameSet(before, next) ? before : next, keyframe: null, marker: null });
    },
    clearSelection: () => {
      const { selection, keyframe, marker } = get();
      if (selection.size > 0 || keyframe !== null || marker !== null) set({ selection: EMPTY, keyframe: null, marker: null });
    },
    keepSelection: (present) => {
      const { selection, keyframe, marker } = get();
      const kept = [...selection].filter((id) => present.has(id));
      const changes: { -readonly [K in keyof TimelineViewState]?: TimelineViewState[K] } = {};
      if (kept.length !== selection.size) changes.selection = new Set(kept);
      if (keyframe !== null && !present.has(keyframe.clipId)) changes.keyframe = null;
      if (marker !== null && marker.clipId !== null && !present.has(marker.clipId)) changes.marker = null;
      if (Object.keys(changes).length > 0) set(changes);
    },
    selectKeyframe: (keyframe) => set(keyframe === null ? { keyframe } : { keyframe, marker: null }),
    chooseMarker: (marker) => set(marker === null ? { marker } : { marker, keyframe: null }),
    setPending: (pending) => {
      if (pending !== get().pending) set({ pending });
    },
    setClipboard: (clipboard) => set(clipboard === null ? { clipboard } : { clipboard, clips: null }),
    setClips: (clips) => set(clips === null ? { clips } : { clips, clipboard: null }),
    setInPoint: (frame) => {
      const inPoint = frame === null ? null : wholeFrame(frame);
      const { outPoint } = get();
      set({ inPoint, outPoint: inPoint !== null && outPoint !== null && !(inPoint < outPoint) ? null : outPoint });
    },
    setOutPoint: (frame) => {
      const outPoint = frame === null ? null : wholeFrame(frame);
      const { inPoint } = get();
      set({ outPoint, inPoint: outPoint !== null && inPoint !== null && !(outPoint > inPoint) ? null : inPoint });
    },
    toggleSolo: (trackId) => {
      const next = new Set(get().soloed);
      if (next.has(trackId)) next.delete(trackId);
      else next.add(trackId);
      set({ soloed: next });
    },
    toggleSnapping: () => set({ snapping: !get().snapping }),
    toggleRipple: () => set({ ripple: !get().ripple }),
    setStatus: (status, statusTone = 'refusal') => set({ status, statusTone }),
    setPlaying: (playing) => {
      if (playing !== get().playing) set({ playing });
    },
    requestTransport: (want) => set({ transport: { want, count: (get().transport?.count ?? 0) + 1 } }),
    setHint: (hint) => {
      if (hint !== get().hint) set({ hint });
    },
    setSlipReadout: (slipReadout) => {
      if (slipReadout !== get().slipReadout) set({ slipReadout });
    },
    zoomAbout: (zoom, anchor) => {
      const next = clampZoom(zoom);
      if (next !== get().zoom) set({ zoom: next, zoomAnchor: anchor });
    },
    takeZoomAnchor: () => {
      const anchor = get().zoomAnchor;
      if (anchor !== null) set({ zoomAnchor: null });
      return anchor;
    },
  }));
}

// The timeline's view preferences kept between runs: track heights, following the playhead, what
// dragged things snap to, and whether filmstrips and waveforms are drawn.

export const TIMELINE_PREFERENCES_KEY = 'durira:timeline';
export const MAX_STORED_SIZES = 400;

export const TRACK_SIZES = ['collapsed', 'small', 'medium', 'large'] as const;
export type TrackSize = (typeof TRACK_SIZES)[number];
export const TRACK_HEIGHTS: Readonly<Record<TrackSize, number>> = { collapsed: 22, small: 34, medium: 48, large: 84 };
export const TRACK_SIZE_NAMES: Readonly<Record<TrackSize, string>> = { collapsed: 'Collapsed', small: 'Small', medium: 'Medium', large: 'Large' };

export const FOLLOW_MODES = ['page', 'smooth', 'off'] as const;
export type FollowMode = (typeof FOLLOW_MODES)[number];

export const SNAP_FLAGS = ['playhead', 'markers', 'edges', 'keyframes'] as const;
export type SnapFlag = (typeof SNAP_FLAGS)[number];
export type SnapTo = Readonly<Record<SnapFlag, boolean>>;

export interface TimelinePreferenceValues {
  /** Track id → height name, oldest set first; `medium` is never kept. */
  readonly sizes: Readonly<Record<string, TrackSize>>;
  readonly follow: FollowMode;
  readonly snapTo: SnapTo;
  readonly filmstrips: boolean;
  readonly waveforms: boolean;
}

export const DEFAULT_SNAP_TO: SnapTo = { playhead: true, markers: true, edges: true, keyframes: false };
export const DEFAULT_TIMELINE_PREFERENCES: TimelinePreferenceValues = {
  sizes: {},
  follow: 'page',
  snapTo: DEFAULT_SNAP_TO,
  filmstrips: true,
  waveforms: true,
};

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const isSize = (value: unknown): value is TrackSize => (TRACK_SIZES as readonly unknown[]).includes(value);
const flag = (value: unknown, fallback: boolean) => (typeof value === 'boolean' ? value : fallback);

/** Each field is taken only when valid; anything else takes its default. */
export function parseTimelinePreferences(text: string | null): TimelinePreferenceValues {
  if (text === null) return DEFAULT_TIMELINE_PREFERENCES;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return DEFAULT_TIMELINE_PREFERENCES;
  }
  if (!isObject(value)) return DEFAULT_TIMELINE_PREFERENCES;
  const sizes: Record<string, TrackSize> = {};
  if (isObject(value.sizes)) {
    for (const [id, size] of Object.entries(value.sizes)) if (isSize(size) && size !== 'medium') sizes[id] = size;
  }
  const snap = isObject(value.snapTo) ? value.snapTo : {};
  const snapTo = Object.fromEntries(SNAP_FLAGS.map((name) => [name, flag(snap[name], DEFAULT_SNAP_TO[name])])) as SnapTo;
  return {
    sizes,
    follow: (FOLLOW_MODES as readonly unknown[]).includes(value.follow) ? (value.follow as FollowMode) : 'page',
    snapTo,
    filmstrips: flag(value.filmstrips, true),
    waveforms: flag(value.waveforms, true),
  };
}

/** The stored text: only the most recently set sizes. */
export function timelinePreferencesText(values: TimelinePreferenceValues): string {
  const sizes = Object.fromEntries(Object.entries(values.sizes).slice(-MAX_STORED_SIZES));
  return JSON.stringify({ ...values, sizes });
}

/** Sets a track's height, moving its entry to the end; `medium` removes it. */
export function withSize(sizes: Readonly<Record<string, TrackSize>>, trackId: string, size: TrackSize): Record<string, TrackSize> {
  const next = { ...sizes };
  delete next[trackId];
  if (size !== 'medium') next[trackId] = size;
  return next;
}

export const trackHeight = (sizes: Readonly<Record<string, TrackSize>>, trackId: string) => TRACK_HEIGHTS[sizes[trackId] ?? 'medium'];

// The timeline's view preferences as a store over local storage, written after every change.
import { create } from 'zustand';
import {
  parseTimelinePreferences, TIMELINE_PREFERENCES_KEY, timelinePreferencesText, withSize,
  type FollowMode, type SnapFlag, type TimelinePreferenceValues, type TrackSize,
} from '../../model/timeline/preferences';
import { readKey, writeKey } from '../../services/preferences/storage';

export interface TimelinePreferences extends TimelinePreferenceValues {
  setSize(trackId: string, size: TrackSize): void;
  setFollow(follow: FollowMode): void;
  setSnapTo(flag: SnapFlag, on: boolean): void;
  setFilmstrips(on: boolean): void;
  setWaveforms(on: boolean): void;
  /** Reads the stored value again (tests, and a page that shares the storage). */
  reload(): void;
}

const values = (state: TimelinePreferenceValues): TimelinePreferenceValues => ({
  sizes: state.sizes, follow: state.follow, snapTo: state.snapTo, filmstrips: state.filmstrips, waveforms: state.waveforms,
});

export const useTimelinePreferences = create<TimelinePreferences>()((set, get) => {
  const change = (next: Partial<TimelinePreferenceValues>) => {
    set(next);
    writeKey(TIMELINE_PREFERENCES_KEY, timelinePreferencesText(values(get())));
  };
  return {
    ...parseTimelinePreferences(readKey(TIMELINE_PREFERENCES_KEY)),
    setSize: (trackId, size) => change({ sizes: withSize(get().sizes, trackId, size) }),
    setFollow: (follow) => change({ follow }),
    setSnapTo: (flag, on) => change({ snapTo: { ...get().snapTo, [flag]: on } }),
    setFilmstrips: (filmstrips) => change({ filmstrips }),
    setWaveforms: (waveforms) => change({ waveforms }),
    reload: () => set(parseTimelinePreferences(readKey(TIMELINE_PREFERENCES_KEY))),
  };
});

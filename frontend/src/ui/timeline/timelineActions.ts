// The timeline's seam for actions built elsewhere: menus, the split action, renaming and compounds.
// Each is optional; without one the gesture does nothing more.
import { createContext, useContext } from 'react';

export interface At {
  readonly x: number;
  readonly y: number;
}

export interface TimelineActions {
  split?(): void;
  /** The toolbar's Delete: the chosen keyframes, else the chosen marker, else the selected clips. */
  deleteChosen?(): void;
  /** A marker pressed (chosen, with the playhead on it) or double-clicked (its popover opens). */
  chooseMarker?(marker: { clipId: string | null; markerId: string }): void;
  editMarker?(marker: { clipId: string | null; markerId: string }): void;
  clipMenu?(clipId: string, at: At): void;
  trackMenu?(trackId: string, at: At): void;
  laneMenu?(trackId: string, frame: number, at: At): void;
  renameTrack?(trackId: string): void;
  openCompound?(clipId: string): void;
}

export const TimelineActionsContext = createContext<TimelineActions>({});

export const useTimelineActions = () => useContext(TimelineActionsContext);

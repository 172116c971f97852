// The Transitions tab's favourites and recent keys, kept in local storage for the page's life and
// shared by every view of the tab. Every change is written back at once; a failing write is ignored.

import { createStore, type StoreApi } from 'zustand/vanilla';
import { TRANSITIONS_STORAGE_KEY, markUsed, readMarks, toggleFavourite, type TransitionMarks } from '../../model/library/transitionShelves';

function stored(): string | null {
  try {
    return localStorage.getItem(TRANSITIONS_STORAGE_KEY);
  } catch {
    return null;
  }
}

let marks: StoreApi<TransitionMarks> | null = null;

/** The marks, read from storage on first use; each change replaces them. */
function marksStore(): StoreApi<TransitionMarks> {
  return (marks ??= createStore<TransitionMarks>(() => readMarks(stored())));
}

function change(next: TransitionMarks): void {
  try {
    localStorage.setItem(TRANSITIONS_STORAGE_KEY, JSON.stringify(next));
  } catch {
    // Kept for this page only.
  }
  marksStore().setState(next, true);
}

export const transitionMarks = {
  store: marksStore,
  current: (): TransitionMarks => marksStore().getState(),
  toggleFavourite: (key: string): void => change(toggleFavourite(transitionMarks.current(), key)),
  used: (key: string): void => change(markUsed(transitionMarks.current(), key)),
};

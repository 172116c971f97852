// The Transitions tab's favourites and recent keys, kept in local storage for the page's life and
// shared by every view of the tab. Every change is written back at once; a failing write is ignored.

import { TRANSITIONS_STORAGE_KEY, markUsed, readMarks, toggleFavourite, type TransitionMarks } from '../../model/library/transitionShelves';

function stored(): string | null {
  try {
    return localStorage.getItem(TRANSITIONS_STORAGE_KEY);
  } catch {
    return null;
  }
}

let marks: TransitionMarks | null = null;
const listeners = new Set<() => void>();

function change(next: TransitionMarks): void {
  marks = next;
  try {
    localStorage.setItem(TRANSITIONS_STORAGE_KEY, JSON.stringify(next));
  } catch {
    // Kept for this page only.
  }
  for (const listener of listeners) listener();
}

export const transitionMarks = {
  current: (): TransitionMarks => (marks ??= readMarks(stored())),
  subscribe: (listener: () => void): (() => void) => {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  toggleFavourite: (key: string): void => change(toggleFavourite(transitionMarks.current(), key)),
  used: (key: string): void => change(markUsed(transitionMarks.current(), key)),
};

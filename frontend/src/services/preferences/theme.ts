// The colour theme, kept under `durira.theme` in the persisted store's own format.
import { create } from 'zustand';
import { createJSONStorage, persist } from 'zustand/middleware';
import { readKey, writeKey } from './storage';

export const THEME_KEY = 'durira.theme';
export type Theme = 'dark' | 'light';

export interface ThemeState {
  theme: Theme;
  toggleTheme: () => void;
  setTheme: (theme: Theme) => void;
}

/** The persisted store reads and writes through the never-throwing local storage. */
const themeStorage = createJSONStorage<Pick<ThemeState, 'theme'>>(() => ({
  getItem: readKey,
  setItem: (key, value) => writeKey(key, value),
  removeItem: (key) => writeKey(key, null),
}));

export function readStoredTheme(value: unknown): Theme {
  const theme = (value as { theme?: unknown } | null | undefined)?.theme;
  return theme === 'light' ? 'light' : 'dark';
}

export const useTheme = create<ThemeState>()(
  persist(
    (set, get) => ({
      theme: 'dark',
      toggleTheme: () => set({ theme: get().theme === 'dark' ? 'light' : 'dark' }),
      setTheme: (theme) => set({ theme }),
    }),
    {
      name: THEME_KEY,
      version: 0,
      storage: themeStorage,
      partialize: (state) => ({ theme: state.theme }),
      merge: (stored, current) => ({ ...current, theme: readStoredTheme(stored) }),
    },
  ),
);

/** Sets `data-theme` on the element now and at every change; returns the function that stops it. */
export function applyTheme(element: HTMLElement): () => void {
  element.setAttribute('data-theme', useTheme.getState().theme);
  return useTheme.subscribe((state) => element.setAttribute('data-theme', state.theme));
}

// The page's side of the window close guard.
import { invoke, listen } from './client';

export function setCloseGuard(armed: boolean): Promise<null> {
  return invoke('app_close_guard', { armed });
}

/** Listens for "close-requested"; resolves to the function that stops listening. */
export function onCloseRequested(listener: () => void): Promise<() => void> {
  return Promise.resolve(listen('close-requested', () => listener()));
}

export function closeWindow(): Promise<null> {
  return invoke('app_close_window');
}

// Views read preferences through subscriptions, so a change in the settings reaches them at once.
import { useSyncExternalStore } from 'react';
import { readDensityChoice, readLiteChoice, readUpdateChannel, subscribePreferences } from '../services/preferences/preferences';
import { readChanges, subscribeShortcuts } from '../services/shortcuts/store';

export const useLiteChoice = () => useSyncExternalStore(subscribePreferences, readLiteChoice);
export const useDensityChoice = () => useSyncExternalStore(subscribePreferences, readDensityChoice);
export const useUpdateChannel = () => useSyncExternalStore(subscribePreferences, readUpdateChannel);
export const useShortcutChanges = () => useSyncExternalStore(subscribeShortcuts, readChanges);

// The connection settings kept in local storage, one key each; an empty value removes the key.

import { settingsOf, settingStorageKey, type ConnectionSetting, type ConnectionSettings } from '../../model/providers/connections';

type SettingsStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export function loadSettings(provider: string, storage: SettingsStorage = localStorage): ConnectionSettings {
  const values: ConnectionSettings = {};
  for (const setting of settingsOf(provider)) {
    try {
      const stored = storage.getItem(settingStorageKey(setting));
      if (stored !== null) values[setting.name] = stored;
    } catch {
      // unreadable storage: the field starts empty
    }
  }
  return values;
}

/** Stores the normalised value. */
export function storeSetting(setting: ConnectionSetting, typed: string, storage: SettingsStorage = localStorage): string {
  const value = setting.normalise(typed);
  try {
    if (value === '') storage.removeItem(settingStorageKey(setting));
    else storage.setItem(settingStorageKey(setting), value);
  } catch {
    // a refused write keeps the value for this session only
  }
  return value;
}

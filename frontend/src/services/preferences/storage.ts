// Local storage that never throws: unreadable reads as absent, failed writes are dropped.

function store(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function readKey(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Writes the value, or removes the key for null. */
export function writeKey(key: string, value: string | null): void {
  try {
    const storage = store();
    if (value === null) storage?.removeItem(key);
    else storage?.setItem(key, value);
  } catch {
    // storage full or unavailable: the preference lasts until reload
  }
}

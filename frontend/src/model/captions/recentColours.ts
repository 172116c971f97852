// The recently chosen caption colours, newest first, and reading a typed hexadecimal colour.

export const COLOURS_KEY = 'durira:colours';
const COLOUR = /^#([0-9a-f]{6}|[0-9a-f]{8})$/i;
const MAX = 10;

export function readRecentColours(raw: string | null): string[] {
  try {
    const list: unknown = JSON.parse(raw ?? '[]');
    if (!Array.isArray(list)) return [];
    return list.filter((c): c is string => typeof c === 'string' && COLOUR.test(c)).map((c) => c.toLowerCase()).slice(0, MAX);
  } catch {
    return [];
  }
}

export function withRecentColour(list: readonly string[], colour: string): string[] {
  const c = colour.toLowerCase();
  return [c, ...list.filter((x) => x !== c)].slice(0, MAX);
}

/** Three, six or eight hexadecimal digits, with or without "#"; three are doubled. Null when invalid. */
export function parseHexColour(text: string): string | null {
  const h = text.trim().replace(/^#/, '');
  if (/^[0-9a-f]{3}$/i.test(h)) return `#${Array.from(h, (d) => d + d).join('')}`.toLowerCase();
  if (/^([0-9a-f]{6}|[0-9a-f]{8})$/i.test(h)) return `#${h}`.toLowerCase();
  return null;
}

/** The colour with an opacity percentage as two alpha digits; none at 100 %. */
export function withOpacity(colour: string, percent: number): string {
  const base = colour.slice(0, 7);
  const p = Math.min(100, Math.max(0, Math.round(percent)));
  return p >= 100 ? base : `${base}${Math.round((p / 100) * 255).toString(16).padStart(2, '0')}`;
}

/** Where the list is kept: the text under a key, null when there is none; reads and writes never throw. */
export interface TextStore {
  read(key: string): string | null;
  write(key: string, value: string): void;
}

/** The recent colours kept in a store, newest first. */
export function recentColoursIn(store: TextStore) {
  const get = (): string[] => readRecentColours(store.read(COLOURS_KEY));
  return {
    get,
    use: (colour: string): void => store.write(COLOURS_KEY, JSON.stringify(withRecentColour(get(), colour))),
  };
}

// Favourites (at most 500) and recently used keys (at most 12, newest first) of one catalogue, kept as
// JSON in local storage; unreadable values read as empty and failing writes are ignored.

import { createStore, type StoreApi } from 'zustand/vanilla';

export interface Favourites {
  readonly favourites: readonly string[];
  readonly recent: readonly string[];
}

const MOST_FAVOURITES = 500;
const MOST_RECENT = 12;

export class FavouritesStore {
  /** The favourites and recent keys; each change replaces them. */
  readonly state: StoreApi<Favourites>;

  constructor(
    private readonly storageKey: string,
    private readonly known: (id: string) => boolean,
    private readonly storage: Pick<Storage, 'getItem' | 'setItem'> | null = globalThis.localStorage ?? null,
  ) {
    this.state = createStore<Favourites>(() => this.read());
  }

  get current(): Favourites {
    return this.state.getState();
  }

  isFavourite(id: string): boolean {
    return this.current.favourites.includes(id);
  }

  toggleFavourite(id: string): void {
    if (!this.known(id)) return;
    const { favourites: now } = this.current;
    const favourites = this.isFavourite(id) ? now.filter((f) => f !== id) : [...now, id].slice(-MOST_FAVOURITES);
    this.write({ ...this.current, favourites });
  }

  used(id: string): void {
    if (!this.known(id)) return;
    this.write({ ...this.current, recent: [id, ...this.current.recent.filter((r) => r !== id)].slice(0, MOST_RECENT) });
  }

  private read(): Favourites {
    try {
      const stored: unknown = JSON.parse(this.storage?.getItem(this.storageKey) ?? 'null');
      const ids = (v: unknown, most: number) => (Array.isArray(v) ? [...new Set(v.filter((id): id is string => typeof id === 'string' && this.known(id)))].slice(0, most) : []);
      const record = typeof stored === 'object' && stored !== null ? (stored as Record<string, unknown>) : {};
      return { favourites: ids(record.favourites, MOST_FAVOURITES), recent: ids(record.recent, MOST_RECENT) };
    } catch {
      return { favourites: [], recent: [] };
    }
  }

  private write(next: Favourites): void {
    try {
      this.storage?.setItem(this.storageKey, JSON.stringify(next));
    } catch {
      // A full or refused store keeps the choice for this page's life only.
    }
    this.state.setState(next, true);
  }
}

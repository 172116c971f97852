// Favourites (at most 500) and recently used keys (at most 12, newest first) of one catalogue, kept as
// JSON in local storage; unreadable values read as empty and failing writes are ignored.

export interface Favourites {
  readonly favourites: readonly string[];
  readonly recent: readonly string[];
}

const MOST_FAVOURITES = 500;
const MOST_RECENT = 12;

export class FavouritesStore {
  private state: Favourites;
  private readonly listeners = new Set<() => void>();

  constructor(
    private readonly storageKey: string,
    private readonly known: (id: string) => boolean,
    private readonly storage: Pick<Storage, 'getItem' | 'setItem'> | null = globalThis.localStorage ?? null,
  ) {
    this.state = this.read();
  }

  get current(): Favourites {
    return this.state;
  }

  isFavourite(id: string): boolean {
    return this.state.favourites.includes(id);
  }

  toggleFavourite(id: string): void {
    if (!this.known(id)) return;
    const favourites = this.isFavourite(id) ? this.state.favourites.filter((f) => f !== id) : [...this.state.favourites, id].slice(-MOST_FAVOURITES);
    this.write({ ...this.state, favourites });
  }

  used(id: string): void {
    if (!this.known(id)) return;
    this.write({ ...this.state, recent: [id, ...this.state.recent.filter((r) => r !== id)].slice(0, MOST_RECENT) });
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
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
    this.state = next;
    try {
      this.storage?.setItem(this.storageKey, JSON.stringify(next));
    } catch {
      // A full or refused store keeps the choice for this page's life only.
    }
    for (const listener of this.listeners) listener();
  }
}

// Figure tiles kept by tile key, bounded by count and by pixels; emptied whole rather than trimmed.

export const TILE_LIMIT = 96;
/** A 3840 × 2160 frame's worth. */
export const TILE_PIXELS = 8_294_400;

export interface Sized {
  readonly width: number;
  readonly height: number;
}

export class TileCache<T extends Sized> {
  private readonly tiles = new Map<string, T>();
  private pixels = 0;

  /** `release` takes back every tile the cache lets go of. */
  constructor(private readonly release: (tile: T) => void) {}

  get(key: string): T | undefined {
    return this.tiles.get(key);
  }

  /** Keeps a tile; one that would pass either limit empties the whole cache first. */
  keep(key: string, tile: T): void {
    const old = this.tiles.get(key);
    if (old) {
      this.tiles.delete(key);
      this.pixels -= old.width * old.height;
      if (old !== tile) this.release(old);
    }
    const size = tile.width * tile.height;
    if (this.tiles.size >= TILE_LIMIT || this.pixels + size > TILE_PIXELS) this.clear();
    this.tiles.set(key, tile);
    this.pixels += size;
  }

  clear(): void {
    for (const tile of this.tiles.values()) this.release(tile);
    this.tiles.clear();
    this.pixels = 0;
  }

  get size(): number {
    return this.tiles.size;
  }

  get pixelCount(): number {
    return this.pixels;
  }
}

// Drawn figures kept as tiles by everything that changes their look, so held poses and figures moving on
// twos or threes are painted once. The least recently used tiles go back to the canvas pool first.
import type { CanvasPool, PoolCanvas } from '../../render/canvasPool';

export const MAX_TILES = 96;
export const MAX_TILE_PIXELS = 8_294_400;

export interface Tile {
  readonly canvas: PoolCanvas;
  /** Where the tile's top left lies in the frame, in pixels, and its drawn size there. */
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
}

const pixelsOf = (tile: Tile) => tile.canvas.width * tile.canvas.height;

export class TileCache {
  /** Insertion order is use order: a hit moves its tile to the end. */
  private readonly tiles = new Map<string, Tile>();
  private pixels = 0;

  constructor(private readonly pool: CanvasPool) {}

  get(key: string): Tile | undefined {
    const tile = this.tiles.get(key);
    if (tile !== undefined) {
      this.tiles.delete(key);
      this.tiles.set(key, tile);
    }
    return tile;
  }

  /** Keeps a tile, letting go of the oldest until both limits hold; false (and the tile not kept) when it alone is over them. */
  put(key: string, tile: Tile): boolean {
    const old = this.tiles.get(key);
    if (old !== undefined) this.drop(key, old);
    if (pixelsOf(tile) > MAX_TILE_PIXELS) return false;
    while (this.tiles.size >= MAX_TILES || this.pixels + pixelsOf(tile) > MAX_TILE_PIXELS) {
      const [oldest, first] = this.tiles.entries().next().value as [string, Tile];
      this.drop(oldest, first);
    }
    this.tiles.set(key, tile);
    this.pixels += pixelsOf(tile);
    return true;
  }

  clear(): void {
    for (const [key, tile] of [...this.tiles]) this.drop(key, tile);
  }

  get size(): number {
    return this.tiles.size;
  }

  get pixelCount(): number {
    return this.pixels;
  }

  private drop(key: string, tile: Tile): void {
    this.tiles.delete(key);
    this.pixels -= pixelsOf(tile);
    this.pool.give(tile.canvas);
  }
}

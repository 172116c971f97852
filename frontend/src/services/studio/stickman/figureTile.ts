// Draws a figure through the tile cache: drawn once at twice its size per tile key, reduced with
// smoothing into a tile, then only blitted.
import { type FigureInput, type PixelPose, drawFigure, figureTileBounds } from '../../../model/studio/stickman/figure';
import { TileCache } from '../../../model/studio/stickman/tileCache';
import type { CanvasPool, PoolCanvas, PoolContext } from '../../render/canvasPool';
import { paintOperations } from './paint';

export type FigureTiles = TileCache<PoolCanvas>;

/** A tile cache whose tiles go back to the pool when it lets them go. */
export function figureTileCache(pool: CanvasPool): FigureTiles {
  return new TileCache<PoolCanvas>((tile) => pool.give(tile));
}

type Smear = readonly (readonly [number, number])[] | null;

export function drawFigureTile(frame: PoolContext, pose: PixelPose, input: FigureInput, smear: Smear, pool: CanvasPool, cache: FigureTiles | null = null, key: string | null = null): void {
  const bounds = figureTileBounds(pose, input.style, input.height, smear);
  if (!bounds) return;
  const blit = (tile: PoolCanvas) => {
    frame.save();
    frame.globalAlpha = 1;
    frame.globalCompositeOperation = 'source-over';
    frame.drawImage(tile, bounds.x, bounds.y);
    frame.restore();
  };
  const kept = cache && key !== null ? cache.get(key) : undefined;
  if (kept) {
    blit(kept);
    return;
  }
  const { x, y, w, h } = bounds;
  const big = pool.take(2 * w, 2 * h);
  try {
    const doubled: PixelPose = pose.map(([px, py, depth]) => [(px - x) * 2, (py - y) * 2, depth]);
    const operations = drawFigure(doubled, { ...input, height: input.height * 2, smear: smear ? smear.map(([dx, dy]) => [dx * 2, dy * 2] as const) : null });
    const layers = paintOperations(big.context, operations, () => pool.take(2 * w, 2 * h));
    for (const layer of layers) pool.give(layer.canvas);
    const tile = pool.take(w, h);
    tile.context.imageSmoothingEnabled = true;
    tile.context.imageSmoothingQuality = 'high';
    tile.context.drawImage(big.canvas, 0, 0, w, h);
    blit(tile.canvas);
    if (cache && key !== null) cache.keep(key, tile.canvas);
    else pool.give(tile.canvas);
  } finally {
    pool.give(big.canvas);
  }
}

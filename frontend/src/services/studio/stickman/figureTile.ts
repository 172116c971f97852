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

/**
 * Canvases are taken a little larger than asked, in steps, so that the pool's spares of one size serve
 * the next frames of a moving figure; making a canvas of a new size costs more than drawing into it.
 */
const STEP = 64;
const stepped = (n: number) => Math.ceil(n / STEP) * STEP;

export function drawFigureTile(frame: PoolContext, pose: PixelPose, input: FigureInput, smear: Smear, pool: CanvasPool, cache: FigureTiles | null = null, key: string | null = null): void {
  const bounds = figureTileBounds(pose, input.style, input.height, smear);
  if (!bounds) return;
  const blit = (tile: PoolCanvas) => {
    frame.save();
    frame.globalAlpha = 1;
    frame.globalCompositeOperation = 'source-over';
    frame.drawImage(tile, 0, 0, bounds.w, bounds.h, bounds.x, bounds.y, bounds.w, bounds.h);
    frame.restore();
  };
  const kept = cache && key !== null ? cache.get(key) : undefined;
  if (kept) {
    blit(kept);
    return;
  }
  const { x, y, w, h } = bounds;
  const [bw, bh] = [stepped(2 * w), stepped(2 * h)];
  const big = pool.take(bw, bh);
  try {
    const doubled: PixelPose = pose.map(([px, py, depth]) => [(px - x) * 2, (py - y) * 2, depth]);
    const operations = drawFigure(doubled, { ...input, height: input.height * 2, smear: smear ? smear.map(([dx, dy]) => [dx * 2, dy * 2] as const) : null });
    const layers = paintOperations(big.context, operations, () => pool.take(bw, bh));
    for (const layer of layers) pool.give(layer.canvas);
    const tile = pool.take(stepped(w), stepped(h));
    // an exact halving: bilinear smoothing averages each 2 × 2 block
    tile.context.imageSmoothingEnabled = true;
    tile.context.imageSmoothingQuality = 'low';
    tile.context.drawImage(big.canvas, 0, 0, 2 * w, 2 * h, 0, 0, w, h);
    blit(tile.canvas);
    if (cache && key !== null) cache.keep(key, tile.canvas);
    else pool.give(tile.canvas);
  } finally {
    pool.give(big.canvas);
  }
}

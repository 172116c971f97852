// Draws a figure through the tile cache: drawn once at twice its size per tile key, reduced with
// smoothing into a tile, then only blitted.
import { type FigureInput, type PixelPose, drawFigure, figureTileBounds } from '../../../model/studio/stickman/figure';
import { type Box, type Target, coverRows, operationBounds, operationBox } from '../../../model/studio/stickman/operations';
import { TileCache } from '../../../model/studio/stickman/tileCache';
import { type CanvasPool, type PoolCanvas, type PoolContext, ScratchCanvases, settle } from '../../render/canvasPool';
import { paintOperations } from './paint';

/**
 * A figure's tile: the tile's size (what the cache counts), and the canvas holding its inked part,
 * which starts at (x, y) in the tile and is w × h; the tile is transparent outside it.
 */
export interface FigureTile {
  readonly canvas: PoolCanvas;
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  readonly width: number;
  readonly height: number;
}

export type FigureTiles = TileCache<FigureTile>;

/** A tile cache whose tiles go back to the pool when it lets them go. */
export function figureTileCache(pool: CanvasPool): FigureTiles {
  return new TileCache<FigureTile>((tile) => pool.give(tile.canvas));
}

type Smear = readonly (readonly [number, number])[] | null;

/**
 * Canvases are taken a little larger than asked, in steps, so that the pool's spares of one size serve
 * the next frames of a moving figure; making a canvas of a new size costs more than drawing into it.
 */
const STEP = 64;
const stepped = (n: number) => Math.ceil(n / STEP) * STEP;

/** Rows of the doubled canvas in which only a layer's inked spans are composited. */
const ROW = 64;

/** Where figure drawings take their canvases: tiles from the shared pool, the doubled canvas and its layers as scratch. */
export class FigureCanvases {
  readonly scratch = new ScratchCanvases();
  constructor(readonly pool: CanvasPool) {}
}

/** What the list paints of the doubled tile (2w × 2h), on even pixels so that it halves onto whole ones; null when nothing. */
export function inkedPart(boxes: Iterable<Box | null>, w: number, h: number): Box | null {
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const box of boxes) {
    const [a, b, c, d] = box ?? [0, 0, 2 * w, 2 * h];
    [x0, y0, x1, y1] = [Math.min(x0, a), Math.min(y0, b), Math.max(x1, c), Math.max(y1, d)];
  }
  const even = (v: number, up: boolean) => 2 * (up ? Math.ceil(v / 2) : Math.floor(v / 2));
  [x0, y0, x1, y1] = [Math.max(0, even(x0, false)), Math.max(0, even(y0, false)), Math.min(2 * w, even(x1, true)), Math.min(2 * h, even(y1, true))];
  return x1 > x0 && y1 > y0 ? [x0, y0, x1, y1] : null;
}

const clampBox = (box: Box, to: Box): Box => {
  const [x0, y0] = [Math.max(box[0], to[0]), Math.max(box[1], to[1])];
  return [x0, y0, Math.max(x0, Math.min(box[2], to[2])), Math.max(y0, Math.min(box[3], to[3]))];
};

export function drawFigureTile(frame: PoolContext, pose: PixelPose, input: FigureInput, smear: Smear, canvases: FigureCanvases, cache: FigureTiles | null = null, key: string | null = null): void {
  const bounds = figureTileBounds(pose, input.style, input.height, smear);
  if (!bounds) return;
  const blit = (tile: FigureTile) => {
    if (tile.w === 0) return;
    frame.save();
    frame.globalAlpha = 1;
    frame.globalCompositeOperation = 'source-over';
    frame.drawImage(tile.canvas, 0, 0, tile.w, tile.h, bounds.x + tile.x, bounds.y + tile.y, tile.w, tile.h);
    frame.restore();
  };
  const kept = cache && key !== null ? cache.get(key) : undefined;
  if (kept) {
    blit(kept);
    return;
  }
  const { x, y, w, h } = bounds;
  const doubled: PixelPose = pose.map(([px, py, depth]) => [(px - x) * 2, (py - y) * 2, depth]);
  const operations = drawFigure(doubled, { ...input, height: input.height * 2, smear: smear ? smear.map(([dx, dy]) => [dx * 2, dy * 2] as const) : null });
  const boxes = operationBounds(operations);
  const part = inkedPart(boxes.values(), w, h);
  // a layer needs no more than the part of it that lands in the tile
  if (part !== null) for (const [target, box] of boxes) boxes.set(target, clampBox(box ?? part, part));
  // each layer composited only where it paints: its operations' boxes in rows
  const opBoxes = new Map<Target, Box[]>();
  for (const op of operations) {
    const box = operationBox(op);
    if (part === null || box === undefined || op.kind === 'composite' || (op.target ?? 'layer') === 'layer') continue;
    opBoxes.set(op.target!, [...(opBoxes.get(op.target!) ?? []), box ?? part]);
  }
  const pieces = new Map<Target, Box[]>();
  for (const [target, list] of opBoxes) pieces.set(target, coverRows(list, boxes.get(target) ?? part!, ROW));
  const { pool } = canvases;
  let tile: FigureTile;
  if (part === null) tile = { canvas: pool.take(1, 1).canvas, x: 0, y: 0, w: 0, h: 0, width: w, height: h };
  else {
    // Only the inked part is painted, halved and kept: the rest of the tile stays transparent.
    const [px0, py0, px1, py1] = part;
    const [bw, bh] = [px1 - px0, py1 - py0];
    const big = canvases.scratch.take(bw, bh);
    try {
      big.context.translate(-px0, -py0);
      const layers = paintOperations(big.context, operations, (lw, lh) => canvases.scratch.take(lw, lh), { bounds: boxes, pieces });
      if (layers.length > 0) settle(big.context);
      for (const layer of layers) canvases.scratch.give(layer);
      const small = pool.take(stepped(bw / 2), stepped(bh / 2));
      // an exact halving: bilinear smoothing averages each 2 × 2 block
      small.context.imageSmoothingEnabled = true;
      small.context.imageSmoothingQuality = 'low';
      small.context.drawImage(big.canvas, 0, 0, bw, bh, 0, 0, bw / 2, bh / 2);
      settle(small.context);
      tile = { canvas: small.canvas, x: px0 / 2, y: py0 / 2, w: bw / 2, h: bh / 2, width: w, height: h };
    } finally {
      canvases.scratch.give(big);
    }
  }
  blit(tile);
  if (cache && key !== null) cache.keep(key, tile);
  else pool.give(tile.canvas);
}

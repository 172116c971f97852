// Draws a figure through the tile cache: drawn once at twice its size per tile key, reduced with
// smoothing into a tile, then only blitted. The raster kernel paints the doubled drawing at the tile's
// size; a list it does not paint goes through the canvas painter.
import { type FigureInput, type PixelPose, drawFigure, figureTileBounds } from '../../../model/studio/stickman/figure';
import { type Box, type Operation, type Target, coverRows, operationBounds, operationBox } from '../../../model/studio/stickman/operations';
import { TileCache } from '../../../model/studio/stickman/tileCache';
import { type CanvasPool, type PoolCanvas, type PoolContext, ScratchCanvases, settle } from '../../render/canvasPool';
import { figureRaster } from './figureRaster';
import { paintOperations } from './paint';

/**
 * A figure's tile: the tile's size (what the cache counts), and the picture holding its inked part,
 * which starts at (x, y) in the tile and is w × h; the tile is transparent outside it. A tile painted
 * ahead by a worker holds a bitmap.
 */
export interface FigureTile {
  readonly canvas: PoolCanvas | ImageBitmap;
  readonly x: number;
  readonly y: number;
  readonly w: number;
  readonly h: number;
  readonly width: number;
  readonly height: number;
  /** Boxes of the inked part (from its corner) outside which it is transparent; null: all of it. */
  readonly pieces: readonly Box[] | null;
}

export type FigureTiles = TileCache<FigureTile>;

/** A tile cache whose tiles go back to the pool when it lets them go. */
export function figureTileCache(pool: CanvasPool): FigureTiles {
  return new TileCache<FigureTile>(letGo(pool));
}

const isBitmap = (picture: PoolCanvas | ImageBitmap): picture is ImageBitmap => typeof ImageBitmap !== 'undefined' && picture instanceof ImageBitmap;

/** How a tile's picture is let go of: a canvas back to the pool, a bitmap closed. */
export const letGo = (pool: CanvasPool) => (tile: { readonly canvas: PoolCanvas | ImageBitmap }): void => {
  if (isBitmap(tile.canvas)) tile.canvas.close();
  else pool.give(tile.canvas);
};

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

/**
 * A figure's tile at its pose, painted (by the raster kernel, or on canvases when asked); null when the figure has
 * no tile bounds. Its canvas is the pool's.
 */
export function paintFigureTile(pose: PixelPose, input: FigureInput, smear: Smear, canvases: FigureCanvases, onCanvas = false): FigureTile | null {
  const bounds = figureTileBounds(pose, input.style, input.height, smear);
  if (!bounds) return null;
  const { x, y, w, h } = bounds;
  const doubled: PixelPose = pose.map(([px, py, depth]) => [(px - x) * 2, (py - y) * 2, depth]);
  const operations = drawFigure(doubled, { ...input, height: input.height * 2, smear: smear ? smear.map(([dx, dy]) => [dx * 2, dy * 2] as const) : null });
  const boxes = operationBounds(operations);
  const part = inkedPart(boxes.values(), w, h);
  const { pool } = canvases;
  if (part === null) return { canvas: pool.take(1, 1).canvas, x: 0, y: 0, w: 0, h: 0, width: w, height: h, pieces: null };
  const painted = onCanvas ? null : figureRaster().paint(operations, part);
  if (painted === null) return paintOnCanvas(operations, boxes, part, w, h, canvases);
  const small = pool.take(stepped(painted.w), stepped(painted.h));
  small.context.putImageData(new ImageData(painted.data, painted.w, painted.h), 0, 0);
  return { canvas: small.canvas, x: part[0] / 2, y: part[1] / 2, w: painted.w, h: painted.h, width: w, height: h, pieces: painted.pieces };
}

export function drawFigureTile(frame: PoolContext, pose: PixelPose, input: FigureInput, smear: Smear, canvases: FigureCanvases, cache: FigureTiles | null = null, key: string | null = null): void {
  const bounds = figureTileBounds(pose, input.style, input.height, smear);
  if (!bounds) return;
  const kept = cache && key !== null ? cache.get(key) : undefined;
  const tile = kept ?? paintFigureTile(pose, input, smear, canvases);
  if (tile === null) return;
  if (tile.w > 0) {
    frame.save();
    frame.globalAlpha = 1;
    frame.globalCompositeOperation = 'source-over';
    const [x0, y0] = [bounds.x + tile.x, bounds.y + tile.y];
    for (const [a, b, c, d] of tile.pieces ?? [[0, 0, tile.w, tile.h]]) frame.drawImage(tile.canvas, a, b, c - a, d - b, x0 + a, y0 + b, c - a, d - b);
    frame.restore();
  }
  if (kept) return;
  if (cache && key !== null) cache.keep(key, tile);
  else letGo(canvases.pool)(tile);
}

/** The canvas painter's way: the list painted on scratch canvases with its layers, halved with smoothing. */
function paintOnCanvas(operations: readonly Operation[], boxes: Map<Target, Box | null>, part: Box, w: number, h: number, canvases: FigureCanvases): FigureTile {
  // a layer needs no more than the part of it that lands in the tile
  for (const [target, box] of boxes) boxes.set(target, clampBox(box ?? part, part));
  // each layer composited only where it paints: its operations' boxes in rows
  const opBoxes = new Map<Target, Box[]>();
  for (const op of operations) {
    const box = operationBox(op);
    if (box === undefined || op.kind === 'composite' || (op.target ?? 'layer') === 'layer') continue;
    opBoxes.set(op.target!, [...(opBoxes.get(op.target!) ?? []), box ?? part]);
  }
  const pieces = new Map<Target, Box[]>();
  for (const [target, list] of opBoxes) pieces.set(target, coverRows(list, boxes.get(target) ?? part, ROW));
  // Only the inked part is painted, halved and kept: the rest of the tile stays transparent.
  const [px0, py0, px1, py1] = part;
  const [bw, bh] = [px1 - px0, py1 - py0];
  const big = canvases.scratch.take(bw, bh);
  try {
    big.context.translate(-px0, -py0);
    const layers = paintOperations(big.context, operations, (lw, lh) => canvases.scratch.take(lw, lh), { bounds: boxes, pieces });
    if (layers.length > 0) settle(big.context);
    for (const layer of layers) canvases.scratch.give(layer);
    const small = canvases.pool.take(stepped(bw / 2), stepped(bh / 2));
    // an exact halving: bilinear smoothing averages each 2 × 2 block
    small.context.imageSmoothingEnabled = true;
    small.context.imageSmoothingQuality = 'low';
    small.context.drawImage(big.canvas, 0, 0, bw, bh, 0, 0, bw / 2, bh / 2);
    settle(small.context);
    return { canvas: small.canvas, x: px0 / 2, y: py0 / 2, w: bw / 2, h: bh / 2, width: w, height: h, pieces: null };
  } finally {
    canvases.scratch.give(big);
  }
}

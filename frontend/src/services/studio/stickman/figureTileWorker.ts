// Paints figure and prop tiles ahead of the frames that show them, off the page's thread: each asked tile
// is painted as the page would paint it and handed back as a bitmap. It also keeps the backdrops handed
// to it and resamples the views of them asked for, as the frame would draw them.
import { CanvasPool } from '../../render/canvasPool';
import { FigureCanvases, paintFigureTile } from './figureTile';
import { paintPropTile } from './propTile';
import type { AheadAnswer, AheadAsk, PropAsk, TileAsk, ViewAsk } from './tilesAhead';

const canvases = new FigureCanvases(new CanvasPool());
const backdrops = new Map<number, ImageBitmap>();
/** The canvas views are resampled into; handing its pixels over as a bitmap leaves it blank. */
let viewCanvas: OffscreenCanvas | null = null;

const answer = (message: AheadAnswer, transfer: Transferable[] = []) => postMessage(message, { transfer });

/** A pool canvas's pixels as a bitmap to hand over; the canvas, left blank, goes back to the pool. */
function handOver(canvas: OffscreenCanvas): ImageBitmap {
  const bitmap = canvas.transferToImageBitmap();
  canvases.pool.give(canvas);
  return bitmap;
}

function paintTile({ owner, key, pose, input, smear }: TileAsk): void {
  try {
    const tile = paintFigureTile(pose, input, smear, canvases);
    if (tile === null) {
      answer({ kind: 'tile', owner, key, tile: null });
      return;
    }
    const bitmap = handOver(tile.canvas as OffscreenCanvas);
    answer({ kind: 'tile', owner, key, tile: { ...tile, canvas: bitmap } }, [bitmap]);
  } catch {
    // the page paints the tile itself when its frame comes
    answer({ kind: 'tile', owner, key, tile: null });
  }
}

function paintProp({ owner, key, drawing, look, at }: PropAsk): void {
  try {
    const tile = paintPropTile(drawing, look, at[0], at[1], canvases.pool, canvases.scratch);
    const bitmap = handOver(tile.canvas as OffscreenCanvas);
    answer({ kind: 'prop', owner, key, tile: { ...tile, canvas: bitmap } }, [bitmap]);
  } catch {
    answer({ kind: 'prop', owner, key, tile: null });
  }
}

function resample({ owner, key, from, width, height }: ViewAsk): void {
  const backdrop = backdrops.get(owner);
  try {
    if (backdrop === undefined) throw new Error('no backdrop');
    if (viewCanvas === null || viewCanvas.width !== width || viewCanvas.height !== height) viewCanvas = new OffscreenCanvas(width, height);
    const g = viewCanvas.getContext('2d')!;
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = 'low';
    g.drawImage(backdrop, from[0], from[1], from[2], from[3], 0, 0, width, height);
    const view = viewCanvas.transferToImageBitmap();
    answer({ kind: 'view', owner, key, view }, [view]);
  } catch {
    // the frame resamples the backdrop itself
    answer({ kind: 'view', owner, key, view: null });
  }
}

self.onmessage = ({ data }: MessageEvent<AheadAsk>) => {
  if (data.kind === 'tile') paintTile(data);
  else if (data.kind === 'view') resample(data);
  else if (data.kind === 'prop') paintProp(data);
  else {
    backdrops.get(data.owner)?.close();
    if (data.picture === null) backdrops.delete(data.owner);
    else backdrops.set(data.owner, data.picture);
  }
};

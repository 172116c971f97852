// Paints figure tiles ahead of the frames that show them, off the page's thread: each asked tile is
// painted as the page would paint it and handed back as a bitmap.
import { CanvasPool } from '../../render/canvasPool';
import { FigureCanvases, paintFigureTile } from './figureTile';
import type { TileAnswer, TileAsk } from './tilesAhead';

const canvases = new FigureCanvases(new CanvasPool());

self.onmessage = (event: MessageEvent<TileAsk>) => {
  const { owner, key, pose, input, smear } = event.data;
  const answer = (message: TileAnswer, transfer: Transferable[] = []) => postMessage(message, { transfer });
  try {
    const tile = paintFigureTile(pose, input, smear, canvases);
    if (tile === null) {
      answer({ owner, key, tile: null });
      return;
    }
    const bitmap = (tile.canvas as OffscreenCanvas).transferToImageBitmap();
    canvases.pool.give(tile.canvas as OffscreenCanvas);
    answer({ owner, key, tile: { ...tile, canvas: bitmap } }, [bitmap]);
  } catch {
    // the page paints the tile itself when its frame comes
    answer({ owner, key, tile: null });
  }
};

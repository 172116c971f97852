// Paints drawing operation lists into a 2D canvas: figure lists with their layers and erasing
// colours, backdrop lists opaque.
import { type Box, type Colour, type Operation, type Point, type Target, operationBounds } from '../../../model/studio/stickman/operations';
import type { Lent, PoolContext } from '../../render/canvasPool';

export interface PaintOptions {
  /** Backdrop lists paint every colour opaque; figure lists erase under alpha below 255. */
  opaque?: boolean;
  /** The lists' boxes by target, when the caller has them already. */
  bounds?: Map<Target, Box | null>;
  /** Disjoint boxes inside a layer's box that hold all it paints: only they are composited. */
  pieces?: Map<Target, Box[]>;
}

const css = (c: Colour, alpha?: number) => `rgba(${c[0]},${c[1]},${c[2]},${(alpha ?? (c.length > 3 ? c[3] : 255)) / 255})`;

function path(ctx: PoolContext, points: readonly Point[], close: boolean): void {
  ctx.beginPath();
  points.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
  if (close) ctx.closePath();
}

function ellipsePath(ctx: PoolContext, box: readonly number[], inset: number, start = 0, end = 2 * Math.PI): void {
  const rx = Math.max(0, (box[2] - box[0]) / 2 - inset);
  const ry = Math.max(0, (box[3] - box[1]) / 2 - inset);
  ctx.beginPath();
  ctx.ellipse((box[0] + box[2]) / 2, (box[1] + box[3]) / 2, rx, ry, 0, start, end);
}

/** Runs one shape's fills and strokes with a colour's meaning: paint, erase, or erase then paint. */
function withColour(ctx: PoolContext, colour: Colour, opaque: boolean, draw: (style: string) => void): void {
  const alpha = colour.length > 3 ? colour[3] : 255;
  if (opaque || alpha >= 255) {
    ctx.globalCompositeOperation = 'source-over';
    draw(css(colour, 255));
    return;
  }
  ctx.globalCompositeOperation = 'destination-out';
  draw('rgba(0,0,0,1)');
  ctx.globalCompositeOperation = 'source-over';
  if (alpha > 0) draw(css(colour));
}

function paintOne(ctx: PoolContext, op: Operation, opaque: boolean): void {
  const { width: w, height: h } = ctx.canvas;
  switch (op.kind) {
    case 'segments':
      ctx.lineWidth = op.width;
      ctx.lineCap = 'round';
      withColour(ctx, op.colour, opaque, (s) => {
        ctx.strokeStyle = s;
        ctx.beginPath();
        for (const [[ax, ay], [bx, by]] of op.segments) {
          ctx.moveTo(ax, ay);
          ctx.lineTo(bx, by);
        }
        ctx.stroke();
      });
      return;
    case 'line':
      ctx.lineWidth = op.width;
      ctx.lineCap = op.ends ?? 'butt';
      ctx.lineJoin = op.joint === 'curve' ? 'round' : 'miter';
      withColour(ctx, op.colour, opaque, (s) => {
        ctx.strokeStyle = s;
        path(ctx, op.points, false);
        ctx.stroke();
      });
      return;
    case 'polygon':
      if (op.fill) withColour(ctx, op.fill, opaque, (s) => {
        ctx.fillStyle = s;
        path(ctx, op.points, true);
        ctx.fill();
      });
      if (op.outline && op.width > 0) {
        ctx.lineWidth = op.width;
        ctx.lineJoin = 'miter';
        withColour(ctx, op.outline, opaque, (s) => {
          ctx.strokeStyle = s;
          path(ctx, op.points, true);
          ctx.stroke();
        });
      }
      return;
    case 'ellipse':
      if (op.fill) withColour(ctx, op.fill, opaque, (s) => {
        ctx.fillStyle = s;
        ellipsePath(ctx, op.box, 0);
        ctx.fill();
      });
      if (op.outline && op.width > 0) {
        ctx.lineWidth = op.width;
        withColour(ctx, op.outline, opaque, (s) => {
          ctx.strokeStyle = s;
          ellipsePath(ctx, op.box, op.width / 2);
          ctx.stroke();
        });
      }
      return;
    case 'rectangle': {
      const [x0, y0, x1, y1] = op.box;
      if (op.fill) withColour(ctx, op.fill, opaque, (s) => {
        ctx.fillStyle = s;
        ctx.fillRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
      });
      if (op.outline && op.width > 0) {
        ctx.lineWidth = op.width;
        ctx.lineJoin = 'miter';
        withColour(ctx, op.outline, opaque, (s) => {
          ctx.strokeStyle = s;
          ctx.strokeRect(x0 + op.width / 2, y0 + op.width / 2, x1 - x0 + 1 - op.width, y1 - y0 + 1 - op.width);
        });
      }
      return;
    }
    case 'arc':
      ctx.lineWidth = op.width;
      ctx.lineCap = 'butt';
      withColour(ctx, op.colour, opaque, (s) => {
        ctx.strokeStyle = s;
        ellipsePath(ctx, op.box, op.width / 2, (op.start * Math.PI) / 180, (op.end * Math.PI) / 180);
        ctx.stroke();
      });
      return;
    case 'gradient': {
      ctx.globalCompositeOperation = 'source-over';
      const f = Math.fround;
      for (let y = 0; y < h; y++) {
        const t = h > 1 ? f(y / (h - 1)) : 0;
        const row = [0, 1, 2].map((i) => Math.trunc(f(op.top[i] + f(f(op.bottom[i] - op.top[i]) * t))));
        ctx.fillStyle = `rgb(${row[0]},${row[1]},${row[2]})`;
        ctx.fillRect(0, y, w, 1);
      }
      return;
    }
    case 'fill':
      ctx.globalCompositeOperation = 'source-over';
      ctx.fillStyle = css(op.colour, 255);
      ctx.fillRect(0, 0, w, h);
      return;
    case 'composite':
      return;
  }
}

/**
 * Paints a list in order. An operation aimed at a layer other than the base goes to a layer canvas
 * made by `makeLayer` on first use, only as large as that layer's box (in the base's coordinates);
 * `composite` draws that layer over the base. Returns the layers made, for the caller to give back.
 */
export function paintOperations(context: PoolContext, operations: readonly Operation[], makeLayer: ((w: number, h: number) => Lent) | null = null, options: PaintOptions = {}): Lent[] {
  const opaque = options.opaque ?? false;
  const bounds = makeLayer === null ? null : options.bounds ?? operationBounds(operations);
  const layers = new Map<Target, { lent: Lent; box: Box }>();
  const layerFor = (target: Target | undefined): PoolContext => {
    if (target === undefined || target === 'layer' || makeLayer === null) return context;
    let layer = layers.get(target);
    if (!layer) {
      const box = bounds?.get(target) ?? [0, 0, context.canvas.width, context.canvas.height];
      const lent = makeLayer(box[2] - box[0], box[3] - box[1]);
      // whole-pixel offsets, so the layer is painted exactly as it would be on a canvas of the base's size
      lent.context.translate(-box[0], -box[1]);
      layer = { lent, box };
      layers.set(target, layer);
    }
    return layer.lent.context;
  };
  context.save();
  for (const op of operations) {
    if (op.kind === 'composite') {
      const layer = layers.get(op.target);
      if (layer) {
        const [x0, y0] = layer.box;
        context.globalCompositeOperation = 'source-over';
        for (const [a, b, c, d] of options.pieces?.get(op.target) ?? [layer.box]) context.drawImage(layer.lent.canvas, a - x0, b - y0, c - a, d - b, a, b, c - a, d - b);
      }
      continue;
    }
    paintOne(layerFor(op.target), op, opaque);
  }
  context.restore();
  return [...layers.values()].map(({ lent }) => lent);
}

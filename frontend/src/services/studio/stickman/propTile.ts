// Draws one prop or mark drawing at a base point: its knockout in the local paper, its tinted fill and
// its ink, painted at twice the size (by the raster kernel at the tile's size, each pixel the area the
// doubled shapes cover of its 2 × 2 block; else on a canvas and halved), kept in a pooled tile and set down.
import { pyRound } from '../../../model/py';
import type { IconDrawing } from '../../../model/studio/stickman/iconProps';
import type { Rgb } from '../../../model/studio/stickman/looks';
import type { Point } from '../../../model/studio/stickman/operations';
import { type CanvasPool, type PoolCanvas, type PoolContext, type ScratchCanvases, settle } from '../../render/canvasPool';
import { type Contour, ellipseContour, figureRaster, flat, ring, stroke } from './figureRaster';
import { letGo } from './figureTile';

export interface PropLook {
  base: readonly [number, number];
  height: number;
  colour: Rgb;
  /** Stroke width in pixels; 2 % of the height when not given. */
  strokePx?: number;
  mirror?: boolean;
  fill?: Rgb | null;
  knockout?: Rgb | null;
  opacity?: number;
  strokeScale?: number;
}

const css = (c: Rgb) => `rgb(${c[0]},${c[1]},${c[2]})`;

/** A prop's fill: 0.26 of its colour over 0.74 of the paper, each channel rounded half to even. */
export const propFill = (colour: Rgb, paper: Rgb): Rgb => colour.map((c, i) => pyRound(0.26 * c + 0.74 * paper[i])) as Rgb;

const isClosed = (s: readonly [number, number][]) =>
  s.length >= 4 && Math.abs(s[0][0] - s[s.length - 1][0]) <= 0.001 && Math.abs(s[0][1] - s[s.length - 1][1]) <= 0.001;

/** A painted prop; its top left lies (left, top) from the whole pixel its base point falls in. One painted ahead holds a bitmap. */
export interface PropTile {
  canvas: PoolCanvas | ImageBitmap;
  left: number;
  top: number;
  w: number;
  h: number;
}

/** The most prop tiles a scene keeps; past it they all go back to the pool. */
export const PROP_TILES = 48;

/** Where prop tiles painted ahead of their frames are taken from. */
export interface PropsAhead {
  takeProp(key: string): PropTile | undefined;
}

/**
 * Painted props kept by everything that changes their look, so still props are painted once and a
 * prop that only moves is set down again; the doubled canvases they are painted on are `scratch`.
 */
export class PropTiles {
  private readonly tiles = new Map<string, PropTile>();
  constructor(private readonly pool: CanvasPool, readonly scratch: ScratchCanvases | null = null, readonly ahead: PropsAhead | null = null) {}

  get(key: string): PropTile | undefined {
    return this.tiles.get(key);
  }

  keep(key: string, tile: PropTile): void {
    if (this.tiles.size >= PROP_TILES) this.clear();
    this.tiles.set(key, tile);
  }

  clear(): void {
    for (const tile of this.tiles.values()) letGo(this.pool)(tile);
    this.tiles.clear();
  }
}

/** Base points are taken to a quarter pixel, so that a prop moved by whole pixels keeps its tile. */
const QUARTER = 4;

const lookKey = (look: PropLook, fx: number, fy: number) =>
  [fx, fy, look.height.toFixed(3), look.colour, look.strokePx ?? '', look.mirror ?? false, look.fill ?? '', look.knockout ?? '', look.strokeScale ?? 1].join('|');

/**
 * Where a look is set down: its tile's key, the whole pixel its base (to a quarter pixel) falls in, the base's
 * place within that pixel and its alpha; null for a prop under half a pixel high or almost transparent.
 */
export function propPlace(name: string, look: PropLook) {
  const opacity = Math.min(1, Math.max(0, look.opacity ?? 1));
  const alpha = pyRound(255 * opacity);
  if (look.height < 0.5 || alpha <= 2) return null;
  const [qx, qy] = [Math.round(look.base[0] * QUARTER) / QUARTER, Math.round(look.base[1] * QUARTER) / QUARTER];
  const [ix, iy] = [Math.floor(qx), Math.floor(qy)];
  return { key: `${name}|${lookKey(look, qx - ix, qy - iy)}`, ix, iy, fx: qx - ix, fy: qy - iy, alpha };
}

/** Paints a drawing, through the tiles when given; nothing for a prop under half a pixel high or almost transparent. */
export function drawProp(g: PoolContext, drawing: IconDrawing, look: PropLook, pool: CanvasPool, tiles: PropTiles | null = null, name = ''): void {
  const place = propPlace(name, look);
  if (place === null) return;
  const { key, ix, iy, alpha } = place;
  let kept = tiles?.get(key);
  if (kept === undefined && tiles !== null) {
    kept = tiles.ahead?.takeProp(key);
    if (kept !== undefined) tiles.keep(key, kept);
  }
  if (kept !== undefined) {
    blit(g, kept, ix, iy, alpha);
    return;
  }
  const painted = paintPropTile(drawing, look, place.fx, place.fy, pool, tiles?.scratch ?? null);
  blit(g, painted, ix, iy, alpha);
  if (tiles !== null) tiles.keep(key, painted);
  else pool.give(painted.canvas as PoolCanvas);
}

/** A look's tile, its base (fx, fy) within its whole pixel: painted by the raster kernel, else on a doubled canvas and halved. */
export function paintPropTile(drawing: IconDrawing, look: PropLook, bx: number, by: number, pool: CanvasPool, scratch: ScratchCanvases | null): PropTile {
  const h = look.height;
  const a = h * drawing.aspect;
  const s = Math.max(1, (look.strokePx ?? 0.02 * h) * drawing.weight * (look.strokeScale ?? 1));
  const u = 2 * s + 2;
  const left = Math.floor(bx - 0.8 * a - u);
  const top = Math.floor(by - 1.15 * h - u);
  const w = Math.ceil(bx + 0.8 * a + u) - left;
  const th = Math.ceil(by + 0.25 * h + u) - top;
  const side = look.mirror ? -1 : 1;
  const X = (x: number) => 2 * (bx + side * x * a - left);
  const Y = (y: number) => 2 * (by - y * h - top);
  const raster = figureRaster().paintShapes(propShapes(drawing, look, X, Y, a, h, 2 * s), w, th);
  if (raster !== null) {
    const reduced = pool.take(w, th);
    reduced.context.putImageData(new ImageData(raster.data, w, th), 0, 0);
    return { canvas: reduced.canvas, left, top, w, h: th };
  }
  const tile = scratch ? scratch.take(2 * w, 2 * th) : pool.take(2 * w, 2 * th);
  const t = tile.context;
  const path = (points: readonly [number, number][], close: boolean) => {
    t.beginPath();
    points.forEach(([x, y], i) => (i === 0 ? t.moveTo(X(x), Y(y)) : t.lineTo(X(x), Y(y))));
    if (close) t.closePath();
  };
  const round = (x: number, y: number, r: number) => {
    t.beginPath();
    t.arc(X(x), Y(y), 2 * r * h, 0, 2 * Math.PI);
  };
  const oval = (x: number, y: number, rx: number, ry: number) => {
    t.beginPath();
    t.ellipse(X(x), Y(y), 2 * rx * a, 2 * ry * h, 0, 0, 2 * Math.PI);
  };
  /** Traces every shape of a kind and paints it as asked. */
  const each = (kind: 'fills' | 'strokes' | 'closed' | 'circles' | 'ellipses', fill: boolean, stroke: boolean) => {
    const paint = () => {
      if (fill) t.fill();
      if (stroke) t.stroke();
    };
    if (kind === 'fills') for (const f of drawing.fills) { path(f, true); paint(); }
    if (kind === 'strokes') for (const st of drawing.strokes) { path(st, false); paint(); }
    if (kind === 'closed') for (const st of drawing.strokes) if (isClosed(st)) { path(st, true); paint(); }
    if (kind === 'circles') for (const [x, y, r] of drawing.circles) { round(x, y, r); paint(); }
    if (kind === 'ellipses') for (const [x, y, rx, ry] of drawing.ellipses) { oval(x, y, rx, ry); paint(); }
  };
  t.lineJoin = 'round';
  t.lineCap = 'round';
  if (look.knockout) {
    t.strokeStyle = t.fillStyle = css(look.knockout);
    t.lineWidth = 2 * 2.2 * s;
    each('fills', true, true);
    each('strokes', false, true);
    each('circles', true, true);
    each('ellipses', true, true);
  }
  if (look.fill) {
    t.fillStyle = css(look.fill);
    each('closed', true, false);
    each('circles', true, false);
    each('ellipses', true, false);
  }
  t.strokeStyle = t.fillStyle = css(look.colour);
  t.lineWidth = 2 * s;
  each('fills', true, false);
  each('strokes', false, true);
  each('circles', false, true);
  each('ellipses', false, true);
  // Reduced once to its size, so that a kept tile is set down without resampling: an exact halving,
  // where bilinear smoothing averages each 2 × 2 block.
  const reduced = pool.take(w, th);
  reduced.context.imageSmoothingEnabled = true;
  reduced.context.imageSmoothingQuality = 'low';
  reduced.context.drawImage(tile.canvas, 0, 0, 2 * w, 2 * th, 0, 0, w, th);
  settle(reduced.context);
  if (scratch) scratch.give(tile);
  else pool.give(tile.canvas);
  return { canvas: reduced.canvas, left, top, w, h: th };
}

/**
 * The passes of a drawing as the raster kernel's shapes, in doubled pixels through X and Y: the knockout (every
 * shape filled and stroked 2.2 times as wide), the fill (closed strokes, circles, ellipses) and the ink (fills,
 * strokes with round joins and ends, circles and ellipses outlined); `ink` is the doubled stroke width.
 */
function propShapes(drawing: IconDrawing, look: PropLook, X: (x: number) => number, Y: (y: number) => number, a: number, h: number, ink: number) {
  const shapes: { colour: Rgb; contours: Contour[] }[] = [];
  const points = (list: readonly [number, number][]): Point[] => list.map(([x, y]) => [X(x), Y(y)]);
  const circle = ([x, y, r]: readonly number[]) => [X(x), Y(y), 2 * r * h, 2 * r * h] as const;
  const oval = ([x, y, rx, ry]: readonly number[]) => [X(x), Y(y), 2 * rx * a, 2 * ry * h] as const;
  const add = (colour: Rgb, contours: Contour[]) => {
    if (contours.length > 0) shapes.push({ colour, contours });
  };
  if (look.knockout) {
    const width = 2.2 * ink;
    for (const f of drawing.fills) {
      add(look.knockout, [flat(points(f))]);
      add(look.knockout, stroke(points(f), width, true, 'round', false));
    }
    for (const st of drawing.strokes) add(look.knockout, stroke(points(st), width, false, 'round', true));
    for (const [cx, cy, rx, ry] of [...drawing.circles.map(circle), ...drawing.ellipses.map(oval)]) {
      add(look.knockout, [ellipseContour(cx, cy, rx, ry)]);
      add(look.knockout, ring(cx, cy, rx, ry, width));
    }
  }
  if (look.fill) {
    for (const st of drawing.strokes) if (isClosed(st)) add(look.fill, [flat(points(st))]);
    for (const [cx, cy, rx, ry] of [...drawing.circles.map(circle), ...drawing.ellipses.map(oval)]) add(look.fill, [ellipseContour(cx, cy, rx, ry)]);
  }
  for (const f of drawing.fills) add(look.colour, [flat(points(f))]);
  for (const st of drawing.strokes) add(look.colour, stroke(points(st), ink, false, 'round', true));
  for (const [cx, cy, rx, ry] of [...drawing.circles.map(circle), ...drawing.ellipses.map(oval)]) add(look.colour, ring(cx, cy, rx, ry, ink));
  return shapes;
}

function blit(g: PoolContext, tile: PropTile, x: number, y: number, alpha: number): void {
  g.save();
  g.globalAlpha = alpha / 255;
  g.drawImage(tile.canvas, 0, 0, tile.w, tile.h, x + tile.left, y + tile.top, tile.w, tile.h);
  g.restore();
}

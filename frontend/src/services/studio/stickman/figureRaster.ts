// A figure's doubled operation list painted into its tile by the WebAssembly raster kernel. Each tile
// pixel takes the exact area the doubled shapes cover of its 2 × 2 block, which is what painting the
// list at twice the size and halving it with smoothing comes to, without painting four times the
// pixels. Strokes, discs and polygons become closed contours here; the kernel covers and composites
// them. Lists with operations it does not paint are left to the canvas painter.
import type { Box, Colour, Operation, Point, Target } from '../../../model/studio/stickman/operations';
import { KernelMemory, align16 } from '../../../model/studio/whiteboard/image/wasm';
import { KERNEL_BASE64 } from './figureRasterKernel';

const LAYER_INDEX: Readonly<Record<Target, number>> = { layer: 0, behind: 1, core: 2, front: 3 };
const LAYERS = 4;
const SHAPE = 1;
const COMPOSITE = 2;
const [PAINT, ERASE, ERASE_PAINT] = [0, 1, 2];
/** How far a curve's polygon may fall inside it, in doubled pixels. */
const TOLERANCE = 0.1;
/** Doubled pixels to the tile's. */
const HALF = 0.5;
/** The canvas's default limit on a mitred corner's reach, in half widths. */
const MITRE_LIMIT = 10;

/** A closed contour's points, flat: x0, y0, x1, y1, … */
export type Contour = number[];

/** The contour with its points in the order that gives it a positive area, so that contours of one shape join. */
function positive(contour: Contour): Contour {
  return area(contour) >= 0 ? contour : reverse(contour);
}

export function ellipseContour(cx: number, cy: number, rx: number, ry: number): Contour {
  const r = Math.max(rx, ry);
  const n = r <= TOLERANCE ? 8 : Math.min(256, Math.max(8, Math.ceil(Math.PI / Math.acos(Math.max(-1, 1 - TOLERANCE / r)))));
  // corners a little outside the curve, so that the polygon covers the ellipse's area
  const grow = Math.sqrt((2 * Math.PI) / (n * Math.sin((2 * Math.PI) / n)));
  const out: Contour = [];
  for (let i = 0; i < n; i++) {
    const a = (2 * Math.PI * i) / n;
    out.push(cx + rx * grow * Math.cos(a), cy + ry * grow * Math.sin(a));
  }
  return out;
}

const disc = (x: number, y: number, r: number): Contour => ellipseContour(x, y, r, r);

/** Points on the arc of radius r about (cx, cy) from angle a0 turning by `turn` (radians), both ends left out. */
function arcPoints(out: Contour, cx: number, cy: number, r: number, a0: number, turn: number): void {
  const step = r <= TOLERANCE ? Math.PI / 4 : 2 * Math.acos(Math.max(-1, 1 - TOLERANCE / r));
  const n = Math.max(1, Math.ceil(Math.abs(turn) / step));
  for (let i = 1; i < n; i++) out.push(cx + r * Math.cos(a0 + (turn * i) / n), cy + r * Math.sin(a0 + (turn * i) / n));
}

/**
 * One side of a polyline's stroke, walked forwards: the pieces offset by `side` half widths along their normals,
 * joined on the outer side of each bend as asked and through the bend's point on the inner side (what that folds
 * over lies inside the stroke).
 */
function strokeSide(pts: readonly Point[], dirs: readonly [number, number][], hw: number, side: 1 | -1, closed: boolean, join: 'round' | 'mitre'): Contour {
  const out: Contour = [];
  const m = dirs.length;
  for (let i = 0; i < m; i++) {
    const [a, b] = [pts[i], pts[(i + 1) % pts.length]];
    const [nx, ny] = [-dirs[i][1] * hw * side, dirs[i][0] * hw * side];
    out.push(a[0] + nx, a[1] + ny, b[0] + nx, b[1] + ny);
    if (!closed && i === m - 1) break;
    const next = dirs[(i + 1) % m];
    const [mx, my] = [-next[1] * hw * side, next[0] * hw * side];
    const cross = dirs[i][0] * next[1] - dirs[i][1] * next[0];
    if (Math.abs(cross) < 1e-9 && dirs[i][0] * next[0] + dirs[i][1] * next[1] > 0) continue;
    // the outer side is the one the next piece turns away from
    const outer = nx * next[0] + ny * next[1] < 0;
    if (!outer) out.push(b[0], b[1]);
    else if (join === 'round') arcPoints(out, b[0], b[1], hw, Math.atan2(ny, nx), Math.atan2(cross, dirs[i][0] * next[0] + dirs[i][1] * next[1]));
    else {
      const [sx, sy] = [nx + mx, ny + my];
      const sum2 = sx * sx + sy * sy;
      // within the canvas's limit the corner is the offset lines' meeting point, else bevelled
      if (sum2 > 1e-12 && (2 * hw) / Math.sqrt(sum2) <= MITRE_LIMIT) out.push(b[0] + (2 * hw * hw * sx) / sum2, b[1] + (2 * hw * hw * sy) / sum2);
    }
    out.push(b[0] + mx, b[1] + my);
  }
  return out;
}

/**
 * A polyline's stroke as closed contours: an open line one outline with its ends (butt or round), a closed one its
 * outer and inner rings wound opposite ways. One outline rather than pieces: pieces sharing an edge would count
 * its smoothed pixels twice.
 */
export function stroke(points: readonly Point[], width: number, closed: boolean, join: 'round' | 'mitre', roundEnds: boolean): Contour[] {
  const hw = width / 2;
  const pts: Point[] = [];
  for (const p of points) if (pts.length === 0 || p[0] !== pts.at(-1)![0] || p[1] !== pts.at(-1)![1]) pts.push(p);
  if (closed && pts.length > 1 && pts[0][0] === pts.at(-1)![0] && pts[0][1] === pts.at(-1)![1]) pts.pop();
  if (pts.length === 0 || hw <= 0) return [];
  if (pts.length === 1) return roundEnds ? [disc(pts[0][0], pts[0][1], hw)] : [];
  // a closed path of two points is its line there and back
  if (closed && pts.length === 2) return stroke(pts, width, false, join, false);
  const pieces = closed ? pts.length : pts.length - 1;
  const dirs: [number, number][] = [];
  for (let i = 0; i < pieces; i++) {
    const [a, b] = [pts[i], pts[(i + 1) % pts.length]];
    const len = Math.hypot(b[0] - a[0], b[1] - a[1]);
    dirs.push([(b[0] - a[0]) / len, (b[1] - a[1]) / len]);
  }
  const left = strokeSide(pts, dirs, hw, 1, closed, join);
  const right = strokeSide(pts, dirs, hw, -1, closed, join);
  const reversed = reverse(right);
  if (closed) {
    // the larger ring wound positive, the other negative: between them the winding is one, inside the inner none
    const [outer, inner] = Math.abs(area(left)) >= Math.abs(area(right)) ? [left, right] : [right, left];
    return [positive(outer), reverse(positive(inner))];
  }
  const outline = [...left];
  const [end, start] = [pts.at(-1)!, pts[0]];
  const [de, ds] = [dirs.at(-1)!, dirs[0]];
  if (roundEnds) arcPoints(outline, end[0], end[1], hw, Math.atan2(de[0], -de[1]), -Math.PI);
  outline.push(...reversed);
  if (roundEnds) arcPoints(outline, start[0], start[1], hw, Math.atan2(-ds[0], ds[1]), -Math.PI);
  return [positive(outline)];
}

function area(contour: Contour): number {
  let sum = 0;
  for (let i = 0, n = contour.length; i < n; i += 2) {
    const j = (i + 2) % n;
    sum += contour[i] * contour[j + 1] - contour[j] * contour[i + 1];
  }
  return sum / 2;
}

function reverse(contour: Contour): Contour {
  const out: Contour = [];
  for (let i = contour.length - 2; i >= 0; i -= 2) out.push(contour[i], contour[i + 1]);
  return out;
}

/** The ring a stroke of the width centred on an ellipse paints. */
export function ring(cx: number, cy: number, rx: number, ry: number, width: number): Contour[] {
  const [ix, iy] = [rx - width / 2, ry - width / 2];
  const outer = positive(ellipseContour(cx, cy, rx + width / 2, ry + width / 2));
  return ix > 0 && iy > 0 ? [outer, reverse(positive(ellipseContour(cx, cy, ix, iy)))] : [outer];
}

/** A point list as a contour. */
export const flat = (points: readonly Point[]): Contour => points.flatMap(([x, y]) => [x, y]);

class Commands {
  readonly list: number[] = [];
  constructor(private readonly ox: number, private readonly oy: number) {}

  shape(target: Target | undefined, colour: Colour, contours: Contour[]): void {
    if (contours.length === 0) return;
    const alpha = colour.length > 3 ? colour[3] : 255;
    const mode = alpha >= 255 ? PAINT : alpha <= 0 ? ERASE : ERASE_PAINT;
    this.list.push(SHAPE, LAYER_INDEX[target ?? 'layer'], mode, colour[0], colour[1], colour[2], Math.min(255, Math.max(0, alpha)), contours.length);
    for (const contour of contours) {
      this.list.push(contour.length / 2);
      for (let i = 0; i < contour.length; i += 2) this.list.push((contour[i] - this.ox) * HALF, (contour[i + 1] - this.oy) * HALF);
    }
  }

  composite(target: Target): void {
    this.list.push(COMPOSITE, LAYER_INDEX[target]);
  }
}

/** The commands for a list, or null when it holds an operation the kernel does not paint. */
function commands(operations: readonly Operation[], ox: number, oy: number): number[] | null {
  const out = new Commands(ox, oy);
  for (const op of operations) {
    switch (op.kind) {
      case 'segments': {
        // each joint's round end once: two equal discs would count its smoothed edge twice
        const ends = new Map<string, Point>();
        for (const segment of op.segments) for (const p of segment) ends.set(`${p[0]},${p[1]}`, p);
        const pieces = op.segments.flatMap(([a, b]) => stroke([a, b], op.width, false, 'round', false));
        out.shape(op.target, op.colour, [...pieces, ...[...ends.values()].map(([x, y]) => disc(x, y, op.width / 2))]);
        break;
      }
      case 'line':
        out.shape(op.target, op.colour, stroke(op.points, op.width, false, op.joint === 'curve' ? 'round' : 'mitre', op.ends === 'round'));
        break;
      case 'polygon':
        if (op.fill) out.shape(op.target, op.fill, [flat(op.points)]);
        if (op.outline && op.width > 0) out.shape(op.target, op.outline, stroke(op.points, op.width, true, 'mitre', false));
        break;
      case 'ellipse': {
        const [x0, y0, x1, y1] = op.box;
        const [cx, cy, rx, ry] = [(x0 + x1) / 2, (y0 + y1) / 2, Math.max(0, (x1 - x0) / 2), Math.max(0, (y1 - y0) / 2)];
        if (op.fill) out.shape(op.target, op.fill, [ellipseContour(cx, cy, rx, ry)]);
        if (op.outline && op.width > 0) {
          // the outline is stroked inside the box: the ring between the box's ellipse and one a width smaller
          const [ix, iy] = [rx - op.width, ry - op.width];
          const outer = positive(ellipseContour(cx, cy, rx, ry));
          out.shape(op.target, op.outline, ix > 0 && iy > 0 ? [outer, reverse(positive(ellipseContour(cx, cy, ix, iy)))] : [outer]);
        }
        break;
      }
      case 'composite':
        out.composite(op.target);
        break;
      default:
        return null;
    }
  }
  out.list.push(0);
  return out.list;
}

export interface RasterTile {
  /** The part's pixels at the tile's size, straight alpha (w × h × 4), valid until the next paint. */
  readonly data: Uint8ClampedArray<ArrayBuffer>;
  readonly w: number;
  readonly h: number;
  /** Boxes in the part, bands of rows each as wide as its ink, that hold every pixel painted. */
  readonly pieces: Box[];
}

/** Rows of a band of the painted part. */
const BAND = 48;

/** The bands of rows with ink, each from its leftmost to its rightmost painted pixel. */
function inkBands(spans: Int32Array, h: number): Box[] {
  const out: Box[] = [];
  for (let y0 = 0; y0 < h; y0 += BAND) {
    const y1 = Math.min(h, y0 + BAND);
    let [lo, hi] = [Infinity, -Infinity];
    for (let y = y0; y < y1; y++) {
      if (spans[2 * y + 1] < spans[2 * y]) continue;
      lo = Math.min(lo, spans[2 * y]);
      hi = Math.max(hi, spans[2 * y + 1]);
    }
    if (hi >= lo) out.push([lo, y0, hi + 1, y1]);
  }
  return out;
}

/** The kernel and its memory; the layers and the coverage rows below `clean` are kept zero between paints. */
export class FigureRaster {
  private readonly kernel = new KernelMemory(KERNEL_BASE64, 16, 16384);
  private clean: number;

  constructor() {
    this.clean = this.kernel.base;
  }

  /**
   * The list's pixels over the doubled tile's `part` (even edges) at half its size, or null when the list
   * holds an operation the kernel does not paint or its memory cannot grow that far.
   */
  paint(operations: readonly Operation[], part: Box): RasterTile | null {
    const [x0, y0, x1, y1] = part;
    const list = commands(operations, x0, y0);
    return list === null ? null : this.run(list, (x1 - x0) / 2, (y1 - y0) / 2);
  }

  /** Opaque shapes of doubled contours painted in turn over a doubled tile of 2w × 2h, at half its size. */
  paintShapes(shapes: readonly { colour: Colour; contours: Contour[] }[], w: number, h: number): RasterTile | null {
    const out = new Commands(0, 0);
    for (const { colour, contours } of shapes) out.shape('layer', colour, contours);
    out.list.push(0);
    return this.run(out.list, w, h);
  }

  private run(list: number[], w: number, h: number): RasterTile | null {
    if (!(Number.isInteger(w) && Number.isInteger(h) && w > 0 && h > 0)) return null;
    const pixelsAt = this.kernel.base;
    const accAt = align16(pixelsAt + LAYERS * w * h * 4);
    const zeroEnd = align16(accAt + (w + 2) * h * 4);
    const spansAt = zeroEnd;
    const outAt = align16(spansAt + (LAYERS + 1) * h * 8);
    const commandsAt = align16(outAt + w * h * 4);
    const memory = this.kernel.bytes(commandsAt + list.length * 4);
    if (memory === null) return null;
    if (zeroEnd > this.clean) memory.fill(0, this.clean, zeroEnd);
    this.clean = zeroEnd;
    new Float32Array(memory.buffer, commandsAt, list.length).set(list);
    (this.kernel.exports.raster_run as (...args: number[]) => void)(commandsAt, w, h, pixelsAt, accAt, spansAt, outAt);
    const pieces = inkBands(new Int32Array(memory.buffer, spansAt, 2 * h), h);
    return { data: new Uint8ClampedArray(memory.buffer as ArrayBuffer, outAt, w * h * 4), w, h, pieces };
  }
}

let shared: FigureRaster | null = null;
/** One raster kernel per thread: a tile is painted synchronously, so every scene shares it. */
export const figureRaster = (): FigureRaster => (shared ??= new FigureRaster());

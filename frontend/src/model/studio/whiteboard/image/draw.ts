// Lines, polylines, filled polygons and filled circles on gray images, pixel for pixel as OpenCV 4 draws
// them with 8-connected lines and whole-pixel coordinates. Thick lines and convex fills work in 16.16
// fixed point; shifts of negative values are floor divisions.
import { type GrayImage, type Point, roundHalfEven } from './gray';

const XY_ONE = 65536;
const HALF = XY_ONE >> 1;

// Floor division by 2^16: exact on doubles, where coordinates in fixed point may pass 32 bits.
const shr = (v: number): number => Math.floor(v / XY_ONE);
const idiv = (a: number, b: number): number => Math.trunc(a / b);

// Coordinates are whole pixels kept within ±2^22, so fixed-point sums stay exact and no walk runs away.
const COORD_LIMIT = 1 << 22;
const whole = (v: number): number => (Number.isFinite(v) ? Math.max(-COORD_LIMIT, Math.min(COORD_LIMIT, Math.round(v))) : 0);
const wholePoint = (p: Point): Point => [whole(p[0]), whole(p[1])];

/** Clips the segment to a width × height area in place; false when nothing of it is inside. */
export function clipLine(width: number, height: number, p1: [number, number], p2: [number, number]): boolean {
  if (width <= 0 || height <= 0) return false;
  const right = width - 1;
  const bottom = height - 1;
  let [x1, y1] = p1;
  let [x2, y2] = p2;
  let c1 = (x1 < 0 ? 1 : 0) + (x1 > right ? 2 : 0) + (y1 < 0 ? 4 : 0) + (y1 > bottom ? 8 : 0);
  let c2 = (x2 < 0 ? 1 : 0) + (x2 > right ? 2 : 0) + (y2 < 0 ? 4 : 0) + (y2 > bottom ? 8 : 0);
  if ((c1 & c2) === 0 && (c1 | c2) !== 0) {
    if (c1 & 12) {
      const a = c1 < 8 ? 0 : bottom;
      x1 += Math.trunc(((a - y1) * (x2 - x1)) / (y2 - y1));
      y1 = a;
      c1 = (x1 < 0 ? 1 : 0) + (x1 > right ? 2 : 0);
    }
    if (c2 & 12) {
      const a = c2 < 8 ? 0 : bottom;
      x2 += Math.trunc(((a - y2) * (x2 - x1)) / (y2 - y1));
      y2 = a;
      c2 = (x2 < 0 ? 1 : 0) + (x2 > right ? 2 : 0);
    }
    if ((c1 & c2) === 0 && (c1 | c2) !== 0) {
      if (c1) {
        const a = c1 === 1 ? 0 : right;
        y1 += Math.trunc(((a - x1) * (y2 - y1)) / (x2 - x1));
        x1 = a;
        c1 = 0;
      }
      if (c2) {
        const a = c2 === 1 ? 0 : right;
        y2 += Math.trunc(((a - x2) * (y2 - y1)) / (x2 - x1));
        x2 = a;
        c2 = 0;
      }
    }
  }
  p1[0] = x1;
  p1[1] = y1;
  p2[0] = x2;
  p2[1] = y2;
  return (c1 | c2) === 0;
}

// Short spans are written in a loop: a call of fill costs more than the few pixels of a thick line's row.
function hline(img: GrayImage, y: number, x1: number, x2: number, value: number): void {
  if (x2 < x1) return;
  const data = img.data;
  const from = y * img.width + x1;
  const to = y * img.width + x2 + 1;
  if (to - from > 32) data.fill(value, from, to);
  else for (let i = from; i < to; i++) data[i] = value;
}

/** The 1-pixel, 8-connected line, drawn from its left end. */
function line1(img: GrayImage, a: Point, b: Point, value: number): void {
  const { width, height } = img;
  const p1: [number, number] = [a[0], a[1]];
  const p2: [number, number] = [b[0], b[1]];
  const outside = (p: [number, number]) => p[0] < 0 || p[0] >= width || p[1] < 0 || p[1] >= height;
  if ((outside(p1) || outside(p2)) && !clipLine(width, height, p1, p2)) return;
  let dx = p2[0] - p1[0];
  let dy = p2[1] - p1[1];
  let [x, y] = p1;
  if (dx < 0) {
    dx = -dx;
    dy = -dy;
    [x, y] = p2;
  }
  let sy = 1;
  if (dy < 0) {
    dy = -dy;
    sy = -1;
  }
  const vert = dy > dx;
  const major = vert ? dy : dx;
  const minor = vert ? dx : dy;
  let err = major - 2 * minor;
  const data = img.data;
  for (let i = 0; i <= major; i++) {
    data[y * width + x] = value;
    const neg = err < 0;
    err += -2 * minor + (neg ? 2 * major : 0);
    if (vert) {
      y += sy;
      if (neg) x += 1;
    } else {
      x += 1;
      if (neg) y += sy;
    }
  }
}

/** The fixed-point line of a convex fill's outline (16 fractional bits). */
function line2(img: GrayImage, a: [number, number], b: [number, number], value: number): void {
  const { width, height, data } = img;
  const p1: [number, number] = [a[0], a[1]];
  const p2: [number, number] = [b[0], b[1]];
  if (!clipLine(width * XY_ONE, height * XY_ONE, p1, p2)) return;
  let dx = p2[0] - p1[0];
  let dy = p2[1] - p1[1];
  const ax = Math.abs(dx);
  const ay = Math.abs(dy);
  let xStep: number;
  let yStep: number;
  let ecount: number;
  const swap = () => {
    const t = [p1[0], p1[1]];
    p1[0] = p2[0];
    p1[1] = p2[1];
    p2[0] = t[0];
    p2[1] = t[1];
  };
  if (ax > ay) {
    if (dx < 0) {
      dy = -dy;
      swap();
    }
    xStep = XY_ONE;
    yStep = idiv(dy * XY_ONE, ax % 2 === 0 ? ax + 1 : ax);
    ecount = shr(p2[0] - p1[0]);
  } else {
    if (dy < 0) {
      dx = -dx;
      swap();
    }
    xStep = idiv(dx * XY_ONE, ay % 2 === 0 ? ay + 1 : ay);
    yStep = XY_ONE;
    ecount = shr(p2[1] - p1[1]);
  }
  let x1 = p1[0] + HALF;
  let y1 = p1[1] + HALF;
  const put = (x: number, y: number) => {
    if (x >= 0 && x < width && y >= 0 && y < height) data[y * width + x] = value;
  };
  put(shr(p2[0] + HALF), shr(p2[1] + HALF));
  if (ax > ay) {
    x1 = shr(x1);
    for (; ecount >= 0; ecount--) {
      put(x1, shr(y1));
      x1++;
      y1 += yStep;
    }
  } else {
    y1 = shr(y1);
    for (; ecount >= 0; ecount--) {
      put(shr(x1), y1);
      x1 += xStep;
      y1++;
    }
  }
}

/** Fills a convex polygon given in 16.16 fixed point. */
function fillConvex(img: GrayImage, v: [number, number][], value: number): void {
  const { width, height } = img;
  const npts = v.length;
  let imin = 0;
  let xmin = v[0][0];
  let xmax = xmin;
  let ymin = v[0][1];
  let ymax = ymin;
  let p0 = v[npts - 1];
  for (let i = 0; i < npts; i++) {
    const p = v[i];
    if (p[1] < ymin) {
      ymin = p[1];
      imin = i;
    }
    ymax = Math.max(ymax, p[1]);
    xmax = Math.max(xmax, p[0]);
    xmin = Math.min(xmin, p[0]);
    line2(img, p0, p, value);
    p0 = p;
  }
  xmin = shr(xmin + HALF);
  xmax = shr(xmax + HALF);
  ymin = shr(ymin + HALF);
  ymax = shr(ymax + HALF);
  if (npts < 3 || xmax < 0 || ymax < 0 || xmin >= width || ymin >= height) return;
  ymax = Math.min(ymax, height - 1);
  // The two edges walking down from the top vertex, one each way round.
  let idxA = imin;
  let idxB = imin;
  let xA = -XY_ONE;
  let xB = -XY_ONE;
  let dxA = 0;
  let dxB = 0;
  let yeA = ymin;
  let yeB = ymin;
  let edges = npts;
  let y = ymin;
  do {
    if (y >= yeA) {
      let idx0 = idxA;
      let idx = idx0 + 1;
      if (idx >= npts) idx -= npts;
      for (; edges-- > 0; ) {
        const ty = shr(v[idx][1] + HALF);
        if (ty > y) {
          yeA = ty;
          dxA = idiv((v[idx][0] - v[idx0][0]) * 2 + (ty - y), 2 * (ty - y));
          xA = v[idx0][0];
          idxA = idx;
          break;
        }
        idx0 = idx;
        idx += 1;
        if (idx >= npts) idx -= npts;
      }
    }
    if (y >= yeB) {
      let idx0 = idxB;
      let idx = idx0 + npts - 1;
      if (idx >= npts) idx -= npts;
      for (; edges-- > 0; ) {
        const ty = shr(v[idx][1] + HALF);
        if (ty > y) {
          yeB = ty;
          dxB = idiv((v[idx][0] - v[idx0][0]) * 2 + (ty - y), 2 * (ty - y));
          xB = v[idx0][0];
          idxB = idx;
          break;
        }
        idx0 = idx;
        idx += npts - 1;
        if (idx >= npts) idx -= npts;
      }
    }
    if (edges < 0) break;
    if (y >= 0) {
      let xx1 = shr((xA > xB ? xB : xA) + HALF);
      let xx2 = shr((xA > xB ? xA : xB) + HALF);
      if (xx2 >= 0 && xx1 < width) {
        if (xx1 < 0) xx1 = 0;
        if (xx2 >= width) xx2 = width - 1;
        hline(img, y, xx1, xx2, value);
      }
    }
    xA += dxA;
    xB += dxB;
  } while (++y <= ymax);
}

/** A filled circle by the midpoint walk, clipped to the image. */
export function fillCircle(img: GrayImage, centre: Point, radius: number, value: number): void {
  const { width, height } = img;
  const [cx, cy] = wholePoint(centre);
  const r = whole(radius);
  if (r < 0 || width === 0 || height === 0) return;
  if (r > width + height + Math.abs(cx) + Math.abs(cy) + 2) {
    // Covers the whole image.
    img.data.fill(value & 0xff);
    return;
  }
  fillCircleSpans(img, cx, cy, r, value & 0xff);
}

function fillCircleSpans(img: GrayImage, cx: number, cy: number, radius: number, value: number): void {
  const { width, height } = img;
  let err = 0;
  let dx = radius;
  let dy = 0;
  let plus = 1;
  let minus = 2 * radius - 1;
  const span = (y: number, x1: number, x2: number) => {
    if (y < 0 || y >= height || x1 >= width || x2 < 0) return;
    hline(img, y, Math.max(x1, 0), Math.min(x2, width - 1), value);
  };
  while (dx >= dy) {
    span(cy - dy, cx - dx, cx + dx);
    span(cy + dy, cx - dx, cx + dx);
    span(cy - dx, cx - dy, cx + dy);
    span(cy + dx, cx - dy, cx + dy);
    dy++;
    err += plus;
    plus += 2;
    if (err > 0) {
      err -= minus;
      dx--;
      minus -= 2;
    }
  }
}

/** A line of the given thickness; caps: 1 round start, 2 round end. */
function thickLine(img: GrayImage, a: Point, b: Point, value: number, thickness: number, caps: number): void {
  if (thickness <= 1) {
    line1(img, a, b, value);
    return;
  }
  const p0: [number, number] = [a[0] * XY_ONE, a[1] * XY_ONE];
  const p1: [number, number] = [b[0] * XY_ONE, b[1] * XY_ONE];
  const dx = (p0[0] - p1[0]) / XY_ONE;
  const dy = (p1[1] - p0[1]) / XY_ONE;
  let r = dx * dx + dy * dy;
  const odd = thickness & 1;
  const t = thickness * (XY_ONE >> 1);
  if (Math.abs(r) > Number.EPSILON) {
    r = (t + odd * XY_ONE * 0.5) / Math.sqrt(r);
    const ox = roundHalfEven(dy * r);
    const oy = roundHalfEven(dx * r);
    fillConvex(img, [
      [p0[0] + ox, p0[1] + oy],
      [p0[0] - ox, p0[1] - oy],
      [p1[0] - ox, p1[1] - oy],
      [p1[0] + ox, p1[1] + oy],
    ], value);
  }
  const radius = shr(t + HALF);
  if (caps & 1) fillCircle(img, a, radius, value);
  if (caps & 2) fillCircle(img, b, radius, value);
}

const MAX_THICKNESS = 32767;

/** A straight line with round caps at both ends. */
export function drawLine(img: GrayImage, a: Point, b: Point, value: number, thickness = 1): void {
  const t = Math.min(MAX_THICKNESS, Math.max(1, whole(thickness)));
  thickLine(img, wholePoint(a), wholePoint(b), value & 0xff, t, 3);
}

/** Joined segments; a closed one starts from its last point, and only an open one's start is capped. */
export function drawPolyline(img: GrayImage, points: readonly Point[], closed: boolean, value: number, thickness = 1): void {
  const n = points.length;
  if (n === 0) return;
  const t = Math.min(MAX_THICKNESS, Math.max(1, whole(thickness)));
  let p0 = wholePoint(points[closed ? n - 1 : 0]);
  let caps = closed ? 2 : 3;
  for (let i = closed ? 0 : 1; i < n; i++) {
    const p = wholePoint(points[i]);
    thickLine(img, p0, p, value & 0xff, t, caps);
    p0 = p;
    caps = 2;
  }
}

interface Edge {
  y0: number;
  y1: number;
  x: number;
  dx: number;
}

/** Fills one polygon by edge collection (the outline drawn with the 1-pixel line). */
export function fillPolygon(img: GrayImage, points: readonly Point[], value: number): void {
  const count = points.length;
  if (count === 0) return;
  const v = points.map(wholePoint);
  const fill = value & 0xff;
  const edges: Edge[] = [];
  let pt0: [number, number] = [v[count - 1][0] * XY_ONE, v[count - 1][1]];
  for (let i = 0; i < count; i++) {
    const pt1: [number, number] = [v[i][0] * XY_ONE, v[i][1]];
    line1(img, [shr(pt0[0] + HALF), pt0[1]], [shr(pt1[0] + HALF), pt1[1]], fill);
    if (pt0[1] !== pt1[1]) {
      const dx = idiv(pt1[0] - pt0[0], pt1[1] - pt0[1]);
      if (pt0[1] < pt1[1]) edges.push({ y0: pt0[1], y1: pt1[1], x: pt0[0], dx });
      else edges.push({ y0: pt1[1], y1: pt0[1], x: pt1[0], dx });
    }
    pt0 = pt1;
  }
  fillEdges(img, edges, fill);
}

function fillEdges(img: GrayImage, edges: Edge[], value: number): void {
  const { width, height } = img;
  const total = edges.length;
  if (total < 2) return;
  let yMax = -Infinity;
  let yMin = Infinity;
  let xMax = -Infinity;
  let xMin = Infinity;
  for (const e of edges) {
    const x1 = e.x + (e.y1 - e.y0) * e.dx;
    yMin = Math.min(yMin, e.y0);
    yMax = Math.max(yMax, e.y1);
    xMin = Math.min(xMin, e.x, x1);
    xMax = Math.max(xMax, e.x, x1);
  }
  if (yMax < 0 || yMin >= height || xMax < 0 || xMin >= width * XY_ONE) return;
  edges.sort((a, b) => (a.y0 !== b.y0 ? a.y0 - b.y0 : a.x !== b.x ? a.x - b.x : a.dx - b.dx));
  yMax = Math.min(yMax, height);
  let next = 0;
  let active: Edge[] = [];
  for (let y = edges[0].y0; y < yMax; y++) {
    let kept = 0;
    for (let i = 0; i < active.length; i++) if (active[i].y1 !== y) active[kept++] = active[i];
    active.length = kept;
    // Edges starting on this row join before the first active edge that is not left of them.
    if (next < total && edges[next].y0 === y) {
      const merged: Edge[] = [];
      let a = 0;
      while (next < total && edges[next].y0 === y) {
        const e = edges[next];
        while (a < active.length && active[a].x < e.x) merged.push(active[a++]);
        merged.push(e);
        next++;
      }
      while (a < active.length) merged.push(active[a++]);
      active = merged;
    }
    for (let i = 0; i + 1 < active.length; i += 2) {
      const l = active[i];
      const r = active[i + 1];
      if (y >= 0) {
        let x1 = shr((l.x > r.x ? r.x : l.x) + XY_ONE - 1);
        let x2 = shr(l.x > r.x ? l.x : r.x);
        if (x1 < width && x2 >= 0) {
          if (x1 < 0) x1 = 0;
          if (x2 >= width) x2 = width - 1;
          hline(img, y, x1, x2, value);
        }
      }
      l.x += l.dx;
      r.x += r.dx;
    }
    // A stable bubble sort by x, as the reference keeps its active list.
    for (let end = active.length - 1; end > 0; end--) {
      let swapped = false;
      for (let i = 0; i < end; i++) {
        if (active[i].x > active[i + 1].x) {
          const t = active[i];
          active[i] = active[i + 1];
          active[i + 1] = t;
          swapped = true;
        }
      }
      if (!swapped) break;
    }
  }
}

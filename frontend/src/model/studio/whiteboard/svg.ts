// The whiteboard's own SVG reader: a small XML subset and the outline shapes (paths, rectangles, circles,
// ellipses, lines, polylines, polygons) turned into segments and then into evenly spaced polylines for the
// pen. Nothing here touches a document: drawings from the library or a planner are only read as text.

export type Pt = readonly [number, number];

export type Segment =
  | { readonly kind: 'line'; readonly p0: Pt; readonly p1: Pt }
  | { readonly kind: 'quad'; readonly p0: Pt; readonly c: Pt; readonly p1: Pt }
  | { readonly kind: 'cubic'; readonly p0: Pt; readonly c1: Pt; readonly c2: Pt; readonly p1: Pt }
  | { readonly kind: 'arc'; readonly cx: number; readonly cy: number; readonly rx: number; readonly ry: number; readonly phi: number; readonly t0: number; readonly dt: number };

export interface SvgShape {
  /** Subpaths, each a run of connected segments. */
  readonly segments: Segment[][];
  readonly weight: number;
}

export interface SvgPolyline {
  readonly points: Pt[];
  readonly weight: number;
}

const MAX_TEXT = 400_000;
const MAX_DEPTH = 64;
const MAX_SHAPES = 400;
const MAX_POLYLINES = 400;
const MAX_PATH_SEGMENTS = 20_000;

interface XmlElement {
  readonly name: string;
  readonly attrs: Map<string, string>;
  readonly children: XmlElement[];
}

class XmlFault extends Error {}

const ENTITIES: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

function decode(text: string): string {
  return text.replace(/&([^;&\s]*);/g, (_, name: string) => {
    if (Object.hasOwn(ENTITIES, name)) return ENTITIES[name];
    const num = /^#(x[0-9a-fA-F]+|[0-9]+)$/.exec(name);
    if (num) {
      const code = num[1][0] === 'x' ? parseInt(num[1].slice(1), 16) : parseInt(num[1], 10);
      if (code > 0 && code <= 0x10ffff) return String.fromCodePoint(code);
    }
    throw new XmlFault(`unknown entity ${name}`);
  });
}

const localName = (name: string): string => name.slice(name.indexOf(':') + 1);
const TAG = /<([A-Za-z_][\w:.-]*)/y;
const ATTR = /([A-Za-z_][\w:.-]*)\s*=\s*("([^"]*)"|'([^']*)')/y;

/** Parses the XML subset into its root element; `dedupe` keeps only each attribute's first occurrence. */
function parseXml(text: string, dedupe: boolean): XmlElement {
  let i = 0;
  let root: XmlElement | null = null;
  const stack: XmlElement[] = [];
  const skip = (open: string, close: string, what: string) => {
    const end = text.indexOf(close, i + open.length);
    if (end < 0) throw new XmlFault(`an unclosed ${what}`);
    i = end + close.length;
  };
  while (i < text.length) {
    const lt = text.indexOf('<', i);
    const chunk = text.slice(i, lt < 0 ? text.length : lt);
    if (chunk.trim() !== '' && stack.length === 0) throw new XmlFault('text outside the root');
    if (lt < 0) break;
    i = lt;
    if (text.startsWith('<!--', i)) skip('<!--', '-->', 'comment');
    else if (text.startsWith('<![CDATA[', i)) {
      if (stack.length === 0) throw new XmlFault('text outside the root');
      skip('<![CDATA[', ']]>', 'CDATA section');
    } else if (text.startsWith('<?', i)) skip('<?', '?>', 'processing instruction');
    else if (text.startsWith('<!', i)) skip('<!', '>', 'declaration');
    else if (text.startsWith('</', i)) {
      const end = text.indexOf('>', i);
      if (end < 0) throw new XmlFault('an unclosed tag');
      const name = localName(text.slice(i + 2, end).trim());
      const open = stack.pop();
      if (!open || open.name !== name) throw new XmlFault(`a mismatched </${name}>`);
      i = end + 1;
    } else {
      TAG.lastIndex = i;
      const m = TAG.exec(text);
      if (!m) throw new XmlFault('a malformed tag');
      let j = i + m[0].length;
      const attrs = new Map<string, string>();
      const seen = new Set<string>();
      let selfClosing = false;
      for (;;) {
        while (j < text.length && /\s/.test(text[j])) j++;
        if (j >= text.length) throw new XmlFault('an unclosed tag');
        if (text[j] === '>') {
          j++;
          break;
        }
        if (text.startsWith('/>', j)) {
          selfClosing = true;
          j += 2;
          break;
        }
        ATTR.lastIndex = j;
        const a = ATTR.exec(text);
        if (!a) throw new XmlFault('a malformed tag');
        const key = a[1].toLowerCase();
        if (seen.has(key)) {
          if (!dedupe) throw new XmlFault('a repeated attribute');
        } else {
          seen.add(key);
          attrs.set(localName(a[1]), decode(a[3] ?? a[4] ?? ''));
        }
        j += a[0].length;
      }
      const el: XmlElement = { name: localName(m[1]), attrs, children: [] };
      if (stack.length > 0) stack[stack.length - 1].children.push(el);
      else if (root) throw new XmlFault('a second root');
      else root = el;
      if (!selfClosing) stack.push(el);
      i = j;
    }
  }
  if (stack.length > 0 || !root) throw new XmlFault('an unclosed document');
  return root;
}

function readRoot(text: string): XmlElement | null {
  let source = text;
  if (!/viewBox\s*=/.test(source)) source = source.replace(/<svg\b/, '<svg viewBox="0 0 100 100"');
  try {
    return parseXml(source, false);
  } catch (e) {
    if (!(e instanceof XmlFault) || e.message !== 'a repeated attribute') return null;
  }
  try {
    return parseXml(source, true);
  } catch {
    return null;
  }
}

class ShapeFault extends Error {}

function length(value: string | undefined, fallback: number): number {
  if (value === undefined) return fallback;
  const m = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)(px)?\s*$/.exec(value);
  const n = m ? Number(m[1]) : NaN;
  if (!Number.isFinite(n)) throw new ShapeFault(`a length the whiteboard does not draw: ${value}`);
  return n;
}

function styleValue(el: XmlElement, prop: string): string | undefined {
  const style = el.attrs.get('style');
  if (style) {
    for (const decl of style.split(';')) {
      const colon = decl.indexOf(':');
      if (colon > 0 && decl.slice(0, colon).trim().toLowerCase() === prop) return decl.slice(colon + 1).trim();
    }
  }
  return el.attrs.get(prop);
}

const quarterArcs = (cx: number, cy: number, rx: number, ry: number): Segment[] =>
  [0, 1, 2, 3].map((q) => ({ kind: 'arc', cx, cy, rx, ry, phi: 0, t0: (q * Math.PI) / 2, dt: Math.PI / 2 }));

function pointsOf(value: string | undefined): Pt[] {
  const nums = (value ?? '').match(/[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/g) ?? [];
  const out: Pt[] = [];
  for (let k = 0; k + 1 < nums.length; k += 2) out.push([Number(nums[k]), Number(nums[k + 1])]);
  return out;
}

const linesThrough = (pts: Pt[], closed: boolean): Segment[] => {
  const segs: Segment[] = [];
  for (let k = 1; k < pts.length; k++) segs.push({ kind: 'line', p0: pts[k - 1], p1: pts[k] });
  if (closed && pts.length > 1) segs.push({ kind: 'line', p0: pts[pts.length - 1], p1: pts[0] });
  return segs;
};

function rectSegments(el: XmlElement): Segment[] {
  const x = length(el.attrs.get('x'), 0);
  const y = length(el.attrs.get('y'), 0);
  const w = length(el.attrs.get('width'), 1);
  const h = length(el.attrs.get('height'), 1);
  let rx = el.attrs.has('rx') ? length(el.attrs.get('rx'), 0) : NaN;
  let ry = el.attrs.has('ry') ? length(el.attrs.get('ry'), 0) : NaN;
  if (Number.isNaN(rx)) rx = ry;
  if (Number.isNaN(ry)) ry = rx;
  if (!(rx > 0) || !(ry > 0)) rx = ry = 0;
  rx = Math.min(rx, w / 2);
  ry = Math.min(ry, h / 2);
  if (rx <= 0 || ry <= 0) return linesThrough([[x, y], [x + w, y], [x + w, y + h], [x, y + h]], true);
  const arc = (cx: number, cy: number, t0: number): Segment => ({ kind: 'arc', cx, cy, rx, ry, phi: 0, t0, dt: Math.PI / 2 });
  return [
    { kind: 'line', p0: [x + rx, y], p1: [x + w - rx, y] }, arc(x + w - rx, y + ry, -Math.PI / 2),
    { kind: 'line', p0: [x + w, y + ry], p1: [x + w, y + h - ry] }, arc(x + w - rx, y + h - ry, 0),
    { kind: 'line', p0: [x + w - rx, y + h], p1: [x + rx, y + h] }, arc(x + rx, y + h - ry, Math.PI / 2),
    { kind: 'line', p0: [x, y + h - ry], p1: [x, y + ry] }, arc(x + rx, y + ry, Math.PI),
  ];
}

/** SVG path data into subpaths; a fault ends the path and keeps what came before it. */
export function pathSegments(d: string): Segment[][] {
  const tokens = d.match(/[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|[A-Za-z]|[^\s,]/g) ?? [];
  const subpaths: Segment[][] = [];
  let current: Segment[] = [];
  let k = 0;
  let cmd = '';
  let x = 0;
  let y = 0;
  let sx = 0;
  let sy = 0;
  let lastCtrl: Pt | null = null;
  let lastKind = '';
  let total = 0;
  const isNum = (t: string | undefined) => t !== undefined && /^[+-]?[\d.]/.test(t);
  const num = (): number => {
    const t = tokens[k];
    if (!isNum(t)) throw new ShapeFault('a path number is missing');
    k++;
    const n = Number(t);
    if (!Number.isFinite(n)) throw new ShapeFault('a path number is out of range');
    return n;
  };
  const flag = (): boolean => {
    const t = tokens[k];
    if (t === undefined) throw new ShapeFault('a path flag is missing');
    // Flags may run into the next number ("a 5 5 0 10 10 10").
    if (t[0] === '0' || t[0] === '1') {
      if (t.length > 1) tokens[k] = t.slice(1);
      else k++;
      return t[0] === '1';
    }
    throw new ShapeFault('a path flag is not 0 or 1');
  };
  const push = (s: Segment) => {
    if (++total > MAX_PATH_SEGMENTS) throw new ShapeFault('too many path segments');
    current.push(s);
  };
  const endSub = () => {
    if (current.length > 0) subpaths.push(current);
    current = [];
  };
  try {
    while (k < tokens.length) {
      if (!isNum(tokens[k])) cmd = tokens[k++];
      else if (cmd === '' || cmd === 'Z' || cmd === 'z') throw new ShapeFault('a number without a command');
      const rel = cmd === cmd.toLowerCase();
      const ox = rel ? x : 0;
      const oy = rel ? y : 0;
      const upper = cmd.toUpperCase();
      if (upper === 'M') {
        endSub();
        x = ox + num();
        y = oy + num();
        sx = x;
        sy = y;
        cmd = rel ? 'l' : 'L';
        lastKind = 'M';
        continue;
      }
      if (upper === 'Z') {
        if (x !== sx || y !== sy) push({ kind: 'line', p0: [x, y], p1: [sx, sy] });
        x = sx;
        y = sy;
        endSub();
        lastKind = 'Z';
        continue;
      }
      const from: Pt = [x, y];
      if (upper === 'L' || upper === 'H' || upper === 'V') {
        if (upper === 'H') x = ox + num();
        else if (upper === 'V') y = oy + num();
        else {
          x = ox + num();
          y = oy + num();
        }
        push({ kind: 'line', p0: from, p1: [x, y] });
        lastKind = 'L';
      } else if (upper === 'C' || upper === 'S') {
        const c1: Pt = upper === 'C' ? [ox + num(), oy + num()] : lastKind === 'C' && lastCtrl ? [2 * x - lastCtrl[0], 2 * y - lastCtrl[1]] : from;
        const c2: Pt = [ox + num(), oy + num()];
        x = ox + num();
        y = oy + num();
        push({ kind: 'cubic', p0: from, c1, c2, p1: [x, y] });
        lastCtrl = c2;
        lastKind = 'C';
      } else if (upper === 'Q' || upper === 'T') {
        const c: Pt = upper === 'Q' ? [ox + num(), oy + num()] : lastKind === 'Q' && lastCtrl ? [2 * x - lastCtrl[0], 2 * y - lastCtrl[1]] : from;
        x = ox + num();
        y = oy + num();
        push({ kind: 'quad', p0: from, c, p1: [x, y] });
        lastCtrl = c;
        lastKind = 'Q';
      } else if (upper === 'A') {
        const rx = num();
        const ry = num();
        const rot = num();
        const large = flag();
        const sweep = flag();
        x = ox + num();
        y = oy + num();
        const arc = endpointArc(from, [x, y], rx, ry, rot, large, sweep);
        if (arc) push(arc);
        lastKind = 'A';
      } else {
        throw new ShapeFault('an unknown path command');
      }
    }
  } catch (e) {
    if (!(e instanceof ShapeFault)) throw e;
  }
  endSub();
  return subpaths;
}

/** The SVG endpoint-to-centre conversion; nothing for a zero radius or coincident ends. */
function endpointArc(p0: Pt, p1: Pt, rxIn: number, ryIn: number, rotation: number, large: boolean, sweep: boolean): Segment | null {
  let rx = Math.abs(rxIn);
  let ry = Math.abs(ryIn);
  if (rx === 0 || ry === 0 || (p0[0] === p1[0] && p0[1] === p1[1])) return null;
  const phi = (rotation * Math.PI) / 180;
  const cos = Math.cos(phi);
  const sin = Math.sin(phi);
  const dx = (p0[0] - p1[0]) / 2;
  const dy = (p0[1] - p1[1]) / 2;
  const x1 = cos * dx + sin * dy;
  const y1 = -sin * dx + cos * dy;
  const lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    const s = Math.sqrt(lambda);
    rx *= s;
    ry *= s;
  }
  const num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  let co = den === 0 ? 0 : Math.sqrt(Math.max(0, num / den));
  if (large === sweep) co = -co;
  const cxp = (co * rx * y1) / ry;
  const cyp = (-co * ry * x1) / rx;
  const cx = cos * cxp - sin * cyp + (p0[0] + p1[0]) / 2;
  const cy = sin * cxp + cos * cyp + (p0[1] + p1[1]) / 2;
  const angle = (ux: number, uy: number, vx: number, vy: number) => Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  const t0 = angle(1, 0, (x1 - cxp) / rx, (y1 - cyp) / ry);
  let dt = angle((x1 - cxp) / rx, (y1 - cyp) / ry, (-x1 - cxp) / rx, (-y1 - cyp) / ry);
  if (!sweep && dt > 0) dt -= 2 * Math.PI;
  if (sweep && dt < 0) dt += 2 * Math.PI;
  if (![cx, cy, rx, ry, t0, dt].every(Number.isFinite)) return null;
  return { kind: 'arc', cx, cy, rx, ry, phi, t0, dt };
}

/** The point of a segment at parameter t in 0..1. */
export function segmentPoint(s: Segment, t: number): Pt {
  const u = 1 - t;
  switch (s.kind) {
    case 'line':
      return [s.p0[0] + (s.p1[0] - s.p0[0]) * t, s.p0[1] + (s.p1[1] - s.p0[1]) * t];
    case 'quad':
      return [u * u * s.p0[0] + 2 * u * t * s.c[0] + t * t * s.p1[0], u * u * s.p0[1] + 2 * u * t * s.c[1] + t * t * s.p1[1]];
    case 'cubic':
      return [
        u * u * u * s.p0[0] + 3 * u * u * t * s.c1[0] + 3 * u * t * t * s.c2[0] + t * t * t * s.p1[0],
        u * u * u * s.p0[1] + 3 * u * u * t * s.c1[1] + 3 * u * t * t * s.c2[1] + t * t * t * s.p1[1],
      ];
    case 'arc': {
      const a = s.t0 + s.dt * t;
      const ex = s.rx * Math.cos(a);
      const ey = s.ry * Math.sin(a);
      const c = Math.cos(s.phi);
      const n = Math.sin(s.phi);
      return [s.cx + c * ex - n * ey, s.cy + n * ex + c * ey];
    }
  }
}

const dist = (a: Pt, b: Pt): number => Math.hypot(b[0] - a[0], b[1] - a[1]);

function halvedLength(s: Segment, t0: number, t1: number, a: Pt, b: Pt, depth: number): number {
  const tm = (t0 + t1) / 2;
  const m = segmentPoint(s, tm);
  const chord = dist(a, b);
  const halves = dist(a, m) + dist(m, b);
  const gap = Math.abs(halves - chord);
  // A relative bound and a depth limit keep huge or wild curves from running away.
  if (depth >= 5 && (gap <= 1e-12 || gap <= 1e-9 * chord || depth >= 16)) return halves;
  return halvedLength(s, t0, tm, a, m, depth + 1) + halvedLength(s, tm, t1, m, b, depth + 1);
}

function quadLength(p0: Pt, c: Pt, p1: Pt): number {
  const ax = p0[0] - 2 * c[0] + p1[0];
  const ay = p0[1] - 2 * c[1] + p1[1];
  const bx = 2 * (c[0] - p0[0]);
  const by = 2 * (c[1] - p0[1]);
  const A = 4 * (ax * ax + ay * ay);
  const B = 4 * (ax * bx + ay * by);
  const C = bx * bx + by * by;
  if (A < 1e-12) return dist(p0, p1);
  const sabc = 2 * Math.sqrt(A + B + C);
  const a2 = Math.sqrt(A);
  const a32 = 2 * A * a2;
  const c2 = 2 * Math.sqrt(C);
  const ba = B / a2;
  const logArg = (2 * a2 + ba + sabc) / (ba + c2);
  if (!(logArg > 0) || !Number.isFinite(logArg)) return halvedLength({ kind: 'quad', p0, c, p1 }, 0, 1, p0, p1, 0);
  return (a32 * sabc + a2 * B * (sabc - c2) + (4 * C * A - B * B) * Math.log(logArg)) / (4 * a32);
}

export function segmentLength(s: Segment): number {
  switch (s.kind) {
    case 'line':
      return dist(s.p0, s.p1);
    case 'quad':
      return quadLength(s.p0, s.c, s.p1);
    case 'cubic':
      return halvedLength(s, 0, 1, s.p0, s.p1, 0);
    case 'arc':
      if (s.rx === s.ry) return s.rx * Math.abs(s.dt);
      return halvedLength(s, 0, 1, segmentPoint(s, 0), segmentPoint(s, 1), 0);
  }
}

function shapeOf(el: XmlElement): Segment[][] {
  const a = el.attrs;
  switch (el.name) {
    case 'path':
      return pathSegments(a.get('d') ?? '');
    case 'rect':
      return [rectSegments(el)];
    case 'circle': {
      const r = length(a.get('r'), 0);
      return r > 0 ? [quarterArcs(length(a.get('cx'), 0), length(a.get('cy'), 0), r, r)] : [];
    }
    case 'ellipse': {
      const rx = length(a.get('rx'), 0);
      const ry = length(a.get('ry'), 0);
      return rx > 0 && ry > 0 ? [quarterArcs(length(a.get('cx'), 0), length(a.get('cy'), 0), rx, ry)] : [];
    }
    case 'line':
      return [[{ kind: 'line', p0: [length(a.get('x1'), 0), length(a.get('y1'), 0)], p1: [length(a.get('x2'), 0), length(a.get('y2'), 0)] }]];
    case 'polyline':
      return [linesThrough(pointsOf(a.get('points')), false)];
    case 'polygon':
      return [linesThrough(pointsOf(a.get('points')), true)];
    default:
      return [];
  }
}

const SKIPPED = new Set(['defs', 'clipPath', 'mask', 'pattern', 'symbol', 'marker', 'style', 'script', 'foreignObject']);

const moved = (s: Segment, dx: number, dy: number): Segment => {
  const m = (p: Pt): Pt => [p[0] + dx, p[1] + dy];
  switch (s.kind) {
    case 'line':
      return { ...s, p0: m(s.p0), p1: m(s.p1) };
    case 'quad':
      return { ...s, p0: m(s.p0), c: m(s.c), p1: m(s.p1) };
    case 'cubic':
      return { ...s, p0: m(s.p0), c1: m(s.c1), c2: m(s.c2), p1: m(s.p1) };
    case 'arc':
      return { ...s, cx: s.cx + dx, cy: s.cy + dy };
  }
};

/** The outline shapes of an SVG text, in document order; an unreadable text gives none. */
export function readSvg(text: unknown): SvgShape[] {
  if (typeof text !== 'string' || text.length > MAX_TEXT) return [];
  const root = readRoot(text);
  if (!root || root.name !== 'svg') return [];
  const box = pointsOf(root.attrs.get('viewBox'))
    .flat()
    .filter(Number.isFinite);
  const dx = box.length >= 2 ? -box[0] : 0;
  const dy = box.length >= 2 ? -box[1] : 0;
  const shapes: SvgShape[] = [];
  const walk = (el: XmlElement, weights: (string | undefined)[], depth: number) => {
    if (shapes.length >= MAX_SHAPES || depth > MAX_DEPTH || SKIPPED.has(el.name)) return;
    const chain = [styleValue(el, 'stroke-width'), ...weights];
    if (el !== root) {
      let segments: Segment[][] = [];
      try {
        segments = shapeOf(el);
      } catch (e) {
        if (!(e instanceof ShapeFault)) throw e;
      }
      if (segments.length > 0 && segments.some((s) => s.length > 0)) {
        const declared = chain.find((v) => v !== undefined);
        const w = declared === undefined ? NaN : Number.parseFloat(declared);
        shapes.push({
          segments: segments.filter((s) => s.length > 0).map((sub) => sub.map((s) => moved(s, dx, dy))),
          weight: w >= 0.2 && w <= 2 ? w : 1,
        });
      }
    }
    for (const child of el.children) walk(child, chain, depth + 1);
  };
  walk(root, [], 0);
  return shapes;
}

const KEPT_DRAWINGS = 256;
const keptPolylines = new Map<string, readonly SvgPolyline[]>();

/** svgPolylines of a drawing's text, kept for the drawings a board repeats; shared, so never changed. */
export function drawingPolylines(text: string): readonly SvgPolyline[] {
  let lines = keptPolylines.get(text);
  if (lines === undefined) {
    if (keptPolylines.size >= KEPT_DRAWINGS) keptPolylines.clear();
    lines = svgPolylines(text);
    keptPolylines.set(text, lines);
  }
  return lines;
}

/** Every subpath of positive length as evenly spaced points (6 to 600, one every 5 units), at most 400. */
export function svgPolylines(text: unknown): SvgPolyline[] {
  const out: SvgPolyline[] = [];
  for (const shape of readSvg(text)) {
    for (const sub of shape.segments) {
      if (out.length >= MAX_POLYLINES) return out;
      const lengths = sub.map(segmentLength);
      const total = lengths.reduce((a, b) => a + b, 0);
      if (!(total > 0) || !Number.isFinite(total)) continue;
      const n = Math.trunc(Math.max(6, Math.min(600, total / 5)));
      const points: Pt[] = [];
      let seg = 0;
      let before = 0;
      for (let i = 0; i < n; i++) {
        const at = (total * i) / (n - 1);
        while (seg < sub.length - 1 && before + lengths[seg] < at) before += lengths[seg++];
        const t = lengths[seg] > 0 ? Math.min(1, Math.max(0, (at - before) / lengths[seg])) : 0;
        points.push(segmentPoint(sub[seg], t));
      }
      out.push({ points, weight: shape.weight });
    }
  }
  return out;
}

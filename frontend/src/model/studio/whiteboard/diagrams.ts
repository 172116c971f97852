// The diagram layouts: charts, mind maps, cycles, funnels, pyramids, matrices, Venn diagrams,
// equations, quizzes and tables, each drawn from its slots or, lacking them, as a hero.

import { formatValue, pieShareTexts } from './chartValues';
import {
  type BoardElement, type Frame, type SceneSlots, blockHeight, circleEl, faced, first, itemOf, lineEl, list, missing, obj,
  picEl, r4, radiusOf, rectEl, sq, squarePic, str, textEl, titleBlock, visualOf,
} from './layoutKit';

type Diagram = (f: Frame, s: SceneSlots, index: number) => (BoardElement | null)[];

const sceneVisual = (s: SceneSlots): string => visualOf(s.visual ?? s.icon ?? s.name);
const n1 = (v: number): string => String(Math.round(v * 10) / 10);

/** A filled polygon as a sketch over its box, drawn in units where the frame is 1000 tall. */
function polygonSketch(f: Frame, points: readonly [number, number][], fill: string): BoardElement {
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  const [x, y] = [Math.min(...xs), Math.min(...ys)];
  const [w, h] = [Math.max(...xs) - x, Math.max(...ys) - y];
  const vw = w * f.ratio * 1000;
  const vh = h * 1000;
  const pts = points.map(([px, py]) => `${n1(((px - x) / (w || 1)) * vw)},${n1(((py - y) / (h || 1)) * vh)}`).join(' ');
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${n1(vw)} ${n1(vh)}"><polygon points="${pts}"/></svg>`;
  return { type: 'sketch', svg, x: r4(x), y: r4(y), w: r4(Math.max(0.02, w)), h: r4(Math.max(0.02, h)), fill };
}

/** The SVG of a pie wedge from `a0` to `a1` (radians clockwise from the top), cropped to its bounds. */
export function wedgeSvg(a0: number, a1: number): { svg: string; box: [number, number, number, number] } {
  const at = (a: number): [number, number] => [500 + 480 * Math.sin(a), 500 - 480 * Math.cos(a)];
  const whole = a1 - a0 >= 2 * Math.PI - 1e-9;
  const pts: [number, number][] = whole ? [at(0), at(Math.PI / 2), at(Math.PI), at(1.5 * Math.PI)] : [[500, 500], at(a0), at(a1)];
  for (let k = Math.ceil(a0 / (Math.PI / 2)); k * (Math.PI / 2) <= a1; k++) pts.push(at(k * (Math.PI / 2)));
  const bx0 = Math.min(...pts.map((p) => p[0]));
  const by0 = Math.min(...pts.map((p) => p[1]));
  const bx1 = Math.max(...pts.map((p) => p[0]));
  const by1 = Math.max(...pts.map((p) => p[1]));
  const p = (q: [number, number]) => `${n1(q[0])} ${n1(q[1])}`;
  const path = whole
    ? `M${p(at(0))} A480 480 0 1 1 ${p(at(Math.PI))} A480 480 0 1 1 ${p(at(0))} Z`
    : `M500 500 L${p(at(a0))} A480 480 0 ${a1 - a0 > Math.PI ? 1 : 0} 1 ${p(at(a1))} Z`;
  const box: [number, number, number, number] = [bx0, by0, bx1 - bx0, by1 - by0];
  return { svg: `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${box.map(n1).join(' ')}"><path d="${path}"/></svg>`, box };
}

const chart: Diagram = (f, s) => {
  const unit = str(s.unit);
  const data = list(s.data)
    .map((d) => {
      const o = obj(d);
      return o && typeof o.value === 'number' && Number.isFinite(o.value) && o.value >= 0 ? { label: first(o, 'label', 'text'), value: o.value } : null;
    })
    .filter((d): d is { label: string; value: number } => d !== null)
    .slice(0, 6);
  if (data.length < 2 || Math.max(...data.map((d) => d.value)) <= 0) missing();
  const kind = s.kind === 'line' || s.kind === 'pie' ? s.kind : 'bar';
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const caption = first(s, 'caption');
  const capH = caption ? f.label * f.line * 1.5 : 0;
  const els = [...top.els];
  if (caption) els.push(textEl('text', caption, { x: f.x0, y: f.y1 - capH, w: f.w, h: capH, size: f.label * 0.92, align: 'center' }));
  const y0 = top.end;
  const y1 = f.y1 - capH - (caption ? 0.02 * f.h : 0);
  const space = y1 - y0;
  const most = Math.max(...data.map((d) => d.value));
  if (kind === 'pie') return [...els, ...pie(f, data, unit, y0, space)];
  if (kind === 'line') {
    const n = data.length;
    const xa = f.x0 + 0.09 * f.w;
    const xb = f.x1 - 0.09 * f.w;
    const valH = blockHeight(f, f.label, 1);
    const plotTop = y0 + valH;
    const plotBottom = y1 - valH;
    const radius = Math.min(0.016 * f.h, f.label * 0.32);
    const pts = data.map((d, i) => [xa + ((xb - xa) * i) / (n - 1), plotBottom - ((plotBottom - plotTop) * d.value) / most] as const);
    for (let i = 1; i < n; i++) els.push(lineEl('line', pts[i - 1][0], pts[i - 1][1], pts[i][0], pts[i][1], 'accent'));
    const colW = Math.min((xb - xa) / Math.max(1, n - 1), 2 * (xa - f.x0));
    data.forEach((d, i) => {
      const [x, y] = pts[i];
      els.push(circleEl(x, y, radiusOf(f, radius), 'accent', 'series:0'));
      els.push(textEl('title', formatValue(d.value, unit), { x: x - colW / 2, y: y - radius - valH, w: colW, h: valH, size: f.label, align: 'center', valign: 'bottom' }));
      els.push(textEl('text', d.label, { x: x - colW / 2, y: plotBottom + radius, w: colW, h: valH, size: f.label * 0.9, align: 'center' }));
    });
    return els;
  }
  const col = f.w / data.length;
  const longest = Math.max(...data.map((d) => [...d.label].length));
  const fits = (col * f.ratio) / (f.label * 0.9 * 0.62) >= Math.max(6, longest / 2 + 1);
  if (fits) {
    const valH = blockHeight(f, f.label * 1.05, 1);
    const labH = blockHeight(f, f.label * 0.9, 2);
    const base = y1 - labH;
    const plot = base - y0 - valH;
    els.push(lineEl('line', f.x0, base, f.x1, base, 'ink'));
    data.forEach((d, i) => {
      const bw = 0.56 * col;
      const x = f.x0 + i * col + (col - bw) / 2;
      const bh = Math.max(0.03 * plot, (plot * d.value) / most);
      els.push(rectEl(x, base - bh, bw, bh, 'ink', `series:${i}`));
      els.push(textEl('title', formatValue(d.value, unit), { x: f.x0 + i * col, y: base - bh - valH, w: col, h: valH, size: f.label * 1.05, align: 'center', valign: 'bottom' }));
      els.push(textEl('text', d.label, { x: f.x0 + i * col, y: base + 0.01 * f.h, w: col, h: labH, size: f.label * 0.9, align: 'center', valign: 'top' }));
    });
    return els;
  }
  const axis = f.x0 + 0.34 * f.w;
  const row = space / data.length;
  const valueW = 0.16 * f.w;
  const room = f.x1 - axis - valueW - 0.02 * f.w;
  els.push(lineEl('line', axis, y0, axis, y1, 'ink'));
  data.forEach((d, i) => {
    const y = y0 + i * row;
    const bw = Math.max(0.012 * f.w, (room * d.value) / most);
    const bh = 0.6 * row;
    els.push(textEl('text', d.label, { x: f.x0, y, w: 0.34 * f.w - 0.02 * f.w, h: row, size: f.label * 0.9, align: 'right', valign: 'middle' }));
    els.push(rectEl(axis, y + (row - bh) / 2, bw, bh, 'ink', `series:${i}`));
    els.push(textEl('title', formatValue(d.value, unit), { x: axis + bw + 0.01 * f.w, y, w: valueW, h: row, size: f.label, align: 'left', valign: 'middle' }));
  });
  return els;
};

function pie(f: Frame, all: readonly { label: string; value: number }[], unit: string, y0: number, space: number): BoardElement[] {
  const data = all.filter((d) => d.value > 0);
  const shares = pieShareTexts(data.map((d) => d.value), unit);
  const total = data.reduce((a, d) => a + d.value, 0);
  const els: (BoardElement | null)[] = [];
  const below = f.tall;
  const P = below ? Math.min(0.6 * space, f.w * f.ratio) : Math.min(0.94 * space, 0.46 * f.w * f.ratio);
  const pw = sq(f, P);
  const px = below ? f.cx - pw / 2 : f.x0;
  const py = below ? y0 : y0 + (space - P) / 2;
  let a = 0;
  data.forEach((d, i) => {
    const b = a + (2 * Math.PI * d.value) / total;
    const { svg, box } = wedgeSvg(a, i === data.length - 1 ? 2 * Math.PI : b);
    els.push({ type: 'sketch', svg, x: r4(px + (box[0] / 1000) * pw), y: r4(py + (box[1] / 1000) * P), w: r4((box[2] / 1000) * pw), h: r4((box[3] / 1000) * P), fill: `series:${i}` });
    a = b;
  });
  const texts = data.map((d, i) => `${d.label} ${shares[i]}`.trim());
  const dot = 0.012;
  if (below) {
    const cols = data.length > 3 ? 2 : 1;
    const rows = Math.ceil(data.length / cols);
    const ly = py + P + 0.03 * f.h;
    const row = Math.min(blockHeight(f, f.label, 1), (y0 + space - ly) / rows);
    const cw = f.w / cols;
    texts.forEach((t, i) => {
      const x = f.x0 + (i % cols) * cw;
      const y = ly + Math.floor(i / cols) * row;
      els.push(circleEl(x + 0.02 * f.w, y + row / 2, radiusOf(f, dot), 'ink', `series:${i}`));
      els.push(textEl('text', t, { x: x + 0.05 * f.w, y, w: cw - 0.05 * f.w, h: row, size: f.label, align: 'left', valign: 'middle' }));
    });
  } else {
    const lx = px + pw + 0.05 * f.w;
    const row = Math.min(blockHeight(f, f.label, 1) * 1.2, space / data.length);
    const ly = y0 + (space - row * data.length) / 2;
    texts.forEach((t, i) => {
      const y = ly + i * row;
      els.push(circleEl(lx, y + row / 2, radiusOf(f, dot), 'ink', `series:${i}`));
      els.push(textEl('text', t, { x: lx + 0.03 * f.w, y, w: f.x1 - lx - 0.03 * f.w, h: row, size: f.label, align: 'left', valign: 'middle' }));
    });
  }
  return els.filter((e): e is BoardElement => e !== null);
}

interface Node {
  label: string;
  visual: string;
}
const nodesOf = (v: unknown, most: number): Node[] =>
  list(v).map(itemOf).map((i) => ({ label: i.label || i.text, visual: i.visual })).filter((n) => n.label || n.visual).slice(0, most);

/** A node's picture above its label in the box; answers the box. */
function nodeEls(f: Frame, node: Node, x: number, y: number, w: number, h: number, size: number): BoardElement[] {
  const out: (BoardElement | null)[] = [];
  const lh = Math.min(h, blockHeight(f, size, 2));
  if (node.visual && h - lh > 0.04) out.push(squarePic(f, node.visual, x + w / 2, y, w, h - lh));
  out.push(textEl('text', node.label, { x, y: node.visual ? y + h - lh : y + (h - lh) / 2, w, h: lh, size, align: 'center', valign: 'middle' }));
  return out.filter((e): e is BoardElement => e !== null);
}

/** The point where the segment from (ax, ay) towards (bx, by) leaves a box around b, `clear` short of it. */
function towards(ax: number, ay: number, bx: number, by: number, halfW: number, halfH: number, clear: number): [number, number] {
  const dx = bx - ax;
  const dy = by - ay;
  const t = Math.min(halfW > 0 && dx !== 0 ? halfW / Math.abs(dx) : Infinity, halfH > 0 && dy !== 0 ? halfH / Math.abs(dy) : Infinity, 1);
  const len = Math.hypot(dx, dy) || 1;
  const back = Math.min(1, t + clear / len);
  return [bx - dx * back, by - dy * back];
}

const mindmap: Diagram = (f, s) => {
  const centre = first(s, 'center', 'title');
  const branches = nodesOf(s.branches, 6);
  if (branches.length < 2 || !centre) missing();
  const cx = f.cx;
  const cy = f.y0 + f.h / 2;
  const a = branches.slice(0, Math.ceil(branches.length / 2));
  const b = branches.slice(a.length);
  const nodeW = f.tall ? 0.4 * f.w : 0.24 * f.w;
  const nodeH = f.tall ? 0.16 * f.h : Math.min(0.26 * f.h, f.h / 3);
  const places: { node: Node; x: number; y: number }[] = [];
  const fan = (group: Node[], side: number) => {
    group.forEach((node, i) => {
      const t = group.length === 1 ? 0.5 : i / (group.length - 1);
      const pull = group.length > 1 && (i === 0 || i === group.length - 1) ? 0.16 : 0;
      if (f.tall) {
        const x = f.x0 + nodeW / 2 + t * (f.w - nodeW);
        const edge = side > 0 ? f.y1 - nodeH / 2 : f.y0 + nodeH / 2;
        places.push({ node, x, y: edge + (cy - edge) * pull });
      } else {
        const y = f.y0 + nodeH / 2 + t * (f.h - nodeH);
        const edge = side > 0 ? f.x1 - nodeW / 2 : f.x0 + nodeW / 2;
        places.push({ node, x: edge + (cx - edge) * pull, y });
      }
    });
  };
  fan(a, 1);
  fan(b, -1);
  const clearance = Math.min(...places.map((p) => Math.hypot((p.x - cx) * f.ratio, p.y - cy) - nodeH / 2));
  const r = Math.max(0.06 * f.h, Math.min(0.6 * clearance, 0.2 * f.h));
  const rw = sq(f, r);
  const els: BoardElement[] = [circleEl(cx, cy, radiusOf(f, r), 'accent', 'series:0')];
  const ct = textEl('title', centre, { x: cx - rw * 0.9, y: cy - r * 0.9, w: rw * 1.8, h: r * 1.8, size: f.label * 1.18, align: 'center', valign: 'middle' });
  if (ct) els.push(ct);
  for (const p of places) {
    const ang = Math.atan2(p.y - cy, (p.x - cx) * f.ratio);
    const sx = cx + (Math.cos(ang) * (r + 0.018)) / f.ratio;
    const sy = cy + Math.sin(ang) * (r + 0.018);
    const [ex, ey] = towards(sx, sy, p.x, p.y, nodeW / 2, nodeH / 2, 0.018);
    els.push(lineEl('line', sx, sy, ex, ey, 'accent'));
    els.push(...nodeEls(f, p.node, p.x - nodeW / 2, p.y - nodeH / 2, nodeW, nodeH, f.label));
  }
  return els;
};

const cycle: Diagram = (f, s) => {
  const nodes = nodesOf(s.steps ?? s.points, 6);
  if (nodes.length < 3) missing();
  const top = titleBlock(f, '', f.y0);
  const middle = first(s, 'title', 'center');
  const n = nodes.length;
  const nodeW = f.tall ? 0.38 * f.w : 0.22 * f.w;
  const nodeH = f.tall ? 0.17 * f.h : 0.3 * f.h;
  let centres: [number, number][];
  const cy = f.y0 + f.h / 2;
  if (n <= 4) {
    const rx = (f.w - nodeW) / 2;
    const ry = (f.h - nodeH) / 2;
    centres = nodes.map((_, i) => {
      const ang = -Math.PI / 2 + (2 * Math.PI * i) / n;
      return [f.cx + rx * Math.cos(ang), cy + ry * Math.sin(ang)];
    });
  } else {
    const firstRun = Math.ceil(n / 2);
    const secondRun = n - firstRun;
    centres = [];
    for (let i = 0; i < firstRun; i++) {
      const t = (i + 0.5) / firstRun;
      centres.push(f.tall ? [f.x0 + nodeW / 2, f.y0 + t * f.h] : [f.x0 + t * f.w, f.y0 + nodeH / 2]);
    }
    for (let i = 0; i < secondRun; i++) {
      const t = 1 - (i + 0.5) / secondRun;
      centres.push(f.tall ? [f.x1 - nodeW / 2, f.y0 + t * f.h] : [f.x0 + t * f.w, f.y1 - nodeH / 2]);
    }
  }
  const els: (BoardElement | null)[] = [...top.els];
  if (middle) els.push(textEl('title', middle, { x: f.cx - 0.18 * f.w, y: cy - 0.1 * f.h, w: 0.36 * f.w, h: 0.2 * f.h, size: f.head, align: 'center', valign: 'middle' }));
  centres.forEach(([x, y], i) => {
    els.push(...nodeEls(f, nodes[i], x - nodeW / 2, y - nodeH / 2, nodeW, nodeH, f.label));
    const [nx, ny] = centres[(i + 1) % n];
    const [sx, sy] = towards(nx, ny, x, y, nodeW / 2, nodeH / 2, 0.02);
    const [ex, ey] = towards(x, y, nx, ny, nodeW / 2, nodeH / 2, 0.02);
    els.push(lineEl('arrow', sx, sy, ex, ey, 'accent'));
  });
  return els;
};

const funnel: Diagram = (f, s) => {
  const stages = list(s.stages).map(itemOf).filter((i) => i.label).slice(0, 5);
  if (stages.length < 3) missing();
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const valued = stages.some((st) => st.value) && !f.tall;
  const space = f.y1 - top.end;
  const wide = (valued ? 0.5 : 0.7) * f.w;
  const narrow = wide * 0.32;
  const cx = valued ? f.x0 + wide / 2 : f.cx;
  const row = space / stages.length;
  const els: (BoardElement | null)[] = [...top.els];
  stages.forEach((st, i) => {
    const wa = wide - ((wide - narrow) * i) / stages.length;
    const wb = wide - ((wide - narrow) * (i + 1)) / stages.length;
    const y = top.end + i * row;
    const gap = 0.01 * f.h;
    els.push(polygonSketch(f, [[cx - wa / 2, y], [cx + wa / 2, y], [cx + wb / 2, y + row - gap], [cx - wb / 2, y + row - gap]], `series:${i}`));
    if (valued) {
      els.push(textEl('title', st.value, { x: cx - wb / 2, y, w: wb, h: row - gap, size: f.label, align: 'center', valign: 'middle' }));
      const lx = f.x0 + wide + 0.06 * f.w;
      els.push(lineEl('line', cx + (wa + wb) / 4 + 0.01 * f.w, y + row / 2, lx - 0.01 * f.w, y + row / 2, 'ink'));
      els.push(textEl('text', st.label, { x: lx, y, w: f.x1 - lx, h: row, size: f.label, align: 'left', valign: 'middle' }));
    } else {
      els.push(textEl('text', st.value ? `${st.label} - ${st.value}` : st.label, { x: cx - wb / 2, y, w: wb, h: row - gap, size: f.label, align: 'center', valign: 'middle' }));
    }
  });
  return els;
};

const pyramid: Diagram = (f, s) => {
  const levels = list(s.levels).map(itemOf).map((i) => i.label).filter(Boolean).slice(0, 5);
  if (levels.length < 3) missing();
  const top = titleBlock(f, first(s, 'title'), f.y0);
  let y0 = top.end;
  const els: (BoardElement | null)[] = [...top.els];
  if (f.tall) {
    const lh = blockHeight(f, f.label, 1);
    els.push(textEl('title', levels[0], { x: f.x0, y: y0, w: f.w, h: lh, size: f.label, align: 'center' }));
    y0 += lh + 0.01 * f.h;
  }
  const H = f.y1 - y0;
  const W = Math.min(f.tall ? f.w : 0.5 * f.w, sq(f, H) * 1.3);
  const cx = f.tall ? f.cx : f.x0 + W / 2;
  const row = H / levels.length;
  levels.forEach((label, i) => {
    const wa = (W * i) / levels.length;
    const wb = (W * (i + 1)) / levels.length;
    const y = y0 + i * row;
    const gap = 0.008 * f.h;
    const pts: [number, number][] = i === 0
      ? [[cx, y], [cx + wb / 2, y + row - gap], [cx - wb / 2, y + row - gap]]
      : [[cx - wa / 2, y], [cx + wa / 2, y], [cx + wb / 2, y + row - gap], [cx - wb / 2, y + row - gap]];
    els.push(polygonSketch(f, pts, `series:${i}`));
    if (f.tall) {
      if (i > 0) els.push(textEl('text', label, { x: cx - wa / 2, y, w: wa, h: row - gap, size: f.label, align: 'center', valign: 'middle' }));
      return;
    }
    const lx = f.x0 + W + 0.06 * f.w;
    els.push(lineEl('line', cx + (wa + wb) / 4 + 0.01 * f.w, y + row / 2, lx - 0.01 * f.w, y + row / 2, 'ink'));
    els.push(textEl('text', label, { x: lx, y, w: f.x1 - lx, h: row, size: f.label, align: 'left', valign: 'middle' }));
  });
  return els;
};

const matrix: Diagram = (f, s) => {
  const quads = nodesOf(s.quadrants, 4);
  if (quads.length < 4) missing();
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const axisH = blockHeight(f, f.label, 1);
  const ax = f.x0 + 0.04 * f.w;
  const ay = f.y1 - axisH;
  const yTop = top.end + axisH;
  const els: (BoardElement | null)[] = [...top.els];
  els.push(lineEl('arrow', ax, ay, ax, top.end, 'accent'));
  els.push(lineEl('arrow', ax, ay, f.x1, ay, 'accent'));
  const mx = (ax + f.x1) / 2;
  const my = (yTop + ay) / 2;
  els.push(lineEl('line', mx, yTop, mx, ay, 'ink'));
  els.push(lineEl('line', ax + 0.01 * f.w, my, f.x1, my, 'ink'));
  els.push(textEl('text', first(s, 'y_axis'), { x: ax + 0.02 * f.w, y: top.end, w: 0.4 * f.w, h: axisH, size: f.label, align: 'left', color: 'accent' }));
  els.push(textEl('text', first(s, 'x_axis'), { x: f.x1 - 0.4 * f.w, y: ay, w: 0.4 * f.w, h: axisH, size: f.label, align: 'right', color: 'accent' }));
  const qw = (f.x1 - ax) / 2;
  const qh = (ay - yTop) / 2;
  quads.forEach((q, i) => {
    const x = ax + (i % 2) * qw;
    const y = yTop + Math.floor(i / 2) * qh;
    els.push(...nodeEls(f, q, x + 0.06 * qw, y + 0.06 * qh, 0.88 * qw, 0.88 * qh, f.label));
  });
  return els;
};

const venn: Diagram = (f, s) => {
  const sets = list(s.sets).map(itemOf).map((i) => i.label).filter(Boolean).slice(0, 3);
  if (sets.length < 2) missing();
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const overlap = first(s, 'overlap', 'caption');
  const space = f.y1 - top.end;
  const cy = top.end + space / 2;
  const els: (BoardElement | null)[] = [...top.els];
  const lh = blockHeight(f, f.label, 2);
  if (sets.length === 2) {
    // r in frame heights; the two centres sit 0.62 r either side of the middle.
    const r = f.tall ? Math.min(space / 3.6, (f.w * f.ratio) / 2.2) : Math.min(space / 2.2, (f.w * f.ratio) / 3.6);
    const d = 0.62 * r;
    const centres: [number, number][] = f.tall ? [[f.cx, cy - d], [f.cx, cy + d]] : [[f.cx - d / f.ratio, cy], [f.cx + d / f.ratio, cy]];
    centres.forEach(([x, y], i) => {
      els.push(circleEl(x, y, radiusOf(f, r), 'ink', `tint:${i}`));
      const out = i === 0 ? -1 : 1;
      const lw = sq(f, r);
      if (f.tall) els.push(textEl('text', sets[i], { x: f.x0, y: y + out * r * 0.55 - lh / 2, w: f.w, h: lh, size: f.label, align: 'center', valign: 'middle' }));
      else els.push(textEl('text', sets[i], { x: x + out * lw * 0.55 - lw * 0.4, y: y - lh / 2, w: lw * 0.8, h: lh, size: f.label, align: 'center', valign: 'middle' }));
    });
    const ow = f.tall ? 0.6 * f.w : sq(f, 0.7 * r);
    els.push(textEl('text', overlap, { x: f.cx - ow / 2, y: cy - lh / 2, w: ow, h: lh, size: f.label * 0.9, align: 'center', valign: 'middle' }));
    return els;
  }
  const r = Math.min(space / 3.1, (f.w * f.ratio) / 3.4);
  const d = 0.62 * r;
  [-90, 30, 150].forEach((deg, i) => {
    const a = (deg * Math.PI) / 180;
    const x = f.cx + (Math.cos(a) * d) / f.ratio;
    const y = cy + Math.sin(a) * d;
    els.push(circleEl(x, y, radiusOf(f, r), 'ink', `tint:${i}`));
    const lx = f.cx + (Math.cos(a) * (d + 0.5 * r)) / f.ratio;
    const ly = cy + Math.sin(a) * (d + 0.5 * r);
    const lw = sq(f, 0.9 * r);
    els.push(textEl('text', sets[i], { x: lx - lw / 2, y: ly - lh / 2, w: lw, h: lh, size: f.label, align: 'center', valign: 'middle' }));
  });
  const ow = sq(f, 0.5 * r);
  els.push(textEl('text', overlap, { x: f.cx - ow / 2, y: cy - lh / 2, w: ow, h: lh, size: f.label * 0.8, align: 'center', valign: 'middle' }));
  return els;
};

const equation: Diagram = (f, s) => {
  const latex = str(s.latex).replace(/^\$+|\$+$/g, '').trim();
  if (!latex) missing();
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const text = first(s, 'text', 'caption');
  const visual = faced(sceneVisual(s), 'left');
  const space = f.y1 - top.end;
  const side = visual && !f.tall;
  const width = (side ? 0.6 : 0.9) * f.w;
  const textH = text ? blockHeight(f, f.label * 1.15, 2) : 0;
  const picH = visual && f.tall ? 0.34 * space : 0;
  const height = Math.max(0.04, Math.min(space - textH - picH - 0.06 * f.h, width * f.ratio * 0.34));
  const x = side ? f.x0 : f.cx - width / 2;
  const y = top.end + (space - height - textH - picH - 0.03 * f.h) / 2;
  const els: (BoardElement | null)[] = [...top.els];
  // Left-aligned, so that x is the box's left edge whether the box or the text keys are read.
  els.push({ type: 'math', latex, text: latex, x: r4(x), y: r4(y), w: r4(width), h: r4(height), max_w: r4(width), size: r4(Math.min(height / f.line, f.title * 1.2)), align: 'left' });
  els.push(textEl('text', text, { x, y: y + height + 0.03 * f.h, w: width, h: textH, size: f.label * 1.15, align: 'center', valign: 'top' }));
  if (visual && side) {
    const px = f.x0 + width + 0.04 * f.w;
    const pw = f.x1 - px;
    const ph = Math.min(space, pw * f.ratio);
    els.push(picEl(visual, px, top.end + (space - ph) / 2, pw, ph));
  } else if (visual) {
    els.push(squarePic(f, visual, f.cx, f.y1 - picH, f.w, picH));
  }
  return els;
};

const LETTERS: readonly [readonly string[], readonly string[]][] = [
  [['ar'], ['أ', 'ب', 'ج', 'د']],
  [['ur', 'fa', 'ps'], ['الف', 'ب', 'ج', 'د']],
  [['he'], ['א', 'ב', 'ג', 'ד']],
  [['hi', 'mr', 'ne'], ['क', 'ख', 'ग', 'घ']],
  [['bn'], ['ক', 'খ', 'গ', 'ঘ']],
  [['ru', 'uk', 'bg'], ['А', 'Б', 'В', 'Г']],
  [['el'], ['Α', 'Β', 'Γ', 'Δ']],
  [['th'], ['ก', 'ข', 'ค', 'ง']],
];

/** The option letters of a quiz in a language. */
export function optionLetters(language: string): readonly string[] {
  const root = language.trim().toLowerCase().split(/[-_]/)[0];
  return LETTERS.find(([codes]) => codes.includes(root))?.[1] ?? ['A', 'B', 'C', 'D'];
}

function quizFor(language: string): Diagram {
  return (f, s) => {
    const questionText = first(s, 'question', 'text', 'title');
    const options = list(s.options).map((o) => str(o)).filter(Boolean).slice(0, 4);
    const answer = typeof s.answer === 'number' ? s.answer : null;
    if (!questionText || options.length < 2 || (answer !== null && !Number.isFinite(answer))) missing();
    const visual = faced(sceneVisual(s), 'left');
    const top = titleBlock(f, questionText, f.y0, f.head * 1.12, false, 'quiz:question');
    const letters = optionLetters(language);
    const side = visual && !f.tall;
    const colW = side ? 0.62 * f.w : f.w;
    const picH = visual && f.tall ? 0.3 * (f.y1 - top.end) : 0;
    const area = f.y1 - top.end - picH;
    const row = Math.min(area / options.length, 0.16 * f.h);
    const els: (BoardElement | null)[] = [...top.els];
    const lw = sq(f, row * 0.8);
    options.forEach((o, i) => {
      const y = top.end + i * row;
      els.push(textEl('title', letters[i], { x: f.x0, y, w: lw, h: row, size: f.head, align: 'center', valign: 'middle', color: 'accent' }));
      els.push(textEl('text', o, { x: f.x0 + lw + 0.02 * f.w, y, w: colW - lw - 0.12 * f.w, h: row, size: f.label * 1.1, align: 'left', valign: 'middle', role: `quiz:option:${i}` }));
      if (answer === i) {
        els.push({ ...circleEl(f.x0 + lw / 2, y + row / 2, radiusOf(f, row * 0.42), 'accent'), role: `quiz:answer:${i}` });
        const ck = sq(f, row * 0.6);
        els.push(picEl('check', f.x0 + colW - ck - 0.02 * f.w, y + row * 0.2, ck, row * 0.6));
      }
    });
    if (side) {
      const px = f.x0 + colW + 0.03 * f.w;
      const pw = f.x1 - px;
      const ph = Math.min(area, pw * f.ratio);
      els.push(picEl(visual, px, top.end + (area - ph) / 2, pw, ph));
    } else if (visual) {
      els.push(squarePic(f, visual, f.cx, f.y1 - picH, f.w, picH));
    }
    return els;
  };
}

const table: Diagram = (f, s) => {
  const columns = list(s.columns).map((c) => str(c)).slice(0, 3);
  const rows = list(s.rows).filter(Array.isArray).map((r) => columns.map((_, i) => str((r as unknown[])[i]))).filter((r) => r.some(Boolean)).slice(0, 4);
  if (columns.length < 2 || !columns.some(Boolean) || rows.length === 0) missing();
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const space = f.y1 - top.end;
  const width = 0.96 * f.w;
  const x0 = f.cx - width / 2;
  const rowH = Math.min(space / (rows.length + 1), 0.16 * f.h);
  const colW = width / columns.length;
  const y0 = top.end + (space - rowH * (rows.length + 1)) / 2;
  const els: (BoardElement | null)[] = [...top.els];
  const size = Math.min(f.label, (rowH / f.line) * 0.8);
  columns.forEach((c, i) => {
    els.push(textEl('title', c, { x: x0 + i * colW, y: y0, w: colW, h: rowH, size, align: 'center', valign: 'middle', color: 'accent' }));
  });
  els.push(lineEl('line', x0, y0 + rowH, x0 + width, y0 + rowH, 'accent'));
  rows.forEach((r, j) => {
    const y = y0 + (j + 1) * rowH;
    if (j > 0) els.push(lineEl('line', x0, y, x0 + width, y, 'ink'));
    r.forEach((cell, i) => {
      els.push(textEl(i === 0 ? 'title' : 'text', cell, { x: x0 + i * colW, y, w: colW, h: rowH, size, align: 'center', valign: 'middle' }));
    });
  });
  for (let i = 1; i < columns.length; i++) els.push(lineEl('line', x0 + i * colW, y0, x0 + i * colW, y0 + rowH * (rows.length + 1), 'ink'));
  return els;
};

/** The diagram layouts; the quiz's letters follow the language. */
export function diagramsFor(language: string): Readonly<Record<string, Diagram>> {
  return { chart, mindmap, cycle, funnel, pyramid, matrix, venn, equation, quiz: quizFor(language), table };
}

// The board layout engine: a planned scene's layout and slots become its elements, placed as fractions
// of the frame. The model never places anything; every layout that lacks its data falls back to hero.

import { diagramsFor } from './diagrams';
import {
  type BoardElement, type Block, type Frame, type SceneSlots, blockHeight, bullets, compact, faced, first, flipped, frameOf,
  itemOf, languageRoot, missing, linesFor, list, lineEl, circleEl, obj, picEl, r4, sq, squarePic, str, textEl, titleBlock, turned, visualOf,
} from './layoutKit';

export type { BoardElement, SceneSlots } from './layoutKit';

export interface LayoutOptions {
  aspect?: string;
  captions?: boolean;
  language?: string;
  index?: number;
  captionPosition?: 'top' | 'bottom' | string;
}

export type Layout = (f: Frame, s: SceneSlots, index: number) => (BoardElement | null)[];

export const LAYOUT_NAMES = [
  'title', 'hero', 'split', 'thought', 'speech', 'duo', 'sign', 'compare', 'steps', 'list', 'stat', 'quote', 'definition',
  'timeline', 'question', 'chart', 'mindmap', 'cycle', 'funnel', 'pyramid', 'matrix', 'venn', 'equation', 'quiz', 'table',
] as const;
export type LayoutName = (typeof LAYOUT_NAMES)[number];

export const RTL_LANGUAGES = new Set(['ar', 'ur', 'fa', 'he', 'iw', 'ps', 'sd', 'ug', 'yi', 'dv', 'ckb']);
const NOT_MIRRORED = new Set(['chart', 'equation', 'matrix', 'sign']);
const BOXED = new Set(['icon', 'sketch', 'trace', 'rect', 'bubble', 'sign', 'compare']);
const TEXTS = new Set(['text', 'title', 'bullet', 'math']);
const LINES = new Set(['line', 'arrow', 'underline']);

const sceneVisual = (s: SceneSlots): string => visualOf(s.visual ?? s.icon ?? s.name);

export function hero(f: Frame, s: SceneSlots, start?: Block): (BoardElement | null)[] {
  const top = start ?? titleBlock(f, first(s, 'title'), f.y0);
  const caption = first(s, 'caption', 'text');
  const capH = caption ? blockHeight(f, f.label, 2) : 0;
  const els = [...top.els];
  if (caption) els.push(textEl('text', caption, { x: f.x0 + 0.06 * f.w, y: f.y1 - capH, w: 0.88 * f.w, h: capH, size: f.label, align: 'center' }));
  const H = f.y1 - top.end - capH - (caption ? 0.03 * f.h : 0);
  const visual = sceneVisual(s);
  if (H > 0.02 && visual) {
    const w = Math.min(0.9 * f.w, sq(f, H) * 1.8);
    els.push(picEl(visual, f.cx - w / 2, top.end, w, H));
  }
  return els;
}


const titleLayout: Layout = (f, s) => {
  const title = first(s, 'title');
  const subtitle = first(s, 'subtitle', 'caption', 'text');
  const visual = faced(sceneVisual(s), 'left');
  const size = f.title * (f.tall ? 1.35 : 1.3);
  const els: (BoardElement | null)[] = [];
  if (f.tall) {
    const n = Math.min(2, linesFor(f, title, f.w, size));
    const th = blockHeight(f, size, n, 0.25);
    const y = visual ? f.y0 + 0.08 * f.h : f.y0 + (f.h - th) / 2;
    els.push(textEl('title', title, { x: f.x0, y, w: f.w, h: th, size, align: 'center', underline: true }));
    let end = y + th;
    if (subtitle) {
      const sh = blockHeight(f, f.label * 1.2, 2);
      els.push(textEl('text', subtitle, { x: f.x0, y: end + 0.03 * f.h, w: f.w, h: sh, size: f.label * 1.2, align: 'center' }));
      end += 0.03 * f.h + sh;
    }
    if (visual) {
      const H = f.y1 - end - 0.03 * f.h;
      els.push(squarePic(f, visual, f.cx, end + 0.03 * f.h, f.w, H));
    }
    return els;
  }
  const colW = visual ? 0.56 * f.w : f.w;
  const n = Math.min(2, linesFor(f, title, colW, size));
  const th = blockHeight(f, size, n, 0.25);
  const sh = subtitle ? blockHeight(f, f.head, Math.min(2, linesFor(f, subtitle, colW, f.head))) : 0;
  const total = th + (subtitle ? 0.05 * f.h + sh : 0);
  const y = f.y0 + (f.h - total) / 2;
  els.push(textEl('title', title, { x: f.x0, y, w: colW, h: th, size, align: 'center', underline: true, valign: subtitle ? 'bottom' : 'middle' }));
  if (subtitle) els.push(textEl('text', subtitle, { x: f.x0, y: y + th + 0.05 * f.h, w: colW, h: sh, size: f.head, align: 'center' }));
  if (visual) {
    const w = f.x1 - (f.x0 + 0.6 * f.w);
    const h = Math.min(0.92 * f.h, w * f.ratio);
    els.push(picEl(visual, f.x0 + 0.6 * f.w, f.y0 + (f.h - h) / 2, w, h));
  }
  return els;
};

const pointsOf = (s: SceneSlots): string[] => {
  const pts = list(s.points).map((p) => itemOf(p).text).filter(Boolean);
  if (pts.length === 0 && first(s, 'text')) pts.push(first(s, 'text'));
  return pts;
};

const split: Layout = (f, s, index) => {
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const right = flipped(s, index);
  const visual = faced(sceneVisual(s), right ? 'left' : 'right');
  const headline = first(s, 'headline');
  const points = pointsOf(s);
  const space = f.y1 - top.end;
  const els = [...top.els];
  if (f.tall) {
    const ph = space / 2;
    els.push(squarePic(f, visual, f.cx, top.end, f.w, ph));
    let y = top.end + ph + 0.03 * f.h;
    if (headline) {
      const hh = blockHeight(f, f.head, 2);
      els.push(textEl('text', headline, { x: f.x0 + 0.04 * f.w, y, w: 0.92 * f.w, h: hh, size: f.head, align: 'left' }));
      y += hh + 0.03 * f.h;
    }
    els.push(...bullets(f, points, f.x0 + 0.04 * f.w, y, 0.92 * f.w, Math.max(0.08, f.y1 - y), f.label * 1.15));
    return els;
  }
  const picW = 0.44 * f.w;
  const gap = 0.04 * f.w;
  const picX = right ? f.x1 - picW : f.x0;
  const textX = right ? f.x0 : f.x0 + picW + gap;
  const textW = f.w - picW - gap;
  const ph = Math.min(space, picW * f.ratio);
  els.push(picEl(visual, picX, top.end + (space - ph) / 2, picW, ph));
  let y = top.end + 0.04 * space;
  if (headline) {
    const hh = blockHeight(f, f.head, 2);
    els.push(textEl('text', headline, { x: textX, y, w: textW, h: hh, size: f.head, align: 'left' }));
    y += hh + 0.03 * f.h;
  }
  els.push(...bullets(f, points, textX, y, textW, Math.max(0.08, f.y1 - y), f.label * 1.15));
  return els;
};

const bubbleEl = (kind: 'thought' | 'speech', text: string, x: number, y: number, w: number, h: number, tail: 'left' | 'right', size: number): BoardElement | null =>
  text.trim() ? { type: 'bubble', bubble: kind, text: text.trim(), x: r4(x), y: r4(y), w: r4(w), h: r4(h), tail, size: r4(size) } : null;

function bubbleLayout(kind: 'thought' | 'speech'): Layout {
  return (f, s, index) => {
    const top = titleBlock(f, first(s, 'title'), f.y0);
    const right = flipped(s, index);
    const who = visualOf(s.visual ?? s.character) || 'person-thinking';
    const text = first(s, 'text', 'says', 'thinks');
    const caption = first(s, 'caption');
    const capH = caption ? blockHeight(f, f.label, 2) : 0;
    const space = f.y1 - top.end;
    const els = [...top.els];
    if (f.tall) {
      const bh = 0.38 * space;
      els.push(bubbleEl(kind, text, f.x0, top.end, f.w, bh, right ? 'right' : 'left', f.label * 1.1));
      const figY = top.end + bh + 0.02 * f.h;
      const figH = f.y1 - figY - capH - (caption ? 0.02 * f.h : 0);
      const fw = Math.min(0.8 * f.w, sq(f, figH));
      const fx = right ? f.x1 - 0.05 * f.w - fw : f.x0 + 0.05 * f.w;
      els.push(picEl(faced(who, right ? 'left' : 'right'), fx, figY, fw, figH));
      if (caption) els.push(textEl('text', caption, { x: f.x0, y: f.y1 - capH, w: f.w, h: capH, size: f.label, align: 'center' }));
      return els;
    }
    const figW = 0.34 * f.w;
    const gap = 0.03 * f.w;
    const figX = right ? f.x1 - figW : f.x0;
    const colX = right ? f.x0 : f.x0 + figW + gap;
    const colW = f.w - figW - gap;
    const fh = Math.min(space, figW * f.ratio);
    els.push(picEl(faced(who, right ? 'left' : 'right'), figX, f.y1 - fh, figW, fh));
    const bh = Math.min(0.72 * space, space - capH - 0.03 * f.h);
    els.push(bubbleEl(kind, text, colX, top.end, colW, bh, right ? 'right' : 'left', f.label * 1.1));
    if (caption) els.push(textEl('text', caption, { x: colX, y: top.end + bh + 0.03 * f.h, w: colW, h: capH, size: f.label, align: 'center' }));
    return els;
  };
}

const duo: Layout = (f, s) => {
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const l = obj(s.left) ?? {};
  const rr = obj(s.right) ?? {};
  const lw = faced(visualOf(l.visual ?? l.character) || 'person-pointing', 'right');
  const rw = faced(visualOf(rr.visual ?? rr.character) || 'woman-standing', 'left');
  const ls = first(l, 'says', 'text');
  const rs = first(rr, 'says', 'text');
  const space = f.y1 - top.end;
  const els = [...top.els];
  if (f.tall) {
    const row = space / 2;
    const fw = 0.36 * f.w;
    const fh = 0.94 * row;
    els.push(picEl(lw, f.x0, top.end + row - fh, fw, fh));
    els.push(bubbleEl('speech', ls, f.x0 + fw, top.end, f.w - fw, 0.55 * row, 'left', f.label));
    els.push(picEl(rw, f.x1 - fw, top.end + 2 * row - fh, fw, fh));
    els.push(bubbleEl('speech', rs, f.x0, top.end + row, f.w - fw, 0.55 * row, 'right', f.label));
    return els;
  }
  const fw = 0.26 * f.w;
  const fh = 0.6 * space;
  els.push(picEl(lw, f.x0 + 0.04 * f.w, f.y1 - fh, fw, fh));
  els.push(picEl(rw, f.x1 - 0.3 * f.w, f.y1 - fh, fw, fh));
  const bh = space - fh - 0.02 * f.h;
  els.push(bubbleEl('speech', ls, f.x0, top.end, 0.46 * f.w, bh, 'left', f.label));
  els.push(bubbleEl('speech', rs, f.x1 - 0.46 * f.w, top.end, 0.46 * f.w, bh, 'right', f.label));
  return els;
};

const sign: Layout = (f, s) => {
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const who = faced(visualOf(s.visual ?? s.character) || 'person-presenting', 'right', 'present');
  const text = first(s, 'text');
  const caption = first(s, 'caption');
  const capH = caption ? blockHeight(f, f.label, 2) : 0;
  const height = f.y1 - top.end - capH - (caption ? 0.02 * f.h : 0);
  const w = f.tall ? f.w : Math.min(f.w, (height * 1.05) / f.ratio);
  const els = [...top.els];
  if (text) els.push({ type: 'sign', who, text, x: r4(f.cx - w / 2), y: r4(top.end), w: r4(w), h: r4(height), size: r4(f.label * 1.1) });
  else els.push(picEl(who, f.cx - w / 2, top.end, w, height));
  if (caption) els.push(textEl('text', caption, { x: f.x0, y: f.y1 - capH, w: f.w, h: capH, size: f.label, align: 'center' }));
  return els;
};

const compareLayout: Layout = (f, s) => {
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const side = (v: unknown) => {
    const it = itemOf(v);
    return { icon: it.visual, label: it.label || it.text };
  };
  const before = side(s.before);
  const after = side(s.after);
  if (!(before.icon || before.label) || !(after.icon || after.label)) missing();
  return [
    ...top.els,
    { type: 'compare', x: r4(f.x0), y: r4(top.end), w: r4(f.w), h: r4(f.y1 - top.end), before, after, size: r4(f.label * (f.tall ? 1 : 0.96)) },
  ];
};

const steps: Layout = (f, s) => {
  const items = list(s.steps).map(itemOf).filter((i) => i.label || i.visual).slice(0, 4);
  if (items.length < 2) missing();
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const space = f.y1 - top.end;
  const els = [...top.els];
  const n = items.length;
  if (f.tall) {
    const row = space / n;
    const icon = 0.8 * row;
    const iw = sq(f, icon);
    items.forEach((it, i) => {
      const y = top.end + i * row;
      els.push(picEl(it.visual, f.x0, y, iw, icon));
      els.push(textEl('text', it.label, { x: f.x0 + iw + 0.04 * f.w, y, w: f.w - iw - 0.04 * f.w, h: icon, size: f.label * 1.1, align: 'left', valign: 'middle' }));
      if (i < n - 1) els.push(lineEl('arrow', f.x0 + iw / 2, y + icon + 0.01 * f.h, f.x0 + iw / 2, y + row - 0.01 * f.h));
    });
    return els;
  }
  const col = f.w / n;
  const labelH = blockHeight(f, f.label, 2);
  const icon = Math.max(0.02, Math.min(space - labelH - 0.04 * f.h, col * f.ratio * 0.66));
  const iw = sq(f, icon);
  const y = top.end + (space - icon - 0.04 * f.h - labelH) / 2;
  items.forEach((it, i) => {
    const cx = f.x0 + (i + 0.5) * col;
    els.push(picEl(it.visual, cx - iw / 2, y, iw, icon));
    els.push(textEl('text', it.label, { x: cx - 0.48 * col, y: y + icon + 0.04 * f.h, w: 0.96 * col, h: labelH, size: f.label, align: 'center' }));
    if (i < n - 1) els.push(lineEl('arrow', cx + iw / 2 + 0.04 * col, y + icon / 2, cx + col - iw / 2 - 0.04 * col, y + icon / 2));
  });
  return els;
};

const listLayout: Layout = (f, s) => {
  const items = list(s.points).map(itemOf).filter((i) => i.text).slice(0, 4);
  if (items.length === 0) missing();
  const top = titleBlock(f, first(s, 'title'), f.y0, f.title, true);
  const n = items.length;
  const row = (f.y1 - top.end) / n;
  const els = [...top.els];
  const pictures = items.some((i) => i.visual);
  if (!pictures) {
    const size = Math.min(f.head * 1.2, (row / f.line) * 0.78);
    const w = (f.tall ? 0.9 : 0.66) * f.w;
    els.push(...bullets(f, items.map((i) => i.text), f.cx - w / 2, top.end, w, f.y1 - top.end, size));
    return els;
  }
  if (f.aspect === '16:9') {
    const rows = n === 4 ? 2 : 1;
    const cols = n === 4 ? 2 : n;
    const cw = f.w / cols;
    const ch = (f.y1 - top.end) / rows;
    items.forEach((it, i) => {
      const x = f.x0 + (i % cols) * cw;
      const y = top.end + Math.floor(i / cols) * ch;
      if (rows === 1) {
        const ph = Math.min(0.52 * ch, 0.8 * cw * f.ratio);
        els.push(squarePic(f, it.visual, x + cw / 2, y, 0.8 * cw, ph));
        els.push(textEl('text', it.text, { x: x + 0.05 * cw, y: y + ph + 0.02 * f.h, w: 0.9 * cw, h: ch - ph - 0.02 * f.h, size: f.label * 1.2, align: 'center', valign: 'top' }));
      } else {
        const ph = 0.62 * ch;
        const pw = sq(f, ph);
        els.push(picEl(it.visual, x, y + (ch - ph) / 2, pw, ph));
        els.push(textEl('text', it.text, { x: x + pw + 0.02 * f.w, y, w: cw - pw - 0.03 * f.w, h: ch, size: f.label * 1.2, align: 'left', valign: 'middle' }));
      }
    });
    return els;
  }
  items.forEach((it, i) => {
    const y = top.end + i * row;
    const ph = Math.min(0.82 * row, 0.24 * f.h);
    const pw = sq(f, ph);
    const px = f.x0 + (f.tall ? 0.03 : 0.1) * f.w;
    els.push(picEl(it.visual, px, y + (row - ph) / 2, pw, ph));
    els.push(textEl('text', it.text, { x: px + pw + 0.03 * f.w, y, w: f.x1 - px - pw - 0.03 * f.w, h: row, size: f.label * 1.15, align: 'left', valign: 'middle' }));
  });
  return els;
};

const stat: Layout = (f, s) => {
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const value = first(s, 'stat');
  if (!value) missing();
  const caption = first(s, 'caption', 'text');
  const visual = faced(sceneVisual(s), 'left');
  const space = f.y1 - top.end;
  const els = [...top.els];
  const statEl = (x: number, y: number, w: number, h: number, most: number) =>
    textEl('title', value, { x, y, w, h, size: Math.min(h / f.line, most), align: 'center', valign: 'middle', color: 'accent', role: 'stat' });
  if (visual && !f.tall) {
    const colW = 0.54 * f.w;
    const sh = 0.56 * space;
    els.push(statEl(f.x0, top.end + 0.04 * space, colW, sh, 0.3));
    els.push(textEl('text', caption, { x: f.x0, y: top.end + 0.04 * space + sh, w: colW, h: 0.36 * space, size: f.label * 1.1, align: 'center', valign: 'top' }));
    const px = f.x0 + colW + 0.04 * f.w;
    const pw = f.x1 - px;
    const ph = Math.min(space, pw * f.ratio);
    els.push(picEl(visual, px, top.end + (space - ph) / 2, pw, ph));
    return els;
  }
  const sh = (visual ? 0.34 : 0.55) * space;
  els.push(statEl(f.x0, top.end, f.w, sh, f.tall ? 0.13 : 0.3));
  const ch = caption ? blockHeight(f, f.label * 1.1, 2) : 0;
  els.push(textEl('text', caption, { x: f.x0, y: top.end + sh, w: f.w, h: ch, size: f.label * 1.1, align: 'center' }));
  if (visual) {
    const y = top.end + sh + ch + 0.03 * f.h;
    els.push(squarePic(f, visual, f.cx, y, f.w, f.y1 - y));
  }
  return els;
};

const quote: Layout = (f, s) => {
  const q = first(s, 'quote', 'text');
  if (!q) missing();
  const by = first(s, 'by', 'caption');
  const visual = faced(sceneVisual(s), 'left');
  const text = `“${q}”`;
  const els: (BoardElement | null)[] = [];
  if (f.tall) {
    const qh = (visual ? 0.46 : 0.62) * f.h;
    const y = f.y0 + 0.05 * f.h;
    els.push(textEl('title', text, { x: f.x0, y, w: f.w, h: qh, size: f.title * 1.25, align: 'center', valign: 'middle', role: 'quote' }));
    const bh = blockHeight(f, f.label, 1);
    if (by) els.push(textEl('text', `- ${by}`, { x: f.x0, y: y + qh, w: f.w, h: bh, size: f.label, align: 'center', color: 'accent' }));
    if (visual) {
      const py = y + qh + bh + 0.03 * f.h;
      els.push(squarePic(f, visual, f.cx, py, f.w, f.y1 - py));
    }
    return els;
  }
  const colX = visual ? f.x0 : f.x0 + 0.05 * f.w;
  const colW = (visual ? 0.66 : 0.9) * f.w;
  const y = f.y0 + 0.1 * f.h;
  const qh = 0.62 * f.h;
  els.push(textEl('title', text, { x: colX, y, w: colW, h: qh, size: f.title * 1.2, align: 'center', valign: 'middle', role: 'quote' }));
  if (by) els.push(textEl('text', `- ${by}`, { x: colX, y: y + qh + 0.02 * f.h, w: colW, h: blockHeight(f, f.label, 1), size: f.label, align: 'center', color: 'accent' }));
  if (visual) {
    const px = f.x0 + colW + 0.03 * f.w;
    const pw = f.x1 - px;
    const ph = Math.min(0.76 * f.h, pw * f.ratio);
    els.push(picEl(visual, px, f.y0 + 0.12 * f.h, pw, ph));
  }
  return els;
};

const definition: Layout = (f, s) => {
  const term = first(s, 'term', 'title');
  const text = first(s, 'text', 'caption');
  if (!term) missing();
  const visual = faced(sceneVisual(s), 'left');
  const els: (BoardElement | null)[] = [];
  if (f.tall) {
    const top = titleBlock(f, term, f.y0 + 0.04 * f.h, f.title * 1.2, true);
    els.push(...top.els);
    const th = blockHeight(f, f.label * 1.1, 3);
    els.push(textEl('text', text, { x: f.x0, y: top.end, w: f.w, h: th, size: f.label * 1.1, align: 'center' }));
    const py = top.end + th + 0.03 * f.h;
    if (visual) els.push(squarePic(f, visual, f.cx, py, f.w, f.y1 - py));
    return els;
  }
  const colW = (visual ? 0.56 : 0.9) * f.w;
  const colX = visual ? f.x0 : f.cx - colW / 2;
  const align = visual ? 'left' : 'center';
  const termSize = f.title * 1.25;
  const termH = blockHeight(f, termSize, Math.min(2, linesFor(f, term, colW, termSize)), 0.25);
  const textH = Math.min(0.45 * f.h, blockHeight(f, f.label * 1.25, 3));
  const total = termH + 0.05 * f.h + textH;
  const y = f.y0 + (f.h - total) / 2;
  els.push(textEl('title', term, { x: colX, y, w: colW, h: termH, size: termSize, align, underline: true }));
  els.push(textEl('text', text, { x: colX, y: y + termH + 0.05 * f.h, w: colW, h: textH, size: f.label * 1.25, align }));
  if (visual) {
    const px = f.x0 + 0.6 * f.w;
    const pw = f.x1 - px;
    els.push(picEl(visual, px, f.y0 + 0.06 * f.h, pw, Math.min(0.88 * f.h, pw * f.ratio)));
  }
  return els;
};

const timeline: Layout = (f, s) => {
  const events = list(s.events).map((v) => {
    const o = obj(v);
    return o ? { when: first(o, 'when', 'label'), text: first(o, 'text', 'what') } : { when: '', text: str(v) };
  }).filter((e) => e.when || e.text).slice(0, 4);
  if (events.length < 2) missing();
  const top = titleBlock(f, first(s, 'title'), f.y0);
  const space = f.y1 - top.end;
  const els = [...top.els];
  const n = events.length;
  if (f.tall) {
    const lx = f.x0 + 0.1 * f.w;
    els.push(lineEl('line', lx, top.end, lx, f.y1));
    const row = space / n;
    events.forEach((e, i) => {
      const cy = top.end + (i + 0.5) * row;
      els.push(circleEl(lx, cy, 0.022, 'accent'));
      const tx = lx + 0.06 * f.w;
      const wh = blockHeight(f, f.label * 1.1, 1);
      els.push(textEl('text', e.when, { x: tx, y: cy - wh, w: f.x1 - tx, h: wh, size: f.label * 1.1, align: 'left', color: 'accent' }));
      els.push(textEl('text', e.text, { x: tx, y: cy, w: f.x1 - tx, h: row / 2, size: f.label, align: 'left', valign: 'top' }));
    });
    return els;
  }
  const ay = top.end + 0.45 * space;
  els.push(lineEl('arrow', f.x0, ay, f.x1, ay));
  const col = f.w / n;
  events.forEach((e, i) => {
    const cx = f.x0 + (i + 0.5) * col;
    els.push(circleEl(cx, ay, 0.02, 'accent'));
    const wh = blockHeight(f, f.head, 1);
    els.push(textEl('text', e.when, { x: cx - 0.46 * col, y: ay - 0.04 * f.h - wh, w: 0.92 * col, h: wh, size: f.head, align: 'center', valign: 'bottom', color: 'accent' }));
    els.push(textEl('text', e.text, { x: cx - 0.46 * col, y: ay + 0.04 * f.h, w: 0.92 * col, h: f.y1 - ay - 0.04 * f.h, size: f.label, align: 'center', valign: 'top' }));
  });
  return els;
};

const question: Layout = (f, s) => {
  const text = first(s, 'text', 'title', 'question');
  if (!text) missing();
  const visual = faced(sceneVisual(s) || 'person-thinking', 'left');
  if (f.tall) {
    const top = titleBlock(f, text, f.y0 + 0.04 * f.h, f.title * 1.2);
    return [...top.els, squarePic(f, visual, f.cx, top.end, f.w, f.y1 - top.end)];
  }
  return [
    textEl('title', text, { x: f.x0, y: f.y0 + 0.1 * f.h, w: 0.58 * f.w, h: 0.8 * f.h, size: f.title * 1.25, align: 'center', valign: 'middle' }),
    picEl(visual, f.x0 + 0.62 * f.w, f.y0 + 0.04 * f.h, Math.min(f.x1 - f.x0 - 0.62 * f.w, sq(f, 0.92 * f.h)), 0.92 * f.h),
  ];
};

const PLAIN: Readonly<Record<string, Layout>> = {
  title: titleLayout, hero: (f, s) => hero(f, s), split, thought: bubbleLayout('thought'), speech: bubbleLayout('speech'),
  duo, sign, compare: compareLayout, steps, list: listLayout, stat, quote, definition, timeline, question,
};

export const layoutNameOf = (v: unknown): LayoutName => {
  const n = typeof v === 'string' ? v.trim().toLowerCase() : '';
  return (LAYOUT_NAMES as readonly string[]).includes(n) ? (n as LayoutName) : 'hero';
};

/** An element turned for a right-to-left script. */
export function mirrored(el: BoardElement): BoardElement {
  const m: BoardElement = { ...el };
  const type = String(el.type);
  const num = (k: string) => (typeof el[k] === 'number' ? (el[k] as number) : null);
  if (TEXTS.has(type)) {
    const x = num('x');
    if (x !== null) m.x = r4(1 - x);
    if (el.align === 'left') m.align = 'right';
    else if (el.align === 'right') m.align = 'left';
  } else if (LINES.has(type)) {
    for (const k of ['x1', 'x2']) if (num(k) !== null) m[k] = r4(1 - (num(k) as number));
  } else if (type === 'circle') {
    if (num('cx') !== null) m.cx = r4(1 - (num('cx') as number));
  } else if (BOXED.has(type)) {
    if (num('x') !== null) m.x = r4(1 - (num('x') as number) - (num('w') ?? 0));
    if (type === 'bubble') m.tail = el.tail === 'right' ? 'left' : 'right';
    if (type === 'compare') m.rtl = true;
    if (type === 'icon' && typeof el.name === 'string') m.name = turned(el.name);
    if (type === 'sign' && typeof el.who === 'string') m.who = turned(el.who);
  }
  return m;
}

/** A planned scene's elements, every one `fixed`. */
export function layoutBoard(scene: SceneSlots, options: LayoutOptions = {}): BoardElement[] {
  const language = options.language ?? 'en';
  const f = frameOf(options.aspect ?? '16:9', options.captions ?? false, options.captionPosition === 'top', language);
  const name = layoutNameOf(scene.layout ?? 'hero');
  const index = options.index ?? 0;
  let els: (BoardElement | null)[];
  try {
    els = ({ ...PLAIN, ...diagramsFor(language) })[name](f, scene, index);
  } catch {
    els = hero(f, scene);
  }
  const rtl = RTL_LANGUAGES.has(languageRoot(language)) && !NOT_MIRRORED.has(name);
  return compact(els)
    .filter((e) => obj(e))
    .map((e) => ({ ...(rtl ? mirrored(e) : e), fixed: true }));
}

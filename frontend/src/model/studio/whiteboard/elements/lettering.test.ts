import { describe, expect, it } from 'vitest';
import { drawingStyle } from '../boardStyles';
import { Pcg64Random } from '../random';
import { blockKit } from './blockKit';
import { type Drawable, type Lettering } from './drawables';
import { elementDrawables } from './elements';
import { cleanText, letterPath } from './lettering';
import { candidateFamilies, letteringFontFamilies, scriptOf } from './scripts';
import { type Stroke } from './strokes';

const W = 1920;
const H = 1080;
const style = drawingStyle('whiteboard');
const draw = (el: Record<string, unknown>, kit = blockKit(), w = W, h = H): Drawable[] => elementDrawables(el, w, h, style, Pcg64Random.seeded(3), kit, [], 0);
const lettering = (d: Drawable[]): Lettering => d.find((x): x is Lettering => x.type === 'lettering') as Lettering;
const inkLeft = (l: Lettering): number => l.x + l.ink[0];

describe('cleaning text for the pen', () => {
  it.each([
    ['Cause → effect', 'Cause -> effect'],
    ['back ⇐ here', 'back <- here'],
    ['• first ● second', 'first second'],
    ['wait… “quoted” and ‘single’ ʼok', 'wait... "quoted" and \'single\' \'ok'],
    ['a — b – c', 'a - b - c'],
    ['3 × 4 ÷ 2 ≈ 6 ≤ 7 ≥ 1 ≠ 0', '3 x 4 / 2 ~ 6 <= 7 >= 1 != 0'],
    ['no\u00a0break\u200bzero', 'no breakzero'],
    ['rocket 🚀 ✂ ⌚ launch', 'rocket launch'],
    ['  spaced \n\t out  ', 'spaced out'],
    ['🚀', ''],
  ])('%j is written %j', (text, out) => {
    expect(cleanText(text)).toBe(out);
  });
});

describe('scripts and fonts', () => {
  it.each([
    ['Hello', null, null], ['Привет мир', null, 'ru'], ['שלום', null, 'he'], ['سلام دنیا', 'ur', 'ur'], ['سلام دنیا', 'ar', 'ar'],
    ['سلام', 'ckb-IQ', 'ar'], ['नमस्ते', null, 'hi'], ['こんにちは', null, 'ja'], ['你好世界 hi', null, 'zh'], ['안녕하세요', null, 'ko'],
    ['ABC Ελλάδα', null, 'el'],
  ])('%j (language %s) is script %s', (text, language, script) => {
    expect(scriptOf(text, language)).toBe(script);
  });

  it.each([
    ['marker', null, ['Permanent Marker', 'Caveat Brush', 'Caveat', 'Patrick Hand']],
    ['pencil', null, ['Architects Daughter', 'Patrick Hand', 'Caveat']],
    ['chalk', 'ru', ['Caveat', 'Patrick Hand']],
    ['pen', 'ar', ['Aref Ruqaa', 'Noto Nastaliq Urdu']],
  ] as const)('the %s pen with script %s tries %j', (pen, script, families) => {
    expect(candidateFamilies(script, { pen, font_path: undefined, hand_family: undefined })).toEqual(families);
  });

  it('a board asks for the families of its script, those for no script and the fallbacks, once each', () => {
    const pen = drawingStyle('blackboard', { handwriting: 'neat' });
    expect(letteringFontFamilies('Привет', pen)).toEqual(['Caveat', 'Patrick Hand', 'Itim', 'Architects Daughter', 'Segoe UI', 'Arial']);
    expect(letteringFontFamilies('Hello', drawingStyle('whiteboard'))).toEqual(['Permanent Marker', 'Caveat Brush', 'Caveat', 'Patrick Hand', 'Segoe UI', 'Arial']);
  });

  it('the font path, then the handwriting family, come first', () => {
    expect(candidateFamilies(null, { pen: 'pen', font_path: 'My Font', hand_family: 'Kalam' }).slice(0, 3)).toEqual(['My Font', 'Kalam', 'Caveat']);
  });
});

describe('lettering', () => {
  it('a left-aligned text at the right edge is pulled back to start at 0.67 of the width', () => {
    expect(inkLeft(lettering(draw({ type: 'text', text: 'Hi', x: 0.95 })))).toBeCloseTo(0.67 * W, 0);
    expect(inkLeft(lettering(draw({ type: 'text', text: 'Hi', x: 0.2 })))).toBeCloseTo(0.2 * W, 0);
  });

  it('a title is centred on its anchor at its size, raised by the optical scale', () => {
    const l = lettering(draw({ type: 'title', text: 'Title' }));
    // 0.065 × 1080 = 70 px; the kit's heights (70 + 50) / 200 = 0.6 scale it by 0.705 / 0.6.
    expect(l.px).toBe(Math.trunc(70 * (0.705 / 0.6)));
    expect((l.x + l.ink[0] + l.x + l.ink[2]) / 2).toBeCloseTo(W / 2, 0);
    expect(l.y + l.ink[1]).toBeCloseTo(0.08 * H, 0);
    expect(l.ink[3] - l.ink[1]).toBeCloseTo(0.7 * l.px, 0);
  });

  it('text too tall for its h shrinks by tenths down to its minimum size', () => {
    const long = 'many words that will need several lines to fit inside this narrow column';
    const free = lettering(draw({ type: 'text', text: long, max_w: 0.3 }));
    const held = lettering(draw({ type: 'text', text: long, max_w: 0.3, h: 0.05 }));
    expect(held.px).toBeLessThan(free.px);
    expect(held.px).toBeGreaterThanOrEqual(Math.max(10, Math.trunc(0.55 * free.px)));
    const floor = lettering(draw({ type: 'text', text: long, max_w: 0.3, h: 0.01, min_size: 0.03 }));
    expect(floor.px).toBe(Math.trunc(0.03 * H));
  });

  it('an underline runs under the ink in the accent colour', () => {
    const d = draw({ type: 'title', text: 'Under', underline: true });
    const l = lettering(d);
    const u = d.find((x): x is Stroke => x.type === 'stroke') as Stroke;
    expect(u.color).toEqual(style.accent);
    expect(u.width).toBe(Math.max(2, Math.trunc(l.px * 0.085)));
    expect(u.points[0]).toBeCloseTo(l.x + l.ink[0] - 0.1 * l.px, 3);
    expect(u.points[1]).toBeGreaterThan(l.y + l.ink[3]);
  });

  it('a bullet puts its ring at x, at the middle of the first line, and its text 0.9 size to the right', () => {
    const d = draw({ type: 'bullet', text: 'point', x: 0.1, y: 0.5 });
    const [ring, l] = d as [Stroke, Lettering];
    expect(ring.type).toBe('stroke');
    expect(ring.points.length / 2).toBe(24);
    const s = 0.04 * H;
    let cx = 0;
    for (let i = 0; i < 24; i++) cx += ring.points[2 * i] / 24;
    expect(cx).toBeCloseTo(0.1 * W, -1);
    expect(inkLeft(l)).toBeCloseTo(0.1 * W + 0.9 * s, 0);
    expect(ring.width).toBe(Math.max(2, 6 - 1));
  });

  it('text that cannot fit its bubble draws nothing; an empty text draws nothing', () => {
    const inside = draw({ type: 'bubble', text: 'an extremely long sentence that will never fit', w: 0.12, h: 0.02 }, blockKit(), 400, 300);
    expect(inside.some((x) => x.type === 'lettering')).toBe(false);
    expect(draw({ type: 'text', text: '•' })).toEqual([]);
  });

  it('without a loaded family the canvas sans-serif letters the text', () => {
    const fonts: string[] = [];
    const kit = { ...blockKit([]), measure: (font: string, t: string) => (fonts.push(font), blockKit().measure(font, t)) };
    expect(lettering(draw({ type: 'text', text: 'plain' }, kit))).toBeDefined();
    expect(fonts.every((f) => f.endsWith('px sans-serif'))).toBe(true);
  });
});

describe('the pen path of a lettering', () => {
  // Three blocks on the first line, one on the second, and a speck too small to trace.
  const mask = (() => {
    const w = 120;
    const h = 80;
    const data = new Uint8Array(w * h);
    const block = (x0: number, y0: number, bw: number, bh: number) => {
      for (let y = y0; y < y0 + bh; y++) for (let x = x0; x < x0 + bw; x++) data[y * w + x] = 200;
    };
    block(70, 5, 10, 20);
    block(10, 5, 10, 20);
    block(40, 8, 12, 14);
    block(20, 50, 30, 10);
    block(100, 60, 4, 4);
    return { width: w, height: h, data };
  })();

  it.each([
    [false, [15, 46, 75, 35]],
    [true, [75, 46, 15, 35]],
  ])('right to left %s: letters by line, then across', (rtl, centres) => {
    const pen = letterPath(mask, 40, 0, rtl);
    expect(pen.marks).toHaveLength(4);
    const starts = [0, ...pen.marks.slice(0, -1).map((m) => m.at + 1)];
    // Each letter's trace starts at its topmost point, at half scale.
    const xs = pen.marks.map((m) => m.x * 2 + m.width);
    expect(xs.map((x, i) => Math.abs(x - centres[i]) <= 2)).toEqual([true, true, true, true]);
    for (const s of starts.slice(1)) expect(pen.paint[s - 1]).toBe(0);
    // A letter's radius is its thickness (the solid blocks are 10 to 12 pixels across) at the sprite's half scale,
    // measured to the pixels round the letter.
    expect([Math.min(...pen.radii), Math.max(...pen.radii)]).toEqual([5, 6]);
    expect(pen.points[2 * starts[0] + 1]).toBe(5 / 2);
  });
});

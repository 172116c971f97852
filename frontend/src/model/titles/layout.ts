// Lays a title's words out into lines, words and letters (grapheme clusters) with a measurer,
// breaking lines at the wrap width and inside over-long words between clusters. Also the case rules.

import type { TextAlign, TextCase } from '../document/project';

export interface InkBox {
  readonly left: number;
  readonly right: number;
  readonly ascent: number;
  readonly descent: number;
}

export interface TextMeasurer {
  advance(text: string): number;
  ink(text: string): InkBox;
  readonly ascent: number;
  readonly descent: number;
}

export interface LayoutLine {
  readonly text: string;
  readonly x: number;
  readonly advance: number;
  readonly baseline: number;
  readonly ink: InkBox;
  readonly index: number;
}

export interface LayoutWord {
  readonly text: string;
  readonly x: number;
  readonly advance: number;
  readonly line: number;
  readonly index: number;
}

export interface LayoutLetter {
  readonly text: string;
  readonly x: number;
  readonly advance: number;
  readonly line: number;
  readonly word: number;
  readonly index: number;
}

export interface Box {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

export interface TitleLayout {
  readonly lines: readonly LayoutLine[];
  readonly words: readonly LayoutWord[];
  readonly letters: readonly LayoutLetter[];
  readonly width: number;
  readonly height: number;
  readonly ink: Box;
  readonly ascent: number;
  readonly descent: number;
}

let segmenter: Intl.Segmenter | null = null;

/** The text's grapheme clusters, as an English segmenter finds them: an emoji with its modifiers stays whole. */
export function graphemes(text: string): string[] {
  segmenter ??= new Intl.Segmenter('en', { granularity: 'grapheme' });
  return Array.from(segmenter.segment(text), (s) => s.segment);
}

const TITLE_AFTER = /[\s\-"'‘’“”([{«‹]/u;

/** The words with the case applied; "title" lowers everything, then raises each letter that starts the text or follows a space, hyphen, quote, apostrophe or opening bracket. */
export function applyCase(text: string, rule: TextCase): string {
  switch (rule) {
    case 'upper':
      return text.toUpperCase();
    case 'lower':
      return text.toLowerCase();
    case 'title': {
      let out = '';
      let raise = true;
      for (const ch of text.toLowerCase()) {
        out += raise ? ch.toUpperCase() : ch;
        raise = TITLE_AFTER.test(ch);
      }
      return out;
    }
    default:
      return text;
  }
}

/** Breaks the text into lines no wider than w where the words allow, cutting over-long lines between grapheme clusters. */
export function breakLines(text: string, measure: (text: string) => number, w: number): string[] {
  const lines: string[] = [];
  for (const paragraph of text.split('\n')) {
    const tokens = paragraph.match(/\S+\s*|\s+/gu) ?? [];
    let line = '';
    const cutLong = () => {
      while (measure(line.trimEnd()) > w) {
        const clusters = graphemes(line);
        let n = 1;
        while (n < clusters.length && measure(clusters.slice(0, n + 1).join('')) <= w) n += 1;
        if (n >= clusters.length) break;
        lines.push(clusters.slice(0, n).join('').trimEnd());
        line = clusters.slice(n).join('');
      }
    };
    for (const token of tokens) {
      if (line === '' || measure((line + token).trimEnd()) <= w) {
        line += token;
      } else {
        lines.push(line.trimEnd());
        line = token.trim() === '' ? '' : token;
      }
      cutLong();
    }
    lines.push(line.trimEnd());
  }
  return lines;
}

/** Lays the text out at wrap width w with line height L (pixels) and the alignment. */
export function layOut(text: string, m: TextMeasurer, w: number, L: number, align: TextAlign): TitleLayout {
  const texts = breakLines(text, (t) => m.advance(t), w);
  const advances = texts.map((t) => m.advance(t));
  const W = Math.max(0, ...advances);
  const s = Math.max(0, (L - (m.ascent + m.descent)) / 2);
  const lines: LayoutLine[] = texts.map((t, i) => ({
    text: t,
    x: align === 'right' ? W - advances[i]! : align === 'center' ? (W - advances[i]!) / 2 : 0,
    advance: advances[i]!,
    baseline: i * L + s + m.ascent,
    ink: m.ink(t),
    index: i,
  }));
  const words: LayoutWord[] = [];
  const letters: LayoutLetter[] = [];
  for (const line of lines) {
    for (const match of line.text.matchAll(/\S+/gu)) {
      const start = match.index;
      const word = match[0];
      const wordIndex = words.length;
      const x = m.advance(line.text.slice(0, start));
      words.push({ text: word, x, advance: m.advance(line.text.slice(0, start + word.length)) - x, line: line.index, index: wordIndex });
      let at = start;
      for (const cluster of graphemes(word)) {
        const lx = m.advance(line.text.slice(0, at));
        at += cluster.length;
        letters.push({ text: cluster, x: lx, advance: m.advance(line.text.slice(0, at)) - lx, line: line.index, word: wordIndex, index: letters.length });
      }
    }
  }
  const H = Math.max(L, m.ascent + m.descent) + (lines.length - 1) * L;
  let [x0, y0, x1, y1] = [0, 0, W, H];
  for (const line of lines) {
    if (line.text === '') continue;
    x0 = Math.min(x0, line.x - line.ink.left);
    x1 = Math.max(x1, line.x + line.ink.right);
    y0 = Math.min(y0, line.baseline - line.ink.ascent);
    y1 = Math.max(y1, line.baseline + line.ink.descent);
  }
  return { lines, words, letters, width: W, height: H, ink: { x: x0, y: y0, width: x1 - x0, height: y1 - y0 }, ascent: m.ascent, descent: m.descent };
}

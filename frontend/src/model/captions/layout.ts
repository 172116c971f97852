// Laying out the card on screen at a moment: each word's look, text and font, even line breaks,
// right-to-left lines, vertical placement, decorations and the bounds of all that will be painted.

import { applyCase } from '../titles/layout';
import type { StyleRecord } from './ass';
import { boxPadding, cardLook, type CardLook } from './effects';
import { wordEmoji } from './emoji';
import { SINGLE_WEIGHT, letterFactor, lineBox } from './faces';
import { recordAt, wordRecords, type CaptionPlan } from './plan';

export interface Measured {
  readonly width: number;
  readonly left: number;
  readonly right: number;
  readonly ascent: number;
  readonly descent: number;
}

/** Measures text in a canvas font with a letter spacing in pixels. */
export type CaptionMeasure = (font: string, spacing: number, text: string) => Measured;

export interface WordLook {
  readonly family: string;
  readonly bold: boolean;
  readonly italic: boolean;
  readonly underline: boolean;
  readonly px: number;
  readonly fill: string;
  readonly fillOpacity: number;
  readonly outlineColor: string;
  readonly outlineOpacity: number;
  readonly shadowColor: string;
  readonly shadowOpacity: number;
  readonly outlineX: number;
  readonly outlineY: number;
  readonly shadow: number;
  readonly blur: number;
  readonly scaleX: number;
  readonly scaleY: number;
  readonly spacing: number;
  readonly rotation: number;
  readonly opacity: number;
}

export type Decoration =
  | { readonly kind: 'box-outline'; readonly colour: string; readonly reach: number }
  | { readonly kind: 'gradient'; readonly colour: string }
  | { readonly kind: 'emoji'; readonly colour: string; readonly emoji: string; readonly pop: number };

export interface LaidWord {
  readonly text: string;
  readonly look: WordLook;
  readonly advance: number;
  readonly ink: { readonly left: number; readonly right: number; readonly ascent: number; readonly descent: number };
  readonly font: string;
  readonly x: number;
  readonly baseline: number;
  readonly rtl?: true;
  readonly shown: string;
  readonly extra?: Decoration;
}

export interface Rect {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

export interface LaidCard {
  readonly words: readonly LaidWord[];
  readonly box?: Rect & { readonly radius: number; readonly colour: string };
  readonly card: CardLook;
  readonly em: number;
  readonly fonts: readonly (readonly [string, string])[];
  readonly bounds: Rect;
  /** Lines of word indexes, for tests and the transcript. */
  readonly lines: readonly (readonly number[])[];
}

const quoted = (name: string) => (name === 'sans-serif' ? name : `"${name.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`);

export function captionFont(look: Pick<WordLook, 'italic' | 'bold' | 'px' | 'family'>, fallbacks: readonly string[]): string {
  const families = [look.family, ...fallbacks, 'Segoe UI', 'Arial', 'sans-serif'].map(quoted).join(', ');
  return `${look.italic ? 'italic ' : ''}${look.bold ? '700' : '400'} ${look.px}px ${families}`;
}

const RTL = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/u;
const ARABIC_INDIC_DIGITS = /[\u0660-\u0669\u06F0-\u06F9]/u;

/** Whether text reads right to left: its first letter, past Arabic-Indic digits, is Hebrew or Arabic. */
export function isRightToLeft(text: string): boolean {
  for (const ch of text) {
    if (ARABIC_INDIC_DIGITS.test(ch) || !/\p{L}/u.test(ch)) continue;
    return RTL.test(ch);
  }
  return false;
}

/**
 * Splits widths into the fewest lines a greedy fill needs, then into exactly that many lines with the
 * widest as narrow as possible; among equal splits the later break wins. Returns the lines' first indexes.
 */
export function breakEvenly(widths: readonly number[], gaps: readonly number[], maxWidth: number): number[] {
  const n = widths.length;
  if (n === 0) return [];
  const span = (a: number, b: number) => {
    let w = 0;
    for (let i = a; i < b; i += 1) w += widths[i]! + (i > a ? gaps[i - 1]! : 0);
    return w;
  };
  let lines = 1;
  for (let i = 1, start = 0; i < n; i += 1) {
    if (span(start, i + 1) > maxWidth) {
      lines += 1;
      start = i;
    }
  }
  if (lines === 1) return [0];
  // best[k][i]: the narrowest widest line for words i.. in k lines.
  const best: number[][] = Array.from({ length: lines + 1 }, () => new Array<number>(n + 1).fill(Infinity));
  const cut: number[][] = Array.from({ length: lines + 1 }, () => new Array<number>(n + 1).fill(n));
  best[0]![n] = 0;
  for (let k = 1; k <= lines; k += 1) {
    for (let i = n - 1; i >= 0; i -= 1) {
      for (let j = i + 1; j <= n; j += 1) {
        const rest = best[k - 1]![j]!;
        if (rest === Infinity) continue;
        const v = Math.max(span(i, j), rest);
        if (v <= best[k]![i]!) {
          best[k]![i] = v;
          cut[k]![i] = j;
        }
      }
    }
  }
  const starts = [0];
  for (let k = lines, i = 0; k > 1; k -= 1) {
    i = cut[k]![i]!;
    starts.push(i);
  }
  return starts;
}

function lookOf(r: StyleRecord, fill: { hex: string; opacity: number }): WordLook {
  const family = r.font || 'Montserrat';
  const clamp = (x: number) => Math.min(1, Math.max(0, x));
  return {
    family, bold: r.bold, italic: r.italic, underline: r.underline, px: r.fontSize / lineBox(family),
    fill: fill.hex, fillOpacity: fill.opacity, outlineColor: r.outlineColor.hex, outlineOpacity: r.outlineColor.opacity,
    shadowColor: r.shadowColor.hex, shadowOpacity: r.shadowColor.opacity,
    outlineX: Math.max(0, r.outlineX), outlineY: Math.max(0, r.outlineY), shadow: r.shadow, blur: Math.max(0, r.blur),
    scaleX: Math.max(0, r.scaleX / 100), scaleY: Math.max(0, r.scaleY / 100), spacing: r.spacing, rotation: r.rotation,
    opacity: clamp(r.opacity),
  };
}

const parseAlpha = (colour: string) => (colour.length === 9 ? parseInt(colour.slice(7, 9), 16) / 255 : 1);

/** The card on screen t seconds into the clip, or null when none shows. */
export function layOutCaption(plan: CaptionPlan, t: number, measure: CaptionMeasure): LaidCard | null {
  let event = null;
  for (const e of plan.events) if (e.start <= t && t < e.end) event = e;
  const card = event === null ? undefined : plan.cards[event.card];
  if (event === null || card === undefined || card.words.length === 0) return null;
  const { width, height, fontSize, marginH, marginV } = plan.layout;
  const u = (t - event.start) * 1000;
  const d = (event.end - event.start) * 1000;
  const lookFont = plan.look.font;
  const karaoke = plan.base.render === 'karaoke' && plan.effect === null;
  const records = wordRecords(plan, event.card, event.active);
  const oneWord = plan.wordsPerCard === 1 && card.words.length === 1;

  let sung = 0;
  const looks = card.words.map((w, i) => {
    let r = recordAt(records[i]!, u, d);
    if (lookFont !== null) r = { ...r, font: lookFont, bold: SINGLE_WEIGHT.has(lookFont) ? false : r.bold };
    else if (SINGLE_WEIGHT.has(r.font)) r = { ...r, bold: false };
    const fill = karaoke && u < sung ? r.secondary : r.fill;
    sung += Math.max(1, Math.trunc((w.end - w.start) * 100)) * 10;
    let look = lookOf(r, fill);
    if (oneWord) {
      const fitted = Math.min(fontSize, Math.max(12, Math.trunc((width * 0.88) / (Array.from(w.text).length * letterFactor(look.family)))));
      if (fitted < fontSize) look = { ...look, px: (look.px * fitted) / fontSize };
    }
    const shadowColour = plan.look.shadowColour;
    if (shadowColour !== null) {
      const alpha = parseAlpha(shadowColour);
      look = alpha === 0 ? { ...look, shadow: 0 }
        : { ...look, shadowColor: shadowColour.slice(0, 7), shadowOpacity: alpha, shadow: look.shadow === 0 ? Math.max(1, 0.06 * look.px) : look.shadow };
    }
    return look;
  });

  const texts = card.words.map((w) => applyCase(w.text, plan.caseRule));
  const reveal = plan.animation.reveal;
  const elapsed = Math.max(0, (t - card.start) * 1000);
  let lettersLeft = reveal === 'letters'
    ? Math.floor(Math.min(1, plan.animation.ms > 0 ? elapsed / plan.animation.ms : 1) * texts.reduce((n, s) => n + Array.from(s).length, 0))
    : Infinity;
  const shown = texts.map((text, i) => {
    if (reveal === 'words') return t >= card.words[i]!.start ? text : '';
    if (reveal !== 'letters') return text;
    const letters = Array.from(text);
    const take = Math.min(letters.length, lettersLeft);
    lettersLeft -= take;
    return letters.slice(0, take).join('');
  });

  const fonts: [string, string][] = [];
  const measured = looks.map((look, i) => {
    const font = captionFont(look, plan.fallbacks);
    const m = measure(font, look.spacing, texts[i]!);
    fonts.push([font, texts[i]!]);
    return { font, advance: m.width * look.scaleX, ink: { left: m.left * look.scaleX, right: m.right * look.scaleX, ascent: m.ascent * look.scaleY, descent: m.descent * look.scaleY } };
  });

  const pad = boxPadding(fontSize);
  const spoken = event.active;
  const T = Math.max(plan.layout.outlineSet ? plan.layout.outlineWidth : 0, plan.effect?.key === 'box' ? pad.x : 0);
  const gaps = looks.slice(0, -1).map((look, i) => {
    const l = spoken === i + 1 ? looks[i + 1]! : look;
    return measure(captionFont(l, plan.fallbacks), l.spacing, ' ').width * l.scaleX + T;
  });
  const starts = breakEvenly(measured.map((m) => m.advance), gaps, width - 2 * marginH);
  const lines = starts.map((s, k) => Array.from({ length: (starts[k + 1] ?? card.words.length) - s }, (_, j) => s + j));

  const rtl = isRightToLeft(texts.join(' '));
  const baseLook = lookOf(wordRecords(plan, event.card, null)[0]!, { hex: '#ffffff', opacity: 1 });
  const baseFont = captionFont({ ...baseLook, family: lookFont ?? baseLook.family }, plan.fallbacks);
  const ref = measure(baseFont, 0, 'Hgy');
  fonts.push([baseFont, 'Hgy']);
  const lineAscent = lines.map((l) => Math.max(ref.ascent, ...l.map((i) => measured[i]!.ink.ascent)));
  const lineDescent = lines.map((l) => Math.max(ref.descent, ...l.map((i) => measured[i]!.ink.descent)));
  const advances = lines.map((_, k) => (k === 0 ? 0
    : rtl || plan.tall ? Math.max(fontSize, lineDescent[k - 1]! + lineAscent[k]! + 0.1 * fontSize) : fontSize));
  const block = lineAscent[0]! + advances.reduce((a, b) => a + b, 0) + lineDescent.at(-1)!;
  const top = plan.layout.placement === 'top' ? marginV : plan.layout.placement === 'center' ? (height - block) / 2 : height - marginV - block;

  const words: LaidWord[] = [];
  let baseline = top + lineAscent[0]!;
  lines.forEach((line, k) => {
    baseline += advances[k]!;
    const lineWidth = line.reduce((w, i, j) => w + measured[i]!.advance + (j > 0 ? gaps[i - 1]! : 0), 0);
    let x = rtl ? (width + lineWidth) / 2 : (width - lineWidth) / 2;
    line.forEach((i, j) => {
      if (j > 0) x += (rtl ? -1 : 1) * gaps[i - 1]!;
      const m = measured[i]!;
      const look = looks[i]!;
      let extra: Decoration | undefined;
      if (i === spoken && plan.effect !== null) {
        const colour = plan.look.highlight ?? plan.highlight;
        if (plan.effect.key === 'box-outline') extra = { kind: 'box-outline', colour, reach: pad.x };
        else if (plan.effect.key === 'gradient') extra = { kind: 'gradient', colour };
        else if (plan.effect.key === 'emoji') {
          const a = Math.min(1, u / 180);
          const pop = a >= 1 ? 1 : Math.min(1.15, 0.4 + 0.6 * (1 - (1 - a) ** 3) + 0.15 * Math.sin(Math.PI * a));
          extra = { kind: 'emoji', colour, emoji: wordEmoji(card.words[i]!.text), pop };
        }
      }
      words[i] = {
        text: texts[i]!, look, advance: m.advance, ink: m.ink, font: m.font, x, baseline, shown: shown[i]!,
        ...(rtl ? { rtl: true as const } : {}), ...(extra === undefined ? {} : { extra }),
      };
      x += (rtl ? -1 : 1) * m.advance;
    });
  });

  let box: LaidCard['box'];
  const background = plan.look.background;
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  const grow = (a: number, b: number, c: number, e: number) => {
    x0 = Math.min(x0, a); y0 = Math.min(y0, b); x1 = Math.max(x1, c); y1 = Math.max(y1, e);
  };
  let [ix0, iy0, ix1, iy1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const w of words) {
    const left = w.rtl ? w.x - w.advance : w.x;
    const inkL = left - w.ink.left;
    const inkR = left + w.ink.right;
    const inkT = w.baseline - w.ink.ascent;
    const inkB = w.baseline + w.ink.descent;
    ix0 = Math.min(ix0, inkL); iy0 = Math.min(iy0, inkT); ix1 = Math.max(ix1, inkR); iy1 = Math.max(iy1, inkB);
    const cx = (inkL + inkR) / 2;
    const cy = (inkT + inkB) / 2;
    const a = (w.look.rotation * Math.PI) / 180;
    const hw = (inkR - inkL) / 2;
    const hh = (inkB - inkT) / 2;
    const rw = Math.abs(hw * Math.cos(a)) + Math.abs(hh * Math.sin(a));
    const rh = Math.abs(hw * Math.sin(a)) + Math.abs(hh * Math.cos(a));
    const spreadX = w.look.outlineX + 3 * w.look.blur;
    const spreadY = w.look.outlineY + 3 * w.look.blur;
    const sh = w.look.shadow;
    grow(cx - rw - spreadX + Math.min(0, sh), cy - rh - spreadY + Math.min(0, sh), cx + rw + spreadX + Math.max(0, sh), cy + rh + spreadY + Math.max(0, sh));
    if (w.extra?.kind === 'emoji') grow(cx - 0.7 * w.look.px, inkT - 1.25 * w.look.px, cx + 0.7 * w.look.px, inkB);
    if (w.extra?.kind === 'box-outline') {
      const r = w.extra.reach + Math.max(2, 0.07 * w.look.px) / 2;
      grow(inkL - r, inkT - r, inkR + r, inkB + r);
    }
  }
  if (background !== null && parseAlpha(background) > 0 && ix0 < Infinity) {
    const px = 0.35 * fontSize;
    const py = 0.2 * fontSize;
    box = { x: ix0 - px, y: iy0 - py, width: ix1 - ix0 + 2 * px, height: iy1 - iy0 + 2 * py, radius: 0.18 * fontSize, colour: background };
    grow(box.x, box.y, box.x + box.width, box.y + box.height);
  }
  const bx0 = Math.max(0, Math.floor(x0) - 1);
  const by0 = Math.max(0, Math.floor(y0) - 1);
  const bx1 = Math.min(width, Math.ceil(x1) + 1);
  const by1 = Math.min(height, Math.ceil(y1) + 1);
  if (!(bx1 > bx0 && by1 > by0)) return null;
  return {
    words, ...(box === undefined ? {} : { box }), card: cardLook(plan.animation, elapsed), em: fontSize, fonts,
    bounds: { x: bx0, y: by0, width: bx1 - bx0, height: by1 - by0 }, lines,
  };
}

// Planning a caption clip: its resolved look, cards and events, layout metrics, tag values, and the
// look of every word of a card at any moment.

import type { CaptionClip, CaptionStyle, CaptionWord, TextCase } from '../document/project';
import { isTallScript, scriptFamilies } from '../fonts/fontRegistry';
import { fillTemplate, fromAss, toAss, withOverrides, type Colour, type PartialRecord, type StyleRecord, type TemplateValues } from './ass';
import { baseStyle, type BaseStyle } from './baseStyles';
import { splitCards, type Card, type TimedWord } from './cards';
import { captionAnimation, captionEffect, type CaptionAnimation, type CaptionEffect } from './effects';
import { lineBox } from './faces';
import { presetBase, presetLook } from './presets';

export const FONT_SIZES: Readonly<Record<string, number>> = {
  xs: 0.022, sm: 0.032, md: 0.045, lg: 0.06, xl: 0.075, xxl: 0.092, small: 0.028, medium: 0.042, large: 0.058,
};

export const ALIGNMENTS = { bottom: 2, center: 5, top: 8 } as const;

export const NULL_STYLE: CaptionStyle = {
  font: null, colour: null, highlight: null, outlineColour: null, outlineWidth: null, shadowColour: null, background: null,
  case: null, wordsPerCard: null, lines: null, effect: null, animation: null,
};

/** The preset's look with every set field of the clip's overrides laid over it. */
export function resolveLook(preset: string, overrides: CaptionStyle): CaptionStyle {
  const look: Record<string, unknown> = { ...NULL_STYLE, ...presetLook(preset) };
  for (const [k, v] of Object.entries(overrides)) if (v !== null && v !== undefined) look[k] = v;
  return look as unknown as CaptionStyle;
}

export interface CaptionLayout {
  readonly width: number;
  readonly height: number;
  readonly fontSize: number;
  readonly face: string | null;
  readonly marginV: number;
  readonly marginH: number;
  readonly outlineWidth: number;
  readonly glowWidth: number;
  readonly outlineColour: string;
  readonly placement: CaptionClip['placement'];
  /** Whether the look set the outline width (it then widens the gaps between words). */
  readonly outlineSet: boolean;
}

export interface CaptionEvent {
  readonly start: number;
  readonly end: number;
  readonly card: number;
  readonly active: number | null;
}

export interface CaptionPlan {
  readonly base: BaseStyle;
  readonly cards: readonly Card[];
  readonly layout: CaptionLayout;
  readonly values: TemplateValues;
  readonly events: readonly CaptionEvent[];
  readonly look: CaptionStyle;
  readonly effect: CaptionEffect | null;
  readonly effectTags: { readonly active: string; readonly reset: string } | null;
  readonly animation: CaptionAnimation;
  readonly caseRule: TextCase;
  readonly wordsPerCard: number;
  readonly fallbacks: readonly string[];
  readonly tall: boolean;
  readonly highlight: string;
  readonly colour: string;
}

export interface PlanInput {
  readonly words: readonly CaptionWord[];
  readonly text: string;
  /** Clip length in frames; words without timings share it. */
  readonly duration: number;
  readonly fps: number;
  readonly preset: string;
  readonly size: string;
  readonly placement: CaptionClip['placement'];
  readonly width: number;
  readonly height: number;
  readonly style: CaptionStyle;
}

const six = (c: string | null, fallback: string) => (c !== null && /^#[0-9a-fA-F]{6}/.test(c) ? c.slice(0, 7) : fallback);

/** The clip's words in seconds, in time order and never overlapping; text without words is spread over the clip. */
export function timedWords(input: Pick<PlanInput, 'words' | 'text' | 'duration' | 'fps'>): TimedWord[] {
  const fps = input.fps > 0 ? input.fps : 30;
  if (input.words.length === 0) {
    const parts = input.text.split(/\s+/u).filter((w) => w !== '');
    const each = Math.max(1, input.duration) / fps / Math.max(1, parts.length);
    return parts.map((text, i) => ({ text, start: i * each, end: (i + 1) * each }));
  }
  const sorted = [...input.words].filter((w) => w.text.trim() !== '').sort((a, b) => a.start - b.start);
  const out: TimedWord[] = [];
  for (const w of sorted) {
    const start = Math.max(w.start / fps, out.at(-1)?.end ?? 0);
    out.push({ text: w.text.trim(), start, end: Math.max(start + 1 / fps, w.end / fps) });
  }
  return out;
}

export function planCaption(input: PlanInput): CaptionPlan {
  const look = resolveLook(input.preset, input.style);
  const colour = six(look.colour, '#FFFFFF');
  const highlight = six(look.highlight, '#FFD700');
  const base = baseStyle(presetBase(input.preset));
  const n = Math.max(1, base.wordsPerCard ?? (look.wordsPerCard || 4));
  const m = Math.max(6, 24 * (look.lines ?? 1));

  let fontSize = Math.max(16, Math.min(160, Math.trunc(input.height * (FONT_SIZES[input.size] ?? 0.042))));
  const ratio = input.height / input.width;
  const marginV = Math.trunc(input.height * (ratio >= 1.25 ? 0.19 : ratio >= 0.95 ? 0.11 : 0.08));
  let outlineWidth = Math.max(2, Math.floor(fontSize / 16));
  const glowWidth = Math.max(3, Math.floor(fontSize / 10));
  const outlineColour = look.outlineColour === null ? '&H00000000' : toAss(six(look.outlineColour, '#000000'));
  if (look.outlineWidth !== null) outlineWidth = Math.round(look.outlineWidth * fontSize * 10) / 10;
  if (look.font !== null) fontSize = Math.round(fontSize * Math.max(1, Math.min(2.4, lineBox(look.font) / 1.562)));

  const values: TemplateValues = {
    ass_color: toAss(colour), ass_highlight: toAss(highlight), outline_color: outlineColour,
    outline_width: outlineWidth, font_size: fontSize, glow_outline: glowWidth,
  };
  const effect = look.effect === null || look.effect === 'none' ? null : captionEffect(look.effect);
  const effectTags = effect === null ? null : effect.tags({ highlight, colour, outlineColour, outlineWidth, glowWidth, fontSize });

  const words = timedWords(input);
  const cards = splitCards(words, n, m);
  const events: CaptionEvent[] = [];
  const perWord = base.render === 'word' || effect !== null;
  cards.forEach((card, c) => {
    const next = cards[c + 1];
    const linger = next === undefined ? 0.3 : Math.max(0, Math.min(0.3, next.start - card.end));
    if (!perWord) {
      events.push({ start: card.start, end: card.end + linger, card: c, active: null });
      return;
    }
    card.words.forEach((w, i) => {
      const end = i === card.words.length - 1 ? card.end + linger : Math.max(w.end, card.words[i + 1]!.start);
      events.push({ start: w.start, end, card: c, active: i });
    });
  });

  const allText = words.map((w) => w.text).join(' ');
  return {
    base, cards, values, events, look, effect, effectTags, colour, highlight,
    layout: {
      width: input.width, height: input.height, fontSize, face: look.font, marginV, marginH: 20, outlineWidth, glowWidth,
      outlineColour, placement: input.placement, outlineSet: look.outlineWidth !== null,
    },
    animation: captionAnimation(look.animation),
    caseRule: look.case ?? (base.upper ? 'upper' : 'none'),
    wordsPerCard: n,
    fallbacks: scriptFamilies(allText),
    tall: isTallScript(allText),
  };
}

const BLACK: Colour = { hex: '#000000', opacity: 1 };

/** The record every word of the plan starts from. */
export function baseRecord(plan: CaptionPlan): StyleRecord {
  const v = plan.values;
  return {
    font: plan.layout.face ?? 'Montserrat', fontSize: plan.layout.fontSize,
    fill: fromAss(String(v.ass_color)), secondary: fromAss(String(v.ass_highlight)), outlineColor: fromAss(plan.layout.outlineColour),
    shadowColor: BLACK, outline: plan.layout.outlineWidth, outlineX: plan.layout.outlineWidth, outlineY: plan.layout.outlineWidth,
    shadow: 0, blur: 0, bold: true, italic: false, underline: false, scaleX: 100, scaleY: 100, spacing: 0, rotation: 0, opacity: 1,
    fade: null, karaokeCs: null, transforms: [],
  };
}

/** The record of each word of a card while the word at `active` (or none) is spoken. */
export function wordRecords(plan: CaptionPlan, card: number, active: number | null): StyleRecord[] {
  const count = plan.cards[card]?.words.length ?? 0;
  const tags = plan.base.tags;
  let base = baseRecord(plan);
  let activeTags: string;
  let resetTags: string;
  if (plan.effectTags === null) {
    if ('prefix' in tags) {
      const all = withOverrides(base, fillTemplate(tags.prefix, plan.values));
      return Array.from({ length: count }, () => all);
    }
    activeTags = fillTemplate(tags.active, plan.values);
    resetTags = fillTemplate(tags.reset, plan.values);
  } else {
    if ('prefix' in tags) base = withOverrides(base, fillTemplate(tags.prefix, plan.values));
    activeTags = plan.effectTags.active;
    resetTags = plan.effectTags.reset;
  }
  if (active === null) return Array.from({ length: count }, () => base);
  const on = withOverrides(base, activeTags);
  const off = withOverrides({ ...on, transforms: [], fade: null, karaokeCs: null }, resetTags);
  return Array.from({ length: count }, (_, i) => (i < active ? base : i === active ? on : off));
}

const NUMBER_DEFAULTS: Partial<Record<keyof StyleRecord, number>> = { blur: 0, shadow: 0, spacing: 0, rotation: 0, opacity: 1, scaleX: 100, scaleY: 100 };

function mixColour(a: Colour, b: Colour, p: number): Colour {
  const ch = (c: Colour, i: number) => parseInt(c.hex.slice(1 + 2 * i, 3 + 2 * i), 16);
  const hex = [0, 1, 2].map((i) => Math.round(ch(a, i) + (ch(b, i) - ch(a, i)) * p).toString(16).padStart(2, '0')).join('');
  return { hex: `#${hex}`, opacity: a.opacity + (b.opacity - a.opacity) * p };
}

/** The word's record tMs after its event began, for an event lasting eventMs. */
export function recordAt(record: StyleRecord, tMs: number, eventMs: number): StyleRecord {
  const out: Record<string, unknown> = { ...record };
  for (const t of record.transforms) {
    const p = t.endMs <= t.startMs ? (tMs >= t.startMs ? 1 : 0) : Math.min(1, Math.max(0, (tMs - t.startMs) / (t.endMs - t.startMs)));
    for (const [k, to] of Object.entries(t.to) as [keyof PartialRecord, unknown][]) {
      const from = out[k] ?? NUMBER_DEFAULTS[k];
      if (typeof to === 'number' && typeof from === 'number') out[k] = from + (to - from) * p;
      else if (typeof to === 'object' && to !== null && 'hex' in to && typeof from === 'object' && from !== null) out[k] = mixColour(from as Colour, to as Colour, p);
      else if (p >= 1) out[k] = to;
    }
  }
  const r = out as unknown as StyleRecord;
  if (r.fade !== null) {
    const f = Math.min(r.fade.inMs > 0 ? tMs / r.fade.inMs : 1, r.fade.outMs > 0 ? (eventMs - tMs) / r.fade.outMs : 1);
    r.opacity *= Math.min(1, Math.max(0, f));
  }
  return r;
}

// Turns a laid-out title and the text animations playing at a frame into drawn pieces, each with
// the looks the animations give it, and works out how much room the drawing needs around the block.

import type { TextStyle } from '../document/project';
import {
  NEUTRAL_TEXT_LOOK, combineTextLooks, pieceProgress, textLookAt, type PlayingTextAnimation, type TextLook, type TextUnit, type UnitPlace,
} from '../catalogues/textAnimations';
import type { Box, TitleLayout } from './layout';

export interface Piece {
  readonly text: string;
  readonly x: number;
  readonly baseline: number;
  readonly box: Box;
  readonly line: number;
  readonly word: number;
  readonly letter: number;
}

export interface LookedPiece extends Piece {
  /** The piece's looks in animation order, whole-text moves taken out. */
  readonly looks: readonly { readonly look: TextLook; readonly box: Box }[];
  readonly combined: TextLook;
}

/** What whole-text animations do to the node as a whole. */
export interface WholeMove {
  readonly x: number;
  readonly y: number;
  readonly scaleX: number;
  readonly scaleY: number;
  readonly rotation: number;
  readonly skew: number;
  readonly opacity: number;
}

export const NEUTRAL_MOVE: WholeMove = { x: 0, y: 0, scaleX: 1, scaleY: 1, rotation: 0, skew: 0, opacity: 1 };

const COMPLEX_SCRIPT = /[\u0590-\u08ff\u0900-\u0dff\u0f00-\u0fff\u1000-\u109f\u1780-\u17ff\ufb1d-\ufdff\ufe70-\ufeff]/u;
const FINENESS: Record<TextUnit, number> = { whole: 0, line: 1, word: 2, letter: 3 };

/** The unit an animation works by in this text: letters become words in scripts whose letters join or reorder. */
export function effectiveUnit(unit: TextUnit, layout: TitleLayout): TextUnit {
  if (unit !== 'letter') return unit;
  return COMPLEX_SCRIPT.test(layout.lines.map((l) => l.text).join(' ')) ? 'word' : 'letter';
}

const boxAt = (layout: TitleLayout, line: number, x: number, advance: number): Box => {
  const l = layout.lines[line]!;
  return { x: l.x + x, y: l.baseline - layout.ascent, width: advance, height: layout.ascent + layout.descent };
};

/** The pieces of the finest unit among the playing animations: letters, words, or lines. */
export function piecesOf(layout: TitleLayout, unit: TextUnit): Piece[] {
  if (unit === 'letter') {
    return layout.letters.map((c) => {
      const line = layout.lines[c.line]!;
      return { text: c.text, x: line.x + c.x, baseline: line.baseline, box: boxAt(layout, c.line, c.x, c.advance), line: c.line, word: c.word, letter: c.index };
    });
  }
  const firstLetter = (word: number) => layout.letters.find((l) => l.word >= word)?.index ?? layout.letters.length;
  if (unit === 'word') {
    return layout.words.map((w) => {
      const line = layout.lines[w.line]!;
      return { text: w.text, x: line.x + w.x, baseline: line.baseline, box: boxAt(layout, w.line, w.x, w.advance), line: w.line, word: w.index, letter: firstLetter(w.index) };
    });
  }
  return layout.lines.map((line) => {
    const word = layout.words.find((w) => w.line >= line.index)?.index ?? layout.words.length;
    return { text: line.text, x: line.x, baseline: line.baseline, box: boxAt(layout, line.index, 0, line.advance), line: line.index, word, letter: firstLetter(word) };
  });
}

function placeIn(unit: TextUnit, piece: Piece, layout: TitleLayout): { place: UnitPlace; box: Box } {
  switch (unit) {
    case 'whole':
      return { place: { index: 0, count: 1 }, box: { x: 0, y: 0, width: layout.width, height: layout.height } };
    case 'line': {
      const line = layout.lines[piece.line]!;
      return { place: { index: piece.line, count: layout.lines.length }, box: boxAt(layout, piece.line, 0, line.advance) };
    }
    case 'word': {
      const word = layout.words[piece.word];
      const box = word === undefined ? piece.box : boxAt(layout, word.line, word.x, word.advance);
      return { place: { index: piece.word, count: layout.words.length }, box };
    }
    case 'letter':
      return { place: { index: piece.letter, count: layout.letters.length }, box: piece.box };
  }
}

/** An animation's look for a place: staggered, and mirrored on the way out for the kinds that move onward. */
export function playingLook(playing: PlayingTextAnimation, place: UnitPlace): TextLook {
  const look = textLookAt(playing.animation, pieceProgress(playing, place), place);
  if (playing.phase !== 'out' || !playing.animation.onward) return look;
  return { ...look, x: -look.x, y: -look.y, rotation: -look.rotation, skew: -look.skew };
}

const stripMove = (look: TextLook): TextLook => ({
  ...look, x: 0, y: 0, scaleX: 1, scaleY: 1, rotation: 0, skew: 0, opacity: 1,
});

/** The whole-text animations' moves, which go to the node instead of the pieces. */
export function wholeMove(playing: readonly PlayingTextAnimation[]): WholeMove {
  let move = NEUTRAL_MOVE;
  for (const p of playing) {
    if (p.animation.unit !== 'whole') continue;
    const look = playingLook(p, { index: 0, count: 1 });
    move = {
      x: move.x + look.x, y: move.y + look.y, scaleX: move.scaleX * look.scaleX, scaleY: move.scaleY * look.scaleY,
      rotation: move.rotation + look.rotation, skew: move.skew + look.skew, opacity: move.opacity * look.opacity,
    };
  }
  return move;
}

/** The unit the pieces are cut by: the finest among the playing animations, lines when nothing finer plays. */
export function pieceUnit(layout: TitleLayout, playing: readonly PlayingTextAnimation[]): TextUnit {
  let unit: TextUnit = 'line';
  for (const p of playing) {
    const u = effectiveUnit(p.animation.unit, layout);
    if (FINENESS[u] > FINENESS[unit]) unit = u;
  }
  return unit;
}

export function lookedPieces(layout: TitleLayout, playing: readonly PlayingTextAnimation[]): LookedPiece[] {
  return piecesOf(layout, pieceUnit(layout, playing)).map((piece) => {
    const looks = playing.map((p) => {
      const unit = effectiveUnit(p.animation.unit, layout);
      const { place, box } = placeIn(unit, piece, layout);
      const look = playingLook(p, place);
      return { look: unit === 'whole' ? stripMove(look) : look, box };
    });
    const combined = looks.reduce((acc, l) => combineTextLooks(acc, l.look), NEUTRAL_TEXT_LOOK);
    return { ...piece, looks, combined };
  });
}

export interface Rect {
  readonly x: number;
  readonly y: number;
  readonly right: number;
  readonly bottom: number;
}

const SAMPLES = Array.from({ length: 11 }, (_, i) => i / 10);
const PIECE_SAMPLES = [0, 1, 2, 5];

/** The rectangle, in block pixels, that the drawing may cover: the block and its ink with room for outlines, shadows, glow, background and moves. */
export function margins(layout: TitleLayout, style: TextStyle, px: number, playing: readonly PlayingTextAnimation[]): Rect {
  const o = Math.max(0, ...style.strokes.map((s) => s.width));
  const d = Math.max(0, ...style.shadows.map((s) => Math.max(Math.abs(s.x), Math.abs(s.y)) + 2 * s.blur));
  const p = style.background === null ? 0 : Math.max(style.background.padX, style.background.padY);
  let b = 0;
  let glows = style.glow !== null;
  let move = 0;
  for (const anim of playing) {
    const pieceUnit = anim.animation.unit !== 'whole';
    for (const progress of SAMPLES) {
      for (const index of pieceUnit ? PIECE_SAMPLES : [0]) {
        const look = textLookAt(anim.animation, progress, { index, count: pieceUnit ? 6 : 1 });
        b = Math.max(b, look.blur);
        if (look.glow > 0) glows = true;
        if (pieceUnit) {
          const a = Math.max(Math.abs(look.scaleX), Math.abs(look.scaleY), 1) - 1;
          const q = look.rotation !== 0 ? 0.5 : 0;
          move = Math.max(move, Math.abs(look.x) + a + q, Math.abs(look.y) + a + q);
        }
      }
    }
  }
  const g = glows ? 2.35 * (style.glow?.radius ?? 0.3) : 0;
  const em = 0.25 + 2 * b + Math.max(o + d, o + g, p) + (move > 0 ? move + 0.5 : 0);
  const m = em * px;
  const ink = layout.ink;
  return {
    x: Math.min(0, ink.x) - m,
    y: Math.min(0, ink.y) - m,
    right: Math.max(layout.width, ink.x + ink.width) + m,
    bottom: Math.max(layout.height, ink.y + ink.height) + m,
  };
}

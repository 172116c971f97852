// Draws a text look's card: the title laid out for a nominal 1920-pixel frame at the style's own
// size, fitted into the card at rest, with the whole-text moves of the frame applied about its centre.

import type { ClipAnimations, TextStyle } from '../../model/document/project';
import { playingTextAnimations } from '../../model/catalogues/textAnimations';
import { applyCase, layOut } from '../../model/titles/layout';
import { lookedPieces, margins, wholeMove } from '../../model/titles/pieces';
import { fontString } from '../../model/fonts/fontRegistry';
import { makeCanvas } from './drawContext';
import { textMeasurer } from './textNode';
import { drawTitle, type Context2D } from './titleDraw';

export const CARD_COLOUR = '#26262b';
const NOMINAL_WIDTH = 1920;
const WRAP = 1728;

export interface CardClip {
  readonly text: string;
  readonly style: TextStyle;
  readonly animations: ClipAnimations;
  readonly duration: number;
}

export interface CardCanvases {
  readonly measure: Context2D;
  readonly text: Context2D;
  readonly scratch: Context2D;
}

/** Canvases shared by every card of a panel; the text and scratch canvases grow as needed. */
export function cardCanvases(): CardCanvases | null {
  const get = (w: number, h: number) => makeCanvas(w, h).getContext('2d') as Context2D | null;
  const measure = get(1, 1);
  const text = get(256, 256);
  const scratch = get(256, 256);
  return measure === null || text === null || scratch === null ? null : { measure, text, scratch };
}

/** The font string a card waits for: "italic ", the weight, 64px and the family, for its sample. */
export function cardFont(style: TextStyle): string {
  return `${style.italic ? 'italic ' : ''}${Math.round(style.weight)} 64px "${style.font.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;
}

export function drawLookCard(target: Context2D, card: { width: number; height: number }, canvases: CardCanvases, clip: CardClip, frame: number, colour: string | null = CARD_COLOUR): void {
  const { style } = clip;
  target.setTransform(1, 0, 0, 1, 0, 0);
  if (colour === null) target.clearRect(0, 0, card.width, card.height);
  else {
    target.fillStyle = colour;
    target.fillRect(0, 0, card.width, card.height);
  }
  const words = applyCase(clip.text, style.case);
  if (words.trim() === '') return;
  const px = style.size * (1080 / 1080);
  const font = fontString(style, px, words);
  const layout = layOut(words, textMeasurer(canvases.measure, font, style.letterSpacing * px, px), WRAP * (NOMINAL_WIDTH / 1920), (style.lineHeight ?? 1.2) * px, style.align);
  const rest = margins(layout, style, px, []);
  const k = Math.min((card.width * 0.86) / Math.max(1, rest.right - rest.x), (card.height * 0.7) / Math.max(1, rest.bottom - rest.y));
  const playing = playingTextAnimations(clip.animations, frame, clip.duration);
  const rect = margins(layout, style, px, playing);
  const w = Math.max(1, Math.ceil((rect.right - rect.x) * k));
  const h = Math.max(1, Math.ceil((rect.bottom - rect.y) * k));
  for (const g of [canvases.text, canvases.scratch]) {
    if (g.canvas.width < w || g.canvas.height < h) {
      g.canvas.width = Math.max(g.canvas.width, w);
      g.canvas.height = Math.max(g.canvas.height, h);
    }
  }
  drawTitle(canvases.text, canvases.scratch, {
    layout, style, px, font, pieces: lookedPieces(layout, playing), playing, frame, origin: { x: -rect.x, y: -rect.y }, scale: k,
  });
  const move = wholeMove(playing);
  const r = (move.rotation * Math.PI) / 180;
  const s = (-move.skew * Math.PI) / 180;
  target.save();
  target.translate(card.width / 2 + move.x * px * k, card.height / 2 + move.y * px * k);
  target.transform(Math.cos(r) * move.scaleX, Math.sin(r) * move.scaleX, -Math.sin(r + s) * move.scaleY, Math.cos(r + s) * move.scaleY, 0, 0);
  target.globalAlpha = Math.min(1, Math.max(0, move.opacity));
  target.drawImage(canvases.text.canvas, 0, 0, w, h, -(layout.width / 2 - rect.x) * k, -(layout.height / 2 - rect.y) * k, w, h);
  target.restore();
}

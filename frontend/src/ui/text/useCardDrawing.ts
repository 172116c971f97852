// Drawing a text card: once it nears the view and its font is loaded, its still frame; while it
// plays, its clip at 30 frames a second, looping over the clip's length.
import { useEffect, useState, type RefObject } from 'react';
import type { TextStyle } from '../../model/document/project';
import { documentFonts } from '../../services/fonts/registerFonts';
import { cardCanvases, cardFont, drawLookCard, type CardCanvases, type CardClip } from '../../services/render/lookCard';
import { useDrawWhenNear } from '../kit';

export const CARD_FPS = 30;

let shared: CardCanvases | null | undefined;
const canvases = () => (shared === undefined ? (shared = cardCanvases()) : shared);

export const reducedMotion = () => typeof matchMedia !== 'undefined' && matchMedia('(prefers-reduced-motion: reduce)').matches;

export interface CardDrawing {
  readonly style: TextStyle;
  readonly sample: string;
  /** The clip played while the card plays. */
  readonly clip: CardClip;
  /** The clip drawn while it does not, at `rest`. */
  readonly still: CardClip;
  readonly rest: number;
}

/** Whether the card's font is loaded and its frame drawn; `card` should keep its identity between renders. */
export function useCardDrawing(canvas: RefObject<HTMLCanvasElement | null>, size: { width: number; height: number }, card: CardDrawing, playing: boolean): boolean {
  const near = useDrawWhenNear(canvas);
  const [ready, setReady] = useState(false);
  const { style, sample } = card;

  useEffect(() => {
    if (!near) return;
    let live = true;
    void documentFonts.load(cardFont(style), sample === '' ? 'Aa' : sample).catch(() => {}).then(() => live && setReady(true));
    return () => void (live = false);
  }, [near, style, sample]);

  const { width, height } = size;
  useEffect(() => {
    const g = canvas.current?.getContext('2d');
    const pool = canvases();
    if (!ready || g === null || g === undefined || pool === null) return;
    if (!playing) {
      drawLookCard(g, { width, height }, pool, card.still, card.rest);
      return;
    }
    let frame = 0;
    let last = performance.now();
    let id = requestAnimationFrame(function tick(now) {
      if (now - last >= 1000 / CARD_FPS) {
        last = now;
        drawLookCard(g, { width, height }, pool, card.clip, frame);
        frame = (frame + 1) % card.clip.duration;
      }
      id = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(id);
  }, [canvas, ready, playing, card, width, height]);

  return ready;
}

// One look's card: its title drawn at rest once near the view and its font loaded, played while
// hovered or focused (unless reduced motion is asked for); a button that adds the look, draggable.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { lookAnimations } from '../../model/titles/applyLook';
import type { TextPreset } from '../../model/titles/textLooks';
import { documentFonts } from '../../services/fonts/registerFonts';
import { cardCanvases, cardFont, drawLookCard, type CardCanvases, type CardClip } from '../../services/render/lookCard';
import { useDrawWhenNear } from '../kit';
import { TEXT_TYPE } from '../editor/drops';

export const CARD_SIZE = { width: 192, height: 108 };
const FPS = 30;

let shared: CardCanvases | null | undefined;
const canvases = () => (shared === undefined ? (shared = cardCanvases()) : shared);

/** The card clip of a look: its sample, style and animations at 30 frames a second. */
export function cardClip(look: TextPreset): CardClip & { rest: number } {
  const animations = lookAnimations(look.animations, FPS);
  const i = animations.in?.duration ?? 0;
  const o = animations.out?.duration ?? 0;
  const duration = Math.max(1, i + o + 30, 2 * (animations.loop?.duration ?? 0));
  return { text: look.sample, style: look.style, animations, duration, rest: i };
}

const reducedMotion = () => typeof matchMedia !== 'undefined' && matchMedia('(prefers-reduced-motion: reduce)').matches;

export function LookCard({ look, disabled, onAdd, children }: { look: TextPreset; disabled: boolean; onAdd: () => void; children?: ReactNode }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const near = useDrawWhenNear(canvas);
  const [ready, setReady] = useState(false);
  const [playing, setPlaying] = useState(false);

  useEffect(() => {
    if (!near) return;
    let live = true;
    const font = cardFont(look.style);
    const sample = look.sample === '' ? 'Aa' : look.sample;
    void documentFonts.load(font, sample).catch(() => {}).then(() => live && setReady(true));
    return () => void (live = false);
  }, [near, look]);

  useEffect(() => {
    const g = canvas.current?.getContext('2d');
    const shared = canvases();
    if (!ready || g === null || g === undefined || shared === null) return;
    const clip = cardClip(look);
    if (!playing) {
      drawLookCard(g, CARD_SIZE, shared, { ...clip, animations: { ...clip.animations, loop: null } }, clip.rest);
      return;
    }
    let frame = 0;
    let last = performance.now();
    let id = requestAnimationFrame(function tick(now) {
      if (now - last >= 1000 / FPS) {
        last = now;
        drawLookCard(g, CARD_SIZE, shared, clip, frame);
        frame = (frame + 1) % clip.duration;
      }
      id = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(id);
  }, [ready, playing, look]);

  const moving = look.animations.in !== null || look.animations.out !== null || look.animations.loop !== null;
  const play = (on: boolean) => setPlaying(on && moving && !reducedMotion());

  return (
    <li className="text-look">
      <button
        type="button"
        className="text-look-card"
        aria-label={`Add ${look.label} text`}
        disabled={disabled}
        draggable={!disabled}
        onClick={onAdd}
        onDragStart={(event) => {
          event.dataTransfer.setData(TEXT_TYPE, look.key);
          event.dataTransfer.effectAllowed = 'copy';
        }}
        onPointerEnter={() => play(true)}
        onPointerLeave={() => play(false)}
        onFocus={() => play(true)}
        onBlur={() => play(false)}
      >
        <canvas ref={canvas} width={CARD_SIZE.width} height={CARD_SIZE.height} data-look={look.key} data-drawn={ready ? 'yes' : 'no'} />
        <span className="text-look-label">{look.label}</span>
      </button>
      {children}
    </li>
  );
}

// One look's card: its title drawn at rest once near the view and its font loaded, played while
// hovered or focused (unless reduced motion is asked for); a button that adds the look, draggable.
import { useMemo, useRef, useState, type ReactNode } from 'react';
import { lookAnimations } from '../../model/titles/applyLook';
import type { TextPreset } from '../../model/titles/textLooks';
import type { CardClip } from '../../services/render/lookCard';
import { TEXT_TYPE } from '../editor/drops';
import { CARD_FPS, reducedMotion, useCardDrawing } from './useCardDrawing';

export const CARD_SIZE = { width: 192, height: 108 };

/** The card clip of a look: its sample, style and animations at 30 frames a second. */
export function cardClip(look: TextPreset): CardClip & { rest: number } {
  const animations = lookAnimations(look.animations, CARD_FPS);
  const i = animations.in?.duration ?? 0;
  const o = animations.out?.duration ?? 0;
  const duration = Math.max(1, i + o + 30, 2 * (animations.loop?.duration ?? 0));
  return { text: look.sample, style: look.style, animations, duration, rest: i };
}

export function LookCard({ look, disabled, onAdd, children }: { look: TextPreset; disabled: boolean; onAdd: () => void; children?: ReactNode }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const [playing, setPlaying] = useState(false);
  const card = useMemo(() => {
    const clip = cardClip(look);
    return { style: look.style, sample: look.sample, clip, still: { ...clip, animations: { ...clip.animations, loop: null } }, rest: clip.rest };
  }, [look]);
  const ready = useCardDrawing(canvas, CARD_SIZE, card, playing);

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

// A picker card: the 160 × 90 thumbnail drawn by the panel's effects drawer and the name. The still is
// drawn when the card comes within 200 pixels of view; a card whose look moves plays its strip at 12
// frames a second while hovered or focused, unless the user asked for reduced motion.
import { Star } from 'lucide';
import { useEffect, useRef, useState } from 'react';
import type { DrawerLook, EffectsDrawer } from '../../services/render/effectsDrawer';
import { cx } from '../kit/cx';
import { Icon, useDrawWhenNear } from '../kit';

export interface PickerCardProps {
  readonly id: string;
  readonly name: string;
  readonly look: DrawerLook;
  readonly moves: boolean;
  readonly drawer: EffectsDrawer | null;
  readonly favourite: boolean;
  readonly chosen?: boolean;
  onChoose(): void;
  /** Absent for a card that cannot be a favourite. */
  onFavourite?(): void;
}

const reducedMotion = () => globalThis.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;

function paint(canvas: HTMLCanvasElement | null, frame: ImageBitmap | undefined): void {
  const g = canvas?.getContext('2d');
  if (g && frame && frame.width > 0) g.drawImage(frame, 0, 0, 160, 90);
}

export function PickerCard({ id, name, look, moves, drawer, favourite, chosen, onChoose, onFavourite }: PickerCardProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const card = useRef<HTMLDivElement>(null);
  const near = useDrawWhenNear(card);
  const [playing, setPlaying] = useState(false);
  const [drawn, setDrawn] = useState(false);

  useEffect(() => {
    if (!near || drawer === null) return;
    let live = true;
    drawer.still(look).then((frame) => {
      if (live) {
        paint(canvas.current, frame);
        setDrawn(true);
      }
      frame.close();
    }, () => {});
    return () => {
      live = false;
    };
  }, [near, drawer, look]);

  useEffect(() => {
    if (!playing || !moves || drawer === null || reducedMotion()) return;
    const surface = canvas.current;
    let live = true;
    let timer = 0;
    let strip: readonly ImageBitmap[] = [];
    drawer.strip(id, look).then((frames) => {
      if (!live) return;
      strip = frames;
      let i = 0;
      timer = window.setInterval(() => paint(surface, strip[(i += 1) % strip.length]), 1000 / 12);
    }, () => {});
    return () => {
      live = false;
      window.clearInterval(timer);
      // Left, the card shows the strip's seventh frame.
      paint(surface, strip[6]);
    };
  }, [playing, moves, drawer, id, look]);

  const favouriteLabel = favourite ? 'Take it out of your favourites' : 'Keep it in your favourites';
  return (
    <div ref={card} className={cx('picker-card', chosen && 'is-chosen')} onMouseEnter={() => setPlaying(true)} onMouseLeave={() => setPlaying(false)}>
      <button type="button" className="picker-card-choose" onClick={onChoose} onFocus={() => setPlaying(true)} onBlur={() => setPlaying(false)} aria-pressed={chosen}>
        <canvas ref={canvas} width={160} height={90} className="picker-thumb" aria-hidden="true" data-drawn={drawn ? 'yes' : 'no'} />
        <span className="picker-name">{name}</span>
      </button>
      {onFavourite !== undefined && <button
        type="button"
        className={cx('picker-favourite', favourite && 'is-favourite')}
        title={favouriteLabel}
        aria-label={`${name}: ${favourite ? 'a favourite' : 'add to favourites'}`}
        aria-pressed={favourite}
        onClick={onFavourite}
      >
        <Icon icon={Star} size={14} />
      </button>}
    </div>
  );
}

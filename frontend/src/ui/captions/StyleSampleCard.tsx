// One caption style's card: its sample drawn once near the view with its fonts loaded, looping over
// two seconds while pointed at (unless reduced motion is asked for), else resting at 0.85 s.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { CaptionStyle } from '../../model/document/project';
import type { StyleCard } from '../../model/captions/styleCards';
import { documentFonts } from '../../services/fonts/registerFonts';
import { SAMPLE_LOOP, SAMPLE_REST, drawSample, sampleCanvases, sampleFonts, samplePlan, type SampleCanvases } from '../../services/render/captionSample';
import { useDrawWhenNear } from '../kit';

export const SAMPLE_SIZE = { width: 160, height: 90 };

let shared: SampleCanvases | null | undefined;
export const sharedCanvases = () => (shared === undefined ? (shared = sampleCanvases()) : shared);

const reducedMotion = () => typeof matchMedia !== 'undefined' && matchMedia('(prefers-reduced-motion: reduce)').matches;

/** Loads every font a style's sample draws. */
export async function loadSampleFonts(key: string, overrides: Partial<CaptionStyle>): Promise<void> {
  const c = sharedCanvases();
  if (c === null) return;
  const plan = samplePlan(key, overrides);
  await Promise.all(sampleFonts(plan, c.measure).map(([font, text]) => documentFonts.load(font, text).catch(() => {})));
}

interface Props {
  readonly card: StyleCard;
  readonly overrides: Partial<CaptionStyle>;
  readonly action: string;
  readonly chosen: boolean;
  readonly onPick: (key: string) => void;
  readonly onTry: (key: string | null) => void;
}

export function StyleSampleCard({ card, overrides, action, chosen, onPick, onTry }: Props) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const near = useDrawWhenNear(canvas);
  const [ready, setReady] = useState(false);
  const [playing, setPlaying] = useState(false);
  const plan = useMemo(() => {
    try {
      return samplePlan(card.key, overrides);
    } catch {
      return null;
    }
  }, [card.key, overrides]);

  useEffect(() => {
    if (!near) return;
    let live = true;
    void loadSampleFonts(card.key, overrides).then(() => live && setReady(true));
    return () => void (live = false);
  }, [near, card.key, overrides]);

  useEffect(() => {
    const g = canvas.current?.getContext('2d');
    const c = sharedCanvases();
    if (!ready || plan === null || g == null || c === null) return;
    if (!playing) {
      drawSample(g, plan, SAMPLE_REST, c);
      return;
    }
    const began = performance.now();
    let id = requestAnimationFrame(function tick(now) {
      drawSample(g, plan, ((now - began) / 1000) % SAMPLE_LOOP, c);
      id = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(id);
  }, [ready, playing, plan]);

  const enter = () => {
    setPlaying(!reducedMotion());
    onTry(card.key);
  };
  const leave = () => {
    setPlaying(false);
    onTry(null);
  };

  return (
    <li className="caption-style">
      <button type="button" className="caption-style-card" aria-label={`${action} ${card.label}`} title={card.blurb} aria-pressed={chosen}
        onClick={() => onPick(card.key)} onPointerEnter={enter} onPointerLeave={leave} onFocus={enter} onBlur={leave}>
        <canvas ref={canvas} width={SAMPLE_SIZE.width} height={SAMPLE_SIZE.height} data-style={card.key} data-drawn={ready ? 'yes' : 'no'}
          data-playing={playing ? 'yes' : 'no'} />
        <span className="caption-style-name">{card.name}</span>
      </button>
    </li>
  );
}

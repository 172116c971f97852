// A template card's picture: its still once the card is near the view, its strip playing while hovered.

import { useEffect, useRef, useState } from 'react';
import type { Template } from '../../model/inspector/templateCatalogue';
import type { CardRenderer } from '../../services/templates/cardRenderer';
import { useDrawWhenNear } from '../kit';

const STRIP_STEP_MS = 120;

export function TemplateCardImage({ template, renderer, playing }: { template: Template; renderer: CardRenderer; playing: boolean }) {
  const box = useRef<HTMLSpanElement>(null);
  const [still, setStill] = useState<string | null>(null);
  const [strip, setStrip] = useState<readonly string[] | null>(null);
  const [step, setStep] = useState(0);

  const near = useDrawWhenNear(box);

  useEffect(() => {
    if (!near) return;
    let live = true;
    void renderer.still(template).then((url) => live && setStill(url), () => {});
    return () => {
      live = false;
    };
  }, [near, renderer, template]);

  useEffect(() => {
    if (!playing) return;
    let live = true;
    void renderer.frames(template).then((frames) => live && setStrip(frames.strip), () => {});
    const timer = setInterval(() => setStep((s) => s + 1), STRIP_STEP_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [playing, renderer, template]);

  const shown = playing && strip !== null ? strip[step % strip.length] : still;
  return (
    <span ref={box} className="template-picture" aria-hidden>
      {shown !== null && <img src={shown} alt="" width={160} height={90} />}
    </span>
  );
}

// The preview's transport: play and pause, shuttling forward and back, stepping, and going to a frame;
// driven by the panel's buttons, the timeline's requests and the play keys anywhere in the window.
import { useCallback, useEffect, useRef, useState } from 'react';
import { shuttleBackStepMs, shuttleForward } from '../../model/preview/canvas';
import type { TimelineViewStore, TransportRequest } from '../../model/timeline/viewState';
import type { PreviewEngine } from '../../services/preview/previewEngine';
import { actionOf } from '../../services/shortcuts/store';
import { isTextEntryTarget, isTypingTarget, modalOpen } from '../../services/shortcuts/targets';

export interface PreviewTransport {
  /** The shuttle's rate: 1 at normal speed, negative backwards. */
  readonly rate: number;
  togglePlay(): void;
  step(by: number): void;
  goTo(frame: number): void;
}

export function usePreviewTransport(engine: PreviewEngine | null, viewStore: TimelineViewStore, length: number, fps: number, transport: TransportRequest | null): PreviewTransport {
  const [rate, setRate] = useState(1);
  const backShuttle = useRef<number | null>(null);

  const stopBackShuttle = useCallback(() => {
    if (backShuttle.current !== null) window.clearInterval(backShuttle.current);
    backShuttle.current = null;
  }, []);

  const pause = useCallback(() => {
    stopBackShuttle();
    engine?.player.pause();
    setRate(1);
  }, [engine, stopBackShuttle]);

  const togglePlay = useCallback(() => {
    if (engine === null || length === 0) return;
    if (engine.player.state !== 'paused' || backShuttle.current !== null) pause();
    else {
      setRate(1);
      engine.player.play(1);
    }
  }, [engine, length, pause]);

  const shuttleOn = useCallback(() => {
    if (engine === null || length === 0) return;
    stopBackShuttle();
    const next = shuttleForward(engine.player.state !== 'paused' && rate > 0, rate);
    setRate(next);
    engine.player.play(next);
  }, [engine, length, rate, stopBackShuttle]);

  const shuttleBack = useCallback(() => {
    if (engine === null) return;
    const next = rate < 0 ? Math.max(-4, rate * 2) : -1;
    engine.player.pause();
    stopBackShuttle();
    setRate(next);
    backShuttle.current = window.setInterval(() => {
      const frame = viewStore.getState().playhead;
      if (frame <= 0) {
        stopBackShuttle();
        setRate(1);
        return;
      }
      viewStore.getState().setPlayhead(frame - 1);
    }, shuttleBackStepMs(fps, -next));
  }, [engine, rate, fps, viewStore, stopBackShuttle]);

  const step = useCallback((by: number) => {
    pause();
    viewStore.getState().setPlayhead(Math.max(0, viewStore.getState().playhead + by));
  }, [pause, viewStore]);

  const goTo = useCallback((frame: number) => {
    pause();
    viewStore.getState().setPlayhead(Math.max(0, frame));
  }, [pause, viewStore]);

  useEffect(() => stopBackShuttle, [stopBackShuttle]);

  // Transport requests from the timeline.
  const lastTransport = useRef(transport?.count ?? 0);
  useEffect(() => {
    if (transport === null || transport.count === lastTransport.current) return;
    lastTransport.current = transport.count;
    if (transport.want === 'play') {
      if (engine?.player.state === 'paused') togglePlay();
    } else if (transport.want === 'toggle') togglePlay();
    else pause();
  }, [transport, engine, togglePlay, pause]);

  // Keys anywhere in the window.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const action = actionOf(event);
      if (action !== 'play' && action !== 'pause' && action !== 'shuttle-back' && action !== 'shuttle-forward') return;
      // The canvas takes Space itself (held, it pans).
      if (event.defaultPrevented || modalOpen()) return;
      const owns = event.ctrlKey || event.metaKey ? isTextEntryTarget(event.target) : isTypingTarget(event.target);
      if (owns) return;
      event.preventDefault();
      if (action === 'play') togglePlay();
      else if (action === 'pause') pause();
      else if (action === 'shuttle-back') shuttleBack();
      else shuttleOn();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [togglePlay, pause, shuttleBack, shuttleOn]);

  return { rate, togglePlay, step, goTo };
}

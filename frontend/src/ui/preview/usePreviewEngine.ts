// The preview engine of the open project: made for it, fed the shown sequence, the playhead, the loop,
// the proxies and the canvas's size, and destroyed with it; what it drew and how it plays, for the panel.
import { useEffect, useRef, useState } from 'react';
import type { ResolvedSequence } from '../../model/plan/timeline';
import type { TimelineViewStore } from '../../model/timeline/viewState';
import { previewGraphicsLabel, usePreviewGraphics } from '../../services/diagnostics';
import { proxies } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import { cannotStart, previewPlaying, type DrawnLayer, type PreviewEngine, type PreviewEngineFactory } from '../../services/preview/previewEngine';
import type { PlayerStatus } from '../../services/preview/player';

export interface PreviewEngineInputs {
  readonly factory: PreviewEngineFactory;
  readonly session: EditorProject;
  readonly viewStore: TimelineViewStore;
  readonly resolved: ResolvedSequence | null;
  readonly lite: boolean;
  readonly playhead: number;
  readonly looping: boolean;
  readonly length: number;
  /** The canvas's size on screen, in CSS pixels. */
  readonly shown: { readonly width: number; readonly height: number };
  /** Where the canvas goes once the engine is made. */
  readonly canvasHost: { readonly current: HTMLElement | null };
  readonly show: (text: string | null) => void;
}

export interface PreviewEngineState {
  readonly engine: PreviewEngine | null;
  readonly startError: string | null;
  readonly status: PlayerStatus;
  /** The layers the engine drew last, the same array while they stay the same. */
  readonly layers: DrawnLayer[];
}

export function usePreviewEngine({ factory, session, viewStore, resolved, lite, playhead, looping, length, shown, canvasHost, show }: PreviewEngineInputs): PreviewEngineState {
  const [engine, setEngine] = useState<PreviewEngine | null>(null);
  const [startError, setStartError] = useState<string | null>(null);
  const [status, setStatus] = useState<PlayerStatus>('paused');
  const [layers, setLayers] = useState<DrawnLayer[]>([]);

  // Engine life: made for the open project, made again when the factory, the view or lite mode change.
  const sequenceRef = useRef(resolved);
  sequenceRef.current = resolved;
  useEffect(() => {
    const first = sequenceRef.current;
    if (first === null) return;
    let made: PreviewEngine | null = null;
    let gone = false;
    setStartError(null);
    factory({
      sequence: first,
      media: session.media,
      lookup: (id) => session.project.media.find((m) => m.id === id),
      pictures: (media) => proxies.current()?.pictureFor(media.path) ?? null,
      lite,
      onFrame: (frame) => viewStore.getState().setPlayhead(frame),
      onState: (next) => {
        setStatus(next);
        viewStore.getState().setPlaying(next !== 'paused');
        previewPlaying.set(next !== 'paused');
      },
      onProblem: (text) => show(text),
    }).then(
      (engine) => {
        if (gone) {
          engine.destroy();
          return;
        }
        made = engine;
        canvasHost.current?.replaceChildren(engine.canvas);
        usePreviewGraphics.setState({ graphics: previewGraphicsLabel(engine.graphics === 'WebGPU' ? 'webgpu' : 'webgl', engine.graphics !== 'WebGL', engine.lite) });
        engine.player.seek(viewStore.getState().playhead);
        setEngine(engine);
      },
      (error: unknown) => {
        if (!gone) show(null);
        if (!gone) setStartError(cannotStart(error instanceof Error ? error.message : String(error)));
      },
    );
    return () => {
      gone = true;
      made?.destroy();
      setEngine(null);
      viewStore.getState().setPlaying(false);
      previewPlaying.set(false);
    };
  }, [factory, session, viewStore, lite, show, canvasHost]);

  // Proxies changing: pictures change.
  useEffect(() => {
    if (engine === null) return;
    let stop = () => {};
    const follow = () => {
      stop();
      const maker = proxies.current();
      stop = maker === null ? () => {} : maker.onChange(() => engine.player.picturesChanged());
    };
    follow();
    const stopCurrent = proxies.onCurrent(follow);
    return () => {
      stopCurrent();
      stop();
    };
  }, [engine]);

  // The shown sequence.
  useEffect(() => {
    if (engine === null || resolved === null) return;
    engine.resize(resolved.width, resolved.height);
    engine.player.setSequence(resolved);
    engine.prepareCuts(resolved);
  }, [engine, resolved]);

  // The timeline's playhead.
  useEffect(() => {
    if (engine !== null && engine.player.frame !== playhead) engine.player.seek(playhead);
  }, [engine, playhead]);

  useEffect(() => {
    engine?.player.setLoop(looping && length > 0 ? { from: 0, to: length } : null);
  }, [engine, looping, length]);

  useEffect(() => {
    if (engine === null) return;
    const refresh = () => {
      const next = engine.layers();
      setLayers((before) => (JSON.stringify(before) === JSON.stringify(next) ? before : next));
    };
    refresh();
    return engine.onDraw(refresh);
  }, [engine]);

  useEffect(() => {
    if (engine === null) return;
    const ratio = window.devicePixelRatio || 1;
    engine.setViewport(Math.round(shown.width * ratio), Math.round(shown.height * ratio));
  }, [engine, shown.width, shown.height]);

  return { engine, startError, status, layers };
}

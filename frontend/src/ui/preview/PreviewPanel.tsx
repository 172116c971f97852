// The editor's preview: the engine for the open project kept in step with the timeline, the canvas
// scaled into the panel, transport, zoom and guides, and moving, scaling, turning, cropping and masking
// the chosen layer directly on the canvas, and typing into a title there.
import { ChevronFirst, ChevronLast, Pause, Play, Repeat, StepBack, StepForward } from 'lucide';
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { Clip, MediaClip, TextClip } from '../../model/document/project';
import type { EditCommand } from '../../model/edit';
import { applyCommand } from '../../model/edit';
import { editProperty, localAtPlayhead } from '../../model/edit/editProperty';
import { propertyAt } from '../../model/keyframes/lanes';
import { sequenceEnd } from '../../model/plan/timeline';
import {
  fitView, GUIDES_KEY, keepScale, pickLayer, quadBounds, rateText, readGuides, shownSize, toFrame, wheelZoom, zoomAbout, ZOOM_CHOICES,
  type CanvasGuides, type Crop, type Guide, type Point, type View,
} from '../../model/preview/canvas';
import { clipName, pictureBox, soloedSequence } from '../../model/preview/panelRules';
import { findClip } from '../../model/timeline/builders';
import { appLogger } from '../../services/logging/logger';
import { isLite } from '../../services/preferences/preferences';
import { readKey, writeKey } from '../../services/preferences/storage';
import { useProject } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import { LITE_BADGE, LITE_TITLE, loadPreviewEngine, type PreviewEngineFactory } from '../../services/preview/previewEngine';
import { IconButton, Menu, type MenuEntry } from '../kit';
import { useTimelineEdits, useTimelineView, useTimelineViewStore } from '../editor/TimelineView';
import { CropHandles, FrameGuides, InlineTitleEditor, MaskOverlay, screenSpace, SelectionOutlines, TransformHandles } from './CanvasOverlays';
import {
  chooseMode, CropDrag, GestureController, MaskDrag, MoveDrag, PanDrag, ScaleDrag, TurnDrag,
  type CanvasDrag, type CanvasEffects, type CanvasMode, type CanvasState, type PointerAt,
} from './canvasGestures';
import { usePreviewEngine } from './usePreviewEngine';
import { usePreviewTransport } from './usePreviewTransport';
import './preview.css';

export const PreviewEngineContext = createContext<PreviewEngineFactory>(loadPreviewEngine);

function readStoredGuides(): CanvasGuides {
  return readGuides(readKey(GUIDES_KEY));
}

export function PreviewPanel() {
  const session = useProject((s) => s);
  return session === null ? null : <PreviewOf session={session} />;
}

function PreviewOf({ session }: { session: EditorProject }) {
  const factory = useContext(PreviewEngineContext);
  const viewStore = useTimelineViewStore();
  const edits = useTimelineEdits();
  const project = useProject((s) => s?.project ?? null);
  const edited = useProject((s) => s?.sequence ?? null);
  const pending = useTimelineView((v) => v.pending);
  const soloed = useTimelineView((v) => v.soloed);
  const playhead = useTimelineView((v) => v.playhead);
  const selection = useTimelineView((v) => v.selection);
  const transport = useTimelineView((v) => v.transport);
  const [lite] = useState(isLite);
  const [problem, setProblem] = useState<string | null>(null);
  const [looping, setLooping] = useState(false);
  const [safeAreas, setSafeAreas] = useState(false);
  const [mode, setMode] = useState<CanvasMode>('layers');
  const [inlineText, setInlineText] = useState<{ clipId: string; text: string } | null>(null);
  const [zoom, setZoom] = useState<View | null>(null);
  const [guides, setGuides] = useState<CanvasGuides>(readStoredGuides);
  const [menu, setMenu] = useState<{ kind: 'zoom' | 'guides'; anchor: Element } | null>(null);
  const [region, setRegion] = useState({ width: 0, height: 0 });
  const [snapped, setSnapped] = useState<readonly Guide[]>([]);
  const regionRef = useRef<HTMLDivElement>(null);
  const canvasHost = useRef<HTMLDivElement>(null);
  const spaceHeld = useRef<{ panned: boolean } | null>(null);

  const sequence = useMemo(() => {
    const shown = pending ?? edited;
    return shown === null ? null : soloedSequence(shown, soloed);
  }, [pending, edited, soloed]);
  const resolved = useMemo(() => (sequence === null ? null : session.nested(sequence)), [session, sequence, project]); // eslint-disable-line react-hooks/exhaustive-deps
  const length = resolved === null ? 0 : sequenceEnd(resolved);
  const frameSize = useMemo(() => ({ width: sequence?.width ?? 1920, height: sequence?.height ?? 1080 }), [sequence?.width, sequence?.height]);
  const fps = sequence === null ? 30 : sequence.fps.numerator / sequence.fps.denominator;

  const show = useCallback((text: string | null) => {
    setProblem(text);
    if (text !== null) void appLogger().log('warn', `shown: ${text}`).catch(() => {});
  }, []);

  // The drawing region's size.
  useLayoutEffect(() => {
    const element = regionRef.current;
    if (element === null) return;
    const measure = () => setRegion((before) => {
      const next = { width: element.clientWidth, height: element.clientHeight };
      return before.width === next.width && before.height === next.height ? before : next;
    });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const view = zoom ?? fitView(region, frameSize);
  const shown = shownSize(frameSize, view.scale);
  const { engine, startError, status, layers } = usePreviewEngine({ factory, session, viewStore, resolved, lite, playhead, looping, length, shown, canvasHost, show });
  const { rate, togglePlay, step, goTo } = usePreviewTransport(engine, viewStore, length, fps, transport);

  // ---- canvas editing

  const selected = selection.size === 1 ? [...selection][0] : null;
  const pickable = useMemo(
    () => layers.filter((layer) => {
      const found = sequence === null ? null : findClip(sequence, layer.clipId);
      return found !== null && !found.track.locked && found.clip.kind !== 'adjustment';
    }),
    [layers, sequence],
  );
  const selectedLayer = selected === null ? null : pickable.find((l) => l.clipId === selected) ?? null;
  const selectedClip = selected === null || edited === null ? null : findClip(edited, selected);
  const cropMode = mode === 'crop';
  const maskMode = mode === 'mask';
  const cropClip = cropMode && selectedClip !== null && !selectedClip.track.locked && selectedClip.clip.kind === 'media' && selectedClip.clip.stream === 'video' ? (selectedClip.clip as MediaClip) : null;
  useEffect(() => {
    if (cropMode && cropClip === null) setMode((now) => chooseMode(now, 'crop', false));
  }, [cropMode, cropClip]);
  const hasMask = selectedClip !== null && !selectedClip.track.locked && selectedClip.clip.mask !== null;
  const maskClip = maskMode && hasMask ? selectedClip!.clip : null;
  useEffect(() => {
    if (maskMode && maskClip === null) setMode((now) => chooseMode(now, 'mask', false));
  }, [maskMode, maskClip]);

  const toFramePoint = (event: { clientX: number; clientY: number }): Point => {
    const rect = regionRef.current!.getBoundingClientRect();
    return toFrame(view, { x: event.clientX - rect.left, y: event.clientY - rect.top });
  };
  const pointerAt = (event: ReactPointerEvent): PointerAt => ({ frame: toFramePoint(event), client: { x: event.clientX, y: event.clientY }, shift: event.shiftKey });

  const valueAt = (clip: Clip, property: 'position' | 'scale' | 'rotation' | 'crop') => propertyAt(clip, property, localAtPlayhead(clip, viewStore.getState().playhead));

  // The drags read what this render shows, whenever their events come.
  const latest = useRef({ session, edited, view, frameSize, pickable, viewStore, edits });
  latest.current = { session, edited, view, frameSize, pickable, viewStore, edits };
  const [gestures] = useState(() => {
    const state: CanvasState = {
      edited: () => latest.current.edited,
      playhead: () => latest.current.viewStore.getState().playhead,
      frameSize: () => latest.current.frameSize,
      view: () => latest.current.view,
      otherLayers: (clipId) => latest.current.pickable.filter((l) => l.clipId !== clipId).map((l) => l.quad),
    };
    const effects: CanvasEffects = {
      setView: setZoom,
      setSnapped,
      showPending: (command: EditCommand | null) => {
        const { session: open, edited: shownSequence, viewStore: store } = latest.current;
        if (command === null || shownSequence === null) {
          store.getState().setPending(null);
          return;
        }
        try {
          const next = applyCommand(open.project, command);
          store.getState().setPending(next.sequences.find((s) => s.id === shownSequence.id) ?? null);
        } catch {
          store.getState().setPending(null);
        }
      },
      commit: (command) => latest.current.edits.execute(command),
    };
    return new GestureController(state, effects);
  });
  useEffect(() => () => gestures.cancel(), [gestures]);

  const startDrag = (next: CanvasDrag, event: ReactPointerEvent) => {
    gestures.begin(next, pointerAt(event));
    (event.currentTarget as Element).setPointerCapture?.(event.pointerId);
    event.stopPropagation();
    event.preventDefault();
  };

  // ---- the inline title editor

  const inlineDone = useRef(false);
  const openInline = (clip: TextClip) => {
    inlineDone.current = false;
    setInlineText({ clipId: clip.id, text: clip.text });
  };
  const endInline = (commit: boolean) => {
    const open = inlineText;
    if (open === null || inlineDone.current) return;
    inlineDone.current = true;
    setInlineText(null);
    regionRef.current?.focus();
    const found = edited === null ? null : findClip(edited, open.clipId);
    if (!commit || found === null || found.clip.kind !== 'text' || open.text === '' || open.text === found.clip.text) return;
    edits.execute({ type: 'updateClip', sequenceId: edited!.id, clipId: open.clipId, changes: { text: open.text } });
  };

  const onDoubleClick = (event: React.MouseEvent<HTMLDivElement>) => {
    const hit = pickLayer(pickable, toFramePoint(event), null, false);
    const found = hit === null || edited === null ? null : findClip(edited, hit);
    if (found === null || found.clip.kind !== 'text') return;
    viewStore.getState().select([found.clip.id]);
    openInline(found.clip);
  };

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    const point = toFramePoint(event);
    if (event.button === 1 || (event.button === 0 && spaceHeld.current !== null)) {
      if (spaceHeld.current !== null) spaceHeld.current.panned = true;
      startDrag(new PanDrag(gestures), event);
      return;
    }
    if (event.button !== 0) return;
    canvasHost.current?.parentElement?.focus();
    if (cropMode || maskMode) {
      setMode('layers');
      return;
    }
    const hit = pickLayer(pickable, point, selected, event.altKey);
    const store = viewStore.getState();
    if (hit === null) {
      store.clearSelection();
      return;
    }
    if ((event.shiftKey || event.ctrlKey) && !event.altKey) store.select([hit], 'toggle');
    else store.select([hit]);
    const found = edited === null ? null : findClip(edited, hit);
    const layer = pickable.find((l) => l.clipId === hit);
    if (found === null || layer === undefined) return;
    startDrag(new MoveDrag(gestures, hit, quadBounds(layer.quad)), event);
  };

  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (gestures.dragging) gestures.move(pointerAt(event));
  };
  const onPointerUp = (event: ReactPointerEvent<HTMLDivElement>) => gestures.end(pointerAt(event));
  const onPointerCancel = () => gestures.cancel();

  const onWheel = (event: WheelEvent) => {
    if (!event.ctrlKey && !event.metaKey) return;
    event.preventDefault();
    const rect = regionRef.current!.getBoundingClientRect();
    setZoom(wheelZoom(view, event.deltaY, { x: event.clientX - rect.left, y: event.clientY - rect.top }));
  };
  const wheelRef = useRef(onWheel);
  wheelRef.current = onWheel;
  useEffect(() => {
    const element = regionRef.current;
    if (element === null) return;
    const listener = (event: WheelEvent) => wheelRef.current(event);
    element.addEventListener('wheel', listener, { passive: false });
    return () => element.removeEventListener('wheel', listener);
  }, []);

  const nudge = (command: EditCommand | null) => edits.execute(command);
  const onCanvasKey = (event: React.KeyboardEvent) => {
    if (event.key === ' ' && !event.repeat) {
      spaceHeld.current = { panned: false };
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    if ((cropMode || maskMode) && (event.key === 'Escape' || event.key === 'Enter')) {
      setMode('layers');
      event.preventDefault();
      return;
    }
    if (event.key === 'Enter' && selectedClip?.clip.kind === 'text' && !selectedClip.track.locked) {
      openInline(selectedClip.clip);
      event.preventDefault();
      return;
    }
    if (selectedClip === null || edited === null || selectedClip.track.locked) return;
    const clip = selectedClip.clip;
    const local = localAtPlayhead(clip, viewStore.getState().playhead);
    const big = event.shiftKey;
    const arrows: Record<string, [number, number]> = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    let command: EditCommand | null | undefined;
    if (event.key in arrows) {
      const [x, y] = arrows[event.key];
      const by = big ? 10 : 1;
      const [px, py] = propertyAt(clip, 'position', local);
      command = editProperty(edited.id, clip, 'position', local, [px + (x * by) / frameSize.width, py + (y * by) / frameSize.height]);
    } else if (event.key === '[' || event.key === ']' || event.key === '{' || event.key === '}') {
      const [r] = propertyAt(clip, 'rotation', local);
      const by = (event.key === '[' || event.key === '{' ? -1 : 1) * (big ? 15 : 1);
      command = editProperty(edited.id, clip, 'rotation', local, [Math.round((r + by) * 100) / 100]);
    } else if (!event.ctrlKey && ['-', '_', '+', '='].includes(event.key)) {
      const [sx, sy] = propertyAt(clip, 'scale', local);
      const factor = (event.key === '-' || event.key === '_' ? -1 : 1) * (big ? 0.1 : 0.01) + 1;
      command = editProperty(edited.id, clip, 'scale', local, [keepScale(sx * factor), keepScale(sy * factor)]);
    }
    if (command === undefined) return;
    event.preventDefault();
    event.stopPropagation();
    nudge(command);
  };
  const onCanvasKeyUp = (event: React.KeyboardEvent) => {
    if (event.key !== ' ' || spaceHeld.current === null) return;
    const panned = spaceHeld.current.panned;
    spaceHeld.current = null;
    event.preventDefault();
    event.stopPropagation();
    if (!panned) togglePlay();
  };

  // ---- overlays

  const screen = screenSpace(view);
  const cropBox = (() => {
    if (cropClip === null || engine === null) return null;
    const shape = engine.pictureShape(cropClip.id);
    if (shape === null) return null;
    const local = localAtPlayhead(cropClip, playhead);
    const [x, y] = propertyAt(cropClip, 'position', local);
    const [scaleX, scaleY] = propertyAt(cropClip, 'scale', local);
    const [rotation] = propertyAt(cropClip, 'rotation', local);
    return pictureBox(frameSize, shape, { x, y, scaleX, scaleY, rotation });
  })();

  const handleDown = (event: ReactPointerEvent, drag: () => CanvasDrag) => {
    if (event.button !== 0) return;
    startDrag(drag(), event);
  };

  const selectedName = selectedClip === null ? null : clipName(selectedClip.clip, (id) => session.project.media.find((m) => m.id === id));
  const menuEntries: MenuEntry[] = menu?.kind === 'zoom'
    ? [
      { label: 'Fit', role: 'radio', checked: zoom === null, onSelect: () => setZoom(null) },
      ...ZOOM_CHOICES.map((scale): MenuEntry => ({
        label: `${scale * 100} %`,
        role: 'radio',
        checked: zoom?.scale === scale,
        onSelect: () => setZoom(zoomAbout(view, scale, { x: region.width / 2, y: region.height / 2 })),
      })),
    ]
    : [
      { label: 'Rule of thirds', role: 'checkbox', checked: guides.thirds, onSelect: () => storeGuides({ ...guides, thirds: !guides.thirds }) },
      { label: 'Grid', role: 'checkbox', checked: guides.grid, onSelect: () => storeGuides({ ...guides, grid: !guides.grid }) },
    ];
  function storeGuides(next: CanvasGuides) {
    setGuides(next);
    writeKey(GUIDES_KEY, JSON.stringify(next));
  }

  const playing = status !== 'paused';
  const message = startError ?? problem;
  const canEditSelected = selectedClip !== null && !selectedClip.track.locked;
  const inlineLayer = inlineText === null ? undefined : layers.find((l) => l.clipId === inlineText.clipId);
  return (
    <div className="preview">
      <div className="preview-head">
        <h2>Preview</h2>
        {engine?.lite === true && <span className="badge" title={LITE_TITLE}>{LITE_BADGE}</span>}
        <button type="button" className="btn btn-ghost btn-sm" onClick={(e) => setMenu({ kind: 'zoom', anchor: e.currentTarget })}>
          {`Zoom: ${zoom === null ? 'Fit' : `${Math.round(zoom.scale * 100)} %`}`}
        </button>
        <button type="button" className="btn btn-ghost btn-sm" onClick={(e) => setMenu({ kind: 'guides', anchor: e.currentTarget })}>Composition guides</button>
        <button type="button" className="btn btn-ghost btn-sm" onClick={() => setSafeAreas(!safeAreas)}>{safeAreas ? 'Hide safe areas' : 'Show safe areas'}</button>
        {cropClip !== null || (cropMode === false && selectedClip?.clip.kind === 'media' && (selectedClip.clip as MediaClip).stream === 'video' && canEditSelected)
          ? <button type="button" className="btn btn-ghost btn-sm" aria-pressed={cropMode} onClick={() => setMode(chooseMode(mode, 'crop', !cropMode))}>{cropMode ? 'Done cropping' : 'Crop on the canvas'}</button>
          : null}
        {hasMask && (
          <button type="button" className="btn btn-ghost btn-sm" aria-pressed={maskMode} onClick={() => setMode(chooseMode(mode, 'mask', !maskMode))}>{maskMode ? 'Done moving the mask' : 'Move the mask on the canvas'}</button>
        )}
      </div>
      <div
        ref={regionRef}
        className="preview-region"
        tabIndex={0}
        role="application"
        aria-label={selectedName === null ? 'Canvas: click a layer to choose it' : `Canvas: ${selectedName} selected`}
        aria-description="The arrows move the chosen layer, Shift by ten pixels; [ and ] turn it; minus and plus scale it; Enter types into a text."
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerCancel}
        onKeyDown={onCanvasKey}
        onKeyUp={onCanvasKeyUp}
        onDoubleClick={onDoubleClick}
      >
        <div
          ref={canvasHost}
          className="preview-canvas"
          style={{ left: view.left, top: view.top, width: shown.width, height: shown.height }}
        />
        <svg className="preview-overlay" width={region.width} height={region.height}>
          <FrameGuides screen={screen} frame={frameSize} region={region} safeAreas={safeAreas} guides={guides} snapped={snapped} />
          <SelectionOutlines screen={screen} selection={selection} layers={pickable} />
          {cropBox !== null && cropClip !== null && (
            <CropHandles screen={screen} box={cropBox} crop={valueAt(cropClip, 'crop') as unknown as Crop}
              onHandle={(e, handle) => handleDown(e, () => new CropDrag(gestures, cropClip.id, handle, cropBox))} />
          )}
          {maskClip !== null && maskClip.mask !== null && selectedLayer !== null && (
            <MaskOverlay screen={screen} mask={maskClip.mask} quad={selectedLayer.quad} scale={valueAt(maskClip, 'scale') as unknown as [number, number]}
              onHandle={(e, handle, space) => handleDown(e, () => new MaskDrag(gestures, maskClip.id, handle, space))} />
          )}
          {!cropMode && !maskMode && selectedLayer !== null && canEditSelected && (
            <TransformHandles screen={screen} quad={selectedLayer.quad} region={region}
              onScale={(e, handle, centre, rotation) => handleDown(e, () => new ScaleDrag(gestures, selectedClip!.clip.id, handle, centre, rotation))}
              onTurn={(e, centre) => handleDown(e, () => new TurnDrag(gestures, selectedClip!.clip.id, centre))} />
          )}
        </svg>
        {inlineText !== null && inlineLayer !== undefined && (
          <InlineTitleEditor screen={screen} quad={inlineLayer.quad} text={inlineText.text}
            onChange={(text) => setInlineText({ ...inlineText, text })} onEnd={endInline} />
        )}
      </div>
      <div className="preview-transport" role="toolbar" aria-label="Playback">
        <IconButton label="Go to the start" shortcut="Home" icon={ChevronFirst} onClick={() => goTo(0)} />
        <IconButton label="Back a frame" shortcut="Left" icon={StepBack} onClick={() => step(-1)} />
        <IconButton label={playing ? 'Pause' : 'Play'} shortcut="Space" icon={playing ? Pause : Play} disabled={length === 0 || engine === null} onClick={togglePlay} />
        <IconButton label="Forward a frame" shortcut="Right" icon={StepForward} onClick={() => step(1)} />
        <IconButton label="Go to the end" shortcut="End" icon={ChevronLast} onClick={() => goTo(Math.max(0, length - 1))} />
        <IconButton label={looping ? 'Stop looping' : 'Loop'} icon={Repeat} aria-pressed={looping} onClick={() => setLooping(!looping)} />
        <span className="preview-rate" aria-live="polite">{rateText(rate)}</span>
      </div>
      <p className="preview-message" role="status" aria-label="Preview message">{message ?? ''}</p>
      {menu !== null && <Menu anchor={menu.anchor} entries={menuEntries} label={menu.kind === 'zoom' ? 'Zoom' : 'Composition guides'} onClose={() => setMenu(null)} />}
    </div>
  );
}

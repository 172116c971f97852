// The editor's preview: the engine for the open project kept in step with the timeline, the canvas
// scaled into the panel, transport, zoom and guides, and moving, scaling, turning, cropping and masking
// the chosen layer directly on the canvas, and typing into a title there.
import { ChevronFirst, ChevronLast, Pause, Play, Repeat, StepBack, StepForward } from 'lucide';
import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import type { Clip, ClipMask, MediaClip, Sequence, TextClip } from '../../model/document/project';
import type { EditCommand } from '../../model/edit';
import { applyCommand } from '../../model/edit';
import { editProperty, localAtPlayhead } from '../../model/edit/editProperty';
import { propertyAt } from '../../model/keyframes/lanes';
import { sequenceEnd } from '../../model/plan/timeline';
import {
  cropFromHandle, cropHandleTitle, fitView, GUIDES_KEY, handleTitle, keepScale, pickLayer, quadBounds, rateText,
  readGuides, scaleFromHandle, shownSize, shuttleBackStepMs, shuttleForward, snapGuides, snapMove, SNAP_PIXELS, DRAG_START_PIXELS,
  toFrame, turnRotation, wheelZoom, zoomAbout, ZOOM_CHOICES, type CanvasGuides, type Crop, type Guide, type Handle, type Point,
  type Quad, type View,
} from '../../model/preview/canvas';
import { dragMask, maskHandles, maskOutline, maskSpace, MASK_HANDLE_TITLES, type MaskHandleKind, type MaskSpace, type TextInk } from '../../model/preview/maskHandles';
import { boxQuad, clipName, dragInBox, pictureBox, soloedSequence, type PictureBox } from '../../model/preview/panelRules';
import { MASK_TEXT_PIXELS, maskFont, maskText } from '../../model/render/masks';
import { previewGraphicsLabel, usePreviewGraphics } from '../../services/diagnostics';
import { appLogger } from '../../services/logging/logger';
import { isLite } from '../../services/preferences/preferences';
import { readKey, writeKey } from '../../services/preferences/storage';
import { proxies, useProject } from '../../services/editor';
import type { EditorProject } from '../../services/project/editorProject';
import {
  cannotStart, LITE_BADGE, LITE_TITLE, loadPreviewEngine, previewPlaying, type DrawnLayer, type PreviewEngine, type PreviewEngineFactory,
} from '../../services/preview/previewEngine';
import type { PlayerStatus } from '../../services/preview/player';
import { actionOf } from '../../services/shortcuts/store';
import { isTextEntryTarget, isTypingTarget, modalOpen } from '../../services/shortcuts/targets';
import { IconButton, Menu, type MenuEntry } from '../kit';
import { useTimelineEdits, useTimelineView, useTimelineViewStore } from '../editor/TimelineView';
import './preview.css';

export const PreviewEngineContext = createContext<PreviewEngineFactory>(loadPreviewEngine);

const HANDLES: readonly Handle[] = ['top-left', 'top', 'top-right', 'right', 'bottom-right', 'bottom', 'bottom-left', 'left'];
const TURN_OFFSET = 24;
const SAFE_INSETS = [0.035, 0.05];

type Drag =
  | { kind: 'pan'; start: Point; view: View }
  | { kind: 'move'; clipId: string; start: Point; position: [number, number]; bounds: ReturnType<typeof quadBounds>; moved: boolean }
  | { kind: 'scale'; clipId: string; handle: Handle; start: Point; scale: [number, number]; centre: Point; rotation: number }
  | { kind: 'turn'; clipId: string; start: Point; rotation: number; centre: Point }
  | { kind: 'crop'; clipId: string; handle: Handle; start: Point; crop: Crop; box: PictureBox }
  | { kind: 'mask'; clipId: string; handle: MaskHandleKind; start: Point; mask: ClipMask; space: MaskSpace };

/** The least size of the inline title editor, in screen pixels. */
const EDITOR_MIN = { width: 120, height: 40 };

let inkCanvas: CanvasRenderingContext2D | null = null;

/** A text mask's ink at 100 pixels, measured in the page; null where it cannot be. */
function measureInk(mask: ClipMask): TextInk | null {
  if (mask.type !== 'text' || typeof document === 'undefined') return null;
  inkCanvas ??= document.createElement('canvas').getContext('2d');
  const g = inkCanvas;
  const text = maskText(mask);
  if (g === null || text === '') return null;
  const face = maskFont(mask);
  g.font = `${face.weight} ${MASK_TEXT_PIXELS}px "${face.family}"`;
  const ink = g.measureText(text);
  return { width: ink.actualBoundingBoxLeft + ink.actualBoundingBoxRight, height: ink.actualBoundingBoxAscent + ink.actualBoundingBoxDescent };
}

const findClip = (sequence: Sequence, clipId: string): { clip: Clip; locked: boolean } | null => {
  for (const track of sequence.tracks) {
    const clip = track.clips.find((c) => c.id === clipId);
    if (clip !== undefined) return { clip, locked: track.locked };
  }
  return null;
};

const handlePoint = (quad: Quad, handle: Handle): Point => {
  const mid = (a: Point, b: Point) => ({ x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 });
  switch (handle) {
    case 'top-left': return quad[0];
    case 'top': return mid(quad[0], quad[1]);
    case 'top-right': return quad[1];
    case 'right': return mid(quad[1], quad[2]);
    case 'bottom-right': return quad[2];
    case 'bottom': return mid(quad[2], quad[3]);
    case 'bottom-left': return quad[3];
    default: return mid(quad[3], quad[0]);
  }
};

const centreOf = (quad: Quad): Point => ({ x: (quad[0].x + quad[2].x) / 2, y: (quad[0].y + quad[2].y) / 2 });
const quadRotation = (quad: Quad) => (Math.atan2(quad[1].y - quad[0].y, quad[1].x - quad[0].x) * 180) / Math.PI;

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
  const [engine, setEngine] = useState<PreviewEngine | null>(null);
  const [startError, setStartError] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  const [status, setStatus] = useState<PlayerStatus>('paused');
  const [rate, setRate] = useState(1);
  const [looping, setLooping] = useState(false);
  const [safeAreas, setSafeAreas] = useState(false);
  const [cropMode, setCropMode] = useState(false);
  const [maskMode, setMaskMode] = useState(false);
  const [inlineText, setInlineText] = useState<{ clipId: string; text: string } | null>(null);
  const [zoom, setZoom] = useState<View | null>(null);
  const [guides, setGuides] = useState<CanvasGuides>(readStoredGuides);
  const [menu, setMenu] = useState<{ kind: 'zoom' | 'guides'; anchor: Element } | null>(null);
  const [layers, setLayers] = useState<DrawnLayer[]>([]);
  const [region, setRegion] = useState({ width: 0, height: 0 });
  const [snapped, setSnapped] = useState<readonly Guide[]>([]);
  const regionRef = useRef<HTMLDivElement>(null);
  const canvasHost = useRef<HTMLDivElement>(null);
  const drag = useRef<Drag | null>(null);
  const spaceHeld = useRef<{ panned: boolean } | null>(null);
  const backShuttle = useRef<number | null>(null);
  const pendingFrame = useRef<number | null>(null);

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
  }, [factory, session, viewStore, lite, show]);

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
  useEffect(() => {
    if (engine === null) return;
    const ratio = window.devicePixelRatio || 1;
    engine.setViewport(Math.round(shown.width * ratio), Math.round(shown.height * ratio));
  }, [engine, shown.width, shown.height]);

  // ---- transport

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

  // ---- canvas editing

  const selected = selection.size === 1 ? [...selection][0] : null;
  const pickable = useMemo(
    () => layers.filter((layer) => {
      const found = sequence === null ? null : findClip(sequence, layer.clipId);
      return found !== null && !found.locked && found.clip.kind !== 'adjustment';
    }),
    [layers, sequence],
  );
  const selectedLayer = selected === null ? null : pickable.find((l) => l.clipId === selected) ?? null;
  const selectedClip = selected === null || edited === null ? null : findClip(edited, selected);
  const cropClip = cropMode && selectedClip !== null && !selectedClip.locked && selectedClip.clip.kind === 'media' && selectedClip.clip.stream === 'video' ? (selectedClip.clip as MediaClip) : null;
  useEffect(() => {
    if (cropMode && cropClip === null) setCropMode(false);
  }, [cropMode, cropClip]);
  const hasMask = selectedClip !== null && !selectedClip.locked && selectedClip.clip.mask !== null;
  const maskClip = maskMode && hasMask ? selectedClip!.clip : null;
  useEffect(() => {
    if (maskMode && maskClip === null) setMaskMode(false);
  }, [maskMode, maskClip]);
  const chooseCrop = (on: boolean) => {
    setCropMode(on);
    if (on) setMaskMode(false);
  };
  const chooseMask = (on: boolean) => {
    setMaskMode(on);
    if (on) setCropMode(false);
  };

  const toFramePoint = (event: { clientX: number; clientY: number }): Point => {
    const rect = regionRef.current!.getBoundingClientRect();
    return toFrame(view, { x: event.clientX - rect.left, y: event.clientY - rect.top });
  };

  const valueAt = (clip: Clip, property: 'position' | 'scale' | 'rotation' | 'crop') => propertyAt(clip, property, localAtPlayhead(clip, viewStore.getState().playhead));

  const commandFor = (drag: Drag, to: Point, shift: boolean): EditCommand | null => {
    if (edited === null || drag.kind === 'pan') return null;
    const found = findClip(edited, drag.clipId);
    if (found === null) return null;
    const { clip } = found;
    const local = localAtPlayhead(clip, viewStore.getState().playhead);
    switch (drag.kind) {
      case 'move': {
        const others = pickable.filter((l) => l.clipId !== drag.clipId).map((l) => l.quad);
        const snap = snapMove(drag.bounds, to.x - drag.start.x, to.y - drag.start.y, snapGuides(frameSize, others), SNAP_PIXELS / view.scale);
        setSnapped(snap.guides);
        return editProperty(edited.id, clip, 'position', local, [drag.position[0] + snap.dx / frameSize.width, drag.position[1] + snap.dy / frameSize.height]);
      }
      case 'scale':
        return editProperty(edited.id, clip, 'scale', local, scaleFromHandle(drag.handle, drag.scale, drag.centre, drag.rotation, drag.start, to, shift));
      case 'turn':
        return editProperty(edited.id, clip, 'rotation', local, [turnRotation(drag.rotation, drag.centre, drag.start, to, shift)]);
      case 'crop': {
        const { dx, dy } = dragInBox(drag.box, drag.start, to);
        return editProperty(edited.id, clip, 'crop', local, cropFromHandle(drag.handle, drag.crop, dx, dy));
      }
      case 'mask': {
        const mask = dragMask(drag.mask, drag.handle, drag.space, drag.start, to, shift);
        return JSON.stringify(mask) === JSON.stringify(clip.mask) ? null : { type: 'updateClip', sequenceId: edited.id, clipId: clip.id, changes: { mask } };
      }
    }
  };

  const preview = (command: EditCommand | null) => {
    if (pendingFrame.current !== null) cancelAnimationFrame(pendingFrame.current);
    pendingFrame.current = requestAnimationFrame(() => {
      pendingFrame.current = null;
      if (command === null || edited === null) {
        viewStore.getState().setPending(null);
        return;
      }
      try {
        const next = applyCommand(session.project, command);
        viewStore.getState().setPending(next.sequences.find((s) => s.id === edited.id) ?? null);
      } catch {
        viewStore.getState().setPending(null);
      }
    });
  };

  const startDrag = (next: Drag, event: ReactPointerEvent) => {
    drag.current = next;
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
    openInline(found.clip as TextClip);
  };

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    const point = toFramePoint(event);
    if (event.button === 1 || (event.button === 0 && spaceHeld.current !== null)) {
      if (spaceHeld.current !== null) spaceHeld.current.panned = true;
      startDrag({ kind: 'pan', start: { x: event.clientX, y: event.clientY }, view }, event);
      return;
    }
    if (event.button !== 0) return;
    canvasHost.current?.parentElement?.focus();
    if (cropMode || maskMode) {
      setCropMode(false);
      setMaskMode(false);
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
    const position = valueAt(found.clip, 'position');
    startDrag({ kind: 'move', clipId: hit, start: point, position: [position[0], position[1]], bounds: quadBounds(layer.quad), moved: false }, event);
  };

  const onPointerMove = (event: ReactPointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (current === null) return;
    if (current.kind === 'pan') {
      setZoom({ ...current.view, left: current.view.left + event.clientX - current.start.x, top: current.view.top + event.clientY - current.start.y });
      return;
    }
    const point = toFramePoint(event);
    if (current.kind === 'move' && !current.moved) {
      if (Math.hypot(point.x - current.start.x, point.y - current.start.y) * view.scale < DRAG_START_PIXELS) return;
      current.moved = true;
    }
    preview(commandFor(current, point, event.shiftKey));
  };

  const onPointerUp = (event: ReactPointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    drag.current = null;
    setSnapped([]);
    if (pendingFrame.current !== null) cancelAnimationFrame(pendingFrame.current);
    pendingFrame.current = null;
    viewStore.getState().setPending(null);
    if (current === null || current.kind === 'pan') return;
    if (current.kind === 'move' && !current.moved) return;
    edits.execute(commandFor(current, toFramePoint(event), event.shiftKey));
  };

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
      setCropMode(false);
      setMaskMode(false);
      event.preventDefault();
      return;
    }
    if (event.key === 'Enter' && selectedClip?.clip.kind === 'text' && !selectedClip.locked) {
      openInline(selectedClip.clip as TextClip);
      event.preventDefault();
      return;
    }
    if (selectedClip === null || edited === null || selectedClip.locked) return;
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

  const toScreen = (p: Point) => ({ x: view.left + p.x * view.scale, y: view.top + p.y * view.scale });
  const polygon = (quad: Quad) => quad.map((p) => toScreen(p)).map((p) => `${p.x},${p.y}`).join(' ');
  const frameRect = { x: view.left, y: view.top, width: frameSize.width * view.scale, height: frameSize.height * view.scale };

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

  const handleDown = (event: ReactPointerEvent, next: Drag) => {
    if (event.button !== 0) return;
    startDrag(next, event);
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
  const canEditSelected = selectedClip !== null && !selectedClip.locked;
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
          ? <button type="button" className="btn btn-ghost btn-sm" aria-pressed={cropMode} onClick={() => chooseCrop(!cropMode)}>{cropMode ? 'Done cropping' : 'Crop on the canvas'}</button>
          : null}
        {hasMask && (
          <button type="button" className="btn btn-ghost btn-sm" aria-pressed={maskMode} onClick={() => chooseMask(!maskMode)}>{maskMode ? 'Done moving the mask' : 'Move the mask on the canvas'}</button>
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
          {safeAreas && SAFE_INSETS.map((inset) => (
            <rect key={inset} className="preview-safe" x={frameRect.x + frameRect.width * inset} y={frameRect.y + frameRect.height * inset}
              width={frameRect.width * (1 - 2 * inset)} height={frameRect.height * (1 - 2 * inset)} />
          ))}
          {guides.thirds && [1, 2].map((k) => (
            <g key={k} className="preview-thirds">
              <line x1={frameRect.x + (frameRect.width * k) / 3} x2={frameRect.x + (frameRect.width * k) / 3} y1={frameRect.y} y2={frameRect.y + frameRect.height} />
              <line y1={frameRect.y + (frameRect.height * k) / 3} y2={frameRect.y + (frameRect.height * k) / 3} x1={frameRect.x} x2={frameRect.x + frameRect.width} />
            </g>
          ))}
          {guides.grid && Array.from({ length: 9 }, (_, i) => i + 1).map((k) => (
            <g key={k} className="preview-grid">
              <line x1={frameRect.x + (frameRect.width * k) / 10} x2={frameRect.x + (frameRect.width * k) / 10} y1={frameRect.y} y2={frameRect.y + frameRect.height} />
              <line y1={frameRect.y + (frameRect.height * k) / 10} y2={frameRect.y + (frameRect.height * k) / 10} x1={frameRect.x} x2={frameRect.x + frameRect.width} />
            </g>
          ))}
          {snapped.map((guide) => {
            const at = guide.axis === 'x' ? frameRect.x + guide.at * view.scale : frameRect.y + guide.at * view.scale;
            return guide.axis === 'x'
              ? <line key={`x${guide.at}`} className={`preview-snap preview-snap-${guide.kind}`} x1={at} x2={at} y1={0} y2={region.height} />
              : <line key={`y${guide.at}`} className={`preview-snap preview-snap-${guide.kind}`} y1={at} y2={at} x1={0} x2={region.width} />;
          })}
          {[...selection].map((id) => {
            const layer = pickable.find((l) => l.clipId === id);
            return layer === undefined ? null : <polygon key={id} className="preview-outline" points={polygon(layer.quad)} />;
          })}
          {cropBox !== null && cropClip !== null && (
            <g className="preview-crop">
              <polygon className="preview-crop-box" points={polygon(boxQuad(cropBox))} />
              <polygon className="preview-crop-kept" points={polygon(boxQuad(cropBox, valueAt(cropClip, 'crop') as unknown as Crop))} />
              {HANDLES.map((handle) => {
                const p = toScreen(handlePoint(boxQuad(cropBox, valueAt(cropClip, 'crop') as unknown as Crop), handle));
                return (
                  <rect key={handle} className="preview-handle" x={p.x - 5} y={p.y - 5} width={10} height={10} role="button" aria-label={cropHandleTitle(handle)}
                    onPointerDown={(e) => handleDown(e, { kind: 'crop', clipId: cropClip.id, handle, start: toFramePoint(e), crop: valueAt(cropClip, 'crop') as unknown as Crop, box: cropBox })}>
                    <title>{cropHandleTitle(handle)}</title>
                  </rect>
                );
              })}
            </g>
          )}
          {maskClip !== null && maskClip.mask !== null && selectedLayer !== null && (() => {
            const mask = maskClip.mask;
            const space = maskSpace(selectedLayer.quad, valueAt(maskClip, 'scale') as unknown as [number, number]);
            const ink = measureInk(mask);
            const downPixels = Math.hypot(space.down.x, space.down.y) / (space.height || 1);
            const above = TURN_OFFSET / (view.scale * (downPixels || 1));
            return (
              <g className="preview-mask">
                <clipPath id="preview-mask-layer"><polygon points={polygon(selectedLayer.quad)} /></clipPath>
                <g clipPath="url(#preview-mask-layer)">
                  {maskOutline(mask, space, ink).map((outline, i) => {
                    const points = outline.points.map((p) => toScreen(p)).map((p) => `${p.x},${p.y}`).join(' ');
                    return outline.closed ? <polygon key={i} className="preview-mask-outline" points={points} /> : <polyline key={i} className="preview-mask-outline" points={points} />;
                  })}
                </g>
                {maskHandles(mask, space, above, ink).map(({ kind, at }) => {
                  const p = toScreen(at);
                  const title = MASK_HANDLE_TITLES[kind];
                  const down = (e: ReactPointerEvent) => handleDown(e, { kind: 'mask', clipId: maskClip.id, handle: kind, start: toFramePoint(e), mask, space });
                  return kind === 'turn' || kind === 'move'
                    ? <circle key={kind} className={`preview-handle preview-mask-${kind}`} cx={p.x} cy={p.y} r={6} role="button" aria-label={title} onPointerDown={down}><title>{title}</title></circle>
                    : <rect key={kind} className="preview-handle" x={p.x - 5} y={p.y - 5} width={10} height={10} role="button" aria-label={title} onPointerDown={down}><title>{title}</title></rect>;
                })}
              </g>
            );
          })()}
          {!cropMode && !maskMode && selectedLayer !== null && canEditSelected && (() => {
            const quad = selectedLayer.quad;
            const centre = centreOf(quad);
            const rotation = quadRotation(quad);
            const clip = selectedClip!.clip;
            const top = handlePoint(quad, 'top');
            const away = { x: top.x - centre.x, y: top.y - centre.y };
            const size = Math.hypot(away.x, away.y) || 1;
            let turnAt = toScreen(top);
            const out = { x: turnAt.x + (away.x / size) * TURN_OFFSET, y: turnAt.y + (away.y / size) * TURN_OFFSET };
            const inside = out.x >= 8 && out.y >= 8 && out.x <= region.width - 8 && out.y <= region.height - 8;
            turnAt = inside ? out : { x: turnAt.x - (away.x / size) * TURN_OFFSET, y: turnAt.y - (away.y / size) * TURN_OFFSET };
            return (
              <g>
                {HANDLES.map((handle) => {
                  const p = toScreen(handlePoint(quad, handle));
                  return (
                    <rect key={handle} className="preview-handle" x={p.x - 5} y={p.y - 5} width={10} height={10} role="button" aria-label={handleTitle(handle)}
                      onPointerDown={(e) => {
                        const scale = valueAt(clip, 'scale');
                        handleDown(e, { kind: 'scale', clipId: clip.id, handle, start: toFramePoint(e), scale: [scale[0], scale[1]], centre, rotation });
                      }}>
                      <title>{handleTitle(handle)}</title>
                    </rect>
                  );
                })}
                <circle className="preview-handle preview-turn" cx={turnAt.x} cy={turnAt.y} r={6} role="button" aria-label="Drag to turn; Shift turns by 15°"
                  onPointerDown={(e) => handleDown(e, { kind: 'turn', clipId: clip.id, start: toFramePoint(e), rotation: valueAt(clip, 'rotation')[0], centre })}>
                  <title>Drag to turn; Shift turns by 15°</title>
                </circle>
              </g>
            );
          })()}
        </svg>
        {inlineText !== null && (() => {
          const layer = layers.find((l) => l.clipId === inlineText.clipId);
          if (layer === undefined) return null;
          const b = quadBounds(layer.quad);
          const a = toScreen({ x: b.left, y: b.top });
          const width = Math.max(EDITOR_MIN.width, (b.right - b.left) * view.scale);
          const height = Math.max(EDITOR_MIN.height, (b.bottom - b.top) * view.scale);
          return (
            <textarea
              className="preview-inline-text"
              aria-label="The text's words"
              style={{ left: a.x, top: a.y, width, height }}
              value={inlineText.text}
              ref={(element) => {
                if (element !== null && document.activeElement !== element) {
                  element.focus();
                  element.select();
                }
              }}
              onChange={(e) => setInlineText({ ...inlineText, text: e.currentTarget.value })}
              onPointerDown={(e) => e.stopPropagation()}
              onDoubleClick={(e) => e.stopPropagation()}
              onKeyDown={(e) => {
                e.stopPropagation();
                if (e.key === 'Escape') {
                  e.preventDefault();
                  endInline(false);
                } else if (e.key === 'Enter' && !e.shiftKey) {
                  e.preventDefault();
                  endInline(true);
                }
              }}
              onKeyUp={(e) => e.stopPropagation()}
              onBlur={() => endInline(true)}
            />
          );
        })()}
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

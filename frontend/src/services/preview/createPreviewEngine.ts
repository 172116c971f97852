// The preview engine: one compositor drawing into the preview canvas, the player, the sound engine whose
// heard time the picture follows, and the media library they read through. Loaded on first use.

import { Emitter } from '../../base/lifecycle';
import type { ResolvedSequence } from '../../model/plan';
import type { Quad } from '../../model/preview/canvas';
import { libraryPlayerMedia, librarySoundOpener, type FrameSource, type PlayerMedia } from '../media/frameSources';
import { MediaLibrary, type Picture } from '../media/mediaLibrary';
import { Compositor } from '../render/compositor';
import { CutPreparer } from './cutPreparer';
import { dropPlanes, preparePlanes } from '../render/videoPlanes';
import { makeChainNode } from '../sound/soundChainNode';
import { SoundEngine, type SoundFailure } from '../sound/soundEngine';
import { Player, type PlayerStats } from './player';
import { SyncRecorder, type SyncRecord } from './syncRecorder';
import type { DrawnLayer, PreviewEngine, PreviewEngineOptions } from './previewEngine';

const LITE_CAP = 0.5;
const MIN_RESOLUTION = 0.1;
const RESOLUTION_STEP = 0.01;

/**
 * Decoded frames have their planes copied out as they are decoded ahead, not when they are painted; in
 * lite mode, where the preview draws at half resolution, at half size.
 */
function preparedAhead(media: PlayerMedia, half: boolean): PlayerMedia {
  const prepared = (source: FrameSource): FrameSource => ({
    frameBytes: source.frameBytes,
    steady: source.steady,
    open: (from) => {
      const reader = source.open(from);
      return {
        next: async () => {
          const next = await reader.next();
          if (next !== null && typeof VideoFrame !== 'undefined' && next.frame.source instanceof VideoFrame) {
            await preparePlanes(next.frame.source, { half }).catch(() => {});
          }
          return next;
        },
        close: () => reader.close(),
      };
    },
    release: (picture) => {
      if (typeof VideoFrame !== 'undefined' && picture.source instanceof VideoFrame) dropPlanes(picture.source);
      source.release(picture);
    },
    restartPoint: (local) => source.restartPoint(local),
    dispose: () => source.dispose(),
  });
  return { ...media, videoSource: async (clip, rate, end) => {
    const source = await media.videoSource(clip, rate, end);
    return source === null ? null : prepared(source);
  } };
}

const reasonOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function soundFailureText(failure: SoundFailure): string {
  const reason = reasonOf(failure.error);
  return failure.what === 'chain'
    ? `A sound plays without its tools: they could not be put on (${reason}).`
    : `A sound could not be played: ${reason}`;
}

/** The resolution for a viewport: the frame fitted into it, between 0.1 and the cap. */
export function previewResolution(cap: number, frame: { width: number; height: number }, viewport: { width: number; height: number } | null): number {
  const wanted = viewport === null ? cap : Math.min(viewport.width / frame.width, viewport.height / frame.height);
  return Math.max(MIN_RESOLUTION, Math.min(cap, wanted));
}

export interface PreviewHooks {
  readonly renderer: string;
  readonly frame: number;
  readonly state: string;
  readonly settled: boolean;
  readonly pictureSizes: Record<string, { width: number; height: number }>;
  capture(): Promise<ImageData>;
  capturePng(): Promise<string>;
  stats(): PlayerStats;
  startSyncRecord(): Promise<void>;
  stopSyncRecord(): SyncRecord;
}

export async function createPreviewEngine(options: PreviewEngineOptions): Promise<PreviewEngine> {
  const cap = options.lite ? LITE_CAP : 1;
  let frame = { width: options.sequence.width, height: options.sequence.height };
  let viewport: { width: number; height: number } | null = null;
  let resolution = cap;
  const compositor = await Compositor.create({ width: frame.width, height: frame.height, resolution });
  const library = new MediaLibrary(options.media);
  let context: AudioContext | null = null;
  let sound: SoundEngine | null = null;
  try {
    context = new AudioContext();
    sound = new SoundEngine(context, {
      open: librarySoundOpener(library, options.lookup),
      chainFactory: makeChainNode,
      onFailure: (failure) => options.onProblem?.(soundFailureText(failure)),
    });
  } catch (error) {
    options.onProblem?.(`A sound could not be played: ${reasonOf(error)}`);
  }

  const sync = new SyncRecorder(context, sound?.master ?? null);
  const shapes = new Map<string, { width: number; height: number; rotation: number }>();
  const drawn = new Emitter();
  let lastLayers: DrawnLayer[] = [];

  const player = new Player({
    sequence: options.sequence,
    media: preparedAhead(libraryPlayerMedia(library, options.lookup, options.pictures), options.lite),
    audio: sound,
    lite: options.lite,
    onFrame: options.onFrame,
    onState: options.onState,
    onProblem: options.onProblem,
    onPaint: (painted, at) => sync.painted(painted, at),
    render: (layers, pictures: ReadonlyMap<string, Picture>, background) => {
      shapes.clear();
      for (const [clipId, picture] of pictures) shapes.set(clipId, { width: picture.width, height: picture.height, rotation: picture.rotation });
      compositor.render(layers, pictures, background);
      for (const problem of compositor.takeProblems()) options.onProblem?.(problem);
      lastLayers = compositor.drawnClips().flatMap((clipId) => {
        const quad = compositor.layerQuad(clipId);
        return quad === null || quad.length !== 4 ? [] : [{ clipId, quad: quad as unknown as Quad }];
      });
      drawn.fire();
      const waiting = compositor.whenReady();
      return { waiting: waiting === null ? null : waiting.then(() => undefined) };
    },
  });

  const reresolve = () => {
    const next = previewResolution(cap, frame, viewport);
    if (Math.abs(next - resolution) < RESOLUTION_STEP) return;
    resolution = next;
    compositor.resize(frame.width, frame.height, resolution);
    player.redraw();
  };

  const described = compositor.describe();
  const graphics = described.renderer === 'webgpu' ? 'WebGPU' : described.renderer === 'webgl' ? (described.webgl2 ? 'WebGL2' : 'WebGL') : described.renderer;
  const canvas = compositor.canvas;
  const hooks: PreviewHooks = {
    get renderer() {
      return described.renderer;
    },
    get frame() {
      return player.frame;
    },
    get state() {
      return player.state;
    },
    get settled() {
      return player.settled;
    },
    get pictureSizes() {
      return Object.fromEntries([...shapes].map(([id, s]) => [id, { width: s.width, height: s.height }]));
    },
    capture: async () => {
      player.redraw();
      return compositor.snapshot();
    },
    capturePng: async () => {
      player.redraw();
      const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
      if (blob === null) throw new Error('the preview could not be encoded as a PNG');
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = '';
      for (const byte of bytes) text += String.fromCharCode(byte);
      return `data:image/png;base64,${btoa(text)}`;
    },
    stats: () => player.stats(),
    startSyncRecord: () => sync.start(),
    stopSyncRecord: () => sync.stop(),
  };
  Object.defineProperty(canvas, 'duriraPreview', { value: hooks, enumerable: false, configurable: true });
  player.seek(0);

  const cuts = new CutPreparer(compositor, (text) => options.onProblem?.(text));
  let destroyed = false;
  return {
    canvas,
    player,
    lite: options.lite,
    graphics,
    layers: () => lastLayers,
    onDraw: drawn.event,
    pictureShape: (clipId) => shapes.get(clipId) ?? null,
    resize: (width, height) => {
      if (width === frame.width && height === frame.height) return;
      frame = { width, height };
      resolution = previewResolution(cap, frame, viewport);
      compositor.resize(width, height, resolution);
      player.redraw();
    },
    setViewport: (width, height) => {
      if (!(width > 0 && height > 0)) return;
      viewport = { width, height };
      reresolve();
    },
    prepareCuts: (sequence: ResolvedSequence) => cuts.prepare(sequence),
    destroy: () => {
      if (destroyed) return;
      destroyed = true;
      cuts.stop();
      sync.stop();
      player.destroy();
      sound?.stop();
      void context?.close().catch(() => {});
      library.close();
      compositor.destroy();
      drawn.dispose();
    },
  };
}

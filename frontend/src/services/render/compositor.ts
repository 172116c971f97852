// Draws one frame of a sequence from its render plan: the background, then every layer bottom first,
// each through its chain of stages (node, effects, mask, transition, blend) kept per clip id from frame
// to frame. The same class serves the preview, the export (fixed output size, letterboxed) and thumbnails.

import 'pixi.js/unsafe-eval';
import { Container, Point, autoDetectRenderer, type Renderer, type WebGLRenderer, type WebGPURenderer } from 'pixi.js';
import type { SequenceBackground } from '../../model/document/project';
import { mediaLayers, type RenderLayer } from '../../model/plan/renderPlan';
import { FIXED_SIZE, canvasPlan, textResolution, type CanvasPlan, type FrameSize, type OutputFrame } from '../../model/render/resolution';
import { documentFonts, type FontService } from '../fonts/registerFonts';
import type { Picture } from '../media/mediaLibrary';
import { BackgroundNode } from './backgroundNode';
import { BlendStage } from './blendStage';
import { DirectBlend } from './directBlend';
import { NO_MEASURING_CANVAS, makeCanvas, type DrawContext, type Ink } from './drawContext';
import { EffectChain } from './effectChain';
import { MaskStage } from './maskStage';
import { AdjustmentNode, makeNode, type Node, type Painter } from './nodes';
import { TextNode } from './textNode';
import { CaptionNode } from './captionNode';
import { preparePlanes } from './videoPlanes';
import { CutView, prepareFamily } from './cutView';
import { TransitionView } from './transitionView';
import { coveringVignettes } from '../../model/render/vignetteShade';
import type { ShaderMix } from '../../model/catalogues/transitions';
import { softPlan, type SoftLayer } from '../../model/render/softPlan';
import { FrameGrabber } from './frameGrabber';
import { SoftComposer, softPictures } from './soft/softComposer';
import { type StickmanAssets, type StickmanLoaded, stickmanAssets } from '../studio/stickman/assets';
import { FontGate, stickmanReady } from './generatorDrawer';

/** The key of the background picture among a frame's pictures. */
export const BACKDROP = '\0backdrop';
export const NO_SNAPSHOT_CANVAS = 'no 2D canvas to read the frame into';
export const WEBGL_LOST = 'the WebGL context was taken back';
export const GPU_ENDED = 'its GPU process ended';

export type { FontService };

export interface CompositorOptions {
  readonly width: number;
  readonly height: number;
  readonly resolution?: number;
  readonly output?: OutputFrame;
  readonly canvas?: HTMLCanvasElement | OffscreenCanvas;
  readonly fonts?: FontService;
  /** The Stickman Studio's asset loader; the page's one by default. */
  readonly stickman?: StickmanAssets;
  /**
   * Export only: whether frames of plain layers are composed on the processor instead of the graphics device.
   * By default they are when the device is a software one, where that is several times faster.
   */
  readonly processorFrames?: boolean;
  /** Whether plain layers with an advanced blend are drawn in one pass (default); false draws every blend through its filter. */
  readonly directBlend?: boolean;
}

/** How many frames of the compositor were drawn by the graphics device and how many on the processor. */
export interface DrawnBy {
  readonly device: string;
  readonly deviceFrames: number;
  readonly processorFrames: number;
}

/** Graphics devices that draw on the processor: Chromium's SwiftShader and Mesa's. */
const SOFTWARE_DEVICE = /swiftshader|llvmpipe|softpipe|software/i;

function deviceName(renderer: Renderer): string {
  if (renderer.name === 'webgpu') {
    const info = (renderer as WebGPURenderer).gpu.adapter.info as GPUAdapterInfo | undefined;
    return [info?.vendor, info?.architecture, info?.description].filter((t) => t !== undefined && t !== '').join(' ') || 'webgpu';
  }
  const gl = (renderer as WebGLRenderer).gl;
  const debug = gl.getExtension('WEBGL_debug_renderer_info');
  return String(gl.getParameter(debug === null ? gl.RENDERER : debug.UNMASKED_RENDERER_WEBGL));
}

interface ProcessorFrame {
  readonly plan: SoftLayer[];
  readonly layers: readonly RenderLayer[];
  readonly pictures: Pictures;
  readonly background: SequenceBackground | null;
}

export type Pictures = ReadonlyMap<string, Picture>;

interface LayerSlot {
  readonly node: Node & Partial<Painter>;
  readonly effects: EffectChain;
  readonly mask: MaskStage;
  readonly transition: TransitionView;
  readonly blend: BlendStage;
}

function destroySlot(slot: LayerSlot): void {
  slot.blend.destroy();
  slot.transition.destroy();
  slot.mask.destroy();
  slot.effects.destroy();
  slot.node.destroy();
}

interface DrawState {
  readonly pictures: Pictures;
  readonly context: DrawContext;
  readonly used: Set<string>;
  readonly cutsUsed: Set<string>;
  readonly drawn: string[] | null;
  /** Whether the layers draw onto the canvas, which is opaque beneath them, rather than into a texture. */
  readonly onCanvas: boolean;
  /** Whether a layer drawn straight onto the canvas blends with a filter that reads the pixels beneath. */
  advanced: boolean;
}

const sourceIds = new WeakMap<object, number>();
let nextSourceId = 1;

/** What a layer's pixels depend on while they stay the same from frame to frame (a still or a shape without effects), else null. */
function stillKey(layer: RenderLayer, picture: Picture | null, size: FrameSize): string | null {
  if (layer.effects.length > 0 || layer.transition !== null || layer.mix !== null) return null;
  const common = [size.width, size.height, layer.transform, layer.mask, layer.wipe];
  if (layer.kind === 'shape') return JSON.stringify([layer.shape, layer.fill, ...common]);
  if (layer.kind !== 'media' || picture === null || typeof picture.source !== 'object') return null;
  if (typeof VideoFrame !== 'undefined' && picture.source instanceof VideoFrame) return null;
  let id = sourceIds.get(picture.source);
  if (id === undefined) {
    id = nextSourceId++;
    sourceIds.set(picture.source, id);
  }
  return JSON.stringify([id, picture.width, picture.height, picture.rotation, picture.flip, ...common]);
}

interface PendingMix {
  readonly view: CutView;
  readonly mix: ShaderMix;
  from: Container | null;
  to: Container | null;
}

/** Cut views kept for the next transition once their own has ended. */
const SPARE_CUT_VIEWS = 2;

/** Layers that fill the frame repeat their edge pixels under blurs; the others keep transparent surroundings. */
const fillsFrame = (kind: RenderLayer['kind']) => kind === 'media' || kind === 'compound' || kind === 'adjustment';

export class Compositor {
  private readonly slots = new Map<string, LayerSlot>();
  private readonly cutViews = new Map<string, CutView>();
  private readonly spareCutViews: CutView[] = [];
  private readonly preparedCuts = new Set<number>();
  private readonly stage = new Container();
  private readonly root = new Container();
  private readonly background = new BackgroundNode();
  private drawn: string[] = [];
  private problems: string[] = [];
  private readonly reported = new Set<string>();
  private waiting: Promise<unknown> | null = null;
  private measuring: OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null = null;
  private plan: CanvasPlan;
  private readonly lostPromise: Promise<string>;
  private readonly fonts: FontGate;
  private readonly device: string;
  private soft: SoftComposer | null = null;
  /** The last frame, when it is to be composed on the processor as it is taken. */
  private processorFrame: ProcessorFrame | null = null;
  private grabber: FrameGrabber | null = null;
  private deviceFrames = 0;
  private processorFrames = 0;
  /** Whether layers with an advanced blend and nothing else may be drawn straight into the frame. */
  private readonly direct: boolean;

  private constructor(
    private readonly renderer: Renderer,
    private options: CompositorOptions,
  ) {
    this.plan = canvasPlan(options);
    this.fonts = new FontGate(options.fonts ?? documentFonts);
    this.direct = DirectBlend.supports(renderer) && options.directBlend !== false;
    this.stage.addChild(this.root);
    this.placeRoot();
    this.lostPromise = this.watchLoss();
    this.background.update(null, this.frameSize, null, renderer);
    this.device = deviceName(renderer);
  }

  static async create(options: CompositorOptions): Promise<Compositor> {
    const plan = canvasPlan(options);
    const renderer = await autoDetectRenderer({
      preference: 'webgpu',
      // Multisampling the frame nearly doubles its cost on the software device.
      antialias: false,
      background: 0x000000,
      powerPreference: 'high-performance',
      useBackBuffer: true,
      autoDensity: false,
      width: plan.width,
      height: plan.height,
      resolution: plan.resolution,
      ...(options.canvas === undefined ? {} : { canvas: options.canvas as HTMLCanvasElement }),
    });
    const compositor = new Compositor(renderer, options);
    compositor.renderer.render({ container: compositor.stage });
    if (options.output !== undefined && (options.processorFrames ?? SOFTWARE_DEVICE.test(compositor.device))) {
      // Without the kernel every frame is drawn by the device, as before.
      compositor.soft = await SoftComposer.create().catch(() => null);
    }
    return compositor;
  }

  get canvas(): HTMLCanvasElement {
    return this.renderer.canvas;
  }

  get frameSize(): FrameSize {
    return { width: this.options.width, height: this.options.height };
  }

  describe(): { renderer: string; webgl2: boolean; device: string; software: boolean } {
    const name = this.renderer.name;
    return {
      renderer: name, webgl2: name === 'webgl' && (this.renderer as WebGLRenderer).context.webGLVersion === 2,
      device: this.device, software: SOFTWARE_DEVICE.test(this.device),
    };
  }

  /** Which frames taken so far the device drew and which were composed on the processor. */
  drawnBy(): DrawnBy {
    return { device: this.device, deviceFrames: this.deviceFrames, processorFrames: this.processorFrames };
  }

  lost(): Promise<string> {
    return this.lostPromise;
  }

  whenReady(): Promise<unknown> | null {
    return this.waiting;
  }

  takeProblems(): string[] {
    const taken = this.problems;
    this.problems = [];
    return taken;
  }

  drawnClips(): string[] {
    return [...this.drawn];
  }

  resize(width: number, height: number, resolution: number): void {
    if (this.options.output !== undefined) throw new Error(FIXED_SIZE);
    this.options = { ...this.options, width, height, resolution };
    this.plan = canvasPlan(this.options);
    this.renderer.resize(this.plan.width, this.plan.height, this.plan.resolution);
    this.placeRoot();
  }

  /**
   * Readies a frame's pictures for drawing: decoded video frames have their planes copied out, which
   * the device turns into colour far faster than the page can. Optional; `render` draws either way.
   */
  async prepare(pictures: Pictures, layers?: readonly RenderLayer[], background?: SequenceBackground | null): Promise<void> {
    if (layers !== undefined && this.planOnProcessor(layers, pictures, background ?? null) !== null) return;
    const frames = [...pictures.values()].map((p) => p.source).filter((s): s is VideoFrame => typeof VideoFrame !== 'undefined' && s instanceof VideoFrame);
    await Promise.all(frames.map((frame) => preparePlanes(frame)));
  }

  /** Draws one frame and answers the milliseconds it took. */
  render(layers: readonly RenderLayer[], pictures: Pictures, background: SequenceBackground | null): number {
    const start = performance.now();
    const plan = this.planOnProcessor(layers, pictures, background);
    this.processorFrame = plan === null ? null : { plan, layers, pictures, background };
    if (plan !== null) {
      // Composed when the frame is taken; the device's stages stay as they are for the next frame it draws.
      this.drawn = plan.flatMap((l) => (l.clipId === null ? [] : [l.clipId]));
      this.waiting = null;
      return performance.now() - start;
    }
    this.drawOnDevice(layers, pictures, background);
    return performance.now() - start;
  }

  /**
   * The drawn frame as a video frame for an encoder (times in microseconds): composed on the processor when it
   * was planned there, else read off the canvas. A frame the processor fails on is drawn by the device instead,
   * and the processor is not asked again.
   */
  async takeFrame(timestamp: number, duration: number): Promise<VideoFrame> {
    const frame = this.processorFrame;
    this.processorFrame = null;
    if (frame !== null && this.soft !== null) {
      const output = this.options.output!;
      try {
        const made = await this.soft.compose(frame.plan, frame.pictures, output.width, output.height, timestamp, duration);
        this.processorFrames += 1;
        return made;
      } catch {
        this.soft = null;
        this.drawOnDevice(frame.layers, frame.pictures, frame.background);
      }
    }
    this.grabber ??= new FrameGrabber(this.canvas);
    const taken = this.grabber.read(timestamp, duration);
    this.deviceFrames += 1;
    return taken;
  }

  private planOnProcessor(layers: readonly RenderLayer[], pictures: Pictures, background: SequenceBackground | null): SoftLayer[] | null {
    if (this.soft === null || this.options.output === undefined) return null;
    return softPlan(layers, softPictures(pictures), this.frameSize, this.options.output, background);
  }

  private drawOnDevice(layers: readonly RenderLayer[], pictures: Pictures, background: SequenceBackground | null): void {
    const bottom = mediaLayers(layers)[0];
    const backdrop = background?.kind === 'image'
      ? pictures.get(BACKDROP) ?? null
      : background?.kind === 'blur' && bottom !== undefined ? pictures.get(bottom.clipId) ?? null : null;
    this.background.update(background, this.frameSize, backdrop, this.renderer);

    const waits = new Set<Promise<void>>();
    const state: DrawState = { pictures, context: this.drawContext(waits), used: new Set(), cutsUsed: new Set(), drawn: [], onCanvas: true, advanced: false };
    const list = this.drawLayers(layers, [this.background.display], state);
    for (const [id, slot] of this.slots) {
      if (!state.used.has(id)) {
        destroySlot(slot);
        this.slots.delete(id);
      }
    }
    for (const [key, view] of this.cutViews) {
      if (state.cutsUsed.has(key)) continue;
      this.cutViews.delete(key);
      if (this.spareCutViews.length < SPARE_CUT_VIEWS) this.spareCutViews.push(view);
      else view.destroy();
    }
    this.root.removeChildren();
    this.root.addChild(...list);
    this.drawn = state.drawn ?? [];
    this.useBackBuffer(state.advanced);
    this.background.drawsBlack = false;
    this.renderer.render({ container: this.stage });
    this.background.drawsBlack = true;
    this.waiting = waits.size === 0 ? null : Promise.all(waits);
  }

  /** The four corners of a drawn clip's node, in sequence pixels; null when it was not drawn or is empty. */
  layerQuad(clipId: string): { x: number; y: number }[] | null {
    const slot = this.slots.get(clipId);
    if (slot === undefined || !this.drawn.includes(clipId)) return null;
    const display = slot.node.display;
    const b = display.getLocalBounds();
    if (!(b.width > 0 && b.height > 0)) return null;
    return [[b.minX, b.minY], [b.maxX, b.minY], [b.maxX, b.maxY], [b.minX, b.maxY]].map(([x, y]) => {
      const p = this.root.toLocal(new Point(x, y), display);
      return { x: p.x, y: p.y };
    });
  }

  /** The canvas's current pixels as RGBA. */
  async snapshot(): Promise<ImageData> {
    const planned = this.processorFrame;
    this.processorFrame = null;
    if (planned !== null) this.drawOnDevice(planned.layers, planned.pictures, planned.background);
    const bitmap = await createImageBitmap(this.canvas);
    try {
      const canvas = makeCanvas(bitmap.width, bitmap.height);
      const g = canvas.getContext('2d', { willReadFrequently: true }) as OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null;
      if (g === null) throw new Error(NO_SNAPSHOT_CANVAS);
      g.drawImage(bitmap, 0, 0);
      return g.getImageData(0, 0, bitmap.width, bitmap.height);
    } finally {
      bitmap.close();
    }
  }

  /** Compiles a shader transition family's programs ahead of its first frame. */
  prepareCut(family: number): void {
    if (this.preparedCuts.has(family)) return;
    prepareFamily(this.renderer, family);
    this.preparedCuts.add(family);
  }

  cutPrepared(family: number): boolean {
    return this.preparedCuts.has(family);
  }

  destroy(): void {
    for (const slot of this.slots.values()) destroySlot(slot);
    this.slots.clear();
    for (const view of [...this.cutViews.values(), ...this.spareCutViews]) view.destroy();
    this.cutViews.clear();
    this.spareCutViews.length = 0;
    this.root.removeChildren();
    this.background.destroy();
    this.stage.destroy({ children: false });
    this.renderer.destroy({ removeView: false });
  }

  /**
   * WebGL draws the frame through a texture of its own only when a blend filter must read what lies
   * beneath: otherwise straight onto the canvas, saving a copy of the whole frame. The library turns such
   * filters off while the flag is down, so paints into textures (which never use the copy) raise it.
   */
  private useBackBuffer(needed: boolean): void {
    const backBuffer = (this.renderer as Partial<WebGLRenderer>).backBuffer;
    if (backBuffer !== undefined) backBuffer.useBackBuffer = needed;
  }

  private placeRoot(): void {
    const { root } = this.plan;
    this.root.position.set(root.x, root.y);
    this.root.scale.set(root.scaleX, root.scaleY);
  }

  private report(text: string): void {
    if (this.reported.has(text)) return;
    this.reported.add(text);
    this.problems.push(text);
  }

  private drawLayers(layers: readonly RenderLayer[], displays: Container[], state: DrawState): Container[] {
    const size = this.frameSize;
    const scale = { pixel: this.plan.pixelScale, global: this.plan.globalScale };
    const pending = new Map<string, PendingMix>();
    for (const layer of layers) {
      state.used.add(layer.clipId);
      let slot = this.slots.get(layer.clipId);
      if (slot !== undefined && slot.node.kind !== layer.kind) {
        destroySlot(slot);
        this.slots.delete(layer.clipId);
        slot = undefined;
      }
      if (slot === undefined) {
        const made = this.makeSlot(layer.kind);
        if (made === null) continue;
        slot = made;
        this.slots.set(layer.clipId, slot);
      }
      const shade = state.onCanvas && slot.node instanceof AdjustmentNode ? slot.node.shade : null;
      const vignettes = shade === null ? null : coveringVignettes(layer);
      if (shade !== null && vignettes !== null) {
        if (shade.update(vignettes, size)) displays.push(shade.display);
        state.drawn?.push(layer.clipId);
        continue;
      }
      if (layer.kind === 'compound' || layer.kind === 'adjustment') this.useBackBuffer(true);
      if (layer.kind === 'compound') {
        const nested = this.drawLayers(layer.layers, [], { ...state, drawn: null, onCanvas: false });
        slot.node.paint?.(this.renderer, nested, size, this.plan.placed, this.plan.paintResolution);
      } else if (layer.kind === 'adjustment') {
        this.paintMixes(pending, state);
        slot.node.paint?.(this.renderer, displays, size, this.plan.placed, this.plan.paintResolution);
      }
      const picture = state.pictures.get(layer.clipId) ?? null;
      if (!slot.node.update(layer, picture, size, state.context)) continue;
      if (!slot.mask.update(layer.mask, layer.wipe, state.context)) continue;
      slot.effects.update(layer.effects, layer.time, layer.local, this.plan.globalScale, fillsFrame(layer.kind));
      slot.mask.keep(stillKey(layer, picture, size), this.plan.pixelScale);
      slot.transition.update(layer.transition, size, scale, layer.local, fillsFrame(layer.kind));
      if (layer.mix !== null) {
        let entry = pending.get(layer.mix.key);
        if (entry === undefined) {
          entry = { view: this.cutView(layer.mix.key), mix: layer.mix, from: null, to: null };
          pending.set(layer.mix.key, entry);
          displays.push(entry.view.display);
        }
        entry[layer.mix.side] = slot.transition.display;
        state.drawn?.push(layer.clipId);
        continue;
      }
      if (slot.transition.display.parent !== slot.blend.display) slot.blend.display.addChild(slot.transition.display);
      slot.blend.update(layer.blend);
      const plain = this.direct && slot.blend.advanced && slot.effects.plain && slot.mask.plain && slot.transition.plain;
      slot.blend.showDirect(plain ? slot.node.flat?.() ?? null : null);
      if (slot.blend.readsBeneath) state.advanced = true;
      const covers = layer.kind === 'adjustment' && layer.transform.opacity >= 1 && layer.mask === null && layer.wipe === null
        && layer.transition === null && layer.blend === 'normal';
      if (covers) displays.length = 0;
      displays.push(slot.blend.display);
      state.drawn?.push(layer.clipId);
    }
    this.paintMixes(pending, state);
    return displays;
  }

  private cutView(key: string): CutView {
    let view = this.cutViews.get(key);
    if (view === undefined) {
      view = this.spareCutViews.pop() ?? new CutView();
      this.cutViews.set(key, view);
    }
    return view;
  }

  private paintMixes(pending: Map<string, PendingMix>, state: DrawState): void {
    const scale = { pixel: this.plan.pixelScale, global: this.plan.globalScale };
    for (const [key, entry] of pending) {
      state.cutsUsed.add(key);
      entry.view.update(this.renderer, this.frameSize, scale, this.plan.placed, { from: entry.from, to: entry.to }, entry.mix);
    }
    pending.clear();
  }

  private makeSlot(kind: RenderLayer['kind']): LayerSlot | null {
    const node = kind === 'text' ? new TextNode(textResolution(this.options.output))
      : kind === 'caption' ? new CaptionNode(textResolution(this.options.output)) : makeNode(kind);
    if (node === null) return null;
    const problem = (text: string) => this.report(text);
    const holder = new Container();
    holder.addChild(node.display);
    const effects = new EffectChain(node.display, holder, problem);
    const mask = new MaskStage(effects.display, node.display);
    const transition = new TransitionView(mask.display);
    const blend = new BlendStage(transition.display, problem);
    return { node, effects, mask, transition, blend };
  }

  private drawContext(waits: Set<Promise<void>>): DrawContext {
    return {
      fontReady: (font, text) => this.fontReady(font, text, waits),
      ink: (font, letterSpacing, text) => this.ink(font, letterSpacing, text),
      measurer: () => this.measurer(),
      pixelScale: this.plan.pixelScale,
      globalScale: this.plan.globalScale,
      renderer: this.renderer,
      stickman: () => this.stickman(waits),
      problem: (text) => this.report(text),
    };
  }

  /** The loaded Stickman assets; a failed load is said once per compositor. */
  private stickman(waits: Set<Promise<void>>): StickmanLoaded | null {
    return stickmanReady(this.options.stickman ?? stickmanAssets(), waits, (text) => this.report(text), (font, text) => this.fontReady(font, text, waits));
  }

  private fontReady(font: string, text: string, waits: Set<Promise<void>>): boolean {
    return this.fonts.ready(font, text, waits);
  }

  private measurer(): OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D {
    if (this.measuring === null) {
      const g = makeCanvas(1, 1).getContext('2d') as OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D | null;
      if (g === null) throw new Error(NO_MEASURING_CANVAS);
      this.measuring = g;
    }
    return this.measuring;
  }

  private ink(font: string, letterSpacing: number, text: string): Ink {
    const g = this.measurer();
    g.font = font;
    g.letterSpacing = `${letterSpacing}px`;
    const m = g.measureText(text);
    return { left: m.actualBoundingBoxLeft, right: m.actualBoundingBoxRight, ascent: m.actualBoundingBoxAscent, descent: m.actualBoundingBoxDescent };
  }

  private watchLoss(): Promise<string> {
    if (this.renderer.name === 'webgpu') {
      const device = (this.renderer as WebGPURenderer).gpu.device;
      return new Promise((resolve) => {
        void device.lost.then((info) => {
          if (info.reason !== 'destroyed') resolve(info.message === '' ? GPU_ENDED : info.message);
        });
      });
    }
    return new Promise((resolve) => {
      this.canvas.addEventListener('webglcontextlost', () => resolve(WEBGL_LOST), { once: true });
    });
  }
}

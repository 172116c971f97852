// Generated clips drawn inside an export worker, with the drawer the compositor's node uses: the worker's own
// font set (the page's faces are not seen there), its own stickman assets, one drawer per clip kept while the
// clip is in the frames. Each drawing is handed on as a picture of its canvas's size, its canvas and its pixels.

import type { RenderLayer } from '../../../model/plan/renderPlan';
import type { SoftPicture } from '../../../model/render/softPlan';
import { registerFonts, setFonts } from '../../fonts/registerFonts';
import type { PoolCanvas } from '../../render/canvasPool';
import { FontGate, GeneratorDrawer, stickmanReady } from '../../render/generatorDrawer';
import { canvasPixels, type SoftPixels } from '../../render/soft/softComposer';
import { StickmanAssets } from '../../studio/stickman/assets';
import { DEPTH as ENCODER_DEPTH } from './runEncoder';

/**
 * Canvases a drawer draws its frames into in turn, while they take at most 64 MiB: the frames the encoder may
 * still hold (those queued, up to one past its depth, and the one it encodes) are not copied when the next frame
 * is drawn.
 */
const FRAME_CANVASES = { canvases: ENCODER_DEPTH + 3, bytes: 64 << 20 };

/** Raised at a frame whose generated clips said something: the export fails with these texts. */
export class GeneratorProblems extends Error {
  constructor(readonly texts: readonly string[]) {
    super(texts.join(' '));
  }
}

export interface DrawnGenerators {
  readonly shapes: ReadonlyMap<string, SoftPicture>;
  /** Each drawn clip's canvas, as it stands until the next frame is drawn. */
  readonly canvases: ReadonlyMap<string, PoolCanvas>;
  /** The drawings' pixels for the composer, read from their canvases. */
  pixels(): ReadonlyMap<string, SoftPixels>;
  /** Settles when what the frame waited for (fonts, assets) is in; null when nothing was waited for. */
  readonly waiting: Promise<unknown> | null;
}

export class RunGenerators {
  private readonly drawers = new Map<string, GeneratorDrawer>();
  private readonly fonts: FontGate;
  private readonly assets: StickmanAssets;
  private readonly reported = new Set<string>();
  private problems: string[] = [];

  /** `base`: the page's address, against which the fonts' and assets' same-origin paths are resolved. */
  constructor(private readonly base: string, private readonly fontSet: FontFaceSet | undefined = (globalThis as { fonts?: FontFaceSet }).fonts) {
    registerFonts(fontSet, base);
    this.fonts = new FontGate(setFonts(() => fontSet));
    this.assets = new StickmanAssets(async (path) => {
      const response = await fetch(new URL(path, base));
      if (!response.ok) throw new Error(`the stickman studio could not load ${path}: ${response.status}`);
      return new Uint8Array(await response.arrayBuffer());
    });
  }

  /** Draws the frame's generated clips; throws `GeneratorProblems` when one was refused with a text. */
  draw(layers: readonly RenderLayer[]): DrawnGenerators {
    const waits = new Set<Promise<void>>();
    const context = {
      fontReady: (font: string, text: string) => this.fonts.ready(font, text, waits),
      stickman: () => stickmanReady(this.assets, waits, (text) => this.report(text), (font, text) => this.fonts.ready(font, text, waits)),
      problem: (text: string) => this.report(text),
    };
    const shapes = new Map<string, SoftPicture>();
    const canvases = new Map<string, PoolCanvas>();
    const used = new Set<string>();
    for (const layer of layers) {
      if (layer.kind !== 'generator') continue;
      used.add(layer.clipId);
      let drawer = this.drawers.get(layer.clipId);
      if (drawer === undefined) this.drawers.set(layer.clipId, (drawer = new GeneratorDrawer(this.fontSet, undefined, FRAME_CANVASES)));
      if (drawer.draw(layer, context) !== 'drawn' || waits.size > 0) continue;
      const canvas = drawer.canvas!;
      canvases.set(layer.clipId, canvas);
      shapes.set(layer.clipId, { width: canvas.width, height: canvas.height, rotation: 0, flip: false, readable: true });
    }
    for (const [id, drawer] of this.drawers) {
      if (used.has(id)) continue;
      drawer.release();
      this.drawers.delete(id);
    }
    if (this.problems.length > 0) {
      const texts = this.problems;
      this.problems = [];
      throw new GeneratorProblems(texts);
    }
    const pixels = () => new Map([...canvases].map(([id, canvas]) => [id, canvasPixels(canvas.getContext('2d') as OffscreenCanvasRenderingContext2D)]));
    return { shapes, canvases, pixels, waiting: waits.size === 0 ? null : Promise.all(waits) };
  }

  private report(text: string): void {
    if (this.reported.has(text)) return;
    this.reported.add(text);
    this.problems.push(text);
  }
}

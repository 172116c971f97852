// The compositor's node for a caption layer: plans the clip once per settings, lays out the card on
// screen each frame, repaints its canvas only when the layout changed, and applies the card look
// (opacity, lift, scale, blur) and the layer's placement to the sprite.

import { BlurFilter, Container, Rectangle, Sprite, Texture, CanvasSource } from 'pixi.js';
import { layOutCaption, type CaptionMeasure, type LaidCard } from '../../model/captions/layout';
import { planCaption, type CaptionPlan } from '../../model/captions/plan';
import type { RenderLayer } from '../../model/plan/renderPlan';
import { plainPlacement } from '../../model/render/placement';
import type { FrameSize } from '../../model/render/resolution';
import type { Picture } from '../media/mediaLibrary';
import { makeCanvas, type DrawContext } from './drawContext';
import type { Node } from './nodes';
import { paintCaption } from './captionPaint';
import type { Context2D } from './titleDraw';

type CaptionLayer = Extract<RenderLayer, { kind: 'caption' }>;

const grow = (old: number, need: number) => Math.max(old, Math.ceil(need / 64) * 64);

/** A measurer over a 2D context that remembers what it measured. */
export function captionMeasurer(g: Context2D): CaptionMeasure {
  const seen = new Map<string, ReturnType<CaptionMeasure>>();
  return (font, spacing, text) => {
    const key = `${font}\n${spacing}\n${text}`;
    let m = seen.get(key);
    if (m === undefined) {
      g.font = font;
      g.letterSpacing = `${spacing}px`;
      const t = g.measureText(text);
      m = { width: t.width, left: t.actualBoundingBoxLeft, right: t.actualBoundingBoxRight, ascent: t.actualBoundingBoxAscent, descent: t.actualBoundingBoxDescent };
      if (seen.size > 4096) seen.clear();
      seen.set(key, m);
    }
    return m;
  };
}

export class CaptionNode implements Node {
  readonly kind = 'caption' as const;
  readonly display = new Container();
  private readonly sprite = new Sprite();
  private readonly blur = new BlurFilter({ strength: 0, quality: 2 });
  private canvas: OffscreenCanvas | HTMLCanvasElement | null = null;
  private scratch: OffscreenCanvas | HTMLCanvasElement | null = null;
  private source: CanvasSource | null = null;
  private texture: Texture | null = null;
  private plan: CaptionPlan | null = null;
  private planKey = '';
  private drawKey = '';
  private measure: CaptionMeasure | null = null;
  private failed = '';

  constructor(private readonly resolution: number | null = null) {
    this.display.addChild(this.sprite);
  }

  update(layer: RenderLayer, _picture: Picture | null, size: FrameSize, context: DrawContext): boolean {
    if (layer.kind !== 'caption') return false;
    const plan = this.planFor(layer, size, context);
    if (plan === null) return false;
    this.measure ??= captionMeasurer(context.measurer());
    const t = layer.local / (layer.fps > 0 ? layer.fps : 30);
    const card = layOutCaption(plan, t, this.measure);
    if (card === null) return false;
    let ready = true;
    for (const [font, text] of card.fonts) if (!context.fontReady(font, text)) ready = false;
    if (!ready) {
      this.measure = null;
      return false;
    }

    const R = this.resolution ?? context.pixelScale;
    const key = JSON.stringify([card.words.map((w) => [w.shown, w.font, w.x, w.baseline, w.look, w.extra ?? 0]), card.box ?? 0, card.bounds, R]);
    if (key !== this.drawKey) {
      if (!this.redraw(card, R)) return false;
      this.drawKey = key;
    }
    const b = card.bounds;
    const look = card.card;
    const placement = plainPlacement(size.width, size.height, layer.transform);
    this.display.boundsArea = new Rectangle(b.x, b.y, b.width, b.height);
    // The card look scales about the card's centre and lifts it by font sizes.
    const cx = b.x + b.width / 2;
    const cy = b.y + b.height / 2;
    this.sprite.pivot.set(0, 0);
    this.sprite.scale.set(look.scale / R);
    this.sprite.position.set(cx - (b.width * look.scale) / 2, cy - (b.height * look.scale) / 2 + look.lift * card.em);
    this.sprite.alpha = look.opacity;
    const blurPx = look.blur * card.em * look.scale;
    this.blur.strength = blurPx;
    this.sprite.filters = blurPx > 0 ? [this.blur] : [];
    this.display.pivot.set(size.width / 2, size.height / 2);
    this.display.position.set(placement.position.x, placement.position.y);
    this.display.angle = placement.rotation;
    this.display.scale.set(placement.scale.x, placement.scale.y);
    this.display.alpha = placement.alpha;
    return true;
  }

  private planFor(layer: CaptionLayer, size: FrameSize, context: DrawContext): CaptionPlan | null {
    const key = JSON.stringify([layer.words, layer.text, layer.duration, layer.fps, layer.preset, layer.size, layer.placement, layer.style, size.width, size.height]);
    if (key !== this.planKey) {
      this.planKey = key;
      try {
        this.plan = planCaption({ ...layer, width: size.width, height: size.height });
        this.failed = '';
      } catch (error) {
        this.plan = null;
        this.failed = `This caption's style cannot be drawn (${error instanceof Error ? error.message : String(error)}).`;
      }
    }
    if (this.failed !== '') context.problem(this.failed);
    return this.plan;
  }

  private redraw(card: LaidCard, R: number): boolean {
    const needW = Math.max(1, Math.ceil(card.bounds.width * R));
    const needH = Math.max(1, Math.ceil(card.bounds.height * R));
    if (this.canvas === null || this.canvas.width < needW || this.canvas.height < needH) {
      const w = grow(this.canvas?.width ?? 0, needW);
      const h = grow(this.canvas?.height ?? 0, needH);
      this.canvas = makeCanvas(w, h);
      this.scratch = makeCanvas(w, h);
      this.texture?.destroy(false);
      this.source?.destroy();
      this.source = new CanvasSource({ resource: this.canvas as HTMLCanvasElement, resolution: 1 });
      this.texture = null;
    }
    const g = this.canvas.getContext('2d') as Context2D | null;
    const s = this.scratch!.getContext('2d') as Context2D | null;
    if (g === null || s === null) return false;
    paintCaption(g, s, card, R);
    this.source!.update();
    this.texture?.destroy(false);
    this.texture = new Texture({ source: this.source!, frame: new Rectangle(0, 0, needW, needH) });
    this.sprite.texture = this.texture;
    return true;
  }

  destroy(): void {
    this.display.destroy({ children: true });
    this.blur.destroy();
    this.texture?.destroy(false);
    this.source?.destroy();
    this.canvas = null;
    this.scratch = null;
  }
}

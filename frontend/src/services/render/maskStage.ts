// The third stage of a layer: its mask, drawn on a canvas and erasing this layer's own pixels outside
// (or, inverted, inside) the shape, and the band an animation wipes open.

import { AlphaFilter, Container, Graphics, ImageSource, Sprite, Texture } from 'pixi.js';
import type { ClipMask } from '../../model/document/project';
import type { Reveal } from '../../model/catalogues/clipAnimations';
import {
  MASK_TEXT_PIXELS, featherBlur, maskCanvasSize, maskFont, maskNumbers, maskText, maskTextPixels, traceMaskShape, wipeRectangle,
} from '../../model/render/masks';
import { makeCanvas, type DrawContext } from './drawContext';

export const NO_MASK_CANVAS = 'no 2D canvas to draw a mask on';

type Canvas2D = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;

function drawMask(g: Canvas2D, mask: ClipMask, W: number, H: number): void {
  const n = maskNumbers(mask);
  g.clearRect(0, 0, W, H);
  g.save();
  if (mask.inverted) {
    g.fillStyle = '#ffffff';
  } else {
    g.fillStyle = '#ffffff';
    g.fillRect(0, 0, W, H);
    g.globalCompositeOperation = 'destination-out';
  }
  const blur = featherBlur(mask.feather, W, H);
  if (blur > 0) g.filter = `blur(${blur}px)`;
  g.translate(n.x * W, n.y * H);
  g.rotate((n.rotation * Math.PI) / 180);
  if (mask.type === 'text') {
    const text = maskText(mask);
    if (text !== '') {
      const face = maskFont(mask);
      g.font = `${face.weight} ${MASK_TEXT_PIXELS}px "${face.family}"`;
      const ink = g.measureText(text);
      const inkWidth = ink.actualBoundingBoxLeft + ink.actualBoundingBoxRight;
      const inkHeight = ink.actualBoundingBoxAscent + ink.actualBoundingBoxDescent;
      const pixels = maskTextPixels(n.size, W, H, inkWidth, inkHeight);
      const k = pixels / MASK_TEXT_PIXELS;
      g.font = `${face.weight} ${pixels}px "${face.family}"`;
      g.textBaseline = 'alphabetic';
      g.fillText(text, (-inkWidth / 2 + ink.actualBoundingBoxLeft) * k, (inkHeight / 2 - ink.actualBoundingBoxDescent) * k);
    }
  } else {
    traceMaskShape(g, mask.type, n, W, H);
    g.fill();
  }
  g.restore();
}

export class MaskStage {
  readonly display = new Container();
  /** The layer isolated with its mask; drawn into a texture kept from frame to frame while nothing in it changes. */
  private readonly masked = new Container();
  private readonly holder = new Container();
  private readonly isolate = new AlphaFilter({ alpha: 1, resolution: 'inherit' });
  private readonly wipeShape = new Graphics();
  private sprite: Sprite | null = null;
  private canvas: OffscreenCanvas | HTMLCanvasElement | null = null;
  private source: ImageSource | null = null;
  private drawnKey = '';
  private isolated = false;
  private stillKey: string | null = null;
  private cached = false;

  constructor(private readonly chain: Container, private readonly node: Container) {
    this.masked.addChild(chain, this.holder);
    this.display.addChild(this.masked);
  }

  /**
   * `key` names everything the layer's pixels depend on when they stay the same from frame to frame (a still
   * picture or a shape, without effects), else null. A masked layer costs three passes over its bounds (the
   * layer and the mask into a texture, then that texture), so from the second frame with the same key the
   * result is kept in a texture at `resolution` device pixels a sequence pixel and drawn in one.
   */
  keep(key: string | null, resolution: number): void {
    const full = key === null || !this.isolated ? null : `${key}|${this.drawnKey}|${resolution}`;
    const same = full !== null && full === this.stillKey;
    this.stillKey = full;
    if (same && !this.cached) this.masked.cacheAsTexture({ resolution, antialias: true });
    else if (!same && this.cached) this.masked.cacheAsTexture(false);
    this.cached = same;
  }

  update(mask: ClipMask | null, wipe: Reveal | null, context: DrawContext): boolean {
    const bounds = this.node.getLocalBounds();
    const empty = !(bounds.width > 0 && bounds.height > 0);
    if (mask !== null && mask.type === 'text' && !empty) {
      const text = maskText(mask);
      const face = maskFont(mask);
      if (text !== '' && !context.fontReady(`${face.weight} ${MASK_TEXT_PIXELS}px "${face.family}"`, text)) return false;
    }
    this.node.updateLocalTransform();
    this.holder.setFromMatrix(this.node.localTransform);
    if (mask === null || empty) this.dropMask();
    else this.showMask(mask, bounds.x, bounds.y, bounds.width, bounds.height, context);

    const rect = empty ? null : wipeRectangle(wipe, bounds.x, bounds.y, bounds.width, bounds.height);
    this.chain.visible = rect === null || (rect.width > 0 && rect.height > 0);
    if (rect === null) {
      this.chain.mask = null;
      this.wipeShape.removeFromParent();
    } else {
      this.wipeShape.clear().rect(rect.x, rect.y, rect.width, rect.height).fill(0xffffff);
      if (this.wipeShape.parent !== this.holder) this.holder.addChild(this.wipeShape);
      this.chain.mask = this.wipeShape;
    }
    return true;
  }

  /** Whether neither a mask nor a wipe limits the layer this frame. */
  get plain(): boolean {
    return !this.isolated && !this.chain.mask && this.chain.visible;
  }

  destroy(): void {
    this.dropMask();
    this.chain.mask = null;
    this.wipeShape.destroy();
    this.isolate.destroy();
    if (this.cached) this.masked.cacheAsTexture(false);
    this.masked.destroy({ children: false });
    this.display.destroy({ children: false });
    this.holder.destroy({ children: false });
  }

  private showMask(mask: ClipMask, bx: number, by: number, w: number, h: number, context: DrawContext): void {
    const scale = Math.max(Math.abs(this.node.scale.x), Math.abs(this.node.scale.y)) * context.pixelScale;
    const size = maskCanvasSize(w, h, scale);
    const key = JSON.stringify([mask, size.width, size.height]);
    if (key !== this.drawnKey || this.canvas === null) {
      if (this.canvas === null || this.canvas.width !== size.width || this.canvas.height !== size.height) {
        this.releaseCanvas();
        this.canvas = makeCanvas(size.width, size.height);
      }
      const g = this.canvas.getContext('2d') as Canvas2D | null;
      if (g === null) throw new Error(NO_MASK_CANVAS);
      drawMask(g, mask, size.width, size.height);
      if (this.source === null) {
        this.source = new ImageSource({ resource: this.canvas, width: size.width, height: size.height, scaleMode: 'linear' });
        this.sprite = new Sprite(new Texture({ source: this.source }));
        this.sprite.blendMode = 'erase';
      } else {
        this.source.update();
      }
      this.drawnKey = key;
    }
    const sprite = this.sprite!;
    sprite.position.set(bx, by);
    sprite.width = w;
    sprite.height = h;
    if (sprite.parent !== this.holder) this.holder.addChildAt(sprite, 0);
    if (!this.isolated) {
      this.masked.filters = [this.isolate];
      this.isolated = true;
    }
  }

  private dropMask(): void {
    if (this.isolated) this.masked.filters = null;
    this.isolated = false;
    this.releaseCanvas();
  }

  private releaseCanvas(): void {
    this.sprite?.destroy({ texture: true, textureSource: true });
    this.sprite = null;
    this.source = null;
    this.canvas = null;
    this.drawnKey = '';
  }
}

// The compositor's node for a text layer: lays the title out, works out what the playing text
// animations do to its pieces, paints it on a canvas only when something visible changed, and
// places the canvas's sprite with the layer's placement and the whole-text moves.

import { Container, Rectangle, Sprite, Texture, CanvasSource } from 'pixi.js';
import type { TextStyle } from '../../model/document/project';
import { playingTextAnimations } from '../../model/catalogues/textAnimations';
import type { RenderLayer } from '../../model/plan/renderPlan';
import { plainPlacement } from '../../model/render/placement';
import type { FrameSize } from '../../model/render/resolution';
import { applyCase, layOut, type TextMeasurer, type TitleLayout } from '../../model/titles/layout';
import { lookedPieces, margins, wholeMove } from '../../model/titles/pieces';
import { fontString } from '../../model/fonts/fontRegistry';
import type { Picture } from '../media/mediaLibrary';
import { makeCanvas, type DrawContext } from './drawContext';
import type { Node } from './nodes';
import { drawTitle, type Context2D } from './titleDraw';

/** A measurer over a 2D context for one font and letter spacing, remembering what it measured. */
export function textMeasurer(g: Context2D, font: string, letterSpacing: number, px: number): TextMeasurer {
  const set = () => {
    g.font = font;
    g.letterSpacing = `${letterSpacing}px`;
  };
  set();
  const hg = g.measureText('Hg');
  const advances = new Map<string, number>();
  return {
    advance(text) {
      let a = advances.get(text);
      if (a === undefined) {
        set();
        a = text === '' ? 0 : g.measureText(text).width;
        advances.set(text, a);
      }
      return a;
    },
    ink(text) {
      set();
      const m = g.measureText(text);
      return { left: m.actualBoundingBoxLeft, right: m.actualBoundingBoxRight, ascent: m.actualBoundingBoxAscent, descent: m.actualBoundingBoxDescent };
    },
    ascent: hg.fontBoundingBoxAscent > 0 ? hg.fontBoundingBoxAscent : 0.9 * px,
    descent: hg.fontBoundingBoxDescent > 0 ? hg.fontBoundingBoxDescent : 0.25 * px,
  };
}

/** The drawn size of a style in a frame: its size on a 1080-line picture scaled to the frame's short side. */
export const drawnPx = (style: TextStyle, size: FrameSize) => (style.size * Math.min(size.width, size.height)) / 1080;

const grow = (old: number, need: number) => Math.max(old, Math.ceil(need / 64) * 64);

export class TextNode implements Node {
  readonly kind = 'text' as const;
  readonly display = new Container();
  private readonly sprite = new Sprite();
  private canvas: OffscreenCanvas | HTMLCanvasElement | null = null;
  private scratch: OffscreenCanvas | HTMLCanvasElement | null = null;
  private source: CanvasSource | null = null;
  private texture: Texture | null = null;
  private layout: TitleLayout | null = null;
  private layoutKey = '';
  private drawKey = '';

  constructor(private readonly resolution: number | null = null) {
    this.display.addChild(this.sprite);
  }

  update(layer: RenderLayer, _picture: Picture | null, size: FrameSize, context: DrawContext): boolean {
    if (layer.kind !== 'text') return false;
    const style = layer.style;
    const words = applyCase(layer.text, style.case);
    if (words.trim() === '') return false;
    const px = drawnPx(style, size);
    const font = fontString(style, px, words);
    if (!context.fontReady(font, words)) return false;

    const lineHeight = (style.lineHeight ?? 1.2) * px;
    const layoutKey = JSON.stringify([words, font, style.letterSpacing, style.lineHeight, style.align, size.width]);
    if (this.layout === null || layoutKey !== this.layoutKey) {
      const measurer = textMeasurer(context.measurer(), font, style.letterSpacing * px, px);
      this.layout = layOut(words, measurer, 0.9 * size.width, lineHeight, style.align);
      this.layoutKey = layoutKey;
    }
    const layout = this.layout;
    const playing = playingTextAnimations(layer.animations, layer.local, layer.duration);
    const R = this.resolution ?? context.pixelScale;
    const rect = margins(layout, style, px, playing);
    const decoding = playing.some((p) => p.animation.key === 'decode' && p.progress < 1);
    const key = JSON.stringify([
      words, style, px, size.width, R, rect, playing.map((p) => [p.animation.key, p.phase, Math.round(p.progress * 10000)]), decoding ? layer.local : 0,
    ]);
    if (key !== this.drawKey) {
      if (!this.redraw(layout, style, px, font, playing, layer.local, rect, R)) return this.texture !== null;
      this.drawKey = key;
    }

    const b = style.background;
    const padX = b === null ? 0 : b.padX * px;
    const padY = b === null ? 0 : b.padY * px;
    this.display.boundsArea = new Rectangle(layout.ink.x - padX, layout.ink.y - padY, layout.ink.width + 2 * padX, layout.ink.height + 2 * padY);
    const move = wholeMove(playing);
    const placement = plainPlacement(size.width, size.height, layer.transform);
    this.display.pivot.set(layout.width / 2, layout.height / 2);
    this.display.position.set(placement.position.x + move.x * px, placement.position.y + move.y * px);
    this.display.angle = placement.rotation + move.rotation;
    this.display.scale.set(placement.scale.x * move.scaleX, placement.scale.y * move.scaleY);
    this.display.skew.set((-move.skew * Math.PI) / 180, 0);
    this.display.alpha = placement.alpha * move.opacity;
    return true;
  }

  private redraw(layout: TitleLayout, style: TextStyle, px: number, font: string, playing: ReturnType<typeof playingTextAnimations>, frame: number,
    rect: ReturnType<typeof margins>, R: number): boolean {
    const needW = Math.max(1, Math.ceil((rect.right - rect.x) * R));
    const needH = Math.max(1, Math.ceil((rect.bottom - rect.y) * R));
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
    const target = this.canvas.getContext('2d') as Context2D | null;
    const scratch = this.scratch!.getContext('2d') as Context2D | null;
    if (target === null || scratch === null) return false;
    drawTitle(target, scratch, { layout, style, px, font, pieces: lookedPieces(layout, playing), playing, frame, origin: { x: -rect.x, y: -rect.y }, scale: R });
    this.source!.update();
    this.texture?.destroy(false);
    this.texture = new Texture({ source: this.source!, frame: new Rectangle(0, 0, needW, needH) });
    this.sprite.texture = this.texture;
    this.sprite.position.set(rect.x, rect.y);
    this.sprite.scale.set(1 / R);
    return true;
  }

  destroy(): void {
    this.display.destroy({ children: true });
    this.texture?.destroy(false);
    this.source?.destroy();
    this.canvas = null;
    this.scratch = null;
  }
}

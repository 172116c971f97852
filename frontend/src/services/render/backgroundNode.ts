// What fills the frame before any layer: black, then a colour, a blurred copy of the bottom video or a
// still picture covering the frame.

import { BlurFilter, Container, Graphics, Sprite, type Renderer } from 'pixi.js';
import type { SequenceBackground } from '../../model/document/project';
import { IDENTITY_TRANSFORM } from '../../model/plan/renderPlan';
import { readColour } from '../../model/render/colours';
import { coverScale, mediaPlacement } from '../../model/render/placement';
import type { FrameSize } from '../../model/render/resolution';
import type { Picture } from '../media/mediaLibrary';
import { FrameUploader } from './frameUploader';

export class BackgroundNode {
  readonly display = new Container();
  private readonly black = new Graphics();
  private readonly fill = new Graphics();
  private readonly sprite = new Sprite();
  private readonly uploader = new FrameUploader();
  private blur: BlurFilter | null = null;
  private fillKey = '';

  constructor() {
    this.display.addChild(this.black, this.fill, this.sprite);
    this.sprite.visible = false;
  }

  update(background: SequenceBackground | null, size: FrameSize, picture: Picture | null, renderer: Renderer): void {
    const colour = background?.kind === 'colour' ? readColour(background.colour) : { rgb: 0, alpha: 1 };
    const key = `${colour.rgb}|${colour.alpha}|${size.width}|${size.height}`;
    if (key !== this.fillKey) {
      this.fillKey = key;
      this.black.clear().rect(0, 0, size.width, size.height).fill(0x000000);
      this.fill.clear();
      this.fill.visible = colour.alpha > 0 && colour.rgb !== 0;
      if (this.fill.visible) this.fill.rect(0, 0, size.width, size.height).fill({ color: colour.rgb, alpha: colour.alpha });
    }
    const placement = picture === null || background === null || background.kind === 'colour'
      ? null
      : (() => {
          const k = coverScale(size.width, size.height, picture);
          return mediaPlacement(size.width, size.height, picture, { ...IDENTITY_TRANSFORM, scaleX: k, scaleY: k });
        })();
    if (placement === null || picture === null) {
      this.sprite.visible = false;
      return;
    }
    this.sprite.texture = this.uploader.upload(picture, placement.visible, renderer);
    this.sprite.anchor.set(placement.anchor.x, placement.anchor.y);
    this.sprite.position.set(placement.position.x, placement.position.y);
    this.sprite.angle = placement.rotation;
    this.sprite.scale.set(placement.scale.x, placement.scale.y);
    this.sprite.visible = true;
    const amount = background?.kind === 'blur' ? Math.min(1, Math.max(0, Number.isFinite(background.amount) ? background.amount : 0)) : 0;
    if (amount > 0) {
      this.blur ??= new BlurFilter({ strength: 0, quality: 4, resolution: 'inherit' });
      this.blur.repeatEdgePixels = true;
      this.blur.strength = amount * 0.05 * size.height;
      if (this.sprite.filters === null || this.sprite.filters === undefined || (this.sprite.filters as readonly unknown[]).length === 0) this.sprite.filters = [this.blur];
    } else if (this.blur !== null) {
      this.sprite.filters = null;
      this.blur.destroy();
      this.blur = null;
    }
  }

  /**
   * Whether the black under everything is drawn. The canvas is cleared to opaque black before each frame,
   * so drawing it again there costs a pass over the frame for nothing; textures that paint the
   * background (adjustment layers) are cleared to transparent and need it.
   */
  set drawsBlack(draws: boolean) {
    this.black.visible = draws;
  }

  destroy(): void {
    this.sprite.filters = null;
    this.blur?.destroy();
    this.uploader.destroy();
    this.display.destroy({ children: true });
  }
}

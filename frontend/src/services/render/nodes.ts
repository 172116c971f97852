// The first stage of a layer: the node that draws the clip's content, one class per kind.

import { CanvasSource, Container, Graphics, Rectangle, RenderTexture, Sprite, Texture, type Renderer } from 'pixi.js';
import type { RenderLayer, Transform } from '../../model/plan/renderPlan';
import { IDENTITY_TRANSFORM } from '../../model/plan/renderPlan';
import { shapeFill } from '../../model/render/colours';
import { mediaPlacement, plainPlacement, type Placement } from '../../model/render/placement';
import type { FrameSize } from '../../model/render/resolution';
import type { Picture } from '../media/mediaLibrary';
import type { DrawContext } from './drawContext';
import { GeneratorDrawer } from './generatorDrawer';
import { FigureTilesAhead } from '../studio/stickman/tilesAhead';
import type { FlatContent } from './directBlend';
import { FrameUploader } from './frameUploader';
import { PlaneMesh, planesReady } from './videoPlanes';
import { VignetteShade } from './vignetteShade';

export interface Node {
  readonly kind: RenderLayer['kind'];
  readonly display: Container;
  update(layer: RenderLayer, picture: Picture | null, size: FrameSize, context: DrawContext): boolean;
  /** The content as one flat quad, when this frame's is one; else null. */
  flat?(): FlatContent | null;
  destroy(): void;
}

/** A sprite's content as a flat quad: its texture's frame, untrimmed. */
function flatSprite(sprite: Sprite): FlatContent | null {
  const texture = sprite.texture;
  if (texture.trim !== undefined && texture.trim !== null) return null;
  return { kind: 'texture', display: sprite, texture, anchor: { x: sprite.anchor.x, y: sprite.anchor.y } };
}

export interface Painter {
  paint(renderer: Renderer, displays: readonly Container[], size: FrameSize, placed: { x: number; y: number }, resolution: number): void;
}

function place(display: Container, p: Omit<Placement, 'visible'>): void {
  display.position.set(p.position.x, p.position.y);
  display.angle = p.rotation;
  display.scale.set(p.scale.x, p.scale.y);
  display.alpha = p.alpha;
}

/** A sprite of a texture placed by media placement; false when nothing of it is visible. */
function placeSprite(sprite: Sprite, size: FrameSize, shape: Picture | { width: number; height: number; rotation: 0; flip: false }, transform: Transform, texture: (p: Placement) => Sprite['texture']): boolean {
  const placement = mediaPlacement(size.width, size.height, shape, transform);
  if (placement === null) return false;
  sprite.texture = texture(placement);
  sprite.anchor.set(placement.anchor.x, placement.anchor.y);
  place(sprite, placement);
  return true;
}

/**
 * A picture placed by media placement: video frames whose planes were prepared are drawn from them where
 * the layer is drawn; other pictures through a texture of theirs on a sprite.
 */
export class MediaNode implements Node {
  readonly kind = 'media' as const;
  readonly display = new Container();
  private readonly sprite = new Sprite();
  private readonly uploader = new FrameUploader();
  private planes: PlaneMesh | null = null;

  update(layer: RenderLayer, picture: Picture | null, size: FrameSize, context: DrawContext): boolean {
    if (picture === null) return false;
    const placement = mediaPlacement(size.width, size.height, picture, layer.transform);
    if (placement === null) return false;
    place(this.display, placement);
    const planes = this.planesFor(picture);
    if (planes !== null && planes.show(picture.source as VideoFrame, context.renderer, placement.visible, placement.anchor)) {
      this.showOnly(planes.display);
      return true;
    }
    this.sprite.texture = this.uploader.upload(picture, placement.visible, context.renderer);
    this.sprite.anchor.set(placement.anchor.x, placement.anchor.y);
    this.showOnly(this.sprite);
    return true;
  }

  flat(): FlatContent | null {
    return this.sprite.parent === this.display ? flatSprite(this.sprite) : null;
  }

  destroy(): void {
    this.sprite.destroy({ texture: false });
    this.planes?.destroy();
    this.display.destroy({ children: false });
    this.uploader.destroy();
  }

  private planesFor(picture: Picture): PlaneMesh | null {
    if (typeof VideoFrame === 'undefined' || !(picture.source instanceof VideoFrame)) return null;
    if (this.planes !== null && (this.planes.width !== picture.width || this.planes.height !== picture.height)) {
      this.planes.display.removeFromParent();
      this.planes.destroy();
      this.planes = null;
    }
    if (this.planes === null && !planesReady(picture.source)) return null;
    this.planes ??= new PlaneMesh(picture.width, picture.height);
    return this.planes.has(picture.source) ? this.planes : null;
  }

  private showOnly(child: Container): void {
    for (const other of [this.sprite, this.planes?.display]) if (other !== undefined && other !== child) other.removeFromParent();
    if (child.parent !== this.display) this.display.addChild(child);
  }
}

export class ShapeNode implements Node {
  readonly kind = 'shape' as const;
  readonly display = new Graphics();
  private key = '';
  private box: { ellipse: boolean; width: number; height: number; colour: number } | null = null;

  update(layer: RenderLayer, _picture: Picture | null, size: FrameSize): boolean {
    if (layer.kind !== 'shape') return false;
    const [w, h] = layer.shape === 'ellipse'
      ? [Math.min(size.width, size.height), Math.min(size.width, size.height)]
      : layer.shape === 'line' ? [size.width, Math.max(2, Math.round(size.height / 100))] : [size.width, size.height];
    const key = `${layer.shape}|${layer.fill}|${w}|${h}`;
    if (key !== this.key) {
      this.key = key;
      this.display.clear();
      if (layer.shape === 'ellipse') this.display.ellipse(0, 0, w / 2, h / 2);
      else this.display.rect(-w / 2, -h / 2, w, h);
      this.display.fill(shapeFill(layer.fill));
      this.box = { ellipse: layer.shape === 'ellipse', width: w, height: h, colour: shapeFill(layer.fill) };
    }
    place(this.display, plainPlacement(size.width, size.height, layer.transform));
    return true;
  }

  flat(): FlatContent | null {
    return this.box === null ? null : { kind: 'colour', display: this.display, ...this.box };
  }

  destroy(): void {
    this.display.destroy();
  }
}

/** Generated clips: the drawer's canvas shown through the clip's transform. */
export class GeneratorNode implements Node {
  readonly kind = 'generator' as const;
  readonly display = new Container();
  private readonly sprite = new Sprite();
  private readonly drawer = new GeneratorDrawer(undefined, () => new FigureTilesAhead());
  private source: CanvasSource | null = null;
  private texture: Texture | null = null;

  constructor() {
    this.display.addChild(this.sprite);
  }

  update(layer: RenderLayer, _picture: Picture | null, size: FrameSize, context: DrawContext): boolean {
    if (this.drawer.draw(layer, context) !== 'drawn') return false;
    const canvas = this.drawer.canvas!;
    if (this.source === null) this.source = new CanvasSource({ resource: canvas as HTMLCanvasElement, resolution: 1 });
    else if (this.source.width !== canvas.width || this.source.height !== canvas.height) {
      this.source.resize(canvas.width, canvas.height, 1);
      this.texture?.destroy(false);
      this.texture = null;
    }
    this.source.update();
    this.texture ??= new Texture({ source: this.source });
    const shape = { width: canvas.width, height: canvas.height, rotation: 0 as const, flip: false as const };
    return placeSprite(this.sprite, size, shape, layer.transform, () => this.texture!);
  }

  destroy(): void {
    this.drawer.release();
    this.display.destroy({ children: true });
    this.texture?.destroy(false);
    this.source?.destroy();
  }
}

/** Paints displays into a texture of the frame's size, made once and resized when the size changes. */
class LayerPainter {
  readonly group = new Container();
  texture: RenderTexture | null = null;

  paint(renderer: Renderer, displays: readonly Container[], size: FrameSize, placed: { x: number; y: number }, resolution: number): void {
    const width = Math.max(1, Math.round(size.width * placed.x));
    const height = Math.max(1, Math.round(size.height * placed.y));
    if (this.texture === null) this.texture = RenderTexture.create({ width, height, resolution });
    else if (this.texture.width !== width || this.texture.height !== height || this.texture.source.resolution !== resolution) {
      this.texture.source.resolution = resolution;
      this.texture.resize(width, height, resolution);
    }
    this.group.scale.set(placed.x, placed.y);
    // An empty list would reach the container as no child at all, which it cannot take.
    if (displays.length > 0) this.group.addChild(...displays);
    renderer.render({ container: this.group, target: this.texture, clear: true, clearColor: [0, 0, 0, 0] });
    this.group.removeChildren();
  }

  destroy(): void {
    this.group.destroy({ children: false });
    this.texture?.destroy(true);
    this.texture = null;
  }
}

abstract class PaintedNode implements Node, Painter {
  abstract readonly kind: 'compound' | 'adjustment';
  readonly display = new Sprite();
  private readonly painter = new LayerPainter();
  private painted = false;
  private view: Texture | null = null;
  private viewKey = '';
  protected abstract transformOf(layer: RenderLayer): Transform;

  paint(renderer: Renderer, displays: readonly Container[], size: FrameSize, placed: { x: number; y: number }, resolution: number): void {
    this.painter.paint(renderer, displays, size, placed, resolution);
    this.painted = true;
  }

  update(layer: RenderLayer, _picture: Picture | null, size: FrameSize): boolean {
    const painted = this.painter.texture;
    if (!this.painted || painted === null) return false;
    this.painted = false;
    // The texture holds the frame at the painted scale k; the visible rectangle is cut from it and
    // the sprite's scale undoes k.
    const k = painted.width / size.width;
    const shape = { width: size.width, height: size.height, rotation: 0 as const, flip: false as const };
    const shown = placeSprite(this.display, size, shape, this.transformOf(layer), (p) => {
      const frame = [p.visible.x * k, p.visible.y * k, p.visible.width * k, p.visible.height * k];
      const key = `${painted.source.uid}|${frame.join(',')}`;
      if (this.view === null || key !== this.viewKey) {
        this.view?.destroy(false);
        this.view = new Texture({ source: painted.source, frame: new Rectangle(frame[0], frame[1], frame[2], frame[3]) });
        this.viewKey = key;
      }
      return this.view;
    });
    if (shown) this.display.scale.set(this.display.scale.x / k, this.display.scale.y / k);
    return shown;
  }

  flat(): FlatContent | null {
    return flatSprite(this.display);
  }

  destroy(): void {
    this.display.destroy({ texture: false });
    this.view?.destroy(false);
    this.painter.destroy();
  }
}

export class CompoundNode extends PaintedNode {
  readonly kind = 'compound' as const;
  protected transformOf(layer: RenderLayer): Transform {
    return layer.transform;
  }
}

export class AdjustmentNode extends PaintedNode {
  readonly kind = 'adjustment' as const;
  /** Drawn instead of the painted frame when the layer only vignettes the opaque frame. */
  readonly shade = new VignetteShade();
  protected transformOf(layer: RenderLayer): Transform {
    return { ...IDENTITY_TRANSFORM, opacity: layer.transform.opacity };
  }

  override destroy(): void {
    super.destroy();
    this.shade.destroy();
  }
}

export function makeNode(kind: string): (Node & Partial<Painter>) | null {
  switch (kind) {
    case 'media':
      return new MediaNode();
    case 'shape':
      return new ShapeNode();
    case 'generator':
      return new GeneratorNode();
    case 'compound':
      return new CompoundNode();
    case 'adjustment':
      return new AdjustmentNode();
    default:
      return null;
  }
}

// Puts a node's pictures on the graphics device: one texture source per node, refilled in place while
// the picture's pixel size stays the same.

import { ImageSource, Rectangle, Texture, type Renderer, type TextureSource } from 'pixi.js';
import type { Picture } from '../media/mediaLibrary';
import { PlaneConverter, planesReady } from './videoPlanes';

export class FrameUploader {
  private source: ImageSource | null = null;
  private converter: PlaneConverter | null = null;
  private texture: Texture | null = null;
  private frameKey = '';

  /** The picture's texture showing the visible rectangle (picture pixels). */
  upload(picture: Picture, visible: { x: number; y: number; width: number; height: number }, renderer: Renderer): Texture {
    const source = this.converted(picture, renderer) ?? this.sourceFor(picture);
    const key = `${source.uid}|${visible.x},${visible.y},${visible.width},${visible.height}`;
    if (this.texture === null || key !== this.frameKey) {
      this.texture?.destroy(false);
      this.texture = new Texture({ source, frame: new Rectangle(visible.x, visible.y, visible.width, visible.height) });
      this.frameKey = key;
    }
    return this.texture;
  }

  destroy(): void {
    this.texture?.destroy(false);
    this.source?.destroy();
    this.converter?.destroy();
    this.texture = null;
    this.source = null;
    this.converter = null;
  }

  /** The RGB texture of a video frame whose planes were prepared, drawn by the plane converter. */
  private converted(picture: Picture, renderer: Renderer): TextureSource | null {
    if (typeof VideoFrame === 'undefined' || !(picture.source instanceof VideoFrame) || !planesReady(picture.source)) return null;
    const converter = this.converter;
    if (converter !== null && (converter.width !== picture.width || converter.height !== picture.height)) {
      converter.destroy();
      this.converter = null;
    }
    this.converter ??= new PlaneConverter(picture.width, picture.height);
    return this.converter.convert(picture.source, renderer) ? this.converter.target.source : null;
  }

  private sourceFor(picture: Picture): ImageSource {
    if (this.source !== null && this.source.width === picture.width && this.source.height === picture.height) {
      if (this.source.resource !== picture.source) {
        this.source.resource = picture.source;
        this.source.update();
      }
      return this.source;
    }
    this.texture?.destroy(false);
    this.texture = null;
    this.source?.destroy();
    this.source = new ImageSource({ resource: picture.source, width: picture.width, height: picture.height, scaleMode: 'linear' });
    return this.source;
  }
}

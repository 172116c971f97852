// An adjustment layer that only vignettes the whole frame, drawn as a shade of black over it: the same picture
// as painting everything beneath into a texture and filtering it, for one blended pass instead of three over
// the frame.

import { BufferImageSource, Sprite, Texture } from 'pixi.js';
import type { FrameSize } from '../../model/render/resolution';
import { SHADE_TEXELS, shadePixels } from '../../model/render/vignetteShade';

export class VignetteShade {
  readonly display = new Sprite();
  private key = '';
  private texture: Texture | null = null;

  /** Places the shade over the frame; false when it darkens nothing. */
  update(reaches: readonly number[], size: FrameSize): boolean {
    if (reaches.length === 0) return false;
    const key = `${reaches.join(',')}|${size.width}x${size.height}`;
    if (key !== this.key) {
      const long = Math.max(size.width, size.height);
      const width = Math.max(1, Math.round((SHADE_TEXELS * size.width) / long));
      const height = Math.max(1, Math.round((SHADE_TEXELS * size.height) / long));
      this.texture?.destroy(true);
      const source = new BufferImageSource({
        resource: shadePixels(reaches, width, height, [size.width, size.height]), width, height, format: 'rgba8unorm', alphaMode: 'premultiplied-alpha',
        scaleMode: 'linear', addressMode: 'clamp-to-edge',
      });
      this.texture = new Texture({ source });
      this.display.texture = this.texture;
      this.display.width = size.width;
      this.display.height = size.height;
      this.key = key;
    }
    return true;
  }

  destroy(): void {
    this.display.destroy({ texture: false });
    this.texture?.destroy(true);
    this.texture = null;
  }
}

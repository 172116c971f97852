// The measuring page's 1080p scene: three video layers and a caption on a WebGL stage that renders only
// when asked.

import 'pixi.js/unsafe-eval';
import { Application, BufferImageSource, Graphics, Sprite, Text, Texture, type WebGLRenderer } from 'pixi.js';
import { LAYERS, STAGE_HEIGHT, STAGE_WIDTH } from '../model/spike/spikeRules';
import type { Picture } from './frames';

interface LayerSlot {
  readonly sprite: Sprite;
  source: BufferImageSource | null;
  picture: Picture | null;
}

export class SpikeStage {
  private constructor(
    private readonly app: Application,
    private readonly layers: LayerSlot[],
    private readonly caption: Text,
  ) {}

  static async create(root: HTMLElement): Promise<SpikeStage> {
    const app = new Application();
    await app.init({
      width: STAGE_WIDTH, height: STAGE_HEIGHT, autoStart: false, antialias: false, resolution: 1,
      background: 0x000000, preference: 'webgl', powerPreference: 'high-performance',
    });
    app.canvas.style.width = '100%';
    root.appendChild(app.canvas);
    const layers = LAYERS.map((layer) => {
      const sprite = new Sprite();
      sprite.position.set(layer.x, layer.y);
      sprite.scale.set(layer.scale);
      sprite.rotation = layer.rotation;
      sprite.alpha = layer.alpha;
      app.stage.addChild(sprite);
      return { sprite, source: null, picture: null };
    });
    const box = new Graphics().roundRect(260, 890, 1400, 150, 24).fill({ color: 0x000000, alpha: 0.55 });
    const caption = new Text({
      text: '',
      anchor: 0.5,
      style: {
        fontFamily: 'Segoe UI, Arial, sans-serif', fontSize: 52, fontWeight: '700', fill: 0xffffff,
        stroke: { color: 0x000000, width: 6 }, align: 'center',
      },
    });
    caption.position.set(960, 965);
    app.stage.addChild(box, caption);
    return new SpikeStage(app, layers, caption);
  }

  get canvas(): HTMLCanvasElement {
    return this.app.canvas;
  }

  /** Puts the picture on the layer's sprite; answers the picture it replaces. */
  show(index: number, picture: Picture): Picture | null {
    const slot = this.layers[index];
    const previous = slot.picture;
    if (slot.source !== null && slot.source.width === picture.width && slot.source.height === picture.height) {
      slot.source.resource = picture.pixels;
      slot.source.update();
    } else {
      if (slot.source !== null) slot.sprite.texture.destroy(true);
      slot.source = new BufferImageSource({
        resource: picture.pixels, width: picture.width, height: picture.height, format: 'rgba8unorm', scaleMode: 'linear',
      });
      slot.sprite.texture = new Texture({ source: slot.source });
    }
    slot.picture = picture;
    return previous;
  }

  setCaption(text: string): void {
    this.caption.text = text;
  }

  render(): void {
    this.app.renderer.render(this.app.stage);
  }

  /** The scene library's renderer name and the device's unmasked renderer string, when the browser tells it. */
  describe(): { renderer: string; gpu: string | null } {
    const renderer = this.app.renderer;
    let gpu: string | null = null;
    if (renderer.name === 'webgl') {
      const gl = (renderer as WebGLRenderer).gl;
      const info = gl.getExtension('WEBGL_debug_renderer_info');
      if (info !== null) gpu = String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL));
    }
    return { renderer: renderer.name, gpu };
  }

  destroy(): void {
    for (const slot of this.layers) slot.picture = null;
    this.app.destroy(true, { children: true, texture: true });
  }
}

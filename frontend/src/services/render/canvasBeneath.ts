// WebGL: every frame is drawn straight onto the canvas, and a blend filter that reads the pixels beneath
// copies them out of the canvas itself. The scene library would otherwise draw every such frame into a
// back buffer texture and copy that onto the canvas: a pass over the whole frame, hundreds of
// milliseconds on the software device.

import type { Renderer, Texture, WebGLRenderer } from 'pixi.js';

interface Point {
  x: number;
  y: number;
}

interface CopyingAdaptor {
  _boundFramebuffer: WebGLFramebuffer | null | undefined;
  finishRenderPass(target: unknown): void;
  copyToTexture(source: { isRoot: boolean; pixelHeight: number }, destination: Texture, from: Point, size: { width: number; height: number }, to: Point): Texture;
}

interface BackBuffer {
  useBackBuffer: boolean;
  renderStart(options: unknown): void;
}

/**
 * Makes the renderer draw onto the canvas without its back buffer while blend filters stay on. The
 * library keeps textures with their top row first and the canvas with its bottom row first, so copies out
 * of the canvas are turned upright on the way (a flipped blit) where the library's own copy would not.
 */
export function drawOntoCanvas(renderer: Renderer): void {
  if (renderer.name !== 'webgl') return;
  const gl = renderer as WebGLRenderer;
  const backBuffer = (gl as unknown as { backBuffer: BackBuffer }).backBuffer;
  const adaptor = (gl.renderTarget as unknown as { adaptor: CopyingAdaptor }).adaptor;
  backBuffer.useBackBuffer = true;
  backBuffer.renderStart = () => {};
  const copy = adaptor.copyToTexture.bind(adaptor);
  let framebuffer: WebGLFramebuffer | null = null;
  adaptor.copyToTexture = (source, destination, from, size, to) => {
    if (!source.isRoot) return copy(source, destination, from, size, to);
    const g = gl.gl;
    adaptor.finishRenderPass(source);
    gl.texture.bind(destination, 0);
    framebuffer ??= g.createFramebuffer();
    g.bindFramebuffer(g.READ_FRAMEBUFFER, null);
    g.bindFramebuffer(g.DRAW_FRAMEBUFFER, framebuffer);
    g.framebufferTexture2D(g.DRAW_FRAMEBUFFER, g.COLOR_ATTACHMENT0, g.TEXTURE_2D, gl.texture.getGlSource(destination.source).texture, 0);
    const scissor = g.isEnabled(g.SCISSOR_TEST);
    if (scissor) g.disable(g.SCISSOR_TEST);
    const bottom = source.pixelHeight - from.y - size.height;
    g.blitFramebuffer(from.x, bottom, from.x + size.width, bottom + size.height, to.x, to.y + size.height, to.x + size.width, to.y, g.COLOR_BUFFER_BIT, g.NEAREST);
    if (scissor) g.enable(g.SCISSOR_TEST);
    g.framebufferTexture2D(g.DRAW_FRAMEBUFFER, g.COLOR_ATTACHMENT0, g.TEXTURE_2D, null, 0);
    // As the library's own copy leaves it: the source's framebuffer bound for reading and drawing.
    g.bindFramebuffer(g.FRAMEBUFFER, null);
    adaptor._boundFramebuffer = null;
    return destination;
  };
}

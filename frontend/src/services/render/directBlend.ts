// A layer whose only work is its placement, opacity and an advanced blend mode, drawn straight into the
// frame in one pass: the pixels beneath the layer's bounds are copied out, then its quad is drawn with
// the blend's formula reading that copy. The blend filter it stands in for would first draw the layer
// into a texture of its own, and needs the whole frame drawn through a texture it can copy from.
// WebGL only; elsewhere the filter draws the layer.

import {
  Container, GlProgram, Geometry, Matrix, RenderContainer, Shader, State, Texture, TexturePool, TextureSource, UniformGroup,
  type BlendModeFilter, type Renderer, type WebGLRenderer,
} from 'pixi.js';

/** What a node draws when it can be drawn as one quad: a texture's frame, or a flat colour filling a box or the ellipse in it. */
export type FlatContent =
  | { readonly kind: 'texture'; readonly display: Container; readonly texture: Texture; readonly anchor: { x: number; y: number } }
  | { readonly kind: 'colour'; readonly display: Container; readonly colour: number; readonly ellipse: boolean; readonly width: number; readonly height: number };

const VERTEX = `in vec2 aPosition;
in vec2 aUV;
out vec2 vUV;
void main() {
  vUV = aUV;
  gl_Position = vec4(aPosition, 0.0, 1.0);
}
`;

const fragment = (functions: string, main: string) => `in vec2 vUV;
out vec4 finalColor;
uniform sampler2D uContent;
uniform sampler2D uBackTexture;
uniform vec4 uColour;
uniform vec4 uBackArea;
uniform vec2 uDraw;
uniform float uBlend;
${functions}
void main() {
  vec4 front;
  if (uDraw.x < 0.5) {
    front = texture(uContent, vUV) * uDraw.y;
  } else {
    front = uColour;
    if (uDraw.x > 1.5 && length(vUV * 2.0 - 1.0) > 1.0) front = vec4(0.0);
  }
  if (front.a <= 0.0) discard;
  vec4 back = texture(uBackTexture, (gl_FragCoord.xy - uBackArea.xy) * uBackArea.zw);
  float blendedAlpha = front.a + back.a * (1.0 - front.a);
  ${main}
}
`;

// The blend filters' own formulas, taken from their programs so that both ways draw the same colours.
const BEFORE_FUNCTIONS = 'uniform sampler2D uBackTexture;';
const BEFORE_MAIN = 'float blendedAlpha = front.a + back.a * (1.0 - front.a);';
const programs = new Map<string, GlProgram>();

function programFor(mode: string, make: () => BlendModeFilter): GlProgram {
  let program = programs.get(mode);
  if (program === undefined) {
    const filter = make();
    const source = filter.glProgram.fragment ?? '';
    filter.destroy();
    const a = source.indexOf(BEFORE_FUNCTIONS);
    const b = source.indexOf('void main()', a);
    const c = source.indexOf(BEFORE_MAIN, b);
    const d = source.lastIndexOf('}');
    if (a < 0 || b < 0 || c < 0 || d < c) throw new Error(`the ${mode} blend's program has an unexpected form`);
    const functions = source.slice(a + BEFORE_FUNCTIONS.length, b);
    const main = source.slice(c + BEFORE_MAIN.length, d);
    program = GlProgram.from({ vertex: VERTEX, fragment: fragment(functions, main), name: `durira-direct-${mode}`, preferredFragmentPrecision: 'highp' });
    programs.set(mode, program);
  }
  return program;
}

/** Per renderer, the colour-only texture the opaque canvas is copied into, grown as needed. */
const opaqueCopies = new WeakMap<Renderer, { source: TextureSource; specified: string }>();

/** Binds the renderer's colour-only copy texture, at least `width` by `height`, to unit 0. */
function opaqueCopy(renderer: WebGLRenderer, width: number, height: number): TextureSource {
  let copy = opaqueCopies.get(renderer);
  const fit = (n: number) => 2 ** Math.ceil(Math.log2(Math.max(1, n)));
  if (copy === undefined) {
    copy = { source: new TextureSource({ width: fit(width), height: fit(height), resolution: 1, scaleMode: 'nearest' }), specified: '' };
    opaqueCopies.set(renderer, copy);
  } else if (copy.source.pixelWidth < width || copy.source.pixelHeight < height) {
    copy.source.resize(Math.max(copy.source.pixelWidth, fit(width)), Math.max(copy.source.pixelHeight, fit(height)), 1);
  }
  const { source } = copy;
  renderer.texture.bind(source, 0);
  const size = `${source.pixelWidth}x${source.pixelHeight}`;
  if (copy.specified !== size) {
    const gl = renderer.gl;
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGB8, source.pixelWidth, source.pixelHeight, 0, gl.RGB, gl.UNSIGNED_BYTE, null);
    copy.specified = size;
  }
  return source;
}

type Corners = [number, number, number, number, number, number, number, number];

/** The node's transform and alpha relative to the render group it is drawn in. */
function placeInGroup(display: Container, into: Matrix): number {
  into.identity();
  let alpha = 1;
  for (let c: Container | null = display; c !== null && c.renderGroup === null; c = c.parent) {
    c.updateLocalTransform();
    into.prepend(c.localTransform);
    alpha *= c.alpha;
  }
  return alpha;
}

export class DirectBlend {
  readonly display: RenderContainer;
  private content: FlatContent | null = null;
  private mode = '';
  private make: (() => BlendModeFilter) | null = null;
  private shader: Shader | null = null;
  private readonly uniforms = new UniformGroup({
    uColour: { value: new Float32Array(4), type: 'vec4<f32>' },
    uBackArea: { value: new Float32Array(4), type: 'vec4<f32>' },
    uDraw: { value: new Float32Array(2), type: 'vec2<f32>' },
    uBlend: { value: 1, type: 'f32' },
  });
  private readonly geometry = new Geometry({
    attributes: {
      aPosition: { buffer: new Float32Array(8), format: 'float32x2' },
      aUV: { buffer: new Float32Array(8), format: 'float32x2' },
    },
    indexBuffer: new Uint16Array([0, 1, 2, 0, 2, 3]),
  });
  private readonly state = State.for2d();
  private readonly matrix = new Matrix();
  private readonly whole = new Matrix();

  constructor() {
    this.display = new RenderContainer({ render: (renderer) => this.draw(renderer) });
  }

  /** Whether a renderer can draw layers this way. */
  static supports(renderer: Renderer): boolean {
    return renderer.name === 'webgl';
  }

  set(content: FlatContent, mode: string, make: () => BlendModeFilter): void {
    this.content = content;
    if (mode !== this.mode) {
      this.mode = mode;
      this.make = make;
      this.shader?.destroy();
      this.shader = null;
    }
  }

  destroy(): void {
    this.shader?.destroy();
    this.geometry.destroy();
    this.display.destroy();
  }

  private draw(renderer: Renderer): void {
    const content = this.content;
    if (content === null || this.make === null || renderer.name !== 'webgl') return;
    const gl = renderer as WebGLRenderer;
    const alpha = placeInGroup(content.display, this.matrix) * ((gl.globalUniforms.globalUniformData.worldColor >>> 24) / 255);
    if (alpha <= 0) return;
    const { projectionMatrix, worldTransformMatrix, offset } = gl.globalUniforms.globalUniformData;
    const m = this.whole.copyFrom(projectionMatrix);
    const world = worldTransformMatrix.clone();
    world.tx -= offset.x;
    world.ty -= offset.y;
    m.append(world).append(this.matrix);

    const [x0, y0, x1, y1] = content.kind === 'texture'
      ? [-content.anchor.x * content.texture.orig.width, -content.anchor.y * content.texture.orig.height,
        (1 - content.anchor.x) * content.texture.orig.width, (1 - content.anchor.y) * content.texture.orig.height]
      : [-content.width / 2, -content.height / 2, content.width / 2, content.height / 2];
    const positions = this.geometry.getAttribute('aPosition').buffer;
    const clip = positions.data as Float32Array;
    const corners: Corners = [x0, y0, x1, y0, x1, y1, x0, y1];
    const viewport = gl.renderTarget.viewport;
    let [left, bottom, right, top] = [Infinity, Infinity, -Infinity, -Infinity];
    for (let i = 0; i < 8; i += 2) {
      const cx = m.a * corners[i] + m.c * corners[i + 1] + m.tx;
      const cy = m.b * corners[i] + m.d * corners[i + 1] + m.ty;
      clip[i] = cx;
      clip[i + 1] = cy;
      const fx = ((cx + 1) / 2) * viewport.width;
      const fy = ((cy + 1) / 2) * viewport.height;
      left = Math.min(left, fx);
      right = Math.max(right, fx);
      bottom = Math.min(bottom, fy);
      top = Math.max(top, fy);
    }
    // The pixels beneath the layer's bounds, as far as they lie on the target.
    const bx = Math.max(0, Math.floor(left));
    const by = Math.max(0, Math.floor(bottom));
    const bw = Math.min(viewport.width, Math.ceil(right)) - bx;
    const bh = Math.min(viewport.height, Math.ceil(top)) - by;
    if (bw <= 0 || bh <= 0) return;
    positions.update();

    const uv = this.geometry.getAttribute('aUV').buffer;
    const uvs = uv.data as Float32Array;
    if (content.kind === 'texture') {
      const t = content.texture.uvs;
      uvs.set([t.x0, t.y0, t.x1, t.y1, t.x2, t.y2, t.x3, t.y3]);
    } else {
      uvs.set([0, 0, 1, 0, 1, 1, 0, 1]);
    }
    uv.update();

    const target = gl.renderTarget.renderTarget;
    const from = { x: bx + viewport.x, y: by + viewport.y };
    let pooled: Texture | null = null;
    let back: TextureSource;
    gl.renderTarget.finishRenderPass();
    if (target.isRoot && gl.gl.getContextAttributes()?.alpha === false) {
      // An opaque canvas has no alpha to copy: the copy goes into colour-only storage, which reads as opaque.
      back = opaqueCopy(gl, bw, bh);
      gl.gl.copyTexSubImage2D(gl.gl.TEXTURE_2D, 0, 0, 0, from.x, from.y, bw, bh);
    } else {
      pooled = TexturePool.getOptimalTexture({ width: bw, height: bh, resolution: 1, antialias: false });
      gl.renderTarget.copyToTexture(target, pooled, from, { width: bw, height: bh }, { x: 0, y: 0 });
      back = pooled.source;
    }
    gl.renderTarget.bind(target, false);

    const values = this.uniforms.uniforms as { uColour: Float32Array; uBackArea: Float32Array; uDraw: Float32Array };
    values.uBackArea.set([from.x, from.y, 1 / back.pixelWidth, 1 / back.pixelHeight]);
    if (content.kind === 'colour') {
      const c = content.colour;
      values.uColour.set([(((c >> 16) & 255) / 255) * alpha, (((c >> 8) & 255) / 255) * alpha, ((c & 255) / 255) * alpha, alpha]);
      values.uDraw.set([content.ellipse ? 2 : 1, alpha]);
    } else {
      values.uDraw.set([0, alpha]);
    }
    this.uniforms.update();
    const source: TextureSource = content.kind === 'texture' ? content.texture.source : Texture.WHITE.source;
    this.shader ??= new Shader({ glProgram: programFor(this.mode, this.make), resources: { direct: this.uniforms, uContent: source, uBackTexture: back } });
    this.shader.resources.uContent = source;
    this.shader.resources.uBackTexture = back;
    gl.encoder.draw({ geometry: this.geometry, shader: this.shader, state: this.state, topology: 'triangle-list' });
    if (pooled !== null) TexturePool.returnTexture(pooled);
  }
}

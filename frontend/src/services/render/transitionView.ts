// The fourth stage of a layer: a simple transition's reveal (a band or a disc of the frame), its blur
// and smear, and its tint and glitch bands.

import { BlurFilter, Container, Filter, GlProgram, GpuProgram, Graphics, UniformGroup, type Filter as AnyFilter } from 'pixi.js';
import type { TransitionEffect } from '../../model/catalogues/transitions';
import { glitchBands } from '../../model/catalogues/curves';
import { GL_VERTEX, WGSL_FILTER_BINDINGS, WGSL_FILTER_GLOBALS, WGSL_FILTER_VERTEX } from '../../model/render/effectProgram';
import type { FrameSize } from '../../model/render/resolution';
import type { CutScale } from './cutView';

const PROGRAM_NAME = 'durira-transition-filter';

export const TRANSITION_FILTER_GL = `in vec2 vTextureCoord;
out vec4 finalColor;
uniform sampler2D uTexture;
uniform vec4 uInputSize;
uniform vec4 uOutputFrame;
uniform vec4 uInputClamp;
uniform vec4 uTint;
uniform vec4 uGlitch;
uniform vec4 uBandsA;
uniform vec4 uBandsB;
uniform vec4 uBandsC;
vec4 pictureAt(vec2 uv) {
  vec2 at = uv * uOutputFrame.zw * uInputSize.zw;
  float inside = step(uInputClamp.x, at.x) * step(uInputClamp.y, at.y) * step(at.x, uInputClamp.z) * step(at.y, uInputClamp.w);
  return texture(uTexture, clamp(at, uInputClamp.xy, uInputClamp.zw)) * inside;
}
vec4 pick(float i) {
  return vec4(step(abs(i), 0.5), step(abs(i - 1.0), 0.5), step(abs(i - 2.0), 0.5), step(abs(i - 3.0), 0.5));
}
void main() {
  vec2 uv = vTextureCoord / (uOutputFrame.zw * uInputSize.zw);
  float band = clamp(floor(uv.y * 12.0), 0.0, 11.0);
  float jump = dot(uBandsA, pick(band)) + dot(uBandsB, pick(band - 4.0)) + dot(uBandsC, pick(band - 8.0));
  vec2 at = vec2(uv.x - jump * uGlitch.x * uGlitch.y, uv.y);
  vec2 o = vec2(uGlitch.z * uGlitch.x, 0.0);
  vec4 r = pictureAt(at + o);
  vec4 g = pictureAt(at);
  vec4 b = pictureAt(at - o);
  vec4 c = vec4(r.r, g.g, b.b, max(r.a, max(g.a, b.a)));
  finalColor = vec4(mix(c.rgb, uTint.rgb * c.a, uTint.a), c.a);
}
`;

export const TRANSITION_FILTER_WGSL = `${WGSL_FILTER_GLOBALS}
struct TransitionUniforms {
  uTint: vec4<f32>,
  uGlitch: vec4<f32>,
  uBandsA: vec4<f32>,
  uBandsB: vec4<f32>,
  uBandsC: vec4<f32>,
};
${WGSL_FILTER_BINDINGS}
@group(1) @binding(0) var<uniform> transitionUniforms: TransitionUniforms;
${WGSL_FILTER_VERTEX}
fn pictureAt(uv: vec2<f32>) -> vec4<f32> {
  let at = uv * gfu.uOutputFrame.zw * gfu.uInputSize.zw;
  let c = gfu.uInputClamp;
  let inside = step(c.x, at.x) * step(c.y, at.y) * step(at.x, c.z) * step(at.y, c.w);
  return textureSampleLevel(uTexture, uSampler, clamp(at, c.xy, c.zw), 0.0) * inside;
}
fn pick(i: f32) -> vec4<f32> {
  return vec4<f32>(step(abs(i), 0.5), step(abs(i - 1.0), 0.5), step(abs(i - 2.0), 0.5), step(abs(i - 3.0), 0.5));
}
@fragment
fn mainFragment(@location(0) coord: vec2<f32>) -> @location(0) vec4<f32> {
  let u = transitionUniforms;
  let uv = coord / (gfu.uOutputFrame.zw * gfu.uInputSize.zw);
  let band = clamp(floor(uv.y * 12.0), 0.0, 11.0);
  let jump = dot(u.uBandsA, pick(band)) + dot(u.uBandsB, pick(band - 4.0)) + dot(u.uBandsC, pick(band - 8.0));
  let at = vec2<f32>(uv.x - jump * u.uGlitch.x * u.uGlitch.y, uv.y);
  let o = vec2<f32>(u.uGlitch.z * u.uGlitch.x, 0.0);
  let r = pictureAt(at + o);
  let g = pictureAt(at);
  let b = pictureAt(at - o);
  let c = vec4<f32>(r.r, g.g, b.b, max(r.a, max(g.a, b.a)));
  return vec4<f32>(mix(c.rgb, u.uTint.rgb * c.a, u.uTint.a), c.a);
}
`;

let programs: { gl: GlProgram; gpu: GpuProgram } | null = null;

type Inputs = Record<'uTint' | 'uGlitch' | 'uBandsA' | 'uBandsB' | 'uBandsC', Float32Array>;

class TransitionFilter extends Filter {
  readonly inputs: Inputs;

  constructor() {
    programs ??= {
      gl: GlProgram.from({ vertex: GL_VERTEX, fragment: TRANSITION_FILTER_GL, name: PROGRAM_NAME, preferredFragmentPrecision: 'highp' }),
      gpu: GpuProgram.from({ name: PROGRAM_NAME, vertex: { source: TRANSITION_FILTER_WGSL, entryPoint: 'mainVertex' }, fragment: { source: TRANSITION_FILTER_WGSL, entryPoint: 'mainFragment' } }),
    };
    const names = ['uTint', 'uGlitch', 'uBandsA', 'uBandsB', 'uBandsC'];
    const uniforms = new UniformGroup(Object.fromEntries(names.map((name) => [name, { value: new Float32Array(4), type: 'vec4<f32>' as const }])));
    super({ glProgram: programs.gl, gpuProgram: programs.gpu, resolution: 'inherit', resources: { transitionUniforms: uniforms } });
    this.inputs = uniforms.uniforms as unknown as Inputs;
  }

  set(transition: TransitionEffect, local: number): void {
    const tint = transition.tint;
    this.inputs.uTint.set(tint === null ? [0, 0, 0, 0] : [((tint.colour >> 16) & 255) / 255, ((tint.colour >> 8) & 255) / 255, (tint.colour & 255) / 255, tint.amount]);
    this.inputs.uGlitch.set([transition.glitch, 0.08, 0.012, 0]);
    const bands = transition.glitch > 0 ? glitchBands(local) : new Array<number>(12).fill(0);
    this.inputs.uBandsA.set(bands.slice(0, 4));
    this.inputs.uBandsB.set(bands.slice(4, 8));
    this.inputs.uBandsC.set(bands.slice(8, 12));
  }
}

/** The smear's share of the horizontal blur strength. */
const SMEAR_SPREAD = Math.sqrt(1.670026);

export class TransitionView {
  readonly display = new Container();
  private readonly revealShape = new Graphics();
  private blur: BlurFilter | null = null;
  private colour: TransitionFilter | null = null;
  private kinds = '';

  constructor(private readonly inner: Container) {
    this.display.addChild(inner);
  }

  update(transition: TransitionEffect | null, size: FrameSize, scale: CutScale, local: number, edge: boolean): void {
    this.showReveal(transition, size);
    const blurred = transition !== null && (transition.blur > 0 || transition.smear > 0);
    const coloured = transition !== null && ((transition.tint !== null && transition.tint.amount > 0) || transition.glitch > 0);
    if (blurred) {
      const r = transition.blur * size.height * scale.global;
      const s = (transition.smear * Math.min(size.width, size.height) * scale.global) / SMEAR_SPREAD;
      this.blur ??= new BlurFilter({ strength: 0, quality: 4, kernelSize: 5 });
      this.blur.strengthY = r;
      this.blur.strengthX = Math.sqrt(r * r + s * s);
      this.blur.resolution = (0.5 * scale.pixel) / scale.global;
      this.blur.repeatEdgePixels = edge;
    }
    if (coloured) {
      this.colour ??= new TransitionFilter();
      this.colour.set(transition, local);
    }
    const kinds = `${blurred ? 'b' : ''}${coloured ? 'c' : ''}`;
    if (kinds !== this.kinds) {
      this.kinds = kinds;
      const list: AnyFilter[] = [];
      if (blurred && this.blur !== null) list.push(this.blur);
      if (coloured && this.colour !== null) list.push(this.colour);
      this.display.filters = list.length === 0 ? null : list;
    }
  }

  /** Whether no transition state changes the layer this frame. */
  get plain(): boolean {
    return this.kinds === '' && !this.inner.mask && this.inner.visible;
  }

  destroy(): void {
    this.display.filters = null;
    this.blur?.destroy();
    this.colour?.destroy();
    this.inner.mask = null;
    this.revealShape.destroy();
    this.display.destroy({ children: false });
  }

  private showReveal(transition: TransitionEffect | null, size: FrameSize): void {
    const reveal = transition?.reveal ?? null;
    if (reveal === null) {
      this.inner.visible = true;
      this.inner.mask = null;
      this.revealShape.removeFromParent();
      return;
    }
    const { width: W, height: H } = size;
    this.revealShape.clear();
    // An empty reveal shows nothing; a mask of no area would not be drawn at all.
    if (reveal.kind === 'band') {
      const width = Math.max(0, (reveal.to - reveal.from) * W);
      this.inner.visible = width > 0;
      this.revealShape.rect(reveal.from * W, 0, width, H);
    } else {
      const radius = (Math.max(0, reveal.radius) * Math.hypot(W, H)) / 2;
      this.inner.visible = radius > 0;
      this.revealShape.circle(W / 2, H / 2, radius);
    }
    this.revealShape.fill(0xffffff);
    if (this.revealShape.parent !== this.display) this.display.addChild(this.revealShape);
    this.inner.mask = this.revealShape;
  }
}

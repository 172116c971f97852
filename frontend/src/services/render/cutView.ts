// A running shader transition: both sides of a cut drawn into textures of their own and mixed by the
// family's program on a white sprite of the frame's size, which takes the two layers' place.

import { Container, Filter, GlProgram, GpuProgram, RenderTexture, Sprite, Texture, UniformGroup, type Renderer } from 'pixi.js';
import type { ShaderMix } from '../../model/catalogues/transitions';
import { CUT_INPUTS, CUT_VERTEX, cutProgramName, familyOf, glCutFragment, wgslCutModule } from '../../model/render/cutPrograms';
import type { FrameSize } from '../../model/render/resolution';

interface Programs {
  readonly gl: GlProgram;
  readonly gpu: GpuProgram;
}

const programs = new Map<number, Programs>();

function cutPrograms(family: number): Programs {
  let made = programs.get(family);
  if (made === undefined) {
    const wgsl = wgslCutModule(family);
    made = {
      gl: GlProgram.from({ vertex: CUT_VERTEX, fragment: glCutFragment(family), name: cutProgramName(family), preferredFragmentPrecision: 'highp' }),
      gpu: GpuProgram.from({ name: cutProgramName(family), vertex: { source: wgsl, entryPoint: 'mainVertex' }, fragment: { source: wgsl, entryPoint: 'mainFragment' } }),
    };
    programs.set(family, made);
  }
  return made;
}

type Inputs = Record<(typeof CUT_INPUTS)[number], Float32Array>;

class CutFilter extends Filter {
  readonly inputs: Inputs;

  constructor(family: number, from: Texture, to: Texture) {
    const { gl, gpu } = cutPrograms(family);
    const uniforms = new UniformGroup(Object.fromEntries(CUT_INPUTS.map((name) => [name, { value: new Float32Array(4), type: 'vec4<f32>' as const }])));
    super({
      glProgram: gl,
      gpuProgram: gpu,
      resolution: 'inherit',
      clipToViewport: false,
      resources: { cutUniforms: uniforms, uFrom: from.source, uFromSampler: from.source.style, uTo: to.source, uToSampler: to.source.style },
    });
    this.inputs = uniforms.uniforms as unknown as Inputs;
  }

  pointAt(from: Texture, to: Texture): void {
    this.resources.uFrom = from.source;
    this.resources.uFromSampler = from.source.style;
    this.resources.uTo = to.source;
    this.resources.uToSampler = to.source.style;
  }
}

export interface CutSides {
  readonly from: Container | null;
  readonly to: Container | null;
}

export interface CutScale {
  readonly pixel: number;
  readonly global: number;
}

export class CutView {
  readonly display = new Container();
  private readonly sprite = new Sprite(Texture.WHITE);
  private readonly group = new Container();
  private readonly empty = new Container();
  private readonly filters = new Map<number, CutFilter>();
  private from: RenderTexture | null = null;
  private to: RenderTexture | null = null;

  constructor() {
    this.display.addChild(this.sprite);
  }

  update(renderer: Renderer, size: FrameSize, scale: CutScale, placed: { x: number; y: number }, sides: CutSides, mix: ShaderMix): void {
    const [from, to] = this.textures(size, scale, placed);
    const family = familyOf(mix.uniforms.family);
    let filter = this.filters.get(family);
    if (filter === undefined) {
      filter = new CutFilter(family, from, to);
      this.filters.set(family, filter);
    }
    if (this.sprite.filters?.[0] !== filter) this.sprite.filters = [filter];
    this.sprite.width = size.width;
    this.sprite.height = size.height;

    this.group.scale.set(placed.x, placed.y);
    this.paint(renderer, sides.from, from);
    this.paint(renderer, sides.to, to);

    const inputs = filter.inputs;
    inputs.uCut.set([mix.progress, family, size.width / size.height, mix.seed]);
    inputs.uFrame.set([size.width * placed.x, size.height * placed.y, 0, 0]);
    inputs.uDir.set(mix.uniforms.dir);
    inputs.uOpt.set(mix.uniforms.opt);
    inputs.uColour.set(mix.uniforms.colour);
  }

  destroy(): void {
    for (const filter of this.filters.values()) filter.destroy();
    this.filters.clear();
    this.sprite.filters = null;
    this.display.destroy({ children: true });
    this.group.destroy({ children: false });
    this.empty.destroy();
    this.from?.destroy(true);
    this.to?.destroy(true);
  }

  private paint(renderer: Renderer, side: Container | null, target: RenderTexture): void {
    this.group.addChild(side ?? this.empty);
    renderer.render({ container: this.group, target, clear: true, clearColor: [0, 0, 0, 0] });
    this.group.removeChildren();
  }

  /** The two side textures, W·x by H·y at the pixel scale; resized only when either changes. */
  private textures(size: FrameSize, scale: CutScale, placed: { x: number; y: number }): [RenderTexture, RenderTexture] {
    const width = Math.max(1, Math.round(size.width * placed.x));
    const height = Math.max(1, Math.round(size.height * placed.y));
    const resolution = scale.pixel / scale.global;
    if (this.from === null || this.to === null) {
      this.from = RenderTexture.create({ width, height, resolution });
      this.to = RenderTexture.create({ width, height, resolution });
    } else if (this.from.width !== width || this.from.height !== height || this.from.source.resolution !== resolution) {
      for (const texture of [this.from, this.to]) {
        texture.source.resolution = resolution;
        texture.resize(width, height, resolution);
      }
      for (const filter of this.filters.values()) filter.pointAt(this.from, this.to);
    }
    return [this.from, this.to];
  }
}

/** Compiles a family's programs by drawing it once into a 4 × 4 target. */
export function prepareFamily(renderer: Renderer, family: number): void {
  const view = new CutView();
  const target = RenderTexture.create({ width: 4, height: 4 });
  try {
    const mix: ShaderMix = {
      key: 'prepare', side: 'from', progress: 0.5, seed: 0,
      uniforms: { family: familyOf(family), dir: [1, 0, 0.1, 0.5], opt: [0.5, 0, 0, 0], colour: [0, 0, 0, 1] },
    };
    view.update(renderer, { width: 4, height: 4 }, { pixel: 1, global: 1 }, { x: 1, y: 1 }, { from: null, to: null }, mix);
    renderer.render({ container: view.display, target, clear: true });
  } finally {
    view.destroy();
    target.destroy(true);
  }
}

// One effect on a layer as a scene-library filter: its programs (built once per key for the page's
// life), its packed inputs and its data texture.

import { Filter, GlProgram, GpuProgram, Texture, UniformGroup, type FilterSystem, type RenderSurface, type TextureSource } from 'pixi.js';
import type { EffectDefinition, Packed } from '../../model/render/effects';
import { EFFECT_INPUTS, GL_VERTEX, glFragment, programName, wgslModule } from '../../model/render/effectProgram';

interface Programs {
  readonly gl: GlProgram;
  readonly gpu: GpuProgram;
}

const programs = new Map<string, Programs>();

/** The effect's programs; throws the rewrite's message when its body has no WGSL form. */
export function effectPrograms(definition: EffectDefinition): Programs {
  let made = programs.get(definition.key);
  if (made === undefined) {
    const wgsl = wgslModule(definition);
    made = {
      gl: GlProgram.from({ vertex: GL_VERTEX, fragment: glFragment(definition), name: programName(definition.key), preferredFragmentPrecision: 'highp' }),
      gpu: GpuProgram.from({ name: programName(definition.key), vertex: { source: wgsl, entryPoint: 'mainVertex' }, fragment: { source: wgsl, entryPoint: 'mainFragment' } }),
    };
    programs.set(definition.key, made);
  }
  return made;
}

type Inputs = Record<(typeof EFFECT_INPUTS)[number], Float32Array>;

export class EffectFilter extends Filter {
  private readonly inputs: Inputs;

  constructor(readonly definition: EffectDefinition) {
    const { gl, gpu } = effectPrograms(definition);
    const uniforms = new UniformGroup(Object.fromEntries(EFFECT_INPUTS.map((name) => [name, { value: new Float32Array(4), type: 'vec4<f32>' as const }])));
    const data = Texture.WHITE.source;
    super({ glProgram: gl, gpuProgram: gpu, resolution: 'inherit', resources: { effectUniforms: uniforms, uData: data, uDataSampler: data.style } });
    this.inputs = uniforms.uniforms as unknown as Inputs;
  }

  setPacked(packed: Packed): void {
    this.inputs.uA.set(packed.a);
    this.inputs.uB.set(packed.b);
    this.inputs.uC.set(packed.c);
    this.inputs.uD.set(packed.d);
    this.inputs.uE[3] = packed.w ?? 0;
  }

  setClock(time: number, local: number): void {
    this.inputs.uE[0] = time;
    this.inputs.uE[1] = local;
  }

  setData(source: TextureSource | null): void {
    const data = source ?? Texture.WHITE.source;
    this.resources.uData = data;
    this.resources.uDataSampler = data.style;
  }

  override apply(filterManager: FilterSystem, input: Texture, output: RenderSurface, clearMode: boolean): void {
    const density = input.source.pixelWidth / input.source.width;
    const width = Math.max(1, input.frame.width * density);
    const height = Math.max(1, input.frame.height * density);
    this.inputs.uE[2] = width / height;
    this.inputs.uPx.set([1 / width, 1 / height, width, height]);
    filterManager.applyFilter(this, input, output, clearMode);
  }
}

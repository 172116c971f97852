// The fragment programs of an effect for both back ends, assembled from one body: the inputs, the
// picture and data readers, the shared helpers, the body and a main that calls `effect`.

import type { EffectDefinition } from './effects';
import { SHADER_HELPERS } from './shaderHelpers';
import { toWgsl } from './wgsl';

export const programName = (key: string): string => `durira-effect-${key}`;

/** The six program inputs, in the order the uniform block holds them. */
export const EFFECT_INPUTS = ['uE', 'uA', 'uB', 'uC', 'uD', 'uPx'] as const;

export function glFragment(definition: EffectDefinition): string {
  return `in vec2 vTextureCoord;
out vec4 finalColor;
uniform sampler2D uTexture;
uniform sampler2D uData;
uniform vec4 uInputSize;
uniform vec4 uOutputFrame;
uniform vec4 uInputClamp;
${EFFECT_INPUTS.map((name) => `uniform vec4 ${name};`).join('\n')}
vec4 picture(vec2 at) {
  return texture(uTexture, clamp(at * uOutputFrame.zw * uInputSize.zw, uInputClamp.xy, uInputClamp.zw));
}
vec4 dataAt(vec2 at) {
  return texture(uData, at);
}
${SHADER_HELPERS}
${definition.body}
void main() {
  vec2 uv = vTextureCoord / (uOutputFrame.zw * uInputSize.zw);
  finalColor = effect(uv, uE, uA, uB, uC, uD, uPx);
}
`;
}

export const GL_VERTEX = `in vec2 aPosition;
out vec2 vTextureCoord;
uniform vec4 uInputSize;
uniform vec4 uOutputFrame;
uniform vec4 uOutputTexture;
void main(void) {
  vec2 position = aPosition * uOutputFrame.zw + uOutputFrame.xy;
  position.x = position.x * (2.0 / uOutputTexture.x) - 1.0;
  position.y = position.y * (2.0 * uOutputTexture.z / uOutputTexture.y) - uOutputTexture.z;
  gl_Position = vec4(position, 0.0, 1.0);
  vTextureCoord = aPosition * (uOutputFrame.zw * uInputSize.zw);
}
`;

/** The scene library's filter inputs, its picture bindings and the vertex stage every filter module shares. */
export const WGSL_FILTER_GLOBALS = `struct GlobalFilterUniforms {
  uInputSize: vec4<f32>,
  uInputPixel: vec4<f32>,
  uInputClamp: vec4<f32>,
  uOutputFrame: vec4<f32>,
  uGlobalFrame: vec4<f32>,
  uOutputTexture: vec4<f32>,
};`;
export const WGSL_FILTER_BINDINGS = `@group(0) @binding(0) var<uniform> gfu: GlobalFilterUniforms;
@group(0) @binding(1) var uTexture: texture_2d<f32>;
@group(0) @binding(2) var uSampler: sampler;`;
export const WGSL_FILTER_VERTEX = `struct VSOutput {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
};
@vertex
fn mainVertex(@location(0) aPosition: vec2<f32>) -> VSOutput {
  var position = aPosition * gfu.uOutputFrame.zw + gfu.uOutputFrame.xy;
  position.x = position.x * (2.0 / gfu.uOutputTexture.x) - 1.0;
  position.y = position.y * (2.0 * gfu.uOutputTexture.z / gfu.uOutputTexture.y) - gfu.uOutputTexture.z;
  return VSOutput(vec4<f32>(position, 0.0, 1.0), aPosition * (gfu.uOutputFrame.zw * gfu.uInputSize.zw));
}`;

export const WGSL_PICTURE = `fn picture(at: vec2<f32>) -> vec4<f32> {
  return textureSampleLevel(uTexture, uSampler, clamp(at * gfu.uOutputFrame.zw * gfu.uInputSize.zw, gfu.uInputClamp.xy, gfu.uInputClamp.zw), 0.0);
}`;

/** The WGSL module of an effect (vertex and fragment); throws when the body cannot be rewritten. */
export function wgslModule(definition: EffectDefinition): string {
  const translated = toWgsl(`${SHADER_HELPERS}\n${definition.body}`);
  return `${WGSL_FILTER_GLOBALS}
struct EffectUniforms {
${EFFECT_INPUTS.map((name) => `  ${name}: vec4<f32>,`).join('\n')}
};
${WGSL_FILTER_BINDINGS}
@group(1) @binding(0) var<uniform> effectUniforms: EffectUniforms;
@group(1) @binding(1) var uData: texture_2d<f32>;
@group(1) @binding(2) var uDataSampler: sampler;
${WGSL_FILTER_VERTEX}
${WGSL_PICTURE}
fn dataAt(at: vec2<f32>) -> vec4<f32> {
  return textureSampleLevel(uData, uDataSampler, at, 0.0);
}
${translated}
@fragment
fn mainFragment(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {
  let u = effectUniforms;
  return effect(uv / (gfu.uOutputFrame.zw * gfu.uInputSize.zw), u.uE, u.uA, u.uB, u.uC, u.uD, u.uPx);
}
`;
}

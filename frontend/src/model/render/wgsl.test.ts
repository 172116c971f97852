import { describe, expect, test } from 'vitest';
import { EFFECT_DEFINITIONS } from './effectCatalogue';
import { glFragment, programName, wgslModule } from './effectProgram';
import { rewriteLine, toWgsl } from './wgsl';

describe('the GLSL subset turned into WGSL', () => {
  test.each([
    ['a typed constant', 'const float PI = 3.14159;', 'const PI: f32 = 3.14159;'],
    ['a vector constant', 'const vec3 WARM = vec3(1.0, 0.9, 0.8);', 'const WARM: vec3<f32> = vec3<f32>(1.0, 0.9, 0.8);'],
    ['a function header', 'vec4 effect(vec2 uv, vec4 e, float k) {', 'fn effect(uv: vec2<f32>, e: vec4<f32>, k: f32) -> vec4<f32> {'],
    ['a header without parameters', 'float one() {', 'fn one() -> f32 {'],
    ['a counted loop', '  for (int i = 0; i < 24; i++) {', '  for (var i: i32 = 0; i < 24; i++) {'],
    ['a typed local', '  vec2 q = uv - vec2(0.5);', '  var q: vec2<f32> = uv - vec2<f32>(0.5);'],
    ['an int local from a float', '  int n = int(floor(x));', '  var n: i32 = i32(floor(x));'],
    ['a float of an int', '  t = float(i) / 23.0;', '  t = f32(i) / 23.0;'],
    ['the two-argument atan', '  float a = atan(q.y, q.x) + atan(k);', '  var a: f32 = atan2(q.y, q.x) + atan(k);'],
    ['an atan whose first argument holds a comma', '  float a = atan(max(q.y, 0.0), q.x);', '  var a: f32 = atan2(max(q.y, 0.0), q.x);'],
    ['a return is not a declaration', '  return mix(a, b, 0.5);', '  return mix(a, b, 0.5);'],
    ['an assignment stays', '  colour += vec4(0.1);', '  colour += vec4<f32>(0.1);'],
  ])('%s', (_, glsl, wgsl) => {
    expect(rewriteLine(glsl)).toBe(wgsl);
  });

  test.each([
    ['a matrix local', '  mat2 m = mat2(1.0);', 'no WGSL type for "mat2"'],
    ['a bool result', 'bool inside(vec2 p) {', 'no WGSL type for "bool"'],
    ['a sampler parameter', 'vec4 read(sampler2D s, vec2 p) {', 'no WGSL type for "sampler2D"'],
    ['a float loop counter', '  for (float t = 0.0; t < 1.0; t += 0.1) {', 'a loop counter must be an int, not "float"'],
  ])('%s cannot be turned', (_, glsl, message) => {
    expect(() => toWgsl(`float ok() {\n${glsl}\n}`)).toThrow(message);
  });

  test('every effect program is named and holds its body on both back ends', () => {
    for (const definition of EFFECT_DEFINITIONS) {
      expect(glFragment(definition)).toContain(definition.body);
      const wgsl = wgslModule(definition);
      expect(wgsl).toMatch(/fn effect\(uv: vec2<f32>, e: vec4<f32>, a: vec4<f32>, b: vec4<f32>, c: vec4<f32>, d: vec4<f32>, px: vec4<f32>\) -> vec4<f32> \{/);
      expect(wgsl).not.toMatch(/\b(float|vec[234])\s+\w+\s*=|\bvec[234]\(/);
      expect(programName(definition.key)).toBe(`durira-effect-${definition.key}`);
    }
  });
});

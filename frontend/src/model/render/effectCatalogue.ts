// The effects the compositor knows, by key. The catalogue grows here; each entry follows the effect
// record of effects.ts and writes its body in the shading subset.

import type { EffectDefinition } from './effects';
import { numberParam, packNumber, vec, ZERO } from './effects';

const PASS_THROUGH = `vec4 effect(vec2 uv, vec4 e, vec4 a, vec4 b, vec4 c, vec4 d, vec4 px) {
  return picture(uv);
}
`;

const blur: EffectDefinition = {
  key: 'blur',
  name: 'Blur',
  category: 'Blur',
  params: [numberParam('radius', 'Radius', 0, 0.1, 0.02, { step: 0.001 })],
  pack: (v) => ({ a: vec(packNumber(v.radius)), b: ZERO, c: ZERO, d: ZERO }),
  // Drawn by the scene library's Gaussian blur; the body is never run.
  body: PASS_THROUGH,
  moves: false,
  reach: (v) => 2 * packNumber(v.radius),
};

const invert: EffectDefinition = {
  key: 'invert',
  name: 'Invert',
  category: 'Colour',
  params: [numberParam('amount', 'Amount', 0, 1, 1)],
  pack: (v) => ({ a: vec(packNumber(v.amount)), b: ZERO, c: ZERO, d: ZERO }),
  body: `vec4 effect(vec2 uv, vec4 e, vec4 a, vec4 b, vec4 c, vec4 d, vec4 px) {
  vec4 s = straight(picture(uv));
  vec3 rgb = mix(s.rgb, vec3(1.0) - s.rgb, a.x);
  return premultiplied(rgb, s.a);
}
`,
  moves: false,
};

const vignette: EffectDefinition = {
  key: 'vignette',
  name: 'Vignette',
  category: 'Light',
  params: [numberParam('amount', 'Amount', 0, 1, 0.45)],
  pack: (v) => {
    const amount = packNumber(v.amount);
    return { a: vec(amount === 0 ? 0 : 0.15 + 1.25 * amount), b: ZERO, c: ZERO, d: ZERO };
  },
  body: `vec4 effect(vec2 uv, vec4 e, vec4 a, vec4 b, vec4 c, vec4 d, vec4 px) {
  vec4 s = straight(picture(uv));
  vec2 q = (uv - vec2(0.5)) * px.zw;
  float r = length(q) / (0.5 * length(px.zw));
  float k = cos(a.x * r);
  float f = k * k * k * k;
  return premultiplied(s.rgb * f, s.a);
}
`,
  moves: false,
};

const curves: EffectDefinition = {
  key: 'curves',
  name: 'Curves',
  category: 'Colour tools',
  params: [numberParam('strength', 'Strength', 0, 1, 1)],
  pack: (v) => ({ a: vec(packNumber(v.strength)), b: ZERO, c: ZERO, d: ZERO }),
  body: `float curveAt(float x, float channel) {
  vec4 row = dataAt(vec2(clamp(x, 0.0, 1.0) * (255.0 / 256.0) + 0.5 / 256.0, 0.5));
  vec4 pick = vec4(step(abs(channel - 0.0), 0.5), step(abs(channel - 1.0), 0.5), step(abs(channel - 2.0), 0.5), step(abs(channel - 3.0), 0.5));
  return dot(row, pick);
}
vec4 effect(vec2 uv, vec4 e, vec4 a, vec4 b, vec4 c, vec4 d, vec4 px) {
  vec4 s = straight(picture(uv));
  vec3 m = vec3(curveAt(s.r, 3.0), curveAt(s.g, 3.0), curveAt(s.b, 3.0));
  vec3 toned = vec3(curveAt(m.r, 0.0), curveAt(m.g, 1.0), curveAt(m.b, 2.0));
  return premultiplied(mix(s.rgb, toned, a.x), s.a);
}
`,
  moves: false,
  data: 'curves',
};

export const EFFECT_DEFINITIONS: readonly EffectDefinition[] = [blur, invert, vignette, curves];

const byKey = new Map(EFFECT_DEFINITIONS.map((d) => [d.key, d]));

/** The definition of an effect type; null for a key the program does not know. */
export function effectByKey(key: string): EffectDefinition | null {
  return byKey.get(key) ?? null;
}

/** The effects the effect picker offers: not the colour tools, studio-only or background effects. */
export function offeredEffects(): EffectDefinition[] {
  return EFFECT_DEFINITIONS.filter((d) => d.category !== 'Colour tools' && d.category !== 'Studio' && d.category !== 'Background');
}

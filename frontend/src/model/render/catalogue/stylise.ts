// Stylise effects.

import type { EffectDefinition } from '../effects';
import { choiceParam, colourParam, numberParam, packColour, vec, ZERO } from '../effects';
import { body, effect, SOBEL } from './kit';

const ASPECTS: Readonly<Record<string, number>> = { 235: 2.35, 185: 1.85, square: 1, vertical: 9 / 16 };

export const STYLISE: readonly EffectDefinition[] = [
  effect('shake', 'Shake', 'Stylise', {
    params: [numberParam('strength', 'Strength', 0, 0.1, 0.02, { step: 0.001 }), numberParam('speed', 'Speed', 1, 30, 12, { step: 1, unit: '' })],
    body: body(`
float t = e.x * a.y;
vec2 shift = vec2(valueNoise(vec2(t, 1.3)) - 0.5, valueNoise(vec2(t, 7.9)) - 0.5) * 2.0 * a.x;
vec2 at = vec2(0.5) + (uv - vec2(0.5)) * (1.0 - 1.2 * a.x) + vec2(shift.x / e.z, shift.y);
return picture(at);`),
    moves: true,
  }),
  effect('zoom-pulse', 'Zoom pulse', 'Stylise', {
    params: [numberParam('strength', 'Strength', 0, 0.3, 0.08), numberParam('rate', 'Beats a second', 0.25, 4, 2, { step: 0.25, unit: '' })],
    body: body(`
float zoom = 1.0 + a.x * exp(-6.0 * fract(e.x * a.y));
return picture(vec2(0.5) + (uv - vec2(0.5)) / zoom);`),
    moves: true,
  }),
  effect('edges', 'Edges', 'Stylise', {
    params: [numberParam('strength', 'Strength', 0, 1, 0.8)],
    body: body(`
vec4 s = straight(picture(uv));
float lines = clamp(sobelAt(uv, px.xy) * 2.0, 0.0, 1.0);
return premultiplied(mix(s.rgb, vec3(lines), a.x), s.a);`, SOBEL),
  }),
  effect('neon-edges', 'Neon edges', 'Stylise', {
    params: [colourParam('colour', 'Colour', '#00f0ff'), numberParam('strength', 'Strength', 0, 1, 0.9)],
    body: body(`
vec4 s = straight(picture(uv));
float lines = clamp(sobelAt(uv, px.xy) * 2.5 + sobelAt(uv, px.xy * 3.0) * 1.5, 0.0, 1.0);
vec3 dark = s.rgb * (1.0 - 0.85 * a.x);
return premultiplied(dark + c.rgb * lines * a.x, s.a);`, SOBEL),
  }),
  effect('sketch', 'Sketch', 'Stylise', {
    params: [numberParam('strength', 'Strength', 0, 1, 1)],
    body: body(`
vec4 s = straight(picture(uv));
float lines = clamp(sobelAt(uv, px.xy * 1.5) * 1.8, 0.0, 1.0);
float paper = 0.96 - 0.25 * (1.0 - lumaOf(s.rgb));
float grain = (hash(floor(uv * px.zw)) - 0.5) * 0.04;
float pencil = clamp(paper - lines + grain, 0.0, 1.0);
return premultiplied(mix(s.rgb, vec3(pencil), a.x), s.a);`, SOBEL),
  }),
  effect('cartoon', 'Cartoon', 'Stylise', {
    params: [numberParam('levels', 'Colour steps', 2, 10, 5, { step: 1, unit: '' }), numberParam('lines', 'Lines', 0, 1, 0.8)],
    rounded: ['levels'],
    body: body(`
vec4 s = straight(picture(uv));
vec3 stepped = floor(s.rgb * (a.x - 1.0) + vec3(0.5)) / (a.x - 1.0);
float lines = smoothstep(0.25, 0.6, sobelAt(uv, px.xy * 1.5));
return premultiplied(stepped * (1.0 - lines * a.y), s.a);`, SOBEL),
  }),
  effect('posterise', 'Posterise', 'Stylise', {
    params: [numberParam('levels', 'Levels', 2, 12, 4, { step: 1, unit: '' })],
    rounded: ['levels'],
    body: body(`
vec4 s = straight(picture(uv));
return premultiplied(floor(s.rgb * (a.x - 1.0) + vec3(0.5)) / (a.x - 1.0), s.a);`),
  }),
  effect('emboss', 'Emboss', 'Stylise', {
    params: [numberParam('strength', 'Strength', 0, 2, 1)],
    body: body(`
vec4 s = straight(picture(uv));
vec2 o = px.xy * 1.5;
float grey = 0.5 + (lumaAt(uv + o) - lumaAt(uv - o)) * 2.0 * a.x;
return premultiplied(vec3(grey), s.a);`, SOBEL),
  }),
  effect('halftone', 'Halftone', 'Stylise', {
    params: [numberParam('size', 'Dot', 0.004, 0.05, 0.012, { step: 0.001 }), numberParam('angle', 'Angle', 0, 90, 45, { unit: '°' })],
    body: body(`
vec4 s = straight(picture(uv));
vec2 r = turned(vec2(uv.x * e.z, uv.y), -a.y) / a.x;
vec2 cell = floor(r) + vec2(0.5);
vec2 centre = turned(cell * a.x, a.y);
float l = lumaOf(straight(picture(vec2(centre.x / e.z, centre.y))).rgb);
float radius = 0.55 * sqrt(max(0.0, 1.0 - l));
float soft = px.y / a.x;
float ink = 1.0 - smoothstep(radius - soft, radius + soft, length(r - cell));
return premultiplied(vec3(1.0 - ink), s.a);`),
  }),
  effect('crosshatch', 'Crosshatch', 'Stylise', {
    params: [numberParam('spacing', 'Lines', 0.004, 0.03, 0.012, { step: 0.001 })],
    body: body(`
vec4 s = straight(picture(uv));
float l = lumaOf(s.rgb);
float period = max(a.x * px.w, 3.0);
vec2 p = uv * px.zw;
float ink = 0.0;
ink = max(ink, step(l, 0.8) * hatchAt(p.x + p.y, period));
ink = max(ink, step(l, 0.6) * hatchAt(p.x - p.y, period));
ink = max(ink, step(l, 0.4) * hatchAt(p.x, period));
ink = max(ink, step(l, 0.2) * hatchAt(p.y, period));
return premultiplied(vec3(1.0 - 0.9 * ink), s.a);`, `float hatchAt(float v, float period) {
  float off = abs(v - period * floor(v / period + 0.5));
  return 1.0 - smoothstep(0.5, 1.2, off);
}
`),
  }),
  effect('oil-paint', 'Oil paint', 'Stylise', {
    params: [numberParam('size', 'Brush', 0.002, 0.02, 0.006, { step: 0.001 })],
    body: body(`
vec4 s = picture(uv);
vec2 o = vec2(a.x * 0.5 / e.z, a.x * 0.5);
vec4 best = quadrantOf(uv, vec2(-o.x, -o.y));
vec4 other = quadrantOf(uv, vec2(o.x, -o.y));
if (other.a < best.a) {
  best = other;
}
other = quadrantOf(uv, vec2(-o.x, o.y));
if (other.a < best.a) {
  best = other;
}
other = quadrantOf(uv, o);
if (other.a < best.a) {
  best = other;
}
return premultiplied(best.rgb, straight(s).a);`, `vec4 quadrantOf(vec2 uv, vec2 o) {
  vec3 total = vec3(0.0);
  vec3 squares = vec3(0.0);
  for (int j = 0; j < 3; j++) {
    for (int i = 0; i < 3; i++) {
      vec3 tap = straight(picture(uv + vec2(float(i), float(j)) * o)).rgb;
      total += tap;
      squares += tap * tap;
    }
  }
  vec3 mean = total / 9.0;
  vec3 spread = squares / 9.0 - mean * mean;
  return vec4(mean, spread.r + spread.g + spread.b);
}
`),
  }),
  effect('letterbox', 'Letterbox', 'Stylise', {
    params: [choiceParam('shape', 'Shape', [['235', '2.35 : 1'], ['185', '1.85 : 1'], ['square', 'Square'], ['vertical', 'Vertical 9 : 16']], '235'), colourParam('colour', 'Bars', '#000000')],
    pack: (v) => ({ a: vec(ASPECTS[String(v.shape)] ?? 2.35), b: ZERO, c: packColour(v.colour), d: ZERO }),
    body: body(`
vec4 s = picture(uv);
vec2 shown = vec2(min(1.0, a.x / e.z), min(1.0, e.z / a.x));
vec2 off = abs(uv - vec2(0.5)) * 2.0;
float inside = step(off.x, shown.x) * step(off.y, shown.y);
return mix(vec4(c.rgb, 1.0), s, inside);`),
  }),
  effect('noise', 'Grain', 'Stylise', {
    params: [numberParam('amount', 'Amount', 0, 1, 0.3), numberParam('size', 'Size', 1, 4, 1.5, { step: 0.5, unit: '' })],
    body: body(`
vec4 s = straight(picture(uv));
vec2 cell = floor(uv * px.zw / a.y);
float grain = (hash3(vec3(cell, e.y)) - 0.5) * 0.35 * a.x;
float weight = max(0.0, 1.0 - 1.2 * abs(lumaOf(s.rgb) - 0.5));
return premultiplied(s.rgb + vec3(grain * weight), s.a);`),
    moves: true,
  }),
];

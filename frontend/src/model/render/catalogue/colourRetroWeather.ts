// Colour, Retro and Weather effects.

import type { EffectDefinition } from '../effects';
import { colourParam, numberParam, packColour, packNumber, vec, ZERO } from '../effects';
import { body, effect, HUE } from './kit';

const n = (v: number | string | undefined) => packNumber(v);
const amount = (fallback: number) => numberParam('amount', 'Amount', 0, 1, fallback);

export const COLOUR: readonly EffectDefinition[] = [
  effect('invert', 'Invert', 'Colour', {
    params: [amount(1)],
    body: body(`
vec4 s = straight(picture(uv));
return premultiplied(mix(s.rgb, vec3(1.0) - s.rgb, a.x), s.a);`),
  }),
  effect('threshold', 'Black and white only', 'Colour', {
    params: [numberParam('level', 'Level', 0.05, 0.95, 0.5)],
    body: body(`
vec4 s = straight(picture(uv));
return premultiplied(vec3(smoothstep(a.x - 0.02, a.x + 0.02, lumaOf(s.rgb))), s.a);`),
  }),
  effect('duotone', 'Duotone', 'Colour', {
    params: [colourParam('dark', 'Shadows', '#1b1464'), colourParam('light', 'Highlights', '#ff5c8a')],
    pack: (v) => ({ a: ZERO, b: packColour(v.light), c: packColour(v.dark), d: ZERO }),
    body: body(`
vec4 s = straight(picture(uv));
return premultiplied(mix(c.rgb, b.rgb, smoothstep(0.0, 1.0, lumaOf(s.rgb))), s.a);`),
  }),
  effect('thermal', 'Thermal', 'Colour', {
    params: [amount(1)],
    body: body(`
vec4 s = straight(picture(uv));
float t = clamp(lumaOf(s.rgb), 0.0, 1.0) * 4.0;
vec3 heat = mix(vec3(0.04, 0.02, 0.3), vec3(0.45, 0.08, 0.62), clamp(t, 0.0, 1.0));
heat = mix(heat, vec3(0.9, 0.1, 0.32), clamp(t - 1.0, 0.0, 1.0));
heat = mix(heat, vec3(1.0, 0.56, 0.06), clamp(t - 2.0, 0.0, 1.0));
heat = mix(heat, vec3(1.0, 0.97, 0.62), clamp(t - 3.0, 0.0, 1.0));
return premultiplied(mix(s.rgb, heat, a.x), s.a);`),
  }),
  effect('infrared', 'Infrared', 'Colour', {
    params: [amount(1)],
    body: body(`
vec4 s = straight(picture(uv));
vec3 glowing = vec3(clamp(1.4 * s.g + 0.2 * s.r, 0.0, 1.0), 0.8 * s.r + 0.2 * s.b, 0.6 * s.b);
return premultiplied(mix(s.rgb, glowing, a.x), s.a);`),
  }),
  effect('colour-splash', 'Colour splash', 'Colour', {
    params: [numberParam('hue', 'Kept hue', 0, 360, 0, { unit: '°' }), numberParam('width', 'Range', 5, 90, 30, { unit: '°' })],
    pack: (v) => ({ a: vec(n(v.hue) / 360, n(v.width) / 360), b: ZERO, c: ZERO, d: ZERO }),
    body: body(`
vec4 s = straight(picture(uv));
float apart = abs(hueOf(s.rgb) - a.x);
float turn = min(apart, 1.0 - apart);
float chroma = max(max(s.r, s.g), s.b) - min(min(s.r, s.g), s.b);
float kept = (1.0 - smoothstep(a.y * 0.5, a.y, turn)) * step(0.00001, chroma);
return premultiplied(mix(vec3(lumaOf(s.rgb)), s.rgb, kept), s.a);`, HUE),
  }),
  effect('gradient-map', 'Gradient map', 'Colour', {
    params: [colourParam('dark', 'Shadows', '#0d1b2a'), colourParam('mid', 'Mid-tones', '#e76f51'), colourParam('light', 'Highlights', '#f4f1de')],
    pack: (v) => ({ a: packColour(v.mid), b: packColour(v.light), c: packColour(v.dark), d: ZERO }),
    body: body(`
vec4 s = straight(picture(uv));
float l = clamp(lumaOf(s.rgb), 0.0, 1.0);
vec3 low = mix(c.rgb, a.rgb, clamp(l * 2.0, 0.0, 1.0));
vec3 mapped = mix(low, b.rgb, clamp(l * 2.0 - 1.0, 0.0, 1.0));
return premultiplied(mapped, s.a);`),
  }),
  effect('night-vision', 'Night vision', 'Colour', {
    params: [amount(1)],
    body: body(`
vec4 s = straight(picture(uv));
float grain = (hash3(vec3(floor(uv * px.zw), e.y)) - 0.5) * 0.25;
float lit = clamp(1.6 * lumaOf(s.rgb) + grain, 0.0, 1.0);
float lines = 0.9 + 0.1 * sin(uv.y * px.w * PI);
float r = length(squareOf(uv, e.z)) / (0.5 * max(e.z, 1.0));
float scope = 1.0 - smoothstep(0.85, 1.0, r);
vec3 seen = vec3(0.1, 1.0, 0.25) * lit * lines * scope;
return premultiplied(mix(s.rgb, seen, a.x), s.a);`),
    moves: true,
  }),
];

export const RETRO: readonly EffectDefinition[] = [
  effect('vhs', 'VHS', 'Retro', {
    params: [numberParam('strength', 'Strength', 0, 1, 0.6)],
    body: body(`
vec4 s = straight(picture(uv));
float wobble = (valueNoise(vec2(uv.y * 40.0, e.x * 8.0)) - 0.5) * 2.0 * 0.002 * a.x;
float band = fract(e.x * 0.15);
float inBand = step(abs(uv.y - band), 0.04);
float jump = inBand * (hash(vec2(floor(uv.y * px.w * 0.5), floor(e.x * 30.0))) * 2.0 - 1.0) * 0.015 * a.x;
vec2 at = uv + vec2(wobble + jump, 0.0);
float bleed = 0.004 * a.x;
vec3 taped = vec3(straight(picture(at + vec2(bleed, 0.0))).r, straight(picture(at)).g, straight(picture(at - vec2(bleed, 0.0))).b);
taped = taped * (0.92 + 0.08 * sin(uv.y * px.w * PI));
taped = taped + vec3((hash3(vec3(floor(uv * px.zw), e.y)) - 0.5) * 0.12 * a.x);
return premultiplied(mix(s.rgb, taped, a.x), s.a);`),
    moves: true,
  }),
  effect('scan-lines', 'Scan lines', 'Retro', {
    params: [numberParam('lines', 'Lines', 50, 600, 240, { step: 10, unit: '' }), numberParam('strength', 'Strength', 0, 1, 0.4)],
    body: body(`
vec4 s = straight(picture(uv));
float dark = a.y * (0.5 + 0.5 * cos(TAU * uv.y * a.x));
return premultiplied(s.rgb * (1.0 - dark), s.a);`),
  }),
  effect('crt', 'CRT', 'Retro', {
    params: [numberParam('curve', 'Curve', 0, 1, 0.4), numberParam('lines', 'Lines', 0, 1, 0.5)],
    body: body(`
vec2 q = uv * 2.0 - vec2(1.0);
vec2 bent = q * (1.0 + 0.15 * a.x * dot(q, q));
vec4 col = pictureInside(bent * 0.5 + vec2(0.5));
float row = floor(uv.y * px.w * 0.5);
float dim = 1.0 - 0.5 * a.y * (fract(row * 0.5) * 2.0);
float edge = 1.0 - smoothstep(0.7, 1.0, max(abs(bent.x), abs(bent.y)));
float k = mix(1.0, edge, 0.6);
return vec4(col.rgb * dim * k, col.a);`),
  }),
  effect('old-film', 'Old film', 'Retro', {
    params: [numberParam('strength', 'Strength', 0, 1, 0.7)],
    body: body(`
float weave = (hash(vec2(e.y, 3.1)) - 0.5) * 2.0 * 0.002 * a.x;
vec4 s = straight(picture(uv + vec2(0.0, weave)));
vec3 sepia = vec3(1.07, 0.88, 0.68) * lumaOf(s.rgb);
vec3 aged = mix(s.rgb, sepia, a.x);
aged = aged * (1.0 + (hash(vec2(e.y, 9.7)) - 0.5) * 2.0 * 0.06 * a.x);
float speck = step(0.9985, hash3(vec3(floor(uv * px.zw / 3.0), e.y)));
aged = mix(aged, vec3(0.08), speck * a.x);
float scratched = step(0.6, hash(vec2(e.y, 1.7)));
float column = hash(vec2(e.y, 4.4));
float scratch = scratched * (1.0 - smoothstep(0.0, 1.5 * px.x, abs(uv.x - column)));
aged = mix(aged, vec3(0.92), scratch * 0.6 * a.x);
float r = length(uv - vec2(0.5)) * 1.4142;
aged = aged * (1.0 - 0.6 * a.x * smoothstep(0.4, 1.0, r));
return premultiplied(aged, s.a);`),
    moves: true,
  }),
  effect('film-dust', 'Dust and scratches', 'Retro', {
    params: [amount(0.5)],
    body: body(`
vec4 s = straight(picture(uv));
vec2 p = uv * px.zw;
float speck = step(1.0 - 0.004 * a.x, hash3(vec3(floor(p / 4.0), e.y)));
float hair = step(1.0 - 0.002 * a.x, hash3(vec3(floor(p / 2.0), e.y + 0.5)));
float scratched = step(1.0 - 0.5 * a.x, hash(vec2(e.y, 2.9)));
float column = hash(vec2(e.y, 6.1));
float scratch = scratched * (1.0 - smoothstep(0.0, 1.5 * px.x, abs(uv.x - column)));
vec3 dusty = mix(s.rgb, vec3(0.05), max(speck, hair));
return premultiplied(mix(dusty, vec3(0.9), scratch * 0.5), s.a);`),
    moves: true,
  }),
  effect('dither', 'Dither', 'Retro', {
    params: [numberParam('levels', 'Levels', 2, 8, 3, { step: 1, unit: '' }), numberParam('size', 'Dot', 1, 8, 2, { step: 1, unit: '' })],
    rounded: ['levels', 'size'],
    body: body(`
vec4 s = straight(picture(uv));
vec2 cell = floor(uv * px.zw / a.y);
float threshold = (4.0 * bayerOf(cell) + bayerOf(floor(cell * 0.5)) + 0.5) / 16.0;
vec3 levels = floor(s.rgb * (a.x - 1.0) + vec3(threshold)) / (a.x - 1.0);
return premultiplied(levels, s.a);`, `float bayerOf(vec2 p) {
  vec2 q = p - 2.0 * floor(p * 0.5);
  return 2.0 * q.x + 3.0 * q.y - 4.0 * q.x * q.y;
}
`),
  }),
];

// Falling flakes of one layer: cells per frame height, fall speed, density and weight.
const FLAKES = `float flakesOf(vec2 q, float cells, float fall, float density) {
  vec2 p = vec2(q.x, q.y - fall) * cells;
  vec2 cell = floor(p);
  vec2 f = fract(p) - vec2(0.5);
  float h = hash(cell);
  vec2 off = (vec2(hash(cell + vec2(3.1, 1.7)), hash(cell + vec2(8.3, 2.9))) - vec2(0.5)) * 0.6;
  float radius = 0.12 + 0.12 * hash(cell + vec2(7.7, 5.3));
  return step(1.0 - density, h) * (1.0 - smoothstep(radius * 0.4, radius, length(f - off)));
}
`;

export const WEATHER: readonly EffectDefinition[] = [
  effect('snow', 'Snow', 'Weather', {
    params: [amount(0.5), numberParam('speed', 'Speed', 0, 2, 0.6, { step: 0.1, unit: '' })],
    body: body(`
vec2 q = vec2(uv.x * e.z, uv.y);
float t = e.x * a.y * 0.25;
float snow = flakesOf(q, 30.0, t * 0.6, 0.6 * a.x) * 0.6;
snow = max(snow, flakesOf(q + vec2(0.37, 0.0), 18.0, t, 0.5 * a.x) * 0.85);
snow = max(snow, flakesOf(q + vec2(0.71, 0.0), 10.0, t * 1.4, 0.4 * a.x));
return picture(uv) * (1.0 - snow) + vec4(snow);`, FLAKES),
    moves: true,
  }),
  effect('rain', 'Rain', 'Weather', {
    params: [amount(0.5), numberParam('angle', 'Slant', -30, 30, 8, { unit: '°' })],
    body: body(`
vec4 s = straight(picture(uv));
vec2 r = turned(vec2(uv.x * e.z, uv.y), a.y);
vec2 p = vec2(r.x * 90.0, r.y * 6.0 - e.x * 9.0);
vec2 cell = floor(p);
vec2 f = fract(p);
float start = hash(cell + vec2(4.1, 7.3)) * 0.5;
float streak = step(1.0 - 0.5 * a.x, hash(cell)) * (1.0 - smoothstep(0.1, 0.4, abs(f.x - 0.5))) * step(start, f.y) * step(f.y, start + 0.45);
float shown = streak * 0.55;
vec3 rained = mix(s.rgb * (1.0 - 0.15 * a.x), vec3(0.85, 0.9, 1.0), shown);
float alpha = max(s.a, shown);
return premultiplied(rained, alpha);`),
    moves: true,
  }),
  effect('bokeh', 'Bokeh lights', 'Weather', {
    params: [colourParam('colour', 'Colour', '#ffd28a'), amount(0.5)],
    body: body(`
vec4 s = straight(picture(uv));
vec2 p = (vec2(uv.x * e.z, uv.y) + vec2(0.05, -0.08) * e.x) * 5.0;
vec2 cell = floor(p);
vec2 f = fract(p) - vec2(0.5);
float radius = 0.18 + 0.2 * hash(cell + vec2(1.7, 9.1));
vec2 off = (vec2(hash(cell + vec2(2.3, 4.7)), hash(cell + vec2(6.1, 3.3))) - vec2(0.5)) * (0.9 - 2.0 * radius);
float dist = length(f - off);
float disc = 1.0 - smoothstep(radius - 0.03, radius, dist);
float light = step(1.0 - 0.7 * a.x, hash(cell)) * disc * (0.6 + 0.4 * smoothstep(radius * 0.5, radius, dist)) * 0.7;
vec3 lit = vec3(1.0) - (vec3(1.0) - s.rgb) * (vec3(1.0) - c.rgb * light);
return premultiplied(lit, max(s.a, light));`),
    moves: true,
  }),
];


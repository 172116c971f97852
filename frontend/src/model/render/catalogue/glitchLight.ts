// Glitch and Light effects.

import type { EffectDefinition } from '../effects';
import { colourParam, numberParam, packNumber, vec, ZERO } from '../effects';
import { body, DISC, effect, HEX } from './kit';

const n = (v: number | string | undefined) => packNumber(v);
const rate = (fallback: number) => numberParam('rate', 'Changes a second', 1, 30, fallback, { step: 1, unit: '' });

/** The vignette's angle at the frame's corners for an amount in [0, 1]; 0 leaves the picture as it is. */
export const vignetteReach = (amount: number): number => (amount === 0 ? 0 : 0.15 + 1.25 * amount);

/**
 * What the vignette multiplies a pixel by: r is the distance from the frame's centre as a share of half its
 * diagonal.
 */
export function vignetteFalloff(reach: number, r: number): number {
  const k = Math.cos(reach * r);
  return k * k * k * k;
}

export const GLITCH: readonly EffectDefinition[] = [
  effect('glitch', 'Glitch', 'Glitch', {
    params: [numberParam('strength', 'Strength', 0, 1, 0.5), rate(12)],
    body: body(`
float seed = floor(e.x * a.y);
float band = floor(uv.y * 18.0);
float jumping = step(1.0 - 0.6 * a.x, hash(vec2(band, seed)));
float shift = (hash(vec2(band + 7.1, seed)) * 2.0 - 1.0) * 0.06 * a.x * jumping;
float split = 0.012 * a.x * (0.3 + jumping);
vec4 red = picture(uv + vec2(shift + split, 0.0));
vec4 mid = picture(uv + vec2(shift, 0.0));
vec4 blue = picture(uv + vec2(shift - split, 0.0));
float alpha = max(mid.a, max(red.a, blue.a));
return vec4(min(vec3(red.r, mid.g, blue.b), vec3(alpha)), alpha);`),
    moves: true,
  }),
  effect('rgb-split', 'RGB split', 'Glitch', {
    params: [numberParam('distance', 'Distance', 0, 0.05, 0.008, { step: 0.001 }), numberParam('angle', 'Angle', -180, 180, 0, { unit: '°' })],
    body: body(`
vec2 along = vec2(cos(a.y) / e.z, sin(a.y)) * a.x;
vec4 red = picture(uv + along);
vec4 mid = picture(uv);
vec4 blue = picture(uv - along);
float alpha = max(mid.a, max(red.a, blue.a));
return vec4(min(vec3(red.r, mid.g, blue.b), vec3(alpha)), alpha);`),
    reach: (v) => n(v.distance),
  }),
  effect('chromatic-aberration', 'Chromatic aberration', 'Glitch', {
    params: [numberParam('strength', 'Strength', 0, 1, 0.4)],
    body: body(`
vec2 q = uv - vec2(0.5);
vec4 red = picture(vec2(0.5) + q / (1.0 + 0.025 * a.x));
vec4 mid = picture(uv);
vec4 blue = picture(vec2(0.5) + q / (1.0 - 0.025 * a.x));
return vec4(min(vec3(red.r, mid.g, blue.b), vec3(mid.a)), mid.a);`),
  }),
  effect('block-glitch', 'Block glitch', 'Glitch', {
    params: [numberParam('size', 'Block', 0.02, 0.3, 0.08), numberParam('amount', 'Amount', 0, 1, 0.3), rate(10)],
    body: body(`
vec2 cell = floor(vec2(uv.x * e.z, uv.y) / a.x);
float seed = floor(e.x * a.z);
float jumping = step(1.0 - 0.5 * a.y, hash3(vec3(cell, seed)));
vec2 jump = (vec2(hash3(vec3(cell, seed + 1.3)), hash3(vec3(cell, seed + 2.7))) * 2.0 - 1.0) * a.x * jumping;
vec4 col = picture(uv + vec2(jump.x / e.z, jump.y));
vec4 rotated = vec4(col.g, col.b, col.r, col.a);
return mix(col, rotated, jumping * step(0.5, hash3(vec3(cell, seed + 5.9))));`),
    moves: true,
  }),
  effect('jitter', 'Line jitter', 'Glitch', {
    params: [numberParam('strength', 'Strength', 0, 1, 0.4), rate(15)],
    body: body(`
float rows = floor(uv.y * px.w * 0.5);
float shift = (hash(vec2(rows, floor(e.x * a.y))) * 2.0 - 1.0) * 0.01 * a.x;
return picture(uv + vec2(shift, 0.0));`),
    moves: true,
  }),
  effect('pixelate', 'Pixelate', 'Glitch', {
    params: [numberParam('size', 'Pixel', 0.002, 0.1, 0.02, { step: 0.001 })],
    body: body(`
vec2 cell = vec2(a.x / e.z, a.x);
return picture((floor(uv / cell) + vec2(0.5)) * cell);`),
  }),
  effect('mosaic', 'Mosaic', 'Glitch', {
    params: [numberParam('size', 'Tile', 0.005, 0.1, 0.03, { step: 0.001 })],
    body: body(`
vec2 p = vec2(uv.x * e.z, uv.y) / a.x;
vec2 centre = (p - hexOffset(p)) * a.x;
return picture(vec2(centre.x / e.z, centre.y));`, HEX),
  }),
  effect('digital-noise', 'Digital noise', 'Glitch', {
    params: [numberParam('amount', 'Amount', 0, 1, 0.3)],
    body: body(`
vec4 s = straight(picture(uv));
vec2 cell = floor(uv * px.zw * 0.5);
float on = step(1.0 - 0.25 * a.x, hash3(vec3(cell, e.y)));
vec3 noise = vec3(hash3(vec3(cell, e.y + 1.1)), hash3(vec3(cell, e.y + 2.3)), hash3(vec3(cell, e.y + 3.7)));
return premultiplied(mix(s.rgb, noise, 0.9 * on), s.a);`),
    moves: true,
  }),
];

// Adds light to a picture and raises its alpha toward it, keeping the colour premultiplied.
const ADD_LIGHT = `vec4 withLight(vec4 base, vec4 light) {
  float alpha = max(base.a, min(1.0, light.a));
  return vec4(min(base.rgb + light.rgb, vec3(alpha)), alpha);
}
`;

// Light gathered from the bright taps of a disc (brightness above the threshold, normalised), at
// most 24 taps: loops run to a constant count.
const GATHER = `${DISC}vec4 gathered(vec2 uv, int taps, float r, float threshold, float aspect) {
  vec4 total = vec4(0.0);
  for (int i = 0; i < 24; i++) {
    if (i >= taps) {
      break;
    }
    vec4 tap = picture(uv + discTap(i, taps, r, aspect));
    float over = max(0.0, lumaOf(tap.rgb) - threshold) / max(0.0001, 1.0 - threshold);
    total += tap * over;
  }
  return total / float(taps);
}
`;

export const LIGHT: readonly EffectDefinition[] = [
  effect('glow', 'Glow', 'Light', {
    params: [numberParam('strength', 'Strength', 0, 2, 0.8), numberParam('radius', 'Radius', 0.005, 0.08, 0.025, { step: 0.001 }), numberParam('threshold', 'From brightness', 0, 0.95, 0.55)],
    body: body(`
vec4 glow = gathered(uv, 24, a.y, a.z, e.z) * 1.5 * a.x;
return withLight(picture(uv), glow);`, GATHER + ADD_LIGHT),
    reach: (v) => n(v.radius),
  }),
  effect('bloom', 'Bloom', 'Light', {
    params: [numberParam('strength', 'Strength', 0, 2, 0.6), numberParam('threshold', 'From brightness', 0, 0.95, 0.7)],
    pack: (v) => ({ a: vec(n(v.strength), n(v.threshold), 0.05), b: ZERO, c: ZERO, d: ZERO }),
    body: body(`
vec4 close = gathered(uv, 12, 0.02, a.y, e.z) * 0.6;
vec4 wide = gathered(uv, 16, a.z, a.y, e.z) * 0.8;
return withLight(picture(uv), (close + wide) * a.x);`, GATHER + ADD_LIGHT),
  }),
  effect('soft-focus', 'Soft focus', 'Light', {
    params: [numberParam('strength', 'Strength', 0, 1, 0.5)],
    pack: (v) => ({ a: vec(n(v.strength), 0.02), b: ZERO, c: ZERO, d: ZERO }),
    body: body(`
vec4 s = straight(picture(uv));
vec4 total = vec4(0.0);
for (int i = 0; i < 16; i++) {
  total += picture(uv + discTap(i, 16, a.y, e.z));
}
vec3 soft = straight(total / 16.0).rgb;
vec3 screened = vec3(1.0) - (vec3(1.0) - s.rgb) * (vec3(1.0) - soft);
return premultiplied(mix(s.rgb, screened, 0.7 * a.x), s.a);`, DISC),
  }),
  effect('halation', 'Halation', 'Light', {
    params: [numberParam('strength', 'Strength', 0, 1, 0.5)],
    pack: (v) => ({ a: vec(n(v.strength), 0.015, 0.6), b: ZERO, c: ZERO, d: ZERO }),
    body: body(`
vec4 s = straight(picture(uv));
float bright = lumaOf(gathered(uv, 16, a.y, a.z, e.z).rgb);
vec3 halo = vec3(1.0, 0.25, 0.08) * bright * 2.0 * a.x;
return premultiplied(s.rgb + halo, s.a);`, GATHER),
  }),
  effect('light-leak', 'Light leak', 'Light', {
    params: [colourParam('colour', 'Colour', '#ff7a2f'), numberParam('strength', 'Strength', 0, 1, 0.6), numberParam('speed', 'Drift', 0, 2, 0.4, { step: 0.1, unit: '' })],
    body: body(`
vec4 s = straight(picture(uv));
float drift = e.x * a.y;
float edges = pow(1.0 - uv.x, 3.0) + pow(uv.y, 3.0);
float cloud = fbm(vec2(uv.x * 2.0 + drift, uv.y * 2.0 - drift * 0.7));
float light = clamp(edges * (0.4 + cloud), 0.0, 1.0) * 1.6 * a.x;
vec3 lit = vec3(1.0) - (vec3(1.0) - s.rgb) * (vec3(1.0) - clamp(c.rgb * light, vec3(0.0), vec3(1.0)));
return premultiplied(lit, s.a);`),
    moves: true,
  }),
  effect('lens-flare', 'Lens flare', 'Light', {
    params: [numberParam('x', 'Light across', 0, 1, 0.25), numberParam('y', 'Light down', 0, 1, 0.2), numberParam('strength', 'Strength', 0, 1.5, 0.8)],
    body: body(`
vec4 s = straight(picture(uv));
vec2 q = squareOf(uv, e.z);
vec2 source = squareOf(a.xy, e.z);
vec2 off = q - source;
float dist = length(off);
float core = exp(-14.0 * dist);
float rays = pow(abs(cos(atan(off.y, off.x) * 3.0)), 40.0) * exp(-5.0 * dist);
float ghosts = 0.0;
ghosts += 0.35 * (1.0 - smoothstep(0.02, 0.05, length(q - source * (1.0 - 0.6))));
ghosts += 0.25 * (1.0 - smoothstep(0.03, 0.07, length(q - source * (1.0 - 1.2))));
ghosts += 0.2 * (1.0 - smoothstep(0.02, 0.09, length(q - source * (1.0 - 1.6))));
vec3 flare = (vec3(1.0, 0.92, 0.75) * (core + rays * 0.5) + vec3(0.6, 0.8, 1.0) * ghosts) * a.z;
vec3 lit = vec3(1.0) - (vec3(1.0) - s.rgb) * (vec3(1.0) - clamp(flare, vec3(0.0), vec3(1.0)));
return premultiplied(lit, s.a);`),
  }),
  effect('sun-rays', 'Sun rays', 'Light', {
    params: [numberParam('x', 'Light across', 0, 1, 0.5), numberParam('y', 'Light down', 0, 1, 0.2), numberParam('strength', 'Strength', 0, 1.5, 0.7)],
    body: body(`
vec4 s = straight(picture(uv));
vec3 rays = vec3(0.0);
float decay = 1.0;
for (int i = 0; i < 24; i++) {
  vec3 tap = straight(picture(uv + (a.xy - uv) * 0.6 * float(i) / 23.0)).rgb;
  rays += tap * max(0.0, lumaOf(tap) - 0.6) * 2.5 * decay;
  decay *= 0.93;
}
return premultiplied(s.rgb + rays * 2.0 * a.z / 24.0, s.a);`),
  }),
  effect('flash', 'Flash', 'Light', {
    params: [numberParam('rate', 'Flashes a second', 0.2, 8, 1, { step: 0.1, unit: '' }), numberParam('strength', 'Strength', 0, 1, 0.8)],
    body: body(`
vec4 s = straight(picture(uv));
float k = exp(-9.0 * fract(e.x * a.x)) * a.y;
return premultiplied(mix(s.rgb, vec3(1.0), k), s.a);`),
    moves: true,
  }),
  effect('strobe', 'Strobe', 'Light', {
    params: [numberParam('rate', 'Flashes a second', 1, 15, 6, { step: 0.5, unit: '' })],
    body: body(`
vec4 s = straight(picture(uv));
float on = step(0.5, fract(e.x * a.x));
return premultiplied(mix(s.rgb, vec3(1.0), 0.85 * on), s.a);`),
    moves: true,
  }),
  effect('sparkle', 'Sparkle', 'Light', {
    params: [numberParam('amount', 'Amount', 0, 1, 0.5)],
    body: body(`
vec2 q = vec2(uv.x * e.z, uv.y) * 24.0;
vec2 cell = floor(q);
vec2 f = fract(q) - vec2(0.5);
float h = hash(cell);
vec2 centre = (cell + vec2(0.5)) / 24.0;
float bright = smoothstep(0.55, 0.9, lumaOf(straight(picture(vec2(centre.x / e.z, centre.y))).rgb));
float twinkle = 0.5 + 0.5 * sin(e.x * 6.0 + h * 40.0);
float star = exp(-abs(f.x) * 40.0) * exp(-abs(f.y) * 5.0) + exp(-abs(f.y) * 40.0) * exp(-abs(f.x) * 5.0);
float light = step(1.0 - 0.3 * a.x, h) * bright * twinkle * star;
return withLight(picture(uv), vec4(light));`, ADD_LIGHT),
    moves: true,
  }),
  effect('vignette', 'Vignette', 'Light', {
    params: [numberParam('amount', 'Amount', 0, 1, 0.45)],
    pack: (v) => ({ a: vec(vignetteReach(n(v.amount))), b: ZERO, c: ZERO, d: ZERO }),
    // As vignetteFalloff.
    body: body(`
vec4 s = straight(picture(uv));
vec2 q = (uv - vec2(0.5)) * px.zw;
float r = length(q) / (0.5 * length(px.zw));
float k = cos(a.x * r);
return premultiplied(s.rgb * (k * k * k * k), s.a);`),
  }),
];

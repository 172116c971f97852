// The colour tools with panels of their own in the inspector, and the two effects of generated clips.

import type { EffectDefinition, EffectParam } from '../effects';
import { colourParam, numberParam, packNumber, radians, vec, ZERO } from '../effects';
import { HUE_BANDS } from '../toneCurves';
import { body, effect, HUE } from './kit';

const n = (v: number | string | undefined) => packNumber(v);
const signed = (key: string, name: string) => numberParam(key, name, -1, 1, 0);

const ADJUST_PARAMS: EffectParam[] = [
  numberParam('exposure', 'Exposure', -2, 2, 0, { step: 0.05, unit: '' }),
  signed('brightness', 'Brightness'),
  signed('contrast', 'Contrast'),
  signed('saturation', 'Saturation'),
  signed('highlights', 'Highlights'),
  signed('shadows', 'Shadows'),
  signed('whites', 'Whites'),
  signed('blacks', 'Blacks'),
  signed('temperature', 'Temperature'),
  signed('tint', 'Tint'),
  signed('vibrance', 'Vibrance'),
  numberParam('hue', 'Hue', -180, 180, 0, { unit: '°' }),
  numberParam('sharpen', 'Sharpen', 0, 1, 0),
  signed('clarity', 'Clarity'),
  signed('vignette', 'Vignette'),
  numberParam('grain', 'Grain', 0, 1, 0),
  numberParam('fade', 'Fade', 0, 1, 0),
];

const ADJUST_HELPERS = `vec3 hueTurned(vec3 rgb, float angle) {
  float k = cos(angle);
  float s = sin(angle);
  vec3 r = vec3(0.213 + k * 0.787 - s * 0.213, 0.715 - k * 0.715 - s * 0.715, 0.072 - k * 0.072 + s * 0.928);
  vec3 g = vec3(0.213 - k * 0.213 + s * 0.143, 0.715 + k * 0.285 + s * 0.14, 0.072 - k * 0.072 - s * 0.283);
  vec3 bl = vec3(0.213 - k * 0.213 - s * 0.787, 0.715 - k * 0.715 + s * 0.715, 0.072 + k * 0.928 + s * 0.072);
  return vec3(dot(r, rgb), dot(g, rgb), dot(bl, rgb));
}
vec3 straightAt(vec2 at) {
  return straight(picture(at)).rgb;
}
`;

/** Hue, saturation and lightness of a straight colour (hue in turns) and back. */
const HSL = `${HUE}vec3 hslOf(vec3 rgb) {
  float hi = max(max(rgb.r, rgb.g), rgb.b);
  float lo = min(min(rgb.r, rgb.g), rgb.b);
  float l = (hi + lo) * 0.5;
  float d = hi - lo;
  float s = 0.0;
  if (d > 0.00001) {
    s = d / (1.0 - abs(2.0 * l - 1.0));
  }
  return vec3(hueOf(rgb), s, l);
}
vec3 rgbOf(vec3 hsl) {
  vec3 k = clamp(abs(fract(vec3(hsl.x) + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - vec3(3.0)) - vec3(1.0), vec3(0.0), vec3(1.0));
  float chroma = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;
  return vec3(hsl.z) + (k - vec3(0.5)) * chroma;
}
`;

export const TOOLS: readonly EffectDefinition[] = [
  effect('adjust', 'Adjust', 'Colour tools', {
    params: ADJUST_PARAMS,
    pack: (v) => {
      const [exposure, brightness, contrast, saturation, highlights, shadows, whites, blacks, temperature, tint, vibrance, hue, sharpen, clarity, vignette, grain, fade] = ADJUST_PARAMS.map((p) => n(v[p.key]));
      return {
        a: [exposure, brightness, contrast, saturation],
        b: [highlights, shadows, whites, blacks],
        c: [temperature, tint, vibrance, radians(hue)],
        d: [sharpen, clarity, vignette, grain],
        w: fade,
      };
    },
    body: body(`
vec4 s = straight(picture(uv));
vec3 col = s.rgb;
vec3 around = (straightAt(uv + vec2(px.x, 0.0)) + straightAt(uv - vec2(px.x, 0.0)) + straightAt(uv + vec2(0.0, px.y)) + straightAt(uv - vec2(0.0, px.y))) * 0.25;
col = col + (s.rgb - around) * 2.0 * d.x;
if (abs(d.y) > 0.0001) {
  vec3 wide = vec3(0.0);
  for (int i = 0; i < 8; i++) {
    float turn = float(i) * TAU / 8.0;
    wide += straightAt(uv + vec2(cos(turn), sin(turn)) * 12.0 * px.xy);
  }
  float mid = 1.0 - abs(lumaOf(col) * 2.0 - 1.0);
  col = col + (col - wide / 8.0) * 0.8 * d.y * mid;
}
col = pow(max(col, vec3(0.0)), vec3(2.2)) * exp2(a.x);
col = pow(max(col, vec3(0.0)), vec3(1.0 / 2.2));
col = pow(max(col, vec3(0.0)), vec3(1.0 - 0.5 * a.y));
if (a.z > 0.0) {
  vec3 x = clamp(col, vec3(0.0), vec3(1.0));
  col = mix(col, x * x * (vec3(3.0) - 2.0 * x), a.z);
} else {
  col = vec3(0.5) + (col - vec3(0.5)) * (1.0 + 0.8 * a.z);
}
float l = lumaOf(col);
col = col + vec3(0.35 * b.x * smoothstep(0.5, 1.0, l) + 0.35 * b.y * (1.0 - smoothstep(0.0, 0.5, l)) + 0.25 * b.z * smoothstep(0.75, 1.0, l) + 0.25 * b.w * (1.0 - smoothstep(0.0, 0.25, l)));
vec3 gains = vec3(1.0 + 0.18 * c.x, 1.0 + 0.12 * c.y, 1.0 - 0.18 * c.x);
gains = gains / lumaOf(gains);
col = pow(pow(max(col, vec3(0.0)), vec3(2.2)) * gains, vec3(1.0 / 2.2));
float grey = lumaOf(col);
float chroma = clamp(max(max(col.r, col.g), col.b) - min(min(col.r, col.g), col.b), 0.0, 1.0);
col = vec3(grey) + (col - vec3(grey)) * (1.0 + c.z * (1.0 - chroma));
grey = lumaOf(col);
col = vec3(grey) + (col - vec3(grey)) * (1.0 + a.w);
col = hueTurned(col, c.w);
col = vec3(0.25 * e.w) + col * (1.0 - 0.3 * e.w);
vec2 q = (uv - vec2(0.5)) * px.zw / (0.5 * max(px.z, px.w));
float edge = smoothstep(0.35, 1.2, length(q));
if (d.z > 0.0) {
  col = col * (1.0 - edge * 0.8 * d.z);
} else {
  col = col + (vec3(1.0) - col) * edge * 0.6 * abs(d.z);
}
col = col + vec3((hash3(vec3(floor(uv * px.zw), e.y)) * 2.0 - 1.0) * 0.15 * d.w);
return premultiplied(col, s.a);`, ADJUST_HELPERS),
    moves: true,
  }),
  effect('curves', 'Curves', 'Colour tools', {
    params: [numberParam('strength', 'Strength', 0, 1, 1)],
    body: body(`
vec4 s = straight(picture(uv));
vec3 m = vec3(curveAt(s.r, 3.0), curveAt(s.g, 3.0), curveAt(s.b, 3.0));
vec3 toned = vec3(curveAt(m.r, 0.0), curveAt(m.g, 1.0), curveAt(m.b, 2.0));
return premultiplied(mix(s.rgb, toned, a.x), s.a);`, `float curveAt(float x, float channel) {
  vec4 row = dataAt(vec2(clamp(x, 0.0, 1.0) * (255.0 / 256.0) + 0.5 / 256.0, 0.5));
  vec4 pick = vec4(step(abs(channel - 0.0), 0.5), step(abs(channel - 1.0), 0.5), step(abs(channel - 2.0), 0.5), step(abs(channel - 3.0), 0.5));
  return dot(row, pick);
}
`),
    data: 'curves',
  }),
  effect('hsl', 'HSL', 'Colour tools', {
    params: HUE_BANDS.flatMap((band) => ['hue', 'saturation', 'lightness'].map((word) => signed(`${band.key}-${word}`, `${band.name} ${word}`))),
    pack: () => ({ a: ZERO, b: ZERO, c: ZERO, d: ZERO }),
    body: body(`
vec4 s = straight(picture(uv));
vec3 hsl = hslOf(s.rgb);
vec3 shift = vec3(0.0);
float weights = 0.0;
for (int i = 0; i < 8; i++) {
  vec4 texel = dataAt(vec2((float(i) + 0.5) / 8.0, 0.5));
  float apart = abs(hsl.x - texel.a);
  float w = max(0.0, 1.0 - 12.0 * min(apart, 1.0 - apart));
  shift += (texel.rgb * 2.0 - vec3(1.0)) * w;
  weights += w;
}
vec3 mean = shift / max(weights, 0.0001) * min(weights, 1.0) * min(1.0, 4.0 * hsl.y);
vec3 moved = vec3(fract(hsl.x + 0.08 * mean.x + 1.0), clamp(hsl.y * (1.0 + mean.y), 0.0, 1.0), clamp(hsl.z + 0.25 * mean.z, 0.0, 1.0));
return premultiplied(rgbOf(moved), s.a);`, HSL),
    data: 'bands',
  }),
  effect('chroma-key', 'Chroma key', 'Colour tools', {
    params: [colourParam('key', 'Key colour', '#00b140'), numberParam('tolerance', 'Tolerance', 0, 1, 0.25), numberParam('softness', 'Softness', 0, 1, 0.1), numberParam('spill', 'Spill', 0, 1, 0.5), numberParam('shrink', 'Edge shrink', 0, 1, 0)],
    body: body(`
vec4 s = straight(picture(uv));
vec2 keyed = chromaOf(c.rgb);
float kept = keptAt(uv, keyed, a.x, a.y);
vec2 o = px.xy * (1.0 + 4.0 * a.w);
kept = min(kept, keptAt(uv + vec2(o.x, 0.0), keyed, a.x, a.y));
kept = min(kept, keptAt(uv - vec2(o.x, 0.0), keyed, a.x, a.y));
kept = min(kept, keptAt(uv + vec2(0.0, o.y), keyed, a.x, a.y));
kept = min(kept, keptAt(uv - vec2(0.0, o.y), keyed, a.x, a.y));
float along = max(0.0, dot(chromaOf(s.rgb), keyed) / max(dot(keyed, keyed), 0.00001));
vec3 unspilled = s.rgb - (c.rgb - vec3(lumaOf(c.rgb))) * along * 2.0 * a.z;
return premultiplied(unspilled, s.a * kept);`, `vec2 chromaOf(vec3 rgb) {
  return vec2(-0.1146 * rgb.r - 0.3854 * rgb.g + 0.5 * rgb.b, 0.5 * rgb.r - 0.4542 * rgb.g - 0.0458 * rgb.b);
}
float keptAt(vec2 at, vec2 keyed, float tolerance, float softness) {
  float apart = length(chromaOf(straight(picture(at)).rgb) - keyed);
  return smoothstep(0.4 * tolerance, 0.4 * tolerance + 0.2 * softness + 0.001, apart);
}
`),
  }),
];

/** The colour filter effect: the 3D table's size rides in e.w; without a table the picture passes. */
export function filterEffect(looks: readonly { value: string; label: string }[], fallback: string): EffectDefinition {
  return effect('filter', 'Filter', 'Colour tools', {
    params: [{ kind: 'choice', key: 'look', name: 'Look', options: looks, default: fallback }, numberParam('strength', 'Strength', 0, 1, 1)],
    pack: (v) => ({ a: vec(n(v.strength)), b: ZERO, c: ZERO, d: ZERO, w: 33 }),
    body: body(`
vec4 s = picture(uv);
if (e.w < 2.0) {
  return s;
}
vec4 st = straight(s);
vec3 scaled = clamp(st.rgb, vec3(0.0), vec3(1.0)) * (e.w - 1.0);
float tile = floor(scaled.b);
float next = min(tile + 1.0, e.w - 1.0);
float wide = e.w * e.w;
float y = (scaled.g + 0.5) / e.w;
vec3 low = dataAt(vec2((scaled.r + 0.5 + tile * e.w) / wide, y)).rgb;
vec3 high = dataAt(vec2((scaled.r + 0.5 + next * e.w) / wide, y)).rgb;
vec3 graded = mix(low, high, scaled.b - tile);
return premultiplied(mix(st.rgb, graded, a.x), st.a);`),
    data: 'lut',
  });
}

export const STUDIO: readonly EffectDefinition[] = [
  effect('story-grade', 'Story grade', 'Studio', {
    params: [
      numberParam('contrast', 'Contrast', 0, 3, 1),
      numberParam('brightness', 'Brightness', -1, 1, 0),
      numberParam('saturation', 'Saturation', 0, 3, 1),
      numberParam('warmth', 'Warmth', -1, 1, 0),
      numberParam('split_tone', 'Split tone', 0, 1, 0, { step: 1, unit: '' }),
      numberParam('black_lift', 'Lifted blacks', 0, 0.5, 0),
      numberParam('mono', 'Black and white', 0, 1, 0, { step: 1, unit: '' }),
    ],
    body: body(`
vec4 s = straight(picture(uv));
float grey = lumaOf(s.rgb);
vec3 col = mix(vec3(grey) + (s.rgb - vec3(grey)) * a.z, vec3(grey), step(0.5, b.z));
col = (col - vec3(0.5)) * a.x + vec3(0.5) + vec3(a.y);
float l = clamp(lumaOf(col), 0.0, 1.0);
col = col + vec3(0.05, 0.012, -0.05) * 4.0 * l * (1.0 - l) * a.w;
col = col + (vec3(-0.035, 0.008, 0.05) * (1.0 - l) * (1.0 - l) + vec3(0.05, 0.018, -0.04) * l * l) * step(0.5, b.x);
col = vec3(b.y) + col * (1.0 - b.y);
return premultiplied(col, s.a);`),
  }),
  effect('grain', 'Film grain', 'Studio', {
    params: [numberParam('amount', 'Amount', 0, 1, 0)],
    pack: (v) => ({ a: vec(n(v.amount) === 0 ? 0 : Math.max(1, Math.round(n(v.amount) * 160)) / 255), b: ZERO, c: ZERO, d: ZERO }),
    body: body(`
vec4 s = straight(picture(uv));
float g = (hash3(vec3(floor(uv * px.zw), e.y)) * 2.0 - 1.0) * a.x;
return premultiplied(s.rgb + vec3(g), s.a);`),
    moves: true,
  }),
];


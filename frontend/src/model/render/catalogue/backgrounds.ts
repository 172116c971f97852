// Background effects: they fill the whole layer from the base colour (c), colour one (b) and colour two
// (d), the shape beneath giving only the alpha; a = speed, size, angle, the extra value.

import type { EffectDefinition, EffectParam } from '../effects';
import { colourParam, numberParam, packColour, packNumber, radians, vec, ZERO } from '../effects';
import { body, effect, HEX } from './kit';

const n = (v: number | string | undefined) => packNumber(v);

const BASE = '#101426';
const COMMON = (): EffectParam[] => [
  colourParam('base', 'Background', BASE),
  colourParam('one', 'Colour one', '#f7647c'),
  colourParam('two', 'Colour two', '#36d399'),
  numberParam('speed', 'Speed', 0, 2, 0.4, { step: 0.05, unit: '' }),
  numberParam('size', 'Size', 0.5, 2, 1, { step: 0.05, unit: '' }),
];
const ANGLED = ['bg-gradient', 'bg-grain', 'bg-stripes', 'bg-checks'];

// Every background body starts from these: t (time · speed), p (square units over size), the alpha.
const START = `float t = e.x * a.x;
vec2 p = squareOf(uv, e.z) / a.y;
float alpha = picture(uv).a;
vec3 col = c.rgb;`;
const FINISH = 'return premultiplied(col, alpha);';

// Soft discs of one layer: cells per unit, drift, density.
const DISCS = `float discsOf(vec2 p, float cells, float density) {
  vec2 q = p * cells;
  vec2 cell = floor(q);
  vec2 f = fract(q) - vec2(0.5);
  float radius = 0.15 + 0.2 * hash(cell + vec2(1.3, 7.1));
  vec2 off = (vec2(hash(cell + vec2(5.7, 2.2)), hash(cell + vec2(3.9, 8.4))) - vec2(0.5)) * (0.9 - 2.0 * radius);
  return step(1.0 - density, hash(cell)) * (1.0 - smoothstep(radius * 0.6, radius, length(f - off)));
}
`;

const BODIES: Readonly<Record<string, readonly [string, string, string?]>> = {
  'bg-gradient': ['Gradient', `
vec2 along = vec2(cos(a.z), sin(a.z));
float g = clamp(dot(p, along) + 0.5 + 0.12 * sin(t), 0.0, 1.0);
col = mix(mix(c.rgb, b.rgb, clamp(g * 2.0, 0.0, 1.0)), d.rgb, clamp(g * 2.0 - 1.0, 0.0, 1.0));`],
  'bg-radial': ['Glow', `
vec2 centre = vec2(0.2 * sin(t * 0.7), 0.12 * cos(t * 0.9));
float r = length(p - centre);
col = mix(b.rgb, c.rgb, smoothstep(0.0, 0.75, r));
col = col + d.rgb * exp(-r * r * 10.0) * 0.35;`],
  'bg-grain': ['Grainy gradient', `
vec2 along = vec2(cos(a.z), sin(a.z));
float g = clamp(dot(p, along) + 0.5, 0.0, 1.0);
col = mix(c.rgb, mix(b.rgb, d.rgb, g), 0.85);
vec2 light = vec2(0.3 * sin(t * 0.6), 0.2 * cos(t * 0.8));
col = col + vec3(0.35 * exp(-length(p - light) * 3.0));
col = col + vec3((hash(floor(uv * px.zw)) - 0.5) * 2.0 * 0.08 * a.w);`],
  'bg-mesh': ['Mesh gradient', `
vec2 one = vec2(0.35 * sin(t * 0.5), 0.2 * cos(t * 0.7));
vec2 two = vec2(0.4 * cos(t * 0.4 + 2.0), 0.25 * sin(t * 0.6 + 1.0));
vec2 three = vec2(0.3 * sin(t * 0.3 + 4.0), 0.3 * cos(t * 0.5 + 3.0));
col = mix(col, b.rgb, exp(-dot(p - one, p - one) * 6.0));
col = mix(col, d.rgb, exp(-dot(p - two, p - two) * 6.0));
col = mix(col, mix(b.rgb, d.rgb, 0.5), exp(-dot(p - three, p - three) * 8.0));`],
  'bg-clouds': ['Clouds', `
float low = fbm(p * 3.0 + vec2(t * 0.3, 0.0));
float high = fbm(p * 6.0 - vec2(t * 0.5, t * 0.1));
col = mix(c.rgb, b.rgb, smoothstep(0.3, 0.75, low));
col = mix(col, d.rgb, smoothstep(0.45, 0.8, high) * 0.6);`],
  'bg-marble': ['Liquid', `
vec2 warp = vec2(fbm(p * 3.0 + vec2(t * 0.2, 0.0)), fbm(p * 3.0 + vec2(5.2, 1.3) - vec2(0.0, t * 0.15)));
float v = fbm(p * 3.0 + warp * 2.0);
col = mix(c.rgb, b.rgb, smoothstep(0.25, 0.7, v));
col = mix(col, d.rgb, smoothstep(0.35, 0.8, warp.x * warp.y * 2.0));`],
  'bg-aurora': ['Aurora', `
for (int i = 0; i < 4; i++) {
  float k = float(i);
  float y = -0.25 + 0.13 * k + 0.06 * sin(p.x * (2.5 + k) + t * (1.0 + 0.3 * k) + k);
  float glow = exp(-abs(p.y - y) * 14.0);
  col = col + mix(b.rgb, d.rgb, k / 3.0) * glow * 0.55;
}`],
  'bg-bokeh': ['Bokeh', `
float far = discsOf(p + vec2(t * 0.03, -t * 0.05), 3.0, 0.5);
float mid = discsOf(p + vec2(-t * 0.05, -t * 0.08) + vec2(0.37, 0.11), 5.0, 0.45);
float close = discsOf(p + vec2(t * 0.07, -t * 0.12) + vec2(0.71, 0.53), 8.0, 0.4);
col = col + b.rgb * far * 0.5 + d.rgb * mid * 0.45 + mix(b.rgb, d.rgb, 0.5) * close * 0.4;`, DISCS],
  'bg-rays': ['Sunburst', `
float count = floor(6.0 + 10.0 / a.y);
float turn = atan(p.y, p.x) / TAU + t * 0.05;
float ray = smoothstep(0.4, 0.6, abs(fract(turn * count) - 0.5) * 2.0);
col = mix(b.rgb, d.rgb, ray);
col = mix(col, c.rgb, smoothstep(0.1, 1.0, length(p)));`],
  'bg-spotlight': ['Spotlights', `
for (int i = 0; i < 3; i++) {
  float k = float(i);
  vec2 origin = vec2((k - 1.0) * 0.5 * e.z / a.y, -0.6 / a.y);
  vec2 towards = p - origin;
  float aim = 0.35 * sin(t + k * 2.1);
  float apart = abs(atan(towards.x, towards.y) - aim);
  float cone = (1.0 - smoothstep(0.1, 0.2, apart)) * exp(-length(towards) * 0.8);
  col = col + mix(b.rgb, d.rgb, k / 2.0) * cone * 0.7;
}`],
  'bg-stripes': ['Stripes', `
vec2 along = vec2(cos(a.z), sin(a.z));
float x = dot(p, along) * 8.0 + t;
float soft = 8.0 * px.y / a.y;
float band = smoothstep(-soft, soft, sin(x * PI));
col = mix(b.rgb, d.rgb, band);`],
  'bg-checks': ['Checks', `
vec2 r = turned(p, a.z) * 6.0 + vec2(t, t * 0.5);
float v = sin(r.x * PI) * sin(r.y * PI);
float soft = 6.0 * PI * px.y / a.y;
col = mix(b.rgb, d.rgb, smoothstep(-soft, soft, v));`],
  'bg-dots': ['Dots', `
vec2 q = p * 8.0 + vec2(t, 0.0);
vec2 f = fract(q) - vec2(0.5);
float soft = 8.0 * px.y / a.y;
float dot1 = 1.0 - smoothstep(0.25 - soft, 0.25 + soft, length(f));
float even = fract((floor(q.x) + floor(q.y)) * 0.5) * 2.0;
col = mix(c.rgb, mix(b.rgb, d.rgb, even), dot1);`],
  'bg-hexagons': ['Hexagons', `
vec2 q = p * 6.0 + vec2(0.0, t);
vec2 f = hexOffset(q);
vec2 h = abs(f);
float edge = max(dot(h, vec2(0.5, 0.8660254)), h.x);
float soft = 6.0 * px.y / a.y;
float inside = 1.0 - smoothstep(0.44 - soft, 0.44 + soft, edge);
col = mix(c.rgb, mix(b.rgb, d.rgb, hash(floor(q - f))), inside);`, HEX],
  'bg-cells': ['Cells', `
vec2 q = p * 4.0;
vec2 home = floor(q);
float first = 8.0;
float second = 8.0;
vec2 nearest = home;
for (int j = -1; j < 2; j++) {
  for (int i = -1; i < 2; i++) {
    vec2 cell = home + vec2(float(i), float(j));
    vec2 point = cell + vec2(0.5) + 0.4 * vec2(sin(t + TAU * hash(cell)), cos(t + TAU * hash(cell + vec2(3.3, 1.1))));
    float dist = length(q - point);
    if (dist < first) {
      second = first;
      first = dist;
      nearest = cell;
    } else if (dist < second) {
      second = dist;
    }
  }
}
float border = smoothstep(0.02, 0.08, second - first);
col = mix(c.rgb, mix(b.rgb, d.rgb, hash(nearest)), border);`],
  'bg-plasma': ['Plasma', `
float v = sin(p.x * 4.0 + t) + sin(p.y * 5.0 - t * 1.3) + sin((p.x + p.y) * 3.0 + t * 0.7) + sin(length(p) * 6.0 - t);
col = mix(b.rgb, d.rgb, 0.5 + 0.5 * sin(v * PI * 0.5));
col = mix(col, c.rgb, 0.5 + 0.5 * cos(v * PI * 0.5) * 0.6 - 0.3);`],
  'bg-grid': ['Synthwave', `
float horizon = 0.05;
if (p.y < horizon) {
  float sky = clamp((horizon - p.y) * 1.6, 0.0, 1.0);
  col = mix(b.rgb, c.rgb, sky);
  vec2 sun = p - vec2(0.0, horizon - 0.18);
  float disc = 1.0 - smoothstep(0.15, 0.155, length(sun));
  float slits = step(0.3, fract(sun.y * 30.0)) + step(0.0, -sun.y);
  col = mix(col, mix(d.rgb, b.rgb, clamp(-sun.y * 4.0, 0.0, 1.0)), disc * min(slits, 1.0));
} else {
  float depth = 0.25 / max(p.y - horizon, 0.002);
  vec2 g = vec2(p.x * depth, depth + t * 2.0);
  vec2 lines = abs(fract(g) - vec2(0.5));
  float soft = depth * 2.0 * px.y / a.y + 0.02;
  float grid = 1.0 - smoothstep(0.48 - soft, 0.5, max(lines.x, lines.y));
  col = mix(c.rgb * 0.6, d.rgb, grid * clamp(1.5 / depth, 0.0, 1.0));
}`],
  'bg-vapor': ['Vaporwave', `
float y = uv.y;
col = mix(b.rgb, d.rgb, floor(y * 8.0) / 7.0);
col = mix(col, c.rgb, 0.25);
col = col * (0.92 + 0.08 * sin(uv.y * px.w * PI));
float sweep = fract(t * 0.2);
col = col + vec3(0.5 * exp(-abs(y - sweep) * 80.0));`],
  'bg-waves': ['Waves', `
for (int i = 0; i < 5; i++) {
  float k = float(i);
  float y = -0.3 + k * 0.15 + 0.05 * sin(p.x * (3.0 + k) + t * (1.0 + 0.3 * k));
  float soft = 2.0 * px.y / a.y;
  col = mix(col, mix(b.rgb, d.rgb, k / 4.0), smoothstep(y - soft, y + soft, p.y));
}`],
  'bg-contours': ['Contours', `
float v = fbm(p * 2.0 + vec2(t * 0.1, -t * 0.07)) * 14.0;
float level = floor(v);
float line = 1.0 - smoothstep(0.04, 0.12, abs(fract(v) - 0.5) - 0.38);
col = mix(c.rgb, mix(b.rgb, d.rgb, level / 14.0), clamp(line, 0.0, 1.0));`],
  'bg-stars': ['Stars', `
for (int i = 0; i < 3; i++) {
  float k = float(i);
  float cells = 20.0 + k * 18.0;
  vec2 q = (p + vec2(t * 0.01 * (k + 1.0), 0.0)) * cells;
  vec2 cell = floor(q);
  vec2 f = fract(q) - vec2(0.5);
  float h = hash(cell + vec2(k * 13.0, k * 7.0));
  vec2 off = (vec2(hash(cell + vec2(2.1, 5.5)), hash(cell + vec2(9.9, 4.4))) - vec2(0.5)) * 0.6;
  float twinkle = 0.5 + 0.5 * sin(t * 3.0 + h * 50.0);
  float star = step(0.88, h) * twinkle * exp(-length(f - off) * 18.0);
  col = col + mix(vec3(1.0), mix(b.rgb, d.rgb, k / 2.0), 0.3) * star;
}`],
  'bg-confetti': ['Confetti', `
for (int i = 0; i < 3; i++) {
  float k = float(i);
  float cells = 5.0 + k * 3.0;
  vec2 q = (p + vec2(0.0, -t * (0.3 + 0.15 * k))) * cells + vec2(k * 0.37, k * 0.61);
  vec2 cell = floor(q);
  vec2 f = fract(q) - vec2(0.5);
  float h = hash(cell + vec2(k * 3.0, k * 11.0));
  vec2 r = turned(f, t * (hash(cell + vec2(1.9, 2.8)) - 0.5) * 6.0 + h * TAU);
  float soft = cells * px.y / a.y;
  float piece = (1.0 - smoothstep(0.14 - soft, 0.14 + soft, abs(r.x))) * (1.0 - smoothstep(0.05 - soft, 0.05 + soft, abs(r.y)));
  col = mix(col, mix(b.rgb, d.rgb, step(0.5, hash(cell + vec2(7.7, 0.3)))), piece * step(0.55, h));
}`],
};

export const BACKGROUNDS: readonly EffectDefinition[] = [
  effect('bg-solid', 'Colour', 'Background', {
    params: [colourParam('base', 'Colour', BASE)],
    pack: (v) => ({ a: ZERO, b: ZERO, c: packColour(v.base), d: ZERO }),
    body: body('return premultiplied(c.rgb, picture(uv).a);'),
  }),
  ...Object.entries(BODIES).map(([key, [name, statements, helpers]]) => {
    const params = COMMON();
    if (ANGLED.includes(key)) params.push(numberParam('angle', 'Angle', -180, 180, 30, { unit: '°' }));
    if (key === 'bg-grain') params.push(numberParam('grain', 'Grain', 0, 1, 0.5));
    return effect(key, name, 'Background', {
      params,
      pack: (v) => ({
        a: vec(n(v.speed), n(v.size), radians(n(v.angle)), n(v.grain)),
        b: packColour(v.one),
        c: packColour(v.base),
        d: packColour(v.two),
      }),
      body: body(`${START}\n${statements.trim()}\n${FINISH}`, helpers ?? ''),
      moves: true,
    });
  }),
];

// The programs of the 45 shader transition families: each mixes the outgoing picture ("from") and the
// incoming one ("to") over the frame. Bodies are written once in the shading subset (see wgsl.ts) and
// assembled for WebGL and WebGPU like effect programs. Coordinates run 0 to 1 over the frame, y down.

import { GL_VERTEX, WGSL_FILTER_BINDINGS, WGSL_FILTER_GLOBALS, WGSL_FILTER_VERTEX, WGSL_PICTURE } from './effectProgram';
import { SHADER_HELPERS } from './shaderHelpers';
import { toWgsl } from './wgsl';

export const FAMILY_COUNT = 45;

export const cutProgramName = (family: number): string => `durira-cut-${family}`;

/** A family number that is not a whole number from 0 to 44 draws as family 0 (a dissolve). */
export const familyOf = (family: number): number => (Number.isInteger(family) && family >= 0 && family < FAMILY_COUNT ? family : 0);

/** The five program inputs, in the order the uniform block holds them. */
export const CUT_INPUTS = ['uCut', 'uFrame', 'uDir', 'uOpt', 'uColour'] as const;

// Helpers the family bodies share; `fromAt` and `toAt` read the two sides, clamped to the frame.
const CUT_HELPERS = `float peakOf(float p) {
  return 1.0 - abs(2.0 * p - 1.0);
}
vec4 fromIn(vec2 at) {
  return fromAt(at) * insideArea(at);
}
vec4 toIn(vec2 at) {
  return toAt(at) * insideArea(at);
}
float reveal(float s, float p, float soft) {
  float w = max(soft, 0.0005);
  float e = p * (1.0 + w);
  return 1.0 - smoothstep(e - w, e, s);
}
float along(vec2 uv, vec2 d) {
  return dot(uv - 0.5, d) / (2.0 * max(0.5 * (abs(d.x) + abs(d.y)), 0.0001)) + 0.5;
}
vec2 sideOf(vec2 uv, vec2 d) {
  vec2 c = uv - 0.5;
  vec2 n = d / max(length(d), 0.0001);
  return c - n * dot(c, n);
}
vec4 shaded(vec4 c, float k) {
  return vec4(c.rgb * k, c.a);
}
vec4 eitherAt(vec2 a, vec2 b) {
  if (insideArea(a) > 0.5) {
    return fromAt(a);
  }
  return toAt(b);
}
vec4 over(vec4 top, vec4 under) {
  return top + under * (1.0 - top.a);
}
vec4 splitFrom(vec2 at, vec2 o) {
  vec4 r = fromAt(at + o);
  vec4 g = fromAt(at);
  vec4 b = fromAt(at - o);
  return vec4(r.r, g.g, b.b, max(r.a, max(g.a, b.a)));
}
vec4 splitTo(vec2 at, vec2 o) {
  vec4 r = toAt(at + o);
  vec4 g = toAt(at);
  vec4 b = toAt(at - o);
  return vec4(r.r, g.g, b.b, max(r.a, max(g.a, b.a)));
}
float dot2(vec2 v) {
  return dot(v, v);
}
float heartDistance(vec2 q) {
  vec2 h = vec2(abs(q.x), q.y);
  if (h.y + h.x > 1.0) {
    return sqrt(dot2(h - vec2(0.25, 0.75))) - 0.35355339;
  }
  return sqrt(min(dot2(h - vec2(0.0, 1.0)), dot2(h - 0.5 * max(h.x + h.y, 0.0)))) * sign(h.x - h.y);
}
float heartSize(vec2 q) {
  float low = 0.0;
  float high = 8.0;
  for (int i = 0; i < 16; i++) {
    float mid = 0.5 * (low + high);
    float d = heartDistance(vec2(q.x, 0.55 * mid - q.y) / max(mid, 0.0001));
    if (d <= 0.0) {
      high = mid;
    } else {
      low = mid;
    }
  }
  return high;
}
float starReach(vec2 q) {
  float sector = TAU / 5.0;
  float angle = atan(q.x, -q.y);
  float f = abs(fract(angle / sector + 0.5) - 0.5) * 2.0;
  return length(q) / mix(1.0, 0.5, f);
}
float shapeMeasure(vec2 q, float shape) {
  vec2 m = abs(q);
  if (shape < 0.5) {
    return length(q);
  }
  if (shape < 1.5) {
    return max(m.x, m.y);
  }
  if (shape < 2.5) {
    return m.x + m.y;
  }
  if (shape < 3.5) {
    return starReach(q);
  }
  if (shape < 4.5) {
    return heartSize(q);
  }
  if (shape < 5.5) {
    return max(m.x * 0.8660254 + m.y * 0.5, m.y);
  }
  if (shape < 6.5) {
    return max(m.x * 0.8660254 - q.y * 0.5, q.y);
  }
  return min(max(m.x / 3.0, m.y), max(m.x, m.y / 3.0));
}
float shapeReach(vec2 uv, float shape, float aspect) {
  vec2 h = vec2(0.5 * aspect, 0.5);
  float far = max(max(shapeMeasure(h, shape), shapeMeasure(-h, shape)), max(shapeMeasure(vec2(h.x, -h.y), shape), shapeMeasure(vec2(-h.x, h.y), shape)));
  float grace = 1.0 + 0.03 * step(2.5, shape) * step(shape, 3.5) + 0.01 * step(3.5, shape) * step(shape, 4.5);
  return shapeMeasure(squareOf(uv, aspect), shape) / (far * grace);
}
float pattern(vec2 uv, float which, float aspect) {
  vec2 q = squareOf(uv, aspect);
  float spanned = length(vec2(0.5 * aspect, 0.5));
  float angle = atan(q.y, q.x) / TAU + 0.5;
  float v = length(q) / spanned;
  if (which > 0.5 && which < 1.5) {
    vec2 m = vec2(0.5 * aspect, 0.5) - abs(q);
    v = length(m) / spanned;
  }
  if (which > 1.5 && which < 2.5) {
    v = 0.5 * valueNoise(uv * 4.0) + 0.3 * valueNoise(uv * 9.0 + 3.1) + 0.2 * valueNoise(uv * 21.0 + 7.7);
  }
  if (which > 2.5 && which < 3.5) {
    v = 0.85 * uv.x + 0.075 + 0.075 * sin(uv.y * 18.0);
  }
  if (which > 3.5 && which < 4.5) {
    v = fract(angle + 1.5 * length(q) / spanned) * 0.5 + 0.5 * length(q) / spanned;
  }
  if (which > 4.5) {
    v = abs(fract(angle * 12.0) - 0.5) * 2.0;
  }
  return clamp(v, 0.0, 1.0);
}
vec4 fromStreak(vec2 at, vec2 d, float reach) {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 9; i++) {
    sum += fromAt(at + d * reach * (float(i) / 8.0 - 0.5));
  }
  return sum / 9.0;
}
vec4 toStreak(vec2 at, vec2 d, float reach) {
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 9; i++) {
    sum += toAt(at + d * reach * (float(i) / 8.0 - 0.5));
  }
  return sum / 9.0;
}
vec4 soften(vec2 uv, float r, float p, float aspect) {
  vec4 sum = mix(fromAt(uv), toAt(uv), p);
  for (int i = 0; i < 6; i++) {
    float angle = float(i) * TAU / 6.0;
    vec2 o = vec2(cos(angle) / aspect, sin(angle)) * r;
    vec2 o2 = turned(o, 0.5235988) * 0.5;
    sum += mix(fromAt(uv + o), toAt(uv + o), p);
    sum += mix(fromAt(uv + o2), toAt(uv + o2), p);
  }
  return sum / 13.0;
}
`;

// Each family's body: the statements of `cut`, which sees uv, the eased progress p, the two colours
// a and b at uv, k = (p, family, aspect, seed), dir, opt and colour.
const BODIES: readonly string[] = [
  // 0 mix
  `return mix(a, b, p);`,
  // 1 additive
  `return clamp(a * clamp(2.0 - 2.0 * p, 0.0, 1.0) + b * clamp(2.0 * p, 0.0, 1.0), vec4(0.0), vec4(1.0));`,
  // 2 through
  `vec4 c = vec4(colour.rgb, 1.0);
  if (p < 0.5) {
    return mix(a, c, p * 2.0);
  }
  return mix(c, b, p * 2.0 - 1.0);`,
  // 3 wipe
  `return mix(a, b, reveal(along(uv, dir.xy), p, dir.z));`,
  // 4 barn
  `float d = mix(abs(uv.x - 0.5), abs(uv.y - 0.5), step(0.5, opt.w)) * 2.0;
  return mix(a, b, reveal(mix(d, 1.0 - d, opt.y), p, dir.z));`,
  // 5 clock
  `vec2 q = squareOf(uv, k.z);
  float f = fract(atan(q.x, -q.y) / TAU - opt.w * 0.25 + 1.0);
  return mix(a, b, reveal(mix(f, 1.0 - f, opt.y), p, dir.z));`,
  // 6 iris
  `float s = shapeReach(uv, opt.w, k.z);
  return mix(a, b, reveal(mix(s, 1.0 - s, opt.y), p, dir.z));`,
  // 7 push
  `return eitherAt(uv - dir.xy * p, uv + dir.xy * (1.0 - p));`,
  // 8 cover
  `vec2 t = uv + dir.xy * (1.0 - p);
  if (insideArea(t) > 0.5) {
    return toAt(t);
  }
  return a;`,
  // 9 uncover
  `vec2 f = uv - dir.xy * p;
  if (insideArea(f) > 0.5) {
    return fromAt(f);
  }
  return b;`,
  // 10 split
  `float down = step(0.5, opt.w);
  float c = mix(uv.x, uv.y, down) - 0.5;
  float side = sign(c);
  vec2 at = uv - mix(vec2(side, 0.0), vec2(0.0, side), down) * p * 0.5;
  if ((mix(at.x, at.y, down) - 0.5) * side > 0.0) {
    return fromAt(at);
  }
  return b;`,
  // 11 zoom
  `float t = smoothstep(0.25, 0.75, p);
  float zo = mix(1.0 + 2.0 * p, 1.0 / (1.0 + p), opt.y);
  float zi = mix(1.0 + 2.0 * (1.0 - p), 1.0 + 0.5 * (1.0 - p), opt.y);
  float reach = opt.x * peakOf(p) * 0.08;
  vec4 fa = vec4(0.0);
  vec4 fb = vec4(0.0);
  for (int i = 0; i < 6; i++) {
    float spread = 1.0 + reach * float(i) / 5.0;
    vec2 ao = 0.5 + (uv - 0.5) / (zo * spread);
    vec2 bo = 0.5 + (uv - 0.5) / (zi * spread);
    fa += eitherAt(ao, bo);
    fb += toIn(bo);
  }
  return mix(fa, fb, t) / 6.0;`,
  // 12 spin
  `float turns = mix(0.25, 1.0, opt.x) * TAU * mix(1.0, -1.0, opt.y);
  float t = smoothstep(0.3, 0.7, p);
  vec2 q = squareOf(uv, k.z);
  vec2 qa = turned(q, turns * p) / (1.0 + p);
  vec2 qb = turned(q, -turns * (1.0 - p)) / (2.0 - p);
  return mix(fromIn(uvOf(qa, k.z)), toIn(uvOf(qb, k.z)), t);`,
  // 13 blur
  `return soften(uv, opt.x * peakOf(p) * 0.03, p, k.z);`,
  // 14 whip
  `float travel = smoothstep(0.0, 1.0, p);
  float reach = opt.x * peakOf(p) * 0.25;
  vec2 pa = uv - dir.xy * travel;
  if (insideArea(pa) > 0.5) {
    return fromStreak(pa, dir.xy, reach);
  }
  return toStreak(uv + dir.xy * (1.0 - travel), dir.xy, reach);`,
  // 15 radial
  `float s = opt.x * peakOf(p) * 0.3;
  float m = smoothstep(0.4, 0.6, p);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < 10; i++) {
    vec2 at = 0.5 + (uv - 0.5) * (1.0 - s * float(i) / 9.0);
    sum += mix(fromAt(at), toAt(at), m);
  }
  return sum / 10.0;`,
  // 16 glitch
  `float s = opt.x * peakOf(p);
  float band = floor(uv.y * 24.0);
  float jump = step(0.55, hash(vec2(band, k.w))) * (hash(vec2(k.w, band)) - 0.5) * s * 0.25;
  vec2 at = vec2(uv.x + jump, uv.y);
  vec2 o = vec2(s * 0.012, 0.0);
  if (p < 0.5) {
    return splitFrom(at, o);
  }
  return splitTo(at, o);`,
  // 17 rgb
  `vec2 o = dir.xy * opt.x * peakOf(p) * 0.05;
  return mix(splitFrom(uv, o), splitTo(uv, o), smoothstep(0.35, 0.65, p));`,
  // 18 pixelate
  `float blocks = mix(10.0, 48.0, dir.w);
  float n = blocks * pow(1200.0 / blocks, 1.0 - peakOf(p));
  vec2 cells = vec2(n * k.z, n);
  vec2 at = (floor(uv * cells) + 0.5) / cells;
  if (p < 0.5) {
    return fromAt(at);
  }
  return toAt(at);`,
  // 19 mosaic
  `float rows = floor(mix(4.0, 28.0, dir.w) + 0.5);
  float cols = max(1.0, floor(rows * k.z + 0.5));
  vec2 cell = floor(uv * vec2(cols, rows));
  float order = mix((cell.x + cell.y) / max(cols + rows - 2.0, 1.0), hash(cell + 17.0), opt.y);
  return mix(a, b, reveal(order, p, 0.02));`,
  // 20 blinds
  `float n = mix(4.0, 30.0, dir.w);
  return mix(a, b, reveal(fract(mix(uv.x, uv.y, step(0.5, opt.w)) * n), p, dir.z));`,
  // 21 checker
  `float rows = floor(mix(4.0, 18.0, dir.w) + 0.5);
  float cols = max(1.0, floor(rows * k.z + 0.5));
  vec2 cell = floor(uv * vec2(cols, rows));
  float odd = fract((cell.x + cell.y) * 0.5) * 2.0;
  float x = fract(uv.x * cols);
  float first = reveal(x, clamp(2.0 * p, 0.0, 1.0), 0.0);
  float second = reveal(x, clamp(2.0 * p - 1.0, 0.0, 1.0), 0.0);
  return mix(a, b, mix(first, second, odd));`,
  // 22 stripes
  `float n = mix(4.0, 24.0, dir.w);
  return mix(a, b, reveal(fract(((uv.x * k.z + uv.y) / (k.z + 1.0)) * n), p, dir.z));`,
  // 23 ripple
  `float rings = mix(10.0, 40.0, dir.w);
  vec2 q = squareOf(uv, k.z);
  float r = length(q);
  vec2 outward = q / max(r, 0.0001);
  float push = sin(r * rings - 12.0 * p) * opt.x * peakOf(p) * 0.03;
  vec2 at = uv + vec2(outward.x / k.z, outward.y) * push;
  return mix(fromAt(at), toAt(at), p);`,
  // 24 swirl
  `vec2 q = squareOf(uv, k.z);
  float twist = opt.x * peakOf(p) * TAU * max(0.0, 1.0 - length(q) / 0.6) * mix(1.0, -1.0, opt.y);
  vec2 at = uvOf(turned(q, twist), k.z);
  return mix(fromAt(at), toAt(at), smoothstep(0.35, 0.65, p));`,
  // 25 burn
  `float n = 0.7 * valueNoise(uv * 5.0) + 0.3 * valueNoise(uv * 13.0);
  float edge = 1.3 * p - 0.15;
  float burnt = smoothstep(edge - 0.12, edge, n);
  float glow = clamp(1.0 - abs(n - edge + 0.06) / 0.06, 0.0, 1.0) * peakOf(p);
  vec4 base = mix(b, a, burnt);
  return clamp(base + vec4(colour.rgb * 1.5 * glow * max(a.a, b.a), 0.0), vec4(0.0), vec4(1.0));`,
  // 26 flash
  `vec4 base = mix(a, b, step(0.5, p));
  return mix(base, vec4(colour.rgb, 1.0), sqrt(peakOf(p)) * opt.x);`,
  // 27 luma
  `return mix(a, b, reveal(pattern(uv, opt.w, k.z), p, dir.z));`,
  // 28 dreamy
  `vec2 at = uv + vec2(sin(10.0 * uv.y + 6.0 * p) * 0.03 * opt.x * peakOf(p), 0.0);
  return mix(fromAt(at), toAt(at), p);`,
  // 29 fold
  `float s = along(uv, dir.xy);
  if (s < p) {
    return b;
  }
  float source = 2.0 * p - s;
  if (source >= 0.0) {
    float shade = mix(0.7, 1.0, clamp((s - p) / max(p, 0.0001), 0.0, 1.0));
    return shaded(fromIn(uv + dir.xy * (source - s)), shade);
  }
  return a;`,
  // 30 cube
  `float s = along(uv, dir.xy);
  vec2 side = sideOf(uv, dir.xy);
  if (s < p) {
    float u = s / max(p, 0.0001);
    float narrow = 1.0 - 0.2 * (1.0 - p) * (1.0 - u);
    return shaded(toIn(uv + dir.xy * (u - s) - side + side / narrow), 0.6 + 0.4 * p);
  }
  float v = (s - p) / max(1.0 - p, 0.0001);
  float squeeze = 1.0 - 0.2 * p * v;
  return shaded(fromIn(uv + dir.xy * (v - s) - side + side / squeeze), 1.0 - 0.4 * p);`,
  // 31 flip
  `float w = abs(cos(PI * p));
  float s = along(uv, dir.xy) - 0.5;
  vec2 side = sideOf(uv, dir.xy);
  float source = s / max(w, 0.0001);
  if (abs(source) > 0.5) {
    return vec4(0.0);
  }
  float lean = 1.0 + 0.3 * sin(PI * p) * source * 2.0 * mix(1.0, -1.0, step(0.5, p));
  vec2 at = uv + dir.xy * (source - s) - side + side / lean;
  if (p < 0.5) {
    return shaded(fromIn(at), 0.55 + 0.45 * w);
  }
  return shaded(toIn(at), 0.55 + 0.45 * w);`,
  // 32 shrink
  `vec2 anchor = vec2(0.5, 0.5);
  if (opt.w > 0.5) {
    anchor = vec2(step(1.5, opt.w) * step(opt.w, 2.5) + step(3.5, opt.w), step(2.5, opt.w));
  }
  vec2 at = anchor + (uv - anchor) / max(1.0 - p, 0.001);
  return over(fromIn(at), b);`,
  // 33 bounce
  `float bounce = 1.0 - abs(cos(2.5 * PI * p)) * (1.0 - p) * (1.0 - p);
  return over(toIn(uv + dir.xy * (1.0 - bounce)), a);`,
  // 34 stretch
  `vec2 axis = mix(vec2(1.0, 0.0), vec2(0.0, 1.0), step(0.5, opt.w));
  vec2 sa = vec2(1.0) + axis * 4.0 * p;
  vec2 sb = vec2(1.0) + axis * 4.0 * (1.0 - p);
  return mix(fromAt(0.5 + (uv - 0.5) / sa), toAt(0.5 + (uv - 0.5) / sb), smoothstep(0.3, 0.7, p));`,
  // 35 noise
  `float rows = floor(mix(24.0, 480.0, dir.w));
  float grain = hash(floor(uv * vec2(rows * k.z, rows)));
  return mix(a, b, reveal(grain, p, dir.z));`,
  // 36 dots
  `float rows = mix(6.0, 30.0, dir.w);
  vec2 f = fract(uv * vec2(rows * k.z, rows)) - 0.5;
  float r = 0.75 * p;
  return mix(a, b, 1.0 - smoothstep(r - 0.02, r, length(f)));`,
  // 37 windows
  `float rows = mix(3.0, 14.0, dir.w);
  vec2 f = abs(fract(uv * vec2(rows * k.z, rows)) - 0.5);
  return mix(a, b, step(max(f.x, f.y), 0.5 * p));`,
  // 38 zigzag
  `float teeth = mix(4.0, 24.0, dir.w);
  vec2 n = vec2(-dir.y, dir.x) / max(length(dir.xy), 0.0001);
  float t = dot(uv - 0.5, n) + 0.5;
  float tooth = abs(fract(t * teeth) - 0.5) * 2.0 * 0.12;
  return mix(a, b, reveal((along(uv, dir.xy) + tooth) / 1.12, p, 0.0));`,
  // 39 doorway
  `float open = max(1.0 - p, 0.0001);
  if (uv.x < 0.5 * open) {
    return shaded(fromAt(vec2(uv.x / open, uv.y)), 1.0 - 0.5 * p);
  }
  if (uv.x > 1.0 - 0.5 * open) {
    return shaded(fromAt(vec2(1.0 - (1.0 - uv.x) / open, uv.y)), 1.0 - 0.5 * p);
  }
  return shaded(toIn(0.5 + (uv - 0.5) / (0.8 + 0.2 * p)), mix(0.6, 1.0, p));`,
  // 40 kaleido
  `float n = floor(mix(3.0, 10.0, dir.w) + 0.5);
  float segment = TAU / n;
  vec2 q = squareOf(uv, k.z);
  float angle = atan(q.y, q.x) + PI * p;
  float folded = abs(angle - segment * floor(angle / segment) - 0.5 * segment);
  vec2 at = uvOf(vec2(cos(folded), sin(folded)) * length(q), k.z);
  float m = smoothstep(0.35, 0.65, p);
  return mix(mix(a, b, m), mix(fromAt(at), toAt(at), m), peakOf(p));`,
  // 41 squeeze
  `float s = along(uv, dir.xy);
  if (s < p) {
    return toAt(uv + dir.xy * (s / max(p, 0.0001) - s));
  }
  return fromAt(uv + dir.xy * ((s - p) / max(1.0 - p, 0.0001) - s));`,
  // 42 leak
  `vec2 light = vec2(mix(-0.2, 1.2, p), 0.3);
  float glow = max(0.0, 1.0 - length(squareOf(uv, k.z) - squareOf(light, k.z)) / 0.8) * opt.x * peakOf(p) * 1.4;
  vec4 base = mix(a, b, smoothstep(0.4, 0.6, p));
  vec3 lit = colour.rgb * clamp(glow, 0.0, 1.0) * base.a;
  return clamp(vec4(base.rgb + lit - base.rgb * lit, base.a), vec4(0.0), vec4(1.0));`,
  // 43 vhs
  `float s = opt.x * peakOf(p);
  float shake = (hash(vec2(floor(uv.y * 120.0), k.w)) - 0.5) * 0.04 * s;
  float roll = step(0.92, hash(vec2(floor(uv.y * 8.0), k.w + 7.0))) * 0.08 * s;
  vec2 at = vec2(uv.x + shake + roll, uv.y);
  vec4 c = mix(fromAt(at), toAt(at), step(0.5, p));
  vec4 bled = mix(fromAt(at - vec2(0.006, 0.0)), toAt(at - vec2(0.006, 0.0)), step(0.5, p));
  float grain = (hash(uv * 913.0 + k.w) - 0.5) * 0.15 * s;
  vec3 rgb = vec3(max(c.r, bled.r), c.g, c.b) + vec3(grain);
  return vec4(clamp(rgb, vec3(0.0), vec3(c.a)), c.a);`,
  // 44 heat
  `float n = valueNoise(uv * 6.0 + vec2(3.0 * p, 2.0 * p));
  vec2 at = uv + vec2(n, 0.6 * n) * opt.x * peakOf(p) * 0.05;
  return mix(fromAt(at), toAt(at), p);`,
];

const cutFunction = (family: number): string => `vec4 cut(vec2 uv, float p, vec4 a, vec4 b, vec4 k, vec4 dir, vec4 opt, vec4 colour) {
  ${BODIES[familyOf(family)]}
}`;

/** The shared helpers and the family's body, in the shading subset. */
export const cutSource = (family: number): string => `${SHADER_HELPERS}\n${CUT_HELPERS}\n${cutFunction(family)}`;

export const CUT_VERTEX = GL_VERTEX;

export function glCutFragment(family: number): string {
  return `in vec2 vTextureCoord;
out vec4 finalColor;
uniform sampler2D uTexture;
uniform sampler2D uFrom;
uniform sampler2D uTo;
uniform vec4 uInputSize;
uniform vec4 uOutputFrame;
uniform vec4 uInputClamp;
${CUT_INPUTS.map((name) => `uniform vec4 ${name};`).join('\n')}
vec4 picture(vec2 at) {
  return texture(uTexture, clamp(at * uOutputFrame.zw * uInputSize.zw, uInputClamp.xy, uInputClamp.zw));
}
vec4 fromAt(vec2 at) {
  return texture(uFrom, clamp(at, vec2(0.0), vec2(1.0)));
}
vec4 toAt(vec2 at) {
  return texture(uTo, clamp(at, vec2(0.0), vec2(1.0)));
}
${cutSource(family)}
void main() {
  vec2 uv = vTextureCoord / (uOutputFrame.zw * uInputSize.zw);
  finalColor = cut(uv, uCut.x, fromAt(uv), toAt(uv), uCut, uDir, uOpt, uColour);
}
`;
}

/** The WGSL module of a family (vertex and fragment). */
export function wgslCutModule(family: number): string {
  const translated = toWgsl(cutSource(family));
  return `${WGSL_FILTER_GLOBALS}
struct CutUniforms {
${CUT_INPUTS.map((name) => `  ${name}: vec4<f32>,`).join('\n')}
};
${WGSL_FILTER_BINDINGS}
@group(1) @binding(0) var<uniform> cutUniforms: CutUniforms;
@group(1) @binding(1) var uFrom: texture_2d<f32>;
@group(1) @binding(2) var uFromSampler: sampler;
@group(1) @binding(3) var uTo: texture_2d<f32>;
@group(1) @binding(4) var uToSampler: sampler;
${WGSL_FILTER_VERTEX}
${WGSL_PICTURE}
fn fromAt(at: vec2<f32>) -> vec4<f32> {
  return textureSampleLevel(uFrom, uFromSampler, clamp(at, vec2<f32>(0.0), vec2<f32>(1.0)), 0.0);
}
fn toAt(at: vec2<f32>) -> vec4<f32> {
  return textureSampleLevel(uTo, uToSampler, clamp(at, vec2<f32>(0.0), vec2<f32>(1.0)), 0.0);
}
${translated}
@fragment
fn mainFragment(@location(0) uv: vec2<f32>) -> @location(0) vec4<f32> {
  let u = cutUniforms;
  let at = uv / (gfu.uOutputFrame.zw * gfu.uInputSize.zw);
  return cut(at, u.uCut.x, fromAt(at), toAt(at), u.uCut, u.uDir, u.uOpt, u.uColour);
}
`;
}

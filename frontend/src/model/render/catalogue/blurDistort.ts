// Blur and Distort effects.

import type { EffectDefinition } from '../effects';
import { choiceParam, numberParam, packNumber, vec, ZERO } from '../effects';
import { body, CENTRE, choiceIndex, DISC, effect } from './kit';

const n = (v: number | string | undefined) => packNumber(v);

export const BLUR: readonly EffectDefinition[] = [
  effect('blur', 'Blur', 'Blur', {
    params: [numberParam('radius', 'Radius', 0, 0.1, 0.02, { step: 0.001 })],
    // Drawn by the scene library's Gaussian blur; the body is never run.
    body: body('return picture(uv);'),
    reach: (v) => 2 * n(v.radius),
  }),
  effect('zoom-blur', 'Zoom blur', 'Blur', {
    params: [numberParam('strength', 'Strength', 0, 1, 0.4), ...CENTRE()],
    body: body(`
vec2 centre = a.yz;
vec4 total = vec4(0.0);
for (int i = 0; i < 24; i++) {
  float k = 1.0 - 0.3 * a.x * float(i) / 23.0;
  total += picture(centre + (uv - centre) * k);
}
return total / 24.0;`),
  }),
  effect('motion-blur', 'Motion blur', 'Blur', {
    params: [numberParam('distance', 'Distance', 0, 0.2, 0.05, { step: 0.001 }), numberParam('angle', 'Angle', -180, 180, 0, { unit: '°' })],
    body: body(`
vec2 along = vec2(cos(a.y) / e.z, sin(a.y)) * a.x;
vec4 total = vec4(0.0);
for (int i = 0; i < 24; i++) {
  total += picture(uv + along * (float(i) / 23.0 - 0.5));
}
return total / 24.0;`),
    reach: (v) => n(v.distance) / 2,
  }),
  effect('spin-blur', 'Spin blur', 'Blur', {
    params: [numberParam('angle', 'Angle', 0, 45, 8, { unit: '°' }), ...CENTRE()],
    body: body(`
vec2 q = vec2((uv.x - a.y) * e.z, uv.y - a.z);
vec4 total = vec4(0.0);
for (int i = 0; i < 24; i++) {
  vec2 p = turned(q, a.x * (float(i) / 23.0 - 0.5));
  total += picture(vec2(p.x / e.z + a.y, p.y + a.z));
}
return total / 24.0;`),
  }),
  effect('tilt-shift', 'Tilt-shift', 'Blur', {
    params: [numberParam('focus', 'Focus down', 0, 1, 0.55), numberParam('band', 'Sharp band', 0, 0.5, 0.12), numberParam('radius', 'Blur', 0, 0.05, 0.015, { step: 0.001 })],
    body: body(`
float r = a.z * smoothstep(a.y, a.y + 0.25, abs(uv.y - a.x));
vec4 total = vec4(0.0);
for (int i = 0; i < 20; i++) {
  total += picture(uv + discTap(i, 20, r, e.z));
}
return total / 20.0;`, DISC),
  }),
  effect('lens-blur', 'Lens blur', 'Blur', {
    params: [numberParam('radius', 'Radius', 0, 0.05, 0.02, { step: 0.001 })],
    body: body(`
vec4 total = vec4(0.0);
float weights = 0.0;
for (int i = 0; i < 32; i++) {
  vec4 tap = picture(uv + discTap(i, 32, a.x, e.z));
  float l = lumaOf(straight(tap).rgb);
  float w = 1.0 + 4.0 * l * l * l * l;
  total += tap * w;
  weights += w;
}
return total / weights;`, DISC),
    reach: (v) => n(v.radius),
  }),
  effect('frosted-glass', 'Frosted glass', 'Blur', {
    params: [numberParam('amount', 'Amount', 0, 0.05, 0.01, { step: 0.001 })],
    body: body(`
vec2 cell = floor(uv * px.zw);
vec2 h = vec2(hash(cell), hash(cell + vec2(17.3, 31.7))) * 2.0 - 1.0;
return picture(uv + vec2(h.x / e.z, h.y) * a.x);`),
  }),
];

const side = choiceParam('side', 'Side', [['left', 'Left on right'], ['right', 'Right on left'], ['top', 'Top on bottom'], ['bottom', 'Bottom on top'], ['four', 'Four ways']], 'left');
const layout = choiceParam('layout', 'Copies', [['2', 'Two across'], ['3', 'Three across'], ['4', 'Two by two'], ['9', 'Three by three']], '4');
const GRID: Readonly<Record<string, readonly [number, number]>> = { 2: [2, 1], 3: [3, 1], 4: [2, 2], 9: [3, 3] };

// Bulge and pinch: about (x, y) within the radius, read closer to or farther from the centre.
const lens = (factor: string) => body(`
vec2 q = vec2((uv.x - a.z) * e.z, uv.y - a.w);
float f = 1.0 - smoothstep(0.0, 1.0, length(q) / a.y);
vec2 p = q * (${factor});
return pictureInside(vec2(p.x / e.z + a.z, p.y + a.w));`);

export const DISTORT: readonly EffectDefinition[] = [
  effect('fisheye', 'Fisheye', 'Distort', {
    params: [numberParam('strength', 'Strength', -1, 1, 0.5)],
    body: body(`
vec2 q = squareOf(uv, e.z) * 2.0;
float k = max(1.0 + 0.9 * a.x * dot(q, q), 0.05);
return pictureInside(uvOf(q / k * 0.5, e.z));`),
  }),
  effect('bulge', 'Bulge', 'Distort', {
    params: [numberParam('strength', 'Strength', 0, 1, 0.5), numberParam('radius', 'Radius', 0.05, 1, 0.35), ...CENTRE()],
    body: lens('1.0 - 0.6 * a.x * f'),
  }),
  effect('pinch', 'Pinch', 'Distort', {
    params: [numberParam('strength', 'Strength', 0, 1, 0.5), numberParam('radius', 'Radius', 0.05, 1, 0.35), ...CENTRE()],
    body: lens('1.0 + 0.8 * a.x * f'),
  }),
  effect('swirl', 'Swirl', 'Distort', {
    params: [numberParam('angle', 'Turn', -720, 720, 180, { unit: '°' }), numberParam('radius', 'Radius', 0.05, 1, 0.4), ...CENTRE()],
    body: body(`
vec2 q = vec2((uv.x - a.z) * e.z, uv.y - a.w);
vec2 p = turned(q, a.x * (1.0 - smoothstep(0.0, 1.0, length(q) / a.y)));
return picture(vec2(p.x / e.z + a.z, p.y + a.w));`),
  }),
  effect('wave', 'Wave', 'Distort', {
    params: [numberParam('amplitude', 'Height', 0, 0.1, 0.02, { step: 0.001 }), numberParam('frequency', 'Waves', 0.5, 20, 4, { step: 0.5, unit: '' }), numberParam('speed', 'Speed', 0, 4, 1, { step: 0.1, unit: '' })],
    body: body(`
float shift = sin((uv.y * a.y + e.x * a.z) * TAU) * a.x;
return picture(uv + vec2(shift / e.z, 0.0));`),
    moves: true,
    reach: (v) => n(v.amplitude),
  }),
  effect('ripple', 'Ripple', 'Distort', {
    params: [numberParam('amplitude', 'Height', 0, 0.05, 0.012, { step: 0.001 }), numberParam('frequency', 'Rings', 1, 40, 12, { step: 1, unit: '' }), numberParam('speed', 'Speed', 0, 4, 1, { step: 0.1, unit: '' }), ...CENTRE()],
    pack: (v) => ({ a: vec(n(v.amplitude), n(v.frequency), n(v.speed)), b: vec(n(v.x), n(v.y)), c: ZERO, d: ZERO }),
    body: body(`
vec2 q = vec2((uv.x - b.x) * e.z, uv.y - b.y);
float r = length(q);
vec2 away = q / max(r, 0.0001);
vec2 p = q - away * sin((r * a.y - e.x * a.z) * TAU) * a.x;
return picture(vec2(p.x / e.z + b.x, p.y + b.y));`),
    moves: true,
  }),
  effect('kaleidoscope', 'Kaleidoscope', 'Distort', {
    params: [numberParam('segments', 'Segments', 2, 16, 6, { step: 1, unit: '' }), numberParam('angle', 'Turn', -180, 180, 0, { unit: '°' })],
    rounded: ['segments'],
    body: body(`
vec2 q = squareOf(uv, e.z);
float wedge = TAU / a.x;
float turn = atan(q.y, q.x) - a.y;
float folded = turn - wedge * floor(turn / wedge);
float kept = min(folded, wedge - folded) + a.y;
vec2 p = vec2(cos(kept), sin(kept)) * length(q);
return picture(mirrored(uvOf(p, e.z)));`),
  }),
  effect('mirror', 'Mirror', 'Distort', {
    params: [side],
    pack: (v) => ({ a: vec(choiceIndex(side, v.side)), b: ZERO, c: ZERO, d: ZERO }),
    body: body(`
vec2 low = min(uv, vec2(1.0) - uv);
vec2 high = max(uv, vec2(1.0) - uv);
vec2 at = uv;
if (a.x < 0.5) {
  at = vec2(low.x, uv.y);
} else if (a.x < 1.5) {
  at = vec2(high.x, uv.y);
} else if (a.x < 2.5) {
  at = vec2(uv.x, low.y);
} else if (a.x < 3.5) {
  at = vec2(uv.x, high.y);
} else {
  at = low;
}
return picture(at);`),
  }),
  effect('split-screen', 'Split screen', 'Distort', {
    params: [layout],
    pack: (v) => ({ a: vec(...(GRID[String(v.layout)] ?? GRID[4])), b: ZERO, c: ZERO, d: ZERO }),
    body: body(`
vec2 cells = a.xy;
vec2 inCell = fract(uv * cells);
float cellAspect = e.z * cells.y / cells.x;
vec2 shown = vec2(min(1.0, cellAspect / e.z), min(1.0, e.z / cellAspect));
return picture(vec2(0.5) + (inCell - vec2(0.5)) * shown);`),
  }),
  effect('glass-tiles', 'Glass tiles', 'Distort', {
    params: [numberParam('size', 'Tile', 0.02, 0.3, 0.08), numberParam('strength', 'Strength', 0, 1, 0.5)],
    body: body(`
vec2 q = vec2(uv.x * e.z, uv.y) / a.x;
vec2 place = fract(q) - vec2(0.5);
vec2 shift = place * a.x * a.y * 0.6;
return picture(uv + vec2(shift.x / e.z, shift.y));`),
  }),
  effect('heat-haze', 'Heat haze', 'Distort', {
    params: [numberParam('strength', 'Strength', 0, 0.03, 0.006, { step: 0.001 }), numberParam('speed', 'Speed', 0, 4, 1, { step: 0.1, unit: '' })],
    body: body(`
vec2 p = squareOf(uv, e.z) * 8.0 + vec2(0.0, e.x * a.y * 1.5);
vec2 shift = vec2(fbm(p) - 0.5, fbm(p + vec2(5.2, 1.3)) - 0.5) * 2.0 * a.x;
return picture(uv + vec2(shift.x / e.z, shift.y));`),
    moves: true,
  }),
];

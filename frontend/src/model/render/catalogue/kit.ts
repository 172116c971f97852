// Shorthands for writing effect records: the body's header, packing numbers in parameter order, and
// helpers several bodies share.

import type { CheckedValues, EffectCategory, EffectData, EffectDefinition, EffectParam, Packed } from '../effects';
import { packColour, packNumber, radians, vec, ZERO } from '../effects';

const HEADER = 'vec4 effect(vec2 uv, vec4 e, vec4 a, vec4 b, vec4 c, vec4 d, vec4 px) {';

/** A body: helper functions first, then `effect` around the given statements. */
export function body(statements: string, helpers = ''): string {
  return `${helpers}${HEADER}\n${statements.trim()}\n}\n`;
}

/** The number parameters in order, angles in radians, four to a vector; the first colour goes to c. */
export function packNumbers(params: readonly EffectParam[], rounded: readonly string[] = []): (values: CheckedValues) => Packed {
  return (values) => {
    const numbers: number[] = [];
    let colour = ZERO;
    for (const param of params) {
      if (param.kind === 'number') {
        const n = packNumber(values[param.key]);
        numbers.push(param.unit === '°' ? radians(n) : rounded.includes(param.key) ? Math.round(n) : n);
      } else if (param.kind === 'colour' && colour === ZERO) {
        colour = packColour(values[param.key]);
      }
    }
    return { a: vec(...numbers.slice(0, 4)), b: vec(...numbers.slice(4, 8)), c: colour, d: vec(...numbers.slice(8, 12)) };
  };
}

export interface Recipe {
  readonly params: readonly EffectParam[];
  readonly body: string;
  readonly moves?: boolean;
  readonly pack?: (values: CheckedValues) => Packed;
  readonly rounded?: readonly string[];
  readonly reach?: (values: CheckedValues) => number;
  readonly data?: EffectData;
}

export function effect(key: string, name: string, category: EffectCategory, record: Recipe): EffectDefinition {
  return {
    key,
    name,
    category,
    params: record.params,
    pack: record.pack ?? packNumbers(record.params, record.rounded),
    body: record.body,
    moves: record.moves ?? false,
    ...(record.reach === undefined ? {} : { reach: record.reach }),
    ...(record.data === undefined ? {} : { data: record.data }),
  };
}

/** The index of a choice's value among its options (0 when absent). */
export function choiceIndex(param: EffectParam, value: number | string | undefined): number {
  return param.kind === 'choice' ? Math.max(0, param.options.findIndex((o) => o.value === value)) : 0;
}

/** Centre across and down, as most distortions have them. */
export const CENTRE = (): EffectParam[] => [
  { kind: 'number', key: 'x', name: 'Centre across', min: 0, max: 1, step: 0.01, default: 0.5, unit: '%' },
  { kind: 'number', key: 'y', name: 'Centre down', min: 0, max: 1, step: 0.01, default: 0.5, unit: '%' },
];

/** Luma and a Sobel edge measure at a distance of `o` (texture units). */
export const SOBEL = `float lumaAt(vec2 at) {
  return lumaOf(straight(picture(at)).rgb);
}
float sobelAt(vec2 uv, vec2 o) {
  float tl = lumaAt(uv + vec2(-o.x, -o.y));
  float tm = lumaAt(uv + vec2(0.0, -o.y));
  float tr = lumaAt(uv + vec2(o.x, -o.y));
  float ml = lumaAt(uv + vec2(-o.x, 0.0));
  float mr = lumaAt(uv + vec2(o.x, 0.0));
  float bl = lumaAt(uv + vec2(-o.x, o.y));
  float bm = lumaAt(uv + vec2(0.0, o.y));
  float br = lumaAt(uv + vec2(o.x, o.y));
  float gx = tr + 2.0 * mr + br - tl - 2.0 * ml - bl;
  float gy = bl + 2.0 * bm + br - tl - 2.0 * tm - tr;
  return length(vec2(gx, gy));
}
`;

/** Hue of a straight colour in turns (0 to 1); 0 for a grey. */
export const HUE = `float hueOf(vec3 rgb) {
  float hi = max(max(rgb.r, rgb.g), rgb.b);
  float lo = min(min(rgb.r, rgb.g), rgb.b);
  float d = hi - lo;
  if (d < 0.00001) {
    return 0.0;
  }
  float h = 0.0;
  if (hi == rgb.r) {
    h = (rgb.g - rgb.b) / d;
  } else if (hi == rgb.g) {
    h = (rgb.b - rgb.r) / d + 2.0;
  } else {
    h = (rgb.r - rgb.g) / d + 4.0;
  }
  return fract(h / 6.0 + 1.0);
}
`;

/** A golden-angle disc tap i of n at radius r, in texture units for the layer's aspect. */
export const DISC = `vec2 discTap(int i, int n, float r, float aspect) {
  float k = float(i);
  float rr = sqrt((k + 0.5) / float(n)) * r;
  float turn = k * 2.39996;
  return vec2(cos(turn) * rr / aspect, sin(turn) * rr);
}
`;

/** Where a point lies from the centre of its cell of a hexagonal lattice (rows √3 apart). */
export const HEX = `vec2 wrapped(vec2 v, vec2 m) {
  return v - m * floor(v / m);
}
vec2 hexOffset(vec2 p) {
  vec2 lattice = vec2(1.0, 1.7320508);
  vec2 halfCell = lattice * 0.5;
  vec2 one = wrapped(p, lattice) - halfCell;
  vec2 two = wrapped(p - halfCell, lattice) - halfCell;
  if (dot(two, two) < dot(one, one)) {
    return two;
  }
  return one;
}
`;

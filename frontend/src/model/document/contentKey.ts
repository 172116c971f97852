// Content keys: a canonical JSON text of a value and its 64-bit FNV-1a hash, naming generated
// pictures by what they show.

import { sortedJson } from './jsonText';

/** JSON without blanks, keys in UTF-16 code-unit order; equal values give equal texts. */
export function canonicalJson(value: unknown): string {
  return sortedJson(value, null);
}

/**
 * FNV-1a 64 over the UTF-16 code units of the text (a unit above 255 is used whole). The hash is
 * kept as four 16-bit limbs, low first; the prime is 2^40 + 0x1b3.
 */
export function fnv1a64(text: string): string {
  let h0 = 0x2325;
  let h1 = 0x8422;
  let h2 = 0x9ce4;
  let h3 = 0xcbf2;
  for (let i = 0; i < text.length; i += 1) {
    h0 ^= text.charCodeAt(i);
    const t0 = h0 * 0x1b3;
    let t1 = h1 * 0x1b3;
    let t2 = h2 * 0x1b3 + h0 * 256;
    let t3 = h3 * 0x1b3 + h1 * 256;
    t1 += t0 >>> 16;
    h0 = t0 & 0xffff;
    t2 += t1 >>> 16;
    h1 = t1 & 0xffff;
    t3 += t2 >>> 16;
    h2 = t2 & 0xffff;
    h3 = t3 & 0xffff;
  }
  return [h3, h2, h1, h0].map((limb) => limb.toString(16).padStart(4, '0')).join('');
}

export interface SceneLike {
  readonly studio: unknown;
  readonly payload: unknown;
}

/** The cache key of a generator clip's scene: "fnv1a64:" and 16 lower-case hexadecimal digits. */
export function cacheKeyOf(scene: SceneLike): string {
  return 'fnv1a64:' + fnv1a64(canonicalJson({ studio: scene.studio, payload: scene.payload }));
}

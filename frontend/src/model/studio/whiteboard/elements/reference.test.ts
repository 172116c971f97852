import { describe, expect, it } from 'vitest';
import fixture from '../fixtures/elements.json';
import { Pcg64Random } from '../random';
import { jitter, type Pt, taperWeights } from './strokes';
import { blurInScript, gaussianBlur7, skipTexture, textureAlpha } from './texture';

describe('element routines against NumPy, OpenCV and Pillow', () => {
  it.each(fixture.taper.map((c) => [c.n, c] as const))('taper weights of %d points', (_n, c) => {
    expect(Array.from(taperWeights(c.n))).toEqual(c.weights);
  });

  it.each(fixture.jitter.map((c) => [c.points.length, c.amplitude, c] as const))('jitter of %d points at amplitude %d draws and smooths as NumPy', (_n, _a, c) => {
    const rng = Pcg64Random.seeded(c.seed);
    const got = jitter(c.points as unknown as Pt[], c.amplitude, rng);
    got.forEach((p, i) => {
      expect(p[0]).toBeCloseTo(c.out[i][0], 10);
      expect(p[1]).toBeCloseTo(c.out[i][1], 10);
    });
    expect(got[0]).toEqual(c.points[0]);
    expect(got[got.length - 1]).toEqual(c.points[c.points.length - 1]);
    expect(rng.save()).toEqual(c.after);
  });

  it.each(fixture.blur.map((c) => [c.w, c.h, c] as const))('grain blur of a %d × %d field', (_w, _h, c) => {
    const rng = Pcg64Random.seeded(c.seed);
    const src = Float32Array.from({ length: c.w * c.h }, () => rng.randomFloat32());
    const got = gaussianBlur7(src, c.w, c.h);
    got.forEach((v, i) => expect(Math.abs(v - c.out[i])).toBeLessThan(2e-7));
  });

  it.each([[1, 1], [1, 9], [9, 1], [3, 2], [7, 7], [64, 33], [301, 8]])('the kernel blurs a %d × %d field exactly as the script does', (w, h) => {
    const rng = Pcg64Random.seeded(w * 1000 + h);
    const src = Float32Array.from({ length: w * h }, () => rng.randomFloat32());
    const script = blurInScript(src, w, h);
    expect(gaussianBlur7(src, w, h)).toEqual(script.out);
    expect([Math.min(...script.out), Math.max(...script.out)]).toEqual([script.lo, script.hi]);
  });

  it.each(fixture.texture.map((c) => [c.w, c.h, c.texture, c.grain, c] as const))('ink texture of a %d × %d alpha (texture %d, grain %d)', (_w, _h, _t, _g, c) => {
    const rng = Pcg64Random.seeded(c.seed);
    const alpha = Uint8Array.from({ length: c.w * c.h }, () => Math.trunc(rng.random() * 256));
    expect(Array.from(alpha).map((v, i) => (i % c.w < Math.trunc(c.w / 4) ? 255 : v))).toEqual(c.alpha.map((v, i) => (i % c.w < Math.trunc(c.w / 4) ? 255 : v)));
    alpha.set(c.alpha);
    const skipped = rng.clone();
    const spec = { texture: c.texture, grain: c.grain, cell: c.cell, floor: c.floor };
    textureAlpha(alpha, c.w, c.h, spec, rng);
    expect(Array.from(alpha)).toEqual(c.out);
    expect(rng.save()).toEqual(c.after);
    skipTexture(c.w, c.h, spec, skipped);
    expect(skipped.save()).toEqual(c.after);
  });
});

import { describe, expect, it } from 'vitest';
import { Pcg64Random, seedSequenceWords } from './random';
import fixture from './fixtures/random.json';

interface Case {
  seed: number;
  words: number[];
  state: string;
  inc: string;
  u64: string[];
  doubles: number[];
  u32: number[];
  floats: number[];
  normals: number[];
  uniform: number;
  normal: number;
  saved: { state: string; inc: string; spare: number | null };
}

const cases = fixture.cases as Case[];

describe('seeded generator against NumPy default_rng', () => {
  it.each(cases.map((c) => [c.seed, c] as const))('seed %d: seed words, state and every kind of draw', (_seed, c) => {
    expect(Array.from(seedSequenceWords(c.seed, 8))).toEqual(c.words);
    const rng = Pcg64Random.seeded(c.seed);
    expect(rng.save()).toEqual({ state: c.state, inc: c.inc, spare: null });
    expect(c.u64.map(() => rng.nextUint64().toString())).toEqual(c.u64);
    expect(c.doubles.map(() => rng.random())).toEqual(c.doubles);
    expect(c.u32.map(() => rng.nextUint32())).toEqual(c.u32);
    expect(c.floats.map(() => rng.randomFloat32())).toEqual(c.floats);
    expect(c.normals.map(() => rng.standardNormal())).toEqual(c.normals);
    expect(rng.uniform(-3.5, 8.0)).toBe(c.uniform);
    expect(rng.normal(2.5, 0.75)).toBe(c.normal);
    expect(rng.save()).toEqual(c.saved);
  });

  it('a long run of normals through the ziggurat tail matches', () => {
    const rng = Pcg64Random.seeded(fixture.long.seed);
    const got = fixture.long.normals.map(() => rng.standardNormal());
    expect(got.filter((x) => Math.abs(x) > 3.654152885361009).length).toBeGreaterThan(0);
    expect(got).toEqual(fixture.long.normals);
  });
});

describe('saving and restoring', () => {
  it('a restored generator continues the stream, kept half included', () => {
    const a = Pcg64Random.seeded(99);
    a.nextUint32();
    const b = Pcg64Random.restore(a.save());
    expect(b.save().spare).not.toBeNull();
    const next = (r: Pcg64Random) => [r.nextUint32(), r.nextUint32(), r.random(), r.standardNormal()];
    expect(next(b)).toEqual(next(a));
  });

  it.each([
    [{ state: '01', inc: '3', spare: null }, "a generator's state and increment are decimal integers"],
    [{ state: '1', inc: '-3', spare: null }, "a generator's state and increment are decimal integers"],
    [{ state: '1', inc: 3, spare: null }, "a generator's state and increment are decimal integers"],
    [{ state: '1', inc: '4', spare: null }, "a generator's state is under 2^128 and its increment odd"],
    [{ state: (1n << 128n).toString(), inc: '3', spare: null }, "a generator's state is under 2^128 and its increment odd"],
    [{ state: '1', inc: '3', spare: 4294967296 }, "a generator's kept half is a 32-bit word or nothing"],
    [{ state: '1', inc: '3', spare: 1.5 }, "a generator's kept half is a 32-bit word or nothing"],
  ])('refuses %j', (saved, message) => {
    expect(() => Pcg64Random.restore(saved as never)).toThrow(message);
  });

  it.each([-1, 1.5, 2 ** 53, Number.NaN, '7'])('refuses the seed %s', (seed) => {
    expect(() => Pcg64Random.seeded(seed as never)).toThrow(`a seed is a whole number from 0 to 2^53 - 1, not ${String(seed)}`);
  });
});

describe('cloning', () => {
  it.each([0, 1, 3, 4, 5, 13, 600])('a clone after %d draws follows the same stream on its own', (draws) => {
    const a = Pcg64Random.seeded(2024);
    for (let i = 0; i < draws; i++) a.random();
    a.nextUint32();
    const b = a.clone();
    expect(b.save()).toEqual(a.save());
    const run = (r: Pcg64Random) => Array.from({ length: 1100 }, (_, i) => (i % 3 === 0 ? r.nextUint32() : r.standardNormal()));
    const fromA = run(a);
    expect(run(b)).toEqual(fromA);
    expect(Pcg64Random.restore(a.save()).random()).toBe(b.random());
  });
});

describe('skipping', () => {
  // Draws before the skip place it fresh, with a kept half, inside a block and across block ends.
  it.each([
    [0, 0], [0, 1], [1, 1], [1, 2], [3, 5], [5, 4], [13, 2048], [600, 1], [600, 4097], [40, 250001],
  ])('after %d draws, skipping %d 32-bit draws equals making them', (before, n) => {
    const a = Pcg64Random.seeded(31);
    for (let i = 0; i < before; i++) {
      if (i % 2 === 0) a.nextUint32();
      else a.random();
    }
    const b = a.clone();
    for (let i = 0; i < n; i++) a.nextUint32();
    b.skipUint32(n);
    expect(b.save()).toEqual(a.save());
    const next = (r: Pcg64Random) => Array.from({ length: 2100 }, (_, i) => (i % 3 === 0 ? r.nextUint32() : r.random()));
    expect(next(b)).toEqual(next(a));
  });
});

describe('filling', () => {
  it.each([
    [0, 0], [0, 1], [1, 1], [1, 2], [3, 7], [2, 4096], [13, 5001],
  ])('after %d draws, %d single-precision values filled equal those drawn one by one', (before, n) => {
    const a = Pcg64Random.seeded(77);
    for (let i = 0; i < before; i++) a.nextUint32();
    const b = a.clone();
    const one = Float32Array.from({ length: n }, () => a.randomFloat32());
    const filled = new Float32Array(n);
    b.fillFloat32(filled);
    expect(filled).toEqual(one);
    expect(b.save()).toEqual(a.save());
    expect(b.random()).toBe(a.random());
  });
});

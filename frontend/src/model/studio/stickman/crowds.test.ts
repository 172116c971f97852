import { describe, expect, it } from 'vitest';
import { crowdHash, layCrowd } from './crowds';
import type { Crowd } from './scene';

const frame = { width: 1920, height: 1080, floor: 0.98, figureScale: 1, has: (a: string) => ['idle', 'wave', 'walk', 'cheer'].includes(a), bands: [] as [number, number][] };
const crowd = (fields: Partial<Crowd>): Crowd => ({ x: 0.5, y: 0.9, width: 0.6, count: 8, scale: 0.2, facing: 'right', action: 'cheer', ...fields });
const front = (figures: ReturnType<typeof layCrowd>) => figures.filter((f) => f.nearness === 1);

describe('crowds', () => {
  it('puts up to five in one rank and more in two, the front taking the larger half, the back higher and smaller', () => {
    expect(layCrowd(crowd({ count: 5 }), 0, frame).map((f) => f.nearness)).toEqual([1, 1, 1, 1, 1]);
    const two = layCrowd(crowd({ count: 7 }), 0, frame);
    expect(front(two).length).toBe(4);
    const back = two.find((f) => f.nearness === 0)!;
    expect(back.scale).toBeCloseTo(0.2 * 0.68, 12);
    expect(back.feet).toBeCloseTo(front(two)[0].feet - 0.3 * 0.2, 12);
  });

  it('widens, then shrinks, then drops figures until a crowd of 20 fits a width of 0.2', () => {
    const figures = layCrowd(crowd({ count: 20, width: 0.2 }), 0, frame);
    const xs = front(figures).map((f) => f.x);
    const spacing = (0.98 * figures[0].scale * 1080) / 1920;
    expect(figures[0].scale).toBe(0.13);
    expect(front(figures).length).toBe(Math.floor((0.2 * 1.04) / spacing) + 1);
    expect((xs.length - 1) * spacing).toBeLessThanOrEqual(0.2 * 1.04 + 1e-9);
  });

  it('takes gesture, expression, facing and clip from the figure hash, the same every time', () => {
    const M = 2n ** 32n;
    const reference = (i: bigint, c: bigint) => {
      let h = ((i + 1n) * 2654435761n + c * 40503n) % M;
      h ^= h >> 15n;
      return Number((h * 2246822519n) % M);
    };
    for (const [i, c] of [[0, 0], [7, 1], [23, 1]]) expect(crowdHash(i, c)).toBe(reference(BigInt(i), BigInt(c)));
    const a = layCrowd(crowd({}), 1, frame);
    expect(layCrowd(crowd({}), 1, frame)).toEqual(a);
    expect(new Set(a.map((f) => f.action))).toEqual(new Set(['cheer', 'idle', 'wave', 'walk']));
    for (const f of a) expect(f.at).toBeGreaterThanOrEqual(0.25);
  });

  it('moves figures out of the bands where characters stand', () => {
    const figures = layCrowd(crowd({ count: 3, width: 0.3 }), 0, { ...frame, bands: [[0.4, 0.6]] });
    for (const f of figures) expect(f.x <= 0.4 || f.x >= 0.6).toBe(true);
  });
});

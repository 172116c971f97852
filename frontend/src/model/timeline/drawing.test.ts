import { describe, expect, it } from 'vitest';
import { newMediaClip } from '../document/project';
import { fadeGain, filmstripTiles, gainHeight, peakColumn, sourceSecondsAt, tileStep } from './drawing';

const clip = (fields: Partial<Parameters<typeof newMediaClip>[0]> = {}) =>
  newMediaClip({ id: 'c', start: 0, duration: 300, mediaId: 'm', ...fields });

describe('filmstrip tiles', () => {
  it.each([[0.05, 0], [0.1, 0.04], [1, 0.5], [3, 1], [10000, 3600]])('a tile of %d s steps by %d s', (seconds, step) => expect(tileStep(seconds)).toBe(step));

  it('source time follows speed and reversal; a freeze holds its frame', () => {
    expect(sourceSecondsAt(clip({ sourceIn: 30 }), 60, 30)).toBe(3);
    expect(sourceSecondsAt(clip({ speed: 2 }), 60, 30)).toBe(4);
    expect(sourceSecondsAt(clip({ reversed: true }), 0, 30)).toBe(10);
    expect(sourceSecondsAt(clip({ freeze: true, sourceIn: 15 }), 200, 30)).toBe(0.5);
  });

  it('asks for quantised times of the tiles in view only, within the clip, and time 0 for pictures', () => {
    // 300 frames at zoom 1 with 80-pixel tiles: tiles of 80 frames (2.67 s), stepped to whole seconds.
    const tiles = filmstripTiles(clip(), false, 80, 1, 30, 0, 400);
    expect(tiles).toEqual([{ index: 0, ms: 1000 }, { index: 1, ms: 4000 }, { index: 2, ms: 7000 }, { index: 3, ms: 9000 }]);
    expect(filmstripTiles(clip(), false, 80, 1, 30, 170, 230).map((t) => t.index)).toEqual([2]);
    expect(filmstripTiles(clip(), true, 80, 1, 30, 0, 400).map((t) => t.ms)).toEqual([0, 0, 0, 0]);
  });
});

describe('waveform and volume', () => {
  // Two windows a second: (−0.5, 0.5) then (−1, 1).
  const data = new Uint8Array([Math.round(-0.5 * 127) + 128, Math.round(0.5 * 127) + 128, 1, 255]);

  it('a column takes the lowest and highest value of its windows, scaled by the gain and clamped', () => {
    expect(peakColumn(data, 2, 0, 0.2, 1).map((v) => +v.toFixed(2))).toEqual([-0.5, 0.5]);
    expect(peakColumn(data, 2, 0, 1, 1)).toEqual([-1, 1]);
    expect(peakColumn(data, 2, 0, 1, 2)).toEqual([-1, 1]);
    expect(peakColumn(data, 2, 5, 6, 1)).toEqual([0, 0]);
  });

  it.each([[0, 0], [1, 0.8], [10 ** (12 / 20), 1], [10 ** (-48 / 20), 0], [100, 1]])('gain %d sits at height %d', (gain, height) =>
    expect(gainHeight(gain)).toBeCloseTo(height, 6));

  it('fades scale the gain at the ends', () => {
    const faded = clip({ duration: 100, transitionIn: { type: 'fade', duration: 10, params: {} }, transitionOut: { type: 'fade', duration: 20, params: {} } });
    expect([fadeGain(faded, 5), fadeGain(faded, 50), fadeGain(faded, 90)]).toEqual([0.5, 1, 0.5]);
  });
});

import { describe, expect, it } from 'vitest';
import { OnsetDetector, fundamental, lumaOf, lumaSsim, meanLuma, rgbaOfPlanes, risingEdges } from './analysis';

const sine = (hz: number, rate: number, seconds: number) =>
  Float32Array.from({ length: Math.round(rate * seconds) }, (_, i) => Math.sin((2 * Math.PI * hz * i) / rate));

// Silence with a short click at each time.
function clicks(rate: number, seconds: number, at: number[]): Float32Array {
  const x = new Float32Array(Math.round(rate * seconds));
  for (const t of at) for (let i = 0; i < 48; i += 1) x[Math.round(t * rate) + i] = 0.8;
  return x;
}

describe('fundamental', () => {
  it.each([[440, 48000], [110, 44100], [1000, 48000]])('finds %i Hz at %i Hz', (hz, rate) => {
    expect(fundamental(sine(hz, rate, 0.5), rate)).toBeCloseTo(hz, 0);
  });
  it('is NaN for a window too short to analyse', () => {
    expect(fundamental(sine(440, 48000, 0.01), 48000)).toBeNaN();
  });
});

describe('OnsetDetector', () => {
  it.each([
    [[0.5, 0.6], [0.5]],
    [[0.5, 0.8], [0.5, 0.8]],
  ])('clicks at %j are onsets at %j', (at, onsets) => {
    const detector = new OnsetDetector(48000);
    const x = clicks(48000, 2, at);
    // Pushed in blocks, as decoded buffers come.
    for (let start = 0; start < x.length; start += 1024) detector.push(x.subarray(start, start + 1024), start / 48000);
    expect(detector.onsets.map((t) => Math.round(t * 1000) / 1000)).toEqual(onsets);
  });
  it('the first loud sample of a file is always an onset', () => {
    const detector = new OnsetDetector(100);
    detector.push(Float32Array.from([0.5, 0, 0.5]), 2);
    expect(detector.onsets).toEqual([2]);
  });
});

describe('brightness', () => {
  it('meanLuma weighs red, green and blue by BT.709', () => {
    expect(meanLuma(Uint8Array.from([255, 0, 0, 255, 0, 255, 0, 255]))).toBeCloseTo((0.2126 * 255 + 0.7152 * 255) / 2);
    expect(meanLuma(new Uint8Array(3))).toBe(0);
  });
  it('risingEdges gives the times the value climbs to the threshold', () => {
    const values = [200, 10, 130, 140, 20, 128, 0].map((value, time) => ({ time, value }));
    expect(risingEdges(values, 128)).toEqual([0, 2, 5]);
  });
});

describe('luma and similarity', () => {
  const noise = (n: number, seed: number) => {
    let state = seed;
    return Uint8Array.from({ length: n }, () => (state = (state * 1103515245 + 12345) >>> 0) >>> 24);
  };
  it('SSIM is 1 for a picture with itself and for pictures without a whole 8×8 block', () => {
    const a = noise(64 * 48, 1);
    expect(lumaSsim(a, a, 64, 48)).toBeCloseTo(1, 10);
    expect(lumaSsim(noise(49, 1), noise(49, 2), 7, 7)).toBe(1);
  });
  it('SSIM falls for different pictures', () => {
    expect(lumaSsim(noise(64 * 48, 1), noise(64 * 48, 5), 64, 48)).toBeLessThan(0.5);
  });
  it('SSIM refuses pictures of another size', () => {
    expect(() => lumaSsim(new Uint8Array(10), new Uint8Array(64), 8, 8)).toThrow('the pictures are not the size given');
  });
  it('lumaOf keeps full range or maps to limited range by the matrix', () => {
    const white = Uint8Array.from([255, 255, 255, 255, 0, 0, 0, 255]);
    expect([...lumaOf(white, { matrix: 'bt709', fullRange: true })]).toEqual([255, 0]);
    expect([...lumaOf(white, { matrix: 'smpte170m', fullRange: false })]).toEqual([235, 16]);
    expect(() => lumaOf(white, { matrix: null })).toThrow("the frame's matrix is not given, so its luma cannot be worked out");
  });
});

describe('rgbaOfPlanes', () => {
  // A 2×2 limited-range BT.709 frame of one colour.
  const i420 = (Y: number, U: number, V: number) => ({
    format: 'I420', width: 2, height: 2, pixels: Uint8Array.from([Y, Y, Y, Y, U, V]),
    layout: [{ offset: 0, stride: 2 }, { offset: 4, stride: 1 }, { offset: 5, stride: 1 }], colorSpace: { matrix: 'bt709', fullRange: false },
  });
  it.each([
    ['white', 235, 128, 128, [255, 255, 255]],
    ['black', 16, 128, 128, [0, 0, 0]],
    ['red', 63, 102, 240, [255, 0, 0]],
  ])('%s', (_, Y, U, V, rgb) => {
    const out = rgbaOfPlanes(i420(Y, U, V))!;
    for (let p = 0; p < 4; p += 1) {
      for (let c = 0; c < 3; c += 1) expect(Math.abs(out[p * 4 + c] - rgb[c])).toBeLessThanOrEqual(2);
      expect(out[p * 4 + 3]).toBe(255);
    }
  });
  it('reads NV12 the same as I420', () => {
    const nv12 = { ...i420(63, 102, 240), format: 'NV12', layout: [{ offset: 0, stride: 2 }, { offset: 4, stride: 2 }] };
    expect(rgbaOfPlanes(nv12)).toEqual(rgbaOfPlanes(i420(63, 102, 240)));
  });
  it('gives null for other formats and refuses frames it cannot read', () => {
    expect(rgbaOfPlanes({ ...i420(16, 128, 128), format: 'RGBA' })).toBeNull();
    expect(() => rgbaOfPlanes({ ...i420(16, 128, 128), layout: [{ offset: 0, stride: 2 }] })).toThrow('the frame has too few planes');
    expect(() => rgbaOfPlanes({ ...i420(16, 128, 128), colorSpace: { matrix: 'rgb' } }))
      .toThrow("the frame's matrix is rgb, so its colours cannot be worked out");
  });
});

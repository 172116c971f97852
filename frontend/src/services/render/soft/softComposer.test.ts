import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { describe, expect, test } from 'vitest';
import { IDENTITY_TRANSFORM, type RenderLayer, type Transform } from '../../../model/plan/renderPlan';
import { softPlan } from '../../../model/render/softPlan';
import { SoftComposer, premultiply, type SoftPixels } from './softComposer';

const W = 32;
const H = 16;
const base = { trackId: 't', local: 0, time: 0, effects: [], mask: null, blend: 'normal', wipe: null, transition: null, mix: null } as const;
const media = (clipId: string, transform: Partial<Transform> = {}) =>
  ({ ...base, clipId, kind: 'media', mediaId: clipId, sourceFrame: 0, transform: { ...IDENTITY_TRANSFORM, ...transform } }) as RenderLayer;
const shape = (fill: string, transform: Partial<Transform> = {}) =>
  ({ ...base, clipId: 'shape', kind: 'shape', shape: 'rectangle', fill, transform: { ...IDENTITY_TRANSFORM, ...transform } }) as RenderLayer;

// BT.709 in full range, as players read the frames made here.
function toRgb(y: number, u: number, v: number): number[] {
  const [d, e] = [u - 128, v - 128];
  return [y + 1.5748 * e, y - 0.1873 * d - 0.4681 * e, y + 1.8556 * d].map((x) => Math.min(255, Math.max(0, x)));
}
const rgbAt = (frame: Uint8Array, x: number, y: number) => {
  const c = W * H + (y >> 1) * (W / 2) + (x >> 1);
  return toRgb(frame[y * W + x], frame[c], frame[c + (W * H) / 4]);
};

/** A W × H ramp of grey across, as limited-range I420. */
function ramp(): SoftPixels {
  const bytes = new Uint8Array((W * H * 3) / 2).fill(128);
  for (let y = 0; y < H; y += 1) for (let x = 0; x < W; x += 1) bytes[y * W + x] = 16 + Math.round((x / (W - 1)) * 219);
  return { kind: 'planes', width: W, height: H, matrix: 'bt709', fullRange: false, fill: (target) => target.set(bytes) };
}

async function compose(layers: RenderLayer[], pixels: Map<string, SoftPixels>, background = '#000000') {
  const shapes = new Map([...pixels].map(([id, p]) => [id, { width: p.width, height: p.height, rotation: 0 as const, flip: false, readable: true }]));
  const plan = softPlan(layers, shapes, { width: W, height: H }, { width: W, height: H, x: 0, y: 0, scaleX: 1, scaleY: 1 }, { kind: 'colour', colour: background });
  if (plan === null) throw new Error('the frame should compose on the processor');
  return (await SoftComposer.create()).composeBytes(plan, pixels, W, H);
}

const near = (actual: number[], expected: number[], tolerance: number) =>
  expect(actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance), `${actual.map(Math.round)} against ${expected}`).toBe(true);

describe('the frame kernel', () => {
  test('a video drawn pixel for pixel keeps its levels', async () => {
    const frame = await compose([media('v')], new Map([['v', ramp()]]));
    // Within 3: the device reads chroma 128 as 128 / 255, a little off the middle, and so do we.
    for (const x of [0, 7, 16, 31]) near(rgbAt(frame, x, 5), Array(3).fill((x / (W - 1)) * 255), 3);
  });

  test('a video drawn pixel for pixel has its chroma filtered between samples, as the device reads it', async () => {
    // Grey, then from the ninth chroma column on, bluer: a step in U between source columns 15 and 16.
    const bytes = new Uint8Array((W * H * 3) / 2).fill(128);
    bytes.fill(126, 0, W * H);
    for (let row = 0; row < H / 2; row += 1) bytes.fill(178, W * H + row * (W / 2) + 8, W * H + (row + 1) * (W / 2));
    const pixels = new Map<string, SoftPixels>([['v', { kind: 'planes', width: W, height: H, matrix: 'bt709', fullRange: false, fill: (target) => target.set(bytes) }]]);
    const frame = await compose([media('v')], pixels);
    // Chroma samples sit between each pair of luma samples: a pixel takes 3/4 of its own and 1/4 of the next
    // one on its side. The frame's chroma is the mean of each pair of pixels.
    const u = (x: number) => {
      const own = bytes[W * H + (x >> 1)];
      const next = bytes[W * H + Math.min(W / 2 - 1, Math.max(0, x & 1 ? (x >> 1) + 1 : (x >> 1) - 1))];
      return 0.75 * own + 0.25 * next;
    };
    const [grey, blue] = [((126 - 16) * 255) / 219, (1.8556 * 255) / 224];
    // Within 3 for rounding: reading the sample under each pixel is 13 off at columns 14 and 16.
    for (const x of [12, 14, 16, 18]) near([rgbAt(frame, x, 6)[2]], [grey + blue * ((u(x) + u(x + 1)) / 2 - 128)], 3);
  });

  test('a video at half size is filtered between its samples and leaves the background around it', async () => {
    const frame = await compose([media('v', { scaleX: 0.5, scaleY: 0.5 })], new Map([['v', ramp()]]), '#0000ff');
    near(rgbAt(frame, 2, 2), [0, 0, 255], 3);
    // Output column 8 + k sees source columns 2k and 2k + 1: their mean.
    for (const k of [0, 5, 15]) near(rgbAt(frame, 8 + k, 8), Array(3).fill(((2 * k + 0.5) / (W - 1)) * 255), 3);
  });

  test('a rectangle at 70 % and a still with alpha blend over what lies beneath', async () => {
    const rgba = new Uint8Array(W * H * 4);
    for (let i = 0; i < W * H; i += 1) rgba.set(i % W < W / 2 ? [255, 255, 255, 128] : [0, 0, 0, 0], i * 4);
    const pixels = new Map<string, SoftPixels>([['v', ramp()], ['still', { kind: 'rgba', width: W, height: H, bytes: premultiply(rgba) }]]);
    const frame = await compose([media('v'), { ...media('still'), clipId: 'still' }, shape('red', { scaleX: 0.5, x: 0.25, opacity: 0.7 })], pixels);
    const grey = (x: number) => (x / (W - 1)) * 255;
    // Left: half white over the ramp; right: the red rectangle at 70 % over the ramp.
    near(rgbAt(frame, 4, 8), Array(3).fill(255 * (128 / 255) + grey(4) * (127 / 255)), 3);
    const red = [0xe5, 0x48, 0x4d];
    near(rgbAt(frame, 26, 8), red.map((c) => 0.7 * c + 0.3 * grey(26)), 4);
  });

  test('a frame too wide or odd-sized is refused, not half-written', async () => {
    const composer = await SoftComposer.create();
    await expect(composer.composeBytes([], new Map(), 8194, 2)).rejects.toThrow('a 8194×2 frame cannot be composed on the processor');
    await expect(composer.composeBytes([], new Map(), 31, 16)).rejects.toThrow('cannot be composed');
  });
});

const hasClang = spawnSync('clang', ['--version']).status === 0;

test.skipIf(!hasClang)('the kernel module in the page is what its C source builds to', () => {
  const checked = spawnSync('scripts/build-wasm.sh', ['--check'], { cwd: fileURLToPath(new URL('../../../../', import.meta.url)), encoding: 'utf8' });
  expect(checked.stderr).toBe('');
  expect(checked.status).toBe(0);
}, 120_000);

// Ink runs: consecutive strokes of one element baked into one textured image with one pen path, so the
// player reveals them as it reveals letterings. The image is made when first drawn, from a copy of the
// generator taken here; the board's generator is moved past exactly the draws that image will take.
import { inkGrain, inkTexture, type Pen, type Rgb } from '../boardStyles';
import { drawLine, fillCircle } from '../image/draw';
import { blankImage, type ColourImage, roundHalfEven } from '../image/gray';
import { resize } from '../image/resize';
import { type Pcg64Random } from '../random';
import { type InkRun, type PenPath } from './drawables';
import { pointBounds, type Stroke } from './strokes';
import { skipTexture, type TextureSpec, textureAlpha } from './texture';

const PATH_STEP = 3;

const maxOf = (a: Float32Array): number => a.reduce((m, v) => (v > m ? v : m), 0);

/** The pen texture of ink runs: the pen's texture × 0.8 on 8-pixel cells, floor 0.74, and its grain. */
export const runTexture = (pen: Pen | string): TextureSpec => ({ texture: inkTexture(pen) * 0.8, grain: inkGrain(pen), cell: 8, floor: 0.74 });

/** Strokes as one ink run inside a panel, or nothing when its bounds are under 2 pixels either way. */
export function bakeRun(strokes: readonly Stroke[], panelW: number, panelH: number, pen: Pen | string, rng: Pcg64Random): InkRun | null {
  if (strokes.length === 0) return null;
  let widest = strokes[0];
  for (const s of strokes) if (s.width > widest.width) widest = s;
  const pad = Math.ceil((widest.width * maxOf(widest.weights)) / 2) + 4;
  const [x0, y0, x1, y1] = pointBounds(strokes);
  const left = Math.max(0, Math.floor(x0 - pad));
  const top = Math.max(0, Math.floor(y0 - pad));
  const right = Math.min(Math.trunc(panelW), Math.ceil(x1 + pad));
  const bottom = Math.min(Math.trunc(panelH), Math.ceil(y1 + pad));
  const width = right - left;
  const height = bottom - top;
  if (!(width >= 2 && height >= 2)) return null;
  const spec = runTexture(pen);
  const own = rng.clone();
  skipTexture(width, height, spec, rng);
  const color = strokes[0].color;
  let made: ColourImage | null = null;
  return {
    type: 'run', x: left, y: top, width, height, color, strokes, speed: strokes[0].speed,
    pen: runPath(strokes, left, top),
    image: () => (made ??= renderRun(strokes, left, top, width, height, color, spec, own)),
  };
}

/** The strokes joined, each resampled at most every 3 pixels; the jumps between strokes do not paint. */
export function runPath(strokes: readonly Stroke[], left: number, top: number): PenPath {
  const pts: number[] = [];
  const paint: number[] = [];
  const radii: number[] = [];
  for (const s of strokes) {
    const n = s.cumlen.length;
    if (n === 0) continue;
    const len = s.cumlen[n - 1];
    const r = (s.width * maxOf(s.weights)) / 2 + 1.6;
    const steps = Math.max(1, Math.ceil(len / PATH_STEP));
    let seg = 0;
    for (let k = 0; k <= steps; k++) {
      const at = n === 1 ? 0 : (len * k) / steps;
      while (seg < n - 2 && s.cumlen[seg + 1] < at) seg++;
      const a = s.cumlen[seg];
      const b = n === 1 ? a : s.cumlen[seg + 1];
      const t = b > a ? (at - a) / (b - a) : 0;
      const j = n === 1 ? 0 : seg + 1;
      const x = s.points[2 * seg] + (s.points[2 * j] - s.points[2 * seg]) * t - left;
      const y = s.points[2 * seg + 1] + (s.points[2 * j + 1] - s.points[2 * seg + 1]) * t - top;
      if (pts.length > 0) {
        // The segment into this point: a jump when it starts a new stroke.
        paint.push(k === 0 ? 0 : 1);
        radii.push(r);
      }
      pts.push(x, y);
    }
  }
  return { points: Float32Array.from(pts), paint: Uint8Array.from(paint), radii: Float32Array.from(radii), marks: [] };
}

/** Every stroke at twice the size (segments and round dots), reduced with Lanczos and textured. */
function renderRun(strokes: readonly Stroke[], left: number, top: number, w: number, h: number, color: Rgb, spec: TextureSpec, rng: Pcg64Random): ColourImage {
  const big = blankImage(2 * w, 2 * h);
  for (const s of strokes) {
    const n = s.weights.length;
    const at = (i: number): [number, number] => [2 * (s.points[2 * i] - left), 2 * (s.points[2 * i + 1] - top)];
    for (let i = 0; i < n; i++) {
      const d = Math.max(1, Math.round(2 * s.width * s.weights[i]));
      if (i + 1 < n) drawLine(big, at(i), at(i + 1), 255, d);
      fillCircle(big, at(i), roundHalfEven(d / 2), 255);
    }
  }
  const alpha = resize({ width: 2 * w, height: 2 * h, channels: 1, data: big.data }, w, h, 'lanczos').data;
  textureAlpha(alpha, w, h, spec, rng);
  return colourWithAlpha(color, alpha, w, h);
}

/** An RGBA image of one colour with the given alpha. */
export function colourWithAlpha(color: Rgb, alpha: Uint8Array, w: number, h: number): ColourImage {
  const data = new Uint8Array(w * h * 4);
  for (let i = 0; i < w * h; i++) {
    data[4 * i] = color[0];
    data[4 * i + 1] = color[1];
    data[4 * i + 2] = color[2];
    data[4 * i + 3] = alpha[i];
  }
  return { width: w, height: h, channels: 4, data };
}

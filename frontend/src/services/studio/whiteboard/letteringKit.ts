// The whiteboard's lettering kit on the webview's canvas: which families the page has loaded, text
// widths, cap and x heights, and lines drawn white on black into a one-channel mask.
import { LITTLE_ENDIAN } from '../../../model/studio/whiteboard/image/gray';
import { type LetteringKit, NO_CANVAS } from '../../../model/studio/whiteboard/elements';
import { fontFamilyList } from '../../../model/studio/whiteboard/elements/scripts';

type Context = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;

function makeContext(width: number, height: number): Context {
  let ctx: Context | null = null;
  try {
    if (typeof OffscreenCanvas !== 'undefined') ctx = new OffscreenCanvas(width, height).getContext('2d', { willReadFrequently: true });
    else if (typeof document !== 'undefined') {
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      ctx = canvas.getContext('2d', { willReadFrequently: true });
    }
  } catch {
    ctx = null;
  }
  if (!ctx) throw new Error(NO_CANVAS);
  return ctx;
}

const GENERIC = new Set(['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'system-ui']);

/** Whether some face of the family is loaded in the page's font set. */
function loaded(fonts: FontFaceSet | undefined, family: string): boolean {
  if (GENERIC.has(family)) return true;
  if (!fonts) return false;
  for (const face of fonts) {
    if (face.status === 'loaded' && face.family.replace(/^["']|["']$/g, '') === family) return true;
  }
  return false;
}

/** A kit drawing with the page's fonts; each call that needs a canvas makes or reuses its own. */
export function canvasLetteringKit(fonts: FontFaceSet | undefined = typeof document !== 'undefined' ? document.fonts : undefined): LetteringKit {
  let measurer: Context | null = null;
  let painter: Context | null = null;
  const heights = new Map<string, { cap: number; x: number }>();
  const seen = new Set<string>();
  const measuring = (): Context => (measurer ??= makeContext(1, 1));
  return {
    has(family) {
      // A face once loaded stays in the set: only the families not seen loaded are looked for again.
      if (seen.has(family)) return true;
      const found = loaded(fonts, family);
      if (found) seen.add(family);
      return found;
    },
    measure(font, text) {
      const ctx = measuring();
      ctx.font = font;
      return ctx.measureText(text).width;
    },
    heights(family) {
      let h = heights.get(family);
      if (!h) {
        const ctx = measuring();
        ctx.font = `100px ${fontFamilyList([family])}`;
        h = { cap: ctx.measureText('H').actualBoundingBoxAscent, x: ctx.measureText('x').actualBoundingBoxAscent };
        heights.set(family, h);
      }
      return h;
    },
    draw(font, lines, origins, [w, h], rtl) {
      if (!painter || painter.canvas.width < w || painter.canvas.height < h) painter = makeContext(Math.max(w, painter?.canvas.width ?? 0), Math.max(h, painter?.canvas.height ?? 0));
      const ctx = painter;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.font = font;
      ctx.direction = rtl ? 'rtl' : 'ltr';
      ctx.textAlign = 'left';
      ctx.textBaseline = 'alphabetic';
      // Only the lines' ink boxes, with a margin, are cleared, drawn and read; ink reaching the margin's
      // edge means the boxes were short, and the whole mask is drawn again.
      const metrics = lines.map((line) => ctx.measureText(line));
      let box: Box = [w, h, 0, 0];
      metrics.forEach((m, i) => {
        const [ox, oy] = origins[i];
        const base = oy + m.fontBoundingBoxAscent;
        box = [
          Math.min(box[0], Math.floor(ox - m.actualBoundingBoxLeft) - INK_MARGIN),
          Math.min(box[1], Math.floor(base - m.actualBoundingBoxAscent) - INK_MARGIN),
          Math.max(box[2], Math.ceil(ox + m.actualBoundingBoxRight) + INK_MARGIN),
          Math.max(box[3], Math.ceil(base + m.actualBoundingBoxDescent) + INK_MARGIN),
        ];
      });
      const clipped: Box = [Math.max(0, box[0]), Math.max(0, box[1]), Math.min(w, box[2]), Math.min(h, box[3])];
      const out = new Uint8Array(w * h);
      if (clipped[2] > clipped[0] && clipped[3] > clipped[1] && paint(ctx, lines, origins, metrics, out, w, h, clipped)) return out;
      paint(ctx, lines, origins, metrics, out, w, h, [0, 0, w, h]);
      return out;
    },
  };
}

type Box = [number, number, number, number];

const INK_MARGIN = 3;


/**
 * The lines drawn white on black inside `box` of a w × h mask and copied into `out`; false when ink
 * touches an edge of the box that is not the mask's own, so that the box may have cut some off.
 */
function paint(ctx: Context, lines: readonly string[], origins: readonly (readonly [number, number])[], metrics: readonly TextMetrics[], out: Uint8Array, w: number, h: number, box: Box): boolean {
  const [x0, y0, x1, y1] = box;
  const bw = x1 - x0;
  const bh = y1 - y0;
  ctx.fillStyle = '#000';
  ctx.fillRect(x0, y0, bw, bh);
  ctx.fillStyle = '#fff';
  lines.forEach((line, i) => ctx.fillText(line, origins[i][0], origins[i][1] + metrics[i].fontBoundingBoxAscent));
  const rgba = ctx.getImageData(x0, y0, bw, bh).data;
  // The red byte of each pixel, read a pixel at a time; the byte order decides where it sits.
  const pixels = new Uint32Array(rgba.buffer, rgba.byteOffset, bw * bh);
  const shift = LITTLE_ENDIAN ? 0 : 24;
  for (let y = 0; y < bh; y++) {
    const row = (y0 + y) * w + x0;
    for (let x = 0, i = y * bw; x < bw; x++, i++) out[row + x] = (pixels[i] >>> shift) & 0xff;
  }
  const whole = x0 === 0 && y0 === 0 && x1 === w && y1 === h;
  if (whole) return true;
  for (let y = 0; y < bh; y++) {
    const row = (y0 + y) * w + x0;
    if ((x0 > 0 && out[row] !== 0) || (x1 < w && out[row + bw - 1] !== 0)) return false;
  }
  for (let x = 0; x < bw; x++) {
    if ((y0 > 0 && out[y0 * w + x0 + x] !== 0) || (y1 < h && out[(y1 - 1) * w + x0 + x] !== 0)) return false;
  }
  return true;
}

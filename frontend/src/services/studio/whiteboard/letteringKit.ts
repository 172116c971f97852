// The whiteboard's lettering kit on the webview's canvas: which families the page has loaded, text
// widths, cap and x heights, and lines drawn white on black into a one-channel mask.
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
  const measuring = (): Context => (measurer ??= makeContext(1, 1));
  return {
    has: (family) => loaded(fonts, family),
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
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, w, h);
      ctx.font = font;
      ctx.direction = rtl ? 'rtl' : 'ltr';
      ctx.textAlign = 'left';
      ctx.textBaseline = 'alphabetic';
      ctx.fillStyle = '#fff';
      lines.forEach((line, i) => {
        const ascent = ctx.measureText(line).fontBoundingBoxAscent;
        ctx.fillText(line, origins[i][0], origins[i][1] + ascent);
      });
      const rgba = ctx.getImageData(0, 0, w, h).data;
      const out = new Uint8Array(w * h);
      for (let i = 0; i < out.length; i++) out[i] = rgba[4 * i];
      return out;
    },
  };
}

// The whiteboard's lettering kit on the page's 2D canvas: which families are loaded, text widths, cap and
// x heights, and text drawn white on black into a one-channel mask.
import { fontFamilyList, NO_CANVAS, type LetteringKit } from '../../../model/studio/whiteboard/elements';

type AnyCanvas = OffscreenCanvas | HTMLCanvasElement;
type AnyContext = OffscreenCanvasRenderingContext2D | CanvasRenderingContext2D;

/** Whether a family has a face in the document's font set that has loaded. */
function familyLoaded(family: string): boolean {
  const set = typeof document !== 'undefined' ? document.fonts : (globalThis as { fonts?: FontFaceSet }).fonts;
  if (set === undefined) return false;
  for (const face of set) {
    if (face.status === 'loaded' && face.family.replace(/^["']|["']$/g, '') === family) return true;
  }
  return false;
}

export function canvasLetteringKit(makeCanvas: (width: number, height: number) => AnyCanvas): LetteringKit {
  let measuring: AnyContext | null = null;
  const context = (canvas: AnyCanvas): AnyContext => {
    const g = canvas.getContext('2d', { willReadFrequently: true }) as AnyContext | null;
    if (g === null) throw new Error(NO_CANVAS);
    return g;
  };
  const measurer = (): AnyContext => (measuring ??= context(makeCanvas(1, 1)));
  const heights = new Map<string, { cap: number; x: number }>();
  return {
    has: familyLoaded,
    measure(font, text) {
      const g = measurer();
      g.font = font;
      return g.measureText(text).width;
    },
    heights(family) {
      let h = heights.get(family);
      if (h === undefined) {
        const g = measurer();
        g.font = `100px ${fontFamilyList([family])}`;
        h = { cap: g.measureText('H').actualBoundingBoxAscent, x: g.measureText('x').actualBoundingBoxAscent };
        heights.set(family, h);
      }
      return h;
    },
    draw(font, lines, origins, [w, h], rtl) {
      const out = new Uint8Array(w * h);
      if (w <= 0 || h <= 0) return out;
      const canvas = makeCanvas(w, h);
      const g = context(canvas);
      g.fillStyle = '#000';
      g.fillRect(0, 0, w, h);
      g.fillStyle = '#fff';
      g.font = font;
      g.textBaseline = 'alphabetic';
      g.direction = rtl ? 'rtl' : 'ltr';
      g.textAlign = 'left';
      lines.forEach((line, i) => g.fillText(line, origins[i][0], origins[i][1]));
      const pixels = g.getImageData(0, 0, w, h).data;
      for (let i = 0; i < w * h; i++) out[i] = pixels[4 * i];
      canvas.width = 1;
      canvas.height = 1;
      return out;
    },
  };
}

// Automation of the caption style gallery: "duriraCaptionMeasurer" on the gallery element draws
// style samples off screen, after their fonts are loaded, and answers their pixels. Nothing in the
// editor calls it.
import type { CaptionStyle } from '../../model/document/project';
import { drawSample, samplePlan } from '../../services/render/captionSample';
import { loadSampleFonts, sharedCanvases } from './StyleSampleCard';

interface Styled {
  readonly style: string;
  readonly overrides?: Partial<CaptionStyle>;
}

async function sampleCanvas(style: string, overrides: Partial<CaptionStyle>, moment: number, width: number, height: number) {
  await loadSampleFonts(style, overrides);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const g = canvas.getContext('2d', { willReadFrequently: true })!;
  drawSample(g, samplePlan(style, overrides), moment, sharedCanvases()!);
  return { canvas, g };
}

const base64 = (bytes: Uint8ClampedArray) => {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
};

export function installCaptionMeasurer(element: HTMLElement): () => void {
  const measurer = {
    async measure(styles: readonly Styled[], moments: readonly number[], width: number, height: number): Promise<string[][]> {
      const out: string[][] = [];
      for (const s of styles) {
        const row: string[] = [];
        for (const m of moments) {
          const { g } = await sampleCanvas(s.style, s.overrides ?? {}, m, width, height);
          row.push(base64(g.getImageData(0, 0, width, height).data));
        }
        out.push(row);
      }
      return out;
    },
    async card(style: string, overrides: Partial<CaptionStyle>, moment: number, width: number, height: number): Promise<string> {
      return (await sampleCanvas(style, overrides ?? {}, moment, width, height)).canvas.toDataURL('image/png');
    },
  };
  Object.defineProperty(element, 'duriraCaptionMeasurer', { value: measurer, enumerable: false, configurable: true });
  return () => void delete (element as { duriraCaptionMeasurer?: unknown }).duriraCaptionMeasurer;
}

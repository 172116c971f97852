// Automation of the Text tab: "duriraTextMeasurer" on the tab element draws look cards off screen
// and answers their pixels, after their fonts are loaded. Nothing in the editor calls it.
import { findLook } from '../../model/titles/looksStore';
import type { TextPreset } from '../../model/titles/textLooks';
import { documentFonts } from '../../services/fonts/registerFonts';
import { cardCanvases, cardFont, drawLookCard } from '../../services/render/lookCard';
import { cardClip } from './LookCard';
import { textLooks } from './textLooks';

const resolve = (look: string | TextPreset) => (typeof look === 'string' ? findLook(textLooks.get(), look) : look);

async function frames(look: TextPreset, sample: string, width: number, height: number, which: (clip: ReturnType<typeof cardClip>) => number[]) {
  const words = sample === '' ? look.sample : sample;
  await documentFonts.load(cardFont(look.style), words === '' ? 'Aa' : words).catch(() => {});
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const g = canvas.getContext('2d', { willReadFrequently: true })!;
  const shared = cardCanvases()!;
  const clip = { ...cardClip(look), text: words };
  return which(clip).map((frame) => {
    drawLookCard(g, { width, height }, shared, { ...clip, animations: frame === clip.rest ? { ...clip.animations, loop: null } : clip.animations }, frame);
    return canvas;
  }).map((c) => ({ canvas: c, pixels: g.getImageData(0, 0, width, height).data }));
}

const base64 = (bytes: Uint8ClampedArray) => {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
};

export function installTextMeasurer(element: HTMLElement): void {
  Object.defineProperty(element, 'duriraTextMeasurer', {
    enumerable: false,
    configurable: true,
    value: {
      async measure(looks: readonly (string | TextPreset)[], sample: string, width: number, height: number) {
        const out: string[][] = [];
        for (const entry of looks) {
          const look = resolve(entry);
          if (look === null) continue;
          const shots: string[] = [];
          for (const frame of [null, 'rest'] as const) {
            const [shot] = await frames(look, sample, width, height, (clip) => [frame === 'rest' || clip.animations.in === null ? clip.rest : Math.round(clip.animations.in.duration / 3)]);
            shots.push(base64(shot!.pixels));
          }
          out.push(shots);
        }
        return out;
      },
      async card(entry: string | TextPreset, sample: string, width: number, height: number) {
        const look = resolve(entry);
        if (look === null) return null;
        const [shot] = await frames(look, sample, width, height, (clip) => [clip.rest]);
        return shot!.canvas.toDataURL('image/png');
      },
    },
  });
}

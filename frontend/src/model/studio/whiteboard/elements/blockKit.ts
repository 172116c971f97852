// A lettering kit without a canvas, for tests and tools that run outside the page: every character is a
// solid block (0.5 em wide, cap-high, 0.6 em advance), so each letter is one part for the pen path.
import { type LetteringKit } from './drawables';

const sizeOf = (font: string): number => Number.parseFloat(font) || 10;

export function blockKit(families: readonly string[] = ['Caveat', 'Permanent Marker', 'Patrick Hand']): LetteringKit {
  const known = new Set(families);
  return {
    has: (family) => known.has(family),
    measure: (font, text) => [...text].length * 0.6 * sizeOf(font),
    heights: () => ({ cap: 70, x: 50 }),
    draw(font, lines, origins, [w, h]) {
      const size = sizeOf(font);
      const out = new Uint8Array(w * h);
      lines.forEach((line, i) => {
        const [ox, oy] = origins[i];
        [...line].forEach((ch, k) => {
          if (ch === ' ') return;
          const x0 = Math.round(ox + k * 0.6 * size);
          const y0 = Math.round(oy + 0.25 * size);
          for (let y = y0; y < Math.min(h, y0 + Math.round(0.7 * size)); y++) {
            for (let x = x0; x < Math.min(w, x0 + Math.round(0.5 * size)); x++) out[y * w + x] = 255;
          }
        });
      });
      return out;
    },
  };
}

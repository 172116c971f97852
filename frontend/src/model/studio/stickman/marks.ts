// The marks drawn near a figure's head (exclaim, question, zzz, hearts, sweat, anger, sparkle, thought) as
// drawings, and where and how strongly each shows at a time since its beat began.
import type { IconDrawing } from './iconProps';
import { popScale } from './frame';

type P = [number, number];

const mark = (parts: Partial<Pick<IconDrawing, 'strokes' | 'fills' | 'circles' | 'ellipses'>>, aspect = 1, weight = 1): IconDrawing => ({
  strokes: parts.strokes ?? [], fills: parts.fills ?? [], circles: parts.circles ?? [], ellipses: parts.ellipses ?? [],
  aspect, weight: weight as 1, behind: false, human_scale: 1, family: 'icon', rest: 'ground',
});

/** A dot round in the drawn aspect: 14 points. */
const dot = (cx: number, cy: number, r: number, a: number): P[] =>
  Array.from({ length: 14 }, (_, i) => [cx + (r / a) * Math.cos((2 * Math.PI * i) / 14), cy + r * Math.sin((2 * Math.PI * i) / 14)] as P);

const arc = (cx: number, cy: number, rx: number, ry: number, from: number, to: number, n: number): P[] =>
  Array.from({ length: n + 1 }, (_, i) => {
    const a = ((from + ((to - from) * i) / n) * Math.PI) / 180;
    return [cx + rx * Math.cos(a), cy + ry * Math.sin(a)] as P;
  });

export const MARK_DRAWINGS: Readonly<Record<string, IconDrawing>> = {
  exclaim: mark({ strokes: [[[0, 0.98], [0, 0.32]]], fills: [dot(0, 0.08, 0.08, 0.32)] }, 0.32, 1.7),
  question: mark({ strokes: [[...arc(0, 0.72, 0.36, 0.24, 180, -70, 12), [0, 0.42], [0, 0.32]]], fills: [dot(0, 0.08, 0.08, 0.6)] }, 0.6, 1.6),
  z: mark({ strokes: [[[-0.38, 0.92], [0.38, 0.92], [-0.38, 0.08], [0.38, 0.08]]] }, 1, 1.3),
  sweat: mark({ fills: [[[0, 1], ...arc(0, 0.34, 0.34 / 0.7, 0.34, 20, -200, 16), [0, 1]]] }, 0.7),
  anger: mark({
    strokes: [
      [[-0.12, 0.98], [-0.12, 0.62], [-0.48, 0.62]], [[0.12, 0.98], [0.12, 0.62], [0.48, 0.62]],
      [[-0.12, 0.02], [-0.12, 0.38], [-0.48, 0.38]], [[0.12, 0.02], [0.12, 0.38], [0.48, 0.38]],
    ],
  }, 1, 1.5),
  sparkle: mark({ fills: [[[0, 1], [0.11, 0.61], [0.5, 0.5], [0.11, 0.39], [0, 0], [-0.11, 0.39], [-0.5, 0.5], [-0.11, 0.61]]] }),
  thought: mark({
    ellipses: [[0, 0.64, 0.48, 0.3]], circles: [[-0.34, 0.24, 0.06], [-0.44, 0.08, 0.035]],
    fills: [dot(-0.16, 0.64, 0.035, 1.5), dot(0, 0.64, 0.035, 1.5), dot(0.16, 0.64, 0.035, 1.5)],
  }, 1.5),
};

export interface MarkPiece {
  /** The drawing's name: a mark, "z", or "heart" (the prop drawing). */
  drawing: string;
  /** Base offset from the head centre in head radii (x already turned by the facing), and height in head radii. */
  dx: number;
  dy: number;
  size: number;
  alpha: number;
  accent: boolean;
  mirror: boolean;
}

const fadeEnds = (t: number, length: number, fade: number) => Math.max(0, Math.min(1, t / fade, (length - t) / fade));

/** The pieces of a mark at t seconds into a beat of the given length, for facing d (+1 right, −1 left). */
export function markPieces(name: string, t: number, length: number, d: number): MarkPiece[] {
  const pop = popScale(t, length);
  const piece = (drawing: string, dx: number, dy: number, size: number, alpha: number, accent = false, mirror = false): MarkPiece => ({ drawing, dx, dy, size, alpha, accent, mirror });
  switch (name) {
    case 'exclaim':
      return [piece('exclaim', 1.05 * d, -1.05, 1.25 * pop.scale, pop.alpha)];
    case 'question':
      return [piece('question', 1.1 * d, -1, 1.2 * pop.scale, pop.alpha)];
    case 'sweat':
      return [piece('sweat', -1.25 * d, -0.2 + 0.25 * Math.min(1, t / 1.45), 0.62 * pop.scale, pop.alpha)];
    case 'anger':
      return [piece('anger', -0.95 * d, -1.05, 0.72 * pop.scale, pop.alpha)];
    case 'zzz':
      return [0, 1, 2].map((i) => {
        const u = (((t / 1.8 + i / 3) % 1) + 1) % 1;
        return piece('z', -d * (0.35 + 1.1 * u), -(1.05 + 1.5 * u), 0.34 + 0.4 * u, Math.min(1, u / 0.15, (1 - u) / 0.25) * fadeEnds(t, length, 0.22));
      });
    case 'hearts':
      return [0, 1, 2].map((i) => {
        const u = (((t / 1.7 + i / 3) % 1) + 1) % 1;
        return piece('heart', (i - 1) * 0.75 + 0.3 * Math.sin(3 * Math.PI * u + 2.1 * i), -(1.15 + 1.4 * u), 0.42 + 0.22 * u,
          Math.min(1, u / 0.15, (1 - u) / 0.3) * fadeEnds(t, length, 0.22), true);
      });
    case 'sparkle':
      return ([[-1.35, -1.15], [1.45, -0.9], [0.35, -1.75], [-0.6, -1.9]] as const).map(([x, y], i) => {
        const o = 0.5 + 0.5 * Math.sin((2 * Math.PI * t) / 1.1 + 1.9 * i);
        return piece('sparkle', x, y, 0.28 + 0.26 * o, (0.35 + 0.65 * o) * fadeEnds(t, length, 0.22), true);
      });
    case 'thought': {
      if (t < 0 || t >= length) return [];
      const fade = Math.max(0, Math.min(1, (length - t) / 0.3));
      return [piece('thought', d, -1, 1.7 * pop.scale, fade, false, d < 0)];
    }
    default:
      return [];
  }
}

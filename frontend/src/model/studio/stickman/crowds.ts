// Crowds of a scene, posed once into its backdrop: one or two ranks fitted to the crowd's width (widened by
// at most 4 %, then figures shrunk to 0.62, then dropped), each
// figure's place, gesture, expression, facing and clip from a hash of its number.
import type { Crowd } from './scene';

export interface CrowdFigure {
  /** Feet point and height as fractions of the frame. */
  x: number;
  feet: number;
  scale: number;
  /** 1 for the front rank, 0 for the back one. */
  nearness: number;
  facing: 'right' | 'left';
  gesture: string;
  expression: string;
  /** The action shown and the share of its clip's length it is sampled at. */
  action: string;
  at: number;
}

const GESTURES = ['', '', 'explain', 'cross_arms', 'hands_on_hips', 'think', 'point', 'calm', 'sincere', 'work', 'hold_out', 'puzzled'];
const EXPRESSIONS = ['neutral', 'neutral', 'happy', 'worried', 'surprised', 'tired'];
const CYCLE = ['idle', 'look_around', 'point', 'wave', 'walk', 'sit', 'carry', 'march'];

/** The figure's hash: (i + 1) × 2654435761 + c × 40503, mixed, in 32 bits. */
export function crowdHash(i: number, c: number): number {
  let h = (Math.imul(i + 1, 2654435761) + Math.imul(c, 40503)) >>> 0;
  h = (h ^ (h >>> 15)) >>> 0;
  return Math.imul(h, 2246822519) >>> 0;
}

export interface CrowdFrame {
  width: number;
  height: number;
  floor: number;
  figureScale: number;
  /** The actions the pack has. */
  has: (action: string) => boolean;
  /** Where characters stand, [left, right] as fractions of the width: crowd figures move out of them. */
  bands: readonly (readonly [number, number])[];
}

/** Moves x to the nearest place outside every band, when it lies inside one. */
function outsideBands(x: number, bands: CrowdFrame['bands']): number {
  const inside = bands.find(([a, b]) => x > a && x < b);
  if (inside === undefined) return x;
  const [a, b] = inside;
  return x - a < b - x ? a : b;
}

export function layCrowd(crowd: Crowd, c: number, frame: CrowdFrame): CrowdFigure[] {
  const ranks = crowd.count <= 5 ? [crowd.count] : [Math.ceil(crowd.count / 2), Math.floor(crowd.count / 2)];
  let scale = crowd.scale;
  let width = crowd.width;
  const spacingOf = (s: number) => (0.98 * s * frame.height) / frame.width;
  const needed = (n: number, s: number) => (n - 1) * spacingOf(s);
  if (needed(ranks[0], scale) > width) width = Math.min(1.04 * width, needed(ranks[0], scale));
  if (needed(ranks[0], scale) > width) scale = Math.min(scale, Math.max(0.13, 0.62 * crowd.scale, width / Math.max(1, ranks[0] - 1) / spacingOf(1)));
  while (ranks[0] > 1 && needed(ranks[0], scale) > width + 1e-9) {
    ranks[0]--;
    if (ranks[1] !== undefined && ranks[1] > ranks[0]) ranks[1] = ranks[0];
  }
  const spacing = spacingOf(scale);
  const y = frame.figureScale < 1 ? (crowd.y * frame.floor) / 0.98 : crowd.y;
  const feet = Math.min(frame.floor, Math.max(frame.floor - 0.2, y));
  const actions = [crowd.action, ...CYCLE].filter((a, k, all) => frame.has(a) && all.indexOf(a) === k);
  const figures: CrowdFigure[] = [];
  let i = 0;
  ranks.forEach((n, rank) => {
    const s = rank === 0 ? scale : scale * 0.68;
    for (let k = 0; k < n; k++, i++) {
      const h = crowdHash(i, c);
      const jitter = ((((h >>> 4) % 1000) / 1000) - 0.5) * 0.22 * spacing;
      const x = outsideBands(crowd.x + (k - (n - 1) / 2) * spacing + jitter + (rank === 1 ? spacing / 2 : 0), frame.bands);
      const facing = ((h >>> 21) & 3) === 0 ? (crowd.facing === 'right' ? 'left' : 'right') : crowd.facing;
      figures.push({
        x, feet: feet - (rank === 1 ? 0.3 * scale : 0), scale: s, nearness: rank === 0 ? 1 : 0, facing,
        gesture: GESTURES[(h >>> 9) % 12], expression: EXPRESSIONS[(h >>> 13) % 6],
        action: actions.length ? actions[i % actions.length] : crowd.action, at: 0.25 + (((0.37 * i + 0.11 * c) % 1) * 0.5),
      });
    }
  });
  return figures;
}

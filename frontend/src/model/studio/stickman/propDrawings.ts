// The hand-drawn props of the prop vocabulary. x runs across in units of the width (−0.5..0.5), y up
// from the base in units of the height; a circle's radius is in height units. Closed strokes (ends
// meeting) are filled with the prop's tint, `fills` with its ink.
import type { IconDrawing } from './iconProps';

type P = [number, number];
type Rest = IconDrawing['rest'];

interface Parts {
  strokes?: P[][];
  fills?: P[][];
  circles?: [number, number, number][];
  ellipses?: [number, number, number, number][];
  behind?: boolean;
}

const prop = (aspect: number, human_scale: number, rest: Rest, family: string, parts: Parts): IconDrawing => ({
  strokes: parts.strokes ?? [],
  fills: parts.fills ?? [],
  circles: parts.circles ?? [],
  ellipses: parts.ellipses ?? [],
  aspect,
  weight: 1,
  behind: parts.behind ?? false,
  human_scale,
  family,
  rest,
});

/** A closed rectangle from (x0, y0) to (x1, y1). */
const rect = (x0: number, y0: number, x1: number, y1: number): P[] => [[x0, y0], [x1, y0], [x1, y1], [x0, y1], [x0, y0]];

/** n + 1 points of an ellipse arc, angles in degrees counter-clockwise (y up). */
const arc = (cx: number, cy: number, rx: number, ry: number, from: number, to: number, n = 12): P[] =>
  Array.from({ length: n + 1 }, (_, i) => {
    const a = ((from + ((to - from) * i) / n) * Math.PI) / 180;
    return [cx + rx * Math.cos(a), cy + ry * Math.sin(a)] as P;
  });

const closed = (points: P[]): P[] => [...points, points[0]];

/** A five-pointed star of outer radius r (height units) around (cx, cy), x scaled by 1 / aspect. */
const starPoints = (cx: number, cy: number, r: number, aspect: number): P[] =>
  closed(Array.from({ length: 10 }, (_, i) => {
    const a = Math.PI / 2 + (i * Math.PI) / 5;
    const radius = i % 2 ? r * 0.42 : r;
    return [cx + (radius * Math.cos(a)) / aspect, cy + radius * Math.sin(a)] as P;
  }));

const heartPoints: P[] = closed([
  [0, 0.02], [-0.3, 0.3], [-0.46, 0.52], [-0.47, 0.72], [-0.38, 0.9], [-0.22, 0.96], [-0.08, 0.9], [0, 0.78],
  [0.08, 0.9], [0.22, 0.96], [0.38, 0.9], [0.47, 0.72], [0.46, 0.52], [0.3, 0.3],
]);

export const PROP_DRAWINGS: Record<string, IconDrawing> = {
  // ---- furniture and home
  chair: prop(0.75, 0.55, 'ground', 'furniture', {
    strokes: [rect(-0.42, 0.48, 0.42, 0.56), rect(-0.42, 0.56, -0.3, 1), [[-0.36, 0.48], [-0.36, 0]], [[0.36, 0.48], [0.36, 0]]],
  }),
  desk: prop(1.0, 0.46, 'ground', 'furniture', {
    strokes: [rect(-0.5, 0.9, 0.5, 1), [[-0.44, 0.9], [-0.44, 0]], [[0.44, 0.9], [0.44, 0]], rect(0.12, 0.5, 0.44, 0.9), [[0.22, 0.7], [0.34, 0.7]]],
  }),
  table: prop(1.6, 0.42, 'ground', 'furniture', {
    strokes: [rect(-0.5, 0.9, 0.5, 1), [[-0.42, 0.9], [-0.38, 0]], [[0.42, 0.9], [0.38, 0]], [[-0.4, 0.35], [0.4, 0.35]]],
  }),
  bed: prop(2.4, 0.42, 'ground', 'furniture', {
    behind: true,
    strokes: [rect(-0.44, 0.16, 0.44, 0.52), rect(-0.5, 0, -0.44, 1), rect(0.44, 0, 0.5, 0.7), rect(-0.42, 0.52, -0.22, 0.7), [[-0.2, 0.52], [0.2, 0.6], [0.44, 0.56]]],
  }),
  rug: prop(3, 0.04, 'ground', 'furniture', {
    behind: true,
    strokes: [rect(-0.46, 0, 0.46, 1), rect(-0.38, 0.3, 0.38, 0.7)],
    fills: [[[-0.5, 0.2], [-0.46, 0.2], [-0.46, 0.8], [-0.5, 0.8]], [[0.46, 0.2], [0.5, 0.2], [0.5, 0.8], [0.46, 0.8]]],
  }),
  ladder: prop(0.4, 1.3, 'ground', 'furniture', {
    strokes: [[[-0.4, 0], [-0.3, 1]], [[0.4, 0], [0.3, 1]], ...[0.12, 0.3, 0.48, 0.66, 0.84].map((y): P[] => [[-0.4 + 0.1 * y, y], [0.4 - 0.1 * y, y]])],
  }),
  broom: prop(0.3, 0.9, 'held', 'object', {
    strokes: [[[0.1, 1], [0, 0.34]], closed([[-0.12, 0.34], [0.12, 0.34], [0.42, 0], [-0.42, 0]])],
    fills: [[[-0.14, 0.3], [0.14, 0.3], [0.14, 0.36], [-0.14, 0.36]]],
  }),
  lantern: prop(0.6, 0.2, 'held', 'object', {
    strokes: [arc(0, 0.92, 0.2, 0.08, 0, 180, 8), rect(-0.34, 0.72, 0.34, 0.8), closed([[-0.3, 0.72], [0.3, 0.72], [0.4, 0.12], [-0.4, 0.12]]), rect(-0.4, 0, 0.4, 0.12)],
    ellipses: [[0, 0.42, 0.12, 0.16]],
  }),
  prayer_mat: prop(2.6, 0.04, 'ground', 'object', {
    behind: true,
    strokes: [rect(-0.46, 0, 0.46, 1), [[0.18, 0.2], [0.3, 0.5], [0.18, 0.8]], [[-0.36, 0.2], [-0.36, 0.8]]],
  }),
  // ---- held things
  phone: prop(0.5, 0.17, 'held', 'tech', {
    strokes: [rect(-0.44, 0, 0.44, 1)],
    fills: [rect(-0.32, 0.14, 0.32, 0.86)],
    circles: [[0, 0.07, 0.03]],
  }),
  laptop: prop(1.4, 0.21, 'held', 'tech', {
    strokes: [closed([[-0.36, 0.12], [0.36, 0.12], [0.32, 1], [-0.32, 1]]), closed([[-0.5, 0], [0.5, 0], [0.4, 0.12], [-0.4, 0.12]])],
    fills: [closed([[-0.27, 0.22], [0.27, 0.22], [0.24, 0.9], [-0.24, 0.9]])],
  }),
  book: prop(0.75, 0.17, 'held', 'object', {
    strokes: [rect(-0.42, 0, 0.42, 1), [[-0.28, 0], [-0.28, 1]], [[-0.12, 0.7], [0.3, 0.7]], [[-0.12, 0.55], [0.3, 0.55]]],
  }),
  document: prop(0.75, 0.2, 'held', 'object', {
    strokes: [closed([[-0.42, 0], [0.42, 0], [0.42, 0.8], [0.22, 1], [-0.42, 1]]), [[0.22, 1], [0.22, 0.8], [0.42, 0.8]], ...[0.62, 0.46, 0.3, 0.14].map((y): P[] => [[-0.28, y], [0.28, y]])],
  }),
  map: prop(1.4, 0.25, 'held', 'object', {
    strokes: [closed([[-0.5, 0.05], [-0.17, 0], [0.17, 0.05], [0.5, 0], [0.5, 0.95], [0.17, 1], [-0.17, 0.95], [-0.5, 1]]), [[-0.17, 0], [-0.17, 0.95]], [[0.17, 0.05], [0.17, 1]], [[-0.4, 0.3], [-0.2, 0.5], [0.05, 0.4], [0.3, 0.7]]],
    fills: [starPoints(0.34, 0.72, 0.1, 1.4)],
  }),
  money: prop(1.8, 0.1, 'held', 'object', {
    strokes: [rect(-0.48, 0, 0.48, 1), rect(-0.4, 0.16, 0.4, 0.84)],
    ellipses: [[0, 0.5, 0.1, 0.28]],
  }),
  gift: prop(1, 0.22, 'held', 'object', {
    strokes: [rect(-0.42, 0, 0.42, 0.62), rect(-0.48, 0.62, 0.48, 0.78), [[0, 0], [0, 0.78]], [[0, 0.78], [-0.24, 0.98], [-0.3, 0.84], [0, 0.78]], [[0, 0.78], [0.24, 0.98], [0.3, 0.84], [0, 0.78]]],
  }),
  bag: prop(0.8, 0.3, 'held', 'object', {
    strokes: [closed([[-0.44, 0], [0.44, 0], [0.4, 0.7], [-0.4, 0.7]]), arc(0, 0.7, 0.22, 0.28, 0, 180, 10), [[-0.12, 0.42], [0.12, 0.42]]],
  }),
  trophy: prop(0.8, 0.26, 'held', 'object', {
    strokes: [closed([[-0.36, 1], [0.36, 1], [0.3, 0.62], [0.12, 0.46], [-0.12, 0.46], [-0.3, 0.62]]), arc(-0.36, 0.82, 0.14, 0.12, 90, 270, 8), arc(0.36, 0.82, 0.14, 0.12, 90, -90, 8), rect(-0.3, 0, 0.3, 0.12)],
    fills: [closed([[-0.06, 0.46], [0.06, 0.46], [0.08, 0.12], [-0.08, 0.12]])],
  }),
  rope: prop(1, 0.3, 'held', 'object', {
    strokes: [arc(0, 0.52, 0.42, 0.42, 0, 360, 20), arc(0, 0.52, 0.28, 0.28, 0, 360, 16), arc(0, 0.52, 0.14, 0.14, 0, 360, 12), [[0.3, 0.22], [0.42, 0.06], [0.4, 0]]],
  }),
  water_pot: prop(0.9, 0.25, 'held', 'object', {
    strokes: [closed([...arc(0, 0.42, 0.46, 0.42, 140, 400, 16), [0.2, 0.84], [0.26, 1], [-0.26, 1], [-0.2, 0.84]]), [[-0.4, 0.56], [0.4, 0.56]]],
  }),
  // ---- objects on the ground
  box: prop(1.1, 0.3, 'ground', 'object', {
    strokes: [rect(-0.46, 0, 0.46, 0.82), closed([[-0.46, 0.82], [-0.34, 1], [0.5, 1], [0.46, 0.82]]), [[-0.12, 0.82], [-0.12, 0.5], [0.12, 0.5], [0.12, 0.82]]],
  }),
  ball: prop(1, 0.14, 'ground', 'object', {
    strokes: [arc(0, 0.5, 0.5, 0.5, 0, 360, 24), arc(0, 0.5, 0.22, 0.5, 90, 270, 10), arc(0, 0.5, 0.22, 0.5, -90, 90, 10), [[-0.5, 0.5], [0.5, 0.5]]],
  }),
  barrel: prop(0.75, 0.45, 'ground', 'object', {
    strokes: [closed([[-0.4, 0], [0.4, 0], [0.48, 0.3], [0.48, 0.7], [0.4, 1], [-0.4, 1], [-0.48, 0.7], [-0.48, 0.3]]), [[-0.46, 0.22], [0.46, 0.22]], [[-0.46, 0.78], [0.46, 0.78]]],
  }),
  sack: prop(0.8, 0.35, 'ground', 'object', {
    strokes: [closed([[-0.2, 0.82], [-0.44, 0.5], [-0.46, 0.1], [-0.3, 0], [0.3, 0], [0.46, 0.1], [0.44, 0.5], [0.2, 0.82]]), [[-0.2, 0.82], [-0.26, 1], [-0.06, 0.9], [0.06, 0.9], [0.26, 1], [0.2, 0.82]]],
  }),
  trash_can: prop(0.7, 0.4, 'ground', 'object', {
    strokes: [closed([[-0.4, 0.86], [0.4, 0.86], [0.34, 0], [-0.34, 0]]), rect(-0.48, 0.86, 0.48, 0.94), [[-0.1, 0.94], [-0.1, 1], [0.1, 1], [0.1, 0.94]], [[-0.16, 0.72], [-0.13, 0.14]], [[0.16, 0.72], [0.13, 0.14]]],
  }),
  tv: prop(1.5, 0.5, 'ground', 'tech', {
    strokes: [rect(-0.48, 0.3, 0.48, 1), [[-0.16, 0.3], [-0.26, 0]], [[0.16, 0.3], [0.26, 0]]],
    fills: [rect(-0.42, 0.38, 0.42, 0.92)],
  }),
  chart: prop(1.3, 0.45, 'wall', 'tech', {
    strokes: [rect(-0.48, 0, 0.48, 1), [[-0.38, 0.12], [-0.38, 0.9]], [[-0.38, 0.12], [0.42, 0.12]], [[-0.3, 0.26], [-0.08, 0.48], [0.1, 0.38], [0.36, 0.82]]],
    fills: [rect(-0.26, 0.12, -0.14, 0.36), rect(-0.02, 0.12, 0.1, 0.3), rect(0.22, 0.12, 0.34, 0.6)],
  }),
  clock: prop(1, 0.3, 'wall', 'object', {
    strokes: [arc(0, 0.5, 0.48, 0.48, 0, 360, 24), [[0, 0.5], [0, 0.82]], [[0, 0.5], [0.22, 0.42]]],
    circles: [[0, 0.5, 0.04]],
  }),
  bike: prop(1.7, 0.55, 'ground', 'vehicle', {
    strokes: [arc(-0.3, 0.3, 0.176, 0.3, 0, 360, 20), arc(0.3, 0.3, 0.176, 0.3, 0, 360, 20), [[-0.3, 0.3], [-0.06, 0.3], [0.16, 0.64], [-0.14, 0.64], [-0.3, 0.3]], [[-0.06, 0.3], [-0.16, 0.76]], [[-0.24, 0.78], [-0.08, 0.78]], [[0.3, 0.3], [0.18, 0.86], [0.3, 0.9]]],
  }),
  car: prop(2.2, 0.6, 'ground', 'vehicle', {
    strokes: [closed([[-0.48, 0.16], [0.48, 0.16], [0.48, 0.5], [0.3, 0.56], [0.16, 0.92], [-0.22, 0.92], [-0.34, 0.56], [-0.48, 0.5]]), [[-0.28, 0.56], [0.26, 0.56]], [[-0.03, 0.56], [-0.03, 0.88]]],
    circles: [[-0.28, 0.16, 0.16], [0.28, 0.16, 0.16]],
  }),
  rocket: prop(0.45, 1.6, 'ground', 'vehicle', {
    strokes: [closed([[0, 1], [0.24, 0.78], [0.26, 0.2], [-0.26, 0.2], [-0.24, 0.78]]), closed([[-0.26, 0.2], [-0.48, 0.04], [-0.26, 0.42]]), closed([[0.26, 0.2], [0.48, 0.04], [0.26, 0.42]]), arc(0, 0.6, 0.18, 0.06, 0, 360, 14)],
    fills: [closed([[-0.14, 0.2], [0.14, 0.2], [0, 0]])],
  }),
  lightbulb: prop(0.7, 0.26, 'float', 'icon', {
    strokes: [closed([...arc(0, 0.64, 0.48, 0.34, -40, 220, 16), [-0.2, 0.22], [0.2, 0.22]]), [[-0.18, 0.14], [0.18, 0.14]], [[-0.12, 0.06], [0.12, 0.06]], [[-0.1, 0.3], [0, 0.56], [0.1, 0.3]]],
  }),
  // ---- signs and icons
  heart: prop(1.1, 0.24, 'float', 'icon', { fills: [heartPoints] }),
  star: prop(1, 0.24, 'float', 'icon', { fills: [starPoints(0, 0.52, 0.5, 1)] }),
  check: prop(1.1, 0.24, 'float', 'icon', { strokes: [[[-0.42, 0.5], [-0.12, 0.14], [0.44, 0.9]]] }),
  cross: prop(1, 0.24, 'float', 'icon', { strokes: [[[-0.38, 0.12], [0.38, 0.88]], [[-0.38, 0.88], [0.38, 0.12]]] }),
  question_mark: prop(0.6, 0.26, 'float', 'icon', {
    strokes: [[...arc(0, 0.72, 0.36, 0.24, 180, -70, 12), [0, 0.42], [0, 0.32]]],
    circles: [[0, 0.08, 0.08]],
  }),
  speech_bubble: prop(1.4, 0.3, 'float', 'icon', {
    strokes: [closed([...arc(0, 0.6, 0.48, 0.38, -60, 250, 20), [-0.24, 0]])],
    circles: [[-0.2, 0.6, 0.05], [0, 0.6, 0.05], [0.2, 0.6, 0.05]],
  }),
  sign: prop(0.8, 0.9, 'ground', 'structure', {
    strokes: [[[0, 0], [0, 0.62]], rect(-0.46, 0.62, 0.46, 1), [[-0.3, 0.86], [0.3, 0.86]], [[-0.3, 0.74], [0.18, 0.74]]],
  }),
  flag: prop(0.7, 1.2, 'ground', 'object', {
    strokes: [[[-0.4, 0], [-0.4, 1]], closed([[-0.4, 0.98], [0.46, 0.9], [0.3, 0.8], [0.46, 0.66], [-0.4, 0.62]])],
    circles: [[-0.4, 1, 0.02]],
  }),
  // ---- sky
  sun: prop(1, 0.4, 'float', 'nature', {
    strokes: [arc(0, 0.5, 0.26, 0.26, 0, 360, 20), ...Array.from({ length: 8 }, (_, i): P[] => {
      const a = (i * Math.PI) / 4;
      return [[0.34 * Math.cos(a), 0.5 + 0.34 * Math.sin(a)], [0.48 * Math.cos(a), 0.5 + 0.48 * Math.sin(a)]];
    })],
  }),
  moon: prop(1, 0.3, 'float', 'nature', {
    strokes: [closed([...arc(0, 0.5, 0.46, 0.46, 70, 290, 16), ...arc(0.2, 0.5, 0.34, 0.38, 250, 110, 12)])],
  }),
  cloud: prop(1.8, 0.3, 'float', 'nature', {
    strokes: [closed([[-0.44, 0.05], [0.44, 0.05], ...arc(0.3, 0.4, 0.16, 0.35, -60, 120, 8), ...arc(0.02, 0.55, 0.2, 0.42, 20, 170, 10), ...arc(-0.3, 0.36, 0.16, 0.32, 60, 250, 8)])],
  }),
  // ---- structures and scenery
  building: prop(0.7, 2.4, 'ground', 'structure', {
    behind: true,
    strokes: [rect(-0.46, 0, 0.46, 1), rect(-0.12, 0, 0.12, 0.12)],
    fills: [0.24, 0.42, 0.6, 0.78].flatMap((y) => [rect(-0.34, y, -0.16, y + 0.1), rect(0.16, y, 0.34, y + 0.1)]),
  }),
  door: prop(0.5, 1.1, 'ground', 'structure', {
    behind: true,
    strokes: [rect(-0.46, 0, 0.46, 1), rect(-0.32, 0.56, 0.32, 0.88), rect(-0.32, 0.08, 0.32, 0.44)],
    circles: [[0.3, 0.5, 0.03]],
  }),
  window: prop(1, 0.5, 'wall', 'structure', {
    behind: true,
    strokes: [rect(-0.46, 0.06, 0.46, 1), [[0, 0.06], [0, 1]], [[-0.46, 0.53], [0.46, 0.53]], [[-0.5, 0.03], [0.5, 0.03]]],
  }),
  wall: prop(3, 0.9, 'ground', 'structure', {
    behind: true,
    strokes: [rect(-0.48, 0, 0.48, 1), ...[0.25, 0.5, 0.75].map((y): P[] => [[-0.48, y], [0.48, y]]),
      ...[0, 1, 2, 3].flatMap((row) => [-0.36, -0.12, 0.12, 0.36].map((x): P[] => [[x + (row % 2 ? 0.06 : -0.06), row * 0.25], [x + (row % 2 ? 0.06 : -0.06), row * 0.25 + 0.25]]))],
  }),
  fence: prop(3, 0.4, 'ground', 'structure', {
    behind: true,
    strokes: [[[-0.48, 0.3], [0.48, 0.3]], [[-0.48, 0.7], [0.48, 0.7]],
      ...[-0.44, -0.3, -0.16, -0.02, 0.12, 0.26, 0.4].map((x): P[] => closed([[x - 0.03, 0], [x + 0.03, 0], [x + 0.03, 0.88], [x, 1], [x - 0.03, 0.88]]))],
  }),
  stairs: prop(1.2, 0.9, 'ground', 'structure', {
    behind: true,
    strokes: [closed([[-0.5, 0], [0.5, 0], [0.5, 1], [0.25, 1], [0.25, 0.75], [0, 0.75], [0, 0.5], [-0.25, 0.5], [-0.25, 0.25], [-0.5, 0.25]])],
  }),
  streetlight: prop(0.35, 1.9, 'ground', 'structure', {
    behind: true,
    strokes: [[[-0.3, 0], [-0.3, 0.95], [0.2, 0.95], [0.24, 0.92]], rect(-0.46, 0, -0.14, 0.04)],
    fills: [closed([[0, 0.92], [0.5, 0.92], [0.42, 0.87], [0.08, 0.87]])],
  }),
  well: prop(1.1, 0.7, 'ground', 'structure', {
    behind: true,
    strokes: [rect(-0.4, 0, 0.4, 0.4), [[-0.4, 0.2], [0.4, 0.2]], [[-0.32, 0.4], [-0.32, 0.86]], [[0.32, 0.4], [0.32, 0.86]], closed([[-0.48, 0.84], [0.48, 0.84], [0, 1]]), [[0, 0.84], [0, 0.56]]],
    fills: [rect(-0.08, 0.48, 0.08, 0.58)],
  }),
  hole: prop(2.2, 0.1, 'ground', 'nature', {
    behind: true,
    strokes: [arc(0, 0.5, 0.48, 0.5, 0, 360, 24)],
    ellipses: [[0, 0.46, 0.38, 0.34]],
  }),
  puddle: prop(3, 0.05, 'ground', 'nature', {
    behind: true,
    strokes: [closed([[-0.46, 0.4], [-0.3, 0.9], [0.1, 1], [0.44, 0.72], [0.4, 0.16], [0, 0], [-0.36, 0.06]]), [[-0.16, 0.5], [0.12, 0.5]]],
  }),
  // ---- nature
  tree: prop(0.75, 2.6, 'ground', 'nature', {
    behind: true,
    strokes: [closed([[-0.06, 0], [0.06, 0], [0.06, 0.42], [-0.06, 0.42]]), closed([...arc(0, 0.68, 0.48, 0.3, -50, 230, 20)])],
  }),
  bush: prop(1.6, 0.35, 'ground', 'nature', {
    behind: true,
    strokes: [closed([[-0.46, 0], [0.46, 0], ...arc(0.28, 0.4, 0.2, 0.42, -40, 110, 8), ...arc(-0.02, 0.56, 0.24, 0.44, 30, 160, 8), ...arc(-0.3, 0.38, 0.18, 0.38, 80, 220, 8)])],
  }),
  rock: prop(1.5, 0.25, 'ground', 'nature', {
    strokes: [closed([[-0.48, 0], [0.48, 0], [0.4, 0.5], [0.16, 0.94], [-0.12, 1], [-0.36, 0.7]]), [[0.06, 0.6], [0.2, 0.42]]],
  }),
  fire: prop(0.8, 0.4, 'ground', 'nature', {
    strokes: [closed([[0, 1], [0.22, 0.66], [0.36, 0.48], [0.3, 0.2], [0, 0.12], [-0.3, 0.2], [-0.36, 0.46], [-0.14, 0.62], [-0.12, 0.78]]), [[-0.44, 0.02], [0.44, 0.12]], [[-0.44, 0.12], [0.44, 0.02]]],
    fills: [closed([[0, 0.56], [0.12, 0.36], [0, 0.2], [-0.12, 0.36]])],
  }),
  snake: prop(2.5, 0.12, 'ground', 'nature', {
    strokes: [[[-0.48, 0.1], [-0.3, 0.5], [-0.12, 0.1], [0.06, 0.5], [0.24, 0.1], [0.38, 0.5]]],
    ellipses: [[0.42, 0.55, 0.06, 0.22]],
  }),
  sheep: prop(1.4, 0.4, 'ground', 'nature', {
    strokes: [closed([...arc(-0.04, 0.6, 0.34, 0.28, 0, 360, 20)]), [[-0.24, 0.34], [-0.24, 0]], [[0.14, 0.34], [0.14, 0]]],
    fills: [closed([...arc(0.36, 0.7, 0.1, 0.18, 0, 360, 12)])],
  }),
  goat: prop(1.3, 0.45, 'ground', 'nature', {
    strokes: [closed([[-0.36, 0.36], [0.22, 0.36], [0.26, 0.66], [-0.36, 0.66]]), [[-0.3, 0.36], [-0.3, 0]], [[0.16, 0.36], [0.16, 0]], [[0.22, 0.62], [0.34, 0.86], [0.46, 0.8], [0.42, 0.62]], [[0.34, 0.86], [0.28, 1]], [[-0.36, 0.62], [-0.46, 0.74]]],
    fills: [[[0.42, 0.62], [0.38, 0.5], [0.34, 0.62]]],
  }),
  camel: prop(1.3, 1.1, 'ground', 'nature', {
    strokes: [
      closed([[-0.38, 0.4], [-0.36, 0.56], [-0.2, 0.74], [-0.06, 0.6], [0.08, 0.74], [0.22, 0.56], [0.26, 0.42], [-0.34, 0.4]]),
      [[0.22, 0.5], [0.34, 0.84], [0.46, 0.86], [0.46, 0.8]], [[-0.3, 0.4], [-0.3, 0]], [[-0.2, 0.4], [-0.2, 0]], [[0.12, 0.42], [0.12, 0]], [[0.22, 0.44], [0.22, 0]], [[-0.38, 0.5], [-0.46, 0.34]],
    ],
  }),
};

/** The drawing of a prop by its own name, or null. */
export function propDrawing(name: string): IconDrawing | null {
  return Object.hasOwn(PROP_DRAWINGS, name) ? PROP_DRAWINGS[name] : null;
}

// Where a Stickman scene's title card sits and how its text is broken: one line when it fits, else two
// lines broken at the word gap that keeps the longer line shortest, shrunk until the wider line fits.
// Pure rules over a measuring function, so they run without a canvas.

/** Text size as a share of the frame's shorter side. */
export const TITLE_SIZE = 0.072;
/** The widest a line may be, as a share of the frame width. */
export const TITLE_WIDTH = 0.88;
/** The smallest size a long title shrinks to, as a share of its own size, before it is clipped. */
const SMALLEST = 0.4;
const LINE_HEIGHT = 1.12;
/** Outline width as a share of the text size; the outline is stroked twice as wide under the fill. */
const OUTLINE = 0.09;

export type MeasureText = (text: string, px: number) => number;

export interface TitleLayout {
  lines: string[];
  /** Text size in pixels. */
  px: number;
  lineHeight: number;
  outline: number;
  /** The sprite's box in frame pixels (whole pixels): text block with the outline's room round it. */
  x: number;
  y: number;
  w: number;
  h: number;
  /** The sprite's bottom as a share of the frame height: the figures' ceiling. */
  bottom: number;
}

/** The two-line break with the shortest longer line; null for a single word. */
function bestBreak(words: string[], px: number, measure: MeasureText): [string, string] | null {
  let best: [string, string] | null = null;
  let widest = Infinity;
  for (let i = 1; i < words.length; i++) {
    const pair: [string, string] = [words.slice(0, i).join(' '), words.slice(i).join(' ')];
    const w = Math.max(measure(pair[0], px), measure(pair[1], px));
    if (w < widest) [best, widest] = [pair, w];
  }
  return best;
}

/** The title card of a scene's caption on a frame, its top at the layout's title line; null without text. */
export function layTitle(caption: string, width: number, height: number, titleLine: number, measure: MeasureText): TitleLayout | null {
  const text = caption.replace(/\s+/g, ' ').trim();
  if (text === '' || !(width > 0 && height > 0)) return null;
  const size = Math.max(8, Math.round(TITLE_SIZE * Math.min(width, height)));
  const room = TITLE_WIDTH * width;
  let lines = [text];
  if (measure(text, size) > room) lines = bestBreak(text.split(' '), size, measure) ?? lines;
  const widest = Math.max(...lines.map((line) => measure(line, size)));
  const px = widest > room ? Math.max(Math.round(size * SMALLEST), Math.floor((size * room) / widest)) : size;
  const outline = Math.max(1, Math.round(OUTLINE * px));
  const lineHeight = Math.round(LINE_HEIGHT * px);
  const pad = outline + 2;
  const w = Math.min(width, Math.ceil(Math.max(...lines.map((line) => measure(line, px)))) + 2 * pad);
  const h = lines.length * lineHeight + 2 * pad;
  const x = Math.round((width - w) / 2);
  const y = Math.round(titleLine * height);
  return { lines, px, lineHeight, outline, x, y, w, h, bottom: (y + h) / height };
}

// What a scene's elements become for the pen: strokes, ink runs, letterings and colour washes, and the
// timeline entries the board player schedules.
import { type Rgb } from '../boardStyles';
import { type ColourImage } from '../image/gray';
import { type Pcg64Random } from '../random';
import { type Stroke } from './strokes';

/** How a drawing's own box maps into the panel: p × scale + offset. */
export interface Placement {
  readonly scale: number;
  readonly dx: number;
  readonly dy: number;
}

/** A part that shows whole once the pen has reached the end of its stretch of path (a letter, a stroke). */
export interface PenMark {
  /** Index of the path point at which the mask is revealed. */
  readonly at: number;
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  readonly mask: Uint8Array;
}

/**
 * The pen's way over an ink image, in the image's pixels: x, y pairs, and per segment (point i to i + 1)
 * whether it paints (jumps between letters or strokes do not) and the pen's radius.
 */
export interface PenPath {
  readonly points: Float32Array;
  readonly paint: Uint8Array;
  readonly radii: Float32Array;
  readonly marks: readonly PenMark[];
}

/** Consecutive strokes of one element baked into one textured image, rendered when first drawn. */
export interface InkRun {
  readonly type: 'run';
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
  readonly color: Rgb;
  readonly pen: PenPath;
  readonly strokes: readonly Stroke[];
  readonly speed: number;
  /** The RGBA image: the colour with textured alpha. Made on the first call and kept. */
  image(): ColourImage;
}

export interface Lettering {
  readonly type: 'lettering';
  /** RGBA: the text's colour with textured alpha. */
  readonly sprite: ColourImage;
  /** The ink's bounds inside the sprite, [x0, y0, x1, y1]. */
  readonly ink: readonly [number, number, number, number];
  readonly pen: PenPath;
  readonly x: number;
  readonly y: number;
  readonly px: number;
  readonly color: Rgb;
}

export interface Wash {
  readonly type: 'wash';
  readonly width: number;
  readonly height: number;
  /** RGBA: the fill colour with its alpha. */
  readonly image: ColourImage;
  /** The sweep order: a byte per pixel, trunc(255 × (0.78 x / (w − 1) + 0.22 y / (h − 1))). */
  readonly ramp: Uint8Array;
  readonly x: number;
  readonly y: number;
  readonly mode: 'normal' | 'multiply';
}

export type Drawable = Stroke | InkRun | Lettering | Wash;

export type EntranceKind = 'pop' | 'zoom' | 'slide' | 'fade' | 'drop';

/** One drawable of a scene as the player schedules it. */
export interface TimelineEntry {
  readonly item: Drawable;
  /** Index of the element it came from. */
  readonly group: number;
  /** The element's type. */
  readonly kind: string;
  readonly role?: string;
  readonly entrance?: EntranceKind;
  readonly speedMult?: number;
  /** The figure element, for every drawable of a cast figure. */
  readonly castEl?: Readonly<Record<string, unknown>>;
  /** Where the figure's drawing was placed, kept for its redrawn variants. */
  readonly castPlacement?: Placement;
}

/** The fonts a lettering is drawn with: the webview's canvas, or a stand-in. */
export interface LetteringKit {
  /** Whether a family is loaded. */
  has(family: string): boolean;
  /** The width in pixels of a text in a CSS font ("64px 'Caveat', 'Patrick Hand'"). */
  measure(font: string, text: string): number;
  /** Cap and x heights of a family, measured on "H" and "x" at 100 px. */
  heights(family: string): { cap: number; x: number };
  /** White text on black: each line drawn from its origin (left edge, line top; baseline at the font's ascent below it) into a width × height mask. */
  draw(font: string, lines: readonly string[], origins: readonly (readonly [number, number])[], size: readonly [number, number], rtl: boolean): Uint8Array;
}

export const NO_CANVAS = 'the editor could not make a canvas to letter a whiteboard with';

/** A drawable's bounds in panel pixels, [x0, y0, x1, y1]. */
export type Box = [number, number, number, number];

export type { Pcg64Random };

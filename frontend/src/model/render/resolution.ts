// How big the compositor draws: the canvas for preview, export and thumbnails, where the sequence
// frame sits on it, and the scales nodes draw their canvases at.

/** Where the sequence frame sits in an export's output canvas, scaled (letterboxed when aspects differ). */
export interface OutputFrame {
  readonly width: number;
  readonly height: number;
  readonly x: number;
  readonly y: number;
  readonly scaleX: number;
  readonly scaleY: number;
}

export interface FrameSize {
  readonly width: number;
  readonly height: number;
}

/** The effects drawer's thumbnails. */
export const THUMBNAIL_SIZE: FrameSize = { width: 160, height: 90 };

export const FIXED_SIZE = "an export's compositor keeps its size";

export interface Sizing {
  /** The sequence frame, in which all layer geometry is given. */
  readonly width: number;
  readonly height: number;
  /** Device pixels per sequence pixel in preview; ignored with `output`. */
  readonly resolution?: number;
  readonly output?: OutputFrame;
}

export interface CanvasPlan {
  /** The renderer's size in CSS pixels and its resolution. */
  readonly width: number;
  readonly height: number;
  readonly resolution: number;
  /** The root container's place and scale. */
  readonly root: { readonly x: number; readonly y: number; readonly scaleX: number; readonly scaleY: number };
  /** Device pixels per sequence pixel, what canvases drawn for a node are sized by. */
  readonly pixelScale: number;
  /** The larger output scale in export, 1 in preview. */
  readonly globalScale: number;
  /** Layer-painter scale: a compound's or adjustment's texture is W·x by H·y at `paintResolution`. */
  readonly placed: { readonly x: number; readonly y: number };
  readonly paintResolution: number;
}

const positive = (n: number, what: string) => {
  if (!Number.isFinite(n) || n <= 0) throw new RangeError(`${what} must be a positive number, got ${n}`);
  return n;
};

export function canvasPlan(sizing: Sizing): CanvasPlan {
  const width = positive(sizing.width, 'the frame width');
  const height = positive(sizing.height, 'the frame height');
  const output = sizing.output;
  if (output !== undefined) {
    const scale = Math.max(Math.abs(output.scaleX), Math.abs(output.scaleY));
    return {
      width: positive(output.width, 'the output width'),
      height: positive(output.height, 'the output height'),
      resolution: 1,
      root: { x: output.x, y: output.y, scaleX: output.scaleX, scaleY: output.scaleY },
      pixelScale: scale,
      globalScale: scale,
      placed: { x: output.scaleX, y: output.scaleY },
      paintResolution: 1,
    };
  }
  const resolution = positive(sizing.resolution ?? 1, 'the resolution');
  return {
    width,
    height,
    resolution,
    root: { x: 0, y: 0, scaleX: 1, scaleY: 1 },
    pixelScale: resolution,
    globalScale: 1,
    placed: { x: 1, y: 1 },
    paintResolution: resolution,
  };
}

/** The text node's fixed resolution in export: the largest of the output scales and 1. */
export function textResolution(output: OutputFrame | undefined): number | null {
  return output === undefined ? null : Math.max(output.scaleX, output.scaleY, 1);
}

/** The device pixel of the output canvas that shows sequence point (x, y). */
export function outputPoint(plan: CanvasPlan, x: number, y: number): { x: number; y: number } {
  return {
    x: (plan.root.x + x * plan.root.scaleX) * plan.resolution,
    y: (plan.root.y + y * plan.root.scaleY) * plan.resolution,
  };
}

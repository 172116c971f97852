// Where a layer's content lands in the sequence frame: media placement (pictures, compounds,
// generators and the background picture, cropped in the orientation the viewer sees) and plain placement.

import type { Transform } from '../plan/renderPlan';

export type Rotation = 0 | 90 | 180 | 270;

export interface PictureShape {
  readonly width: number;
  readonly height: number;
  readonly rotation: Rotation;
  readonly flip: boolean;
}

export interface Placement {
  /** The visible source rectangle, in picture pixels. */
  readonly visible: { readonly x: number; readonly y: number; readonly width: number; readonly height: number };
  /** The sprite's anchor in fractions of the visible rectangle: the picture's centre. */
  readonly anchor: { readonly x: number; readonly y: number };
  readonly position: { readonly x: number; readonly y: number };
  /** Degrees. */
  readonly rotation: number;
  readonly scale: { readonly x: number; readonly y: number };
  readonly alpha: number;
}

const NOTHING = 1e-9;

/** The crop given as the viewer sees it [left, top, right, bottom], as the source's own edges. */
export function sourceCrop(crop: readonly [number, number, number, number], rotation: Rotation, flip: boolean): [number, number, number, number] {
  const [l, t, r, b] = flip ? [crop[2], crop[1], crop[0], crop[3]] : crop;
  switch (rotation) {
    case 90:
      return [t, r, b, l];
    case 180:
      return [r, b, l, t];
    case 270:
      return [b, l, t, r];
    default:
      return [l, t, r, b];
  }
}

export function mediaPlacement(frameWidth: number, frameHeight: number, picture: PictureShape, transform: Transform): Placement | null {
  const { width: w, height: h, rotation, flip } = picture;
  if (!(w > 0 && h > 0)) return null;
  const [left, top, right, bottom] = sourceCrop(transform.crop, rotation, flip);
  const across = 1 - left - right;
  const down = 1 - top - bottom;
  if (across <= NOTHING || down <= NOTHING) return null;
  const turned = rotation === 90 || rotation === 270;
  const [tw, th] = turned ? [h, w] : [w, h];
  const u = Math.min(frameWidth / tw, frameHeight / th);
  const sx = (flip ? -1 : 1) * transform.scaleX * u;
  const sy = transform.scaleY * u;
  return {
    visible: { x: left * w, y: top * h, width: across * w, height: down * h },
    anchor: { x: (0.5 - left) / across, y: (0.5 - top) / down },
    position: { x: frameWidth / 2 + transform.x * frameWidth, y: frameHeight / 2 + transform.y * frameHeight },
    rotation: transform.rotation + rotation,
    scale: turned ? { x: sy, y: sx } : { x: sx, y: sy },
    alpha: transform.opacity,
  };
}

/** Shapes and captions: anchored at the middle, placed and scaled as the transform says. */
export function plainPlacement(frameWidth: number, frameHeight: number, transform: Transform): Omit<Placement, 'visible'> {
  return {
    anchor: { x: 0.5, y: 0.5 },
    position: { x: frameWidth / 2 + transform.x * frameWidth, y: frameHeight / 2 + transform.y * frameHeight },
    rotation: transform.rotation,
    scale: { x: transform.scaleX, y: transform.scaleY },
    alpha: transform.opacity,
  };
}

/** The scale that makes a fitted picture cover the frame instead (the background picture). */
export function coverScale(frameWidth: number, frameHeight: number, picture: PictureShape): number {
  const turned = picture.rotation === 90 || picture.rotation === 270;
  const [tw, th] = turned ? [picture.height, picture.width] : [picture.width, picture.height];
  return Math.max(frameWidth / tw, frameHeight / th) / Math.min(frameWidth / tw, frameHeight / th);
}

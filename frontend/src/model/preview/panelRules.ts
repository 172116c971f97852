// The preview panel's rules that need no page: the sequence it shows with soloed tracks, the picture
// box of a clip for cropping, clip names, and which keys the canvas takes.

import type { Clip, MediaRef, Sequence } from '../document/project';
import type { Point, Quad } from './canvas';

/**
 * With soloed tracks and a sound track among them, every sound track and every track holding compound
 * clips that is neither muted nor soloed is muted.
 */
export function soloedSequence(sequence: Sequence, soloed: ReadonlySet<string>): Sequence {
  if (soloed.size === 0) return sequence;
  const soundSoloed = sequence.tracks.some((track) => soloed.has(track.id) && track.kind === 'audio');
  if (!soundSoloed) return sequence;
  let changed = false;
  const tracks = sequence.tracks.map((track) => {
    const affected = track.kind === 'audio' || track.clips.some((clip) => clip.kind === 'compound');
    if (!affected || track.muted || soloed.has(track.id)) return track;
    changed = true;
    return { ...track, muted: true };
  });
  return changed ? { ...sequence, tracks } : sequence;
}

export interface PictureBox {
  readonly centre: Point;
  /** Half the box's width and height, before turning. */
  readonly half: { readonly x: number; readonly y: number };
  /** Degrees. */
  readonly rotation: number;
}

export interface ShapeOfPicture {
  readonly width: number;
  readonly height: number;
  readonly rotation: number;
}

/**
 * The whole picture of a media clip as placed in the frame: fitted into it, moved by the position,
 * scaled and turned; crop left out.
 */
export function pictureBox(frame: { width: number; height: number }, picture: ShapeOfPicture, transform: { x: number; y: number; scaleX: number; scaleY: number; rotation: number }): PictureBox {
  const turned = picture.rotation === 90 || picture.rotation === 270;
  const [tw, th] = turned ? [picture.height, picture.width] : [picture.width, picture.height];
  const fit = Math.min(frame.width / tw, frame.height / th);
  return {
    centre: { x: frame.width / 2 + transform.x * frame.width, y: frame.height / 2 + transform.y * frame.height },
    half: { x: (tw * fit * Math.abs(transform.scaleX)) / 2, y: (th * fit * Math.abs(transform.scaleY)) / 2 },
    rotation: transform.rotation,
  };
}

/** A point in the box's own frame: centred, turned back. */
export function intoBox(box: PictureBox, point: Point): Point {
  const r = (-box.rotation * Math.PI) / 180;
  const x = point.x - box.centre.x;
  const y = point.y - box.centre.y;
  return { x: x * Math.cos(r) - y * Math.sin(r), y: x * Math.sin(r) + y * Math.cos(r) };
}

/** A point of the box's own frame back in the sequence frame. */
export function outOfBox(box: PictureBox, point: Point): Point {
  const r = (box.rotation * Math.PI) / 180;
  return {
    x: box.centre.x + point.x * Math.cos(r) - point.y * Math.sin(r),
    y: box.centre.y + point.x * Math.sin(r) + point.y * Math.cos(r),
  };
}

/** The box's corners, or an inner rectangle of it given as [left, top, right, bottom] fractions. */
export function boxQuad(box: PictureBox, inset: readonly [number, number, number, number] = [0, 0, 0, 0]): Quad {
  const { x: hx, y: hy } = box.half;
  const left = -hx + inset[0] * 2 * hx;
  const top = -hy + inset[1] * 2 * hy;
  const right = hx - inset[2] * 2 * hx;
  const bottom = hy - inset[3] * 2 * hy;
  return [outOfBox(box, { x: left, y: top }), outOfBox(box, { x: right, y: top }), outOfBox(box, { x: right, y: bottom }), outOfBox(box, { x: left, y: bottom })];
}

/** A drag in the frame as fractions of the picture box along its own axes. */
export function dragInBox(box: PictureBox, from: Point, to: Point): { dx: number; dy: number } {
  const a = intoBox(box, from);
  const b = intoBox(box, to);
  return { dx: box.half.x > 0 ? (b.x - a.x) / (2 * box.half.x) : 0, dy: box.half.y > 0 ? (b.y - a.y) / (2 * box.half.y) : 0 };
}

const fileName = (path: string) => path.slice(path.lastIndexOf('/') + 1);

/** A clip's name: its own, else its media file's, else its text, else its kind. */
export function clipName(clip: Clip, media: (id: string) => MediaRef | undefined): string {
  if (clip.name !== null && clip.name !== '') return clip.name;
  if (clip.kind === 'media') {
    const ref = media(clip.mediaId);
    if (ref !== undefined) return fileName(ref.path);
  }
  if ('text' in clip && typeof clip.text === 'string' && clip.text !== '') return clip.text;
  return clip.kind;
}

// The stock panel's rules: its subjects, the shape of the open sequence, how the providers' lists
// merge, a clip's credit, and the command that puts a downloaded clip beneath every picture.

import { newMediaClip, type MediaRef, type Sequence } from '../document/project';
import type { EditCommand } from '../edit';
import { backgroundPlace } from '../library/backgrounds';
import { mediaLength } from '../timeline/addMedia';

export const SUBJECTS: readonly { readonly name: string; readonly query: string }[] = [
  { name: 'Abstract', query: 'abstract background' },
  { name: 'Bokeh', query: 'bokeh lights' },
  { name: 'Particles', query: 'particles background' },
  { name: 'Gradient', query: 'gradient background' },
  { name: 'Neon', query: 'neon lights' },
  { name: 'Light leaks', query: 'light leak' },
  { name: 'Smoke', query: 'smoke background' },
  { name: 'Sky', query: 'sky clouds' },
  { name: 'Space', query: 'space stars galaxy' },
  { name: 'Water', query: 'water waves' },
  { name: 'Nature', query: 'nature landscape' },
  { name: 'Forest', query: 'forest trees' },
  { name: 'City', query: 'city lights night' },
  { name: 'Rain', query: 'rain window' },
  { name: 'Snow', query: 'snow falling' },
  { name: 'Fire', query: 'fire flames' },
];

export const MIN_SECONDS = 3;
export const MAX_SECONDS = 20;
export const PER_PAGE = 40;
export const MAX_DOWNLOAD_BYTES = 536870912;

export const LOOKING = 'Looking for your stock accounts…';
export const NO_LIBRARY = 'No stock library is connected. Pexels and Pixabay are free: connect one to find millions of videos.';
export const NO_MATCH = 'No clip of 20 seconds or less matches that. Try another word.';
export const NO_FILE = 'That clip has no file to download. Choose another.';
export const STOPPED = 'Stopped: nothing was added.';
export const notAdded = (why: string) => `The clip was not added: ${why}`;
export const searchFailed = (problems: readonly string[]) => `The search did not answer: ${problems.join(' ')}`;

export type Shape = 'landscape' | 'portrait' | 'square';

/** The shape of the open sequence: wider is landscape, taller portrait; landscape without one. */
export function shapeOf(sequence: Pick<Sequence, 'width' | 'height'> | null): Shape {
  if (sequence === null) return 'landscape';
  if (sequence.width > sequence.height) return 'landscape';
  return sequence.height > sequence.width ? 'portrait' : 'square';
}

export interface StockItem {
  readonly provider: 'pexels' | 'pixabay';
  readonly clipId: string;
  readonly duration: number;
  readonly width: number;
  readonly height: number;
  readonly attribution: { readonly photographer?: string };
}

/** One clip from each list in turn, each provider's clip once, only those of 3 to 20 seconds. */
export function mergeResults<C extends StockItem>(lists: readonly (readonly C[])[]): C[] {
  const merged: C[] = [];
  const seen = new Set<string>();
  const longest = Math.max(0, ...lists.map((l) => l.length));
  for (let i = 0; i < longest; i += 1) {
    for (const list of lists) {
      const clip = list[i];
      if (clip === undefined) continue;
      const key = `${clip.provider}\u0000${clip.clipId}`;
      if (seen.has(key)) continue;
      seen.add(key);
      if (clip.duration >= MIN_SECONDS && clip.duration <= MAX_SECONDS) merged.push(clip);
    }
  }
  return merged;
}

const PROVIDER_NAMES = { pexels: 'Pexels', pixabay: 'Pixabay' } as const;

/** "{photographer} on Pexels", or the provider's name alone. */
export function credit(clip: Pick<StockItem, 'provider' | 'attribution'>): string {
  const name = PROVIDER_NAMES[clip.provider];
  const who = clip.attribution.photographer?.trim();
  return who ? `${who} on ${name}` : name;
}

export const seconds = (clip: Pick<StockItem, 'duration'>) => `${Math.round(clip.duration)} s`;

/** The file name a clip is kept under in the project. */
export const stockFileName = (clip: Pick<StockItem, 'provider' | 'clipId'>) => `${clip.provider}-${clip.clipId}.mp4`;

/** The uniform scale that makes a picture of that shape fill the frame; 1 for the same shape. */
export function fillScale(width: number, height: number, frame: Pick<Sequence, 'width' | 'height'>): number {
  if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0) return 1;
  const a = width / height;
  const b = frame.width / frame.height;
  return Math.abs(a - b) < 1e-9 ? 1 : Math.max(a, b) / Math.min(a, b);
}

export interface AddedStock {
  readonly command: EditCommand;
  readonly clipId: string;
}

/**
 * "Add Stock: {credit}": the media's picture at the frame for its whole length on the background track
 * beneath every picture, named "Stock: {credit}", scaled to fill the frame when its shape differs.
 */
export function addStockCommand(sequence: Sequence, media: MediaRef, frame: number, picture: { width: number; height: number } | null, creditText: string, newId: () => string): AddedStock {
  const rate = sequence.fps.numerator / sequence.fps.denominator;
  const start = Math.max(0, Math.round(frame));
  const duration = mediaLength(media, rate);
  const clipId = newId();
  const scale = picture === null ? 1 : fillScale(picture.width, picture.height, sequence);
  const name = `Stock: ${creditText}`;
  const clip = newMediaClip({
    id: clipId, start, duration, mediaId: media.id, stream: 'video', name,
    values: scale === 1 ? {} : { scale: [scale, scale] },
  });
  const place = backgroundPlace(sequence, start, duration, newId);
  const insert: EditCommand = { type: 'insertClip', sequenceId: sequence.id, trackId: place.trackId, clip };
  return { command: { type: 'batch', label: `Add ${name}`, commands: [...place.commands, insert] }, clipId };
}

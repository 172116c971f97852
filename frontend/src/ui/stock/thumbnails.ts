// The stock panel's thumbnails: fetched through the studio host in the order asked, each shown as a data
// address its row subscribes to, so that a thumbnail coming in redraws only its row. The first ones go
// alone, so that the top of the results shows first; once one has come, a few are fetched at once.
// A data address is made here from the bytes and drawn at once, where a blob is kept by the browser
// and read back from it.
import type { Picture } from '../../services/studio/host';

export type ThumbLoad = (address: string, signal: AbortSignal) => Promise<Picture | null>;

export interface ThumbClip {
  readonly provider: string;
  readonly clipId: string;
  readonly thumbUrl: string;
}

export const FIRST_AT_ONCE = 2;
export const THUMBS_AT_ONCE = 6;
export const thumbKey = (clip: Pick<ThumbClip, 'provider' | 'clipId'>) => `${clip.provider}-${clip.clipId}`;

const CHUNK = 0x8000;

/** The picture as a data address of its media type (its parameters left out). */
export function dataAddress(picture: Picture): string {
  const essence = picture.type.split(';')[0].trim().toLowerCase();
  const type = /^[a-z0-9!#$&^_.+-]+\/[a-z0-9!#$&^_.+-]+$/.test(essence) ? essence : 'application/octet-stream';
  let binary = '';
  for (let at = 0; at < picture.bytes.length; at += CHUNK) binary += String.fromCharCode(...picture.bytes.subarray(at, at + CHUNK));
  return `data:${type};base64,${btoa(binary)}`;
}

export class Thumbnails {
  private readonly controller = new AbortController();
  private readonly queue: ThumbClip[] = [];
  private readonly asked = new Set<string>();
  private readonly shown = new Map<string, string>();
  private readonly listeners = new Map<string, Set<() => void>>();
  private running = 0;
  private atOnce = FIRST_AT_ONCE;

  constructor(private readonly load: ThumbLoad) {}

  /** Asks for the clips' thumbnails after those already asked, each clip once. */
  ask(clips: readonly ThumbClip[]): void {
    for (const clip of clips) {
      const key = thumbKey(clip);
      if (clip.thumbUrl === '' || this.asked.has(key)) continue;
      this.asked.add(key);
      this.queue.push(clip);
    }
    while (this.running < this.atOnce && this.queue.length > 0 && !this.controller.signal.aborted) void this.next(this.queue.shift()!);
  }

  /** The picture address of a clip's thumbnail, once it came. */
  get = (key: string): string | undefined => this.shown.get(key);

  subscribe(key: string, listener: () => void): () => void {
    let set = this.listeners.get(key);
    if (set === undefined) this.listeners.set(key, (set = new Set()));
    set.add(listener);
    return () => void set.delete(listener);
  }

  dispose(): void {
    this.controller.abort();
    this.queue.length = 0;
  }

  private async next(clip: ThumbClip): Promise<void> {
    this.running += 1;
    let first = false;
    try {
      const picture = await this.load(clip.thumbUrl, this.controller.signal).catch(() => null);
      if (picture === null || this.controller.signal.aborted) return;
      const address = dataAddress(picture);
      const key = thumbKey(clip);
      this.shown.set(key, address);
      first = this.shown.size === 1;
      this.atOnce = THUMBS_AT_ONCE;
      for (const listener of this.listeners.get(key) ?? []) listener();
    } finally {
      this.running -= 1;
      // After the first picture, the next ones are asked once its row is drawn, not before.
      if (first) setTimeout(() => this.ask([]), 0);
      else this.ask([]);
    }
  }
}

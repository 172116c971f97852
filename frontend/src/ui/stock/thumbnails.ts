// The stock panel's thumbnails: fetched through the studio host in the order asked, each shown as a data
// address its row subscribes to, so that a thumbnail coming in redraws only its row. The first ones go
// alone, so that the top of the results shows first; once one has come, a few are fetched at once.
// A data address is drawn at once, where a blob address is first fetched back from the browser.

export type ThumbLoad = (address: string, signal: AbortSignal) => Promise<Blob | null>;

export interface ThumbClip {
  readonly provider: string;
  readonly clipId: string;
  readonly thumbUrl: string;
}

export const FIRST_AT_ONCE = 2;
export const THUMBS_AT_ONCE = 6;
export const thumbKey = (clip: Pick<ThumbClip, 'provider' | 'clipId'>) => `${clip.provider}-${clip.clipId}`;

/** The picture as a data address, or null when it cannot be read. */
export function dataAddress(blob: Blob): Promise<string | null> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : null);
    reader.onerror = () => resolve(null);
    reader.readAsDataURL(blob);
  });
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
    try {
      const blob = await this.load(clip.thumbUrl, this.controller.signal).catch(() => null);
      const address = blob === null || this.controller.signal.aborted ? null : await dataAddress(blob);
      if (address === null || this.controller.signal.aborted) return;
      const key = thumbKey(clip);
      this.shown.set(key, address);
      this.atOnce = THUMBS_AT_ONCE;
      for (const listener of this.listeners.get(key) ?? []) listener();
    } finally {
      this.running -= 1;
      this.ask([]);
    }
  }
}

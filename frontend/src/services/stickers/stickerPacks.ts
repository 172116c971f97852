// Loading the sticker packs the page build emits: Base64 text of gzip-compressed JSON, each pack fetched
// and decoded once and shared; a failed load is forgotten so the next request tries again.

import { STICKER_PACKS, type StickerEntry, type StickerIndex, type StickerShelfId } from '../../model/stickers/stickers';

export type PackName = (typeof STICKER_PACKS)[number];
export type ShelfPack = Readonly<Record<string, string>>;

/** The pack's Base64 text. */
export type PackFetch = (name: PackName) => Promise<string>;

export const NO_PACK = (name: string) => `there is no sticker pack ${name}`;
export const EMPTY_PACK = 'the sticker pack is empty';
export const NO_PICTURE = (name: string) => `there is no picture for ${name}`;

export const INDEX_MEASURE = 'durira:sticker-index';

export const fetchPack: PackFetch = async (name) => {
  const response = await fetch(`/assets/stickers/${name}.txt`);
  if (!response.ok) throw new Error(`the sticker pack ${name} could not be read (${response.status})`);
  return response.text();
};

/** Decodes one pack's text: Base64, then gunzip, then JSON. */
export async function decodePack(text: string): Promise<unknown> {
  const bytes = Uint8Array.from(atob(text.trim()), (c) => c.charCodeAt(0));
  if (bytes.length === 0) throw new Error(EMPTY_PACK);
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return JSON.parse(await new Response(stream).text());
}

export class StickerPacks {
  private readonly loads = new Map<PackName, Promise<unknown>>();

  constructor(private readonly fetchText: PackFetch = fetchPack) {}

  index(): Promise<StickerIndex> {
    return this.load('index') as Promise<StickerIndex>;
  }

  shelf(id: StickerShelfId): Promise<ShelfPack> {
    return this.load(id) as Promise<ShelfPack>;
  }

  /** The sticker's SVG text from its shelf's pack. */
  async picture(sticker: StickerEntry): Promise<string> {
    const svg = (await this.shelf(sticker.shelf))[sticker.id];
    if (typeof svg !== 'string') throw new Error(NO_PICTURE(sticker.name));
    return svg;
  }

  /** Forgets the shelf packs (the panel closed); the index stays. */
  dropShelves(): void {
    for (const name of [...this.loads.keys()]) if (name !== 'index') this.loads.delete(name);
  }

  load(name: string): Promise<unknown> {
    if (!(STICKER_PACKS as readonly string[]).includes(name)) return Promise.reject(new Error(NO_PACK(name)));
    const pack = name as PackName;
    let loading = this.loads.get(pack);
    if (loading === undefined) {
      const started = performance.now();
      loading = this.fetchText(pack).then(decodePack);
      // The benchmark reads how long the index took to build.
      if (pack === 'index') void loading.then(() => performance.measure(INDEX_MEASURE, { start: started, end: performance.now() }), () => undefined);
      loading.catch(() => {
        if (this.loads.get(pack) === loading) this.loads.delete(pack);
      });
      this.loads.set(pack, loading);
    }
    return loading;
  }
}

/** The page's one set of packs, shared by the panel and timeline drops. */
export const stickerPacks = new StickerPacks();

// Loads the Stickman studio's two page assets once per page: the clip file (pack.npz) and the icon
// props (icon_props.json.gz). A failed load is kept and not retried in that page.
import { IconProps } from '../../../model/studio/stickman/iconProps';
import { MOTION_MANIFEST, MotionPack } from '../../../model/studio/stickman/motionPack';
import { readNpz } from '../../../model/studio/stickman/npz';
import { readGzipText } from '../tablerAsset';
import { type StickmanTitles, loadTitleFonts } from './titles';

export const PACK_PATH = '/assets/stickman/pack.npz';
export const ICON_PROPS_PATH = '/assets/stickman/icon_props.json.gz';

export interface StickmanLoaded {
  pack: MotionPack;
  icons: IconProps;
  /** The title cards' fonts; null when they could not be loaded, and scenes then draw no title card. */
  titles: StickmanTitles | null;
}

/** What the editor says, once per compositor, when the pack could not be loaded. */
export const stickmanLoadProblem = (error: string): string => `The Stickman Studio's motion files could not be loaded: ${error}`;

export type FetchBytes = (path: string) => Promise<Uint8Array>;
export type LoadTitles = () => Promise<StickmanTitles | null>;

async function fetchAsset(path: string): Promise<Uint8Array> {
  const response = await fetch(path);
  if (!response.ok) throw new Error(`the stickman studio could not load ${path}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

/**
 * Reads both files into a pack and its icons, with the title fonts beside them; every failure of the
 * files is an error, nothing is half-loaded. Title fonts that do not load only leave out title cards.
 */
export async function loadStickmanAssets(fetchBytes: FetchBytes = fetchAsset, loadTitles: LoadTitles = loadTitleFonts): Promise<StickmanLoaded> {
  const fonts = loadTitles().catch(() => null);
  const [packBytes, iconBytes] = await Promise.all([fetchBytes(PACK_PATH), fetchBytes(ICON_PROPS_PATH)]);
  const pack = new MotionPack(MOTION_MANIFEST, readNpz(packBytes));
  const icons = new IconProps();
  icons.fillText(await readGzipText(iconBytes));
  return { pack, icons, titles: await fonts };
}

export class StickmanAssets {
  private loading: Promise<StickmanLoaded> | null = null;
  private loaded: StickmanLoaded | null = null;
  error: string | null = null;

  constructor(private readonly fetchBytes: FetchBytes = fetchAsset, private readonly loadTitles: LoadTitles = loadTitleFonts) {}

  private start(): Promise<StickmanLoaded> {
    this.loading ??= loadStickmanAssets(this.fetchBytes, this.loadTitles).then(
      (result) => (this.loaded = result),
      (error: unknown) => {
        this.error = error instanceof Error ? error.message : String(error);
        throw error;
      },
    );
    return this.loading;
  }

  /** The loaded assets, or null while loading (the running load joins `pending`) or after a failure. */
  ready(pending?: Set<Promise<unknown>>): StickmanLoaded | null {
    if (this.loaded || this.error !== null) return this.loaded;
    const loading = this.start();
    loading.catch(() => {});
    pending?.add(loading);
    return null;
  }

  async whenLoaded(): Promise<StickmanLoaded> {
    try {
      return await this.start();
    } catch {
      throw new Error(`the Stickman Studio's motion files could not be loaded: ${this.error}`);
    }
  }
}

let pageAssets: StickmanAssets | null = null;

/** The page's one loader. */
export function stickmanAssets(): StickmanAssets {
  pageAssets ??= new StickmanAssets();
  return pageAssets;
}

// The image service: the picture accounts that can be used, their adapters, what a planned batch costs and
// the Image studio's draft. One per page, shared by the studios that make pictures.

import { createContext, useContext } from 'react';
import { PROVIDERS } from '../../model/providers/catalogue';
import { IMAGES_STUDIO } from '../../model/studio/images';
import { loadSettings } from '../providers/connectionSettings';
import type { ProviderContext } from '../providers/context';
import { bflSize } from '../providers/media/pictureJobs';
import { IMAGE_PROFILES, nearestListedSize, type PictureAdapter, type PictureRequest, type PictureResult, type PictureSize } from '../providers/media/pictures';
import { adapterFor } from '../providers/media/registry';
import { pageProviderContext } from '../providers/pageContext';
import { studioHost, type AccountEntry, type StudioHost } from './host';

export interface ImageService {
  accounts(): Promise<AccountEntry[]>;
  referenceLimit(provider: string): number;
  cost(provider: string, pictures: number, size: PictureSize): string;
  generate(provider: string, request: PictureRequest): Promise<PictureResult>;
  readState(): Promise<string | null>;
  writeState(state: string | null): Promise<null>;
}

export interface ImageServiceDeps {
  context?: () => ProviderContext;
  host?: () => Pick<StudioHost, 'cost' | 'readState' | 'writeState'>;
  storage?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;
}

const PICTURE_PROVIDERS = new Set(['gemini', 'bfl', 'replicate', 'fal', 'cloudflare', 'openai']);

/** The size a provider really makes for a wanted size. */
export function madeSize(provider: string, size: PictureSize): PictureSize {
  if (provider === 'bfl') return bflSize(size);
  if (provider === 'openai') return nearestListedSize(size, IMAGE_PROFILES.openai.sizes);
  return size;
}

export function createImageService(deps: ImageServiceDeps = {}): ImageService {
  const context = deps.context ?? pageProviderContext;
  const host = deps.host ?? studioHost;
  const storage = deps.storage ?? localStorage;

  const adapter = (provider: string): PictureAdapter => {
    if (!PICTURE_PROVIDERS.has(provider)) throw new Error(`the Image Studio cannot use ${provider}`);
    return adapterFor(context(), provider, 'image', loadSettings(provider, storage)) as unknown as PictureAdapter;
  };

  return {
    async accounts() {
      const offered = PROVIDERS.filter((p) => p.capabilities.includes('image'));
      const vault = context().vault;
      const kept = await Promise.all(offered.map((p) => (p.keyAccount === null ? true : vault.has(p.keyAccount).catch(() => false))));
      return offered.filter((_, at) => kept[at]).map(({ id, title, connection }) => ({ id, title, connection }));
    },

    referenceLimit(provider) {
      const made = adapter(provider);
      return made.referenceLimit(made.defaultModel('image'));
    },

    cost(provider, pictures, size) {
      if (!PROVIDERS.some((p) => p.id === provider)) return '';
      const { width, height } = madeSize(provider, size);
      return host().cost(provider, 'image', { requests: pictures, images: pictures, megapixels: (pictures * width * height) / 1000000 });
    },

    generate: (provider, request) => adapter(provider).generate(request),
    readState: () => host().readState(IMAGES_STUDIO),
    writeState: (state) => host().writeState(state, IMAGES_STUDIO),
  };
}

let shared: ImageService | null = null;

/** The page's one image service, made on first use. */
export function imageService(): ImageService {
  return (shared ??= createImageService());
}

/** A test may hand the page's components another service. */
export const ImageServiceContext = createContext<ImageService | null>(null);

export function useImageService(): ImageService {
  return useContext(ImageServiceContext) ?? imageService();
}

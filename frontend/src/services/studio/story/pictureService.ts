// The picture accounts' adapters for painting a story: one adapter by provider id, made with the connection's
// settings, through the shared provider context.

import { loadSettings } from '../../providers/connectionSettings';
import type { ProviderContext } from '../../providers/context';
import type { PictureAdapter } from '../../providers/media/pictures';
import { adapterFor } from '../../providers/media/registry';
import { pageProviderContext } from '../../providers/pageContext';
import type { PictureMaker } from './pictures';

const PICTURE_PROVIDERS = new Set(['gemini', 'bfl', 'replicate', 'fal', 'cloudflare', 'openai']);

export function storyPictureMaker(context: () => ProviderContext = pageProviderContext, storage: Pick<Storage, 'getItem'> = localStorage): PictureMaker {
  return {
    generate(provider, request) {
      if (!PICTURE_PROVIDERS.has(provider)) return Promise.reject(new Error(`the Story Studio cannot paint with ${provider}`));
      const adapter = adapterFor(context(), provider, 'image', loadSettings(provider, storage as Storage)) as unknown as PictureAdapter;
      return adapter.generate(request);
    },
  };
}

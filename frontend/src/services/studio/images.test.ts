import { describe, expect, test } from 'vitest';
import { ProviderContext } from '../providers/context';
import { FakeClock, MemoryVault, recordedFetch } from '../providers/testing';
import { createImageService, madeSize } from './images';

const storage = { getItem: () => null, setItem: () => {}, removeItem: () => {} };

function serviceWith(keys: string[]) {
  const context = new ProviderContext({ vault: new MemoryVault(keys), fetch: recordedFetch([]).fetch, clock: new FakeClock(), logger: () => {} });
  const costs: unknown[] = [];
  const host = {
    cost: (provider: string, capability: string, usage: unknown) => {
      costs.push([provider, capability, usage]);
      return 'About $0.01';
    },
    readState: async (name?: string) => `read ${name}`,
    writeState: async () => null,
  };
  return { service: createImageService({ context: () => context, host: () => host as never, storage }), costs };
}

describe('the image service', () => {
  test('the picture accounts are those with a key, in the catalogue’s order', async () => {
    const { service } = serviceWith(['openai', 'gemini', 'anthropic']);
    expect((await service.accounts()).map((a) => a.id)).toEqual(['gemini', 'openai']);
    expect(await serviceWith([]).service.accounts()).toEqual([]);
  });

  test.each([
    ['gemini', 14],
    ['bfl', 4],
    ['replicate', 0],
    ['cloudflare', 0],
  ])('%s takes %i reference pictures', (provider, limit) => expect(serviceWith([]).service.referenceLimit(provider)).toBe(limit));

  test('a provider that makes no pictures cannot be used', () => {
    expect(() => serviceWith([]).service.referenceLimit('anthropic')).toThrow('the Image Studio cannot use anthropic');
  });

  test.each([
    ['bfl', { width: 4000, height: 3000 }, { width: 2304, height: 1728 }],
    ['bfl', { width: 1920, height: 1088 }, { width: 1920, height: 1088 }],
    ['openai', { width: 1280, height: 720 }, { width: 1536, height: 1024 }],
    ['openai', { width: 720, height: 1280 }, { width: 1024, height: 1536 }],
    ['gemini', { width: 1280, height: 720 }, { width: 1280, height: 720 }],
  ])('%s makes %j as %j', (provider, asked, made) => expect(madeSize(provider, asked)).toEqual(made));

  test('a batch is priced at the size the provider makes; a provider outside the catalogue has no cost words', () => {
    const { service, costs } = serviceWith([]);
    expect(service.cost('openai', 3, { width: 1280, height: 720 })).toBe('About $0.01');
    expect(costs).toEqual([['openai', 'image', { requests: 3, images: 3, megapixels: (3 * 1536 * 1024) / 1000000 }]]);
    expect(service.cost('nobody', 3, { width: 1280, height: 720 })).toBe('');
  });

  test('the draft is the "images" studio’s', async () => {
    expect(await serviceWith([]).service.readState()).toBe('read images');
  });
});

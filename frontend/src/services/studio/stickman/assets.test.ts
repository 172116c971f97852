import { gzipSync } from 'node:zlib';
import { describe, expect, it, vi } from 'vitest';
import { buildPack } from '../../../../scripts/stickmanPack.mjs';
import { ICON_PROPS_PATH, PACK_PATH, StickmanAssets } from './assets';

const icons = new Uint8Array(gzipSync(JSON.stringify({ sources: [], counts: [], icons: { car: { a: 2, s: [[[0, 0], [1, 1]]] } } })));
const pack = new Uint8Array(buildPack());

describe('StickmanAssets', () => {
  it('loads once, joining the pending set, then answers at once', async () => {
    const fetchBytes = vi.fn(async (path: string) => (path === PACK_PATH ? pack : icons));
    const assets = new StickmanAssets(fetchBytes);
    const pending = new Set<Promise<unknown>>();
    expect(assets.ready(pending)).toBeNull();
    expect(pending.size).toBe(1);
    await Promise.all(pending);
    const loaded = assets.ready()!;
    expect(loaded.pack.resolve('stroll')).toBe('walk');
    expect(loaded.icons.iconFor('Police Cars')).toBe('car');
    expect(loaded.titles).toBeNull();
    expect(await assets.whenLoaded()).toBe(loaded);
    expect(fetchBytes.mock.calls.map(([p]) => p).sort()).toEqual([ICON_PROPS_PATH, PACK_PATH]);
  });

  it('keeps a failed load and does not retry it', async () => {
    const fetchBytes = vi.fn(async (path: string) => (path === PACK_PATH ? pack.slice(0, 1000) : icons));
    const assets = new StickmanAssets(fetchBytes);
    await expect(assets.whenLoaded()).rejects.toThrow("the Stickman Studio's motion files could not be loaded: the .npz file has no zip directory");
    expect(assets.ready()).toBeNull();
    expect(assets.error).toBe('the .npz file has no zip directory');
    await expect(assets.whenLoaded()).rejects.toThrow('could not be loaded');
    expect(fetchBytes).toHaveBeenCalledTimes(2);
  });
});

import { gzipSync } from 'node:zlib';
import { describe, expect, it, vi } from 'vitest';
import { buildPack } from '../../../../scripts/stickmanPack.mjs';
import { ICON_PROPS_PATH, PACK_PATH, StickmanAssets } from './assets';
import { TITLE_FAMILY, TITLE_SAMPLE, loadTitleFonts, titleFaces } from './titles';

const icons = new Uint8Array(gzipSync(JSON.stringify({ sources: [], counts: [], icons: { car: { a: 2, s: [[[0, 0], [1, 1]]] } } })));
const pack = new Uint8Array(buildPack());

describe('StickmanAssets', () => {
  it('loads once, joining the pending set, then answers at once', async () => {
    const fetchBytes = vi.fn(async (path: string) => (path === PACK_PATH ? pack : icons));
    const assets = new StickmanAssets(fetchBytes, async () => null);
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
    const assets = new StickmanAssets(fetchBytes, async () => null);
    await expect(assets.whenLoaded()).rejects.toThrow("the Stickman Studio's motion files could not be loaded: the .npz file has no zip directory");
    expect(assets.ready()).toBeNull();
    expect(assets.error).toBe('the .npz file has no zip directory');
    await expect(assets.whenLoaded()).rejects.toThrow('could not be loaded');
    expect(fetchBytes).toHaveBeenCalledTimes(2);
  });

  it('hands the title fonts over with the pack, and loads the pack without them when they fail', async () => {
    const fetchBytes = async (path: string) => (path === PACK_PATH ? pack : icons);
    const fonts = { family: TITLE_FAMILY, weight: 400, font: () => '', ready: () => true };
    expect((await new StickmanAssets(fetchBytes, async () => fonts).whenLoaded()).titles).toBe(fonts);
    const failed = await new StickmanAssets(fetchBytes, () => Promise.reject(new Error('no faces'))).whenLoaded();
    expect(failed.titles).toBeNull();
    expect(failed.pack.resolve('stroll')).toBe('walk');
  });
});

describe('loadTitleFonts', () => {
  const face = (load: () => Promise<unknown>) => ({ load: () => load().then(() => face(load)) }) as unknown as FontFace;

  it('adds the title family\'s faces of the registry to the font set once they all loaded', async () => {
    const added: FontFace[] = [];
    const specs: string[] = [];
    const titles = await loadTitleFonts({ fontSet: { add: (f) => added.push(f) }, makeFace: (spec) => (specs.push(spec.file), face(async () => {})) });
    expect(titles?.family).toBe(TITLE_FAMILY);
    expect(specs).toEqual(titleFaces().map((s) => s.file));
    expect(specs).toContain('anton-latin-400-normal');
    expect(added.length).toBe(specs.length);
    expect(titles!.font(64, 'Заголовок')).toBe('400 64px "Anton", "Segoe UI", "Arial", sans-serif');
  });

  it('loads the faces the page registered through its font set rather than making its own', async () => {
    const load = vi.fn(async () => []);
    const registered = { family: TITLE_FAMILY, weight: '400' } as FontFace;
    const makeFace = vi.fn();
    const titles = await loadTitleFonts({ fontSet: { add: () => {}, forEach: (each) => each(registered), load }, makeFace });
    expect(titles?.family).toBe(TITLE_FAMILY);
    expect(load).toHaveBeenCalledWith('400 64px "Anton"', TITLE_SAMPLE);
    expect(makeFace).not.toHaveBeenCalled();
  });

  it.each([
    ['a face that fails', () => Promise.reject(new Error('404'))],
    ['a face that never loads', () => new Promise(() => {})],
  ])('gives no title fonts for %s, and adds nothing', async (_name, load) => {
    const added: FontFace[] = [];
    expect(await loadTitleFonts({ fontSet: { add: (f) => added.push(f) }, makeFace: () => face(load), timeMs: 20 })).toBeNull();
    expect(added).toEqual([]);
  });
});

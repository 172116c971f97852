import { describe, expect, it } from 'vitest';
import { LIBRARY_CLOSED, MediaLibrary, stillSize, type OpenFile, type Still } from './mediaLibrary';

const reader = { size: async () => 0, read: async () => new Uint8Array() };

function library(options: { failFirst?: string; idleStillBytes?: number } = {}) {
  const opened: string[] = [];
  const disposed: string[] = [];
  const closedStills: string[] = [];
  let failures = options.failFirst === undefined ? 0 : 1;
  const lib = new MediaLibrary(reader, {
    idleStillBytes: options.idleStillBytes,
    open: async (_, path) => {
      opened.push(path);
      await new Promise((r) => setTimeout(r, 1));
      if (path === options.failFirst && failures-- > 0) throw new Error(`${path} could not be opened`);
      return { video: null, audio: null, origin: 0, dispose: () => disposed.push(path) } as OpenFile;
    },
    decodeStill: async (_, path) => ({ source: {} as ImageBitmap, width: 1000, height: 1000, close: () => closedStills.push(path) }) as Still,
  });
  return { lib, opened, disposed, closedStills };
}

describe('MediaLibrary', () => {
  it('keeps eight idle files: the first of nine is disposed when the ninth is released', async () => {
    const { lib, disposed } = library();
    const held = await lib.file('media/keep.mp4');
    for (let i = 1; i <= 9; i += 1) (await lib.file(`media/${i}.mp4`)).release();
    expect(disposed).toEqual(['media/1.mp4']);
    expect(lib.openFiles).toBe(9);
    held.release();
    expect(disposed).toEqual(['media/1.mp4', 'media/2.mp4']);
  });

  it('shares one opening between callers; a release counts once', async () => {
    const { lib, opened, disposed } = library();
    const [a, b] = await Promise.all([lib.file('media/a.mp4'), lib.file('media/a.mp4')]);
    expect(opened).toEqual(['media/a.mp4']);
    expect(a.value).toBe(b.value);
    a.release();
    a.release();
    for (let i = 1; i <= 8; i += 1) (await lib.file(`media/${i}.mp4`)).release();
    expect(disposed).toEqual([]);
  });

  it('tries a failed opening again on the next request', async () => {
    const { lib, opened } = library({ failFirst: 'media/bad.mp4' });
    await expect(lib.file('media/bad.mp4')).rejects.toThrow('media/bad.mp4 could not be opened');
    expect(lib.openFiles).toBe(0);
    await expect(lib.file('media/bad.mp4')).resolves.toBeTruthy();
    expect(opened).toEqual(['media/bad.mp4', 'media/bad.mp4']);
  });

  it('keeps idle stills within their byte budget, oldest out first, and never one in use', async () => {
    const { lib, closedStills } = library({ idleStillBytes: 2 * 4_000_000 });
    const used = await lib.still('media/used.png');
    for (const name of ['a', 'b', 'c']) (await lib.still(`media/${name}.png`)).release();
    expect(closedStills).toEqual(['media/a.png']);
    expect(used.rotation).toBe(0);
  });

  it('closes everything and refuses afterwards', async () => {
    const { lib, disposed, closedStills } = library();
    await lib.file('media/a.mp4');
    const opening = lib.file('media/b.mp4');
    await lib.still('media/p.png');
    lib.close();
    await opening;
    await new Promise((r) => setTimeout(r, 5));
    expect(disposed.sort()).toEqual(['media/a.mp4', 'media/b.mp4']);
    expect(closedStills).toEqual(['media/p.png']);
    await expect(lib.file('media/a.mp4')).rejects.toThrow(LIBRARY_CLOSED);
    await expect(lib.still('media/p.png')).rejects.toThrow(LIBRARY_CLOSED);
  });

  it.each([
    [6000, 4000, 4096, 2731],
    [4096, 4096, 4096, 4096],
    [100000, 10, 4096, 1],
  ])('a %i×%i picture is decoded at %i×%i', (w, h, width, height) => {
    expect(stillSize(w, h)).toEqual({ width, height });
  });
});
